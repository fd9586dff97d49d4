#include "data/database/statement_queries.h"

#include "core/accounting/system_keys.h"
#include "core/format/money.h"
#include "data/database/app_database.h"
#include "data/database/stock_queries.h"
#include "data/sql/column.h"

#include <QHash>

#include <cmath>

#include <utility>

namespace {

// Each statement sums the journal lines by account first and only then joins the small accounts table to the
// sums: joining every account to the lines and grouping the join makes SQLite walk the lines once per account.

// The trial balance reads every account, then the sums of its lines, and puts them together in code (accounts in
// code order, an account without lines at 0 and 0). The sums come from one of three shapes:
// - no date: every line, grouped, from the covering index (account, debit, credit, entry) alone;
// - a date near the end of the books: every line less the lines of the entries dated on or after it, which the
//   entries' date index finds (few for a recent date); an account whose lines all fall after the date is set
//   to exactly 0 by counting them, so float subtraction never leaves a trace;
// - an earlier date: the lines of the entries dated before it, through the date index.
constexpr const char *kAccountsSql = "SELECT id, code, name, type, group_name FROM accounts ORDER BY code";
constexpr const char *kAllSumsSql =
    "SELECT account_id, SUM(debit), SUM(credit), COUNT(*) FROM journal_lines GROUP BY account_id";
constexpr const char *kLaterSumsSql =
    "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit), COUNT(*) "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date >= ? GROUP BY jl.account_id";
constexpr const char *kEarlierSumsSql =
    "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit), COUNT(*) "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date < ? GROUP BY jl.account_id";
// How many entries are dated on or after a date, counted only up to a limit (the index walk stops there).
constexpr const char *kLaterEntriesSql =
    "SELECT COUNT(*) FROM (SELECT 1 FROM journal_entries WHERE date >= ? LIMIT ?)";

// The income and expense accounts' sums over the period, driven by the entries' date index, without the
// accounts that have no movement. The unary + keeps the account index out of the period's scan.
constexpr const char *kProfitAndLossSql =
    "SELECT a.id, a.code, a.name, a.type, a.group_name, s.dr, s.cr FROM ("
    "SELECT jl.account_id AS account_id, SUM(jl.debit) AS dr, SUM(jl.credit) AS cr "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date >= ? AND je.date < ? "
    "AND +jl.account_id IN (SELECT id FROM accounts WHERE type IN ('income', 'expense')) "
    "GROUP BY jl.account_id"
    ") s JOIN accounts a ON a.id = s.account_id "
    "WHERE s.dr <> 0 OR s.cr <> 0 "
    "ORDER BY a.code";

// Credit less debit of the six GST accounts over the period, by system key.
constexpr const char *kGstLiabilitySql =
    "SELECT a.system_key AS k, COALESCE(SUM(s.net), 0) AS net FROM ("
    "SELECT jl.account_id AS account_id, SUM(jl.credit - jl.debit) AS net "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date >= ? AND je.date < ? "
    "AND +jl.account_id IN (SELECT id FROM accounts WHERE system_key IN "
    "('output_cgst', 'output_sgst', 'output_igst', 'input_cgst', 'input_sgst', 'input_igst')) "
    "GROUP BY jl.account_id"
    ") s JOIN accounts a ON a.id = s.account_id "
    "GROUP BY a.system_key";

QString _groupName(sql::Statement &st, int column)
{
    return st.isNull(column) ? QString() : st.text(column);
}

double _sum(const std::vector<PlRow> &rows)
{
    double total = 0;
    for (const PlRow &row : rows)
        total += row.amount;
    return total;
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

struct AccountSums
{
    double debit = 0;
    double credit = 0;
    int64_t lines = 0;
};

using SumsByAccount = QHash<int64_t, AccountSums>;

void _readSums(sql::Executor &ex, const char *sqlText, const sql::SqlArgs &args, SumsByAccount &into)
{
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        into.insert(st.int64(0), {st.real(1), st.real(2), st.int64(3)});
    });
}

// The id of the account with a system key, or 0 when the chart has none.
int64_t _systemAccountId(sql::Executor &ex, const char *key)
{
    const auto row = ex.selectOne("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)});
    return row ? std::get<int64_t>(row->at(0)) : 0;
}

// Float noise left by taking one sum from another (a paisa is 0.01; nothing posted is near 1e-7).
double _clean(double value)
{
    return std::abs(value) < 1e-7 ? 0.0 : value;
}

SumsByAccount _sumsBefore(sql::Executor &ex, const std::optional<QDateTime> &asOf)
{
    SumsByAccount sums;
    if (!asOf) {
        _readSums(ex, kAllSumsSql, {}, sums);
        return sums;
    }
    const int64_t date = sql::toEpochSeconds(*asOf);
    // Subtraction pays while the later entries are fewer than about a third of the book's entries.
    const int64_t entries = std::get<int64_t>(ex.scalar("SELECT COALESCE(MAX(id), 0) FROM journal_entries"));
    const int64_t limit = entries / 3 + 1;
    const int64_t later = std::get<int64_t>(ex.scalar(kLaterEntriesSql, {date, limit}));
    if (later >= limit) {
        _readSums(ex, kEarlierSumsSql, {date}, sums);
        return sums;
    }
    _readSums(ex, kAllSumsSql, {}, sums);
    if (later == 0)
        return sums;
    SumsByAccount after;
    _readSums(ex, kLaterSumsSql, {date}, after);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        AccountSums &s = sums[it.key()];
        if (s.lines == it->lines) {
            s = {};
            continue;
        }
        s.debit = _clean(s.debit - it->debit);
        s.credit = _clean(s.credit - it->credit);
        s.lines -= it->lines;
    }
    return sums;
}

} // namespace

std::vector<TrialBalanceRow> trialBalance(sql::Executor &ex, const AppDatabase &, const std::optional<QDateTime> &asOf)
{
    const SumsByAccount sums = _sumsBefore(ex, asOf);
    std::vector<TrialBalanceRow> rows;
    ex.forEachRow(kAccountsSql, {}, [&](sql::Statement &st) {
        const int64_t id = st.int64(0);
        const AccountSums s = sums.value(id);
        rows.push_back({id, st.text(1), st.text(2), accountTypeFrom(st.text(3)), _groupName(st, 4), s.debit, s.credit});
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
    ex.forEachRow(kProfitAndLossSql, {sql::toEpochSeconds(start), sql::toEpochSeconds(end)}, [&](sql::Statement &st) {
        const double dr = st.real(5);
        const double cr = st.real(6);
        // The statement leaves out an account whose debits equal its credits over the period.
        if (dr == cr)
            return;
        const bool income = accountTypeFrom(st.text(3)) == AccountType::income;
        PlRow row{st.int64(0), st.text(2), _groupName(st, 4), income ? cr - dr : dr - cr};
        (income ? pl.income : pl.expenses).push_back(std::move(row));
    });

    const auto direct = [](const std::vector<PlRow> &rows) {
        double total = 0;
        for (const PlRow &row : rows) {
            if (row.groupName.startsWith(QStringLiteral("Direct"), Qt::CaseSensitive))
                total += row.amount;
        }
        return total;
    };
    // The opening stock is valued as the closing stock is, so a period's profit and the next period's agree on
    // the stock they hand over. A manual closing figure leaves the opening figure alone.
    pl.openingStock = stockValue ? stockValue(ex, db, start) : 0.0;
    pl.systemClosingStock = stockValue ? stockValue(ex, db, end) : 0.0;
    pl.closingStockOverridden = closingStockOverride.has_value();
    pl.closingStock = closingStockOverride.value_or(pl.systemClosingStock);
    pl.totalIncome = _sum(pl.income);
    pl.totalExpenses = _sum(pl.expenses);
    pl.grossProfit = (direct(pl.income) - direct(pl.expenses)) + pl.closingStock - pl.openingStock;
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
    sheet.profit = stockInHand - broughtIn;
    const int64_t stockAccount = _systemAccountId(ex, SystemKey::stock);
    const int64_t capitalAccount = _systemAccountId(ex, SystemKey::capital);
    bool stockPlaced = false, capitalPlaced = false;
    for (const TrialBalanceRow &row : trialBalance(ex, db, asOf)) {
        const bool debitSide = row.type == AccountType::asset || row.type == AccountType::expense;
        double balance = debitSide ? row.debit - row.credit : row.credit - row.debit;
        if (row.accountId == stockAccount && row.type == AccountType::asset) {
            balance += stockInHand;
            stockPlaced = true;
        } else if (row.accountId == capitalAccount && row.type == AccountType::equity) {
            balance += broughtIn;
            capitalPlaced = true;
        }
        switch (row.type) {
        case AccountType::income:
            sheet.profit += balance;
            continue;
        case AccountType::expense:
            sheet.profit -= balance;
            continue;
        default:
            break;
        }
        if (balance == 0)
            continue;
        PlRow line{row.accountId, row.name, row.groupName, balance};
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
    sheet.totalAssets = _sum(sheet.assets);
    sheet.totalLiabilities = _sum(sheet.liabilities);
    sheet.totalEquity = _sum(sheet.equity) + sheet.profit;
    return sheet;
}

GstLiability gstLiability(sql::Executor &ex, const AppDatabase &, const QDateTime &start, const QDateTime &end)
{
    QHash<QString, double> net;
    ex.forEachRow(kGstLiabilitySql, {sql::toEpochSeconds(start), sql::toEpochSeconds(end)},
                  [&](sql::Statement &st) { net.insert(st.text(0), st.real(1)); });
    const auto of = [&](const char *key) { return net.value(QString::fromLatin1(key), 0.0); };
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
    QHash<QString, size_t> indexByKey;
    for (const TrialBalanceRow &row : rows) {
        if (row.debit == 0 && row.credit == 0)
            continue;
        const QString name = row.groupName.isEmpty() ? accountTypeLabel(row.type) : row.groupName;
        const QString key = accountTypeName(row.type) + QLatin1Char('|') + name;
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(key, groups.size());
            groups.push_back({row.type, name, row.debit, row.credit});
        } else {
            groups[*found].debit += row.debit;
            groups[*found].credit += row.credit;
        }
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
        groups[at].total += row.amount;
    }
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

QFuture<BalanceSheet> balanceSheet(AppDatabase &db, const QDateTime &asOf)
{
    return db.run([&db, asOf](sql::Executor &ex) { return balanceSheet(ex, db, asOf); });
}

QFuture<GstLiability> gstLiability(AppDatabase &db, const QDateTime &start, const QDateTime &end)
{
    return db.run([&db, start, end](sql::Executor &ex) { return gstLiability(ex, db, start, end); });
}
