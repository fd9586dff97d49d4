/*
 * Checks the trial balance, profit and loss, balance sheet and GST queries against plain SQL
 * reference statements and against figures worked out by hand. A fixture opens a temporary
 * database, creates accounts, writes balanced two-line entries to the journal, then runs a query
 * and compares rows, signs and totals. Two date rules run through the cases: a balance counts
 * entries strictly before its date, and a period includes its start and leaves out its end.
 * Grouping and rounding are tested on literal rows without a database. The last tests use the
 * future-returning overloads and value closing stock from stored items.
 */
#include "data/database/reports/statement_queries_worker.h"

#include "core/accounting/system_keys.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace statement_queries_test {

void PrintTo(const TrialBalanceRow &r, std::ostream *os)
{
    *os << "{" << r.accountId << " " << r.code.toStdString() << " " << r.name.toStdString() << " "
        << accountTypeName(r.type).toStdString() << " '" << r.groupName.toStdString() << "' Dr " << r.debit << " Cr "
        << r.credit << "}";
}
void PrintTo(const TrialBalanceGroupRow &r, std::ostream *os)
{
    *os << "{" << accountTypeName(r.type).toStdString() << "|" << r.groupName.toStdString() << " Dr " << r.debit
        << " Cr " << r.credit << "}";
}
void PrintTo(const PlRow &r, std::ostream *os)
{
    *os << "{" << r.accountId << " " << r.name.toStdString() << " '" << r.groupName.toStdString() << "' "
        << r.amount << "}";
}
void PrintTo(const GroupedPlRows &g, std::ostream *os)
{
    *os << "{" << g.groupName.toStdString() << " x" << g.rows.size() << " " << g.total << "}";
}

namespace {

QDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// The statements as first written: every account joined to its lines, then grouped. Slow on large books, and
// kept here as the reference the queries must agree with row for row.
constexpr const char *kReferenceTrialBalance =
    "SELECT a.id, a.code, a.name, a.type, a.group_name, COALESCE(SUM(l.debit), 0) AS dr, "
    "COALESCE(SUM(l.credit), 0) AS cr FROM accounts a LEFT JOIN (SELECT jl.account_id, jl.debit, jl.credit "
    "FROM journal_lines jl JOIN journal_entries je ON je.id = jl.entry_id WHERE (? IS NULL OR je.date < ?)) l "
    "ON l.account_id = a.id GROUP BY a.id ORDER BY a.code";
// Inner joins leave out accounts with no lines in the period, and HAVING drops those whose sums
// are both zero. An account with 80 on each side still comes back, so the comparison has to skip
// it itself.
constexpr const char *kReferenceProfitAndLoss =
    "SELECT a.id, a.code, a.name, a.type, a.group_name, COALESCE(SUM(l.debit), 0) AS dr, "
    "COALESCE(SUM(l.credit), 0) AS cr FROM accounts a JOIN journal_lines l ON l.account_id = a.id "
    "JOIN journal_entries e ON e.id = l.entry_id WHERE a.type IN ('income', 'expense') AND e.date >= ? "
    "AND e.date < ? GROUP BY a.id HAVING dr <> 0 OR cr <> 0 ORDER BY a.code";
constexpr const char *kReferenceGstLiability =
    "SELECT a.system_key AS k, COALESCE(SUM(l.credit - l.debit), 0) AS net FROM accounts a "
    "JOIN journal_lines l ON l.account_id = a.id JOIN journal_entries e ON e.id = l.entry_id "
    "WHERE a.system_key IN ('output_cgst', 'output_sgst', 'output_igst', 'input_cgst', 'input_sgst', "
    "'input_igst') AND e.date >= ? AND e.date < ? GROUP BY a.system_key";

// Both sides add the same doubles but may add them in a different order, which can change the last
// bits, so sums are compared within this margin and not for equality.
constexpr double kSumTolerance = 1e-6;

// googletest builds a new fixture object for each test, so each starts with its own temporary
// database and no entries of another test. The helpers pass their work through run(), which hands
// a callback the executor and returns its result. The dr and cr helpers build the two sides of an
// entry, tb, pl, bs and gst call the queries, and the expect helpers compare results with the
// reference SQL.
class Statements : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
    }

    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // The type goes in as plain text and is not checked here, which lets a test store an odd
    // spelling such as "Expenses ". A group of nullopt passes no group at all, which the tests
    // treat as a separate case from an empty string.
    int64_t account(const char *code, const char *name, const char *type, std::optional<QString> group)
    {
        AccountsChanges c = AccountsChanges::insert(code, name, type);
        c.groupName = std::move(group);
        return run([&](sql::Executor &ex) { return db().accounts().insert(ex, c); });
    }
    // A balanced entry: `amount` debited to one account and credited to the other.
    void entry(const QDateTime &date, Posting debit, Posting credit)
    {
        run([&](sql::Executor &ex) { _writeEntry(ex, db(), date, QString("test"), {debit, credit}); });
    }
    static Posting dr(int64_t id, double amount) { return {.accountId = id, .debit = amount}; }
    static Posting cr(int64_t id, double amount) { return {.accountId = id, .credit = amount}; }
    static Posting dr(const char *key, double amount) { return {.systemKey = QString(key), .debit = amount}; }
    static Posting cr(const char *key, double amount) { return {.systemKey = QString(key), .credit = amount}; }

    std::vector<TrialBalanceRow> tb(std::optional<QDateTime> asOf = std::nullopt)
    {
        return run([&](sql::Executor &ex) { return trialBalance(ex, db(), asOf); });
    }
    // Runs the whole query on each call and searches its rows. When the account is missing,
    // ADD_FAILURE marks the test as failed without stopping it, and the default row returned lets
    // the caller's own checks go on.
    TrialBalanceRow tbRow(int64_t id, std::optional<QDateTime> asOf = std::nullopt)
    {
        for (const TrialBalanceRow &r : tb(asOf)) {
            if (r.accountId == id)
                return r;
        }
        ADD_FAILURE() << "no trial balance row for account " << id;
        return {};
    }
    ProfitAndLoss pl(const QDateTime &start, const QDateTime &end, std::optional<double> override = std::nullopt,
                     double systemStock = 0, double openingStock = 0)
    {
        // Replaces the item valuation with two fixed figures, told apart by date alone: the
        // period's start gets openingStock and any other date gets systemStock. Start and end must
        // therefore differ. stockAskedFor is overwritten on each call, so after the query it holds
        // the date that was asked for last.
        const ClosingStockValue stock = [&, systemStock, openingStock](sql::Executor &, const AppDatabase &,
                                                                        const QDateTime &e) {
            stockAskedFor = e;
            return e == start ? openingStock : systemStock;
        };
        return run([&](sql::Executor &ex) { return profitAndLoss(ex, db(), start, end, override, stock); });
    }
    BalanceSheet bs(const QDateTime &asOf)
    {
        return run([&](sql::Executor &ex) { return balanceSheet(ex, db(), asOf); });
    }
    GstLiability gst(const QDateTime &start, const QDateTime &end)
    {
        return run([&](sql::Executor &ex) { return gstLiability(ex, db(), start, end); });
    }

    // The queries and the reference statements agree: same rows in the same order, sums within tolerance.
    void expectTrialBalanceMatchesReference(const std::optional<QDateTime> &asOf)
    {
        SCOPED_TRACE(asOf ? asOf->toString(Qt::ISODate).toStdString() : std::string("no date"));
        const sql::SqlValue bound = asOf ? sql::SqlValue(sql::toEpochSeconds(*asOf)) : sql::SqlValue();
        // The value is bound twice because the statement uses it in two places: the first tests
        // for null, the second compares dates. With no date the first is true for each line, so
        // nothing is filtered out.
        const auto ref = run([&](sql::Executor &ex) { return ex.select(kReferenceTrialBalance, {bound, bound}); });
        const auto rows = tb(asOf);
        ASSERT_EQ(rows.size(), ref.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const sql::Row &r = ref[i];
            EXPECT_EQ(rows[i].accountId, std::get<int64_t>(r.at(0))) << i;
            EXPECT_EQ(rows[i].code, std::get<QString>(r.at(1)));
            EXPECT_EQ(rows[i].name, std::get<QString>(r.at(2)));
            EXPECT_EQ(rows[i].type, accountTypeFrom(std::get<QString>(r.at(3))));
            EXPECT_EQ(rows[i].groupName, sql::isNull(r.at(4)) ? QString() : std::get<QString>(r.at(4)));
            EXPECT_NEAR(rows[i].debit, r.realValue("dr"), kSumTolerance);
            EXPECT_NEAR(rows[i].credit, r.realValue("cr"), kSumTolerance);
        }
    }
    void expectProfitAndLossMatchesReference(const QDateTime &start, const QDateTime &end)
    {
        SCOPED_TRACE(start.toString(Qt::ISODate).toStdString() + " to " + end.toString(Qt::ISODate).toStdString());
        const auto ref = run([&](sql::Executor &ex) {
            return ex.select(kReferenceProfitAndLoss, {sql::toEpochSeconds(start), sql::toEpochSeconds(end)});
        });
        const ProfitAndLoss got = pl(start, end);
        // The statement returns income and expenses apart, while the reference gives one list in
        // code order. Both are laid out as income first, then expenses, each in code order, so one
        // index can walk them together.
        std::vector<PlRow> rows = got.income;
        rows.insert(rows.end(), got.expenses.begin(), got.expenses.end());
        std::vector<PlRow> want;
        std::vector<PlRow> wantExpenses;
        for (const sql::Row &r : ref) {
            if (r.realValue("dr") == r.realValue("cr"))
                continue; // the statement leaves out accounts whose debits equal their credits
            const bool income = accountTypeFrom(std::get<QString>(r.at(3))) == AccountType::income;
            // Amounts are positive on the account's natural side: credits less debits for income,
            // debits less credits for expenses. An income account debited 70 and credited nothing
            // gives -70.
            const double drSum = r.realValue("dr");
            const double crSum = r.realValue("cr");
            PlRow row{std::get<int64_t>(r.at(0)), std::get<QString>(r.at(2)),
                      sql::isNull(r.at(4)) ? QString() : std::get<QString>(r.at(4)),
                      income ? crSum - drSum : drSum - crSum};
            (income ? want : wantExpenses).push_back(row);
        }
        want.insert(want.end(), wantExpenses.begin(), wantExpenses.end());
        ASSERT_EQ(rows.size(), want.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].accountId, want[i].accountId) << i;
            EXPECT_EQ(rows[i].name, want[i].name);
            EXPECT_EQ(rows[i].groupName, want[i].groupName);
            EXPECT_NEAR(rows[i].amount, want[i].amount, kSumTolerance);
        }
    }
    void expectGstMatchesReference(const QDateTime &start, const QDateTime &end)
    {
        const auto ref = run([&](sql::Executor &ex) {
            return ex.select(kReferenceGstLiability, {sql::toEpochSeconds(start), sql::toEpochSeconds(end)});
        });
        std::map<QString, double> net;
        for (const sql::Row &r : ref)
            net[std::get<QString>(r.at(0))] = r.realValue("net");
        const GstLiability g = gst(start, end);
        EXPECT_NEAR(g.outputCgst, net[SystemKey::outputCgst], kSumTolerance);
        EXPECT_NEAR(g.outputSgst, net[SystemKey::outputSgst], kSumTolerance);
        EXPECT_NEAR(g.outputIgst, net[SystemKey::outputIgst], kSumTolerance);
        // Negated because GstLiability holds input tax as a positive figure, 90 for 90 debited,
        // where the reference gives -90. A key without a row reads as 0.0 through operator[], so
        // an account with no lines in the period must come out as zero.
        EXPECT_NEAR(g.inputCgst, -net[SystemKey::inputCgst], kSumTolerance);
        EXPECT_NEAR(g.inputSgst, -net[SystemKey::inputSgst], kSumTolerance);
        EXPECT_NEAR(g.inputIgst, -net[SystemKey::inputIgst], kSumTolerance);
    }
    // Tries the trial balance with no date and at both ends of the period. The balance sheet has
    // no reference statement, so the tests check it by worked figures instead.
    void expectAllMatchReference(const QDateTime &start, const QDateTime &end)
    {
        for (const auto &asOf : {std::optional<QDateTime>(), std::optional(start), std::optional(end)})
            expectTrialBalanceMatchesReference(asOf);
        expectProfitAndLossMatchesReference(start, end);
        expectGstMatchesReference(start, end);
    }

    testsupport::TempDatabase t;
    QDateTime stockAskedFor{};
};

// ---- Reference: the queries give exactly the rows of the original statements ----

TEST_F(Statements, GeneratedBooksMatchTheReferenceStatementsAtEveryCut)
{
    run([&](sql::Executor &ex) {
        fillSyntheticBooks(ex, db(), {.vouchers = 400, .parties = 20, .items = 15});
    });
    const auto [first, last] = run([&](sql::Executor &ex) {
        const auto row = ex.selectOne("SELECT MIN(date), MAX(date) FROM journal_entries");
        return std::pair(sql::fromEpochSeconds(std::get<int64_t>(row->at(0))), sql::fromEpochSeconds(std::get<int64_t>(row->at(1))));
    });
    ASSERT_LT(first, last);
    // Cuts before the first entry, exactly at entries, between them and after the last.
    const qint64 span = first.secsTo(last);
    // Nine cuts in all once the loop has added five at sixths of the span. Entries at the very
    // second of a cut show whether a bound is included or left out: a trial balance at first
    // counts nothing, one at last plus a second counts the whole journal.
    std::vector<QDateTime> cuts{first.addSecs(-1), first, last, last.addSecs(1)};
    for (int i = 1; i < 6; ++i)
        cuts.push_back(first.addSecs(span * i / 6));
    for (const QDateTime &cut : cuts)
        expectTrialBalanceMatchesReference(cut);
    expectTrialBalanceMatchesReference(std::nullopt);
    // Neighbouring cuts form the periods, and the list isn't sorted throughout: after last plus a
    // second comes the first inner cut. That pair ends before it starts, so the reference matches
    // no line and the queries have to give empty results as well.
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        expectProfitAndLossMatchesReference(cuts[i], cuts[i + 1]);
        expectGstMatchesReference(cuts[i], cuts[i + 1]);
    }
    expectProfitAndLossMatchesReference(first, last.addSecs(1));
    expectGstMatchesReference(first, last.addSecs(1));
    // The generated books are balanced, and the balance sheet built from them agrees.
    const BalanceSheet sheet = bs(last.addSecs(1));
    // Without this check, a sheet with no rows at all would also show a difference of zero.
    EXPECT_FALSE(sheet.assets.empty());
    EXPECT_EQ(sheet.difference(), 0.0);
}

// ---- Trial balance ----

TEST_F(Statements, NewCompanyGivesEveryAccountAtZeroAndAnEmptyRollUp)
{
    const auto rows = tb();
    const auto accounts = run([&](sql::Executor &ex) { return db().accounts().select(ex, "ORDER BY code"); });
    ASSERT_FALSE(accounts.empty());
    ASSERT_EQ(rows.size(), accounts.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].accountId, accounts[i].id);
        EXPECT_EQ(rows[i].code, accounts[i].code);
        EXPECT_EQ(rows[i].debit, 0.0);
        EXPECT_EQ(rows[i].credit, 0.0);
    }
    // The trial balance keeps accounts at zero but the roll-up leaves them out, so a company with
    // no entries has rows and no groups.
    EXPECT_TRUE(rollUpTrialBalance(rows).empty());
    expectAllMatchReference(at(2025, 4, 1), at(2026, 4, 1));
}

TEST_F(Statements, TrialBalanceCountsEntriesStrictlyBeforeTheDate)
{
    struct Case {
        const char *what;
        QDateTime entryDate;
        std::optional<QDateTime> asOf;
        double counted;
    };
    const QDateTime asOf = at(2025, 5, 1);
    // An entry of 250 dated exactly midnight on 1 May is not in the balance as of that moment,
    // while one dated 30 April at 23:59:59 is. With no date there is no upper bound, so even an
    // entry of 2031 counts.
    const Case cases[] = {
        {"at asOf", asOf, asOf, 0},
        {"a second before", asOf.addSecs(-1), asOf, 250},
        {"a second after", asOf.addSecs(1), asOf, 0},
        {"future entry without asOf", at(2031, 1, 1), std::nullopt, 250},
    };
    // Each case on its own account, so that the others' entries do not show in its row.
    int code = 7001;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray accountCode = QByteArray::number(code++);
        const int64_t rent = account(accountCode.constData(), c.what, "expense", QString("Indirect Expenses"));
        entry(c.entryDate, dr(rent, 250), cr(SystemKey::cash, 250));
        const TrialBalanceRow row = tbRow(rent, c.asOf);
        EXPECT_EQ(row.debit, c.counted);
        EXPECT_EQ(row.credit, 0.0);
    }
    expectTrialBalanceMatchesReference(asOf);
    expectTrialBalanceMatchesReference(std::nullopt);
}

TEST_F(Statements, TrialBalanceReadsTypesAndGroupsTolerantly)
{
    const int64_t odd = account("8001", "Odd", "Expenses ", QString("Misc"));
    const int64_t nullGroup = account("8002", "No group", "asset", std::nullopt);
    const int64_t emptyGroup = account("8003", "Empty group", "asset", QString(""));
    const int64_t loanAsset = account("8004", "Loan given", "asset", QString("Loans"));
    const int64_t loanLiability = account("8005", "Loan taken", "liability", QString("Loans"));
    const int64_t washed = account("8006", "Suspense", "liability", QString("Suspense"));
    const QDateTime day = at(2025, 6, 1, 10);
    entry(day, dr(odd, 10), cr(SystemKey::cash, 10));
    entry(day, dr(nullGroup, 20), cr(SystemKey::cash, 20));
    entry(day, dr(emptyGroup, 30), cr(SystemKey::cash, 30));
    entry(day, dr(loanAsset, 40), cr(SystemKey::cash, 40));
    entry(day, dr(SystemKey::cash, 50), cr(loanLiability, 50));
    // 500 in and 500 out leaves a net of zero, yet sums that are not zero. The group has to stay,
    // which tells it apart from an account that was never used.
    entry(day, dr(washed, 500), cr(SystemKey::cash, 500));
    entry(day, dr(SystemKey::cash, 500), cr(washed, 500));

    EXPECT_EQ(tbRow(odd).type, AccountType::expense);
    EXPECT_EQ(tbRow(nullGroup).groupName, QString());
    EXPECT_EQ(tbRow(emptyGroup).groupName, QString());

    const auto groups = rollUpTrialBalance(tb());
    const auto group = [&](AccountType type, const QString &name) -> std::optional<TrialBalanceGroupRow> {
        for (const auto &g : groups) {
            if (g.type == type && g.groupName == name)
                return g;
        }
        return std::nullopt;
    };
    // Null and empty group names fall under the type's label, with both members' sums.
    EXPECT_EQ(group(AccountType::asset, "Asset"), (TrialBalanceGroupRow{AccountType::asset, "Asset", 50, 0}));
    // One group name under two natures gives two rows.
    EXPECT_EQ(group(AccountType::asset, "Loans"), (TrialBalanceGroupRow{AccountType::asset, "Loans", 40, 0}));
    EXPECT_EQ(group(AccountType::liability, "Loans"), (TrialBalanceGroupRow{AccountType::liability, "Loans", 0, 50}));
    // Equal debits and credits stay in, gross.
    EXPECT_EQ(group(AccountType::liability, "Suspense"),
              (TrialBalanceGroupRow{AccountType::liability, "Suspense", 500, 500}));
    EXPECT_EQ(group(AccountType::expense, "Misc"), (TrialBalanceGroupRow{AccountType::expense, "Misc", 10, 0}));
    expectAllMatchReference(at(2025, 4, 1), at(2026, 4, 1));
}

// Bank comes after Creditors but joins Current Assets in its first place: 100 + 10 debit and 40 +
// 10 credit give 110 and 50. Idle has nothing on either side, so Fixed Assets gets no row. The two
// income accounts have no group name and fall under the label Income with 0 + 1 and 300 + 2, kept
// gross as 1 and 302.
TEST(RollUpTrialBalance, KeepsFirstSeenOrderAndNeverNets)
{
    const std::vector<TrialBalanceRow> rows = {
        {1, "1000", "Cash", AccountType::asset, "Current Assets", 100, 40},
        {2, "1100", "Idle", AccountType::asset, "Fixed Assets", 0, 0},
        {3, "2000", "Creditors", AccountType::liability, "Current Liabilities", 0, 75},
        {4, "3000", "Bank", AccountType::asset, "Current Assets", 10, 10},
        {5, "4000", "Sales", AccountType::income, "", 0, 300},
        {6, "4100", "Other income", AccountType::income, "", 1, 2},
    };
    const std::vector<TrialBalanceGroupRow> want = {
        {AccountType::asset, "Current Assets", 110, 50},
        {AccountType::liability, "Current Liabilities", 0, 75},
        {AccountType::income, "Income", 1, 302},
    };
    EXPECT_EQ(rollUpTrialBalance(rows), want);
}

// ---- Profit and loss ----

class ProfitAndLossStatement : public Statements
{
protected:
    // The base SetUp has to run first, since it prepares the accounting data to which these
    // accounts are added. Codes differ from the order of creation: Refunds is created last but has
    // code 9003, so it is expected right after Commission.
    void SetUp() override
    {
        Statements::SetUp();
        sales = account("9001", "Shop sales", "income", QString("Direct Income"));
        commission = account("9002", "Commission", "income", QString("Indirect Income"));
        goods = account("9101", "Goods bought", "expense", QString("Direct Expenses"));
        rent = account("9102", "Rent", "expense", QString("Indirect Expenses"));
        tips = account("9103", "Sundries", "expense", std::nullopt);
        washed = account("9104", "Washed", "expense", QString("Direct Expenses"));
        refunds = account("9003", "Refunds", "income", QString("Direct Income"));
    }
    int64_t sales = 0, commission = 0, goods = 0, rent = 0, tips = 0, washed = 0, refunds = 0;
    const QDateTime start = at(2025, 4, 1);
    const QDateTime end = at(2026, 4, 1);
};

TEST_F(ProfitAndLossStatement, SumsEachSideAndSeparatesDirectByGroupPrefix)
{
    const QDateTime day = at(2025, 7, 1, 12);
    entry(day, dr(SystemKey::cash, 10000), cr(sales, 10000));
    entry(day, dr(SystemKey::cash, 500), cr(commission, 500));
    entry(day, dr(goods, 6000), cr(SystemKey::cash, 6000));
    entry(day, dr(rent, 1200), cr(SystemKey::cash, 1200));
    entry(day, dr(tips, 300), cr(SystemKey::cash, 300));
    // The two entries cancel out, so the account must be missing from the expenses even though it
    // was used. The trial balance would still show 80 on each side.
    entry(day, dr(washed, 80), cr(SystemKey::cash, 80));
    entry(day, dr(SystemKey::cash, 80), cr(washed, 80));
    entry(day, dr(refunds, 70), cr(SystemKey::cash, 70)); // more debits than credits on an income account
    // Outside the period on both sides.
    entry(start.addSecs(-1), dr(SystemKey::cash, 999), cr(sales, 999));
    entry(end, dr(SystemKey::cash, 999), cr(sales, 999));

    const ProfitAndLoss p = pl(start, end, std::nullopt, 2500);
    EXPECT_EQ(p.income, (std::vector<PlRow>{{sales, "Shop sales", "Direct Income", 10000},
                                            {commission, "Commission", "Indirect Income", 500},
                                            {refunds, "Refunds", "Direct Income", -70}}));
    EXPECT_EQ(p.expenses, (std::vector<PlRow>{{goods, "Goods bought", "Direct Expenses", 6000},
                                              {rent, "Rent", "Indirect Expenses", 1200},
                                              {tips, "Sundries", "", 300}}));
    // Income is 10000 + 500 - 70 = 10430 and expenses are 6000 + 1200 + 300 = 7500. Refunds lower
    // the total because their amount carries its sign.
    EXPECT_EQ(p.totalIncome, 10430);
    EXPECT_EQ(p.totalExpenses, 7500);
    // Direct: 10000 − 70 income, 6000 expenses; rent and the ungrouped account count in the totals only.
    EXPECT_EQ(p.grossProfit, (9930.0 - 6000.0) + 2500.0);
    EXPECT_EQ(p.closingStock, 2500);
    EXPECT_EQ(p.systemClosingStock, 2500);
    EXPECT_FALSE(p.closingStockOverridden);
    // The helper keeps the last date asked for, so this holds only while the query asks for the
    // opening value before the closing one.
    EXPECT_EQ(stockAskedFor, end);
    // Closing stock counts towards net profit: 10430 - 7500 + 2500 = 5430, about 52.06 percent of
    // the income.
    EXPECT_DOUBLE_EQ(p.netMarginPct(), (10430.0 - 7500.0 + 2500.0) / 10430.0 * 100.0);
    expectAllMatchReference(start, end);
}

TEST_F(ProfitAndLossStatement, DirectIsACaseSensitivePrefix)
{
    // Each account meets or misses the prefix for one reason: a small d, the word not at the
    // start, and an exact match with nothing after it. All three count in total expenses, 300, but
    // only the last lowers gross profit.
    const int64_t lower = account("9201", "Lower", "expense", QString("direct expenses"));
    const int64_t inner = account("9202", "Inner", "expense", QString("Not Direct"));
    const int64_t bare = account("9203", "Bare", "expense", QString("Direct"));
    const QDateTime day = at(2025, 8, 1);
    for (int64_t id : {lower, inner, bare})
        entry(day, dr(id, 100), cr(SystemKey::cash, 100));
    const ProfitAndLoss p = pl(start, end);
    EXPECT_EQ(p.totalExpenses, 300);
    EXPECT_EQ(p.grossProfit, -100); // only "Direct"
}

TEST_F(ProfitAndLossStatement, EmptyPeriodAndOverride)
{
    entry(at(2024, 6, 1), dr(SystemKey::cash, 100), cr(sales, 100));
    const ProfitAndLoss empty = pl(start, end, std::nullopt, 1750.5);
    EXPECT_TRUE(empty.income.empty());
    EXPECT_TRUE(empty.expenses.empty());
    EXPECT_EQ(empty.totalIncome, 0);
    EXPECT_EQ(empty.totalExpenses, 0);
    EXPECT_EQ(empty.grossProfit, 1750.5);
    EXPECT_EQ(empty.netMarginPct(), 0); // no income: no margin, not a division by zero

    const ProfitAndLoss manual = pl(start, end, 900.0, 1750.5);
    EXPECT_EQ(manual.closingStock, 900);
    EXPECT_EQ(manual.systemClosingStock, 1750.5);
    EXPECT_TRUE(manual.closingStockOverridden);
    EXPECT_EQ(manual.grossProfit, 900);

    // An override of exactly zero is still an override.
    const ProfitAndLoss zero = pl(start, end, 0.0, 1750.5);
    EXPECT_TRUE(zero.closingStockOverridden);
    EXPECT_EQ(zero.closingStock, 0);
}

TEST_F(ProfitAndLossStatement, OpeningStockIsTakenFromGrossAndNetProfit)
{
    // The shop of the example: sales 6,900, purchases 8,000, expenses 1,250; stock 29,500 at the start and
    // 33,000 at the end. Counting the closing stock alone would report a profit of 30,650.
    const QDateTime day = at(2025, 7, 1, 12);
    entry(day, dr(SystemKey::cash, 6900), cr(sales, 6900));
    entry(day, dr(goods, 8000), cr(SystemKey::cash, 8000));
    entry(day, dr(rent, 1250), cr(SystemKey::cash, 1250));
    const ProfitAndLoss p = pl(start, end, std::nullopt, 33000, 29500);
    EXPECT_EQ(p.openingStock, 29500);
    EXPECT_EQ(p.closingStock, 33000);
    EXPECT_EQ(p.grossProfit, 6900.0 - 8000.0 + 33000.0 - 29500.0);
    // Gross profit is 6900 - 8000 + 33000 - 29500 = 2400. Rent is in an indirect group, so it
    // comes off only here: 2400 - 1250 = 1150.
    EXPECT_EQ(p.netProfit(), 1150);
    EXPECT_DOUBLE_EQ(p.netMarginPct(), 1150.0 / 6900.0 * 100.0);
    // A closing figure entered by hand replaces the closing stock only.
    const ProfitAndLoss manual = pl(start, end, 30000.0, 33000, 29500);
    EXPECT_EQ(manual.openingStock, 29500);
    // 30000 in place of 33000 lowers the profit by 3000, from 1150 to -1850, because the opening
    // stock of 29500 still comes off.
    EXPECT_EQ(manual.netProfit(), -1850);
    // A period with no postings but stock that fell shows the fall as its loss.
    const ProfitAndLoss quiet = pl(at(2026, 4, 1), at(2027, 4, 1), std::nullopt, 100, 400);
    EXPECT_EQ(quiet.grossProfit, -300);
    EXPECT_EQ(quiet.netProfit(), -300);
}

// ---- Balance sheet ----

TEST_F(Statements, BalanceSheetFromTheTrialBalanceWithProfitInEquity)
{
    const int64_t sales = account("9001", "Shop sales", "income", QString("Direct Income"));
    const int64_t rent = account("9102", "Rent", "expense", QString("Indirect Expenses"));
    const int64_t overdrawn = account("1901", "Overdrawn bank", "asset", QString("Current Assets"));
    const int64_t owner = account("3901", "Owner's capital", "equity", QString("Capital"));
    const int64_t loan = account("2901", "Loan", "liability", QString("Loans"));
    const int64_t idle = account("1902", "Idle", "asset", QString("Current Assets"));
    const int64_t cash = run([&](sql::Executor &ex) { return systemAccounts(ex, db()).value(SystemKey::cash); });
    const QDateTime asOf = at(2026, 4, 1);
    entry(at(2025, 4, 1), dr(SystemKey::cash, 5000), cr(owner, 5000));
    entry(at(2025, 5, 1), dr(SystemKey::cash, 3000), cr(sales, 3000));
    entry(at(2025, 5, 2), dr(rent, 1000), cr(overdrawn, 1000));
    entry(at(2025, 6, 1), dr(SystemKey::cash, 2000), cr(loan, 2000));
    entry(at(2025, 6, 2), dr(idle, 10), cr(SystemKey::cash, 10));
    entry(at(2025, 6, 3), dr(SystemKey::cash, 10), cr(idle, 10));
    entry(asOf, dr(SystemKey::cash, 777), cr(sales, 777)); // at asOf: not counted
    entry(at(2031, 1, 1), dr(SystemKey::cash, 50), cr(loan, 50));

    const BalanceSheet sheet = bs(asOf);
    // Cash is 5000 + 3000 + 2000 + 10 - 10 = 10000. The bank was only credited, so it shows -1000
    // among the assets and doesn't move to the liabilities.
    EXPECT_EQ(sheet.assets, (std::vector<PlRow>{{cash, tbRow(cash).name, tbRow(cash).groupName, 10000},
                                                 {overdrawn, "Overdrawn bank", "Current Assets", -1000}}))
        << "code order, an asset in credit negative, the idle account left out";
    EXPECT_EQ(sheet.liabilities, (std::vector<PlRow>{{loan, "Loan", "Loans", 2000}}));
    EXPECT_EQ(sheet.equity, (std::vector<PlRow>{{owner, "Owner's capital", "Capital", 5000}}));
    // Income of 3000 less rent of 1000. No entry closes it into an equity account, so the sheet
    // adds it itself: 5000 + 2000 = 7000 of equity, which with the loan of 2000 meets the assets
    // of 9000.
    EXPECT_EQ(sheet.profit, 2000);
    EXPECT_EQ(sheet.totalAssets, 9000);
    EXPECT_EQ(sheet.totalLiabilities, 2000);
    EXPECT_EQ(sheet.totalEquity, 7000);
    EXPECT_EQ(sheet.totalLiabilitiesAndEquity(), 9000);
    EXPECT_EQ(sheet.difference(), 0);
    expectAllMatchReference(at(2025, 4, 1), asOf);
}

TEST(BalanceSheetDifference, RoundsToPaiseHalvesAwayFromZero)
{
    struct Case {
        double assets, liabilities, equity, difference;
    };
    // The difference is assets less liabilities and equity, rounded to two decimals. 100.004 - 100
    // leaves about 0.004 and rounds to 0, -0.006 goes to -0.01, and the halves 0.005 and -0.005
    // move away from zero to 0.01 and -0.01. Without rounding, tiny remainders of double
    // arithmetic would look like books out of balance.
    const Case cases[] = {
        {100.004, 100, 0, 0.0}, {0.004, 0, 0, 0.0},   {0, 0.006, 0, -0.01},
        {0, 0, 0.005, -0.01},   {0.005, 0, 0, 0.01},  {250.5, 100.25, 150.25, 0.0},
    };
    for (const Case &c : cases) {
        BalanceSheet s;
        s.totalAssets = c.assets;
        s.totalLiabilities = c.liabilities;
        s.totalEquity = c.equity;
        EXPECT_EQ(s.difference(), c.difference) << c.assets << " " << c.liabilities << " " << c.equity;
    }
}

// Grouping goes by name only. Capital B comes last but joins the first group, giving 100 + 30 =
// 130, and totals keep their sign, so Drawings stays at -20. A missing group name becomes Other
// here, where the trial balance roll-up uses the label of the account type.
TEST(GroupPlRowsByGroup, OtherForNoGroupAndFirstSeenOrder)
{
    const std::vector<PlRow> rows = {
        {1, "Capital A", "Capital", 100}, {2, "Reserve", "Reserves", 50}, {3, "Drawings", "", -20},
        {4, "Capital B", "Capital", 30},
    };
    const std::vector<GroupedPlRows> want = {
        {"Capital", {rows[0], rows[3]}, 130},
        {"Reserves", {rows[1]}, 50},
        {"Other", {rows[2]}, -20},
    };
    EXPECT_EQ(groupPlRowsByGroup(rows), want);
    EXPECT_TRUE(groupPlRowsByGroup({}).empty());
}

// ---- GST liability ----

TEST_F(Statements, GstLiabilityByPeriodFromTheJournal)
{
    const QDateTime start = at(2025, 7, 1);
    const QDateTime end = at(2025, 8, 1);
    EXPECT_EQ(gst(start, end), GstLiability{});
    EXPECT_EQ(gst(start, end).netPayable(), 0);

    entry(start, dr(SystemKey::debtors, 180), cr(SystemKey::outputCgst, 180)); // at the start: this period
    entry(start.addDays(1), dr(SystemKey::debtors, 180), cr(SystemKey::outputSgst, 180));
    entry(start.addDays(2), dr(SystemKey::debtors, 360), cr(SystemKey::outputIgst, 360));
    entry(start.addDays(3), dr(SystemKey::inputCgst, 90), cr(SystemKey::creditors, 90));
    entry(start.addDays(3), dr(SystemKey::inputSgst, 90), cr(SystemKey::creditors, 90));
    entry(start.addDays(4), dr(SystemKey::inputIgst, 500), cr(SystemKey::creditors, 500));
    entry(start.addDays(5), dr(SystemKey::creditors, 100), cr(SystemKey::inputIgst, 100)); // purchase return
    entry(end, dr(SystemKey::debtors, 1000), cr(SystemKey::outputCgst, 1000));            // at the end: next period
    entry(start.addSecs(-1), dr(SystemKey::debtors, 1000), cr(SystemKey::outputCgst, 1000));

    const GstLiability g = gst(start, end);
    // Output tax is 180 + 180 + 360 = 720. Input tax is 90 + 90 + 400 = 580, the 400 being 500
    // bought less 100 returned, which leaves 140 to pay. Either of the two entries of 1000 just
    // outside the period would show up at once in outputCgst.
    EXPECT_EQ(g, (GstLiability{180, 180, 360, 90, 90, 400}));
    EXPECT_EQ(g.netPayable(), 720 - 580);
    expectGstMatchesReference(start, end);

    // A sales return in the period lowers output tax, below zero when there were no sales.
    entry(start.addDays(6), dr(SystemKey::outputSgst, 250), cr(SystemKey::debtors, 250));
    // 180 - 250 = -70. The figure isn't cut off at zero, so net payable falls by the full 250,
    // from 140 to -110.
    EXPECT_EQ(gst(start, end).outputSgst, -70);
    EXPECT_EQ(gst(start, end).netPayable(), 720 - 250 - 580);
    // Starts where the other period ends, so the entry dated exactly 1 August, left out above, is
    // counted here.
    const GstLiability next = gst(end, end.addMonths(1));
    EXPECT_EQ(next.outputCgst, 1000);
    EXPECT_LT(gst(start.addDays(6), end).netPayable(), 0) << "only the return: credit left over";
    expectAllMatchReference(start, end);
}

TEST_F(Statements, GstLiabilityOfInterStateBooksAndOfACancelledSale)
{
    const QDateTime start = at(2025, 9, 1);
    const QDateTime end = at(2025, 10, 1);
    const int64_t item = run([&](sql::Executor &ex) { return db().items().insert(ex, ItemsChanges::insert("Kurta")); });
    // Stores a sale of 1000 plus tax and posts it. The line needs the voucher's id, and posting
    // comes last, when voucher and line are both stored. The tax reaches the journal through
    // postVoucher here, not through entries written by hand as in the test above.
    const auto sale = [&](double cgst, double sgst, double igst) {
        return run([&](sql::Executor &ex) {
            const double tax = cgst + sgst + igst;
            VouchersChanges v = VouchersChanges::insert("sale", 1, start.addDays(3), 1000 + tax);
            v.subtotal = 1000.0;
            v.taxAmount = tax;
            const int64_t id = db().vouchers().insert(ex, v);
            VoucherLinesChanges l = VoucherLinesChanges::insert(id, item, 1, 1000, 1000, 1000 + tax);
            l.cgst = cgst;
            l.sgst = sgst;
            l.igst = igst;
            db().voucherLines().insert(ex, l);
            postVoucher(ex, db(), id);
            return id;
        });
    };
    sale(0, 0, 180);
    EXPECT_EQ(gst(start, end), (GstLiability{0, 0, 180, 0, 0, 0}));

    const int64_t local = sale(90, 90, 0);
    EXPECT_EQ(gst(start, end), (GstLiability{90, 90, 180, 0, 0, 0}));
    run([&](sql::Executor &ex) {
        // The status sits in the vouchers table, while the GST figures come from the journal.
        // Posting the voucher again brings the journal in line, so the 90 and 90 disappear and the
        // 180 of the other sale stays.
        ex.execute("UPDATE vouchers SET status = 'cancelled' WHERE id = ?", {local});
        postVoucher(ex, db(), local);
    });
    EXPECT_EQ(gst(start, end), (GstLiability{0, 0, 180, 0, 0, 0}));
    expectAllMatchReference(start, end);
}

TEST_F(Statements, AsyncWrappersRunOnTheWorker)
{
    const int64_t sales = account("9001", "Shop sales", "income", QString("Direct Income"));
    entry(at(2025, 5, 1), dr(SystemKey::cash, 100), cr(sales, 100));
    const QDateTime start = at(2025, 4, 1);
    const QDateTime end = at(2026, 4, 1);
    EXPECT_EQ(testsupport::awaitFuture(trialBalance(db(), end)), tb(end));
    // The stock function gives 42 for both dates, so opening and closing cancel out in the profit.
    // What is checked is that a caller's function is used by the future-returning overload too.
    const ProfitAndLoss p = testsupport::awaitFuture(profitAndLoss(
        db(), start, end, std::nullopt, [](sql::Executor &, const AppDatabase &, const QDateTime &) { return 42.0; }));
    EXPECT_EQ(p.totalIncome, 100);
    EXPECT_EQ(p.systemClosingStock, 42);
    EXPECT_EQ(testsupport::awaitFuture(balanceSheet(db(), end)).profit, 100);
    EXPECT_EQ(testsupport::awaitFuture(gstLiability(db(), start, end)), GstLiability{});
}

TEST_F(Statements, TheSystemClosingStockIsTheItemsStockValueAtThePeriodsEnd)
{
    // 10 on hand at 25 from the opening, 4 bought on the last day of the period, 3 the day after.
    run([&](sql::Executor &ex) {
        const int64_t item =
            db().items().insert(ex, ItemsChanges::insert("Kettle", {.purchasePrice = 25, .openingStock = 10}));
        int64_t number = 0;
        // The vouchers are inserted but not posted, so the profit below comes from stock alone.
        // Each line amounts to its quantity at 1 per unit, so a value of 350 shows that stock is
        // priced at the item's 25 and not at the line's rate.
        for (const auto &[date, qty] : {std::pair(at(2026, 3, 31, 18), 4.0), std::pair(at(2026, 4, 1, 9), 3.0)}) {
            const int64_t v = db().vouchers().insert(ex, VouchersChanges::insert("purchase", ++number, date, 0, {}));
            db().voucherLines().insert(ex, VoucherLinesChanges::insert(v, item, qty, 1, qty, qty));
        }
    });
    const QDateTime start = at(2025, 4, 1);
    const QDateTime end = at(2026, 4, 1);
    const ProfitAndLoss p = run([&](sql::Executor &ex) { return profitAndLoss(ex, db(), start, end); });
    // 10 + 4 = 14 units at 25 are 350; the 3 bought on 1 April fall past the period's end. The
    // opening is 10 at 25, or 250, so gross profit is the rise of 100.
    EXPECT_EQ(p.systemClosingStock, 350);
    EXPECT_EQ(p.closingStock, 350);
    EXPECT_EQ(p.openingStock, 250);
    EXPECT_EQ(p.grossProfit, 100);
    // The balance sheet holds the same stock as an asset and the same profit; the items' openings, never posted,
    // stand as capital brought in.
    const BalanceSheet sheet = bs(end);
    const SystemAccountMap keyed = run([&](sql::Executor &ex) { return systemAccounts(ex, db()); });
    EXPECT_EQ(sheet.profit, p.netProfit());
    EXPECT_EQ(sheet.assets, (std::vector<PlRow>{{keyed.value(SystemKey::stock), "Stock in Hand", "Current Assets", 350}}));
    // Capital of 250 and profit of 100 together cover the stock of 350, which is why the
    // difference is zero.
    EXPECT_EQ(sheet.equity, (std::vector<PlRow>{{keyed.value(SystemKey::capital), "Capital Account", "Capital", 250}}));
    EXPECT_EQ(sheet.difference(), 0);
    // end.date() is 1 April, and the purchase of that day is not in the 350, so the day passed to
    // stockValueAsOf is left out just as the period's end is.
    EXPECT_EQ(p.systemClosingStock, run([&](sql::Executor &ex) { return stockValueAsOf(ex, db(), end.date()); }));
    const ProfitAndLoss manual = testsupport::awaitFuture(profitAndLoss(db(), start, end, 100.0));
    EXPECT_EQ(manual.systemClosingStock, 350);
    EXPECT_EQ(manual.closingStock, 100);
    EXPECT_TRUE(manual.closingStockOverridden);
}

} // namespace

} // namespace statement_queries_test
