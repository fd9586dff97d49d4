#include "data/database/items/item_stock_ledger_queries.h"

#include "data/database/company/app_database.h"
#include "data/database/company/local_times.h"
#include "data/database/items/item_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "data/sql/column.h"

namespace stockledgersql {

// Both walk the item's lines through idx_voucher_lines_item_id and find each voucher by its key.
const char *const kMovementBefore =
    "SELECT COALESCE(SUM(CASE v.type WHEN 'purchase' THEN 1 WHEN 'sales_return' THEN 1 WHEN 'sale' THEN -1"
    " WHEN 'purchase_return' THEN -1 ELSE 0 END * COALESCE(l.base_qty, l.qty)), 0)"
    " FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id"
    " WHERE l.item_id = ? AND v.status IS NOT 'cancelled' AND v.date < ?";

const char *const kRows =
    "SELECT v.id, v.type, v.number, v.date, COALESCE(l.base_qty, l.qty), p.name"
    " FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id"
    " LEFT JOIN parties p ON p.id = v.party_id"
    " WHERE l.item_id = ? AND v.status IS NOT 'cancelled'"
    " AND v.type IN ('purchase', 'sales_return', 'sale', 'purchase_return')"
    " AND v.date >= ? AND v.date < ?"
    " ORDER BY v.date, v.id, l.id";

} // namespace stockledgersql

namespace {

double _sign(const QString &type)
{
    if (type == QLatin1String("purchase") || type == QLatin1String("sales_return"))
        return 1;
    if (type == QLatin1String("sale") || type == QLatin1String("purchase_return"))
        return -1;
    return 0;
}

} // namespace

double _itemStockAsOf(sql::Executor &ex, const AppDatabase &, int64_t itemId, const QDateTime &date,
                      double openingStock)
{
    return openingStock + sql::realOf(ex.scalar(stockledgersql::kMovementBefore, {itemId, sql::toEpochSeconds(date)}));
}

ItemStockLedger itemStockLedger(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QDateTime &from,
                                const QDateTime &to)
{
    const auto item = db.items().byId(ex, itemId);
    if (!item)
        throw NoSuchItemError();
    ItemStockLedger ledger;
    ledger.item = *item;
    ledger.opening = _itemStockAsOf(ex, db, itemId, from, item->openingStock);
    double balance = ledger.opening;
    LocalTimes times;
    ex.forEachRow(stockledgersql::kRows, {itemId, sql::toEpochSeconds(from), sql::toEpochSeconds(to)},
                  [&](sql::Statement &st) {
                      StockLedgerRow row;
                      row.voucherId = st.int64(0);
                      const QString type = st.text(1);
                      row.date = times.at(st.int64(3));
                      row.label = _voucherLabel(type, st.int64(2));
                      if (!st.isNull(5))
                          row.partyName = st.text(5);
                      const double move = _sign(type) * st.real(4);
                      row.qtyIn = move > 0 ? move : 0;
                      row.qtyOut = move < 0 ? -move : 0;
                      balance += move;
                      row.balance = balance;
                      ledger.rows.push_back(std::move(row));
                  });
    ledger.closing = balance;
    return ledger;
}

QFuture<ItemStockLedger> itemStockLedger(AppDatabase &db, int64_t itemId, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, itemId, from, to](sql::Executor &ex) { return itemStockLedger(ex, db, itemId, from, to); });
}
