/*
 * Works out stock on hand and stock value from openings plus the movement of voucher and
 * production lines, leaving out cancelled vouchers. The stock of one item or variant is summed
 * directly from its lines. The summary of all items and the value at a date use kept movement
 * instead, so they call requireItemDayStock before reading it. The stocksql statements that walk
 * every line state the plain reckoning those kept figures stand for. The QFuture and watch forms
 * wrap the executor forms and add no rules of their own.
 */
#include "data/database/items/stock_queries_worker.h"

#include "core/format/money.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/stock_move_sql.h"
#include "data/database/store/kept/item_day_stock.h"
#include "data/sql/column.h"

#include <cmath>
#include <unordered_map>

// The one movement rule (stock_move_sql.h), for a voucher `v`, its line `l` and a production line `p`.
#define VARNELO_LINE_MOVE VARNELO_STOCK_LINE_MOVE("v", "l")
// These macros expand to SQL text with the aliases fixed inside, so a statement that uses them
// must name its production line p.
#define VARNELO_PRODUCTION_MOVE VARNELO_STOCK_RUN_MOVE("p")
// Needs the voucher joined under the alias v, for production lines as well as voucher lines.
#define VARNELO_NOT_CANCELLED VARNELO_STOCK_STANDS("v")

namespace stocksql {

// Correlated sums for one item, each through its item index.
const char *const kItemStock =
    "SELECT i.opening_stock"
    " + COALESCE((SELECT SUM(opening_stock) FROM item_variants WHERE item_id = i.id), 0)"
    " + COALESCE((SELECT SUM(" VARNELO_LINE_MOVE ") FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id"
    "   WHERE l.item_id = i.id AND " VARNELO_NOT_CANCELLED "), 0)"
    " + COALESCE((SELECT SUM(" VARNELO_PRODUCTION_MOVE ") FROM production_lines p"
    "   JOIN vouchers v ON v.id = p.voucher_id WHERE p.item_id = i.id AND " VARNELO_NOT_CANCELLED "), 0) AS stock"
    " FROM items i WHERE i.id = ?";

// Every item at once: the items in the summary's order, their variants' openings summed per item, and their
// movement of every date from the kept stock by month (item_day_stock.h), added to the items in the reading.
const char *const kStockSummaryItems =
    "SELECT i.id, i.name, i.unit, i.min_stock, i.has_variants, i.opening_stock FROM items i"
    " ORDER BY i.name COLLATE NOCASE, i.id";
// One row for each item that has variants: openings of 4 and 6 give 10. Items without variants are
// absent, which the summary reads as 0.
const char *const kVariantOpenings = "SELECT item_id, SUM(opening_stock) FROM item_variants GROUP BY item_id";
// The plain walk over the lines that the kept movement stands for. The lines are read in their stored order
// (NOT INDEXED), which is the order of their vouchers, so each voucher is found on the page just read.
const char *const kLineMoves =
    "SELECT l.item_id, SUM(" VARNELO_LINE_MOVE ") FROM voucher_lines l NOT INDEXED"
    " JOIN vouchers v ON v.id = l.voucher_id WHERE " VARNELO_NOT_CANCELLED " GROUP BY l.item_id";
// The production half of that walk. An item with lines of both kinds appears in both results, and
// its movement is the two sums added.
const char *const kProductionMoves =
    "SELECT p.item_id, SUM(" VARNELO_PRODUCTION_MOVE ") FROM production_lines p"
    " JOIN vouchers v ON v.id = p.voucher_id WHERE " VARNELO_NOT_CANCELLED " GROUP BY p.item_id";

// A variant's lines are found among its item's lines (the item index); the invoice form and production runs
// write both ids.
const char *const kVariantStock =
    "SELECT iv.opening_stock"
    " + COALESCE((SELECT SUM(" VARNELO_LINE_MOVE ") FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id"
    "   WHERE l.item_id = iv.item_id AND l.item_variant_id = iv.id AND " VARNELO_NOT_CANCELLED "), 0)"
    " + COALESCE((SELECT SUM(" VARNELO_PRODUCTION_MOVE ") FROM production_lines p"
    "   JOIN vouchers v ON v.id = p.voucher_id"
    "   WHERE p.item_id = iv.item_id AND p.item_variant_id = iv.id AND " VARNELO_NOT_CANCELLED "), 0) AS stock"
    " FROM item_variants iv WHERE iv.id = ?";

// The stock of each variant of one item. Each kind of line is summed per variant before it is
// joined; joined directly, 2 voucher lines and 3 production lines would make 6 rows and inflate
// the sums. A variant without lines finds no match and keeps its opening through COALESCE. Lines
// that name no variant count for none of them.
const char *const kVariantStockMap =
    "SELECT iv.id, iv.opening_stock + COALESCE(m.q, 0) + COALESCE(r.q, 0) AS stock"
    " FROM item_variants iv"
    " LEFT JOIN (SELECT l.item_variant_id AS variant_id, SUM(" VARNELO_LINE_MOVE ") AS q FROM voucher_lines l"
    "   JOIN vouchers v ON v.id = l.voucher_id"
    "   WHERE l.item_id = ?1 AND l.item_variant_id IS NOT NULL AND " VARNELO_NOT_CANCELLED
    "   GROUP BY l.item_variant_id) m ON m.variant_id = iv.id"
    " LEFT JOIN (SELECT p.item_variant_id AS variant_id, SUM(" VARNELO_PRODUCTION_MOVE ") AS q FROM production_lines p"
    "   JOIN vouchers v ON v.id = p.voucher_id"
    "   WHERE p.item_id = ?1 AND p.item_variant_id IS NOT NULL AND " VARNELO_NOT_CANCELLED
    "   GROUP BY p.item_variant_id) r ON r.variant_id = iv.id"
    " WHERE iv.item_id = ?1";

// One row per item: its quantity before the date and its purchase price, by the plain walk over every line that
// stockValueAsOf's kept figures (item_day_stock.h) must equal.
const char *const kStockValueRows =
    "SELECT i.opening_stock + COALESCE(vo.q, 0) + COALESCE(mv.q, 0) AS qty, i.purchase_price AS price"
    " FROM items i"
    " LEFT JOIN (SELECT item_id, SUM(opening_stock) AS q FROM item_variants GROUP BY item_id) vo"
    "   ON vo.item_id = i.id"
    " LEFT JOIN (SELECT item_id, SUM(q) AS q FROM ("
    "   SELECT l.item_id, " VARNELO_LINE_MOVE " AS q FROM voucher_lines l NOT INDEXED"
    "   JOIN vouchers v ON v.id = l.voucher_id WHERE " VARNELO_NOT_CANCELLED " AND v.date < ?1"
    "   UNION ALL SELECT p.item_id, " VARNELO_PRODUCTION_MOVE " FROM production_lines p"
    "   JOIN vouchers v ON v.id = p.voucher_id WHERE " VARNELO_NOT_CANCELLED " AND v.date < ?1)"
    "   GROUP BY item_id) mv ON mv.item_id = i.id";

// The same rows without any movement: the openings alone.
const char *const kOpeningStockRows =
    "SELECT i.opening_stock + COALESCE(vo.q, 0) AS qty, i.purchase_price AS price"
    " FROM items i"
    " LEFT JOIN (SELECT item_id, SUM(opening_stock) AS q FROM item_variants GROUP BY item_id) vo"
    "   ON vo.item_id = i.id";

// The constant 0 stands where kStockSummaryItems has the opening stock, so _summaryRows can read
// either statement by the same column positions.
const char *const kSummaryItems = "SELECT i.id, i.name, i.unit, i.min_stock, i.has_variants, 0 FROM items i"
                                  " ORDER BY i.name COLLATE NOCASE, i.id";

} // namespace stocksql

double itemStock(sql::Executor &ex, const AppDatabase &, int64_t itemId)
{
    // Example: an opening of 10, variants' openings of 4 and 6, and a movement of -3 give 17. An
    // item without variants or lines still gives a row, since each sum falls back to 0, so a
    // missing row means that no item has the id.
    const auto row = ex.selectOne(stocksql::kItemStock, {itemId});
    if (!row)
        throw NoSuchItemError();
    return sql::realOf(row->at(0));
}

namespace {

// Reads columns by position: id, name, unit, minimum stock, variants flag, quantity. A statement
// passed here must select them in that order.
std::vector<StockSummaryRow> _summaryRows(sql::Executor &ex, const char *statement)
{
    std::vector<StockSummaryRow> rows;
    ex.forEachRow(statement, {}, [&](sql::Statement &st) {
        StockSummaryRow row;
        row.id = st.int64(0);
        row.name = st.text(1);
        row.unit = st.text(2);
        // A NULL minimum is left at the row's default instead of being read as a number, so an
        // item without a minimum is not given one.
        if (!st.isNull(3))
            row.minStock = st.real(3);
        row.hasVariants = st.int64(4) != 0;
        row.stock = st.real(5);
        rows.push_back(std::move(row));
    });
    return rows;
}

} // namespace

std::vector<StockSummaryRow> stockSummary(sql::Executor &ex, const AppDatabase &)
{
    // Has to come first, because forEachItemMovement below reads the kept stock.
    requireItemDayStock(ex);
    std::unordered_map<int64_t, double> variants;
    ex.forEachRow(stocksql::kVariantOpenings, {}, [&](sql::Statement &st) {
        // A sum is NULL when none of the group's openings has a value; such an item is left out
        // and counts as 0 below.
        if (!st.isNull(0) && !st.isNull(1))
            variants.emplace(st.int64(0), st.real(1));
    });
    std::unordered_map<int64_t, double> moves;
    // emplace keeps the first quantity given for an id, so this relies on getting one total per
    // item; a second would be dropped, not added.
    forEachItemMovement(ex, [&](int64_t item, double qty) { moves.emplace(item, qty); });
    const auto of = [](const std::unordered_map<int64_t, double> &byItem, int64_t id) {
        const auto found = byItem.find(id);
        return found == byItem.end() ? 0.0 : found->second;
    };
    // Each row starts with the item's own opening as its stock, and the loop adds the other two
    // parts: 10, then 10 from variants, then -3 moved, gives 17.
    std::vector<StockSummaryRow> rows = _summaryRows(ex, stocksql::kStockSummaryItems);
    // Added in the order the stock of one item is: opening, variants' openings, movement.
    for (StockSummaryRow &row : rows)
        row.stock = row.stock + of(variants, row.id) + of(moves, row.id);
    return rows;
}

std::vector<StockSummaryRow> stockSummaryItems(sql::Executor &ex, const AppDatabase &)
{
    // The stock in these rows is the constant 0, not a reckoned quantity, so it must not be shown
    // as stock on hand.
    return _summaryRows(ex, stocksql::kSummaryItems);
}

sql::WatchHandle watchStockSummaryItems(AppDatabase &db, QObject *context,
                                        std::function<void(const std::vector<StockSummaryRow> &)> onRows,
                                        std::function<void(std::exception_ptr)> onError)
{
    // The watch keeps the query and may run it after this function has returned, so the database
    // must outlive the watch.
    const AppDatabase *source = &db;
    return db.watch<std::vector<StockSummaryRow>>(
        context, [source](sql::Executor &ex) { return stockSummaryItems(ex, *source); }, std::move(onRows),
        std::move(onError));
}

double itemVariantStock(sql::Executor &ex, const AppDatabase &, int64_t variantId)
{
    const auto row = ex.selectOne(stocksql::kVariantStock, {variantId});
    // An unknown variant gives 0, where itemStock throws for an unknown item.
    return row ? sql::realOf(row->at(0)) : 0.0;
}

VariantStockMap itemVariantStockMap(sql::Executor &ex, const AppDatabase &, int64_t itemId)
{
    VariantStockMap map;
    // Holds every variant of the item, also those that never moved; the map is empty when the item
    // has none.
    ex.forEachRow(stocksql::kVariantStockMap, {itemId},
                  [&](sql::Statement &st) { map.emplace(st.int64(0), st.real(1)); });
    return map;
}

double stockValueAsOf(sql::Executor &ex, const AppDatabase &, const QDate &date)
{
    requireItemDayStock(ex);
    double total = 0.0;
    // The bound is the start of the given day, and only earlier movement counts. To include the
    // movement of 31 March, pass 1 April.
    forEachItemStockBefore(ex, sql::toEpochSeconds(date.startOfDay()), [&](int64_t, double qty, double price) {
        total = r2(total + itemStockValue(qty, price));
    });
    return total;
}

double openingStockValue(sql::Executor &ex, const AppDatabase &)
{
    double total = 0.0;
    // Reads the openings straight from their tables, so the kept movement is not needed here. The
    // total is built item by item in the same way as in stockValueAsOf.
    ex.forEachRow(stocksql::kOpeningStockRows, {},
                  [&](sql::Statement &st) { total = r2(total + itemStockValue(st.real(0), st.real(1))); });
    return total;
}

double itemStockValue(double qty, double price)
{
    // The quantity is first rounded to six decimals, so the residue of adding binary fractions
    // does not reach the price: 0.1 + 0.2 is stored as 0.30000000000000004, becomes 0.3, and at a
    // price of 10 gives 3. Nothing holds a negative quantity at zero: -2 at 50 goes into r2 as
    // -100.
    return r2(std::round(qty * 1e6) / 1e6 * price);
}

QFuture<double> itemStock(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return itemStock(ex, db, itemId); });
}

QFuture<double> itemVariantStock(AppDatabase &db, int64_t variantId)
{
    return db.run([&db, variantId](sql::Executor &ex) { return itemVariantStock(ex, db, variantId); });
}

QFuture<VariantStockMap> itemVariantStockMap(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return itemVariantStockMap(ex, db, itemId); });
}

QFuture<double> stockValueAsOf(AppDatabase &db, const QDate &date)
{
    // The date is copied, and its start of day is worked out inside the job.
    return db.run([&db, date](sql::Executor &ex) { return stockValueAsOf(ex, db, date); });
}

sql::WatchHandle watchStockSummary(AppDatabase &db, QObject *context,
                                   std::function<void(const std::vector<StockSummaryRow> &)> onRows,
                                   std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    // Unlike watchStockSummaryItems, each run here also reads the variants' openings and the kept
    // movement, so the rows carry the real stock at a higher cost.
    return db.watch<std::vector<StockSummaryRow>>(
        context, [source](sql::Executor &ex) { return stockSummary(ex, *source); }, std::move(onRows),
        std::move(onError));
}

#undef VARNELO_LINE_MOVE
#undef VARNELO_PRODUCTION_MOVE
#undef VARNELO_NOT_CANCELLED
