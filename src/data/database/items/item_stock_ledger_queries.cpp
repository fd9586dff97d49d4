#include "data/database/items/item_stock_ledger_queries_worker.h"

#include "core/invoice/numbering.h"
#include "core/manufacturing/production_doc_no.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/stock_move_sql.h"
#include "data/database/store/local_times.h"
#include "data/database/items/item_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/column.h"

namespace stockledgersql {

// The item's movement before a date by the one stock movement rule: its voucher lines through
// idx_voucher_lines_item_id and its production lines through idx_production_lines_item_id, each finding its
// voucher by its key; its variants' openings are added as well.
const char *const kMovementBefore =
    "SELECT COALESCE((SELECT SUM(opening_stock) FROM item_variants WHERE item_id = ?1), 0)"
    " + COALESCE((SELECT SUM(" VARNELO_STOCK_LINE_MOVE("v", "l") ") FROM voucher_lines l"
    "   JOIN vouchers v ON v.id = l.voucher_id"
    "   WHERE l.item_id = ?1 AND " VARNELO_STOCK_STANDS("v") " AND v.date < ?2), 0)"
    " + COALESCE((SELECT SUM(" VARNELO_STOCK_RUN_MOVE("p") ") FROM production_lines p"
    "   JOIN vouchers v ON v.id = p.voucher_id"
    "   WHERE p.item_id = ?1 AND " VARNELO_STOCK_STANDS("v") " AND v.date < ?2), 0)";

// The period's lines of both kinds that move the item (kind 0 a voucher line, 1 a production line), with their
// voucher, in the order of the ledger: date, voucher, then the voucher's lines as written.
const char *const kRows =
    "SELECT v.id, v.type, v.number, v.date, m.move, pa.name, v.doc_no, m.kind FROM ("
    " SELECT l.voucher_id AS voucher, " VARNELO_STOCK_LINE_MOVE("v", "l") " AS move, 0 AS kind, l.id AS line"
    "  FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id"
    "  WHERE l.item_id = ?1 AND " VARNELO_STOCK_TYPE("v") " AND " VARNELO_STOCK_STANDS("v")
    "  AND v.date >= ?2 AND v.date < ?3"
    " UNION ALL"
    " SELECT p.voucher_id, " VARNELO_STOCK_RUN_MOVE("p") ", 1, p.id"
    "  FROM production_lines p JOIN vouchers v ON v.id = p.voucher_id"
    "  WHERE p.item_id = ?1 AND p.role IN ('input', 'output') AND " VARNELO_STOCK_STANDS("v")
    "  AND v.date >= ?2 AND v.date < ?3"
    ") m JOIN vouchers v ON v.id = m.voucher LEFT JOIN parties pa ON pa.id = v.party_id"
    " ORDER BY v.date, v.id, m.kind, m.line";

} // namespace stockledgersql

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
    const SettingsMap settings = readSettingsMap(ex, db);
    ex.forEachRow(stockledgersql::kRows, {itemId, sql::toEpochSeconds(from), sql::toEpochSeconds(to)},
                  [&](sql::Statement &st) {
                      StockLedgerRow row;
                      row.voucherId = st.int64(0);
                      const QString type = st.text(1);
                      const int64_t number = st.int64(2);
                      row.date = times.at(st.int64(3));
                      const std::optional<QString> docNo =
                          st.isNull(6) ? std::nullopt : std::optional<QString>(st.text(6));
                      // A production run prints as the production screens print it; every other voucher as its
                      // papers do.
                      row.label = st.int64(7) == 1 ? productionDocNo(number, docNo)
                                                   : printedNumber(type, number, docNo, settings);
                      if (!st.isNull(5))
                          row.partyName = st.text(5);
                      const double move = st.real(4);
                      row.qtyIn = move > 0 ? move : 0;
                      row.qtyOut = move < 0 ? -move : 0;
                      row.production = st.int64(7) == 1;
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
