#include "data/database/store/kept/party_totals.h"

#include "data/database/store/kept/day_sql.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/database/store/kept/party_contribution_sql.h"
#include "data/sql/executor.h"
#include "data/sql/statement.h"

#include <string>

// What one voucher row `r` adds to its party's balance, in whole paise.
#define VARNELO_PARTY_PAISE_OF(r) VARNELO_PAISE(VARNELO_PARTY_CONTRIBUTION_OF(r))
// A voucher row counts in its party's totals when it has a party and is not cancelled.
#define VARNELO_PARTY_COUNTED(r) r ".party_id IS NOT NULL AND " r ".status <> 'cancelled'"

#define VARNELO_PARTY_VOUCHER_IN(r)                                                                                    \
    "INSERT INTO aux_party_totals (party_id, balance_paise, vouchers) SELECT " r ".party_id, "                       \
    VARNELO_PARTY_PAISE_OF(r) ", 1 WHERE " VARNELO_PARTY_COUNTED(r) " "                                              \
    "ON CONFLICT (party_id) DO UPDATE SET "                                                                        \
    "balance_paise = " VARNELO_KEPT_TOTAL("balance_paise + excluded.balance_paise") ", "                            \
    "vouchers = vouchers + 1; "
#define VARNELO_PARTY_VOUCHER_OUT(r)                                                                                   \
    "UPDATE aux_party_totals SET balance_paise = " VARNELO_KEPT_TOTAL("balance_paise - " VARNELO_PARTY_PAISE_OF(r)) \
    ", "                                                                                                            \
    "vouchers = vouchers - 1 WHERE party_id = " r ".party_id AND " VARNELO_PARTY_COUNTED(r) "; "                    \
    "DELETE FROM aux_party_totals WHERE party_id = " r ".party_id AND vouchers = 0; "

namespace {

const std::vector<const char *> kPartyTotalsTables = {
    "CREATE TABLE IF NOT EXISTS aux_party_totals (party_id INTEGER PRIMARY KEY, balance_paise INTEGER NOT NULL, "
    "vouchers INTEGER NOT NULL)",
};

// The connection's triggers: a voucher added or deleted puts itself in or takes itself out; a voucher whose
// party, type, cancellation or amounts change takes itself out as it was and puts itself in as it is.
const std::vector<KeptTrigger> kPartyTotalsTriggers = {
    {"aux_party_totals_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_party_totals_insert AFTER INSERT ON main.vouchers BEGIN "
     VARNELO_PARTY_VOUCHER_IN("NEW")
     "UPDATE aux_party_totals_stamp SET vouchers = vouchers + 1, last_voucher_id = max(last_voucher_id, NEW.id); "
     "END"},
    {"aux_party_totals_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_party_totals_delete AFTER DELETE ON main.vouchers BEGIN "
     VARNELO_PARTY_VOUCHER_OUT("OLD") "UPDATE aux_party_totals_stamp SET vouchers = vouchers - 1; END"},
    {"aux_party_totals_update",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_party_totals_update AFTER UPDATE OF party_id, type, status, total, "
     "amount_paid ON main.vouchers BEGIN " VARNELO_PARTY_VOUCHER_OUT("OLD") VARNELO_PARTY_VOUCHER_IN("NEW") "END"},
};

#define VARNELO_VOUCHERS_PARTY_SUMS                                                                                    \
    "SELECT v.party_id, SUM(" VARNELO_PARTY_PAISE_OF("v") "), COUNT(*) FROM vouchers v "                              \
    "WHERE " VARNELO_PARTY_COUNTED("v") " GROUP BY v.party_id"
constexpr const char *kVouchersPartySums = VARNELO_VOUCHERS_PARTY_SUMS;

// The vouchers dated at or after a moment, by party, through the (type, date) index: few or none in books kept
// up to the day.
constexpr const char *kLaterPartySums =
    "SELECT v.party_id, SUM(" VARNELO_PARTY_PAISE_OF("v") ") FROM vouchers v "
    "WHERE v.type IN " VARNELO_PARTY_CONTRIBUTION_TYPES " AND v.date >= ? AND " VARNELO_PARTY_COUNTED("v") " "
    "GROUP BY v.party_id";

std::vector<std::string> _mismatchLines(sql::Executor &ex)
{
    std::vector<std::string> lines;
    for (const PartyTotalsMismatch &m : comparePartyTotals(ex))
        lines.push_back("party " + std::to_string(m.partyId) + ": stored " + std::to_string(m.storedPaise) +
                        " paise over " + std::to_string(m.storedVouchers) + " vouchers, vouchers " +
                        std::to_string(m.vouchersPaise) + " paise over " + std::to_string(m.vouchersCount));
    return lines;
}

} // namespace

const KeptSet &partyTotalsSet()
{
    static const KeptSet set{
        "party totals",
        {"aux_party_totals", "aux_party_totals_stamp"},
        kPartyTotalsTables,
        kPartyTotalsTriggers,
        // What the totals were last made from. Any write that keeps the totals keeps this row too.
        {"aux_party_totals_stamp", {{"vouchers", "vouchers", "last_voucher_id"}}},
        {"DELETE FROM aux_party_totals",
         "INSERT INTO aux_party_totals (party_id, balance_paise, vouchers) " VARNELO_VOUCHERS_PARTY_SUMS},
        _mismatchLines,
        2};
    return set;
}

std::unordered_map<int64_t, int64_t> partyVoucherPaise(sql::Executor &ex, std::optional<int64_t> before)
{
    requireKeptSet(ex, partyTotalsSet());
    std::unordered_map<int64_t, int64_t> paise;
    ex.forEachRow("SELECT party_id, balance_paise FROM aux_party_totals", {},
                  [&](sql::Statement &st) { paise[st.int64(0)] = st.int64(1); });
    if (before)
        ex.forEachRow(kLaterPartySums, {*before}, [&](sql::Statement &st) { paise[st.int64(0)] -= st.int64(1); });
    return paise;
}

std::vector<PartyTotalsMismatch> comparePartyTotals(sql::Executor &ex)
{
    std::vector<PartyTotalsMismatch> mismatches;
    const KeptComparison comparison{"aux_party_totals", {"party_id"}, {{"balance_paise"}, {"vouchers"}},
                                    kVouchersPartySums, "party_id, balance_paise, vouchers"};
    forEachKeptDifference(ex, comparison, [&](sql::Statement &st) {
        mismatches.push_back({st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4)});
    });
    return mismatches;
}

#undef VARNELO_PARTY_PAISE_OF
#undef VARNELO_PARTY_COUNTED
#undef VARNELO_PARTY_VOUCHER_IN
#undef VARNELO_PARTY_VOUCHER_OUT
#undef VARNELO_VOUCHERS_PARTY_SUMS
