#include "data/database/reports/statement_queries_worker.h"

#include "core/accounting/system_keys.h"
#include "core/format/money.h"
#include "data/database/store/app_database.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/store/kept/day_totals.h"
#include "data/sql/column.h"

#include <QHash>

#include <cmath>

#include <utility>

namespace {

// The trial balance, profit and loss, balance sheet and GST liability read every account (a few hundred rows)
// and the sums of its lines from the day totals (whole days) and the journal (the part of a day at either end of
// the period), in paise, and put them together in code.
constexpr const char *kAccountsSql = "SELECT id, code, name, type, group_name FROM accounts ORDER BY code";
constexpr const char *kIncomeAndExpenseAccountsSql =
    "SELECT id, code, name, type, group_name FROM accounts WHERE type IN ('income', 'expense') ORDER BY code";
constexpr const char *kGstAccountsSql =
    "SELECT id, system_key FROM accounts WHERE system_key IN "
    "('output_cgst', 'output_sgst', 'output_igst', 'input_cgst', 'input_sgst', 'input_igst')";

QString _groupName(sql::Statement &st, int column)
{
    return st.isNull(column) ? QString() : st.text(column);
}

double _sum(const std::vector<PlRow> &rows)
{
    return paiseSum(rows, [](const PlRow &row) { return row.amount; });
}

} // namespace

double ProfitAndLoss::netMarginPct() const
{
    if (totalIncome == 0)
        return 0;
    return netProfit() / totalIncome * 100;
}

double BalanceSheet::difference() const
{
    return r2(totalAssets - totalLiabilitiesAndEquity());
}

namespace {

// Every account's sums of the lines dated before asOf (every line when it is absent).
AccountPaiseMap _sumsBefore(sql::Executor &ex, const std::optional<QDateTime> &asOf)
{
    requireDayTotals(ex);
    return accountSumsBetween(ex, std::nullopt,
                              asOf ? std::optional<int64_t>(sql::toEpochSeconds(*asOf)) : std::nullopt);
}

// The id of the account with a system key, or 0 when the chart has none.
int64_t _systemAccountId(sql::Executor &ex, const char *key)
{
    const auto row = ex.selectOne("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)});
    return row ? std::get<int64_t>(row->at(0)) : 0;
}

// Every account's sums of the lines dated in [start, end).
AccountPaiseMap _sumsBetween(sql::Executor &ex, const QDateTime &start, const QDateTime &end)
{
    requireDayTotals(ex);
    return accountSumsBetween(ex, sql::toEpochSeconds(start), sql::toEpochSeconds(end));
}

} // namespace

std::vector<TrialBalanceRow> trialBalance(sql::Executor &ex, const AppDatabase &, const std::optional<QDateTime> &asOf)
{
    const AccountPaiseMap sums = _sumsBefore(ex, asOf);
    std::vector<TrialBalanceRow> rows;
    ex.forEachRow(kAccountsSql, {}, [&](sql::Statement &st) {
        const int64_t id = st.int64(0);
        const AccountPaise s = sums.value(id);
        rows.push_back({id, st.text(1), st.text(2), accountTypeFrom(st.text(3)), _groupName(st, 4), s.debitAmount(),
                        s.creditAmount()});
    });
    return rows;
}

double itemsClosingStock(sql::Executor &ex, const AppDatabase &db, const QDateTime &end)
{
    return stockValueAsOf(ex, db, end.toLocalTime().date());
}

ProfitAndLoss profitAndLoss(sql::Executor &ex, const AppDatabase &db, const QDateTime &start, const QDateTime &end,
                            const std::optional<double> &closingStockOverride, const ClosingStockValue &stockValue)
{
    ProfitAndLoss pl;
    const AccountPaiseMap sums = _sumsBetween(ex, start, end);
    ex.forEachRow(kIncomeAndExpenseAccountsSql, {}, [&](sql::Statement &st) {
        const auto moved = sums.constFind(st.int64(0));
        // The statement leaves out an account whose debits equal its credits over the period.
        if (moved == sums.cend() || moved->debit == moved->credit)
            return;
        const bool income = accountTypeFrom(st.text(3)) == AccountType::income;
        const int64_t natural = income ? moved->credit - moved->debit : moved->debit - moved->credit;
        PlRow row{st.int64(0), st.text(2), _groupName(st, 4), double(natural) / 100.0};
        (income ? pl.income : pl.expenses).push_back(std::move(row));
    });

    const auto direct = [](const std::vector<PlRow> &rows) {
        PaiseSum total;
        for (const PlRow &row : rows) {
            if (row.groupName.startsWith(QStringLiteral("Direct"), Qt::CaseSensitive))
                total += row.amount;
        }
        return total.paise();
    };
    // The opening stock is valued as the closing stock is, so a period's profit and the next period's agree on
    // the stock they hand over. A manual closing figure leaves the opening figure alone.
    pl.openingStock = stockValue ? stockValue(ex, db, start) : 0.0;
    pl.systemClosingStock = stockValue ? stockValue(ex, db, end) : 0.0;
    pl.closingStockOverridden = closingStockOverride.has_value();
    pl.closingStock = closingStockOverride.value_or(pl.systemClosingStock);
    pl.totalIncome = _sum(pl.income);
    pl.totalExpenses = _sum(pl.expenses);
    pl.grossProfit = fromPaise(direct(pl.income) - direct(pl.expenses) + toPaise(pl.closingStock) -
                               toPaise(pl.openingStock));
    return pl;
}

BalanceSheet balanceSheet(sql::Executor &ex, const AppDatabase &db, const QDateTime &asOf)
{
    // Stock is never posted: purchases and sales go to income and expense accounts. What the items hold at the
    // date is an asset and enters the profit (as the profit and loss's closing stock does); what they held
    // before any voucher came in as capital, and leaves the profit (as the first period's opening stock does).
    // Both sides grow by the same difference, so the sheet still balances.
    const double stockInHand = itemsClosingStock(ex, db, asOf);
    const double broughtIn = openingStockValue(ex, db);
    BalanceSheet sheet;
    int64_t profit = toPaise(stockInHand) - toPaise(broughtIn); // in paise, as every balance here
    const int64_t stockAccount = _systemAccountId(ex, SystemKey::stock);
    const int64_t capitalAccount = _systemAccountId(ex, SystemKey::capital);
    bool stockPlaced = false, capitalPlaced = false;
    for (const TrialBalanceRow &row : trialBalance(ex, db, asOf)) {
        const bool debitSide = row.type == AccountType::asset || row.type == AccountType::expense;
        const int64_t net = toPaise(row.debit) - toPaise(row.credit);
        int64_t balance = debitSide ? net : -net;
        if (row.accountId == stockAccount && row.type == AccountType::asset) {
            balance += toPaise(stockInHand);
            stockPlaced = true;
        } else if (row.accountId == capitalAccount && row.type == AccountType::equity) {
            balance += toPaise(broughtIn);
            capitalPlaced = true;
        }
        switch (row.type) {
        case AccountType::income:
            profit += balance;
            continue;
        case AccountType::expense:
            profit -= balance;
            continue;
        default:
            break;
        }
        if (balance == 0)
            continue;
        PlRow line{row.accountId, row.name, row.groupName, fromPaise(balance)};
        if (row.type == AccountType::asset)
            sheet.assets.push_back(std::move(line));
        else if (row.type == AccountType::liability)
            sheet.liabilities.push_back(std::move(line));
        else
            sheet.equity.push_back(std::move(line));
    }
    // Books without a stock or capital account still show the figures, on rows of their own.
    if (!stockPlaced && stockInHand != 0)
        sheet.assets.push_back({0, QStringLiteral("Stock in Hand"), QStringLiteral("Current Assets"), stockInHand});
    if (!capitalPlaced && broughtIn != 0)
        sheet.equity.push_back({0, QStringLiteral("Opening stock"), QStringLiteral("Capital"), broughtIn});
    sheet.profit = fromPaise(profit);
    sheet.totalAssets = _sum(sheet.assets);
    sheet.totalLiabilities = _sum(sheet.liabilities);
    sheet.totalEquity = fromPaise(toPaise(_sum(sheet.equity)) + profit);
    return sheet;
}

GstLiability gstLiability(sql::Executor &ex, const AppDatabase &, const QDateTime &start, const QDateTime &end)
{
    const AccountPaiseMap sums = _sumsBetween(ex, start, end);
    QHash<QString, int64_t> net; // credit less debit, in paise, by system key
    ex.forEachRow(kGstAccountsSql, {}, [&](sql::Statement &st) {
        const AccountPaise s = sums.value(st.int64(0));
        net[st.text(1)] += s.credit - s.debit;
    });
    const auto of = [&](const char *key) { return double(net.value(QString::fromLatin1(key), 0)) / 100.0; };
    GstLiability g;
    g.outputCgst = of(SystemKey::outputCgst);
    g.outputSgst = of(SystemKey::outputSgst);
    g.outputIgst = of(SystemKey::outputIgst);
    g.inputCgst = -of(SystemKey::inputCgst);
    g.inputSgst = -of(SystemKey::inputSgst);
    g.inputIgst = -of(SystemKey::inputIgst);
    return g;
}

std::vector<TrialBalanceGroupRow> rollUpTrialBalance(const std::vector<TrialBalanceRow> &rows)
{
    std::vector<TrialBalanceGroupRow> groups;
    std::vector<std::pair<PaiseSum, PaiseSum>> sums; // each group's debits and credits
    QHash<QString, size_t> indexByKey;
    for (const TrialBalanceRow &row : rows) {
        if (row.debit == 0 && row.credit == 0)
            continue;
        const QString name = row.groupName.isEmpty() ? accountTypeLabel(row.type) : row.groupName;
        const QString key = accountTypeName(row.type) + QLatin1Char('|') + name;
        const auto found = indexByKey.constFind(key);
        size_t at = 0;
        if (found == indexByKey.cend()) {
            at = groups.size();
            indexByKey.insert(key, at);
            groups.push_back({row.type, name, 0, 0});
            sums.emplace_back();
        } else {
            at = *found;
        }
        sums[at].first += row.debit;
        sums[at].second += row.credit;
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].debit = sums[i].first.amount();
        groups[i].credit = sums[i].second.amount();
    }
    return groups;
}

std::vector<GroupedPlRows> groupPlRowsByGroup(const std::vector<PlRow> &rows)
{
    std::vector<GroupedPlRows> groups;
    QHash<QString, size_t> indexByName;
    for (const PlRow &row : rows) {
        const QString name = row.groupName.isEmpty() ? QStringLiteral("Other") : row.groupName;
        const auto found = indexByName.constFind(name);
        size_t at = 0;
        if (found == indexByName.cend()) {
            at = groups.size();
            indexByName.insert(name, at);
            groups.push_back({name, {}, 0});
        } else {
            at = *found;
        }
        groups[at].rows.push_back(row);
    }
    for (GroupedPlRows &group : groups)
        group.total = _sum(group.rows);
    return groups;
}

QFuture<std::vector<TrialBalanceRow>> trialBalance(AppDatabase &db, const std::optional<QDateTime> &asOf)
{
    return db.run([&db, asOf](sql::Executor &ex) { return trialBalance(ex, db, asOf); });
}

QFuture<ProfitAndLoss> profitAndLoss(AppDatabase &db, const QDateTime &start, const QDateTime &end,
                                     const std::optional<double> &closingStockOverride, ClosingStockValue stockValue)
{
    return db.run([&db, start, end, closingStockOverride, stockValue = std::move(stockValue)](sql::Executor &ex) {
        return profitAndLoss(ex, db, start, end, closingStockOverride, stockValue);
    });
}

QFuture<ProfitAndLoss> profitAndLoss(AppDatabase &db, const QDateTime &start, const QDateTime &end,
                                     const std::optional<double> &closingStockOverride)
{
    return profitAndLoss(db, start, end, closingStockOverride, itemsClosingStock);
}

QFuture<BalanceSheet> balanceSheet(AppDatabase &db, const QDateTime &asOf)
{
    return db.run([&db, asOf](sql::Executor &ex) { return balanceSheet(ex, db, asOf); });
}

QFuture<GstLiability> gstLiability(AppDatabase &db, const QDateTime &start, const QDateTime &end)
{
    return db.run([&db, start, end](sql::Executor &ex) { return gstLiability(ex, db, start, end); });
}
