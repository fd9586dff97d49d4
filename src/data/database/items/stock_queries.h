#pragma once

#include "data/database/items/item_queries.h"
#include "data/sql/watch_hub.h"

#include <QDate>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// Stock on hand is never stored as the truth: every figure here counts, by the one stock movement rule
// (stock_move_sql.h), the item and variant openings, the voucher lines of purchases, sales and their returns, and
// the production lines (outputs add, inputs take away), nothing of a cancelled voucher. The one-item figures read
// the lines; the summary and stockValueAsOf read the lines' movement from the kept per-day and per-month figures
// that stand for them (item_day_stock.h), which equal the plain sums.

// One item of the stock summary, with its stock in its own unit.
struct StockSummaryRow
{
    int64_t id = 0;
    QString name;
    QString unit;
    std::optional<double> minStock;
    bool hasVariants = false;
    double stock = 0.0;

    bool operator==(const StockSummaryRow &) const = default;
};

// Variant id to stock, for every variant of one item.
using VariantStockMap = std::map<int64_t, double>;

// The item's opening, every variant's opening, all its voucher lines and production lines, of every date.
// Throws NoSuchItemError when no item has the id.
double itemStock(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// itemStock of every item, by name without regard to letter case.
std::vector<StockSummaryRow> stockSummary(sql::Executor &ex, const AppDatabase &db);
// The variant's opening and the voucher and production lines that name it (not the item's own opening);
// 0 when no variant has the id.
double itemVariantStock(sql::Executor &ex, const AppDatabase &db, int64_t variantId);
// itemVariantStock of each variant of the item; empty for an item without variants.
VariantStockMap itemVariantStockMap(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// The value of the stock before `date` (its first moment, local time): for every item its openings (whatever
// their date) and its voucher and production lines dated earlier, times its current purchase price, each rounded
// to paise and summed. Stock below zero lowers the total. The movement before the date is read from the items'
// kept stock by day and month (item_day_stock.h), not from the lines.
double stockValueAsOf(sql::Executor &ex, const AppDatabase &db, const QDate &date);
// The value of the items' openings alone (items and their variants), valued as stockValueAsOf values them: the
// stock the books were given without any voucher, which is what stockValueAsOf gives before the first voucher.
double openingStockValue(sql::Executor &ex, const AppDatabase &db);
// One item's value in those figures: its quantity taken to a millionth of its unit (quantities are entered to
// three decimals, so this drops only the noise of adding fractions, which differs with the order of adding),
// times its price, rounded to paise.
double itemStockValue(double qty, double price);

[[nodiscard]] QFuture<double> itemStock(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<double> itemVariantStock(AppDatabase &db, int64_t variantId);
[[nodiscard]] QFuture<VariantStockMap> itemVariantStockMap(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<double> stockValueAsOf(AppDatabase &db, const QDate &date);

// The summary, delivered to `context` now and after every write through `db` to items, vouchers, voucher
// lines, production lines or item variants.
sql::WatchHandle watchStockSummary(AppDatabase &db, QObject *context,
                                   std::function<void(const std::vector<StockSummaryRow> &)> onRows,
                                   std::function<void(std::exception_ptr)> onError = {});

// The summary's rows without their stock (0), straight from the items table in the summary's order: what a list
// shows at once while the summary, which reads every voucher line, is still running.
std::vector<StockSummaryRow> stockSummaryItems(sql::Executor &ex, const AppDatabase &db);
// Delivered to `context` now and after every write through `db` to the items table.
sql::WatchHandle watchStockSummaryItems(AppDatabase &db, QObject *context,
                                        std::function<void(const std::vector<StockSummaryRow> &)> onRows,
                                        std::function<void(std::exception_ptr)> onError = {});

// The statements, for the benchmark.
namespace stocksql {
extern const char *const kSummaryItems;
extern const char *const kItemStock;
extern const char *const kStockSummaryItems;
extern const char *const kVariantOpenings;
extern const char *const kLineMoves;
extern const char *const kProductionMoves;
extern const char *const kVariantStockMap;
extern const char *const kStockValueRows;
} // namespace stocksql
