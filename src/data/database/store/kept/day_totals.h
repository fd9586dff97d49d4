#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sql {
class Executor;
}

struct KeptSet;

// Per-day totals of the journal: for every account and local day (India's clock, UTC+05:30), the debits and
// credits of the lines of the entries dated that day, in whole paise, and how many lines they are. They live in
// `aux_account_day_totals` with the stamp `aux_day_totals_stamp` (the entries' count and highest id), a set of
// the kept figures (kept_tables.h): triggers of the connection keep them on every insert, change or delete of an
// entry or a line — posting, edits, cancels, deletes that cascade from a voucher, party or account, manual
// journals — in the statement that writes the journal.

// The set's declaration (kept_tables.h).
const KeptSet &dayTotalsSet();
// Makes the totals ready for a read on this connection (requireKeptSet).
void requireDayTotals(sql::Executor &ex);
// The ledger rebuild's bulk rewrite of the journal inside one transaction: the keeping stops, the rewrite runs
// without per-row trigger work, and rebuildDayTotals and resumeDayTotals end it (kept_tables.h,
// suspendKeptSet).
void suspendDayTotals(sql::Executor &ex);
void rebuildDayTotals(sql::Executor &ex);
void resumeDayTotals(sql::Executor &ex);

// A total that differs from the journal: the stored figures and the journal's for one account and day (a side
// that has no row reads 0, 0, 0).
struct DayTotalsMismatch
{
    int64_t accountId = 0;
    int64_t day = 0;
    int64_t storedDebitPaise = 0, storedCreditPaise = 0, storedLines = 0;
    int64_t journalDebitPaise = 0, journalCreditPaise = 0, journalLines = 0;
    bool operator==(const DayTotalsMismatch &) const = default;
};
// Every (account, day) whose stored total differs from the journal, in account and day order; empty when they
// agree. Reads every line: a check, not a figure.
std::vector<DayTotalsMismatch> compareDayTotals(sql::Executor &ex);

// A journal entry with an amount past what the totals can hold (another program wrote it), which the totals leave
// out: its date and narration, and its voucher or the party or account whose opening balance it posts, when it
// has one (an entry with none is a manual journal or transfer).
struct LeftOutEntry
{
    struct Voucher
    {
        QString type;
        int64_t number = 0;
        std::optional<QString> docNo;
    };
    int64_t entryId = 0;
    int64_t dateSeconds = 0;
    std::optional<QString> narration{};
    std::optional<Voucher> voucher{};
    std::optional<QString> partyOpening{};   // the party's name
    std::optional<QString> accountOpening{}; // the account's name
};
// The entries the last making of the totals left out that still hold such an amount, oldest first; with `before`,
// only those dated before it (stored seconds).
std::vector<LeftOutEntry> amountsLeftOutOfTotals(sql::Executor &ex, std::optional<int64_t> before = std::nullopt);

// The local day (days since 1970-01-01 on India's clock) of a stored date, and the first second of a day.
int64_t dayOfSeconds(int64_t seconds);
int64_t dayStartSeconds(int64_t day);

// One account's sums over a span, in paise.
struct AccountPaise
{
    int64_t debit = 0;
    int64_t credit = 0;
    int64_t lines = 0;
    double debitAmount() const { return double(debit) / 100.0; }
    double creditAmount() const { return double(credit) / 100.0; }
};
using AccountPaiseMap = QHash<int64_t, AccountPaise>;

// Every account's sums of the lines whose entry is dated in [from, to) (an absent bound is open): whole days
// from the totals, the parts of a day at either end from the journal through the entries' date index. Accounts
// without lines in the span are absent. Requires the totals (requireDayTotals).
AccountPaiseMap accountSumsBetween(sql::Executor &ex, std::optional<int64_t> from, std::optional<int64_t> to);
// One account's debits less credits over [from, to), the same way, in paise.
int64_t accountNetPaiseBetween(sql::Executor &ex, int64_t accountId, std::optional<int64_t> from,
                               std::optional<int64_t> to);
