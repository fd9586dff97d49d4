#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sql {
class Executor;
}

// Per-day stock movement of every item: for each item and local day (India's clock), the quantity in the item's
// own unit that its lines dated that day move by the one stock movement rule (stock_move_sql.h: the voucher lines
// of purchases, sales and their returns, and the production lines, nothing of a cancelled voucher), and how many
// lines they are. They live in `aux_item_day_stock`, a table of this program's own beside the format's tables,
// with the same by calendar month in `aux_item_month_stock` (the stock before a late date reads a few rows per
// item), and are never the source of truth: what they give equals the plain sums of the lines they stand for.
//
// A set of the kept figures (kept_tables.h): triggers of the connection update them in the statement that writes,
// changes or deletes a voucher line or a production line, or changes a voucher's date, type or cancellation, or
// deletes it. Its stamp is the voucher lines', the journal entries' and the production lines' counts and highest
// ids.

struct KeptSet;
// The set's declaration (kept_tables.h).
const KeptSet &itemDayStockSet();
// Makes the figures ready for a read on this connection (requireKeptSet).
void requireItemDayStock(sql::Executor &ex);

// One row per item, in the items' stored order: its id, its quantity before `before` (stored seconds) and its
// current purchase price. The quantity is the item's opening plus its variants' openings (whatever their date)
// plus the movement of the lines dated earlier: whole months from the month table, the other whole days from the
// day table, and the part of a day before `before` from the lines (none when `before` is a day's first moment).
// Requires the figures (requireItemDayStock).
void forEachItemStockBefore(sql::Executor &ex, int64_t before,
                            const std::function<void(int64_t itemId, double qty, double price)> &row);
// Every item's movement of every date (its openings not included), one row per item that has any, from the month
// table. Requires the figures.
void forEachItemMovement(sql::Executor &ex, const std::function<void(int64_t itemId, double qty)> &row);

// An (item, day) whose stored figures differ from its lines, or an (item, month) whose figures differ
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
// Every (item, day) whose stored figures differ from its voucher and production lines, then every (item, month)
// that differs from its days (quantities beyond a millionth), in item and day order; empty when they agree. Reads
// every line: a check, not a figure.
std::vector<ItemDayStockMismatch> compareItemDayStock(sql::Executor &ex);
