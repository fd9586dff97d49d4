#pragma once

#include "core/items/records.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;

// The stock ledger of one item: its quantity before a period, every line of the period that moved it with the
// balance after it, and the quantity at the end. It counts what the stock on hand counts, by the one stock
// movement rule (stock_move_sql.h): the item's opening and its variants' openings (in the quantity before any
// period), the invoice and return lines, and the production lines (outputs in, inputs out), nothing of a
// cancelled voucher. So the closing of a period that runs to the last voucher is the stock on hand. Lines of
// documents that move no stock (quotations, orders, challans, goods received notes) are not listed.

// One line of the ledger, in the item's own unit.
struct StockLedgerRow
{
    QDateTime date;
    QString label;                    // the voucher's printed number ("PUR-1", "AT-2", a run's "MFG-3")
    std::optional<QString> partyName; // none for a voucher without a party
    double qtyIn = 0;
    double qtyOut = 0;
    double balance = 0;
    int64_t voucherId = 0;
    bool production = false; // a production run's line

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

[[nodiscard]] QFuture<ItemStockLedger> itemStockLedger(AppDatabase &db, int64_t itemId, const QDateTime &from,
                                                       const QDateTime &to);
