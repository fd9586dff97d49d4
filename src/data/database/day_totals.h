#pragma once

#include <QHash>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sql {
class Executor;
}

// Per-day totals of the journal: for every account and local day (India's clock, UTC+05:30), the debits and
// credits of the lines of the entries dated that day, in whole paise, and how many lines they are. They live in
// `aux_account_day_totals`, a table of this program's own beside the format's tables, and are never the source
// of truth: any figure they give equals the plain sum of the journal lines it stands for.
//
// They are kept by triggers of the connection (TEMP triggers, never stored in the file): every insert, change or
// delete of an entry or a line — posting, edits, cancels, deletes that cascade from a voucher, party or account,
// manual journals — updates them in the statement that writes the journal, so in its transaction. A file written
// by a program without them (an earlier version, another tool) is caught by a stamp (the entries' count and
// highest id) and rebuilt once on opening.

// Creates the tables (with the stamp of the journal as it is) on a new file, inside its creation.
void createDayTotals(sql::Executor &ex);
// Creates the tables when missing (a write only then), checks the stamp, rebuilds the totals when they are
// missing or stale (one transaction; `progress` hears 0 and 100) and installs the connection's triggers.
// Throws sql::DatabaseBusy when a rebuild is due and another connection holds the write lock.
void ensureDayTotals(sql::Executor &ex, const std::function<void(int percent)> &progress = {});
// True when this connection keeps the totals (ensureDayTotals ran and succeeded on it).
bool dayTotalsKept(sql::Executor &ex);
// Makes the totals ready for a read on this connection (ensureDayTotals once, then a catalogue probe).
void requireDayTotals(sql::Executor &ex);

// Whether the tables are there and their stamp matches the journal (the entries' count and highest id).
bool dayTotalsCurrent(sql::Executor &ex);

// Recomputes every total from the journal and stamps them, in one transaction (a savepoint inside a caller's).
void rebuildDayTotals(sql::Executor &ex);
// Stops and restarts the keeping for a bulk rewrite of the journal inside one transaction (the ledger rebuild):
// the rewrite then runs without per-row trigger work and ends with rebuildDayTotals and resumeDayTotals. A
// rollback of the transaction brings the triggers back with everything else.
void suspendDayTotals(sql::Executor &ex);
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
