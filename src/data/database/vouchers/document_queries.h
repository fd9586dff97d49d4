#pragma once

#include "core/invoice/numbering.h"
#include "data/sql/watch_hub.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"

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
namespace sql {
class Executor;
}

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

// Stores a new document with its lines in one transaction and returns its id; the number and document
// number are written as given. Throws std::invalid_argument "A <type> needs at least one line", writing
// nothing, when there is no line.
int64_t createDocumentVoucher(sql::Executor &ex, const AppDatabase &db, const QString &type, int64_t number,
                              const std::optional<QString> &docNo, const DocumentHeader &header,
                              const std::vector<DocumentLine> &lines,
                              std::optional<int64_t> createdBy = std::nullopt,
                              std::optional<int64_t> sourceVoucherId = std::nullopt);

// A new document numbered by its type's rule: the next number for its date and the formatted document number
// are taken inside the write transaction, so two windows never give one number twice. The mode of the rule
// is not consulted: documents are always numbered automatically.
struct NumberedDocument
{
    int64_t id = 0;
    int64_t number = 0;
    QString docNo;
};
NumberedDocument createNumberedDocument(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                        const InvoiceNumbering &numbering, const DocumentHeader &header,
                                        const std::vector<DocumentLine> &lines,
                                        std::optional<int64_t> createdBy = std::nullopt,
                                        std::optional<int64_t> sourceVoucherId = std::nullopt);

// Rewrites a document's party, date, figures and notes (absent notes clear them) and replaces its lines, in
// one transaction; type, number, document number, status, creator, source and creation time stay. Throws
// std::invalid_argument "Need at least one line" for no line, and refuses (writing nothing) an id that is
// no longer there or names a voucher that is not one of the five document types.
void updateDocumentVoucher(sql::Executor &ex, const AppDatabase &db, int64_t id, const DocumentHeader &header,
                           const std::vector<DocumentLine> &lines);

// Marks a document cancelled at `at` with the reason exactly as given (none stays none, "" stays ""). A
// document cancelled before is cancelled again with the new time and reason. Returns false, writing nothing,
// when the id names no document of the five types.
bool cancelDocumentVoucher(sql::Executor &ex, const AppDatabase &db, const QDateTime &at, int64_t id,
                           const std::optional<QString> &reason);

// The active vouchers made from `id`, by id, each with its lines; two queries whatever their number.
using LinkedVoucher = std::pair<Voucher, std::vector<VoucherLine>>;
std::vector<LinkedVoucher> voucherLinkedFrom(sql::Executor &ex, const AppDatabase &db, int64_t id);

// The types of the active children of each of `ids`, in one grouped query; an id without one is absent.
using ChildTypes = std::unordered_map<int64_t, std::set<QString>>;
ChildTypes activeChildTypes(sql::Executor &ex, const AppDatabase &db, const std::vector<int64_t> &ids);

// A document's lines whose item still exists, each with that item's present row, in stored order.
using LineWithItem = std::pair<VoucherLine, Item>;
std::vector<LineWithItem> documentLinesWithItems(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// A document opened in its form: the row, its party (none when gone) and its lines with their items.
struct DocumentForEdit
{
    Voucher voucher;
    std::optional<Party> party{};
    std::vector<LineWithItem> lines{};
};
std::optional<DocumentForEdit> documentForEdit(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// What the delivery challan and goods received note forms show of an order: its lines with their items and
// the quantity of each item already moved by the active children of `childType`; no order when the id
// names no voucher.
struct OrderProgress
{
    std::optional<Voucher> order{};
    std::vector<LineWithItem> lines;
    std::unordered_map<int64_t, double> movedByItem;
};
OrderProgress orderProgress(sql::Executor &ex, const AppDatabase &db, int64_t orderId, const QString &childType);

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

// The documents of `type` whose party exists, newest date first and the higher id first on one date,
// cancelled ones included; `limit` keeps the first so many (all when none). The children of the rows read
// are fetched with one grouped query.
std::vector<DocumentListRow> documentList(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                          std::optional<int> limit = std::nullopt);

// ---- On the database's worker, for screens -----------------------------------------------------------------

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

// The statements, for the benchmark.
namespace documentsql {
extern const char *const kDocumentList;
extern const char *const kActiveChildTypes;
} // namespace documentsql
