#pragma once

#include "data/database/items/stock_queries.h"

#include "data/sql/watch_hub.h"

// The executor forms of stock_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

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

// The summary's rows without their stock (0), straight from the items table in the summary's order: what a list
// shows at once while the summary, which reads every voucher line, is still running.
std::vector<StockSummaryRow> stockSummaryItems(sql::Executor &ex, const AppDatabase &db);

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
