/*
 * Exercises the recipe (bill of materials) and production run queries against a temporary
 * database, comparing results with figures worked out by hand. The first fixture supplies helpers
 * that write items and recipes, either through the checked save or straight into the tables; the
 * second builds on it and first makes the accounts ready that a run's posting needs. A run takes
 * its costs from the inputs' purchase prices, splits them over the outputs and writes the results
 * back as the outputs' purchase prices, so several tests read prices, stock, journal lines and row
 * counts after one call. Refusals are checked by comparing row counts before and after.
 */
#include "data/database/manufacturing/manufacturing_queries_worker.h"

#include "data/database/items/item_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/sql_value.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "support/fake_clock.h"
#include "support/sample_books.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

namespace manufacturing_queries_test {

using testsupport::TempDatabase;

namespace {

// One shared moment for most runs, so that in the list test two runs tie on date and the tie-break
// becomes visible.
const QDateTime kDay(QDate(2025, 6, 1), QTime(0, 0));

// Sets the name and nothing else, for renames through updateById that should reach a watched list.
ItemsChanges named(const QString &name)
{
    ItemsChanges c;
    c.name = name;
    return c;
}

// Used for updates as well as an insert. The worked example relies on an update with this leaving
// the sale price alone, since its cost split is made from sale prices.
ItemsChanges priced(double purchasePrice)
{
    ItemsChanges c;
    c.purchasePrice = purchasePrice;
    return c;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own database; that
// is why tests can expect voucher number 1 or a list of exactly one recipe.
class Manufacturing : public testing::Test
{
protected:
    AppDatabase &db() { return t.db(); }
    // The return type follows the lambda, so a block can hand back an id, a struct or nothing at
    // all.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // A sale price left at 0 matters for outputs: when no output of a run has one, the cost is
    // shared by quantity instead of by sale value.
    int64_t item(const QString &name, double purchasePrice = 0, double salePrice = 0)
    {
        ItemsChanges c;
        c.purchasePrice = purchasePrice;
        c.salePrice = salePrice;
        return run([&](sql::Executor &ex) { return db().items().insert(ex, ItemsChanges::insert(name, c)); });
    }
    // A recipe written straight into the tables, past the store's checks (circles included).
    int64_t rawRecipe(int64_t output, double outputQty, const std::vector<BomItemQty> &components, bool active = true)
    {
        return run([&](sql::Executor &ex) {
            BillOfMaterialsChanges c;
            c.outputQty = outputQty;
            c.active = active;
            const int64_t id = db().billOfMaterials().insert(ex, BillOfMaterialsChanges::insert("Raw", output, c));
            for (const BomItemQty &line : components)
                db().bomLines().insert(ex, BomLinesChanges::insert(id, line.itemId, line.qty));
            // The output is written twice, in the header and as an output line, because saved
            // recipes have that shape too: the header repeats the first output.
            db().bomOutputs().insert(ex, BomOutputsChanges::insert(id, output, outputQty));
            return id;
        });
    }
    // An empty result means the recipe was saved; otherwise it holds the refusal sentence, so
    // EXPECT_FALSE(save(...)) reads as "accepted". A null id makes a new recipe, a given id edits
    // that one. Labour and overhead are 0 here; tests that need them call saveBom directly.
    std::optional<QString> save(std::optional<int64_t> id, const QString &name, const std::vector<BomItemQty> &components,
                                const std::vector<BomItemQty> &outputs, bool active = true)
    {
        return run([&](sql::Executor &ex) {
            return saveBom(ex, db(), id, name, std::nullopt, active, 0, 0, components, outputs);
        });
    }
    // Rows per table, compared before and after a refused call. Equal counts do not show that a
    // row kept its contents, so tests of edits look at the contents as well.
    std::map<std::string, int64_t> counts()
    {
        return run([&](sql::Executor &ex) { return testsupport::rowCounts(db(), ex); });
    }
    // The item must exist, because the lookup is dereferenced without a check.
    double price(int64_t itemId)
    {
        return run([&](sql::Executor &ex) { return db().items().byId(ex, itemId)->purchasePrice; });
    }

    TempDatabase t;
};

TEST_F(Manufacturing, PreviewCostRollsUpActiveRecipesAtPurchasePrices)
{
    const int64_t flour = item("Flour", 40);
    const int64_t sugar = item("Sugar", 50);
    // 999 on both made items is a marker: if an item with an active recipe were valued at its own
    // purchase price, the expected figures could not come out.
    const int64_t dough = item("Dough", 999);
    const int64_t cake = item("Cake", 999);
    // One batch costs 1 x 40 + 0.5 x 50 = 65 and yields 2 units.
    rawRecipe(dough, 2, {{flour, 1}, {sugar, 0.5}});        // 32.5 a unit
    rawRecipe(cake, 4, {{dough, 2}, {sugar, 1}});           // 28.75 a unit
    // Were this recipe counted, flour would cost 100 x 50 = 5000 instead of its purchase price of
    // 40.
    rawRecipe(flour, 1, {{sugar, 100}}, /*active=*/false);  // inactive: flour stays a leaf
    EXPECT_DOUBLE_EQ(previewBomCost(db(), cake).result(), (2 * 32.5 + 50) / 4);
    EXPECT_DOUBLE_EQ(previewBomCost(db(), flour).result(), 40.0);
    // An unknown item previews as 0 and does not raise.
    EXPECT_DOUBLE_EQ(previewBomCost(db(), 987654).result(), 0.0) << "no such item";

    // Two active recipes for one first output: the higher id is used, the other once that one is left out.
    const int64_t cheaper = rawRecipe(dough, 1, {{flour, 1}});
    // The newer recipe gives 1 x 40 / 1 = 40, where the older one gave 32.5, so the figure tells
    // which of the two was used.
    EXPECT_DOUBLE_EQ(previewBomCost(db(), dough).result(), 40.0);
    // The last argument names a recipe to leave out of the map. An edit depends on the same idea,
    // being checked as if its stored version were gone.
    const BomRecipeMap without = run([&](sql::Executor &ex) { return _recipesByOutputItem(ex, db(), cheaper); });
    EXPECT_EQ(without.at(dough).components, (std::vector<BomComponent>{{flour, 1}, {sugar, 0.5}}));
    // Flour's one recipe is inactive, so flour has no entry and counts as a bought item.
    EXPECT_EQ(without.count(flour), 0u);
    // A recipe without components costs 0 and is in the map.
    const int64_t air = item("Air", 7);
    rawRecipe(air, 1, {});
    // Air's purchase price of 7 does not show: having a recipe, even an empty one, takes
    // precedence over the item's own price.
    EXPECT_DOUBLE_EQ(previewBomCost(db(), air).result(), 0.0);
}

TEST_F(Manufacturing, ARecipeOpensWithAllItsItemsOrNotAtAll)
{
    const int64_t flour = item("Flour", 30), salt = item("Salt", 2), bread = item("Bread", 0, 40);
    // Salt is listed before flour although flour has the lower id and the earlier name, so the
    // order checked below can come from the recipe lines alone.
    const int64_t id = rawRecipe(bread, 2, {{salt, 1}, {flour, 3}});
    const auto opened = recipeWithItems(db(), id).result();
    ASSERT_TRUE(opened);
    std::vector<QString> names;
    for (const Item &i : opened->second)
        names.push_back(i.name);
    EXPECT_EQ(names, (std::vector<QString>{"Salt", "Flour", "Bread"})) << "components, then outputs, in order";
    EXPECT_FALSE(recipeWithItems(db(), 987654).result());
    run([&](sql::Executor &ex) {
        ex.execute("PRAGMA foreign_keys = OFF");
        ex.execute("DELETE FROM items WHERE id = ?", {salt});
        ex.execute("PRAGMA foreign_keys = ON");
        return 0;
    });
    EXPECT_FALSE(recipeWithItems(db(), id).result()) << "a recipe missing an item is not opened in part";
}

TEST_F(Manufacturing, ACircleBelowAnItemFailsItsPreview)
{
    const int64_t a = item("A", 3);
    const int64_t loopX = item("X", 1), loopY = item("Y", 1);
    // The circle has to be written past the checks, since saving the second of these recipes would
    // be refused.
    rawRecipe(loopX, 1, {{loopY, 1}});
    rawRecipe(loopY, 1, {{loopX, 1}, {a, 1}});
    try {
        // QFuture rethrows a stored exception while being waited for, which is how the error from
        // the preview reaches the catch below.
        previewBomCost(db(), loopX).waitForFinished();
        FAIL() << "no circle reported";
    } catch (const BomCycleException &cycle) {
        // The path starts and ends with the same item: X needs Y, which needs X. Item A is a
        // component of Y but not on the circle, so it is absent.
        EXPECT_EQ(cycle.path(), (std::vector<int64_t>{loopX, loopY, loopX}));
    }
}

TEST_F(Manufacturing, ListEstimateIsTheRunCostOfOneBatchInOneReading)
{
    // Flour 3 at 30 makes bread 3 (sells at 40) and crumbs 1 (sells at 10), labour 10 and overhead 0: the
    // recipe form shows 30.77 a loaf, and so must the list, and so does a run made of the same batch.
    const int64_t flour = item("Flour", 30), bread = item("Bread", 0, 40), crumbs = item("Crumbs", 0, 10);
    const int64_t salt = item("Salt", 2), soup = item("Soup", 0, 5);
    // The checks inside this lambda are EXPECT and not ASSERT because GoogleTest's fatal
    // assertions return without a value and do not compile in a function that returns an id.
    const int64_t batch = run([&](sql::Executor &ex) {
        EXPECT_FALSE(saveBom(ex, db(), std::nullopt, "Batch", std::nullopt, true, 10, 0, {{flour, 3}},
                             {{bread, 3}, {crumbs, 1}}));
        EXPECT_FALSE(saveBom(ex, db(), std::nullopt, "Soup", std::nullopt, false, 0, 1.5, {{salt, 1}}, {{soup, 4}}));
        // The list is ordered by output item name, so the recipe making Bread comes before the one
        // making Soup, and the front row is the batch.
        return bomList(ex, db()).front().id;
    });
    const std::vector<BomListRow> rows = run([&](sql::Executor &ex) { return bomList(ex, db()); });
    std::vector<int64_t> ids;
    for (const BomListRow &row : rows)
        ids.push_back(row.id);
    int statements = 0;
    const RecipeEstimates estimates = run([&](sql::Executor &ex) {
        // The observer is called with the text of each statement the executor runs. It refers to a
        // local counter, so it has to be cleared before the counter goes out of scope.
        ex.setStatementObserver([&](const std::string &) { ++statements; });
        auto result = recipeUnitCostEstimates(ex, db(), ids);
        ex.setStatementObserver({});
        return result;
    });
    // One statement for all recipes means that the figures come from a single state of the data
    // and that a longer list does not add statements.
    EXPECT_EQ(statements, 1);
    // Flour 3 x 30 plus labour 10 makes 100. Sale values are 3 x 40 = 120 and 1 x 10 = 10, so
    // bread takes 120/130 of it, 92.31, and 92.31 / 3 is 30.77. The exact comparison holds because
    // estimates are rounded to two decimals.
    EXPECT_EQ(estimates.at(batch), 30.77);
    EXPECT_EQ(estimates.size(), 2u) << "an inactive recipe has its estimate too";
    for (const auto &[id, estimate] : estimates) {
        // The soup recipe's id was not kept, so it is recognised as the entry that is not the
        // batch. Its 3.5 / 4 = 0.875 rounds to 0.88.
        if (id != batch) {
            EXPECT_EQ(estimate, 0.88) << "(2 + 1.5) / 4, overhead counted like labour";
        }
    }

    NewProductionRun madeRun;
    madeRun.date = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    madeRun.inputs = {{flour, 3}};
    madeRun.outputs = {{bread, 3}, {crumbs, 1}};
    madeRun.labourCost = 10;
    run([&](sql::Executor &ex) { return createProductionVoucher(ex, db(), madeRun); });
    // Bread began with a purchase price of 0, so 30.77 can only have been written by the run, and
    // it equals the estimate in the list.
    EXPECT_EQ(price(bread), 30.77);

    // An item gone from under a recipe leaves its estimate out; no recipe asked for, no reading.
    run([&](sql::Executor &ex) {
        // Salt is removed while enforcement is off, so the soup recipe keeps a line whose item is
        // missing.
        ex.execute("PRAGMA foreign_keys = OFF");
        ex.execute("DELETE FROM items WHERE id = ?", {salt});
        ex.execute("PRAGMA foreign_keys = ON");
        return 0;
    });
    const RecipeEstimates after = run([&](sql::Executor &ex) { return recipeUnitCostEstimates(ex, db(), ids); });
    // What remains is the batch. Soup is dropped, not estimated without its salt, which would have
    // shown a cost that is too low.
    EXPECT_EQ(after.size(), 1u);
    EXPECT_TRUE(recipeUnitCostEstimates(db(), {}).result().empty());
}

TEST_F(Manufacturing, SaveRefusesInTheStatedOrderAndWritesNothing)
{
    const int64_t a = item("A"), b = item("B"), c = item("C"), d = item("D");
    // Stored first so that B already depends on C; the circle cases below need this recipe to
    // close against. The counts are taken after it.
    ASSERT_FALSE(save(std::nullopt, "B from C", {{c, 1}}, {{b, 1}}));
    const auto before = counts();
    struct Case
    {
        // Several cases break two rules at once, and the expected sentence then tells which rule
        // is tested first. The first one has neither components nor outputs and is refused for its
        // components.
        std::vector<BomItemQty> components;
        std::vector<BomItemQty> outputs;
        bool active = true;
        // The circle sentences carry item ids, not names, and begin and end with the new recipe's
        // output. QString::arg replaces both %1 markers in one call.
        QString refusal;
    };
    const std::vector<Case> cases{
        {{}, {}, true, "A recipe needs at least one component"},
        {{{a, 1}}, {}, true, "A recipe needs at least one output"},
        // Quantities are tested before repeats.
        {{{a, 1}}, {{d, 1}, {d, 0}}, true, "Every output quantity must be greater than zero"},
        {{{a, 1}}, {{d, -2}}, true, "Every output quantity must be greater than zero"},
        {{{a, 1}}, {{d, 1}, {b, 2}, {d, 3}}, true, "The same item cannot be listed as an output twice"},
        {{{a, 1}, {b, 1}}, {{d, 1}, {b, 1}}, true, "A recipe cannot use one of its own outputs as a component"},
        // C made from B closes B -> C -> B, also when saved inactive.
        {{{b, 2}}, {{c, 1}}, true, QString("That would make a circular recipe: %1 -> %2 -> %1").arg(c).arg(b)},
        {{{b, 2}}, {{c, 1}}, false, QString("That would make a circular recipe: %1 -> %2 -> %1").arg(c).arg(b)},
    };
    for (const Case &k : cases) {
        // A refusal comes back as a value, not as an exception, and the counts are compared after
        // each case so that a partial write is pinned to the case that caused it.
        EXPECT_EQ(save(std::nullopt, "New", k.components, k.outputs, k.active), k.refusal);
        EXPECT_EQ(counts(), before) << k.refusal.toStdString();
    }
    // Component quantities are not checked, and a component may stand twice.
    EXPECT_FALSE(save(std::nullopt, "Odd", {{a, 0}, {a, -1}}, {{d, 1}}));
}

TEST_F(Manufacturing, EditingIsCheckedWithoutItsStoredVersion)
{
    const int64_t a = item("A"), b = item("B"), c = item("C");
    ASSERT_FALSE(save(std::nullopt, "A from B", {{b, 1}}, {{a, 1}}));
    // There is one recipe at this point, so the front row is the one to edit.
    const int64_t id = run([&](sql::Executor &ex) { return bomList(ex, db()).front().id; });
    // Turned round (B from A), it would close a circle with its old self, which no longer counts.
    EXPECT_FALSE(save(id, "B from A", {{a, 1}}, {{b, 1}}));
    // A second recipe for B is checked in the stored one's place: B from C meets C from B.
    ASSERT_FALSE(save(std::nullopt, "C from B", {{b, 1}}, {{c, 1}}));
    // At this point the stored recipes are B from A and C from B, which contain no circle. The new
    // recipe stands in for B from A during the check, giving B -> C -> B, and the refusal names
    // the ids in that order.
    EXPECT_EQ(save(std::nullopt, "B from C", {{c, 1}}, {{b, 1}}),
              QString("That would make a circular recipe: %1 -> %2 -> %1").arg(b).arg(c));
}

TEST_F(Manufacturing, SaveWritesTheFirstOutputInTheHeaderAndReplacesEveryLine)
{
    // Apple has the lowest id and the earliest name but is listed second among the outputs, so
    // neither id nor name order can pass for the order given.
    const int64_t apple = item("apple"), banana = item("Banana"), cloth = item("Cloth"), thread = item("Thread");
    ASSERT_FALSE(run([&](sql::Executor &ex) {
        return saveBom(ex, db(), std::nullopt, "Cut", QString("by hand"), true, 12.5, 3, {{cloth, 2}, {thread, 0.5}},
                       {{banana, 2}, {apple, 1}});
    }));
    const std::vector<BomListRow> list = run([&](sql::Executor &ex) { return bomList(ex, db()); });
    ASSERT_EQ(list.size(), 1u);
    const int64_t id = list[0].id;
    // The row describes banana, the first output as listed, with its quantity of 2.
    EXPECT_EQ(list[0], (BomListRow{true, id, "Cut", 2, banana, "Banana", 2.0}));
    const BomWithLines saved = bomWithLines(db(), id).result().value();
    EXPECT_EQ(saved.bom.name, "Cut");
    EXPECT_EQ(saved.bom.outputItemId, banana);
    EXPECT_EQ(saved.bom.outputQty, 2.0);
    EXPECT_EQ(saved.bom.notes, QString("by hand"));
    EXPECT_EQ(saved.bom.defaultLabourCost, 12.5);
    EXPECT_EQ(saved.bom.defaultOverheadCost, 3.0);
    ASSERT_EQ(saved.lines.size(), 2u);
    EXPECT_EQ(saved.lines[1].itemId, thread);
    ASSERT_EQ(saved.outputs.size(), 2u);
    EXPECT_EQ(saved.outputs[0].itemId, banana);
    // Output lines come back in the order they were saved.
    EXPECT_EQ(saved.outputs[1].itemId, apple);

    // An edit keeps the id and creation time and replaces the lines by new rows.
    ASSERT_FALSE(run([&](sql::Executor &ex) {
        return saveBom(ex, db(), id, "Cut again", std::nullopt, false, 0, 0, {{thread, 4}}, {{apple, 3}});
    }));
    const BomWithLines edited = bomWithLines(db(), id).result().value();
    // The edit updates the header in place; a delete and new insert would not have to keep this
    // value.
    EXPECT_EQ(edited.bom.createdAt, saved.bom.createdAt);
    EXPECT_EQ(edited.bom.outputItemId, apple);
    EXPECT_FALSE(edited.bom.active);
    // Passing no notes clears the old "by hand"; an empty value in an edit does not mean "leave as
    // it was".
    EXPECT_EQ(edited.bom.notes, std::nullopt);
    ASSERT_EQ(edited.lines.size(), 1u);
    // An id above that of the last old line shows that the row was inserted anew and not updated,
    // so line ids must not be kept across an edit.
    EXPECT_GT(edited.lines[0].id, saved.lines[1].id);
    // The id of the new output line cannot be predicted, so it is taken from the result itself;
    // the other three fields are what is really compared.
    EXPECT_EQ(edited.outputs, (std::vector<BomOutput>{{edited.outputs[0].id, id, apple, 3.0}}));
}

TEST_F(Manufacturing, FailuresInsideTheSaveRaiseAndLeaveNothing)
{
    const int64_t a = item("A"), b = item("B");
    ASSERT_FALSE(save(std::nullopt, "Kept", {{a, 1}}, {{b, 1}}));
    const int64_t kept = run([&](sql::Executor &ex) { return bomList(ex, db()).front().id; });
    const auto before = counts();
    // Unlike the refusals, which come back as a sentence, a name that is empty or 121 characters
    // long raises when the row is written.
    EXPECT_THROW(save(std::nullopt, QString(121, 'x'), {{a, 1}}, {{b, 1}}), sql::InvalidDataError);
    EXPECT_THROW(save(std::nullopt, "", {{a, 1}}, {{b, 1}}), sql::InvalidDataError);
    // The component id belongs to no item. This error comes from the database, and the unchanged
    // counts below show that nothing of the recipe stays behind.
    EXPECT_THROW(save(std::nullopt, "Ghost", {{555555, 1}}, {{b, 1}}), sql::SqlError);
    // The same failure on an edit: the stored recipe must keep its old lines and name, although
    // the edit would have replaced them.
    EXPECT_THROW(save(kept, QString(121, 'x'), {{b, 1}}, {{a, 1}}), sql::InvalidDataError);
    EXPECT_EQ(counts(), before);
    // An edit replaces rows one for one here, so equal counts alone would not show that the old
    // header survived.
    EXPECT_EQ(bomWithLines(db(), kept).result()->bom.name, "Kept");
    // A recipe deleted meanwhile is not brought back.
    deleteBom(db(), kept).waitForFinished();
    // An edit of a missing id raises; it does not fall back to inserting a new recipe.
    EXPECT_THROW(save(kept, "Back", {{a, 1}}, {{b, 1}}), sql::SqlError);
    EXPECT_EQ(bomWithLines(db(), kept).result(), std::nullopt);
    // Deleting the recipe took its component lines with it, and the failed edit added none.
    EXPECT_EQ(counts()["bom_lines"], 0);
    EXPECT_NO_THROW(deleteBom(db(), kept).waitForFinished()) << "deleting a missing recipe is quiet";
}

TEST_F(Manufacturing, RecipeListOrdersWithoutCaseListsInactiveAndFollowsItems)
{
    const int64_t banana = item("Banana"), apple = item("apple"), cloth = item("Cloth");
    ASSERT_FALSE(save(std::nullopt, "zeta", {{cloth, 1}}, {{banana, 1}}));
    ASSERT_FALSE(save(std::nullopt, "Alpha", {{cloth, 1}}, {{banana, 1}}, false));
    ASSERT_FALSE(save(std::nullopt, "only", {{cloth, 1}}, {{apple, 1}}));

    QObject context;
    std::vector<std::vector<BomListRow>> seen;
    // The handle is declared after the vector and the context object, so it is destroyed first,
    // while what its callback writes to still exists.
    auto handle = watchBoms(db(), &context, [&](const std::vector<BomListRow> &rows) { seen.push_back(rows); });
    // The first list arrives some time after the call. This is an ASSERT because reading the back
    // of an empty vector below would be undefined.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    auto names = [](const std::vector<BomListRow> &rows) {
        std::vector<QString> out;
        for (const BomListRow &r : rows)
            out.push_back(r.outputItemName + "/" + r.name + (r.active ? "" : " (inactive)"));
        return out;
    };
    // Rows are ordered by output item name and then by recipe name, both without regard to case. A
    // plain byte comparison would put "Banana" before "apple", as capitals sort before small
    // letters.
    EXPECT_EQ(names(seen.back()), (std::vector<QString>{"apple/only", "Banana/Alpha (inactive)", "Banana/zeta"}));

    // This changes a row in items and none in the recipe tables, yet the list must be sent again,
    // because it shows and sorts by the item's name.
    t.sync([&](sql::Executor &ex) { db().items().updateById(ex, named("Cherry"), apple); });
    const std::vector<QString> renamed{"Banana/Alpha (inactive)", "Banana/zeta", "Cherry/only"};
    // The wait is for the expected content, not for a number of deliveries, so an extra delivery
    // does no harm.
    EXPECT_TRUE(testsupport::waitUntil([&] { return names(seen.back()) == renamed; }));
}

TEST_F(Manufacturing, DeletingARecipeLeavesItsRunsWithoutIt)
{
    run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
    const int64_t cloth = item("Cloth", 10), shirt = item("Shirt", 0, 100);
    ASSERT_FALSE(save(std::nullopt, "Shirt", {{cloth, 2}}, {{shirt, 1}}));
    const int64_t bom = run([&](sql::Executor &ex) { return bomList(ex, db()).front().id; });
    NewProductionRun r{kDay, {{cloth, 2}}, {{shirt, 1}}};
    // The run is linked to its recipe by this id alone; inputs and outputs are given in full and
    // are not read from the recipe here.
    r.bomId = bom;
    const int64_t runId = createProductionVoucher(db(), r).result();
    EXPECT_EQ(productionVoucherDetail(db(), runId).result()->voucher.bomId, bom);
    deleteBom(db(), bom).waitForFinished();
    EXPECT_EQ(bomWithLines(db(), bom).result(), std::nullopt);
    // The voucher outlives the recipe and merely loses the link, so code that shows a run must
    // cope with an empty recipe id.
    EXPECT_EQ(productionVoucherDetail(db(), runId).result()->voucher.bomId, std::nullopt);
    EXPECT_EQ(counts()["bom_outputs"], 0);
}

// ---- Production runs ----

class ProductionRuns : public Manufacturing
{
protected:
    // Runs with labour or overhead post to the books, and the accounts they post to have to exist
    // before the first one.
    void SetUp() override { run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); }); }

    // result() rethrows what the run raised, which lets the tests catch a refusal by its type.
    int64_t create(const NewProductionRun &r) { return createProductionVoucher(db(), r).result(); }
    std::vector<std::tuple<QString, std::optional<int64_t>, double, double>> entryOf(int64_t voucherId)
    {
        return run([&](sql::Executor &ex) {
            std::vector<std::tuple<QString, std::optional<int64_t>, double, double>> out;
            // An account is shown by its system key if it has one and otherwise by its code, so
            // the bank account added in a test appears as "1015". Ordering by line id gives the
            // order in which the lines were written.
            ex.forEachRow("SELECT COALESCE(a.system_key, a.code), l.party_id, l.debit, l.credit FROM journal_lines l"
                          " JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id"
                          " WHERE e.voucher_id = ? ORDER BY l.id",
                          {voucherId}, [&](sql::Statement &st) {
                              out.emplace_back(st.text(0), st.isNull(1) ? std::nullopt : std::optional(st.int64(1)),
                                               st.real(2), st.real(3));
                          });
            return out;
        });
    }
    double stock(int64_t itemId) { return itemStock(db(), itemId).result(); }
};

// Materials are 10 x 50 + 4 x 12.5 = 550, and with labour 120 and overhead 30 the run costs 700.
// Sale values are 20 x 40 = 800 and 5 x 20 = 100, so chairs take 700 x 800 / 900 = 622.22 and
// stools the other 77.78.
TEST_F(ProductionRuns, TheWorkedExampleCostsSharesPricesStockAndPosting)
{
    const int64_t wood = item("Wood", 50), glue = item("Glue", 12.5);
    const int64_t chair = item("Chair", 0, 40), stool = item("Stool", 0, 20);
    const int64_t bank = run([&](sql::Executor &ex) {
        return db().accounts().insert(ex, AccountsChanges::insert("1015", "Works bank", "asset"));
    });
    const int64_t party = run([&](sql::Executor &ex) {
        return db().parties().insert(ex, PartiesChanges::insert("Karigar", {}));
    });

    struct Case
    {
        const char *label;
        std::optional<int64_t> party;
        std::optional<int64_t> account;
        double amountPaid;
        std::tuple<QString, std::optional<int64_t>, double, double> credit;
    };
    // The first case has both a party and an account: the account decides, and the credit line
    // carries no party. With a party alone the amount is owed to it, and with neither it is
    // credited to cash.
    const std::vector<Case> cases{
        {"paid from an account", party, bank, 150, {"1015", std::nullopt, 0, 150}},
        {"owed to a party", party, std::nullopt, 0, {"creditors", party, 0, 150}},
        {"neither", std::nullopt, std::nullopt, 0, {"cash", std::nullopt, 0, 150}},
    };
    int64_t number = 0;
    for (const Case &c : cases) {
        // Every run starts from the same prices.
        run([&](sql::Executor &ex) {
            // The previous run left its unit costs here. Without the reset, the price checks below
            // would pass on old values even if a run wrote nothing.
            db().items().updateById(ex, priced(0.0), chair);
            db().items().updateById(ex, priced(0.0), stool);
        });
        NewProductionRun r{kDay, {{wood, 10}, {glue, 4}}, {{chair, 20}, {stool, 5}}, 120, 30};
        r.partyId = c.party;
        r.paymentAccountId = c.account;
        r.notes = QString("Batch");
        r.createdBy = std::nullopt;
        const int64_t id = create(r);
        const ProductionVoucherDetail d = productionVoucherDetail(db(), id).result().value();
        EXPECT_EQ(d.voucher.type, "production") << c.label;
        // Numbers run on across the three cases, starting from 1.
        EXPECT_EQ(d.voucher.number, ++number) << c.label;
        EXPECT_EQ(d.voucher.docNo, std::nullopt);
        // The voucher total holds labour and overhead, 120 + 30, and not the 550 of materials,
        // which enter the unit costs alone.
        EXPECT_EQ(d.voucher.total, 150.0) << c.label;
        EXPECT_EQ(d.voucher.subtotal, 150.0) << c.label;
        // This is 150 just for the run paid from an account. The run that names neither party nor
        // account credits cash but still records 0 as paid.
        EXPECT_EQ(d.voucher.amountPaid, c.amountPaid) << c.label;
        EXPECT_EQ(d.voucher.labourCost, 120.0);
        EXPECT_EQ(d.voucher.overheadCost, 30.0);
        EXPECT_EQ(d.voucher.status, "active");
        EXPECT_EQ(d.voucher.notes, QString("Batch"));
        ASSERT_EQ(d.inputs.size(), 2u);
        ASSERT_EQ(d.outputs.size(), 2u);
        EXPECT_EQ(d.inputs[0].itemName, "Wood");
        EXPECT_EQ(d.inputs[0].line.unitCost, 50.0);
        EXPECT_EQ(d.inputs[1].line.unitCost, 12.5);
        EXPECT_EQ(d.outputs[0].line.role, "output");
        EXPECT_DOUBLE_EQ(d.outputs[0].line.unitCost, 31.11) << "622.22 / 20";
        EXPECT_DOUBLE_EQ(d.outputs[1].line.unitCost, 15.56) << "77.78 / 5";
        EXPECT_DOUBLE_EQ(price(chair), 31.11);
        EXPECT_DOUBLE_EQ(price(stool), 15.56);
        // A run reprices what it makes; what it uses up keeps its price.
        EXPECT_DOUBLE_EQ(price(wood), 50.0);
        const auto entry = entryOf(id);
        ASSERT_EQ(entry.size(), 3u) << c.label;
        // The two debits of 120 and 30 balance the single credit of 150 in each case.
        EXPECT_EQ(entry[0], std::make_tuple(QString("direct_labour"), std::optional<int64_t>(), 120.0, 0.0));
        EXPECT_EQ(entry[1], std::make_tuple(QString("factory_overheads"), std::optional<int64_t>(), 30.0, 0.0));
        EXPECT_EQ(entry[2], c.credit) << c.label;
    }
    EXPECT_EQ(stock(chair), 60.0);
    // Three runs used 10 each of a wood stock that started at 0: a run is not refused for lack of
    // stock, and the balance goes negative.
    EXPECT_EQ(stock(wood), -30.0);
}

TEST_F(ProductionRuns, WithoutLabourOrOverheadStockAndPricesStillMoveButNothingPosts)
{
    // The outputs start at 9 so that a price of 0 afterwards shows it was written by the run, not
    // left out because the cost was zero.
    const int64_t scrap = item("Scrap", 0), brick = item("Brick", 9, 0), tile = item("Tile", 9, 0);
    const int64_t id = create(NewProductionRun{kDay, {{scrap, 5}}, {{brick, 2}, {tile, 6}}});
    EXPECT_TRUE(entryOf(id).empty());
    const Voucher v = productionVoucherDetail(db(), id).result()->voucher;
    // Scrap costs nothing and there is no labour or overhead, so there is no amount to post and no
    // journal entry is made.
    EXPECT_EQ(v.total, 0.0);
    EXPECT_EQ(v.amountPaid, 0.0);
    EXPECT_EQ(price(brick), 0.0);
    EXPECT_EQ(price(tile), 0.0);
    EXPECT_EQ(stock(tile), 6.0);
    EXPECT_EQ(stock(scrap), -5.0);
}

// A run and its posting are one transaction: a posting that fails leaves no voucher, no lines and the items'
// prices as they were.
TEST_F(ProductionRuns, AFailedPostingLeavesNothing)
{
    const int64_t wood = item("Wood", 50), chair = item("Chair", 0, 40);
    run([&](sql::Executor &ex) {
        // A temporary trigger belongs to the connection that creates it, so it has to be made on
        // the one that writes the run.
        ex.execute("CREATE TEMP TRIGGER fail_posting BEFORE INSERT ON journal_entries BEGIN "
                   "SELECT RAISE(ABORT, 'injected'); END");
    });
    // The labour and overhead are needed: a run without them makes no journal entry, and the
    // trigger would not fire.
    EXPECT_ANY_THROW(create(NewProductionRun{kDay, {{wood, 10}}, {{chair, 2}}, 120, 30}));
    EXPECT_EQ(run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers")); }), 0);
    EXPECT_EQ(run([&](sql::Executor &ex) {
                  return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM production_lines"));
              }),
              0);
    // A completed run would have set the price to (500 + 150) / 2 = 325.
    EXPECT_EQ(price(chair), 0.0);
}

TEST_F(ProductionRuns, OutputsShareByQuantityWhenNothingHasASalePriceAndTheLaterLineWinsForARepeatedItem)
{
    const int64_t yarn = item("Yarn", 10);
    const int64_t cloth = item("Cloth"), rag = item("Rag");
    // 100 over quantities 3, 1 and 1 (no sale prices): 60, 20, 20; cloth's lines give 20 and 20 a unit.
    const int64_t first = create(NewProductionRun{kDay, {{yarn, 10}}, {{cloth, 3}, {rag, 1}, {cloth, 1}}});
    const auto d = productionVoucherDetail(db(), first).result().value();
    // A repeated item keeps its separate lines; they are not merged into one of quantity 4.
    ASSERT_EQ(d.outputs.size(), 3u);
    EXPECT_DOUBLE_EQ(d.outputs[0].line.unitCost, 20.0);
    EXPECT_DOUBLE_EQ(d.outputs[2].line.unitCost, 20.0);
    EXPECT_DOUBLE_EQ(price(cloth), 20.0);
    // 0.1 over quantities 1 and 2 of one item: shares 0.03 and 0.07, unit costs 0.03 and 0.04; the later line's
    // 0.04 is on both lines and becomes the price.
    const int64_t second = create(NewProductionRun{kDay, {{yarn, 0.01}}, {{cloth, 1}, {cloth, 2}}});
    const auto d2 = productionVoucherDetail(db(), second).result().value();
    // The input is 0.01 x 10 = 0.1. The first line's own share would give 0.03 a unit, so 0.04
    // here shows that the item has one unit cost on all its lines, the same as its purchase price.
    EXPECT_DOUBLE_EQ(d2.outputs[0].line.unitCost, 0.04);
    EXPECT_DOUBLE_EQ(d2.outputs[1].line.unitCost, 0.04);
    EXPECT_DOUBLE_EQ(price(cloth), 0.04);
}

TEST_F(ProductionRuns, RefusalsWriteNothingAndTakeNoNumber)
{
    const int64_t a = item("A", 1), b = item("B", 0, 1);
    const auto before = counts();
    // The third case holds one valid and one zero quantity of the same item. For a run the repeat
    // is allowed, so the complaint is about the quantity.
    const std::vector<std::pair<NewProductionRun, std::string>> refused{
        {{kDay, {}, {}}, "A production run needs at least one input"},
        {{kDay, {{a, 1}}, {}}, "A production run needs at least one output"},
        {{kDay, {{a, 1}}, {{b, 1}, {b, 0}}}, "Output quantity must be greater than zero"},
        {{kDay, {{a, 1}}, {{b, -1}}}, "Output quantity must be greater than zero"},
    };
    for (const auto &[r, sentence] : refused) {
        // Refusals of a run are raised, unlike those of a recipe. An exception of another type is
        // not caught here and fails the test.
        try {
            create(r);
            ADD_FAILURE() << "accepted: " << sentence;
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(e.what(), sentence);
        }
    }
    // An item that does not exist fails while the prices are read.
    EXPECT_THROW(create(NewProductionRun{kDay, {{a, 1}, {777777, 1}}, {{b, 1}}}), NoSuchItemError);
    // Outputs need an existing item as well, because their sale prices are read for the split.
    EXPECT_THROW(create(NewProductionRun{kDay, {{a, 1}}, {{777777, 1}}}), NoSuchItemError);
    EXPECT_EQ(counts(), before);

    // Input quantities are not checked here.
    const int64_t first = create(NewProductionRun{kDay, {{a, 0}}, {{b, 1}}});
    // The number is 1 after six failed attempts, so a refused run uses none up.
    EXPECT_EQ(productionVoucherDetail(db(), first).result()->voucher.number, 1);
    testsupport::FakeClock clock;
    ASSERT_TRUE(cancelVoucher(db(), clock, AuditUser{}, "Wrong batch", first).result());
    EXPECT_EQ(stock(b), 0.0) << "a cancelled run moves no stock";
    const int64_t second = create(NewProductionRun{kDay, {{a, 1}}, {{b, 1}}});
    // The cancelled run keeps number 1, and the next one goes on from it.
    EXPECT_EQ(productionVoucherDetail(db(), second).result()->voucher.number, 2);
}

TEST_F(ProductionRuns, ALineOfAnItemWithSizesAndColoursMovesItsVariantAndNeedsOne)
{
    const int64_t cloth = item("Cloth", 20), plain = item("Plain cap", 0, 50);
    const int64_t shirt = item("T-shirt", 0, 300), socks = item("Socks", 0, 40);
    // Marks the item as having variants, gives the colour and size its opening stock, then looks
    // up the id of that same pair. The opening quantities are the base for the stock figures
    // below.
    const auto variant = [&](int64_t itemId, const char *colour, const char *size, double opening) {
        return run([&](sql::Executor &ex) {
            db().items().updateById(ex, {.hasVariants = true}, itemId);
            setItemVariantOpeningStock(ex, db(), itemId, QString(colour), QString(size), opening);
            return findOrCreateItemVariant(ex, db(), itemId, QString(colour), QString(size));
        });
    };
    const int64_t redM = variant(shirt, "Red", "M", 10), blueL = variant(shirt, "Blue", "L", 5);
    // A real variant, but of another item. It shows that a line's variant must belong to the
    // line's item and not merely exist.
    const int64_t greySock = variant(socks, "Grey", "Free", 0);

    const auto before = counts();
    const std::vector<std::pair<NewProductionRun, std::string>> refused{
        {{kDay, {{cloth, 2}}, {{shirt, 1}}}, "Choose a size and colour for T-shirt"},
        {{kDay, {{shirt, 1}}, {{plain, 1}}}, "Choose a size and colour for T-shirt"},
        {{kDay, {{cloth, 2}}, {{shirt, 1, greySock}}}, "That size and colour is not one of T-shirt's"},
        {{kDay, {{cloth, 2, redM}}, {{plain, 1}}}, "That size and colour is not one of Cloth's"},
        {{kDay, {{cloth, 2}}, {{shirt, 1, 999999}}}, "That size and colour is not one of T-shirt's"},
    };
    for (const auto &[r, sentence] : refused) {
        // The sentence names the item at fault, whether it stands on the input or the output side.
        // Cloth has no variants, so giving it one is refused too.
        try {
            create(r);
            ADD_FAILURE() << "accepted: " << sentence;
        } catch (const ProductionVariantError &e) {
            EXPECT_EQ(e.what(), sentence);
        }
    }
    EXPECT_EQ(counts(), before);

    // Made in red M, one blue L used up: each variant moves, and the item's stock is the sum of its grid.
    const int64_t id = create(NewProductionRun{kDay, {{cloth, 4}, {shirt, 1, blueL}}, {{shirt, 6, redM}}});
    const auto d = productionVoucherDetail(db(), id).result().value();
    ASSERT_EQ(d.inputs.size(), 2u);
    EXPECT_EQ(d.inputs[0].line.itemVariantId, std::nullopt);
    // A line without a variant has an empty label and no variant id, so both can be told apart
    // from a real pair.
    EXPECT_EQ(d.inputs[0].variantLabel, "");
    EXPECT_EQ(d.inputs[1].line.itemVariantId, blueL);
    EXPECT_EQ(d.inputs[1].variantLabel, "Blue / L");
    EXPECT_EQ(d.outputs[0].variantLabel, "Red / M");
    const VariantStockMap grid = itemVariantStockMap(db(), shirt).result();
    // Red M goes from 10 to 16 and blue L from 5 to 4, which makes 20 for the item. Shirts are
    // both used and made in this run: a run may do that, while a recipe may not.
    EXPECT_EQ(grid, (VariantStockMap{{redM, 16}, {blueL, 4}}));
    EXPECT_EQ(stock(shirt), 20.0);
    EXPECT_EQ(stock(cloth), -4.0);

    // A cancelled run gives the stock back to the same variants.
    testsupport::FakeClock clock;
    ASSERT_TRUE(cancelVoucher(db(), clock, AuditUser{}, "Wrong size", id).result());
    // Both variants are back at their opening quantities, 10 and 5.
    EXPECT_EQ(itemVariantStockMap(db(), shirt).result(), (VariantStockMap{{redM, 10}, {blueL, 5}}));
    EXPECT_EQ(stock(shirt), 15.0);
}

TEST_F(ProductionRuns, DetailOfAnyVoucherAndOfNone)
{
    // An unknown id gives an empty result and does not raise.
    EXPECT_EQ(productionVoucherDetail(db(), 4242).result(), std::nullopt);
    const int64_t sale = run([&](sql::Executor &ex) {
        return db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, kDay, 10.0));
    });
    // The voucher type is not checked by the query. A sale comes back with empty line lists, so a
    // caller that wants runs must look at the type itself.
    const auto d = productionVoucherDetail(db(), sale).result();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->voucher.type, "sale");
    EXPECT_TRUE(d->inputs.empty());
    EXPECT_TRUE(d->outputs.empty());
}

TEST_F(ProductionRuns, TheListShowsNewestFirstOneRowPerRunAndFollowsItsTables)
{
    const int64_t a = item("Cotton", 5), shirt = item("Shirt", 0, 10), cap = item("Cap", 0, 10);
    // The first run created has the earlier date, while the other two share a date, so both the
    // date order and the tie-break are tested.
    const QDateTime earlier = kDay.addDays(-1);
    const int64_t r1 = create(NewProductionRun{earlier, {{a, 1}}, {{shirt, 1}}});
    const int64_t r2 = create(NewProductionRun{kDay, {{a, 1}}, {{shirt, 2}, {cap, 2}}});
    const int64_t r3 = create(NewProductionRun{kDay, {{a, 1}}, {{cap, 1}}});
    // A production voucher without output lines is not listed.
    run([&](sql::Executor &ex) {
        // It is dated after all the runs, so it would head the list if it were included.
        db().vouchers().insert(ex, VouchersChanges::insert("production", 99, kDay.addDays(1), 0.0));
    });

    QObject context;
    std::vector<std::vector<ProductionListRow>> seen;
    auto handle = watchProductionVouchers(db(), &context,
                                          [&](const std::vector<ProductionListRow> &rows) { seen.push_back(rows); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    // A reference into the last delivery. The callback appends to the outer vector, which may move
    // its elements, so this must not be used once a further delivery can arrive.
    const std::vector<ProductionListRow> &rows = seen.back();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, r3) << "same date: the later run first";
    EXPECT_EQ(rows[1].id, r2);
    EXPECT_EQ(rows[2].id, r1);
    // The number 1 comes from the order of creation, not from the date: this run is last in the
    // list but was made first.
    EXPECT_EQ(rows[2].docNo, "MFG-1");
    EXPECT_EQ(rows[2].date, earlier);
    // The run costs 1 x 5. Sale values are 2 x 10 for each output, so each takes 2.5, or 1.25 a
    // unit. Both outputs sit in a single row.
    EXPECT_EQ(rows[1].outputs, (std::vector<ProductionListOutput>{{"Shirt", 2, 1.25}, {"Cap", 2, 1.25}}));
    EXPECT_EQ(rows[0].status, "active");

    // The window keeps the newest runs only.
    const auto firstTwo = run([&](sql::Executor &ex) { return productionVoucherList(ex, db(), 2); });
    ASSERT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo[1], rows[1]);

    testsupport::FakeClock clock;
    ASSERT_TRUE(cancelVoucher(db(), clock, AuditUser{}, "Spoilt", r2).result());
    // Cancelling changes the status and nothing else in the list: the run keeps its place among
    // the three rows.
    EXPECT_TRUE(testsupport::waitUntil([&] { return seen.back().size() == 3 && seen.back()[1].status == "cancelled"; }));
    t.sync([&](sql::Executor &ex) { db().items().updateById(ex, named("Topi"), cap); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return seen.back()[0].outputs[0].itemName == "Topi"; }));
}

// The number is read inside every run's write transaction: one step down the (type, number) index, not a
// visit to every production voucher.
TEST(ProductionNumbers, TheNextNumberIsReadThroughTheTypeAndNumberIndex)
{
    TempDatabase t;
    const QString plan = t.sync([&](sql::Executor &ex) {
        std::string statement;
        // Keeps the text of the latest statement, so the number query has to be the last one that
        // nextVoucherNumber runs.
        ex.setStatementObserver([&](const std::string &text) { statement = text; });
        nextVoucherNumber(ex, t.db(), "production");
        ex.setStatementObserver({});
        QString details;
        // The captured text still has its placeholder, so the type is bound again. EXPLAIN QUERY
        // PLAN describes how SQLite would run the query without running it.
        for (const sql::Row &row : ex.select("EXPLAIN QUERY PLAN " + statement, {QString("production")}))
            details += row.textValue("detail") + "; ";
        return details;
    });
    // SQLite names the index it uses in the plan's detail text. Renaming the index means changing
    // this line too.
    EXPECT_TRUE(plan.contains("aux_vouchers_type_number")) << plan.toStdString();
}

TEST(ProductionNumbers, TwoConnectionsCreatingRunsAtOnceNeverShareANumber)
{
    TempDatabase t;
    AppDatabase &first = t.db();
    const auto [input, output] = first.runSync([&](sql::Executor &ex) {
        ensureAccountingReady(ex, first);
        return std::pair{first.items().insert(ex, ItemsChanges::insert("Clay", priced(2.0))),
                         first.items().insert(ex, ItemsChanges::insert("Pot"))};
    });
    // A second connection to the same file. Numbering must hold between connections, which a lock
    // or queue inside one AppDatabase object could not ensure.
    std::unique_ptr<AppDatabase> second = AppDatabase::open(t.path());

    std::vector<QFuture<int64_t>> made;
    for (int i = 0; i < 25; ++i) {
        NewProductionRun r{kDay, {{input, 1}}, {{output, 1}}, 1.0, 0.5};
        // The futures are collected without waiting, so runs from both connections are under way
        // together and compete for the next number.
        made.push_back(createProductionVoucher(first, r));
        made.push_back(createProductionVoucher(*second, r));
    }
    std::set<int64_t> ids;
    for (QFuture<int64_t> &f : made)
        ids.insert(f.result());
    EXPECT_EQ(ids.size(), 50u);
    const auto numbers = first.runSync([](sql::Executor &ex) {
        // A set drops repeats, so a number given twice would make it smaller than 50.
        std::set<int64_t> out;
        ex.forEachRow("SELECT number FROM vouchers WHERE type = 'production'", {},
                      [&](sql::Statement &st) { out.insert(st.int64(0)); });
        return out;
    });
    EXPECT_EQ(numbers.size(), 50u) << "a number was given twice";
    // Fifty different numbers with 50 as the highest leave no gap when counting starts at 1.
    EXPECT_EQ(*numbers.rbegin(), 50);
    // Each run makes one pot. The first connection also sees the 25 that were written through the
    // second.
    EXPECT_EQ(first.runSync([&](sql::Executor &ex) { return itemStock(ex, first, output); }), 50.0);
    // Closed before the temporary database, which is declared earlier, goes out of scope.
    second->close();
}

} // namespace

} // namespace manufacturing_queries_test
