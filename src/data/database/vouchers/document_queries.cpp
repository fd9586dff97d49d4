/*
 * Writes and reads document vouchers in the vouchers and voucher_lines tables. The functions that
 * take an executor do the SQL work; those that take an AppDatabase hand the same work to db.run or
 * db.watch. A write that touches a voucher and its lines runs in one sql::transaction, so a header
 * is not stored with only part of its lines. Documents are chained by source_voucher_id on the
 * child, and the readers of that link count only children whose status is 'active', so cancelling
 * a child is enough to take it out of its source's child types and moved quantities.
 */
#include "data/database/vouchers/document_queries_worker.h"

#include "core/platform/clock.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"

#include <stdexcept>

namespace documentsql {

// The newest ?2 documents of type ?1 (all for -1) whose party exists.
const char *const kDocumentList =
    "SELECT v.id, v.number, v.doc_no, v.date, v.party_id, p.name, v.total, v.status, v.source_voucher_id "
    "FROM vouchers v JOIN parties p ON p.id = v.party_id "
    "WHERE v.type = ?1 ORDER BY v.date DESC, v.id DESC LIMIT ?2";

// The types of the active children of the ids in the JSON list ?1.
const char *const kActiveChildTypes =
    "SELECT source_voucher_id, type FROM vouchers "
    "WHERE status = 'active' AND source_voucher_id IN (SELECT value FROM json_each(?1)) "
    "GROUP BY source_voucher_id, type";

} // namespace documentsql

namespace {

// The same five types as in isDocumentType, as an SQL list to paste into a condition. Keep the two
// in step: updateDocumentVoucher tests with the function and cancelDocumentVoucher with this list,
// so a type in only one of them could be edited but not cancelled, or the reverse.
const char *const kDocumentTypes = "('quotation', 'sales_order', 'purchase_order', 'delivery_challan', 'grn')";

// The type goes into the message as stored, for example "A sales_order needs at least one line".
void _refuseNoLines(const QString &type, const std::vector<DocumentLine> &lines)
{
    if (lines.empty())
        throw std::invalid_argument(QStringLiteral("A %1 needs at least one line").arg(type).toStdString());
}

// Writes the lines in the order given. The readers sort lines by id, so this insertion order is
// what they show. It opens no transaction itself: both callers run it inside theirs, together with
// the voucher row.
void _insertLines(sql::Executor &ex, const AppDatabase &db, int64_t voucherId, const std::vector<DocumentLine> &lines)
{
    for (const DocumentLine &l : lines) {
        // The amounts and tax figures are stored as handed in; nothing is recalculated or checked
        // against the header's totals here.
        VoucherLinesChanges rest;
        rest.description = l.description;
        rest.discountPct = l.discountPct;
        rest.gstRate = l.gstRate;
        rest.cgst = l.cgst;
        rest.sgst = l.sgst;
        rest.igst = l.igst;
        rest.unitCode = l.unitCode;
        rest.unitFactor = l.unitFactor;
        rest.baseQty = l.baseQty;
        db.voucherLines().insert(
            ex, VoucherLinesChanges::insert(voucherId, l.itemId, l.qty, l.rate, l.taxableValue, l.lineTotal, rest));
    }
}

// Uses two queries however many lines there are: the lines first, then their items in one go,
// matched up in memory.
std::vector<LineWithItem> _linesWithItems(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    const std::vector<VoucherLine> lines =
        db.voucherLines().select(ex, "WHERE \"voucher_id\" = ? ORDER BY \"id\"", {voucherId});
    // An item used on several lines appears here several times, but the IN list yields its row
    // once, and that row is then copied to each of the lines.
    std::vector<int64_t> ids;
    for (const VoucherLine &l : lines)
        ids.push_back(l.itemId);
    std::unordered_map<int64_t, Item> items;
    if (!ids.empty()) {
        for (Item &item :
             db.items().select(ex, "WHERE \"id\" IN (SELECT value FROM json_each(?))", {sql::idArray(ids)}))
            items.emplace(item.id, std::move(item));
    }
    std::vector<LineWithItem> out;
    for (const VoucherLine &l : lines) {
        // A line whose item row is gone is dropped, so the result can be shorter than what is
        // stored: three lines with one item deleted give two pairs.
        const auto found = items.find(l.itemId);
        if (found != items.end())
            out.emplace_back(l, found->second);
    }
    return out;
}

} // namespace

bool isDocumentType(const QString &type)
{
    static const std::set<QString> types{QStringLiteral("quotation"), QStringLiteral("sales_order"),
                                         QStringLiteral("purchase_order"), QStringLiteral("delivery_challan"),
                                         QStringLiteral("grn")};
    return types.count(type) != 0;
}

// Writes a document under a number and document number the caller has already settled, and returns
// the new voucher's id.
int64_t createDocumentVoucher(sql::Executor &ex, const AppDatabase &db, const QString &type, int64_t number,
                              const std::optional<QString> &docNo, const DocumentHeader &header,
                              const std::vector<DocumentLine> &lines, std::optional<int64_t> createdBy,
                              std::optional<int64_t> sourceVoucherId)
{
    _refuseNoLines(type, lines);
    return sql::transaction(ex, [&] {
        VouchersChanges rest;
        rest.docNo = docNo;
        rest.partyId = header.partyId;
        rest.subtotal = header.subtotal;
        rest.taxAmount = header.taxAmount;
        rest.roundOff = header.roundOff;
        rest.notes = header.notes;
        rest.createdBy = createdBy;
        rest.sourceVoucherId = sourceVoucherId;
        // The voucher row goes first because its new id is what the lines are stored under.
        const int64_t id =
            db.vouchers().insert(ex, VouchersChanges::insert(type, number, header.date, header.total, rest));
        _insertLines(ex, db, id, lines);
        return id;
    });
}

NumberedDocument createNumberedDocument(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                        const InvoiceNumbering &numbering, const DocumentHeader &header,
                                        const std::vector<DocumentLine> &lines, std::optional<int64_t> createdBy,
                                        std::optional<int64_t> sourceVoucherId)
{
    // Checked before the transaction opens, so an empty document fails without taking the lock or
    // working out a number.
    _refuseNoLines(type, lines);
    return sql::transaction(ex, [&] {
        // Under the write lock: no other window takes this number before the document is written.
        NumberedDocument made;
        // The number is worked out for the document's own date, not for today, and the document
        // number is formatted from it, so this has to come first.
        made.number = nextNumberForType(ex, db, type, numbering, header.date);
        made.docNo = numbering.format(made.number);
        // This call opens its own sql::transaction within the present one; the number is read and
        // the document written as one unit.
        made.id = createDocumentVoucher(ex, db, type, made.number, made.docNo, header, lines, createdBy,
                                        sourceVoucherId);
        return made;
    });
}

// Replaces a document's header figures and all of its lines. Number, document number, type, status
// and source link are not in the change set.
void updateDocumentVoucher(sql::Executor &ex, const AppDatabase &db, int64_t id, const DocumentHeader &header,
                           const std::vector<DocumentLine> &lines)
{
    if (lines.empty())
        throw std::invalid_argument("Need at least one line");
    sql::transaction(ex, [&] {
        // Read inside the transaction, so the row tested is the row then written. The type test
        // keeps a posting voucher, such as a sale, from having its figures and lines replaced
        // through this path.
        const auto type = ex.selectOne("SELECT type FROM vouchers WHERE id = ?", {id});
        if (!type)
            throw std::invalid_argument("That document no longer exists.");
        if (!isDocumentType(type->textValue("type")))
            throw std::invalid_argument("Only quotations, orders, delivery challans and goods received notes are "
                                        "changed here.");
        VouchersChanges row;
        row.partyId = header.partyId;
        row.date = header.date;
        row.subtotal = header.subtotal;
        row.taxAmount = header.taxAmount;
        row.roundOff = header.roundOff;
        row.total = header.total;
        row.notes = header.notes;
        db.vouchers().updateById(ex, row, id);
        // The old lines are removed before the new ones go in, since the condition matches by
        // voucher and would otherwise delete both. Lines therefore become new rows at each save,
        // and a line id should not be kept across an update.
        ex.execute("DELETE FROM voucher_lines WHERE voucher_id = ?", {id});
        _insertLines(ex, db, id, lines);
    });
}

// Marks the row and leaves its lines in place. The type condition is part of the update itself, so
// an unknown id or a sale's id matches nothing and gives false, where updateDocumentVoucher would
// throw.
bool cancelDocumentVoucher(sql::Executor &ex, const AppDatabase &db, const QDateTime &at, int64_t id,
                           const std::optional<QString> &reason)
{
    VouchersChanges row;
    row.status = QStringLiteral("cancelled");
    row.cancelledAt = std::optional<QDateTime>(at);
    row.cancelReason = reason;
    return db.vouchers().update(ex, row, std::string("\"id\" = ? AND \"type\" IN ") + kDocumentTypes, {id}) > 0;
}

std::vector<LinkedVoucher> voucherLinkedFrom(sql::Executor &ex, const AppDatabase &db, int64_t id)
{
    std::vector<Voucher> children =
        db.vouchers().select(ex, "WHERE \"source_voucher_id\" = ? AND \"status\" = 'active' ORDER BY \"id\"", {id});
    std::vector<LinkedVoucher> out;
    if (children.empty())
        return out;
    std::vector<int64_t> ids;
    // Maps a child's id to its index in `out`. An index stays valid while `out` grows; a pointer
    // to an element might not.
    std::unordered_map<int64_t, size_t> at;
    for (Voucher &child : children) {
        ids.push_back(child.id);
        // The index must be taken before the child is appended. With children 7 and 9 the map
        // holds 7 at 0 and 9 at 1, so a line of voucher 9 is added to out[1].
        at.emplace(child.id, out.size());
        out.emplace_back(std::move(child), std::vector<VoucherLine>{});
    }
    // Sorted by line id across all children, which also leaves each child's own lines in id order.
    // The lookup cannot miss, as the query returns only lines of the ids just mapped.
    for (VoucherLine &line : db.voucherLines().select(
             ex, "WHERE \"voucher_id\" IN (SELECT value FROM json_each(?)) ORDER BY \"id\"", {sql::idArray(ids)}))
        out[at.at(line.voucherId)].second.push_back(std::move(line));
    return out;
}

ChildTypes activeChildTypes(sql::Executor &ex, const AppDatabase &, const std::vector<int64_t> &ids)
{
    ChildTypes out;
    if (ids.empty())
        return out;
    // One row arrives per pair of source and type. An order with two active delivery challans and
    // one active grn gives two rows, and its set holds both types.
    ex.forEachRow(documentsql::kActiveChildTypes, {sql::idArray(ids)},
                  [&](sql::Statement &st) { out[st.int64(0)].insert(st.text(1)); });
    return out;
}

std::vector<LineWithItem> documentLinesWithItems(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    return _linesWithItems(ex, db, voucherId);
}

std::optional<DocumentForEdit> documentForEdit(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    auto voucher = db.vouchers().byId(ex, voucherId);
    if (!voucher)
        return std::nullopt;
    // The voucher is copied, not moved, because its party id is still read below.
    DocumentForEdit doc{*voucher};
    if (voucher->partyId)
        doc.party = partyById(ex, db, *voucher->partyId);
    doc.lines = _linesWithItems(ex, db, voucherId);
    return doc;
}

// Progress is kept per item, not per order line: an order that lists one item on two lines has a
// single moved figure for both.
OrderProgress orderProgress(sql::Executor &ex, const AppDatabase &db, int64_t orderId, const QString &childType)
{
    OrderProgress progress;
    progress.order = db.vouchers().byId(ex, orderId);
    if (!progress.order)
        return progress;
    progress.lines = _linesWithItems(ex, db, orderId);
    // Adds up the quantities over all active children of the type. Two challans moving 4 and 3 of
    // item 12 give movedByItem[12] = 7. An item with nothing moved has no entry, so a missing key
    // means zero.
    ex.forEachRow("SELECT l.item_id, SUM(l.qty) FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id "
                  "WHERE v.source_voucher_id = ? AND v.status = 'active' AND v.type = ? GROUP BY l.item_id",
                  {orderId, childType},
                  [&](sql::Statement &st) { progress.movedByItem[st.int64(0)] = st.real(1); });
    return progress;
}

std::vector<DocumentListRow> documentList(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                          std::optional<int> limit)
{
    std::vector<DocumentListRow> rows;
    // No limit becomes -1, which SQLite takes as unlimited. A negative limit is raised to 0 and
    // gives an empty list; passed through, it would return every row.
    const int64_t window = limit ? std::max(0, *limit) : -1;
    // The column indexes below follow the SELECT order of kDocumentList; change both together.
    ex.forEachRow(documentsql::kDocumentList, {type, window}, [&](sql::Statement &st) {
        DocumentListRow row;
        row.id = st.int64(0);
        row.type = type;
        row.number = st.int64(1);
        if (!st.isNull(2))
            row.docNo = st.text(2);
        row.date = sql::fromEpochSeconds(st.int64(3));
        // Read without a null test because the inner join on parties leaves out documents that
        // have no party.
        row.partyId = st.int64(4);
        row.partyName = st.text(5);
        row.total = st.real(6);
        row.status = st.text(7);
        if (!st.isNull(8))
            row.sourceVoucherId = st.int64(8);
        rows.push_back(std::move(row));
    });
    std::vector<int64_t> ids;
    for (const DocumentListRow &row : rows)
        ids.push_back(row.id);
    // One query covers the whole list, run after the rows are gathered. Rows without an active
    // child keep an empty set.
    ChildTypes children = activeChildTypes(ex, db, ids);
    for (DocumentListRow &row : rows) {
        auto found = children.find(row.id);
        if (found != children.end())
            row.childTypes = std::move(found->second);
    }
    return rows;
}

// ---- On the worker -----------------------------------------------------------------------------------------

QFuture<NumberedDocument> createNumberedDocument(AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                                                 const DocumentHeader &header, const std::vector<DocumentLine> &lines,
                                                 std::optional<int64_t> createdBy,
                                                 std::optional<int64_t> sourceVoucherId)
{
    // The job may run after the caller's arguments are gone, so they are copied. Only `db` is held
    // by reference and must outlive the job.
    return db.run([&db, type, numbering, header, lines, createdBy, sourceVoucherId](sql::Executor &ex) {
        return createNumberedDocument(ex, db, type, numbering, header, lines, createdBy, sourceVoucherId);
    });
}

// The checks on lines and type run inside the job, not at the time of the call.
QFuture<void> updateDocumentVoucher(AppDatabase &db, int64_t id, const DocumentHeader &header,
                                    const std::vector<DocumentLine> &lines)
{
    return db.run([&db, id, header, lines](sql::Executor &ex) { updateDocumentVoucher(ex, db, id, header, lines); });
}

QFuture<bool> cancelDocumentVoucher(AppDatabase &db, const Clock &clock, int64_t id,
                                    const std::optional<QString> &reason)
{
    // Only the time is captured, so the clock itself need not live until the job runs.
    const QDateTime at = clock.now();
    return db.run([&db, at, id, reason](sql::Executor &ex) { return cancelDocumentVoucher(ex, db, at, id, reason); });
}

QFuture<std::vector<LinkedVoucher>> voucherLinkedFrom(AppDatabase &db, int64_t id)
{
    return db.run([&db, id](sql::Executor &ex) { return voucherLinkedFrom(ex, db, id); });
}

QFuture<std::vector<VoucherLine>> documentLines(AppDatabase &db, int64_t voucherId)
{
    // Returns the stored lines without joining items, so a line whose item is gone is still
    // included, unlike in documentForEdit.
    return db.run([&db, voucherId](sql::Executor &ex) {
        return db.voucherLines().select(ex, "WHERE \"voucher_id\" = ? ORDER BY \"id\"", {voucherId});
    });
}

QFuture<std::optional<DocumentForEdit>> documentForEdit(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return documentForEdit(ex, db, voucherId); });
}

QFuture<OrderProgress> orderProgress(AppDatabase &db, int64_t orderId, const QString &childType)
{
    return db.run([&db, orderId, childType](sql::Executor &ex) { return orderProgress(ex, db, orderId, childType); });
}

// Type and limit are fixed when the watch starts, and each re-read uses them again; showing more
// rows takes a new watch.
sql::WatchHandle watchDocumentList(AppDatabase &db, QObject *context, const QString &type, std::optional<int> limit,
                                   std::function<void(const std::vector<DocumentListRow> &)> onRows,
                                   std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    return db.watch<std::vector<DocumentListRow>>(
        context, [source, type, limit](sql::Executor &ex) { return documentList(ex, *source, type, limit); },
        std::move(onRows), std::move(onError));
}
