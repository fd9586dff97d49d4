#pragma once

#include "core/accounting/posting.h"
#include "core/accounting/records.h"
#include "core/parties/records.h"
#include "core/platform/watch_handle.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class QObject;

// Manual journal entries and transfers: the journal entries that belong to no voucher and to no opening
// balance. Posting and rebuilding the ledger never touch them; they are written, replaced and deleted only
// here.

// What the journal entry form reads when it opens: every account of the chart (active or not) by code, and,
// when editing, the entry (none when it is gone), its lines and the parties those lines name.
struct ManualJournalForm
{
    std::vector<Account> accounts;
    std::optional<JournalEntry> entry;
    std::vector<JournalLine> lines;
    std::vector<Party> parties;
};
// What the transfer form offers: the money accounts (in their order) and the active expense accounts by code.
struct TransferChoices
{
    std::vector<Account> moneyAccounts;
    std::vector<Account> expenseAccounts;
};
// The operations, run on the database's worker (their executor forms: journal_queries_worker.h).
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

// A journal entry with an amount past what the books' totals can hold (another program wrote it), which they
// leave out: named as notices name it ("Payment Out #3", "Journal entry "Loan" of 05 Dec 2026", "Opening balance
// of Sharma Traders"), with the screen that lists it, where it is corrected or deleted.
struct LeftOutOfTotals
{
    enum class ListedIn
    {
        dayBook,        // a voucher's entry
        journalEntries, // a manual journal or transfer
        parties,        // a party's opening balance
        chartOfAccounts // an account's opening balance
    };
    int64_t entryId = 0;
    QString name;
    ListedIn listedIn = ListedIn::dayBook;
    bool operator==(const LeftOutOfTotals &) const = default;
};
// The entries the totals leave out, oldest first; with `before`, only those dated before it.
[[nodiscard]] QFuture<std::vector<LeftOutOfTotals>> entriesLeftOutOfTotals(
    AppDatabase &db, const std::optional<QDateTime> &before = std::nullopt);

// The journal list: the manual entries (latest date first, then the higher id first) and the ids of those the
// books' totals leave out.
struct ManualJournalList
{
    std::vector<JournalEntry> entries;
    std::vector<int64_t> leftOutOfTotals;
};
// The list, delivered to `context` now and after every write through `db` that touches the journal.
sql::WatchHandle watchManualJournals(AppDatabase &db, QObject *context,
                                     std::function<void(const ManualJournalList &)> onList,
                                     std::function<void(std::exception_ptr)> onError = {});
