/*
 * Stores recipes (bills of materials), estimates what their outputs cost, and records production
 * runs as vouchers. A recipe is refused with a message before anything is written if its lines are
 * unsound or would form a circle with other active recipes. A run is priced from the items' stored
 * prices, written with its lines, fed back into the outputs' purchase prices and posted, all in
 * one transaction. The first output has a special part throughout: it is the recipe's key in the
 * roll-up map and the one whose unit cost is estimated. The forms that take only an `AppDatabase`
 * queue the executor forms through `db.run` or watch them.
 */
#include "data/database/manufacturing/manufacturing_queries_worker.h"

#include "core/manufacturing/production_doc_no.h"

#include "core/format/money.h"
#include "data/database/items/item_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/bill_of_materials_table.h"
#include "data/tables/bom_lines_table.h"
#include "data/tables/bom_outputs_table.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/vouchers_table.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace manufacturingsql {

// The active recipes with their components, by recipe and line; a recipe without components has one row
// with NULL line columns. ?1 is the recipe to leave out, or NULL.
const char *const kActiveRecipeLines =
    "SELECT b.id, b.output_item_id, b.output_qty, l.item_id, l.qty"
    " FROM bill_of_materials b LEFT JOIN bom_lines l ON l.bom_id = b.id"
    " WHERE b.active = 1 AND b.id IS NOT ?1"
    " ORDER BY b.id, l.id";

// The purchase prices of the items whose ids ?1 lists as a JSON array.
const char *const kRecipePrices =
    "SELECT id, purchase_price FROM items WHERE id IN (SELECT value FROM json_each(?1))";

// The newest ?1 runs (all for -1) that have an output line naming an item, each joined to those lines.
const char *const kProductionList =
    "SELECT v.id, v.number, v.doc_no, v.date, v.status, i.name, p.qty, p.unit_cost"
    " FROM (SELECT id, number, doc_no, date, status FROM vouchers AS r"
    "       WHERE r.type = 'production' AND EXISTS (SELECT 1 FROM production_lines q JOIN items n ON n.id = q.item_id"
    "                                               WHERE q.voucher_id = r.id AND q.role = 'output')"
    "       ORDER BY r.date DESC, r.id DESC LIMIT ?1) v"
    " JOIN production_lines p ON p.voucher_id = v.id AND p.role = 'output'"
    " JOIN items i ON i.id = p.item_id"
    " ORDER BY v.date DESC, v.id DESC, p.id";

} // namespace manufacturingsql

namespace {

// The join drops a recipe whose first output item no longer exists. The outputs are counted in a
// subquery so that each recipe stays a single row, and the id settles the order of equal names.
const char *const kBomList =
    "SELECT b.id, b.name, b.output_item_id, i.name AS output_item_name, b.output_qty, b.active,"
    " (SELECT count(*) FROM bom_outputs o WHERE o.bom_id = b.id) AS output_count"
    " FROM bill_of_materials b JOIN items i ON i.id = b.output_item_id"
    " ORDER BY i.name COLLATE NOCASE, b.name COLLATE NOCASE, b.id";

// Everything the costing of one batch of each recipe in ?1 needs, in one reading: per recipe its labour and
// overhead (kind 0), its components with their purchase prices (kind 1) and its outputs with their sale
// prices (kind 2), each in its stored order. A price is null for an item that no longer exists.
const char *const kRecipeEstimateParts =
    "SELECT b.id, 0 AS kind, 0 AS line, b.default_labour_cost, b.default_overhead_cost"
    " FROM bill_of_materials b WHERE b.id IN (SELECT value FROM json_each(?1))"
    " UNION ALL SELECT l.bom_id, 1, l.id, l.qty, i.purchase_price"
    " FROM bom_lines l LEFT JOIN items i ON i.id = l.item_id WHERE l.bom_id IN (SELECT value FROM json_each(?1))"
    " UNION ALL SELECT o.bom_id, 2, o.id, o.qty, i.sale_price"
    " FROM bom_outputs o LEFT JOIN items i ON i.id = o.item_id WHERE o.bom_id IN (SELECT value FROM json_each(?1))"
    " ORDER BY 1, 2, 3";

// The run reads these two columns by name, so renaming them here breaks `createProductionVoucher`.
const char *const kRunItemPrices = "SELECT purchase_price, sale_price FROM items WHERE id = ?";

// The ids arrive as one JSON array in a single parameter, so the statement text is the same for
// any number of ids. Repeated ids do no harm: each item gives one row.
const char *const kItemNamesAndUnits = "SELECT id, name, unit FROM items WHERE id IN (SELECT value FROM json_each(?1))";

// Colour and size may each be NULL; the reader passes that on as an empty optional.
const char *const kVariantLabels =
    "SELECT id, color, size FROM item_variants WHERE id IN (SELECT value FROM json_each(?1))";

// Used both to draw the number and to write the voucher, so the two always concern the same
// voucher type. The list query spells the same word in its SQL.
const QString kProduction = QStringLiteral("production");

// The ids a roll-up may price as leaves: the items asked for, then every component of every recipe.
std::vector<int64_t> _idsToPrice(const std::vector<int64_t> &itemIds, const BomRecipeMap &recipes)
{
    std::vector<int64_t> ids;
    std::unordered_set<int64_t> seen;
    // Keeps the first occurrence of each id: asked for item 5 with components 7, 5 and 7, the
    // result is 5, 7.
    auto add = [&](int64_t id) {
        if (seen.insert(id).second)
            ids.push_back(id);
    };
    for (int64_t id : itemIds)
        add(id);
    for (const auto &[output, recipe] : recipes)
        for (const BomComponent &c : recipe.components)
            add(c.itemId);
    return ids;
}

// An id without an item is simply absent from the result; `_leafPrices` decides what that means
// for the cost.
std::unordered_map<int64_t, double> _purchasePrices(sql::Executor &ex, const std::vector<int64_t> &ids)
{
    std::unordered_map<int64_t, double> prices;
    prices.reserve(ids.size());
    ex.forEachRow(manufacturingsql::kRecipePrices, {sql::idArray(ids)},
                  [&](sql::Statement &st) { prices.emplace(st.int64(0), st.real(1)); });
    return prices;
}

// The returned function refers to `prices` and does not copy it, so the map must outlive every use
// of the function. Passing a temporary map would leave it dangling.
BomLeafCost _leafPrices(const std::unordered_map<int64_t, double> &prices)
{
    return [&prices](int64_t id) {
        const auto found = prices.find(id);
        // An item that was not found costs nothing instead of stopping the roll-up.
        return found == prices.end() ? 0.0 : found->second;
    };
}

// Returns the first reason not to save the recipe, as text for the user, or none when the lines
// are acceptable. It looks only at the lines given and needs no database; circles through other
// recipes are left to `saveBom`.
std::optional<QString> _refusal(const std::vector<BomItemQty> &components, const std::vector<BomItemQty> &outputs)
{
    if (components.empty())
        return QStringLiteral("A recipe needs at least one component");
    if (outputs.empty())
        return QStringLiteral("A recipe needs at least one output");
    for (const BomItemQty &o : outputs)
        if (o.qty <= 0)
            return QStringLiteral("Every output quantity must be greater than zero");
    // A set holds each item once, so outputs of items 3, 4 and 3 give a set of two against a list
    // of three and are refused. The same set then serves the component test.
    std::set<int64_t> outputItems;
    for (const BomItemQty &o : outputs)
        outputItems.insert(o.itemId);
    if (outputItems.size() != outputs.size())
        return QStringLiteral("The same item cannot be listed as an output twice");
    // Every output is tested here, whereas the cycle check in `saveBom` knows the recipe by its
    // first output alone.
    for (const BomItemQty &c : components)
        if (outputItems.count(c.itemId))
            return QStringLiteral("A recipe cannot use one of its own outputs as a component");
    return std::nullopt;
}

} // namespace

// Folds the joined rows into one recipe per first output. The query orders by recipe id, so the
// rows of a recipe are adjacent and a change of id marks the start of the next. Rows for recipe 1
// (components 20 and 21) followed by recipe 2 (NULL component) give one recipe with two components
// and one with none.
BomRecipeMap _recipesByOutputItem(sql::Executor &ex, const AppDatabase &, std::optional<int64_t> excludeBomId)
{
    BomRecipeMap map;
    // Left unset it is bound as NULL, and `b.id IS NOT NULL` holds for every recipe, so none is
    // left out. A plain `<>` would compare to NULL and drop them all.
    sql::SqlValue exclude;
    if (excludeBomId)
        exclude = *excludeBomId;
    int64_t currentId = 0;
    BomRecipe current;
    bool open = false;
    auto close = [&] {
        // A later recipe for the same first output replaces an earlier one: the higher id wins.
        if (open) {
            // Copied out first, so that the key is not a reference into the object being moved
            // from.
            const int64_t output = current.outputItemId;
            map.insert_or_assign(output, std::move(current));
        }
        // A moved-from recipe has unspecified contents; a fresh one ensures that the next recipe
        // starts without components.
        current = BomRecipe{};
        open = false;
    };
    ex.forEachRow(manufacturingsql::kActiveRecipeLines, {exclude}, [&](sql::Statement &st) {
        const int64_t id = st.int64(0);
        // `open` covers the very first row, when `currentId` does not yet stand for a recipe.
        if (!open || id != currentId) {
            close();
            currentId = id;
            current.outputItemId = st.int64(1);
            current.outputQty = st.real(2);
            open = true;
        }
        // The NULL comes from the left join. The recipe is still kept, so its output is known to
        // have a recipe even without components.
        if (!st.isNull(3))
            current.components.push_back(BomComponent{st.int64(3), st.real(4)});
    });
    // The last recipe has no following row to close it and would otherwise be lost. With no rows
    // at all, this does nothing.
    close();
    return map;
}

// Rolls up the material cost of one unit of the item through the active recipes. Recipes and
// prices are loaded in two queries beforehand, so the roll-up itself works from memory however
// deep the recipes go.
double previewBomCost(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    const BomRecipeMap recipes = _recipesByOutputItem(ex, db);
    // Which components the roll-up will reach is not known yet, so those of every recipe are
    // priced. `prices` is a named local because the function passed on the next line refers to it.
    const auto prices = _purchasePrices(ex, _idsToPrice({itemId}, recipes));
    return resolveUnitMaterialCost(itemId, recipes, _leafPrices(prices));
}

// Creates the recipe when `id` is empty and rewrites it otherwise. A returned text is a refusal
// for the user, and nothing has been written; none means saved. Failures of the database itself
// come out as exceptions. Lines are checked first, then circles, and only then does the
// transaction begin.
std::optional<QString> saveBom(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> id,
                               const QString &name, const std::optional<QString> &notes, bool active,
                               double defaultLabourCost, double defaultOverheadCost,
                               const std::vector<BomItemQty> &components, const std::vector<BomItemQty> &outputs)
{
    if (auto refusal = _refusal(components, outputs))
        return refusal;

    const BomItemQty &first = outputs.front();
    // Built in the form `_recipesByOutputItem` gives the stored recipes, keyed by the first
    // output, so the check can compare like with like.
    BomRecipe candidate{first.itemId, first.qty, {}};
    for (const BomItemQty &c : components)
        candidate.components.push_back(BomComponent{c.itemId, c.qty});
    try {
        // The stored version of the recipe being edited is left out, so the edit is judged by its
        // new components and not by the ones it replaces. For a new recipe `id` is empty and all
        // active recipes take part. The check applies to an inactive recipe as well.
        assertAcyclic(candidate, _recipesByOutputItem(ex, db, id));
    } catch (const BomCycleException &e) {
        return QStringLiteral("That would make a circular recipe: ") + bomPathText(e.path());
    }

    sql::transaction(ex, [&] {
        BillOfMaterialsChanges row;
        row.name = name;
        // The first output is stored twice: here on the recipe, where the list and the roll-up
        // read it, and as a row among the outputs written below. Both must come from the same
        // element.
        row.outputItemId = first.itemId;
        row.outputQty = first.qty;
        row.notes = notes;
        row.defaultLabourCost = defaultLabourCost;
        row.defaultOverheadCost = defaultOverheadCost;
        row.active = active;
        int64_t bomId = 0;
        if (id) {
            bomId = *id;
            db.billOfMaterials().updateById(ex, row, bomId);
            // Lines are replaced, not matched one by one: the old ones go and the given ones are
            // inserted anew. Line ids therefore change with every save and must not be kept
            // elsewhere as lasting references.
            db.bomLines().deleteWhere(ex, "\"bom_id\" = ?", {bomId});
            db.bomOutputs().deleteWhere(ex, "\"bom_id\" = ?", {bomId});
        } else {
            bomId = db.billOfMaterials().insert(ex, row);
        }
        // A recipe deleted meanwhile has no row: its new lines break their key and the whole save is undone.
        for (const BomItemQty &c : components)
            db.bomLines().insert(ex, BomLinesChanges::insert(bomId, c.itemId, c.qty));
        // Inserted in the given order, because the readers sort by id and take the lowest as the
        // first output.
        for (const BomItemQty &o : outputs)
            db.bomOutputs().insert(ex, BomOutputsChanges::insert(bomId, o.itemId, o.qty));
    });
    return std::nullopt;
}

// Unlike the rewrite in `saveBom`, this issues a delete for the recipe row alone. An id without a
// recipe matches nothing.
void deleteBom(sql::Executor &ex, const AppDatabase &db, int64_t id)
{
    db.billOfMaterials().deleteWhere(ex, "\"id\" = ?", {id});
}

// Estimates the unit cost of the first output of each recipe for one batch. Components are taken
// at their own purchase price, not rolled up through their recipes as in `previewBomCost`. A
// recipe that cannot be costed has no entry in the result, so callers must look ids up and not
// assume they are there.
RecipeEstimates recipeUnitCostEstimates(sql::Executor &ex, const AppDatabase &, const std::vector<int64_t> &bomIds)
{
    RecipeEstimates estimates;
    if (bomIds.empty())
        return estimates;
    struct Batch
    {
        double labour = 0.0;
        double overhead = 0.0;
        std::vector<RunCostInput> inputs;
        std::vector<JointCostOutput> outputs;
        bool priced = true;
    };
    // Filled as rows arrive: the first row of a recipe creates its batch, and later rows of any
    // kind add to it.
    std::map<int64_t, Batch> batches;
    ex.forEachRow(kRecipeEstimateParts, {sql::idArray(bomIds)}, [&](sql::Statement &st) {
        Batch &batch = batches[st.int64(0)];
        const int64_t kind = st.int64(1);
        // Must come before the null test: in this kind the last column is the overhead, in the
        // other two it is a price.
        if (kind == 0) {
            batch.labour = st.real(3);
            batch.overhead = st.real(4);
            return;
        }
        if (st.isNull(4)) {
            batch.priced = false; // an item gone from under the recipe: the form would not open it either
            return;
        }
        // A component brings its quantity and purchase price, an output its quantity and sale
        // price. The query's order by line id keeps the first output at the front.
        if (kind == 1)
            batch.inputs.push_back(RunCostInput{st.real(3), st.real(4)});
        else
            batch.outputs.push_back(JointCostOutput{st.real(3), st.real(4)});
    });
    for (const auto &[id, batch] : batches) {
        // Without outputs there would be no unit cost to take from the front. With an unpriced
        // item the figure would leave out part of the recipe, so no estimate is given.
        if (!batch.priced || batch.outputs.empty())
            continue;
        estimates[id] = costProductionRun(batch.inputs, batch.outputs, batch.labour, batch.overhead).unitCosts.front();
    }
    return estimates;
}

std::optional<BomWithLines> bomWithLines(sql::Executor &ex, const AppDatabase &db, int64_t id)
{
    auto bom = db.billOfMaterials().byId(ex, id);
    if (!bom)
        return std::nullopt;
    BomWithLines result{*bom, {}, {}};
    // Sorting by id restores the order in which `saveBom` inserted the lines.
    result.lines = db.bomLines().select(ex, "WHERE \"bom_id\" = ? ORDER BY \"id\"", {id});
    result.outputs = db.bomOutputs().select(ex, "WHERE \"bom_id\" = ? ORDER BY \"id\"", {id});
    return result;
}

// Gives the recipe with a full item for each line. `items` runs parallel to the lines, components
// first and then outputs: with two components and one output, positions 0 and 1 belong to the
// components and 2 to the output. An item used on two lines appears twice.
std::optional<RecipeWithItems> recipeWithItems(sql::Executor &ex, const AppDatabase &db, int64_t id)
{
    std::optional<BomWithLines> bom = bomWithLines(ex, db, id);
    if (!bom)
        return std::nullopt;
    std::vector<int64_t> ids;
    for (const BomLine &l : bom->lines)
        ids.push_back(l.itemId);
    for (const BomOutput &o : bom->outputs)
        ids.push_back(o.itemId);
    std::vector<Item> items;
    items.reserve(ids.size());
    for (int64_t itemId : ids) {
        std::optional<Item> item = db.items().byId(ex, itemId);
        // One missing item makes the whole answer empty, the same as for an unknown recipe,
        // because a gap would shift the positions of the items after it.
        if (!item)
            return std::nullopt;
        items.push_back(std::move(*item));
    }
    return RecipeWithItems{std::move(*bom), std::move(items)};
}

// Reads by column position, so it must follow any change to the select list of `kBomList`.
std::vector<BomListRow> bomList(sql::Executor &ex, const AppDatabase &)
{
    std::vector<BomListRow> rows;
    ex.forEachRow(kBomList, {}, [&](sql::Statement &st) {
        BomListRow row;
        row.id = st.int64(0);
        row.name = st.text(1);
        row.outputItemId = st.int64(2);
        row.outputItemName = st.text(3);
        row.outputQty = st.real(4);
        row.active = st.int64(5) != 0;
        row.outputCount = st.int64(6);
        rows.push_back(std::move(row));
    });
    return rows;
}

// Records a finished run and returns the voucher's id. The order inside the transaction matters:
// number, checks, costing, voucher, lines, new purchase prices, posting. An exception at any step
// undoes all of it, including the price changes.
int64_t createProductionVoucher(sql::Executor &ex, AppDatabase &db, const NewProductionRun &run)
{
    // These refusals need no database and so come before the write lock is taken. They are
    // exceptions, unlike the texts returned by `saveBom`.
    if (run.inputs.empty())
        throw std::invalid_argument("A production run needs at least one input");
    if (run.outputs.empty())
        throw std::invalid_argument("A production run needs at least one output");
    for (const BomItemQty &o : run.outputs)
        if (!(o.qty > 0)) // a quantity that is no number is refused too
            throw std::invalid_argument("Output quantity must be greater than zero");

    const int64_t voucherId = sql::transaction(ex, [&] {
        // Under the write lock: no other window can take this number before the voucher is written.
        const int64_t number = nextVoucherNumber(ex, db, kProduction);

        std::unordered_map<int64_t, std::pair<double, double>> prices; // purchase, sale
        // Reads each item's prices once and keeps them, so costing and stored lines use the same
        // figures even if an item appears several times. Returning a reference is sound because an
        // unordered_map does not move its elements when it grows.
        auto priceOf = [&](int64_t itemId) -> const std::pair<double, double> & {
            auto found = prices.find(itemId);
            if (found == prices.end()) {
                const auto row = ex.selectOne(kRunItemPrices, {itemId});
                // Thrown before anything is written, since the first pass over the lines calls
                // this for every item.
                if (!row)
                    throw NoSuchItemError();
                found = prices.emplace(itemId, std::pair{row->realValue("purchase_price"), row->realValue("sale_price")})
                            .first;
            }
            return found->second;
        };
        // Every item is there and every line's variant fits its item before anything is written.
        std::vector<LineVariant> variants;
        for (const std::vector<BomItemQty> *lines : {&run.inputs, &run.outputs}) {
            for (const BomItemQty &l : *lines) {
                // The result is not used: the call is made to prove that the item exists and to
                // fill the cache.
                priceOf(l.itemId);
                variants.push_back({l.itemId, l.variantId});
            }
        }
        requireFittingVariants(ex, db, variants);

        std::vector<RunCostInput> inputs;
        inputs.reserve(run.inputs.size());
        // Inputs are costed at the purchase price the item has before this run.
        for (const BomItemQty &in : run.inputs)
            inputs.push_back(RunCostInput{in.qty, priceOf(in.itemId).first});
        std::vector<JointCostOutput> weights;
        weights.reserve(run.outputs.size());
        // Outputs are weighted by quantity and sale price. Their order must stay that of
        // `run.outputs`, because the unit costs come back by position.
        for (const BomItemQty &out : run.outputs)
            weights.push_back(JointCostOutput{out.qty, priceOf(out.itemId).second});
        const RunCost cost = costProductionRun(inputs, weights, run.labourCost, run.overheadCost);
        std::unordered_map<int64_t, double> unitCosts; // the later line wins for an item output twice
        // Matched by index: `unitCosts[i]` belongs to `run.outputs[i]`. From here on the cost is
        // looked up by item.
        for (size_t i = 0; i < run.outputs.size(); ++i)
            unitCosts[run.outputs[i].itemId] = cost.unitCosts[i];

        // The voucher carries only the labour and overhead of the run; the materials appear on its
        // lines. Labour of 300 and overhead of 200 make a subtotal of 500, whatever the inputs
        // cost.
        const double head = r2(run.labourCost + run.overheadCost);
        VouchersChanges voucher;
        voucher.partyId = run.partyId;
        voucher.notes = run.notes;
        voucher.createdBy = run.createdBy;
        voucher.subtotal = head;
        // Naming a payment account means the whole amount was paid at once; without one nothing is
        // marked as paid.
        voucher.amountPaid = run.paymentAccountId ? head : 0.0;
        voucher.paymentAccountId = run.paymentAccountId;
        voucher.labourCost = run.labourCost;
        voucher.overheadCost = run.overheadCost;
        voucher.bomId = run.bomId;
        // Written before the lines, which store the voucher's id.
        const int64_t id = db.vouchers().insert(ex, VouchersChanges::insert(kProduction, number, run.date, head, voucher));

        for (const BomItemQty &in : run.inputs) {
            ProductionLinesChanges line;
            // The cached price is frozen on the line, so later changes to the item do not alter
            // what this run consumed.
            line.unitCost = priceOf(in.itemId).first;
            line.itemVariantId = in.variantId;
            // The words "input" and "output" are what the detail and list readers use to tell the
            // lines apart.
            db.productionLines().insert(ex, ProductionLinesChanges::insert(id, in.itemId, "input", in.qty, line));
        }
        for (const BomItemQty &out : run.outputs) {
            ProductionLinesChanges line;
            // `at` throws if the item has no cost, where `[]` would quietly store zero.
            line.unitCost = unitCosts.at(out.itemId);
            line.itemVariantId = out.variantId;
            db.productionLines().insert(ex, ProductionLinesChanges::insert(id, out.itemId, "output", out.qty, line));
        }
        // The cost of making the item becomes its purchase price, so a later run that consumes it
        // is costed from this one: an output at 42.50 a unit enters the next run at 42.50.
        for (const BomItemQty &out : run.outputs) {
            ItemsChanges price;
            price.purchasePrice = unitCosts.at(out.itemId);
            db.items().updateById(ex, price, out.itemId);
        }
        // Posted inside the same transaction: a production run is never saved outside the ledger.
        postVoucher(ex, db, id);
        return id;
    });
    return voucherId;
}

// Reads a voucher by id with its production lines split into inputs and outputs. Names, units and
// variant labels are today's, looked up in one query each, while quantities and unit costs are
// those stored on the lines. The voucher's type is not tested.
std::optional<ProductionVoucherDetail> productionVoucherDetail(sql::Executor &ex, const AppDatabase &db,
                                                               int64_t voucherId)
{
    auto voucher = db.vouchers().byId(ex, voucherId);
    if (!voucher)
        return std::nullopt;
    const std::vector<ProductionLine> lines =
        db.productionLines().select(ex, "WHERE \"voucher_id\" = ? ORDER BY \"id\"", {voucherId});
    std::unordered_map<int64_t, std::pair<QString, QString>> items;
    // Without lines there is nothing to name, and the query is skipped.
    if (!lines.empty()) {
        std::vector<int64_t> ids;
        for (const ProductionLine &l : lines)
            ids.push_back(l.itemId);
        ex.forEachRow(kItemNamesAndUnits, {sql::idArray(ids)}, [&](sql::Statement &st) {
            items.emplace(st.int64(0), std::pair{st.text(1), st.text(2)});
        });
    }
    std::unordered_map<int64_t, QString> variants;
    std::vector<int64_t> variantIds;
    // Lines without a variant add nothing, so a run that uses none skips the variant query
    // altogether.
    for (const ProductionLine &l : lines)
        if (l.itemVariantId)
            variantIds.push_back(*l.itemVariantId);
    if (!variantIds.empty())
        ex.forEachRow(kVariantLabels, {sql::idArray(variantIds)}, [&](sql::Statement &st) {
            variants.emplace(st.int64(0),
                             variantLabel(st.isNull(1) ? std::nullopt : std::optional<QString>(st.text(1)),
                                           st.isNull(2) ? std::nullopt : std::optional<QString>(st.text(2))));
        });
    ProductionVoucherDetail detail{{}, {}, *voucher};
    // Lines keep their stored order within each list. A line whose item is gone is still shown,
    // with a dash for its name and an empty unit, so the quantities remain complete.
    for (const ProductionLine &l : lines) {
        const auto item = items.find(l.itemId);
        NamedProductionLine named{item == items.end() ? QStringLiteral("—") : item->second.first, l,
                                  item == items.end() ? QString() : item->second.second};
        // A variant that no longer exists leaves the label as it was initialised; the line itself
        // stays.
        if (l.itemVariantId)
            if (const auto variant = variants.find(*l.itemVariantId); variant != variants.end())
                named.variantLabel = variant->second;
        (l.role == QLatin1String("output") ? detail.outputs : detail.inputs).push_back(std::move(named));
    }
    return detail;
}

// Folds one row per output line into one entry per run. The limit is applied inside the subquery,
// to runs and not to joined rows, so a run with several outputs is never cut short.
std::vector<ProductionListRow> productionVoucherList(sql::Executor &ex, const AppDatabase &, std::optional<int> limit)
{
    std::vector<ProductionListRow> rows;
    // No limit becomes -1, which SQLite reads as unlimited; a negative limit from the caller
    // becomes 0 and gives an empty list.
    const int64_t window = limit ? std::max(0, *limit) : -1;
    ex.forEachRow(manufacturingsql::kProductionList, {window}, [&](sql::Statement &st) {
        const int64_t id = st.int64(0);
        // Relies on the query's order, which keeps the rows of a run together: ids 9, 9 and 8 give
        // two entries, the first with two outputs.
        if (rows.empty() || rows.back().id != id) {
            ProductionListRow row;
            row.id = id;
            row.number = st.int64(1);
            row.docNo = productionDocNo(row.number, st.isNull(2) ? std::nullopt : std::optional<QString>(st.text(2)));
            row.date = sql::fromEpochSeconds(st.int64(3));
            row.status = st.text(4);
            rows.push_back(std::move(row));
        }
        // Runs for every row, including the one that has just opened a new entry.
        rows.back().outputs.push_back(ProductionListOutput{st.text(5), st.real(6), st.real(7)});
    });
    return rows;
}

// This and the following forms capture their arguments by value, as the work may run after the
// caller has returned. `db` is captured by reference and must outlive it. The executor passed to
// the inner call selects the other overload, so the form does not call itself.
QFuture<BomRecipeMap> _recipesByOutputItem(AppDatabase &db, std::optional<int64_t> excludeBomId)
{
    return db.run([&db, excludeBomId](sql::Executor &ex) { return _recipesByOutputItem(ex, db, excludeBomId); });
}

QFuture<double> previewBomCost(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return previewBomCost(ex, db, itemId); });
}

QFuture<RecipeEstimates> recipeUnitCostEstimates(AppDatabase &db, const std::vector<int64_t> &bomIds)
{
    return db.run([&db, bomIds](sql::Executor &ex) { return recipeUnitCostEstimates(ex, db, bomIds); });
}

QFuture<std::optional<QString>> saveBom(AppDatabase &db, std::optional<int64_t> id, const QString &name,
                                        const std::optional<QString> &notes, bool active, double defaultLabourCost,
                                        double defaultOverheadCost, const std::vector<BomItemQty> &components,
                                        const std::vector<BomItemQty> &outputs)
{
    return db.run([&db, id, name, notes, active, defaultLabourCost, defaultOverheadCost, components,
                   outputs](sql::Executor &ex) {
        return saveBom(ex, db, id, name, notes, active, defaultLabourCost, defaultOverheadCost, components, outputs);
    });
}

QFuture<void> deleteBom(AppDatabase &db, int64_t id)
{
    return db.run([&db, id](sql::Executor &ex) { deleteBom(ex, db, id); });
}

QFuture<std::optional<RecipeWithItems>> recipeWithItems(AppDatabase &db, int64_t id)
{
    return db.run([&db, id](sql::Executor &ex) { return recipeWithItems(ex, db, id); });
}

QFuture<std::optional<BomWithLines>> bomWithLines(AppDatabase &db, int64_t id)
{
    return db.run([&db, id](sql::Executor &ex) { return bomWithLines(ex, db, id); });
}

QFuture<int64_t> createProductionVoucher(AppDatabase &db, const NewProductionRun &run)
{
    return db.run([&db, run](sql::Executor &ex) { return createProductionVoucher(ex, db, run); });
}

QFuture<std::optional<ProductionVoucherDetail>> productionVoucherDetail(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return productionVoucherDetail(ex, db, voucherId); });
}

// Delivers the whole recipe list each time, not the changes. The reading lambda needs only a
// pointer to the database, which must stay alive as long as the watch.
sql::WatchHandle watchBoms(AppDatabase &db, QObject *context, std::function<void(const std::vector<BomListRow> &)> onRows,
                           std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    return db.watch<std::vector<BomListRow>>(
        context, [source](sql::Executor &ex) { return bomList(ex, *source); }, std::move(onRows), std::move(onError));
}

// The limit is captured with the reading, so each delivery holds the newest runs at that time and
// an older one drops out as a new one comes in.
sql::WatchHandle watchProductionVouchers(AppDatabase &db, QObject *context,
                                         std::function<void(const std::vector<ProductionListRow> &)> onRows,
                                         std::function<void(std::exception_ptr)> onError, std::optional<int> limit)
{
    const AppDatabase *source = &db;
    return db.watch<std::vector<ProductionListRow>>(
        context, [source, limit](sql::Executor &ex) { return productionVoucherList(ex, *source, limit); },
        std::move(onRows), std::move(onError));
}
