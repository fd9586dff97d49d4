/*
 * Reads and writes manual journal entries, those owned by no voucher and no opening balance.
 * Reads, edits and deletes of a manual entry share the kManual condition, so an id that belongs to
 * a posted entry matches nothing. Saving passes through _checked, which turns missing accounts and
 * parties into readable errors, and then _writeEntry, which checks the balance. Replacing an entry
 * is a delete and a new post in one transaction. The functions taking an Executor do the work; the
 * overloads returning a QFuture hand the same calls to AppDatabase::run.
 */
#include "data/database/accounting/journal_queries_worker.h"

#include "data/database/accounting/account_queries_worker.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/day_totals.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"

#include <set>

namespace {

// The one test that tells a manual entry from the entries posting owns.
constexpr const char *kManual =
    "\"voucher_id\" IS NULL AND \"party_opening_for\" IS NULL AND \"account_opening_for\" IS NULL";

// The condition (without WHERE) that picks manual entries, and `more` besides.
std::string _manualAnd(const char *more = nullptr)
{
    // Callers may append a placeholder through `more`; the manual test itself binds no values, so
    // their arguments start at the first "?".
    std::string condition = kManual;
    if (more)
        condition += std::string(" AND ") + more;
    return condition;
}

std::string _where(const char *more = nullptr)
{
    return "WHERE " + _manualAnd(more);
}

// The postings as the writer takes them: each by its account id only. Refuses what the database would refuse
// with a bare key failure, so the user reads a sentence and nothing is written.
std::vector<Posting> _checked(sql::Executor &ex, const std::vector<Posting> &postings)
{
    if (postings.empty())
        throw JournalEntryError("A journal entry needs at least one posting");
    // Sets, so an account or party used on several lines is looked up once.
    std::set<int64_t> accounts, parties;
    std::vector<Posting> kept;
    kept.reserve(postings.size());
    for (Posting p : postings) {
        // A key left in place could make the writer resolve or create a system account; manual
        // lines must name theirs by id.
        p.systemKey.reset();
        if (!p.accountId)
            throw JournalEntryError("A journal line has no account; the entry was not written.");
        accounts.insert(*p.accountId);
        if (p.partyId)
            parties.insert(*p.partyId);
        kept.push_back(std::move(p));
    }
    // Runs after the loop, so a line without an account is reported before an account that no
    // longer exists.
    for (const int64_t id : accounts) {
        if (!ex.selectOne("SELECT 1 FROM \"accounts\" WHERE \"id\" = ?", {id}))
            throw JournalEntryError("An account of this entry no longer exists. Choose another account and save again.");
    }
    for (const int64_t id : parties) {
        if (!ex.selectOne("SELECT 1 FROM \"parties\" WHERE \"id\" = ?", {id}))
            throw JournalEntryError("A party of this entry no longer exists. Choose another party and save again.");
    }
    return kept;
}

} // namespace

int64_t postManualJournal(sql::Executor &ex, AppDatabase &db, const QDateTime &date,
                          const std::optional<QString> &narration, const std::vector<Posting> &postings)
{
    // The existence checks and the write share one transaction, so what was checked is what the
    // entry is written against.
    return sql::transaction(ex, [&] {
        // No EntryLinks are passed on below, which leaves the three owner columns empty and makes
        // the entry a manual one.
        const std::vector<Posting> lines = _checked(ex, postings);
        // The writer refuses an unbalanced list; with a non-empty list it always gives an id.
        return *_writeEntry(ex, db, date, narration, lines);
    });
}

int64_t replaceManualJournal(sql::Executor &ex, AppDatabase &db, int64_t oldId, const QDateTime &date,
                             const std::optional<QString> &narration, const std::vector<Posting> &postings)
{
    // The outer transaction ties both steps together: if the new postings are refused, the
    // exception also undoes the delete and the old entry stays. The replacement is a new row, so
    // callers must go on with the returned id, not oldId.
    return sql::transaction(ex, [&] {
        deleteManualJournal(ex, db, oldId);
        return postManualJournal(ex, db, date, narration, postings);
    });
}

int deleteManualJournal(sql::Executor &ex, const AppDatabase &db, int64_t entryId)
{
    // The manual test is part of the delete, so the id of a voucher's entry or an opening entry
    // removes nothing.
    return db.journalEntries().deleteWhere(ex, _manualAnd("\"id\" = ?"), {entryId});
}

std::vector<JournalEntry> manualJournals(sql::Executor &ex, const AppDatabase &db)
{
    // Newest first; entries with the same date are ordered by id, the later one on top.
    return db.journalEntries().select(ex, _where() + " ORDER BY \"date\" DESC, \"id\" DESC");
}

ManualJournalList manualJournalList(sql::Executor &ex, const AppDatabase &db)
{
    ManualJournalList list{.entries = manualJournals(ex, db), .leftOutOfTotals = {}};
    for (const LeftOutEntry &entry : amountsLeftOutOfTotals(ex))
        if (!entry.voucher && !entry.partyOpening && !entry.accountOpening)
            list.leftOutOfTotals.push_back(entry.entryId);
    return list;
}

std::vector<LeftOutOfTotals> entriesLeftOutOfTotals(sql::Executor &ex, const std::optional<QDateTime> &before)
{
    using ListedIn = LeftOutOfTotals::ListedIn;
    // Gives each left-out entry a name the user can recognise and the screen that lists it. The
    // owner decides both, tested in turn: voucher, party opening, account opening, else a manual
    // entry. Vouchers keep the day book set at the start.
    std::vector<LeftOutOfTotals> named;
    for (const LeftOutEntry &entry :
         amountsLeftOutOfTotals(ex, before ? std::optional<int64_t>(sql::toEpochSeconds(*before)) : std::nullopt)) {
        LeftOutOfTotals item{.entryId = entry.entryId, .name = {}, .listedIn = ListedIn::dayBook};
        if (entry.voucher) {
            item.name = listedVoucherName(entry.voucher->type, entry.voucher->number, entry.voucher->docNo);
        } else if (entry.partyOpening) {
            item.name = QStringLiteral("Opening balance of ") + clipForMessage(*entry.partyOpening);
            item.listedIn = ListedIn::parties;
        } else if (entry.accountOpening) {
            item.name = QStringLiteral("Opening balance of ") + clipForMessage(*entry.accountOpening);
            item.listedIn = ListedIn::chartOfAccounts;
        } else {
            // As the journal list shows it: its narration (none, or the list's own "Journal entry", says nothing
            // more) and its date.
            const QString narration = entry.narration.value_or(QString()).trimmed();
            const QString date = dmy(sql::fromEpochSeconds(entry.dateSeconds));
            // Narration "Rent" gives: Journal entry "Rent" of, then the date. Both values go into
            // one arg() call, which replaces the markers in a single pass; chained calls would
            // also replace a "%2" typed in the narration.
            item.name = narration.isEmpty() || narration == QLatin1String("Journal entry")
                            ? QStringLiteral("Journal entry of %1").arg(date)
                            : QStringLiteral("Journal entry \"%1\" of %2").arg(clipForMessage(narration), date);
            item.listedIn = ListedIn::journalEntries;
        }
        named.push_back(std::move(item));
    }
    return named;
}

QFuture<std::vector<LeftOutOfTotals>> entriesLeftOutOfTotals(AppDatabase &db, const std::optional<QDateTime> &before)
{
    // `before` is captured by value because the work may run after this call has returned. The
    // same holds for the arguments of the overloads below, which also capture `db` by reference,
    // so the database must outlive the work.
    return db.run([before](sql::Executor &ex) { return entriesLeftOutOfTotals(ex, before); });
}

std::optional<JournalEntry> manualJournalById(sql::Executor &ex, const AppDatabase &db, int64_t entryId)
{
    return db.journalEntries().selectOne(ex, _where("\"id\" = ?"), {entryId});
}

std::vector<JournalLine> journalLinesFor(sql::Executor &ex, const AppDatabase &db, int64_t entryId)
{
    // Has no manual test, so it gives the lines of any entry; id order is the order they were
    // written in.
    return db.journalLines().select(ex, "WHERE \"entry_id\" = ? ORDER BY \"id\"", {entryId});
}

ManualJournalForm manualJournalForm(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> entryId)
{
    ManualJournalForm form;
    // Includes inactive accounts, so a line filed under one can still be shown by name.
    form.accounts = allAccounts(ex, db);
    if (!entryId)
        return form;
    form.entry = manualJournalById(ex, db, *entryId);
    // An id that names no manual entry gives a form with accounts but no entry, which tells the
    // caller it is gone or not editable here.
    if (!form.entry)
        return form;
    form.lines = journalLinesFor(ex, db, *entryId);
    // Just the parties the lines mention are loaded, each once; the full list comes from
    // journalPartyChoices.
    std::set<int64_t> partyIds;
    for (const JournalLine &line : form.lines) {
        if (line.partyId)
            partyIds.insert(*line.partyId);
    }
    for (const int64_t id : partyIds) {
        if (auto party = db.parties().byId(ex, id))
            form.parties.push_back(std::move(*party));
    }
    return form;
}

std::vector<Party> journalPartyChoices(sql::Executor &ex, const AppDatabase &db)
{
    // The id settles the order of parties that share a name, so the list does not shuffle between
    // reads.
    return db.parties().select(ex, "ORDER BY \"name\", \"id\"");
}

TransferChoices transferChoices(sql::Executor &ex, const AppDatabase &db)
{
    // Filled by position: money accounts first, expense accounts second, so the order must follow
    // the fields of TransferChoices.
    return {moneyAccounts(ex, db), accountsOfType(ex, db, AccountType::expense)};
}

QFuture<int64_t> postManualJournal(AppDatabase &db, const QDateTime &date, const std::optional<QString> &narration,
                                   const std::vector<Posting> &postings)
{
    return db.run([&db, date, narration, postings](sql::Executor &ex) {
        return postManualJournal(ex, db, date, narration, postings);
    });
}

QFuture<int64_t> replaceManualJournal(AppDatabase &db, int64_t oldId, const QDateTime &date,
                                      const std::optional<QString> &narration, const std::vector<Posting> &postings)
{
    return db.run([&db, oldId, date, narration, postings](sql::Executor &ex) {
        return replaceManualJournal(ex, db, oldId, date, narration, postings);
    });
}

QFuture<int> deleteManualJournal(AppDatabase &db, int64_t entryId)
{
    return db.run([&db, entryId](sql::Executor &ex) { return deleteManualJournal(ex, db, entryId); });
}

QFuture<std::vector<JournalLine>> journalLinesFor(AppDatabase &db, int64_t entryId)
{
    return db.run([&db, entryId](sql::Executor &ex) { return journalLinesFor(ex, db, entryId); });
}

QFuture<ManualJournalForm> manualJournalForm(AppDatabase &db, std::optional<int64_t> entryId)
{
    return db.run([&db, entryId](sql::Executor &ex) { return manualJournalForm(ex, db, entryId); });
}

QFuture<std::vector<Party>> journalPartyChoices(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return journalPartyChoices(ex, db); });
}

QFuture<TransferChoices> transferChoices(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return transferChoices(ex, db); });
}

sql::WatchHandle watchManualJournals(AppDatabase &db, QObject *context,
                                     std::function<void(const ManualJournalList &)> onList,
                                     std::function<void(std::exception_ptr)> onError)
{
    // The query is the whole of manualJournalList, so each delivery carries the entries and the
    // left-out ids from the same read.
    return db.watch<ManualJournalList>(
        context, [&db](sql::Executor &ex) { return manualJournalList(ex, db); }, std::move(onList),
        std::move(onError));
}
