// The statements over 100,000 and 1,000,000 generated vouchers, each beside the plainest GROUP BY of the same
// journal lines: the trial balance at the end of the books, the profit and loss of one financial year, the
// balance sheet, and the GST liability of one month and of one year. Every query runs twice: "cold" on a freshly
// opened connection (SQLite's page cache empty; the operating system's cache is left alone, since other work
// shares the machine) and "warm" on a connection that has just run it. Wall time: the work runs on the
// database's worker thread while the benchmark thread waits.
#include "synthetic_books.h"

#include "data/database/store/app_database.h"
#include "data/database/reports/statement_jobs_worker.h"
#include "data/database/reports/statement_queries_worker.h"
#include "data/sql/column.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace statement_queries_bench {

SyntheticBooksOptions _options(int vouchers)
{
    return {.vouchers = vouchers, .parties = 2000, .items = 500};
}

// A working copy of the kept books of one size, made once per process; reopened for every cold run.
struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QDateTime endOfBooks;
    sql::SqlArgs gstAccounts;

    explicit Books(int vouchers)
    {
        copySyntheticBooks(_options(vouchers), path());
        reopen();
        db->runSync([&](sql::Executor &ex) {
            endOfBooks = sql::fromEpochSeconds(std::get<int64_t>(ex.scalar("SELECT MAX(date) FROM journal_entries")))
                             .addSecs(1);
            ex.forEachRow("SELECT id FROM accounts WHERE system_key IN ('output_cgst', 'output_sgst', "
                          "'output_igst', 'input_cgst', 'input_sgst', 'input_igst') ORDER BY id",
                          {}, [&](sql::Statement &st) { gstAccounts.push_back(st.int64(0)); });
        });
    }
    QString path() const { return dir.filePath("books.sqlite"); }
    void reopen()
    {
        if (db)
            db->close();
        db = AppDatabase::open(path());
    }
};

Books &_books(int vouchers)
{
    static std::map<int, std::unique_ptr<Books>> books;
    auto &b = books[vouchers];
    if (!b)
        b = std::make_unique<Books>(vouchers);
    return *b;
}

// The generated books begin on 1 April 2025.
const QDateTime kYearStart(QDate(2025, 4, 1), QTime(0, 0));
const QDateTime kYearEnd(QDate(2026, 4, 1), QTime(0, 0));
const QDateTime kMonthStart(QDate(2025, 10, 1), QTime(0, 0));
const QDateTime kMonthEnd(QDate(2025, 11, 1), QTime(0, 0));

double _noStock(sql::Executor &, const AppDatabase &, const QDateTime &)
{
    return 0;
}

// Runs a statement and reads every column of every row, as a caller of the plain query would.
double _plain(sql::Executor &ex, const char *sqlText, const sql::SqlArgs &args)
{
    double sink = 0;
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        for (int i = 0; i < st.columnCount(); ++i)
            sink += st.isNull(i) ? 0 : st.real(i);
    });
    return sink;
}

constexpr const char *kPlainBefore = "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit) FROM journal_lines jl "
                                     "JOIN journal_entries je ON je.id = jl.entry_id WHERE je.date < ? "
                                     "GROUP BY jl.account_id";
constexpr const char *kPlainPeriod = "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit) FROM journal_lines jl "
                                     "JOIN journal_entries je ON je.id = jl.entry_id "
                                     "WHERE je.date >= ? AND je.date < ? GROUP BY jl.account_id";
constexpr const char *kPlainGst = "SELECT jl.account_id, SUM(jl.credit - jl.debit) FROM journal_lines jl "
                                  "JOIN journal_entries je ON je.id = jl.entry_id "
                                  "WHERE jl.account_id IN (?, ?, ?, ?, ?, ?) AND je.date >= ? AND je.date < ? "
                                  "GROUP BY jl.account_id";

// The plainest reading of the items' stock before a date: each item's lines summed by a grouped join.
constexpr const char *kPlainStockBefore =
    "SELECT l.item_id, SUM(CASE v.type WHEN 'purchase' THEN 1 WHEN 'sales_return' THEN 1 WHEN 'sale' THEN -1 "
    "WHEN 'purchase_return' THEN -1 ELSE 0 END * COALESCE(l.base_qty, l.qty)) FROM voucher_lines l "
    "JOIN vouchers v ON v.id = l.voucher_id WHERE v.status IS NOT 'cancelled' AND v.date < ? GROUP BY l.item_id";

enum class Query { trialBalance, trialBalanceTab, plainTrialBalance, profitAndLoss, plainProfitAndLoss, balanceSheet,
                   plainBalanceSheet, gstMonth, plainGstMonth, gstYear, plainGstYear, profitAndLossWithStock,
                   plainProfitAndLossWithStock, plainBalanceSheetWithStock };

double _run(Books &b, Query q)
{
    return b.db->runSync([&](sql::Executor &ex) -> double {
        const AppDatabase &db = *b.db;
        const auto gstArgs = [&](const QDateTime &start, const QDateTime &end) {
            sql::SqlArgs args = b.gstAccounts;
            args.push_back(sql::toEpochSeconds(start));
            args.push_back(sql::toEpochSeconds(end));
            return args;
        };
        switch (q) {
        case Query::trialBalance:
            return double(trialBalance(ex, db, b.endOfBooks).size());
        case Query::trialBalanceTab: {
            // What the tab reads: the trial balance and the entries the totals leave out of it.
            const TrialBalancePair pair = trialBalancePair(ex, db, std::nullopt, b.endOfBooks);
            return double(pair.closing.size() + pair.leftOut.size());
        }
        case Query::plainTrialBalance:
        case Query::plainBalanceSheet:
            return _plain(ex, kPlainBefore, {sql::toEpochSeconds(b.endOfBooks)});
        case Query::profitAndLoss:
            return profitAndLoss(ex, db, kYearStart, kYearEnd, std::nullopt, _noStock).totalIncome;
        case Query::plainProfitAndLoss:
            return _plain(ex, kPlainPeriod, {sql::toEpochSeconds(kYearStart), sql::toEpochSeconds(kYearEnd)});
        case Query::profitAndLossWithStock: {
            const ProfitAndLoss pl = profitAndLoss(ex, db, kYearStart, kYearEnd);
            return pl.totalIncome + pl.openingStock + pl.closingStock;
        }
        case Query::plainProfitAndLossWithStock:
            return _plain(ex, kPlainPeriod, {sql::toEpochSeconds(kYearStart), sql::toEpochSeconds(kYearEnd)}) +
                   _plain(ex, kPlainStockBefore, {sql::toEpochSeconds(kYearStart)}) +
                   _plain(ex, kPlainStockBefore, {sql::toEpochSeconds(kYearEnd)});
        case Query::plainBalanceSheetWithStock:
            return _plain(ex, kPlainBefore, {sql::toEpochSeconds(b.endOfBooks)}) +
                   _plain(ex, kPlainStockBefore, {sql::toEpochSeconds(b.endOfBooks)});
        case Query::balanceSheet:
            return balanceSheet(ex, db, b.endOfBooks).totalAssets;
        case Query::gstMonth:
            return gstLiability(ex, db, kMonthStart, kMonthEnd).netPayable();
        case Query::plainGstMonth:
            return _plain(ex, kPlainGst, gstArgs(kMonthStart, kMonthEnd));
        case Query::gstYear:
            return gstLiability(ex, db, kYearStart, kYearEnd).netPayable();
        case Query::plainGstYear:
            return _plain(ex, kPlainGst, gstArgs(kYearStart, kYearEnd));
        }
        return 0;
    });
}

// Cold: every iteration on a connection opened just before it (the reopening is not timed).
void BM_Cold(benchmark::State &state, Query q)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        b.reopen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(_run(b, q));
    }
}

// Warm: the query has just run on this connection.
void BM_Warm(benchmark::State &state, Query q)
{
    Books &b = _books(int(state.range(0)));
    benchmark::DoNotOptimize(_run(b, q));
    for (auto _ : state)
        benchmark::DoNotOptimize(_run(b, q));
}

void _register(const char *name, Query q)
{
    for (const auto &[kind, fn] : {std::pair{"Cold", &BM_Cold}, std::pair{"Warm", &BM_Warm}}) {
        benchmark::RegisterBenchmark((std::string(kind) + "/" + name).c_str(), fn, q)
            ->ArgName("vouchers")
            ->Arg(100000)
            ->Arg(1000000)
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

const bool kRegistered = [] {
    _register("TrialBalance", Query::trialBalance);
    _register("TrialBalanceTab", Query::trialBalanceTab);
    _register("PlainTrialBalance", Query::plainTrialBalance);
    _register("ProfitAndLossYear", Query::profitAndLoss);
    _register("PlainProfitAndLossYear", Query::plainProfitAndLoss);
    _register("ProfitAndLossYearWithStock", Query::profitAndLossWithStock);
    _register("PlainProfitAndLossYearWithStock", Query::plainProfitAndLossWithStock);
    _register("BalanceSheet", Query::balanceSheet);
    _register("PlainBalanceSheet", Query::plainBalanceSheet);
    _register("PlainBalanceSheetWithStock", Query::plainBalanceSheetWithStock);
    _register("GstLiabilityMonth", Query::gstMonth);
    _register("PlainGstLiabilityMonth", Query::plainGstMonth);
    _register("GstLiabilityYear", Query::gstYear);
    _register("PlainGstLiabilityYear", Query::plainGstYear);
    return true;
}();

} // namespace statement_queries_bench
