#pragma once

#include "core/manufacturing/bom_costing.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/sql/watch_hub.h"
#include "data/tables/bill_of_materials_table.h"
#include "data/tables/bom_lines_table.h"
#include "data/tables/bom_outputs_table.h"
#include "data/tables/items_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <unordered_map>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// Recipes (bills of materials) and production runs.
//
// A recipe is a `bill_of_materials` row with its components (`bom_lines`) and outputs (`bom_outputs`, the
// first output repeated in the row's output_item_id and output_qty). Active recipes cost their first output;
// inactive ones stay listed but take no part in costing.
//
// A production run is a "production" voucher with one `production_lines` row per input and output. Creating
// one takes its number, reads the prices and writes the voucher, its lines and its outputs' new purchase
// prices in one write transaction, so two windows on one company never take the same number; it is posted
// (labour and overhead) as a separate step after the commit.

// ---- Recipes -------------------------------------------------------------------------------------------

// A component or an output handed to the store: an item and its quantity per run; on a production run, the
// size-and-colour variant whose stock the line moves (recipes name items only and leave it none).
struct BomItemQty
{
    int64_t itemId = 0;
    double qty = 0.0;
    std::optional<int64_t> variantId{};
    bool operator==(const BomItemQty &) const = default;
};

// One recipe with its components (by line id) and outputs (by id, the first output first).
struct BomWithLines
{
    BillOfMaterial bom;
    std::vector<BomLine> lines;
    std::vector<BomOutput> outputs;
    bool operator==(const BomWithLines &) const = default;
};

// One row of the recipe list.
struct BomListRow
{
    bool active = false;
    int64_t id = 0;
    QString name;
    int64_t outputCount = 0;
    int64_t outputItemId = 0;
    QString outputItemName;
    double outputQty = 0.0;
    bool operator==(const BomListRow &) const = default;
};

// The recipe map of the active recipes, keyed by first output (the higher id wins when two share one),
// leaving out the recipe `excludeBomId`. One query for the recipes with their components.
BomRecipeMap _recipesByOutputItem(sql::Executor &ex, const AppDatabase &db,
                                  std::optional<int64_t> excludeBomId = std::nullopt);

// The estimated material cost of one unit of the item through the active recipes, the leaves at their
// purchase prices (0 for an id no item has); not rounded. Throws BomCycleException when a circle lies on the
// item's way down. Two queries: the recipes, then the prices.
double previewBomCost(sql::Executor &ex, const AppDatabase &db, int64_t itemId);


// The estimated cost of one unit of each recipe's first output, by the costing of a run of one batch as the
// recipe stands (its components at their purchase prices, its usual labour and overhead, the split over its
// outputs by sale value): the figure the recipe form shows for it. Keyed by recipe id; a recipe with no
// output or with an item that no longer exists has none. One reading for all the recipes.
using RecipeEstimates = std::unordered_map<int64_t, double>;
RecipeEstimates recipeUnitCostEstimates(sql::Executor &ex, const AppDatabase &db, const std::vector<int64_t> &bomIds);

// Saves a recipe (a new one when id is none): returns the sentence that refuses it, or none when it was
// saved. The refusals, checked in this order, write nothing: no component, no output, an output quantity of
// 0 or less, an output item listed twice, an output used as a component, a circle with the active recipes
// (this recipe's stored version left out; checked also when saving it inactive). Then one transaction
// writes the row and replaces every component and output row. A name of 0 or over 120 characters
// (sql::InvalidDataError), an item id that no item has, or a recipe deleted meanwhile raise, and nothing is
// written.
std::optional<QString> saveBom(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> id,
                               const QString &name, const std::optional<QString> &notes, bool active,
                               double defaultLabourCost, double defaultOverheadCost,
                               const std::vector<BomItemQty> &components, const std::vector<BomItemQty> &outputs);

// Deletes the recipe with its components and outputs; runs made from it keep their rows without it.
void deleteBom(sql::Executor &ex, const AppDatabase &db, int64_t id);

std::optional<BomWithLines> bomWithLines(sql::Executor &ex, const AppDatabase &db, int64_t id);

// A recipe with the items it names, as the recipe and production forms open it: the items of its components,
// then of its outputs, in their order. None when the recipe is gone or any of its items is, so that no form
// fills itself with part of a recipe.
using RecipeWithItems = std::pair<BomWithLines, std::vector<Item>>;
std::optional<RecipeWithItems> recipeWithItems(sql::Executor &ex, const AppDatabase &db, int64_t id);

// Every recipe whose first output's item exists, active or not, by that item's name and then the recipe's
// name, both without regard to case.
std::vector<BomListRow> bomList(sql::Executor &ex, const AppDatabase &db);

// ---- Production runs -----------------------------------------------------------------------------------

// A production line whose variant does not fit its item; what() is the sentence the form shows.
using ProductionVariantError = VariantChoiceError;

struct NewProductionRun
{
    QDateTime date;
    std::vector<BomItemQty> inputs;
    std::vector<BomItemQty> outputs;
    double labourCost = 0.0;
    double overheadCost = 0.0;
    std::optional<int64_t> bomId{};
    std::optional<int64_t> createdBy{};
    std::optional<QString> notes{};
    std::optional<int64_t> partyId{};         // whom the labour and overhead are owed to
    std::optional<int64_t> paymentAccountId{}; // what they were paid from
};

// Records a run and returns the new voucher's id. Throws std::invalid_argument, before anything is read,
// with "A production run needs at least one input", "A production run needs at least one output" or
// "Output quantity must be greater than zero". In one write transaction: the next production number, the
// inputs' purchase prices and the outputs' sale prices (NoSuchItemError for an id no item has), the joint
// cost (material + labour + overhead) split over the outputs by sale value, the voucher (total = labour +
// overhead rounded to paise), its lines (inputs, then outputs, in the given order, each with its variant) and
// each output item's purchase price set to its unit cost (the later line's when an item is output twice). A
// line of an item with sizes and colours must name one of that item's variants, and a line of any other item
// none: otherwise ProductionVariantError (naming the item) and nothing is written, so that an item's stock and
// its size-and-colour grid always agree. Then postVoucher; a failure there leaves the run stored without its
// entry and reaches the caller.
int64_t createProductionVoucher(sql::Executor &ex, AppDatabase &db, const NewProductionRun &run);

// A production line with its item's name ("—" when the item is gone) and unit ("" then), and its variant's
// colour and size as "Red / M" ("" for a line without a variant).
struct NamedProductionLine
{
    QString itemName;
    ProductionLine line;
    QString unit;
    QString variantLabel{};
    // "T-shirt" or "T-shirt · Red / M".
    QString title() const
    {
        return variantLabel.isEmpty() ? itemName : itemName + QStringLiteral(" · ") + variantLabel;
    }
    bool operator==(const NamedProductionLine &) const = default;
};

struct ProductionVoucherDetail
{
    std::vector<NamedProductionLine> inputs;
    std::vector<NamedProductionLine> outputs;
    Voucher voucher;
    bool operator==(const ProductionVoucherDetail &) const = default;
};

// Any voucher with its production lines by line id; none when no voucher has the id.
std::optional<ProductionVoucherDetail> productionVoucherDetail(sql::Executor &ex, const AppDatabase &db,
                                                               int64_t voucherId);

// The printed number of a run on the production screens: its document number when one is stored, else
// "MFG-" and its number.
QString productionDocNo(int64_t number, const std::optional<QString> &docNo);

struct ProductionListOutput
{
    QString itemName;
    double qty = 0.0;
    double unitCost = 0.0;
    bool operator==(const ProductionListOutput &) const = default;
};

struct ProductionListRow
{
    QDateTime date;
    QString docNo;
    int64_t id = 0;
    int64_t number = 0;
    std::vector<ProductionListOutput> outputs;
    QString status;
    bool operator==(const ProductionListRow &) const = default;
};

// The runs with at least one output whose item exists, newest date first, then the later id first, each with
// its outputs in line order; cancelled runs included. `limit` keeps the first so many runs (all when none):
// the list reads one window of the newest runs and widens it as the user scrolls.
std::vector<ProductionListRow> productionVoucherList(sql::Executor &ex, const AppDatabase &db,
                                                     std::optional<int> limit = std::nullopt);

// ---- The same on the database's worker, for screens ------------------------------------------------------

[[nodiscard]] QFuture<BomRecipeMap> _recipesByOutputItem(AppDatabase &db,
                                                         std::optional<int64_t> excludeBomId = std::nullopt);
// Fails with BomCycleException.
[[nodiscard]] QFuture<double> previewBomCost(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<RecipeEstimates> recipeUnitCostEstimates(AppDatabase &db, const std::vector<int64_t> &bomIds);
[[nodiscard]] QFuture<std::optional<QString>> saveBom(AppDatabase &db, std::optional<int64_t> id, const QString &name,
                                                      const std::optional<QString> &notes, bool active,
                                                      double defaultLabourCost, double defaultOverheadCost,
                                                      const std::vector<BomItemQty> &components,
                                                      const std::vector<BomItemQty> &outputs);
[[nodiscard]] QFuture<void> deleteBom(AppDatabase &db, int64_t id);
[[nodiscard]] QFuture<std::optional<BomWithLines>> bomWithLines(AppDatabase &db, int64_t id);
[[nodiscard]] QFuture<std::optional<RecipeWithItems>> recipeWithItems(AppDatabase &db, int64_t id);
[[nodiscard]] QFuture<int64_t> createProductionVoucher(AppDatabase &db, const NewProductionRun &run);
[[nodiscard]] QFuture<std::optional<ProductionVoucherDetail>> productionVoucherDetail(AppDatabase &db,
                                                                                      int64_t voucherId);

// The recipe list, delivered to `context` now and after every write through `db` to bill_of_materials,
// bom_outputs or items.
sql::WatchHandle watchBoms(AppDatabase &db, QObject *context, std::function<void(const std::vector<BomListRow> &)> onRows,
                           std::function<void(std::exception_ptr)> onError = {});
// The run list (productionVoucherList with the limit), delivered now and after every write through `db` to
// vouchers, production_lines or items.
sql::WatchHandle watchProductionVouchers(AppDatabase &db, QObject *context,
                                         std::function<void(const std::vector<ProductionListRow> &)> onRows,
                                         std::function<void(std::exception_ptr)> onError = {},
                                         std::optional<int> limit = std::nullopt);

// The statements, for the benchmark.
namespace manufacturingsql {
extern const char *const kActiveRecipeLines;
extern const char *const kRecipePrices;
extern const char *const kProductionList;
} // namespace manufacturingsql
