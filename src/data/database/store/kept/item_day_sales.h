#pragma once

#include <QHash>

#include <cstdint>
#include <functional>
#include <vector>

namespace sql {
class Executor;
}

// Per-day sales of every item: for each item and local day (India's clock), the taxable value of the lines of the
// sales dated that day that are not cancelled, in whole paise, their base quantity and how many lines they are.
// They live in `aux_item_day_sales`, a table of this program's own
// beside the format's tables, with the same by calendar month in `aux_item_month_sales` (a long window reads a few
// rows per item), and are never the source of truth: what they give equals the plain sums of the sale lines they
// stand for.
//
// A set of the kept figures (kept_tables.h): triggers of the connection update them in the statement that writes a
// sale line, or changes a sale's date, type or cancellation, or deletes it. Its stamp is the sale lines' and the
// journal entries' counts and highest ids.

struct KeptSet;
// The set's declaration (kept_tables.h).
const KeptSet &itemDaySalesSet();
// Makes the figures ready for a read on this connection (requireKeptSet).
void requireItemDaySales(sql::Executor &ex);

// One item's sales over a span.
struct ItemSales
{
    int64_t taxablePaise = 0;
    double baseQty = 0;
    int64_t lines = 0;
};
using ItemSalesMap = QHash<int64_t, ItemSales>;

// Every item's sales dated in [from, to) (stored seconds): whole months from the month table, the other whole days
// from the day table, the parts of a day at either end from the sale lines through the vouchers' date index. Items without lines are absent. Requires the
// figures (requireItemDaySales).
ItemSalesMap itemSalesBetween(sql::Executor &ex, int64_t from, int64_t to);

// An (item, day) whose stored figures differ from the sale lines, or an (item, month) whose figures differ from
// its days.
struct ItemDaySalesMismatch
{
    int64_t itemId = 0;
    int64_t day = 0; // YYYYMM for a month
    int64_t storedTaxablePaise = 0, storedLines = 0;
    double storedQty = 0;
    int64_t linesTaxablePaise = 0, linesLines = 0;
    double linesQty = 0;
    bool month = false;
};
// Every (item, day) whose stored figures differ from the sale lines, then every (item, month) that differs from
// the days (quantities beyond a millionth), in item and day order; empty when they agree. Reads every sale line:
// a check, not a figure.
std::vector<ItemDaySalesMismatch> compareItemDaySales(sql::Executor &ex);
