#pragma once

#include "core/accounting/posting.h"
#include "data/sql/watch_hub.h"
#include "data/tables/accounts_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// Manual journal entries and transfers: the journal entries that belong to no voucher and to no opening
// balance. Posting and rebuilding the ledger never touch them; they are written, replaced and deleted only
// here.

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
// One manual entry, or none when the id names no entry or an entry that posting owns.
std::optional<JournalEntry> manualJournalById(sql::Executor &ex, const AppDatabase &db, int64_t entryId);
// The lines of one entry in the order they were written.
std::vector<JournalLine> journalLinesFor(sql::Executor &ex, const AppDatabase &db, int64_t entryId);

// What the journal entry form reads when it opens: every account of the chart (active or not) by code, and,
// when editing, the entry (none when it is gone), its lines and the parties those lines name.
struct ManualJournalForm
{
    std::vector<Account> accounts;
    std::optional<JournalEntry> entry;
    std::vector<JournalLine> lines;
    std::vector<Party> parties;
};
ManualJournalForm manualJournalForm(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> entryId);
// Every party by name, for the party choice of a journal line.
std::vector<Party> journalPartyChoices(sql::Executor &ex, const AppDatabase &db);

// What the transfer form offers: the money accounts (in their order) and the active expense accounts by code.
struct TransferChoices
{
    std::vector<Account> moneyAccounts;
    std::vector<Account> expenseAccounts;
};
TransferChoices transferChoices(sql::Executor &ex, const AppDatabase &db);

// The same operations run on the database's worker, for screens.
[[nodiscard]] QFuture<int64_t> postManualJournal(AppDatabase &db, const QDateTime &date,
                                                 const std::optional<QString> &narration,
                                                 const std::vector<Posting> &postings);
[[nodiscard]] QFuture<int64_t> replaceManualJournal(AppDatabase &db, int64_t oldId, const QDateTime &date,
                                                    const std::optional<QString> &narration,
                                                    const std::vector<Posting> &postings);
[[nodiscard]] QFuture<int> deleteManualJournal(AppDatabase &db, int64_t entryId);
[[nodiscard]] QFuture<std::vector<JournalLine>> journalLinesFor(AppDatabase &db, int64_t entryId);
[[nodiscard]] QFuture<ManualJournalForm> manualJournalForm(AppDatabase &db, std::optional<int64_t> entryId);
[[nodiscard]] QFuture<std::vector<Party>> journalPartyChoices(AppDatabase &db);
[[nodiscard]] QFuture<TransferChoices> transferChoices(AppDatabase &db);

// The manual entries, delivered to `context` now and after every write through `db` that touches the journal.
sql::WatchHandle watchManualJournals(AppDatabase &db, QObject *context,
                                     std::function<void(const std::vector<JournalEntry> &)> onEntries,
                                     std::function<void(std::exception_ptr)> onError = {});
