#pragma once

#include "core/accounting/account_type.h"
#include "core/accounting/paise.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;

// The statements: trial balance, profit and loss, balance sheet and GST liability, all read from the journal.
// Dates are compared in their stored form (whole seconds); periods are half-open [start, end). Sums are gross,
// added in whole paise: exact sums of the stored amounts, rounded nowhere else unless a field says otherwise.

// One account of the trial balance: the gross sums of its lines counted.
struct TrialBalanceRow
{
    int64_t accountId = 0;
    QString code{};
    QString name{};
    AccountType type = AccountType::expense;
    QString groupName{}; // empty when the account has no group name
    double debit = 0;
    double credit = 0;
    bool operator==(const TrialBalanceRow &) const = default;
};

// One group of the rolled-up trial balance: the gross sums of its members.
struct TrialBalanceGroupRow
{
    AccountType type = AccountType::expense;
    QString groupName{}; // the type's label when the members have no group name
    double debit = 0;
    double credit = 0;
    bool operator==(const TrialBalanceGroupRow &) const = default;
};

// One account line of a statement, on the account's natural side.
struct PlRow
{
    int64_t accountId = 0;
    QString name{};
    QString groupName{};
    double amount = 0;
    bool operator==(const PlRow &) const = default;
};

struct ProfitAndLoss
{
    std::vector<PlRow> income{};
    std::vector<PlRow> expenses{};
    double totalIncome = 0;
    double totalExpenses = 0;
    double grossProfit = 0; // direct income − direct expenses + closing stock − opening stock
    double closingStock = 0;
    double systemClosingStock = 0;
    bool closingStockOverridden = false;
    double openingStock = 0; // the stock value at the period's start, by the closing stock's valuation

    // income − expenses + closing stock − opening stock, in paise.
    double netProfit() const
    {
        return fromPaise(toPaise(totalIncome) - toPaise(totalExpenses) + toPaise(closingStock) - toPaise(openingStock));
    }
    // netProfit ÷ income × 100; 0 when income is exactly zero.
    double netMarginPct() const;
    bool operator==(const ProfitAndLoss &) const = default;
};

struct BalanceSheet
{
    std::vector<PlRow> assets{};
    std::vector<PlRow> liabilities{};
    std::vector<PlRow> equity{};
    // Income less expenses since the books began, plus the stock in hand at the date less the items' opening
    // stock: the net profit of the profit and loss from the first entry to the date.
    double profit = 0;
    double totalAssets = 0;
    double totalLiabilities = 0;
    double totalEquity = 0; // equity rows plus profit

    double totalLiabilitiesAndEquity() const { return fromPaise(toPaise(totalLiabilities) + toPaise(totalEquity)); }
    // Assets less liabilities and equity, rounded to paise (halves away from zero).
    double difference() const;
    bool operator==(const BalanceSheet &) const = default;
};

struct GroupedPlRows
{
    QString groupName{};
    std::vector<PlRow> rows{};
    double total = 0;
    bool operator==(const GroupedPlRows &) const = default;
};

// Output tax owed (credit − debit) and input credit claimable (debit − credit) over a period, by system key.
struct GstLiability
{
    double outputCgst = 0;
    double outputSgst = 0;
    double outputIgst = 0;
    double inputCgst = 0;
    double inputSgst = 0;
    double inputIgst = 0;

    // Output less input; above zero is tax to pay, otherwise credit left over.
    double netPayable() const
    {
        return fromPaise((toPaise(outputCgst) + toPaise(outputSgst) + toPaise(outputIgst)) -
                         (toPaise(inputCgst) + toPaise(inputSgst) + toPaise(inputIgst)));
    }
    bool operator==(const GstLiability &) const = default;
};

// Groups by type and group name in first-seen order, skipping rows whose sums are both exactly zero.
std::vector<TrialBalanceGroupRow> rollUpTrialBalance(const std::vector<TrialBalanceRow> &rows);
// Groups by group name ("Other" when empty) in first-seen order, rows in input order.
std::vector<GroupedPlRows> groupPlRowsByGroup(const std::vector<PlRow> &rows);

// The same queries run on the database's worker, for the statement tabs.
[[nodiscard]] QFuture<std::vector<TrialBalanceRow>> trialBalance(AppDatabase &db, const std::optional<QDateTime> &asOf);
[[nodiscard]] QFuture<ProfitAndLoss> profitAndLoss(AppDatabase &db, const QDateTime &start, const QDateTime &end,
                                                   const std::optional<double> &closingStockOverride = std::nullopt);
[[nodiscard]] QFuture<BalanceSheet> balanceSheet(AppDatabase &db, const QDateTime &asOf);
[[nodiscard]] QFuture<GstLiability> gstLiability(AppDatabase &db, const QDateTime &start, const QDateTime &end);
