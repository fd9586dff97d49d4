#pragma once

#include "data/tables/items_table.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The stock ledger of one item: its quantity before a period, every invoice and return line of the period
// with the balance after it, and the quantity at the end. Only voucher lines count, by the stock movement rule
// (purchases and sales returns add their base quantity, sales and purchase returns subtract it, nothing of a
// cancelled voucher counts); variant openings and production runs are not part of it, so for an item with
// variants or production its closing differs from its stock on hand. Lines of documents that move no stock
// (quotations, orders, challans, goods received notes) are not listed.

// One line of the ledger, in the item's own unit.
struct StockLedgerRow
{
    QDateTime date;
    QString label;                   // "Sale #12": the voucher's type and number, never its document number
    std::optional<QString> partyName; // none for a voucher without a party
    double qtyIn = 0;
    double qtyOut = 0;
    double balance = 0;
    int64_t voucherId = 0;

    bool operator==(const StockLedgerRow &) const = default;
};

struct ItemStockLedger
{
    Item item;
    double opening = 0;
    double closing = 0; // the last row's balance, the opening without rows
    std::vector<StockLedgerRow> rows;

    bool operator==(const ItemStockLedger &) const = default;
};

// The ledger over the half-open period [from, to), lines ordered by voucher date, voucher id and line. Throws
// NoSuchItemError when no item has the id.
ItemStockLedger itemStockLedger(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QDateTime &from,
                                const QDateTime &to);

// The ledger's opening: `openingStock` plus the movements of the item's lines on vouchers dated before `date`.
// Variant openings and production are left out on purpose, so this is no stock on hand: a figure carried into
// another book must come from the stock formula of stock_queries instead.
double _itemStockAsOf(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QDateTime &date,
                      double openingStock);

[[nodiscard]] QFuture<ItemStockLedger> itemStockLedger(AppDatabase &db, int64_t itemId, const QDateTime &from,
                                                       const QDateTime &to);

// The statements, for the benchmark.
namespace stockledgersql {
extern const char *const kMovementBefore;
extern const char *const kRows;
} // namespace stockledgersql
