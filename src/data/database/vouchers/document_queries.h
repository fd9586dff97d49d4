#pragma once

#include "core/invoice/numbering.h"
#include "core/items/records.h"
#include "core/parties/records.h"
#include "core/platform/watch_handle.h"
#include "core/vouchers/records.h"

#include <QDateTime>
#include <QFuture>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class AppDatabase;
class Clock;

Q_DECLARE_METATYPE(Voucher)

// Quotations, sales and purchase orders, delivery challans and goods received notes: vouchers that never post,
// never move stock and count in no balance. Each later document names the one it was made from in
// source_voucher_id; a document's status along its chain is worked out from its active children, never stored.

// The five document types, as stored.
bool isDocumentType(const QString &type);

// One line of a document as the store writes it. Document lines never carry an item variant.
struct DocumentLine
{
    int64_t itemId = 0;
    std::optional<QString> description{};
    double qty = 0.0;
    double rate = 0.0;
    double discountPct = 0.0;
    double gstRate = 0.0;
    double taxableValue = 0.0;
    double cgst = 0.0;
    double sgst = 0.0;
    double igst = 0.0;
    double lineTotal = 0.0;
    std::optional<QString> unitCode{};
    std::optional<double> unitFactor{};
    std::optional<double> baseQty{};
    bool operator==(const DocumentLine &) const = default;
};

// What a form hands over besides the lines: the document's date, party, figures and notes.
struct DocumentHeader
{
    QDateTime date;
    std::optional<int64_t> partyId{};
    double subtotal = 0.0;
    double taxAmount = 0.0;
    double roundOff = 0.0;
    double total = 0.0;
    std::optional<QString> notes{};
};

// A new document numbered by its type's rule: the next number for its date and the formatted document number
// are taken inside the write transaction, so two windows never give one number twice. The mode of the rule
// is not consulted: documents are always numbered automatically.
struct NumberedDocument
{
    int64_t id = 0;
    int64_t number = 0;
    QString docNo;
};

// The active vouchers made from `id`, by id, each with its lines; two queries whatever their number.
using LinkedVoucher = std::pair<Voucher, std::vector<VoucherLine>>;

// The types of the active children of each of `ids`, in one grouped query; an id without one is absent.
using ChildTypes = std::unordered_map<int64_t, std::set<QString>>;

// A document's lines whose item still exists, each with that item's present row, in stored order.
using LineWithItem = std::pair<VoucherLine, Item>;

// A document opened in its form: the row, its party (none when gone) and its lines with their items.
struct DocumentForEdit
{
    Voucher voucher;
    std::optional<Party> party{};
    std::vector<LineWithItem> lines{};
};

// What the delivery challan and goods received note forms show of an order: its lines with their items and
// the quantity of each item already moved by the active children of `childType`; no order when the id
// names no voucher.
struct OrderProgress
{
    std::optional<Voucher> order{};
    std::vector<LineWithItem> lines;
    std::unordered_map<int64_t, double> movedByItem;
};

// One row of a document list: the document, its party's name and the types of its active children.
struct DocumentListRow
{
    int64_t id = 0;
    QString type;
    int64_t number = 0;
    std::optional<QString> docNo{};
    QDateTime date;
    int64_t partyId = 0;
    QString partyName;
    double total = 0.0;
    QString status;
    std::optional<int64_t> sourceVoucherId{};
    std::set<QString> childTypes{};
    bool operator==(const DocumentListRow &) const = default;
};

// ---- On the database's worker, for screens (the executor forms: document_queries_worker.h) -----------------

[[nodiscard]] QFuture<NumberedDocument> createNumberedDocument(AppDatabase &db, const QString &type,
                                                               const InvoiceNumbering &numbering,
                                                               const DocumentHeader &header,
                                                               const std::vector<DocumentLine> &lines,
                                                               std::optional<int64_t> createdBy = std::nullopt,
                                                               std::optional<int64_t> sourceVoucherId = std::nullopt);
[[nodiscard]] QFuture<void> updateDocumentVoucher(AppDatabase &db, int64_t id, const DocumentHeader &header,
                                                  const std::vector<DocumentLine> &lines);
// The time is read from the clock when the call is made.
[[nodiscard]] QFuture<bool> cancelDocumentVoucher(AppDatabase &db, const Clock &clock, int64_t id,
                                                  const std::optional<QString> &reason);
[[nodiscard]] QFuture<std::vector<LinkedVoucher>> voucherLinkedFrom(AppDatabase &db, int64_t id);
[[nodiscard]] QFuture<std::vector<VoucherLine>> documentLines(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<std::optional<DocumentForEdit>> documentForEdit(AppDatabase &db, int64_t voucherId);
[[nodiscard]] QFuture<OrderProgress> orderProgress(AppDatabase &db, int64_t orderId, const QString &childType);

// The list, delivered to `context` now and after every write through `db` to the tables it reads.
sql::WatchHandle watchDocumentList(AppDatabase &db, QObject *context, const QString &type, std::optional<int> limit,
                                   std::function<void(const std::vector<DocumentListRow> &)> onRows,
                                   std::function<void(std::exception_ptr)> onError = {});
