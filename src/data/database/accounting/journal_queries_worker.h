#pragma once

#include "data/database/accounting/journal_queries.h"

namespace sql {
class Executor;
}

// The executor forms of journal_queries.h, run on the database's worker.

// Writes one manual entry (no voucher or opening link) with a line per posting, in list order, in one
// transaction. Each posting names its account by id (a system key is not used here); amounts are stored as
// given. Throws JournalEntryError (an argument error whose text is the sentence to show) for an empty list
// ("A journal entry needs at least one posting"), a line without an account, an account or a party that no
// longer exists, or debits that differ from credits; nothing is written then.
int64_t postManualJournal(sql::Executor &ex, AppDatabase &db, const QDateTime &date,
                          const std::optional<QString> &narration, const std::vector<Posting> &postings);

// An edit: deletes the manual entry `oldId` and writes the new content as a new entry, in one transaction,
// so a failure keeps the old entry whole. A missing old entry is not an error: the new one is written.
int64_t replaceManualJournal(sql::Executor &ex, AppDatabase &db, int64_t oldId, const QDateTime &date,
                             const std::optional<QString> &narration, const std::vector<Posting> &postings);

// Deletes one manual entry with its lines; gives the number of entries deleted (0 or 1). An id that names no
// entry, or an entry that posting owns, deletes nothing.
int deleteManualJournal(sql::Executor &ex, const AppDatabase &db, int64_t entryId);

// The manual entries, latest date first, then the higher id first.
std::vector<JournalEntry> manualJournals(sql::Executor &ex, const AppDatabase &db);
// The same with the ids of those the books' totals leave out (ManualJournalList).
ManualJournalList manualJournalList(sql::Executor &ex, const AppDatabase &db);
// The entries the books' totals leave out (LeftOutOfTotals), oldest first; with `before`, only those dated before it.
std::vector<LeftOutOfTotals> entriesLeftOutOfTotals(sql::Executor &ex,
                                                    const std::optional<QDateTime> &before = std::nullopt);
// One manual entry, or none when the id names no entry or an entry that posting owns.
std::optional<JournalEntry> manualJournalById(sql::Executor &ex, const AppDatabase &db, int64_t entryId);
// The lines of one entry in the order they were written.
std::vector<JournalLine> journalLinesFor(sql::Executor &ex, const AppDatabase &db, int64_t entryId);

// What the journal entry form reads when it opens (ManualJournalForm).
ManualJournalForm manualJournalForm(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> entryId);
// Every party by name, for the party choice of a journal line.
std::vector<Party> journalPartyChoices(sql::Executor &ex, const AppDatabase &db);

// What the transfer form offers (TransferChoices).
TransferChoices transferChoices(sql::Executor &ex, const AppDatabase &db);
