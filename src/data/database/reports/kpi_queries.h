#pragma once

#include "core/platform/watch_handle.h"
#include "core/reports/ageing.h"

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

// Figures over the books that the reports, the business health page and the home screen read.
//
// Every figure is read afresh on each call, over half-open windows [from, to) of stored dates, and nothing is
// rounded: sums are plain sums of the stored amounts and percentages unrounded reals. "Sales" are the vouchers
// of type "sale" that are not cancelled. The ageing alone sets a party's receipts, payments, returns and opening
// balance against its bills (oldest first); the other figures never do. The ageing's rows and buckets are
// core/reports/ageing.h's.

// What the ageing leaves open on one bill or return: in whole paise, and its date as stored (seconds).
struct OpenBill
{
    int64_t duePaise = 0;
    int64_t seconds = 0;
    bool operator==(const OpenBill &) const = default;
};

struct ProfitSnapshot
{
    double revenue = 0; // taxable value of the window's sales
    double cogs = 0;    // their base quantities at the items' present purchase prices
    double opex = 0;    // debit − credit of every expense account but purchases, from the journal

    double netProfit() const { return revenue - cogs - opex; }
    double grossMarginPct() const { return revenue == 0 ? 0 : (revenue - cogs) / revenue * 100; }
    double netMarginPct() const { return revenue == 0 ? 0 : (revenue - cogs - opex) / revenue * 100; }
    bool operator==(const ProfitSnapshot &) const = default;
};

// One entry of a ranked list: an item or a party, the figure it is ranked by, and a second figure (margin
// percent, bill count or quantity, by list).
struct NamedAmount
{
    QString name;
    double amount = 0;
    double secondary = 0;
    bool operator==(const NamedAmount &) const = default;
};

// All-time balances: cash; bank, the bank system account with every account flagged as a bank account;
// debtors; creditors as credit − debit, so money owed is positive.
struct CashPosition
{
    double cash = 0;
    double bank = 0;
    double debtors = 0;
    double creditors = 0;

    double workingCapital() const { return cash + bank + debtors - creditors; }
    bool operator==(const CashPosition &) const = default;
};

// One calendar day of sales, dated at its local midnight.
struct DayPoint
{
    QDateTime date;
    double total = 0;
    int bills = 0;
    bool operator==(const DayPoint &) const = default;
};

// The limits of the ranked lists and the margin floor, bound as values.
inline constexpr int kTopLimit = 5;
inline constexpr int kDeadStockLimit = 10;
inline constexpr double kMarginFloor = 500;

// The figures on the database's worker, for screens; "now" is the moment the screen reads them at.
[[nodiscard]] QFuture<std::vector<AgeingRow>> receivableAgeingRows(AppDatabase &db, const QDateTime &now);
[[nodiscard]] QFuture<std::vector<AgeingRow>> payableAgeingRows(AppDatabase &db, const QDateTime &now);
// The receivables' ageing at `now` in four buckets (bucketizeAgeing).
[[nodiscard]] QFuture<std::vector<AgeingBucket>> receivableAgeing(AppDatabase &db, const QDateTime &now,
                                                                  std::vector<int> bucketDays = {30, 60, 90});
[[nodiscard]] QFuture<ProfitSnapshot> profitSnapshot(AppDatabase &db, const QDateTime &from, const QDateTime &to);
[[nodiscard]] QFuture<std::vector<NamedAmount>> topItemsByProfit(AppDatabase &db, const QDateTime &from,
                                                                 const QDateTime &to);
[[nodiscard]] QFuture<std::vector<NamedAmount>> topItemsByMargin(AppDatabase &db, const QDateTime &from,
                                                                 const QDateTime &to);
[[nodiscard]] QFuture<CashPosition> cashPosition(AppDatabase &db);
[[nodiscard]] QFuture<std::optional<double>> collectionRate(AppDatabase &db, const QDateTime &from,
                                                            const QDateTime &to);
[[nodiscard]] QFuture<std::optional<double>> daysSalesOutstanding(AppDatabase &db, const QDateTime &from,
                                                                  const QDateTime &to);
[[nodiscard]] QFuture<std::vector<NamedAmount>> deadStock(AppDatabase &db, const QDateTime &since);
[[nodiscard]] QFuture<std::vector<NamedAmount>> topCustomers(AppDatabase &db, const QDateTime &from,
                                                             const QDateTime &to);
[[nodiscard]] QFuture<std::vector<DayPoint>> dailySales(AppDatabase &db, const QDateTime &from, const QDateTime &to);
[[nodiscard]] QFuture<double> salesTotal(AppDatabase &db, const QDateTime &from, const QDateTime &to);
[[nodiscard]] QFuture<int64_t> invoicesMissingGstin(AppDatabase &db, const QDateTime &from, const QDateTime &to);

// Watches the sales total of [from, to) (salesTotal): read at once and again after every write to
// what it read.
sql::WatchHandle watchSalesTotal(AppDatabase &db, QObject *context, const QDateTime &from, const QDateTime &to,
                                 std::function<void(double)> onTotal, std::function<void(std::exception_ptr)> onError);

// Watches the cash position (cashPosition): read at once and again after every write to what it read,
// the accounts (one added, edited or given an opening balance) and the day totals the journal keeps (any posting).
sql::WatchHandle watchCashPosition(AppDatabase &db, QObject *context,
                                   std::function<void(const CashPosition &)> onPosition,
                                   std::function<void(std::exception_ptr)> onError);
