/*
 * Works out what parties owe or are owed, reads their ledgers and unpaid sales, and saves them.
 * The functions that take an sql::Executor hold the queries. The overloads without one pass the
 * same work to db.run and return a QFuture, and the watch functions give it to db.watch as the
 * query behind their callbacks. Single balances and balance lists sum the vouchers in SQL, the
 * receivable and payable totals add up kept voucher totals, and ledgers come from journal lines
 * instead. Balances keep one sign throughout: above zero the party owes, below zero it is owed.
 */
#include "data/database/parties/party_queries_worker.h"

#include "core/gst/gst_engine.h"
#include "data/database/accounting/account_queries_worker.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/accounting/ledger_rows.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/party_contribution_sql.h"
#include "data/database/store/kept/party_totals.h"
#include "data/database/store/settings_queries.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

#include <QMap>

#include <cmath>
#include <stdexcept>

namespace {

// The cancelled test stands in the join condition, not in WHERE. A party with an opening of 100
// and only cancelled vouchers still gives one row, and its balance is 100; in WHERE the test would
// drop that row and the party would seem not to exist. GROUP BY matters as well: without it an
// unknown id would give one row of NULL instead of no row, and the callers could not tell that the
// party is missing.
constexpr const char *kBalanceSql =
    "SELECT p.opening_balance + COALESCE(SUM(" VARNELO_PARTY_CONTRIBUTION "), 0) "
    "FROM parties p LEFT JOIN vouchers v ON v.party_id = p.id AND v.status <> 'cancelled' "
    "WHERE p.id = ? GROUP BY p.id";

// The date's placeholder comes before the id's, so the arguments are bound as moment, then party.
// The date test is in the join for the same reason as the status test: a party whose vouchers are
// all later keeps its row and shows its opening balance.
constexpr const char *kBalanceAsOfSql =
    "SELECT p.opening_balance + COALESCE(SUM(" VARNELO_PARTY_CONTRIBUTION "), 0) "
    "FROM parties p LEFT JOIN vouchers v ON v.party_id = p.id AND v.status <> 'cancelled' AND v.date < ? "
    "WHERE p.id = ? GROUP BY p.id";

// Every party with its balance. The vouchers are summed per party first, in one pass over the voucher
// table, and then joined to the parties.
#define VARNELO_ALL_BALANCES                                                                                          \
    "SELECT p.id AS id, p.name AS name, p.phone AS phone, p.opening_balance + COALESCE(s.amount, 0) AS balance "      \
    "FROM parties p LEFT JOIN ("                                                                                      \
    "SELECT v.party_id AS party_id, SUM(" VARNELO_PARTY_CONTRIBUTION ") AS amount FROM vouchers v "                    \
    "WHERE v.party_id IS NOT NULL AND v.status <> 'cancelled' GROUP BY v.party_id"                                    \
    ") s ON s.party_id = p.id"

// The columns are id, name, phone, balance, and partyBalances reads the balance by its position,
// 3. Changing the column order in the macro means changing that reader too; the two list queries
// below pick their columns by name.
constexpr const char *kAllBalancesSql = VARNELO_ALL_BALANCES;
// The date limit sits inside the subquery, so it narrows what is summed and not which parties are
// returned. Only two columns come back here, so the balance is at position 1.
constexpr const char *kAllBalancesAsOfSql =
    "SELECT p.id, p.opening_balance + COALESCE(s.amount, 0) FROM parties p LEFT JOIN ("
    "SELECT v.party_id AS party_id, SUM(" VARNELO_PARTY_CONTRIBUTION ") AS amount FROM vouchers v "
    "WHERE v.party_id IS NOT NULL AND v.status <> 'cancelled' AND v.date < ? GROUP BY v.party_id"
    ") s ON s.party_id = p.id";
// The inner query is wrapped so that WHERE can test the computed balance. The amount comes first,
// then id, name and phone, which is the order _balanceRows expects.
constexpr const char *kReceivablesSql =
    "SELECT balance, id, name, phone FROM (" VARNELO_ALL_BALANCES ") WHERE balance > 0.005 ORDER BY balance DESC";
// The sign is turned so that a balance of -250 is listed as 250 owed, and the largest debt sorts
// first. The columns keep the order of the receivables query, since both go through _balanceRows.
constexpr const char *kPayablesSql =
    "SELECT -balance AS owed, id, name, phone FROM (" VARNELO_ALL_BALANCES ") WHERE -balance > 0.005 "
    "ORDER BY owed DESC";

// Both ledger reads go through the party's line index.
constexpr const char *kLedgerOpeningSql =
    "SELECT COALESCE(SUM(jl.debit - jl.credit), 0) FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "WHERE jl.party_id = ? AND je.date < ?";

// Date alone does not settle the order, as several entries can share a second and one entry can
// have several lines. The entry id and then the line id break such ties, so the rows follow one
// fixed order. The paged query sorts by the same three keys; if the two orders differed, pages put
// together would not match the whole ledger.
constexpr const char *kLedgerPeriodSql =
    "SELECT " VARNELO_LEDGER_COLUMNS ", NULL "
    "FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "WHERE jl.party_id = ? AND je.date >= ? AND je.date < ? "
    "ORDER BY je.date, je.id, jl.id";
// The same rows after a cursor, at most ?7 of them.
constexpr const char *kLedgerPageSql =
    "SELECT " VARNELO_LEDGER_COLUMNS ", NULL "
    "FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "WHERE jl.party_id = ? AND je.date >= ? AND je.date < ? AND " VARNELO_LEDGER_AFTER " "
    "ORDER BY je.date, je.id, jl.id LIMIT ?";

// Through the party index ("+type" keeps the planner off the type index, which would walk every sale of the
// books for one party).
constexpr const char *kUnpaidSalesSql =
    "SELECT date, doc_no, total - amount_paid, number FROM vouchers "
    "WHERE party_id = ? AND +type = 'sale' AND status <> 'cancelled' AND total - amount_paid > 0.005 "
    "ORDER BY date, id";

// Keeps a NULL column apart from an empty text: NULL becomes nullopt, while an empty string stays
// a value.
std::optional<QString> _text(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

// Shared by receivables and payables. It reads by position, so a query given to it must return
// amount, id, name and phone in that order; the rows keep the order of the query.
std::vector<PartyBalanceRow> _balanceRows(sql::Executor &ex, const char *sqlText)
{
    std::vector<PartyBalanceRow> rows;
    ex.forEachRow(sqlText, {}, [&](sql::Statement &st) {
        rows.push_back({st.real(0), st.int64(1), st.text(2), _text(st, 3)});
    });
    return rows;
}

// A search text as a LIKE pattern that matches it anywhere, its own "%", "_" and "\" taken literally.
// The search text between two percent signs: "%" and "_" typed in it are LIKE's wildcards.
QString _containsPattern(const QString &search)
{
    return QLatin1Char('%') + search + QLatin1Char('%');
}

} // namespace

double partyBalance(sql::Executor &ex, const AppDatabase &, int64_t partyId)
{
    // No row can only mean that the id is unknown, because a party without vouchers still gives
    // its opening balance. That is why it throws rather than returning 0, which would look like a
    // settled account.
    const auto row = ex.selectOne(kBalanceSql, {partyId});
    if (!row)
        throw std::invalid_argument("No party has this id.");
    return sql::realOf(row->at(0));
}

double partyBalanceAsOf(sql::Executor &ex, const AppDatabase &, int64_t partyId, const QDateTime &moment)
{
    const auto row = ex.selectOne(kBalanceAsOfSql, {sql::toEpochSeconds(moment), partyId});
    if (!row)
        throw std::invalid_argument("No party has this id.");
    return sql::realOf(row->at(0));
}

std::unordered_map<int64_t, double> partyBalances(sql::Executor &ex, const AppDatabase &)
{
    std::unordered_map<int64_t, double> balances;
    // Each party gets an entry, also one without vouchers, as the query starts from the parties
    // table.
    ex.forEachRow(kAllBalancesSql, {}, [&](sql::Statement &st) { balances[st.int64(0)] = st.real(3); });
    return balances;
}

std::unordered_map<int64_t, double> partyBalancesAsOf(sql::Executor &ex, const AppDatabase &, const QDateTime &moment)
{
    std::unordered_map<int64_t, double> balances;
    ex.forEachRow(kAllBalancesAsOfSql, {sql::toEpochSeconds(moment)},
                  [&](sql::Statement &st) { balances[st.int64(0)] = st.real(1); });
    return balances;
}

std::vector<PartyListRow> partyList(sql::Executor &ex, const AppDatabase &db, const QString &search)
{
    std::vector<Party> parties =
        search.isEmpty() ? db.parties().select(ex, "ORDER BY \"name\", \"id\"")
                         : db.parties().select(ex, "WHERE \"name\" LIKE ? ORDER BY \"name\", \"id\"",
                                               {_containsPattern(search)});
    std::vector<PartyListRow> rows;
    rows.reserve(parties.size());
    // With no party to show, the balance query over the vouchers is not run at all.
    if (parties.empty())
        return rows;
    // Reads the balances of all parties, also when a search has narrowed the list, and then looks
    // up the ones needed by id.
    const auto balances = partyBalances(ex, db);
    for (Party &p : parties) {
        const auto found = balances.find(p.id);
        // A party that is absent from the map falls back to its opening balance, which is what a
        // party without vouchers has.
        const double balance = found != balances.end() ? found->second : p.openingBalance;
        // The party is moved into the row, so its id and opening balance must be read before this
        // line.
        rows.push_back({std::move(p), balance});
    }
    return rows;
}

std::vector<PartyBalanceRow> receivables(sql::Executor &ex, const AppDatabase &)
{
    return _balanceRows(ex, kReceivablesSql);
}

std::vector<PartyBalanceRow> payables(sql::Executor &ex, const AppDatabase &)
{
    return _balanceRows(ex, kPayablesSql);
}

namespace {

// What the parties owe (balances above 0) and are owed: each party's opening and its kept voucher total
// (party_totals.h), a pass over the parties instead of over every voucher of the books. Every balance counts,
// however small (an opening of a fraction of a paisa too).
std::pair<double, double> _keptReceivablePayable(sql::Executor &ex)
{
    const std::unordered_map<int64_t, int64_t> vouchers = partyVoucherPaise(ex);
    double receivable = 0, payable = 0;
    ex.forEachRow("SELECT id, opening_balance FROM parties", {}, [&](sql::Statement &st) {
        const auto found = vouchers.find(st.int64(0));
        // The kept totals are whole paise, so they are divided by 100 before they join the opening
        // balance. With an opening of 100 and a kept total of -25000, the balance is 100 - 250 =
        // -150, and 150 is added to payable. A party absent from the map has only its opening
        // balance.
        const double balance = st.real(1) + (found == vouchers.end() ? 0 : double(found->second) / 100.0);
        if (balance > 0)
            receivable += balance;
        else
            payable -= balance;
    });
    return {receivable, payable};
}

} // namespace

PartyTotals partyTotals(sql::Executor &ex, const AppDatabase &)
{
    // These totals have no 0.005 cutoff, unlike the receivables and payables lists. A balance of
    // 0.004 counts here but is not listed there, so the sum of a list can differ slightly from its
    // total.
    const auto [receivable, payable] = _keptReceivablePayable(ex);
    return {receivable, payable};
}

namespace {

// The party's ledger, whole (no limit) or one page of it. A party's lines are few beside the journal's: every
// read goes through the party's line index and sorts the period's lines.
AccountLedger _partyLedgerRead(sql::Executor &ex, const AppDatabase &db, int64_t partyId, const QDateTime &from,
                               const QDateTime &to, const std::optional<LedgerCursor> &after, std::optional<int> limit)
{
    AccountLedger ledger;
    // The asset type goes with the opening query, which sums debit minus credit: a debit raises
    // what the party owes and a credit lowers it.
    ledger.type = AccountType::asset;
    const int64_t fromSeconds = sql::toEpochSeconds(from), toSeconds = sql::toEpochSeconds(to);
    // A page that follows another takes its opening balance from the cursor, so the running
    // balance goes on where the last page stopped and earlier lines are not summed again.
    // Otherwise all lines before the period are summed: debits of 500 and credits of 200 open it
    // at 300.
    ledger.openingBalance = after ? after->balance : sql::realOf(ex.scalar(kLedgerOpeningSql, {partyId, fromSeconds}));
    // Set before any row is read, so the closing balance starts from the opening one.
    ledger.closingBalance = ledger.openingBalance;
    if (!limit) {
        readLedgerRows(ex, db, ledger, kLedgerPeriodSql, {partyId, fromSeconds, toSeconds}, 1, std::nullopt);
        return ledger;
    }
    // The paged query has its cursor condition on the first page too, so three values are needed
    // even when there is no cursor; the start of the period is passed along for that case.
    const sql::SqlArgs cursor = ledgerAfterArgs(after, fromSeconds);
    // Asks for one row more than the page holds: with a limit of 50 up to 51 rows are fetched, and
    // a 51st shows that the period goes on. The limit is widened to 64 bits before 1 is added, so
    // the largest int does not overflow. The arguments must keep the order of the placeholders:
    // party, period, cursor, limit.
    readLedgerRows(ex, db, ledger, kLedgerPageSql,
                   {partyId, fromSeconds, toSeconds, cursor[0], cursor[1], cursor[2], int64_t(*limit) + 1}, 1, limit);
    return ledger;
}

} // namespace

AccountLedger partyLedger(sql::Executor &ex, const AppDatabase &db, int64_t partyId, const QDateTime &from,
                          const QDateTime &to)
{
    return _partyLedgerRead(ex, db, partyId, from, to, std::nullopt, std::nullopt);
}

AccountLedger partyLedgerPage(sql::Executor &ex, const AppDatabase &db, int64_t partyId, const QDateTime &from,
                              const QDateTime &to, const std::optional<LedgerCursor> &after, int limit)
{
    return _partyLedgerRead(ex, db, partyId, from, to, after, limit);
}

std::vector<UnpaidSale> unpaidSales(sql::Executor &ex, const AppDatabase &, int64_t partyId)
{
    std::vector<UnpaidSale> sales;
    LocalTimes times;
    // The amount due is worked out by the query: a sale of 1000 with 400 paid gives 600. A
    // remainder of 0.005 or less is taken as paid and left out.
    ex.forEachRow(kUnpaidSalesSql, {partyId}, [&](sql::Statement &st) {
        sales.push_back({times.at(st.int64(0)), _text(st, 1), st.real(2), st.int64(3)});
    });
    return sales;
}

std::vector<Voucher> partyStatement(sql::Executor &ex, const AppDatabase &db, int64_t partyId)
{
    // Status is not tested, so cancelled vouchers appear here although the balances leave them
    // out. Adding up the statement's rows therefore need not give the party's balance.
    return db.vouchers().select(ex,
                                "WHERE \"party_id\" = ? AND \"type\" NOT IN ('purchase_order', 'grn', 'quotation', "
                                "'sales_order', 'delivery_challan') ORDER BY \"date\" DESC, \"id\" DESC",
                                {partyId});
}

std::optional<Party> partyById(sql::Executor &ex, const AppDatabase &db, int64_t partyId)
{
    return db.parties().byId(ex, partyId);
}

std::vector<Party> allParties(sql::Executor &ex, const AppDatabase &db)
{
    return db.parties().select(ex, "ORDER BY \"name\", \"id\"");
}

QStringList otherLedgerNames(sql::Executor &ex, std::optional<int64_t> partyId, std::optional<int64_t> accountId)
{
    QStringList names;
    const auto read = [&](sql::Statement &st) { names << st.text(0); };
    // A missing id is bound as NULL. IS NOT treats NULL as a plain value, so every row passes and
    // no name is left out; with "<>" the comparison would be NULL for each row and the list would
    // come back empty.
    const auto id = [](std::optional<int64_t> v) { return v ? sql::SqlValue(*v) : sql::SqlValue(); };
    ex.forEachRow("SELECT \"name\" FROM \"parties\" WHERE \"id\" IS NOT ?", {id(partyId)}, read);
    ex.forEachRow("SELECT \"name\" FROM \"accounts\" WHERE \"id\" IS NOT ?", {id(accountId)}, read);
    return names;
}

Party saveParty(sql::Executor &ex, AppDatabase &db, const PartiesChanges &values, std::optional<int64_t> id)
{
    // The order matters: the row has to be written first, since the opening is posted for its id,
    // and a new party has an id only after the insert. The row is read back last, so the caller
    // gets what the table now holds rather than the values passed in.
    return sql::transaction(ex, [&] {
        int64_t savedId = 0;
        if (id) {
            db.parties().updateById(ex, values, *id);
            savedId = *id;
        } else {
            savedId = db.parties().insert(ex, values);
        }
        postPartyOpening(ex, db, savedId);
        auto saved = db.parties().byId(ex, savedId);
        // Also catches an update whose id matches no party, since there is then no row to read
        // back.
        if (!saved)
            throw std::runtime_error("The party was not found after saving.");
        return *saved;
    });
}

// ---- worker wrappers

QFuture<double> partyBalance(AppDatabase &db, int64_t partyId)
{
    // Passing the executor first selects the overload that runs the query, so this does not call
    // itself. The id is copied into the lambda, but the database is held by reference and must
    // outlive the queued work; the wrappers below follow the same pattern.
    return db.run([&db, partyId](sql::Executor &ex) { return partyBalance(ex, db, partyId); });
}

QFuture<double> partyBalanceAsOf(AppDatabase &db, int64_t partyId, const QDateTime &moment)
{
    return db.run([&db, partyId, moment](sql::Executor &ex) { return partyBalanceAsOf(ex, db, partyId, moment); });
}

QFuture<std::unordered_map<int64_t, double>> partyBalances(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return partyBalances(ex, db); });
}

QFuture<AccountLedger> partyLedgerPage(AppDatabase &db, int64_t partyId, const QDateTime &from,
                                       const QDateTime &to, std::optional<LedgerCursor> after, int limit)
{
    // Dates and cursor are captured by value, because the caller's objects may be gone by the time
    // the work runs.
    return db.run([&db, partyId, from, to, after, limit](sql::Executor &ex) {
        return partyLedgerPage(ex, db, partyId, from, to, after, limit);
    });
}

QFuture<AccountLedger> partyLedger(AppDatabase &db, int64_t partyId, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, partyId, from, to](sql::Executor &ex) { return partyLedger(ex, db, partyId, from, to); });
}

QFuture<std::vector<UnpaidSale>> unpaidSales(AppDatabase &db, int64_t partyId)
{
    return db.run([&db, partyId](sql::Executor &ex) { return unpaidSales(ex, db, partyId); });
}

QFuture<std::optional<Party>> partyById(AppDatabase &db, int64_t partyId)
{
    return db.run([&db, partyId](sql::Executor &ex) { return partyById(ex, db, partyId); });
}

QFuture<std::vector<Party>> allParties(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return allParties(ex, db); });
}

QFuture<QStringList> otherLedgerNames(AppDatabase &db, std::optional<int64_t> partyId, std::optional<int64_t> accountId)
{
    return db.run([partyId, accountId](sql::Executor &ex) { return otherLedgerNames(ex, partyId, accountId); });
}

QFuture<Party> saveParty(AppDatabase &db, const PartiesChanges &values, std::optional<int64_t> id)
{
    return db.run([&db, values, id](sql::Executor &ex) { return saveParty(ex, db, values, id); });
}

// ---- watched

sql::WatchHandle watchPartyList(AppDatabase &db, QObject *context, const QString &search,
                                std::function<void(const std::vector<PartyListRow> &)> onRows,
                                std::function<void(std::exception_ptr)> onError)
{
    // The search text is copied into the query, so it stays fixed for this watch; a new search
    // needs a new watch.
    return db.watch<std::vector<PartyListRow>>(
        context, [&db, search](sql::Executor &ex) { return partyList(ex, db, search); }, std::move(onRows),
        std::move(onError));
}

sql::WatchHandle watchReceivables(AppDatabase &db, QObject *context,
                                  std::function<void(const std::vector<PartyBalanceRow> &)> onRows,
                                  std::function<void(std::exception_ptr)> onError)
{
    return db.watch<std::vector<PartyBalanceRow>>(
        context, [&db](sql::Executor &ex) { return receivables(ex, db); }, std::move(onRows), std::move(onError));
}

sql::WatchHandle watchPayables(AppDatabase &db, QObject *context,
                               std::function<void(const std::vector<PartyBalanceRow> &)> onRows,
                               std::function<void(std::exception_ptr)> onError)
{
    return db.watch<std::vector<PartyBalanceRow>>(
        context, [&db](sql::Executor &ex) { return payables(ex, db); }, std::move(onRows), std::move(onError));
}

sql::WatchHandle watchPartyTotals(AppDatabase &db, QObject *context, std::function<void(const PartyTotals &)> onTotals,
                                  std::function<void(std::exception_ptr)> onError)
{
    return db.watch<PartyTotals>(
        context, [&db](sql::Executor &ex) { return partyTotals(ex, db); }, std::move(onTotals), std::move(onError));
}

sql::WatchHandle watchPartyBalance(AppDatabase &db, QObject *context, int64_t partyId,
                                   std::function<void(const double &)> onBalance,
                                   std::function<void(std::exception_ptr)> onError)
{
    // The query throws when the party does not exist, for instance once it has been deleted, so a
    // caller that may meet this should pass onError.
    return db.watch<double>(
        context, [&db, partyId](sql::Executor &ex) { return partyBalance(ex, db, partyId); }, std::move(onBalance),
        std::move(onError));
}

sql::WatchHandle watchPartyStatement(AppDatabase &db, QObject *context, int64_t partyId,
                                     std::function<void(const std::vector<Voucher> &)> onRows,
                                     std::function<void(std::exception_ptr)> onError)
{
    return db.watch<std::vector<Voucher>>(
        context, [&db, partyId](sql::Executor &ex) { return partyStatement(ex, db, partyId); }, std::move(onRows),
        std::move(onError));
}

namespace {

// Adds the whole total of each sale, paid or not. The end is exclusive, so a sale at exactly
// midnight counts for the new day only, and a day without sales gives 0 rather than NULL.
constexpr const char *kTodaySalesSql =
    "SELECT COALESCE(SUM(total), 0) FROM vouchers WHERE type = 'sale' AND status <> 'cancelled' AND date >= ? "
    "AND date < ?";

} // namespace

DashboardTotals dashboardTotals(sql::Executor &ex, const AppDatabase &, const QDateTime &dayStart,
                                const QDateTime &dayEnd)
{
    const auto [receivable, payable] = _keptReceivablePayable(ex);
    const double today =
        sql::realOf(ex.scalar(kTodaySalesSql, {sql::toEpochSeconds(dayStart), sql::toEpochSeconds(dayEnd)}));
    return {.payable = payable, .receivable = receivable, .todaySales = today};
}

sql::WatchHandle watchDashboardTotals(AppDatabase &db, QObject *context, const QDate &today,
                                      std::function<void(const DashboardTotals &)> onTotals,
                                      std::function<void(std::exception_ptr)> onError)
{
    // The end is the start of the next calendar day, not 24 hours later, so a day made shorter or
    // longer by a clock change is still covered exactly. Both bounds are worked out once, outside
    // the query, so a screen left open past midnight needs a new watch to show the new day.
    const QDateTime start = today.startOfDay(), end = today.addDays(1).startOfDay();
    return db.watch<DashboardTotals>(
        context, [&db, start, end](sql::Executor &ex) { return dashboardTotals(ex, db, start, end); },
        std::move(onTotals), std::move(onError));
}

std::vector<Party> searchParties(sql::Executor &ex, const AppDatabase &db, const QString &query)
{
    // The percent signs are joined on in SQL around the bound text. An empty query becomes "%%"
    // and so returns every named party.
    return db.parties().select(ex, "WHERE lower(\"name\") LIKE '%' || lower(?) || '%' ORDER BY \"name\", \"id\"",
                               {query});
}

sql::WatchHandle watchPartySearch(AppDatabase &db, QObject *context, const QString &query,
                                  std::function<void(const std::vector<Party> &)> onRows,
                                  std::function<void(std::exception_ptr)> onError)
{
    return db.watch<std::vector<Party>>(
        context, [&db, query](sql::Executor &ex) { return searchParties(ex, db, query); }, std::move(onRows),
        std::move(onError));
}

sql::WatchHandle watchLedgerChoices(AppDatabase &db, QObject *context,
                                    std::function<void(const LedgerChoices &)> onChoices,
                                    std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    return db.watch<LedgerChoices>(
        context,
        [source](sql::Executor &ex) {
            LedgerChoices choices{allAccounts(ex, *source), allParties(ex, *source)};
            // QString's "<" compares character codes, so "Zed" comes before "adam". Accounts with
            // the same name stay in the order allAccounts gave them, so they do not change places
            // between deliveries.
            std::stable_sort(choices.accounts.begin(), choices.accounts.end(),
                             [](const Account &a, const Account &b) { return a.name < b.name; });
            return choices;
        },
        std::move(onChoices), std::move(onError));
}

bool isInterStateParty(sql::Executor &ex, const AppDatabase &db, const std::optional<std::int64_t> &partyId)
{
    // Without a party there is no state to compare, so the supply counts as within the state; an
    // id that finds no row ends the same way below.
    if (!partyId)
        return false;
    const std::optional<Party> party = db.parties().byId(ex, *partyId);
    if (!party)
        return false;
    // The party's own GSTIN and state code come first, then those of the business from the
    // settings. The settings are read on each call, so a change to them takes effect at the next
    // one.
    const SupplyType supply =
        supplyTypeFor(party->gstin, party->stateCode, readSetting(ex, db, "gstin"), readSetting(ex, db, "state_code"));
    return supply == SupplyType::interState;
}

QFuture<bool> isInterStateParty(AppDatabase &db, const std::optional<std::int64_t> &partyId)
{
    return db.run([&db, partyId](sql::Executor &ex) { return isInterStateParty(ex, db, partyId); });
}
