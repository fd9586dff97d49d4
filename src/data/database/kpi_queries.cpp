/*
 * Works out what is still open between bills and returns: the credit a sale uses, the credit a
 * party's returns have left, and the amount due on one bill. Each figure is computed from the
 * voucher and adjustment rows when asked for. Amounts of half a paisa or less count as settled in
 * both the return list and the bill's due. The future forms at the end run the executor forms
 * through db.run.
 */
#include "data/database/kpi_queries.h"

#include "data/database/app_database.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/vouchers_table.h"

#include <stdexcept>

std::optional<VoucherCreditAdjustment> saleCreditAdjustment(sql::Executor &ex, const AppDatabase &db,
                                                            int64_t saleVoucherId)
{
    auto rows = db.voucherCreditAdjustments().select(ex, "WHERE \"sale_voucher_id\" = ?", {saleVoucherId});
    // Picking one of several rows would hide the others' amounts, so a second row is an error.
    if (rows.size() > 1)
        throw std::runtime_error("The sale " + std::to_string(saleVoucherId) + " has more than one return credit");
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::vector<OutstandingReturnRow> outstandingSalesReturns(sql::Executor &ex, const AppDatabase &, int64_t partyId,
                                                          std::optional<int64_t> editedSaleId)
{
    // A return of 500 with 300 applied by sale 7 and 100 by a cancelled sale has 200 usable; with
    // sale 7 as the edited sale it has 500.
    std::vector<OutstandingReturnRow> rows;
    // The party's vouchers through the party's index (the unary plus keeps the type's index out), and only
    // their credits summed.
    ex.forEachRow("SELECT v.\"id\", v.\"number\", v.\"doc_no\", v.\"date\", v.\"total\" - COALESCE(a.\"applied\", 0) "
                  "FROM \"vouchers\" v LEFT JOIN (SELECT c.\"return_voucher_id\" AS rid, SUM(c.\"amount\") AS applied "
                  "FROM \"voucher_credit_adjustments\" c JOIN \"vouchers\" s ON s.\"id\" = c.\"sale_voucher_id\" "
                  "WHERE s.\"status\" != 'cancelled' AND s.\"id\" != ? AND c.\"return_voucher_id\" IN "
                  "(SELECT \"id\" FROM \"vouchers\" WHERE \"party_id\" = ? AND \"type\" = 'sales_return') "
                  "GROUP BY c.\"return_voucher_id\") a "
                  "ON a.rid = v.\"id\" WHERE +v.\"type\" = 'sales_return' AND v.\"party_id\" = ? "
                  "AND v.\"status\" != 'cancelled' ORDER BY v.\"date\", v.\"id\"",
                  {editedSaleId.value_or(-1), partyId, partyId}, [&](sql::Statement &st) {
                      // Column 4 is the return's total less its applied credit; a return never
                      // applied has no joined row, and COALESCE makes that 0.
                      const double usable = st.real(4);
                      if (usable <= 0.005)
                          return;
                      const QString docNo = st.isNull(2) ? QString() : st.text(2);
                      // Without a document number the row shows the voucher number, such as #12.
                      rows.push_back({st.int64(0),
                                      docNo.isEmpty() ? QStringLiteral("#") + QString::number(st.int64(1)) : docNo,
                                      sql::fromEpochSeconds(st.int64(3)), usable});
                  });
    return rows;
}

std::optional<double> invoiceOutstanding(sql::Executor &ex, const AppDatabase &db, int64_t voucherId,
                                         const QDateTime &now)
{
    const std::optional<Voucher> v = db.vouchers().byId(ex, voucherId);
    if (!v || (v->type != QLatin1String("sale") && v->type != QLatin1String("purchase")))
        return std::nullopt;
    if (v->status == QLatin1String("cancelled") || !v->partyId || v->date > now)
        return std::nullopt;
    // A return offsets only a bill of its own kind, so the type is matched as well as the source
    // voucher.
    const QString returnType = v->type == QLatin1String("sale") ? QStringLiteral("sales_return")
                                                                 : QStringLiteral("purchase_return");
    // A return's own payments are taken off first: for a sale of 1000 with 400 paid and a return
    // of 200 with 50 paid, the return counts 150 and 450 is due.
    const sql::SqlValue returned =
        ex.scalar("SELECT COALESCE(SUM(\"total\" - \"amount_paid\"), 0) FROM \"vouchers\" WHERE \"type\" = ? "
                  "AND \"source_voucher_id\" = ? AND \"status\" != 'cancelled'",
                  {returnType, voucherId});
    // SQLite gives the COALESCE fallback 0 as an integer when no return matches, so both number
    // types must be read.
    const double returnedNet = std::holds_alternative<double>(returned) ? std::get<double>(returned)
                                                                         : double(std::get<int64_t>(returned));
    const double due = v->total - v->amountPaid - returnedNet;
    // This also covers a bill paid or returned beyond its total, where the due is negative.
    if (due <= 0.005)
        return std::nullopt;
    return due;
}

QFuture<std::optional<VoucherCreditAdjustment>> saleCreditAdjustment(AppDatabase &db, int64_t saleVoucherId)
{
    return db.run([&db, saleVoucherId](sql::Executor &ex) { return saleCreditAdjustment(ex, db, saleVoucherId); });
}

QFuture<std::vector<OutstandingReturnRow>> outstandingSalesReturns(AppDatabase &db, int64_t partyId,
                                                                   std::optional<int64_t> editedSaleId)
{
    return db.run([&db, partyId, editedSaleId](sql::Executor &ex) {
        return outstandingSalesReturns(ex, db, partyId, editedSaleId);
    });
}

QFuture<std::optional<double>> invoiceOutstanding(AppDatabase &db, int64_t voucherId, const QDateTime &now)
{
    // The caller's now is copied, so the date check uses the moment of the call, not the moment
    // the query runs.
    return db.run([&db, voucherId, now](sql::Executor &ex) { return invoiceOutstanding(ex, db, voucherId, now); });
}
