#pragma once

#include "data/database/vouchers/voucher_queries.h"
#include "data/sql/watch_hub.h"

class AppDatabase;
namespace sql {
class Executor;
}

std::optional<Voucher> voucherById(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// Duplicate checks on a typed document number, compared trimmed and without regard to case; a voucher without
// a document number is compared as prefix + "-" + number. Vouchers of every status count.
bool voucherDocNoExists(sql::Executor &ex, const AppDatabase &db, const QString &type, const QString &docNo,
                        const QString &prefix);
bool saleDocNoExists(sql::Executor &ex, const AppDatabase &db, const QString &docNo, const QString &prefix);
// Whether another purchase of the party carries the supplier's bill number (the edited voucher excluded).
bool supplierInvoiceExists(sql::Executor &ex, const AppDatabase &db, int64_t partyId,
                           const QString &supplierInvoiceNo, std::optional<int64_t> ignoreVoucherId = {});
// A purchase of the party on the same day with the same total to the paisa, which a purchase about to be saved
// may be a second entry of: the first entered (the lowest id); cancelled ones and `ignoreVoucherId` (the purchase
// being edited) left out. The party's vouchers of that day are read from an index alone.
std::optional<Voucher> samePurchaseEntered(sql::Executor &ex, const AppDatabase &db, int64_t partyId,
                                           const QDate &day, double total,
                                           std::optional<int64_t> ignoreVoucherId = {});
namespace vouchersql {
// Its statement, for the test of its plan: party, start of the day, start of the next, the id left out, total.
extern const char *const kSamePurchase;
} // namespace vouchersql

// Replaces the sales-return credit applied to a sale, in one transaction: no return, or an amount of half a
// paisa or less, leaves the sale with none.
void setSaleCreditAdjustment(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> returnVoucherId,
                             int64_t saleVoucherId, double amount);

std::vector<NamedVoucherLine> voucherLinesWithNames(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// Inserts one audit row with the changes as compact JSON.
int64_t recordAudit(sql::Executor &ex, const AppDatabase &db, const QString &action,
                    const nlohmann::ordered_json &changes, const QString &reason, const AuditUser &user,
                    int64_t voucherId);
// The voucher's audit rows, newest first.
std::vector<AuditLog> auditLogsFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// What the store refuses of a voucher's row and lines before it writes anything, whoever calls it: a line's
// quantity, price or discount that the invoice form would refuse (lineValueProblem, "Line 2: " in front), a
// discount or any other amount that is not a finite number (InvoiceLineError), and a line whose size and colour
// do not fit its item (VariantChoiceError, "Choose a size and colour for T-shirt").
void checkVoucherRows(sql::Executor &ex, const AppDatabase &db, const VouchersChanges &voucher,
                      const std::vector<VoucherLinesChanges> &lines);

// Saves an edit: in one transaction the voucher row (present columns only), its lines (replaced), its split
// payments when paymentLines is given (zero lines skipped, sort order = position in the list) and, when the
// change set is not empty, the "edit" audit row, and the voucher posted again. A failure of that posting rolls
// the whole edit back (nothing is written) and reaches the caller. checkVoucherRows comes first.
void editVoucher(sql::Executor &ex, AppDatabase &db, const nlohmann::ordered_json &changes, const AuditUser &user,
                 const VouchersChanges &voucher, const std::vector<VoucherLinesChanges> &lines,
                 const QString &reason, int64_t voucherId,
                 const std::optional<std::vector<PaymentLine>> &paymentLines = std::nullopt);

// Cancels a voucher in one transaction: status, time, user and reason; its journal entry removed; the
// "cancel" audit row. Returns false (writing nothing) when the voucher is missing or already cancelled.
bool cancelVoucher(sql::Executor &ex, const AppDatabase &db, const Clock &clock, const AuditUser &user,
                   const QString &reason, int64_t voucherId);

// Deletes a voucher in one transaction: bank lines posted to it go back to "pending", and the row goes with
// everything that cascades from it. Returns the stored names of its attachment files, for the caller to
// remove after the commit (deleteVoucher's async form does).
std::vector<QString> deleteVoucher(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// Attachment rows.
int64_t addAttachment(sql::Executor &ex, const AppDatabase &db, const AttachmentsChanges &row);
int64_t attachmentCount(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);
std::vector<Attachment> attachmentsFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);
void removeAttachment(sql::Executor &ex, const AppDatabase &db, int64_t attachmentId);
