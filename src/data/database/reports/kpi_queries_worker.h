#pragma once

#include "data/database/reports/kpi_queries.h"
#include "data/sql/watch_hub.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The bills dated up to `now` (its second included) that are not cancelled, have a party and more than 0.005 due,
// and the parts of parties' opening balances left open, dated as their ledgers date them; any order.
std::vector<AgeingRow> receivableAgeingRows(sql::Executor &ex, const AppDatabase &db, const QDateTime &now);
std::vector<AgeingRow> payableAgeingRows(sql::Executor &ex, const AppDatabase &db, const QDateTime &now);
// The same for the returns of `returnType` set against the bills of `billType`.
std::vector<AgeingRow> ageingRows(sql::Executor &ex, const AppDatabase &db, const QString &returnType,
                                  const QString &billType, const QDateTime &now);
// The vouchers of `type` that the ageing at `now` leaves open, by voucher id, each with what is still open on it as
// the ageing allocates the party's credits (its rows' dues, in paise): sales in the receivables, purchases in the
// payables; a sales return in the payables (what the business still owes the customer back), a purchase return
// in the receivables. A voucher of a party that is not listed is settled in full (a return set against a bill
// is); the registers' amounts paid read this.
std::unordered_map<int64_t, OpenBill> openDues(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                               const QDateTime &now);
// The same, for the vouchers of the listed parties only (each party's allocation is its own): what one page of a
// register needs.
std::unordered_map<int64_t, OpenBill> openDues(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                               const QDateTime &now, const std::unordered_set<int64_t> &parties);

ProfitSnapshot profitSnapshot(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to);
std::vector<NamedAmount> topItemsByProfit(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                          const QDateTime &to);
// Only items with at least ₹500 of taxable sales in the window, by profit ÷ revenue.
std::vector<NamedAmount> topItemsByMargin(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                          const QDateTime &to);
CashPosition cashPosition(sql::Executor &ex, const AppDatabase &db);
// Paid on the vouchers ÷ billed × 100; none when nothing was billed.
std::optional<double> collectionRate(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                     const QDateTime &to);
// The debtors balance ÷ the window's average daily sales (days clamped to 1..3650); none without sales.
std::optional<double> daysSalesOutstanding(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                           const QDateTime &to);
// At most 10 items with stock above 0 and no sale dated on or after `since`, by stock value: the stock the items
// list shows (stockSummary, by the one movement rule) valued as the closing stock is (itemStockValue).
std::vector<NamedAmount> deadStock(sql::Executor &ex, const AppDatabase &db, const QDateTime &since);
std::vector<NamedAmount> topCustomers(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                      const QDateTime &to);
// One point per calendar day from the day of `from` up to, not including, the day of `to`.
std::vector<DayPoint> dailySales(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to);
double salesTotal(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to);
// Sales with a party whose GSTIN is missing or empty.
int64_t invoicesMissingGstin(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to);

// The statements, for the benchmark.
namespace kpisql {
extern const char *const kAgeingRows;
extern const char *const kAgeingParties;
extern const char *const kAgeingPartyBills;
extern const char *const kProfitSnapshot;
extern const char *const kItemPrices;
extern const char *const kOpexAccounts;
extern const char *const kCashAccounts;
extern const char *const kDailySales;
} // namespace kpisql
