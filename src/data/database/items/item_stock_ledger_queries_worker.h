#pragma once

#include "data/database/items/item_stock_ledger_queries.h"
#include "data/tables/items_table.h"

class AppDatabase;
namespace sql {
class Executor;
}

// The ledger over the half-open period [from, to), lines ordered by voucher date, voucher id and line. Throws
// NoSuchItemError when no item has the id.
ItemStockLedger itemStockLedger(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QDateTime &from,
                                const QDateTime &to);

// The quantity of the item before `date`: `openingStock` (the ledger gives the item's own) plus its variants'
// openings and the movement of its voucher and production lines dated earlier.
double _itemStockAsOf(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QDateTime &date,
                      double openingStock);

// The statements, for the benchmark.
namespace stockledgersql {
extern const char *const kMovementBefore;
extern const char *const kRows;
} // namespace stockledgersql
