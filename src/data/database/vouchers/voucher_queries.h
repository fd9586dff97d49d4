#pragma once

#include "core/accounting/posting.h"
#include "core/platform/watch_handle.h"
#include "data/database/posting/posting_queries.h"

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
class QObject;
class AttachmentStore;
class Clock;
struct Attachment;
struct AttachmentsChanges;
struct AuditLog;
struct Voucher;
struct VoucherCreditAdjustment;
struct VouchersChanges;
struct VoucherLinesChanges;

// The voucher store: duplicate checks, split payments, sales-return credit, editing, cancelling, deleting,
// the audit trail and the attachment rows. Every write that must land whole is one transaction.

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

// Who made a change: the signed-in user, or none ("Unknown").
struct AuditUser
{
    std::optional<int64_t> id{};
    QString name{};
    // The stored name: the display name, "Unknown" when there is none.
    QString storedName() const;
};

// A voucher row or line the books cannot hold; what() is the invoice form's sentence ("Line 2: Quantity must be
// more than 0").
class InvoiceLineError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The same operations on the database's worker, for screens.
[[nodiscard]] QFuture<std::optional<Voucher>> voucherById(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<bool> voucherDocNoExists(AppDatabase &db, const QString &type, const QString &docNo,
                                               const QString &prefix);
[[nodiscard]] QFuture<bool> saleDocNoExists(AppDatabase &db, const QString &docNo, const QString &prefix);
[[nodiscard]] QFuture<bool> supplierInvoiceExists(AppDatabase &db, int64_t partyId, const QString &supplierInvoiceNo,
                                                  std::optional<int64_t> ignoreVoucherId = {});
[[nodiscard]] QFuture<std::optional<Voucher>> samePurchaseEntered(AppDatabase &db, int64_t partyId, const QDate &day,
                                                                  double total,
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
