/*
 * Serves the invoice form with lookups for source invoices, parties and variants, turns captured
 * bill lines into items, and keeps the copy of a supplier's bill in step with the save it belongs
 * to. Names are compared through one trimmed, lower-cased key, both for parties and for items. A
 * bill copy is made and marked before the save, recorded as a row within it, and settled or
 * discarded when its holder is destroyed, depending on whether committed() was called. A sweep
 * deals with marks that an interrupted save leaves behind. The future-returning forms at the end
 * run the same functions on the database's worker.
 */
#include "data/database/vouchers/invoice_extras_queries_worker.h"

#include "core/files/attachment_store.h"
#include "core/import/import_cancel.h"
#include "core/platform/clock.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/attachments_table.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cmath>

#include <map>
#include <set>

namespace invoiceform {

namespace {

// Counted in QString units (UTF-16), so a character outside the basic plane takes two of the 120.
constexpr int kItemNameMax = 120;
// How many bill lines pass between two looks at whether the user cancelled.
constexpr size_t kCancelCheckEvery = 256;

// Two names are the same when their keys are equal: " Blue Pen " and "blue pen" both give "blue
// pen". Spaces inside the name still count.
QString _key(const QString &name) { return name.trimmed().toLower(); }

} // namespace

SourceInvoiceList sourceInvoices(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                 std::optional<int64_t> partyId, int limit)
{
    SourceInvoiceList out;
    // (type, date) and (party_id) are indexed; the row id breaks ties within a day in the index's own order.
    // For one party the party's index is the narrow one: the unary plus keeps SQLite, which has no statistics,
    // from walking every voucher of the type by date instead.
    if (partyId)
        out.vouchers = db.vouchers().select(
            ex, "WHERE \"party_id\" = ? AND +\"type\" = ? ORDER BY \"date\" DESC, \"id\" DESC LIMIT ?",
            {*partyId, type, int64_t(limit)});
    else
        out.vouchers = db.vouchers().select(ex, "WHERE \"type\" = ? ORDER BY \"date\" DESC, \"id\" DESC LIMIT ?",
                                            {type, int64_t(limit)});
    // A set, so a party with many vouchers in the page is asked for once. Vouchers without a party
    // add nothing, and if none has one the name lookup is skipped.
    std::set<int64_t> ids;
    for (const Voucher &v : out.vouchers)
        if (v.partyId)
            ids.insert(*v.partyId);
    if (ids.empty())
        return out;
    sql::SqlArgs args;
    std::string marks;
    for (int64_t id : ids) {
        marks += marks.empty() ? "?" : ", ?";
        args.push_back(id);
    }
    ex.forEachRow("SELECT \"id\", \"name\" FROM \"parties\" WHERE \"id\" IN (" + marks + ")", args,
                  [&](sql::Statement &st) { out.partyNames.insert(st.int64(0), st.text(1)); });
    return out;
}

std::optional<Party> partyByGstin(sql::Executor &ex, const AppDatabase &db, const QString &gstin)
{
    if (gstin.trimmed().isEmpty())
        return std::nullopt;
    // If several parties share the number, the one with the lowest id is returned.
    const std::vector<Party> found = db.parties().select(ex, "WHERE \"gstin\" = ? ORDER BY \"id\" LIMIT 1", {gstin});
    return found.empty() ? std::nullopt : std::optional<Party>(found.front());
}

std::optional<Party> partyByName(sql::Executor &ex, const AppDatabase &db, const QString &name)
{
    const QString wanted = _key(name);
    if (wanted.isEmpty())
        return std::nullopt;
    // Compared here rather than in SQL: SQLite lower-cases ASCII letters only.
    std::optional<int64_t> match;
    // Reads every party in id order and keeps the first match, so the oldest id wins among equal
    // names. The full row is fetched by id afterwards, for the match alone.
    ex.forEachRow("SELECT \"id\", \"name\" FROM \"parties\" ORDER BY \"id\"", {}, [&](sql::Statement &st) {
        if (!match && _key(st.text(1)) == wanted)
            match = st.int64(0);
    });
    return match ? db.parties().byId(ex, *match) : std::nullopt;
}

QString billItemName(const QString &description)
{
    const QString text = description.trimmed();
    // Past this check the text has at least 121 units, so index 120 exists for the search and the
    // cut below. A space at index 120 keeps exactly 120 units; with the last spaces at 97 and 118
    // the name ends before 118.
    if (text.size() <= kItemNameMax)
        return text;
    // Up to the last space that leaves whole words within the limit (the one right after it counts).
    for (qsizetype at = kItemNameMax; at > 0; --at)
        if (text.at(at).isSpace())
            return text.left(at).trimmed();
    // One word longer than the limit: cut it, never half of a character outside the basic plane.
    return text.left(text.at(kItemNameMax).isLowSurrogate() ? kItemNameMax - 1 : kItemNameMax);
}

BillLineItems itemsForBillLines(sql::Executor &ex, const AppDatabase &db, const std::vector<CapturedLine> &lines)
{
    // Lookup, inserts and read-back share one transaction: an exception on the way, a cancel
    // included, undoes the items already made.
    return sql::transaction(ex, [&] {
        QHash<QString, Item> byKey;
        // insert() replaces an earlier entry, so among items with equal keys the one with the
        // highest id is used.
        for (Item &item : db.items().select(ex, "ORDER BY \"id\""))
            byKey.insert(_key(item.name), std::move(item));
        // Every name is settled before the first insert, so a bad line cannot stop the list half-way.
        std::vector<QString> names;
        // names, keys and lines share their index; blank lines keep their place in all three and
        // are skipped later, so the indexes never drift apart.
        std::vector<QString> keys;
        names.reserve(lines.size());
        keys.reserve(lines.size());
        for (const CapturedLine &l : lines) {
            names.push_back(billItemName(l.description));
            keys.push_back(_key(names.back()));
        }
        BillLineItems out;
        // The missing items are made in the bill's order, then read back in one go: the write transaction keeps
        // every other writer out, so the rows from the first made one on are these.
        std::optional<int64_t> firstMade;
        QSet<QString> made;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i % kCancelCheckEvery == 0)
                checkImportCancelled();
            // `made` is needed beside byKey because new items enter byKey only after the loop;
            // without it, a name repeated in the bill would be inserted twice.
            if (names[i].isEmpty() || byKey.contains(keys[i]) || made.contains(keys[i]))
                continue;
            const CapturedLine &l = lines[i];
            ItemsChanges row = ItemsChanges::insert(names[i]);
            // " kg " becomes "KG"; a blank unit becomes "PCS".
            const QString unit = l.unit.trimmed().toUpper();
            row.unit = unit.isEmpty() ? QStringLiteral("PCS") : unit;
            // A captured rate that is NaN or infinite is stored as 0, so it does not reach the
            // item row.
            row.gstRate = std::isfinite(l.gstRate) ? l.gstRate : 0.0;
            row.purchasePrice = std::isfinite(l.rate) ? l.rate : 0.0;
            const int64_t id = db.items().insert(ex, row);
            // Keeps the first id only: after inserts 41 and 42 it is still 41, and the read-back
            // starts there.
            firstMade = firstMade.value_or(id);
            made.insert(keys[i]);
            ++out.created;
        }
        if (firstMade)
            for (Item &item : db.items().select(ex, "WHERE \"id\" >= ? ORDER BY \"id\"", {*firstMade}))
                byKey.insert(_key(item.name), std::move(item));
        out.lines.reserve(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            if (names[i].isEmpty())
                continue;
            const CapturedLine &l = lines[i];
            // Keys are compared, so a description that differs from the name only in case or outer
            // spaces is not carried on the line. One cut to 120 units is carried in full. The
            // lookup is dereferenced unchecked because each non-blank key was either found at the
            // start or added by the read-back.
            const QString whole = l.description.trimmed();
            // The item's name is the description itself unless the description was cut to make it.
            out.lines.push_back({*byKey.constFind(keys[i]), l.qty, l.rate,
                                 std::isfinite(l.discountPercent) ? l.discountPercent : 0.0,
                                 _key(whole) == keys[i] ? std::nullopt : std::optional<QString>(whole)});
        }
        return out;
    });
}

VariantGridData variantGridData(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    VariantGridData out;
    for (const ItemColour &c : itemColorsFor(ex, db, itemId))
        out.colours << c.name;
    for (const ItemSize &s : itemSizesFor(ex, db, itemId))
        out.sizes << s.name;
    // An item with neither colours nor sizes has no grid, so its variants and stock are not read.
    if (out.colours.isEmpty() && out.sizes.isEmpty())
        return out;
    out.variants = itemVariantsFor(ex, db, itemId);
    out.stock = itemVariantStockMap(ex, db, itemId);
    return out;
}

std::vector<int64_t> variantIdsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                   const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> &cells)
{
    // The ids come back in the order of the cells, so ids[n] belongs to cells[n]. If one cell
    // fails, the variants made for the earlier ones are rolled back with it.
    return sql::transaction(ex, [&] {
        std::vector<int64_t> ids;
        ids.reserve(cells.size());
        for (const auto &[colour, size] : cells)
            ids.push_back(findOrCreateItemVariant(ex, db, itemId, colour, size));
        return ids;
    });
}

BillCopyForSave::BillCopyForSave(sql::Executor &ex, const std::optional<BillAttachment> &bill) : m_bill(bill)
{
    if (!m_bill)
        return;
    // The clock is fixed at the time of the save, and the destructor builds its store from the
    // same time and path.
    const CallTimeClock clock(m_bill->at);
    const AttachmentStore store(m_bill->databasePath, clock);
    try {
        removeUnsavedBillCopies(ex, store);
    } catch (...) {
        // Only housekeeping: the next save or opening sweeps again.
    }
    try {
        // A failed copy does not stop the save: m_stored stays empty, so record() and the
        // destructor do nothing, and m_failed keeps the fact.
        m_stored = store.addMarked(m_bill->file.path, m_bill->file.name);
    } catch (const std::exception &) {
        m_failed = true;
    }
}

BillCopyForSave::~BillCopyForSave()
{
    if (!m_stored)
        return;
    const CallTimeClock clock(m_bill->at);
    const AttachmentStore store(m_bill->databasePath, clock);
    // Nothing may leave a destructor, since an exception escaping here would end the program.
    // Settling keeps the copy of a committed save; discarding drops that of a save that failed or
    // was abandoned.
    try {
        if (m_committed)
            store.settle(*m_stored);
        else
            store.discard(*m_stored);
    } catch (...) {
        // Left marked: a later sweep finishes it.
    }
}

// Call with the executor of the save's own transaction, so the attachment row is committed or
// rolled back together with the voucher it names.
void BillCopyForSave::record(sql::Executor &ex, const AppDatabase &db, int64_t voucherId) const
{
    if (!m_stored)
        return;
    AttachmentsChanges row = AttachmentsChanges::insert(voucherId, m_bill->file.name, *m_stored);
    row.mimeType = QString();
    row.sizeBytes = int64_t(m_bill->file.size);
    addAttachment(ex, db, row);
}

void BillCopyForSave::committed()
{
    // Call only after the transaction has committed. Set earlier, a failed commit would keep a
    // copy that no row names; not set at all, the destructor discards the copy of a saved voucher.
    m_committed = true;
}

int removeUnsavedBillCopies(sql::Executor &ex, const AttachmentStore &store)
{
    int removed = 0;
    // Only marks past the age limit are touched, since a younger one may belong to a save in
    // another window that has not committed yet.
    for (const QString &stored : store.marksOlderThan(kUnsavedCopyAge)) {
        // A row naming the copy proves its save committed and only the mark was left, so the copy
        // is kept. Without a row, nothing refers to it and it can go.
        const bool named = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM \"attachments\" WHERE \"stored_name\" = ?",
                                                       {stored})) > 0;
        // Caught per copy, so one that cannot be handled does not stop the rest. The count rises
        // only after a discard succeeds, and settled copies are not counted.
        try {
            if (named) {
                store.settle(stored);
            } else {
                store.discard(stored);
                ++removed;
            }
        } catch (const std::exception &) {
            // Left for the next sweep.
        }
    }
    return removed;
}

QFuture<SourceInvoiceList> sourceInvoices(AppDatabase &db, const QString &type, std::optional<int64_t> partyId,
                                          int limit)
{
    return db.run([&db, type, partyId, limit](sql::Executor &ex) { return sourceInvoices(ex, db, type, partyId, limit); });
}

QFuture<std::optional<Party>> partyByGstin(AppDatabase &db, const QString &gstin)
{
    return db.run([&db, gstin](sql::Executor &ex) { return partyByGstin(ex, db, gstin); });
}

QFuture<std::optional<Party>> partyByName(AppDatabase &db, const QString &name)
{
    return db.run([&db, name](sql::Executor &ex) { return partyByName(ex, db, name); });
}

QFuture<VariantGridData> variantGridData(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return variantGridData(ex, db, itemId); });
}

QFuture<std::vector<int64_t>> variantIdsFor(
    AppDatabase &db, int64_t itemId, const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> &cells)
{
    return db.run([&db, itemId, cells](sql::Executor &ex) { return variantIdsFor(ex, db, itemId, cells); });
}

QFuture<BillLineItems> itemsForBillLines(AppDatabase &db, const std::vector<CapturedLine> &lines,
                                         std::shared_ptr<const std::atomic<bool>> cancel)
{
    // The task shares ownership of the flag, so it stays alive while the scope holds the bare
    // pointer, even if the caller lets go of it. The scope must be opened before the call, whose
    // cancel checks take no flag of their own.
    return db.run([&db, lines, cancel = std::move(cancel)](sql::Executor &ex) {
        ImportCancelScope scope(cancel.get());
        return itemsForBillLines(ex, db, lines);
    });
}

QFuture<int> removeUnsavedBillCopies(AppDatabase &db, const QString &databasePath, const QDateTime &now)
{
    // Path and time are copied into the task, and the clock is declared before the store that is
    // built on it.
    return db.run([databasePath, now](sql::Executor &ex) {
        const CallTimeClock clock(now);
        return removeUnsavedBillCopies(ex, AttachmentStore(databasePath, clock));
    });
}
} // namespace invoiceform
