#pragma once

#include "core/accounting/posting.h"
#include "data/sql/watch_hub.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
class AttachmentStore;
class Clock;
struct Attachment;
struct AttachmentsChanges;
struct AuditLog;
struct Voucher;
struct VoucherCreditAdjustment;
struct VouchersChanges;
struct VoucherLinesChanges;
namespace sql {
class Executor;
}

// The voucher store: duplicate checks, split payments, sales-return credit, editing, cancelling, deleting,
// the audit trail and the attachment rows. Every write that must land whole is one transaction.

// The split payment lines of a voucher in their order; empty when it was not paid by split payment.
std::vector<PaymentLine> voucherPaymentLinesFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

std::optional<Voucher> voucherById(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// Duplicate checks on a typed document number, compared trimmed and without regard to case; a voucher without
// a document number is compared as prefix + "-" + number. Vouchers of every status count.
bool voucherDocNoExists(sql::Executor &ex, const AppDatabase &db, const QString &type, const QString &docNo,
                        const QString &prefix);
bool saleDocNoExists(sql::Executor &ex, const AppDatabase &db, const QString &docNo, const QString &prefix);
// Whether another purchase of the party carries the supplier's bill number (the edited voucher excluded).
bool supplierInvoiceExists(sql::Executor &ex, const AppDatabase &db, int64_t partyId,
                           const QString &supplierInvoiceNo, std::optional<int64_t> ignoreVoucherId = {});

// Replaces the sales-return credit applied to a sale, in one transaction: no return, or an amount of half a
// paisa or less, leaves the sale with none.
void setSaleCreditAdjustment(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> returnVoucherId,
                             int64_t saleVoucherId, double amount);

// A sales return of a party that still has credit to give.
struct OutstandingReturnRow
{
    int64_t voucherId = 0;
    QString label; // doc_no, else "#" + number
    QDateTime date;
    double usable = 0; // total less what active sales other than the edited one applied
    bool operator==(const OutstandingReturnRow &) const = default;
};

// One line of a voucher with its item's name and the colour and size it sold, for messages.
struct NamedVoucherLine
{
    QString itemName;
    QString unit;
    double qty = 0;
    double amount = 0;
    std::optional<QString> colour{};
    std::optional<QString> size{};
    bool operator==(const NamedVoucherLine &) const = default;
};

std::vector<NamedVoucherLine> voucherLinesWithNames(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// How the ledgers name a voucher: "Sale #12", "Receipt #3"; "Opening" for an entry without a voucher. Always
// the number, never the document number.
QString _voucherLabel(const std::optional<QString> &type, std::optional<int64_t> number);

// Who made a change: the signed-in user, or none ("Unknown").
struct AuditUser
{
    std::optional<int64_t> id{};
    QString name{};
    // The stored name: the display name, "Unknown" when there is none.
    QString storedName() const;
};

// Inserts one audit row with the changes as compact JSON.
int64_t recordAudit(sql::Executor &ex, const AppDatabase &db, const QString &action,
                    const nlohmann::ordered_json &changes, const QString &reason, const AuditUser &user,
                    int64_t voucherId);
// The voucher's audit rows, newest first.
std::vector<AuditLog> auditLogsFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// A voucher row or line the books cannot hold; what() is the invoice form's sentence ("Line 2: Quantity must be
// more than 0").
class InvoiceLineError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// What the store refuses of a voucher's row and lines before it writes anything, whoever calls it: a line's
// quantity, price or discount that the invoice form would refuse (lineValueProblem, "Line 2: " in front), a
// discount or any other amount that is not a finite number (InvoiceLineError), and a line whose size and colour
// do not fit its item (VariantChoiceError, "Choose a size and colour for T-shirt").
void checkVoucherRows(sql::Executor &ex, const AppDatabase &db, const VouchersChanges &voucher,
                      const std::vector<VoucherLinesChanges> &lines);

// Saves an edit: in one transaction the voucher row (present columns only), its lines (replaced), its split
// payments when paymentLines is given (zero lines skipped, sort order = position in the list) and, when the
// change set is not empty, the "edit" audit row; after the commit the voucher is posted again. A failure of
// that posting leaves the edit and its audit row committed and reaches the caller. checkVoucherRows comes first.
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

// The same operations on the database's worker, for screens.
[[nodiscard]] QFuture<std::vector<PaymentLine>> voucherPaymentLinesFor(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<std::optional<Voucher>> voucherById(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<bool> voucherDocNoExists(AppDatabase &db, const QString &type, const QString &docNo,
                                               const QString &prefix);
[[nodiscard]] QFuture<bool> saleDocNoExists(AppDatabase &db, const QString &docNo, const QString &prefix);
[[nodiscard]] QFuture<bool> supplierInvoiceExists(AppDatabase &db, int64_t partyId, const QString &supplierInvoiceNo,
                                                  std::optional<int64_t> ignoreVoucherId = {});
[[nodiscard]] QFuture<void> setSaleCreditAdjustment(AppDatabase &db, std::optional<int64_t> returnVoucherId,
                                                    int64_t saleVoucherId, double amount);
[[nodiscard]] QFuture<std::vector<NamedVoucherLine>> voucherLinesWithNames(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<int64_t> recordAudit(AppDatabase &db, const QString &action, const nlohmann::ordered_json &changes,
                                           const QString &reason, const AuditUser &user, int64_t voucherId);
[[nodiscard]] QFuture<std::vector<AuditLog>> auditLogsFor(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<void> editVoucher(AppDatabase &db, const nlohmann::ordered_json &changes, const AuditUser &user,
                                        const VouchersChanges &voucher, const std::vector<VoucherLinesChanges> &lines,
                                        const QString &reason, int64_t voucherId,
                                        const std::optional<std::vector<PaymentLine>> &paymentLines = std::nullopt);
[[nodiscard]] QFuture<bool> cancelVoucher(AppDatabase &db, const Clock &clock, const AuditUser &user,
                                          const QString &reason, int64_t voucherId);
// Deletes the voucher, then removes its attachment files from the store's folder; a file that cannot be
// removed does not fail the delete.
[[nodiscard]] QFuture<void> deleteVoucher(AppDatabase &db, const AttachmentStore &store, int64_t voucherId);
[[nodiscard]] QFuture<int64_t> addAttachment(AppDatabase &db, const AttachmentsChanges &row);
[[nodiscard]] QFuture<int64_t> attachmentCount(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<std::vector<Attachment>> attachmentsFor(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<void> removeAttachment(AppDatabase &db, int64_t attachmentId);
// The voucher's attachment rows in ascending id, delivered to `context` now and after every write to the table.
sql::WatchHandle watchAttachments(AppDatabase &db, QObject *context, int64_t voucherId,
                                  std::function<void(const std::vector<Attachment> &)> onRows);
