/*
 * Reads, edits, cancels and deletes vouchers, along with their lines, payments, audit entries and
 * attachments, and looks for duplicate documents before one is saved. Changes that touch several
 * tables run inside sql::transaction, so a throw part way undoes them together. An edit is checked
 * first, then written, logged and posted again; a cancel keeps the voucher row but removes its
 * journal entries; a delete removes the row and gives back the names of its files. The QFuture
 * forms at the end run the executor forms through db.run on copied arguments, and only the delete
 * among them also touches the file store.
 */
#include "data/database/vouchers/voucher_queries_worker.h"

#include "core/files/attachment_store.h"
#include "core/platform/clock.h"
#include "core/vouchers/line_rules.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/attachments_table.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"

#include <cmath>

namespace {

// The queries below compare against LOWER(TRIM(...)), so the text asked for is folded before it is
// bound: \" INV-7 \" is looked up as \"inv-7\".
QString _folded(const QString &text)
{
    return text.trimmed().toLower();
}

int64_t _count(sql::Executor &ex, std::string_view sqlText, const sql::SqlArgs &args)
{
    // COUNT gives one integer row even when nothing matches, which is what std::get needs here. A
    // query that could give NULL, such as MAX, would throw instead.
    return std::get<int64_t>(ex.scalar(sqlText, args));
}

} // namespace

std::optional<Voucher> voucherById(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    return db.vouchers().byId(ex, voucherId);
}

bool voucherDocNoExists(sql::Executor &ex, const AppDatabase &, const QString &type, const QString &docNo,
                        const QString &prefix)
{
    // A voucher without a doc_no is compared by prefix, dash and number: with prefix INV, number
    // 12 is found when \"inv-12\" is asked for. The -1 bound to the id test stands for no voucher
    // to leave out. Status is not tested, so a cancelled voucher still holds its document number.
    return _count(ex, "SELECT COUNT(*) AS c FROM vouchers WHERE type = ? AND id != ? AND "
                     "LOWER(TRIM(COALESCE(doc_no, ? || '-' || number))) = ?",
                     {type, int64_t(-1), prefix, _folded(docNo)})
               > 0;
}

bool saleDocNoExists(sql::Executor &ex, const AppDatabase &, const QString &docNo, const QString &prefix)
{
    // The type is part of the text here, so the arguments start at the id; the order must follow
    // the placeholders.
    return _count(ex, "SELECT COUNT(*) AS c FROM vouchers WHERE type = 'sale' AND id != ? AND "
                     "LOWER(TRIM(COALESCE(doc_no, ? || '-' || number))) = ?",
                     {int64_t(-1), prefix, _folded(docNo)})
               > 0;
}

bool supplierInvoiceExists(sql::Executor &ex, const AppDatabase &, int64_t partyId, const QString &supplierInvoiceNo,
                           std::optional<int64_t> ignoreVoucherId)
{
    // A missing supplier number compares as empty text, so a blank supplierInvoiceNo matches any
    // other purchase of the party that has none. When a saved purchase is checked, pass its own id
    // to ignore, or it finds itself.
    return _count(ex, "SELECT COUNT(*) AS c FROM vouchers WHERE type = 'purchase' AND party_id = ? AND id != ? AND "
                     "LOWER(TRIM(COALESCE(supplier_invoice_no, ''))) = ?",
                     {partyId, ignoreVoucherId.value_or(-1), _folded(supplierInvoiceNo)})
               > 0;
}

namespace vouchersql {
// The party's day is a range of aux_vouchers_party_date, which holds the status, type and total too: no voucher row
// is read. The unary plus keeps the planner off the (type, date) index, which would walk every purchase of the day.
const char *const kSamePurchase =
    "SELECT MIN(id) FROM vouchers WHERE party_id = ? AND date >= ? AND date < ? AND +type = 'purchase' AND "
    "status <> 'cancelled' AND id != ? AND ABS(total - ?) < 0.005";
} // namespace vouchersql

// Totals count as equal when they differ by less than 0.005, which absorbs floating-point noise:
// 1180.00 matches 1180.004 but not 1180.01. Cancelled purchases are passed over, so one can be
// entered again after a cancel without a match.
std::optional<Voucher> samePurchaseEntered(sql::Executor &ex, const AppDatabase &db, int64_t partyId,
                                           const QDate &day, double total, std::optional<int64_t> ignoreVoucherId)
{
    // An invalid day has no start or end to search between, and NaN or infinity cannot be compared
    // usefully with a stored total, so neither reaches the query.
    if (!day.isValid() || !std::isfinite(total))
        return std::nullopt;
    // The end is the start of the next calendar day, not the start plus 24 hours, so a day of 23
    // or 25 hours at a clock change is still covered exactly.
    const sql::SqlValue first = ex.scalar(
        vouchersql::kSamePurchase, {partyId, sql::toEpochSeconds(day.startOfDay()),
                                    sql::toEpochSeconds(day.addDays(1).startOfDay()), ignoreVoucherId.value_or(-1), total});
    // MIN over no rows gives NULL, which here means no such purchase. When several match, the one
    // with the lowest id is given.
    if (sql::isNull(first))
        return std::nullopt;
    return db.vouchers().byId(ex, std::get<int64_t>(first));
}

void setSaleCreditAdjustment(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> returnVoucherId,
                             int64_t saleVoucherId, double amount)
{
    sql::transaction(ex, [&] {
        // Clearing first makes this a replacement: calling twice for one sale leaves one
        // adjustment, not two. With no return voucher, or an amount of 0.005 or less, the call
        // only clears. The transaction brings the old adjustment back if the insert fails.
        db.voucherCreditAdjustments().deleteWhere(ex, "\"sale_voucher_id\" = ?", {saleVoucherId});
        if (returnVoucherId && amount > 0.005)
            db.voucherCreditAdjustments().insert(
                ex, VoucherCreditAdjustmentsChanges::insert(saleVoucherId, *returnVoucherId, amount));
    });
}

std::vector<NamedVoucherLine> voucherLinesWithNames(sql::Executor &ex, const AppDatabase &, int64_t voucherId)
{
    std::vector<NamedVoucherLine> lines;
    // The plain join to items leaves out a line with no matching item, while the left join keeps a
    // line without a variant. The unit written on the line wins, and a NULL or empty one falls
    // back to the item's unit.
    ex.forEachRow("SELECT i.\"name\", CASE WHEN l.\"unit_code\" IS NULL OR l.\"unit_code\" = '' THEN i.\"unit\" "
                  "ELSE l.\"unit_code\" END, l.\"qty\", l.\"line_total\", v.\"color\", v.\"size\" "
                  "FROM \"voucher_lines\" l JOIN \"items\" i ON i.\"id\" = l.\"item_id\" "
                  "LEFT JOIN \"item_variants\" v ON v.\"id\" = l.\"item_variant_id\" "
                  "WHERE l.\"voucher_id\" = ? ORDER BY l.\"id\"",
                  {voucherId}, [&](sql::Statement &st) {
                      const auto optionalText = [&](int column) {
                          return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
                      };
                      // The unit is still NULL when the line has none and the item's own is NULL;
                      // it is then given as empty text.
                      lines.push_back({st.text(0), st.isNull(1) ? QString() : st.text(1), st.real(2), st.real(3),
                                       optionalText(4), optionalText(5)});
                  });
    return lines;
}

QString AuditUser::storedName() const
{
    // A name of spaces only counts as missing. Any other name is stored as it is, with its outer
    // spaces.
    return name.trimmed().isEmpty() ? QStringLiteral("Unknown") : name;
}

int64_t recordAudit(sql::Executor &ex, const AppDatabase &db, const QString &action,
                    const nlohmann::ordered_json &changes, const QString &reason, const AuditUser &user,
                    int64_t voucherId)
{
    AuditLogsChanges row = AuditLogsChanges::insert(voucherId, action, reason.trimmed());
    row.userId = user.id;
    row.userName = user.storedName();
    // A default-made JSON value is null and would be stored as the text \"null\"; an empty object
    // is stored instead, so a reader that expects an object still gets one.
    row.changes = QString::fromStdString((changes.is_null() ? nlohmann::ordered_json::object() : changes).dump());
    return db.auditLogs().insert(ex, row);
}

std::vector<AuditLog> auditLogsFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    // The id settles the order of entries with the same created_at, so the one inserted later
    // comes first.
    return db.auditLogs().select(ex, "WHERE \"voucher_id\" = ? ORDER BY \"created_at\" DESC, \"id\" DESC",
                                 {voucherId});
}

// Writes nothing and throws at the first problem, so call it before the rows are changed, as
// editVoucher does. Voucher amounts come first, then the lines in order, then the variants of all
// lines together.
void checkVoucherRows(sql::Executor &ex, const AppDatabase &db, const VouchersChanges &voucher,
                      const std::vector<VoucherLinesChanges> &lines)
{
    // A field that is not present passes, because a change row may carry only some of the columns.
    // NaN and infinity are refused before they can reach a sum.
    const auto finite = [](const sql::Value<double> &v) { return !v.present() || std::isfinite(v.value()); };
    const auto finiteOrNone = [](const sql::Value<std::optional<double>> &v) {
        return !v.present() || !v.value() || std::isfinite(*v.value());
    };
    if (voucher.discountValue.present())
        if (const std::optional<QString> problem = invoiceDiscountProblem(voucher.discountValue.value()))
            throw InvoiceLineError(problem->toStdString());
    for (const sql::Value<double> *amount : {&voucher.subtotal, &voucher.discount, &voucher.taxAmount,
                                             &voucher.roundOff, &voucher.total, &voucher.amountPaid,
                                             &voucher.labourCost, &voucher.overheadCost})
        if (!finite(*amount))
            throw InvoiceLineError("Every amount must be a number");
    std::vector<LineVariant> variants;
    variants.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const VoucherLinesChanges &line = lines[i];
        const QString where = QStringLiteral("Line %1: ").arg(i + 1);
        // An absent quantity, rate or discount is judged as 0, since lineValueProblem takes plain
        // numbers.
        const auto value = [](const sql::Value<double> &v) { return v.present() ? v.value() : 0.0; };
        if (const std::optional<QString> problem =
                lineValueProblem(value(line.qty), value(line.rate), value(line.discountPct)))
            throw InvoiceLineError((where + *problem).toStdString());
        for (const sql::Value<double> *amount :
             {&line.gstRate, &line.taxableValue, &line.cgst, &line.sgst, &line.igst, &line.lineTotal})
            if (!finite(*amount))
                throw InvoiceLineError((where + QStringLiteral("Amount must be a number")).toStdString());
        // These two columns may also hold none, so an explicit none passes just like an absent
        // field.
        if (!finiteOrNone(line.unitFactor) || !finiteOrNone(line.baseQty))
            throw InvoiceLineError((where + QStringLiteral("Quantity must be a number")).toStdString());
        // A line without an item has nothing to fit a variant to and is left out. A line with an
        // item is passed on even without a variant, so that the check can judge that case too.
        if (line.itemId.present())
            variants.push_back({line.itemId.value(), line.itemVariantId.present() ? line.itemVariantId.value()
                                                                                   : std::optional<int64_t>()});
    }
    requireFittingVariants(ex, db, variants);
}

void editVoucher(sql::Executor &ex, AppDatabase &db, const nlohmann::ordered_json &changes, const AuditUser &user,
                 const VouchersChanges &voucher, const std::vector<VoucherLinesChanges> &lines,
                 const QString &reason, int64_t voucherId, const std::optional<std::vector<PaymentLine>> &paymentLines)
{
    // The checks run inside the transaction so that they see the same data the writes will change.
    // A throw from any step, posting included, leaves the voucher as it was.
    sql::transaction(ex, [&] {
        checkVoucherRows(ex, db, voucher, lines);
        db.vouchers().updateById(ex, voucher, voucherId);
        // Lines are replaced as a whole, not matched one by one, so the list passed in must be
        // complete: a line left out of it is gone, and an empty list removes them all.
        db.voucherLines().deleteWhere(ex, "\"voucher_id\" = ?", {voucherId});
        // Each line is copied so that its voucherId can be set; whatever id the caller had put
        // there is overwritten.
        for (VoucherLinesChanges line : lines) {
            line.voucherId = voucherId;
            db.voucherLines().insert(ex, line);
        }
        // No list and an empty list differ: without a list the stored payments stay as they are,
        // while an empty one deletes them.
        if (paymentLines) {
            db.voucherPayments().deleteWhere(ex, "\"voucher_id\" = ?", {voucherId});
            for (size_t i = 0; i < paymentLines->size(); ++i) {
                const PaymentLine &p = (*paymentLines)[i];
                // Zero amounts leave no row, but their place still counts in sortOrder: amounts
                // 500, 0 and 200 are stored with orders 0 and 2.
                if (p.amount == 0)
                    continue;
                VoucherPaymentsChanges row = VoucherPaymentsChanges::insert(voucherId, p.accountId, p.amount);
                row.sortOrder = static_cast<int64_t>(i);
                db.voucherPayments().insert(ex, row);
            }
        }
        // With no recorded differences the log gets no entry, though the rows above are still
        // rewritten and the voucher is posted again.
        if (changes.is_object() && !changes.empty())
            recordAudit(ex, db, QStringLiteral("edit"), changes, reason, user, voucherId);
        // Posted again inside the same transaction: an edit is never saved with the old posting left standing.
        postVoucher(ex, db, voucherId);
    });
}

bool cancelVoucher(sql::Executor &ex, const AppDatabase &db, const Clock &clock, const AuditUser &user,
                   const QString &reason, int64_t voucherId)
{
    return sql::transaction(ex, [&] {
        const std::optional<Voucher> v = db.vouchers().byId(ex, voucherId);
        // A second cancel changes nothing, so the time, user and reason of the first one survive
        // and the log gets no duplicate entry. The caller sees false both for this and for an id
        // that does not exist.
        if (!v || v->status == QLatin1String("cancelled"))
            return false;
        VouchersChanges change;
        change.status = QStringLiteral("cancelled");
        change.cancelledAt = std::optional<QDateTime>(clock.now());
        change.cancelledBy = user.id;
        change.cancelReason = std::optional<QString>(reason.trimmed());
        db.vouchers().updateById(ex, change, voucherId);
        // Removing the journal entries takes the voucher's effect out of the accounts, while the
        // voucher row stays with its number. Done in the same transaction as the status, so
        // neither is saved without the other.
        ex.execute("DELETE FROM \"journal_entries\" WHERE \"voucher_id\" = ?", {voucherId});
        nlohmann::ordered_json changes;
        // v was read before the update, so it still holds the earlier status for the log.
        changes["status"] = {{"old", v->status.toStdString()}, {"new", "cancelled"}};
        recordAudit(ex, db, QStringLiteral("cancel"), changes, reason, user, voucherId);
        return true;
    });
}

std::vector<QString> deleteVoucher(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    return sql::transaction(ex, [&] {
        std::vector<QString> names;
        // The names are collected while the voucher and its attachment rows are still there to be
        // asked. They are returned instead of the files being removed here, because a file removal
        // could not be rolled back with the transaction.
        for (const Attachment &a : attachmentsFor(ex, db, voucherId))
            names.push_back(a.storedName);
        // Bank transactions posted through this voucher go back to pending so that they can be
        // handled again. This has to come before the delete, while voucher_id still leads to them;
        // rows in another status are left alone.
        ex.execute("UPDATE \"bank_txns\" SET \"status\" = 'pending' WHERE \"voucher_id\" = ? AND \"status\" = 'posted'",
                   {voucherId});
        ex.execute("DELETE FROM \"vouchers\" WHERE \"id\" = ?", {voucherId});
        return names;
    });
}

int64_t addAttachment(sql::Executor &ex, const AppDatabase &db, const AttachmentsChanges &row)
{
    return db.attachments().insert(ex, row);
}

int64_t attachmentCount(sql::Executor &ex, const AppDatabase &, int64_t voucherId)
{
    return _count(ex, "SELECT COUNT(*) AS c FROM attachments WHERE voucher_id = ?", {voucherId});
}

std::vector<Attachment> attachmentsFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    return db.attachments().select(ex, "WHERE \"voucher_id\" = ? ORDER BY \"id\"", {voucherId});
}

void removeAttachment(sql::Executor &ex, const AppDatabase &db, int64_t attachmentId)
{
    // Only the row goes; the stored file is not touched here. An id that is not found deletes
    // nothing and raises no error.
    db.attachments().deleteWhere(ex, "\"id\" = ?", {attachmentId});
}

QFuture<std::optional<Voucher>> voucherById(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return voucherById(ex, db, voucherId); });
}

QFuture<bool> voucherDocNoExists(AppDatabase &db, const QString &type, const QString &docNo, const QString &prefix)
{
    return db.run([&db, type, docNo, prefix](sql::Executor &ex) { return voucherDocNoExists(ex, db, type, docNo, prefix); });
}

QFuture<bool> saleDocNoExists(AppDatabase &db, const QString &docNo, const QString &prefix)
{
    return db.run([&db, docNo, prefix](sql::Executor &ex) { return saleDocNoExists(ex, db, docNo, prefix); });
}

QFuture<bool> supplierInvoiceExists(AppDatabase &db, int64_t partyId, const QString &supplierInvoiceNo,
                                    std::optional<int64_t> ignoreVoucherId)
{
    return db.run([&db, partyId, supplierInvoiceNo, ignoreVoucherId](sql::Executor &ex) {
        return supplierInvoiceExists(ex, db, partyId, supplierInvoiceNo, ignoreVoucherId);
    });
}

QFuture<std::optional<Voucher>> samePurchaseEntered(AppDatabase &db, int64_t partyId, const QDate &day, double total,
                                                   std::optional<int64_t> ignoreVoucherId)
{
    return db.run([&db, partyId, day, total, ignoreVoucherId](sql::Executor &ex) {
        return samePurchaseEntered(ex, db, partyId, day, total, ignoreVoucherId);
    });
}

QFuture<void> setSaleCreditAdjustment(AppDatabase &db, std::optional<int64_t> returnVoucherId, int64_t saleVoucherId,
                                      double amount)
{
    return db.run([&db, returnVoucherId, saleVoucherId, amount](sql::Executor &ex) {
        setSaleCreditAdjustment(ex, db, returnVoucherId, saleVoucherId, amount);
    });
}

QFuture<std::vector<NamedVoucherLine>> voucherLinesWithNames(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return voucherLinesWithNames(ex, db, voucherId); });
}

QFuture<int64_t> recordAudit(AppDatabase &db, const QString &action, const nlohmann::ordered_json &changes,
                             const QString &reason, const AuditUser &user, int64_t voucherId)
{
    return db.run([&db, action, changes, reason, user, voucherId](sql::Executor &ex) {
        return recordAudit(ex, db, action, changes, reason, user, voucherId);
    });
}

QFuture<std::vector<AuditLog>> auditLogsFor(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return auditLogsFor(ex, db, voucherId); });
}

QFuture<void> editVoucher(AppDatabase &db, const nlohmann::ordered_json &changes, const AuditUser &user,
                          const VouchersChanges &voucher, const std::vector<VoucherLinesChanges> &lines,
                          const QString &reason, int64_t voucherId,
                          const std::optional<std::vector<PaymentLine>> &paymentLines)
{
    return db.run([&db, changes, user, voucher, lines, reason, voucherId, paymentLines](sql::Executor &ex) {
        editVoucher(ex, db, changes, user, voucher, lines, reason, voucherId, paymentLines);
    });
}

QFuture<bool> cancelVoucher(AppDatabase &db, const Clock &clock, const AuditUser &user, const QString &reason,
                            int64_t voucherId)
{
    // The clock is read at the call, so cancelledAt is the moment the user asked, not when the
    // worker got to it, and the job keeps no reference to the clock.
    return db.run([&db, now = clock.now(), user, reason, voucherId](sql::Executor &ex) {
        return cancelVoucher(ex, db, CallTimeClock(now), user, reason, voucherId);
    });
}

QFuture<void> deleteVoucher(AppDatabase &db, const AttachmentStore &store, int64_t voucherId)
{
    // The store is copied into the job, so the caller's object need not live until the worker
    // runs.
    return db.run([&db, store, voucherId](sql::Executor &ex) {
        // deleteVoucher has finished its transaction before the loop starts, so files are removed
        // only after the rows. If it throws, no file is touched.
        for (const QString &name : deleteVoucher(ex, db, voucherId)) {
            // The try sits inside the loop, so one file that fails does not keep the rest from
            // being removed.
            try {
                store.remove(name);
            } catch (const std::exception &) {
                // The voucher is gone; a file that cannot be removed stays behind without failing the delete.
            }
        }
    });
}

QFuture<int64_t> addAttachment(AppDatabase &db, const AttachmentsChanges &row)
{
    return db.run([&db, row](sql::Executor &ex) { return addAttachment(ex, db, row); });
}

QFuture<int64_t> attachmentCount(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return attachmentCount(ex, db, voucherId); });
}

QFuture<std::vector<Attachment>> attachmentsFor(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return attachmentsFor(ex, db, voucherId); });
}

QFuture<void> removeAttachment(AppDatabase &db, int64_t attachmentId)
{
    return db.run([&db, attachmentId](sql::Executor &ex) { removeAttachment(ex, db, attachmentId); });
}

sql::WatchHandle watchAttachments(AppDatabase &db, QObject *context, int64_t voucherId,
                                  std::function<void(const std::vector<Attachment> &)> onRows)
{
    // The reader captures the id by value because it runs again for later deliveries, long after
    // this call has returned.
    return db.watch<std::vector<Attachment>>(
        context, [&db, voucherId](sql::Executor &ex) { return attachmentsFor(ex, db, voucherId); }, std::move(onRows));
}
