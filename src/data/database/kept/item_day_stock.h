#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sql {
class Executor;
}

// Per-day stock movement of every item: for each item and local day (India's clock), the quantity in the item's
// own unit that the voucher lines dated that day move, signed as stock_queries.h signs it (purchases and sales
// returns add, sales and purchase returns take away; other types and cancelled vouchers move nothing; production
// is not among them), and how many lines they are. They live in `aux_item_day_stock`, a table of this program's
// own beside the format's tables, with the same by calendar month in `aux_item_month_stock` (the stock before a
// late date reads a few rows per item), and are never the source of truth: what they give equals the plain sums
// of the lines they stand for.
//
// A set of the kept figures (kept_tables.h): triggers of the connection update them in the statement that writes,
// changes or deletes a line, or changes a voucher's date, type or cancellation, or deletes it. Its stamp is the
// voucher lines' and the journal entries' counts and highest ids.

struct KeptSet;
// The set's declaration (kept_tables.h).
const KeptSet &itemDayStockSet();
// Makes the figures ready for a read on this connection (requireKeptSet).
void requireItemDayStock(sql::Executor &ex);

// One row per item, in the items' stored order: its quantity before `before` (stored seconds) and its current
// purchase price. The quantity is the item's opening plus its variants' openings (whatever their date) plus the
// movement of the lines dated earlier: whole months from the month table, the other whole days from the day
// table, and the part of a day before `before` from the lines through the vouchers' date index (none when
// `before` is a day's first moment). Requires the figures (requireItemDayStock).
void forEachItemStockBefore(sql::Executor &ex, int64_t before, const std::function<void(double qty, double price)> &row);

// An (item, day) whose stored figures differ from the voucher lines, or an (item, month) whose figures differ
// from its days.
struct ItemDayStockMismatch
{
    int64_t itemId = 0;
    int64_t day = 0; // YYYYMM for a month
    double storedQty = 0;
    int64_t storedLines = 0;
    double linesQty = 0;
    int64_t linesLines = 0;
    bool month = false;
};
// Every (item, day) whose stored figures differ from the voucher lines, then every (item, month) that differs from
// its days (quantities beyond a millionth), in item and day order; empty when they agree. Reads every voucher
// line: a check, not a figure.
std::vector<ItemDayStockMismatch> compareItemDayStock(sql::Executor &ex);
