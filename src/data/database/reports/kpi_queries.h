#pragma once

#include "data/database/vouchers/voucher_queries.h"
#include "data/sql/watch_hub.h"
#include "data/tables/voucher_credit_adjustments_table.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class Clock;

// Figures over the books that the forms, the reports, the business health page and the home screen read.

// The sale's sales-return credit, or none. Throws when the sale has more than one (never left by
// setSaleCreditAdjustment).
std::optional<VoucherCreditAdjustment> saleCreditAdjustment(sql::Executor &ex, const AppDatabase &db,
                                                            int64_t saleVoucherId);
// The party's sales returns with credit left, by date: credit applied by cancelled sales counts as free, and
// the sale being edited sees its own credit as free.
std::vector<OutstandingReturnRow> outstandingSalesReturns(sql::Executor &ex, const AppDatabase &db, int64_t partyId,
                                                          std::optional<int64_t> editedSaleId = {});
// The unpaid amount of one sale or purchase: its total less what was paid on it and less what its active
// returns carry net of their own payments. None for other types, a missing voucher, a bill without a party,
// a bill dated after `now`, or half a paisa or less due.
std::optional<double> invoiceOutstanding(sql::Executor &ex, const AppDatabase &db, int64_t voucherId,
                                         const QDateTime &now);

[[nodiscard]] QFuture<std::optional<VoucherCreditAdjustment>> saleCreditAdjustment(AppDatabase &db,
                                                                                   int64_t saleVoucherId);
[[nodiscard]] QFuture<std::vector<OutstandingReturnRow>> outstandingSalesReturns(
    AppDatabase &db, int64_t partyId, std::optional<int64_t> editedSaleId = {});
[[nodiscard]] QFuture<std::optional<double>> invoiceOutstanding(AppDatabase &db, int64_t voucherId,
                                                                const QDateTime &now);

// ---- Ageing and business indicators
//
// Every figure below is read afresh on each call, over half-open windows [from, to) of stored dates, and
// nothing is rounded: sums are plain sums of the stored amounts and percentages unrounded reals. "Sales" are
// the vouchers of type "sale" that are not cancelled. The ageing alone sets a party's receipts, payments,
// returns and opening balance against its bills (oldest first); the other figures never do.

// One unpaid sale or purchase (or another voucher that raised what is owed on the schedule's side), or a
// party's opening balance on that side (voucher 0, reference "Opening balance", dated when the party was added).
struct AgeingRow
{
    int64_t voucherId = 0;
    int64_t partyId = 0;
    QString partyName;
    QString reference; // the document number when stored and not empty, else "#" and the number
    QDateTime date;
    double due = 0; // what is still open once the party's credits are applied oldest first; above 0.005
    bool operator==(const AgeingRow &) const = default;
};

// What the ageing leaves open on one bill: in whole paise, and the bill's date as stored (seconds).
struct OpenBill
{
    int64_t duePaise = 0;
    int64_t seconds = 0;
    bool operator==(const OpenBill &) const = default;
};

// One age bucket: "0-30 days", "31-60 days", "61-90 days", "90+ days" with the default limits.
struct AgeingBucket
{
    QString label;
    double amount = 0;
    int count = 0;
    bool operator==(const AgeingBucket &) const = default;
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

// The report queries of the reports screen, the business health page and the home screen. The static
// functions run on the database's worker; the members run them there for screens and take "now" from the
// clock at the moment of the call.
class KpiQueries
{
public:
    // The limits of the ranked lists and the margin floor, bound as values.
    static constexpr int kTopLimit = 5;
    static constexpr int kDeadStockLimit = 10;
    static constexpr double kMarginFloor = 500;

    KpiQueries(AppDatabase &db, const Clock &clock) : m_db(db), m_clock(clock) {}

    // The bills dated before `now` that are not cancelled, have a party and more than 0.005 due; any order.
    static std::vector<AgeingRow> receivableAgeingRows(sql::Executor &ex, const AppDatabase &db, const QDateTime &now);
    static std::vector<AgeingRow> payableAgeingRows(sql::Executor &ex, const AppDatabase &db, const QDateTime &now);
    static std::vector<AgeingRow> _ageingRows(sql::Executor &ex, const AppDatabase &db, const QString &returnType,
                                              const QString &billType, const QDateTime &now);
    // The bills of `billType` ("sale" or "purchase") that the ageing at `now` leaves open, by voucher id, each
    // with what is still open on it as the ageing allocates the party's credits (its rows' dues, in paise). A
    // bill of a party that is not listed is settled in full; the registers' amounts paid read this.
    static std::unordered_map<int64_t, OpenBill> openBills(sql::Executor &ex, const AppDatabase &db,
                                                           const QString &billType, const QDateTime &now);
    // Four buckets, youngest first, by whole 24-hour ages at `now`: age ≤ d0, ≤ d1, ≤ d2, above d2. A list of
    // limits without exactly three entries counts as 30, 60, 90.
    static std::vector<AgeingBucket> bucketizeAgeing(const std::vector<AgeingRow> &rows,
                                                     const std::vector<int> &bucketDays, const QDateTime &now);
    // Whole 24-hour periods from `date` to `now`.
    static qint64 ageInDays(const QDateTime &date, const QDateTime &now);

    static ProfitSnapshot profitSnapshot(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                         const QDateTime &to);
    static std::vector<NamedAmount> topItemsByProfit(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                                     const QDateTime &to);
    // Only items with at least ₹500 of taxable sales in the window, by profit ÷ revenue.
    static std::vector<NamedAmount> topItemsByMargin(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                                     const QDateTime &to);
    static CashPosition cashPosition(sql::Executor &ex, const AppDatabase &db);
    // Paid on the vouchers ÷ billed × 100; none when nothing was billed.
    static std::optional<double> collectionRate(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                                const QDateTime &to);
    // The debtors balance ÷ the window's average daily sales (days clamped to 1..3650); none without sales.
    static std::optional<double> daysSalesOutstanding(sql::Executor &ex, const AppDatabase &db,
                                                      const QDateTime &from, const QDateTime &to);
    // Items with stock above 0 and no sale dated on or after `since`, by stock value.
    static std::vector<NamedAmount> deadStock(sql::Executor &ex, const AppDatabase &db, const QDateTime &since);
    static std::vector<NamedAmount> topCustomers(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                                 const QDateTime &to);
    // One point per calendar day from the day of `from` up to, not including, the day of `to`.
    static std::vector<DayPoint> dailySales(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                            const QDateTime &to);
    static double salesTotal(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to);
    // Sales with a party whose GSTIN is missing or empty.
    static int64_t invoicesMissingGstin(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                        const QDateTime &to);

    [[nodiscard]] QFuture<std::vector<AgeingRow>> receivableAgeingRows() const;
    [[nodiscard]] QFuture<std::vector<AgeingRow>> payableAgeingRows() const;
    std::vector<AgeingBucket> bucketizeAgeing(const std::vector<AgeingRow> &rows,
                                              const std::vector<int> &bucketDays) const;
    [[nodiscard]] QFuture<std::vector<AgeingBucket>> receivableAgeing(std::vector<int> bucketDays = {30, 60, 90}) const;
    [[nodiscard]] QFuture<ProfitSnapshot> profitSnapshot(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<std::vector<NamedAmount>> topItemsByProfit(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<std::vector<NamedAmount>> topItemsByMargin(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<CashPosition> cashPosition() const;
    [[nodiscard]] QFuture<std::optional<double>> collectionRate(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<std::optional<double>> daysSalesOutstanding(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<std::vector<NamedAmount>> deadStock(const QDateTime &since) const;
    [[nodiscard]] QFuture<std::vector<NamedAmount>> topCustomers(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<std::vector<DayPoint>> dailySales(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<double> salesTotal(const QDateTime &from, const QDateTime &to) const;
    [[nodiscard]] QFuture<int64_t> invoicesMissingGstin(const QDateTime &from, const QDateTime &to) const;

private:
    AppDatabase &m_db;
    const Clock &m_clock;
};

// Watches the sales total of [from, to) (KpiQueries::salesTotal): read at once and again after every write to
// what it read.
sql::WatchHandle watchSalesTotal(AppDatabase &db, QObject *context, const QDateTime &from, const QDateTime &to,
                                 std::function<void(double)> onTotal, std::function<void(std::exception_ptr)> onError);

// Watches the cash position (KpiQueries::cashPosition): read at once and again after every write to what it read,
// the accounts (one added, edited or given an opening balance) and the day totals the journal keeps (any posting).
sql::WatchHandle watchCashPosition(AppDatabase &db, QObject *context,
                                   std::function<void(const CashPosition &)> onPosition,
                                   std::function<void(std::exception_ptr)> onError);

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
