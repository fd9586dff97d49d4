#pragma once

#include "data/database/manufacturing/manufacturing_queries.h"
#include "data/sql/watch_hub.h"
#include "data/tables/bill_of_materials_table.h"
#include "data/tables/bom_lines_table.h"
#include "data/tables/bom_outputs_table.h"
#include "data/tables/items_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/vouchers_table.h"

class AppDatabase;
namespace sql {
class Executor;
}

// The recipe map of the active recipes, keyed by first output (the higher id wins when two share one),
// leaving out the recipe `excludeBomId`. One query for the recipes with their components.
BomRecipeMap _recipesByOutputItem(sql::Executor &ex, const AppDatabase &db,
                                  std::optional<int64_t> excludeBomId = std::nullopt);

// The estimated material cost of one unit of the item through the active recipes, the leaves at their
// purchase prices (0 for an id no item has); not rounded. Throws BomCycleException when a circle lies on the
// item's way down. Two queries: the recipes, then the prices.
double previewBomCost(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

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

std::optional<RecipeWithItems> recipeWithItems(sql::Executor &ex, const AppDatabase &db, int64_t id);

// Every recipe whose first output's item exists, active or not, by that item's name and then the recipe's
// name, both without regard to case.
std::vector<BomListRow> bomList(sql::Executor &ex, const AppDatabase &db);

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

// Any voucher with its production lines by line id; none when no voucher has the id.
std::optional<ProductionVoucherDetail> productionVoucherDetail(sql::Executor &ex, const AppDatabase &db,
                                                               int64_t voucherId);

// The runs with at least one output whose item exists, newest date first, then the later id first, each with
// its outputs in line order; cancelled runs included. `limit` keeps the first so many runs (all when none):
// the list reads one window of the newest runs and widens it as the user scrolls.
std::vector<ProductionListRow> productionVoucherList(sql::Executor &ex, const AppDatabase &db,
                                                     std::optional<int> limit = std::nullopt);

// The statements, for the benchmark.
namespace manufacturingsql {
extern const char *const kActiveRecipeLines;
extern const char *const kRecipePrices;
extern const char *const kProductionList;
} // namespace manufacturingsql
