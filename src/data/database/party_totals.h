#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sql {
class Executor;
}

// Every party's balance from its vouchers, kept: for each party, the sum in whole paise of what its vouchers
// that are not cancelled add to its balance (VARNELO_PARTY_CONTRIBUTION, the same expression every party balance
// sums) and how many they are. The opening balance is not in it (it is read from the party). They live in
// `aux_party_totals`, a table of this program's own, and are never the source of truth: each equals the plain
// sum over the party's vouchers.
//
// They are kept by triggers of the connection (TEMP triggers, never stored in the file) on the vouchers: an
// insert, a delete (also through a cascading key) and a change of a voucher's party, type, status, total or
// amount paid update them in the writing statement, so in its transaction. A file written by a program without
// them is caught by a stamp (the vouchers' count and highest id) and rebuilt once on opening. A program that
// changes an amount in place without adding or removing a voucher is not caught by the stamp;
// comparePartyTotals finds it and rebuildPartyTotals mends it.

// Creates the tables (with the stamp of the vouchers as they are) on a new file, inside its creation.
void createPartyTotals(sql::Executor &ex);
// Creates the tables when missing, rebuilds the totals when they are missing or stale (one transaction;
// `progress` hears 0 and 100) and installs the connection's triggers. Throws sql::DatabaseBusy when a rebuild is
// due and another connection holds the write lock.
void ensurePartyTotals(sql::Executor &ex, const std::function<void(int percent)> &progress = {});
// True when this connection keeps the totals (ensurePartyTotals ran and succeeded on it).
bool partyTotalsKept(sql::Executor &ex);
// Whether the tables are there and their stamp matches the vouchers.
bool partyTotalsCurrent(sql::Executor &ex);
// Recomputes every total from the vouchers and stamps them, in one transaction (a savepoint inside a caller's).
void rebuildPartyTotals(sql::Executor &ex);

// Every party's balance from its vouchers (not its opening balance) in paise; parties without counted vouchers
// are absent. With `before`, only the vouchers dated before it: the kept totals less the vouchers dated at or
// after it, read through the vouchers' (type, date) index. Makes the totals ready on this connection first.
std::unordered_map<int64_t, int64_t> partyVoucherPaise(sql::Executor &ex, std::optional<int64_t> before = {});

// A party whose kept total differs from its vouchers (a side without a row reads 0, 0).
struct PartyTotalsMismatch
{
    int64_t partyId = 0;
    int64_t storedPaise = 0, storedVouchers = 0;
    int64_t vouchersPaise = 0, vouchersCount = 0;
    bool operator==(const PartyTotalsMismatch &) const = default;
};
// Every party whose kept total differs from the sum over its vouchers, in party order; empty when they agree.
std::vector<PartyTotalsMismatch> comparePartyTotals(sql::Executor &ex);
