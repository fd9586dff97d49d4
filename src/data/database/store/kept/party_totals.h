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
// A set of the kept figures (kept_tables.h): triggers of the connection on the vouchers (an insert, a delete, also
// through a cascading key, and a change of a voucher's party, type, status, total or amount paid) update them in
// the writing statement. Its stamp is the vouchers' count and highest id.

struct KeptSet;
// The set's declaration (kept_tables.h).
const KeptSet &partyTotalsSet();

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
