#pragma once

#include "data/database/parties/party_queries.h"
#include "data/sql/watch_hub.h"
#include "data/tables/parties_table.h"

class AppDatabase;
namespace sql {
class Executor;
}

// The party's balance counting every voucher. Throws std::invalid_argument when no party has the id.
double partyBalance(sql::Executor &ex, const AppDatabase &db, int64_t partyId);
// The same, counting only vouchers dated strictly before `moment`.
double partyBalanceAsOf(sql::Executor &ex, const AppDatabase &db, int64_t partyId, const QDateTime &moment);
// Every party's balance in one grouped query (a party without vouchers has its opening balance).
std::unordered_map<int64_t, double> partyBalances(sql::Executor &ex, const AppDatabase &db);
// partyBalanceAsOf of every party in one grouped query over the vouchers dated strictly before `moment`.
std::unordered_map<int64_t, double> partyBalancesAsOf(sql::Executor &ex, const AppDatabase &db, const QDateTime &moment);

// The parties by name (as stored text: upper case before lower case) with their balances, in one query. A
// non-empty search keeps the names that contain it, without regard to ASCII case; "%" and "_" in it are
// matched as themselves.
std::vector<PartyListRow> partyList(sql::Executor &ex, const AppDatabase &db, const QString &search = {});

// The parties whose balance is above 0.005, and those whose balance is below −0.005 (as the positive amount
// owed), largest amount first.
std::vector<PartyBalanceRow> receivables(sql::Executor &ex, const AppDatabase &db);
std::vector<PartyBalanceRow> payables(sql::Executor &ex, const AppDatabase &db);
PartyTotals partyTotals(sql::Executor &ex, const AppDatabase &db);

// The ledger of the party's journal lines (whatever their account) over [from, to): `account` none, signed
// as an asset (positive: the party owes). Particulars are the line's note, else the entry's narration, else
// the reference. An unknown id gives an empty ledger.
AccountLedger partyLedger(sql::Executor &ex, const AppDatabase &db, int64_t partyId, const QDateTime &from,
                          const QDateTime &to);
// One page of the same ledger, as accountLedgerPage pages an account's (without the period's closing balance:
// `complete` tells whether the page reaches the period's end, and then its closing balance is the period's).
AccountLedger partyLedgerPage(sql::Executor &ex, const AppDatabase &db, int64_t partyId, const QDateTime &from,
                              const QDateTime &to, const std::optional<LedgerCursor> &after, int limit);

// The party's active sales with more than 0.005 due, oldest first.
std::vector<UnpaidSale> unpaidSales(sql::Executor &ex, const AppDatabase &db, int64_t partyId);

// Every voucher that names the party, of any status, except quotations, orders, delivery challans and goods
// received notes; newest first (date, then id).
std::vector<Voucher> partyStatement(sql::Executor &ex, const AppDatabase &db, int64_t partyId);

std::optional<Party> partyById(sql::Executor &ex, const AppDatabase &db, int64_t partyId);
// Every party, by name.
std::vector<Party> allParties(sql::Executor &ex, const AppDatabase &db);
// The names of every ledger but one (every party's and every account's, the one whose id is given of its kind left
// out): what a ledger's file name must be told apart from.
QStringList otherLedgerNames(sql::Executor &ex, std::optional<int64_t> partyId, std::optional<int64_t> accountId);

// Inserts (no id) or updates one party, posts its opening balance again and reads the row back, in one
// transaction. Throws sql::InvalidDataError for a value the table refuses.
Party saveParty(sql::Executor &ex, AppDatabase &db, const PartiesChanges &values,
                std::optional<int64_t> id = std::nullopt);

// Sales (not cancelled) dated in [dayStart, dayEnd), and the totals of every party's balance.
DashboardTotals dashboardTotals(sql::Executor &ex, const AppDatabase &db, const QDateTime &dayStart,
                                const QDateTime &dayEnd);

// The parties whose name, lower-cased by the database, matches "%" + the query lower-cased + "%" as a LIKE
// pattern (so "%" and "_" in the query match any run or any one character), by name. The query is bound.
std::vector<Party> searchParties(sql::Executor &ex, const AppDatabase &db, const QString &query);

// True when a supply to that saved party crosses states, by the party's GSTIN and state code against the
// settings "gstin" and "state_code". No id, or no such party, gives false.
bool isInterStateParty(sql::Executor &ex, const AppDatabase &db, const std::optional<std::int64_t> &partyId);
