#pragma once

#include "core/platform/watch_handle.h"
#include "data/database/items/item_queries.h"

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

// Delivered to `context` now and after every write through `db` to the items table.
sql::WatchHandle watchStockSummaryItems(AppDatabase &db, QObject *context,
                                        std::function<void(const std::vector<StockSummaryRow> &)> onRows,
                                        std::function<void(std::exception_ptr)> onError = {});
