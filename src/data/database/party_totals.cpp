/*
 * Keeps a running balance and voucher count per party, so that reading balances need not sum the
 * vouchers. Temporary triggers adjust the totals as vouchers change, while a rebuild sums them
 * afresh. Both use the same per-voucher paise expression, so rounding happens voucher by voucher
 * and the two agree exactly. A connection must pass through ensurePartyTotals before its writes
 * are tracked; partyVoucherPaise does this itself when needed.
 */
#include "data/database/party_totals.h"

#include "data/database/day_spans.h"
#include "data/database/day_sql.h"
#include "data/database/party_contribution_sql.h"
#include "data/sql/executor.h"
#include "data/sql/statement.h"

#include <string>

// What one voucher row `r` adds to its party's balance, in whole paise.
#define VARNELO_PARTY_PAISE_OF(r) VARNELO_PAISE(VARNELO_PARTY_CONTRIBUTION_OF(r))
// A voucher row counts in its party's totals when it has a party and is not cancelled.
#define VARNELO_PARTY_COUNTED(r) r ".party_id IS NOT NULL AND " r ".status <> 'cancelled'"

// A party's first counted voucher creates its row with a count of 1; later ones add to it through
// the conflict clause. An uncounted voucher selects no row, so nothing is written.
#define VARNELO_PARTY_VOUCHER_IN(r)                                                                                    \
    "INSERT INTO aux_party_totals (party_id, balance_paise, vouchers) SELECT " r ".party_id, "                       \
    VARNELO_PARTY_PAISE_OF(r) ", 1 WHERE " VARNELO_PARTY_COUNTED(r) " "                                              \
    "ON CONFLICT (party_id) DO UPDATE SET balance_paise = balance_paise + excluded.balance_paise, "                  \
    "vouchers = vouchers + 1; "
// The count, not the balance, decides when the row goes: fully paid vouchers can leave a balance
// of 0 while still being counted. In the update trigger this runs before the IN step. If a party's
// only voucher, an unpaid sale, goes from 500 to 700, its row of 50000 paise and count 1 drops to
// 0 and is deleted, then returns as 70000 and 1.
#define VARNELO_PARTY_VOUCHER_OUT(r)                                                                                   \
    "UPDATE aux_party_totals SET balance_paise = balance_paise - " VARNELO_PARTY_PAISE_OF(r) ", "                    \
    "vouchers = vouchers - 1 WHERE party_id = " r ".party_id AND " VARNELO_PARTY_COUNTED(r) "; "                    \
    "DELETE FROM aux_party_totals WHERE party_id = " r ".party_id AND vouchers = 0; "

// The vouchers' count and the highest id ever given (AUTOINCREMENT's sequence, which a delete never lowers).
#define VARNELO_PARTY_TOTALS_STAMP                                                                                     \
    "(SELECT COUNT(*) FROM vouchers), (SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name = 'vouchers')"

namespace {

// The CHECK on id limits the stamp to one row, which lets createPartyTotals overwrite it with
// INSERT OR REPLACE.
const char *const kPartyTotalsTables[] = {
    "CREATE TABLE IF NOT EXISTS aux_party_totals (party_id INTEGER PRIMARY KEY, balance_paise INTEGER NOT NULL, "
    "vouchers INTEGER NOT NULL)",
    // What the totals were last made from. Any write that keeps the totals keeps this row too.
    "CREATE TABLE IF NOT EXISTS aux_party_totals_stamp (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "vouchers INTEGER NOT NULL, last_voucher_id INTEGER NOT NULL)",
};

struct PartyTotalsTrigger
{
    // Repeats the name written inside the statement; kPartyTotalsFigures is given the first
    // entry's.
    const char *name;
    const char *statement;
};

// The connection's triggers: a voucher added or deleted puts itself in or takes itself out; a voucher whose
// party, type, cancellation or amounts change takes itself out as it was and puts itself in as it is.
const PartyTotalsTrigger kPartyTotalsTriggers[] = {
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

// The column order matters: the rebuild inserts these three columns by position and
// comparePartyTotals names them by position. Parties without a counted voucher give no row.
constexpr const char *kVouchersPartySums =
    "SELECT v.party_id, SUM(" VARNELO_PARTY_PAISE_OF("v") "), COUNT(*) FROM vouchers v "
    "WHERE " VARNELO_PARTY_COUNTED("v") " GROUP BY v.party_id";

// The vouchers dated at or after a moment, by party, through the (type, date) index: few or none in books kept
// up to the day.
constexpr const char *kLaterPartySums =
    "SELECT v.party_id, SUM(" VARNELO_PARTY_PAISE_OF("v") ") FROM vouchers v "
    "WHERE v.type IN " VARNELO_PARTY_CONTRIBUTION_TYPES " AND v.date >= ? AND " VARNELO_PARTY_COUNTED("v") " "
    "GROUP BY v.party_id";

// Both stamp queries return the voucher count and then the highest id, so they can be compared
// column by column. The id is needed beside the count: with 10 vouchers, deleting one and adding
// another leaves the count at 10 but moves the id from 10 to 11.
const KeptFigures kPartyTotalsFigures{{"aux_party_totals", "aux_party_totals_stamp"},
                                      "SELECT vouchers, last_voucher_id FROM aux_party_totals_stamp WHERE id = 1",
                                      "SELECT " VARNELO_PARTY_TOTALS_STAMP, kPartyTotalsTriggers[0].name};

// TEMP triggers vanish with their connection, so each new connection needs this; IF NOT EXISTS
// makes a repeat harmless.
void _installTriggers(sql::Executor &ex)
{
    for (const PartyTotalsTrigger &trigger : kPartyTotalsTriggers)
        ex.executeScript(trigger.statement);
}

} // namespace

void createPartyTotals(sql::Executor &ex)
{
    for (const char *statement : kPartyTotalsTables)
        ex.execute(statement);
    // This stamps the vouchers without summing them, so on a file that already has vouchers the
    // totals must be filled in the same transaction, or empty totals would pass as current. The
    // vouchers table has to exist first, as SQLite creates sqlite_sequence along with the first
    // AUTOINCREMENT table.
    ex.execute("INSERT OR REPLACE INTO aux_party_totals_stamp (id, vouchers, last_voucher_id) SELECT 1, "
               VARNELO_PARTY_TOTALS_STAMP);
}

bool partyTotalsKept(sql::Executor &ex) { return keptFiguresInstalled(ex, kPartyTotalsFigures); }

bool partyTotalsCurrent(sql::Executor &ex) { return keptFiguresCurrent(ex, kPartyTotalsFigures); }

void rebuildPartyTotals(sql::Executor &ex)
{
    sql::transaction(ex, [&] {
        createPartyTotals(ex);
        // Clearing first drops parties that no longer have counted vouchers and keeps the plain
        // INSERT below from colliding on party_id.
        ex.execute("DELETE FROM aux_party_totals");
        ex.execute(std::string("INSERT INTO aux_party_totals (party_id, balance_paise, vouchers) ") +
                   kVouchersPartySums);
    });
}

void ensurePartyTotals(sql::Executor &ex, const std::function<void(int)> &progress)
{
    ensureKeptFigures(ex, kPartyTotalsFigures, [&] { rebuildPartyTotals(ex); }, [&] { _installTriggers(ex); },
                      progress);
}

std::unordered_map<int64_t, int64_t> partyVoucherPaise(sql::Executor &ex, std::optional<int64_t> before)
{
    // The first read on a connection may therefore write, and can fail as ensurePartyTotals does
    // when a rebuild is due.
    if (!partyTotalsKept(ex))
        ensurePartyTotals(ex);
    std::unordered_map<int64_t, int64_t> paise;
    ex.forEachRow("SELECT party_id, balance_paise FROM aux_party_totals", {},
                  [&](sql::Statement &st) { paise[st.int64(0)] = st.int64(1); });
    // A kept 50000 with 20000 dated at or after the moment gives 30000. A party whose counted
    // vouchers are all later stays in the map with 0 rather than being absent. The later sums use
    // the same counting rule, so each party they return already has a kept row to subtract from.
    if (before)
        ex.forEachRow(kLaterPartySums, {*before}, [&](sql::Statement &st) { paise[st.int64(0)] -= st.int64(1); });
    return paise;
}

std::vector<PartyTotalsMismatch> comparePartyTotals(sql::Executor &ex)
{
    std::vector<PartyTotalsMismatch> mismatches;
    // The union of ids catches parties found on one side only, such as a leftover row whose
    // vouchers are gone. Counts are compared as well as paise, because a missed voucher that adds
    // 0 would not show in the balance.
    const std::string sqlText =
        std::string("WITH j(party_id, paise, n) AS (") + kVouchersPartySums +
        "), k AS (SELECT party_id FROM j UNION SELECT party_id FROM aux_party_totals) "
        "SELECT k.party_id, COALESCE(s.balance_paise, 0), COALESCE(s.vouchers, 0), COALESCE(j.paise, 0), "
        "COALESCE(j.n, 0) FROM k LEFT JOIN aux_party_totals s ON s.party_id = k.party_id "
        "LEFT JOIN j ON j.party_id = k.party_id "
        "WHERE COALESCE(s.balance_paise, 0) <> COALESCE(j.paise, 0) OR COALESCE(s.vouchers, 0) <> COALESCE(j.n, 0) "
        "ORDER BY k.party_id";
    ex.forEachRow(sqlText, {}, [&](sql::Statement &st) {
        mismatches.push_back({st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4)});
    });
    return mismatches;
}

#undef VARNELO_PARTY_PAISE_OF
#undef VARNELO_PARTY_COUNTED
#undef VARNELO_PARTY_VOUCHER_IN
#undef VARNELO_PARTY_VOUCHER_OUT
#undef VARNELO_PARTY_TOTALS_STAMP
