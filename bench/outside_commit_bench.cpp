// Another window's save noticed: two connections on the 100,000-voucher books (each its own worker, as two
// windows' processes have), today's sales watched on the first, a sale saved on the second. Reported per save: the
// wall time from the second's commit until the first's watch delivers the new figure, which the first window's
// look at the file once a second bounds (so about half a second on average, a second at most). Beside it, what one
// look costs and the plainest statement on the same connection: PRAGMA data_version against SELECT 1.
#include "bench_app.h"
#include "synthetic_books.h"

#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/connection.h"
#include "data/tables/vouchers_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace outside_commit_bench {

struct SharedBooks
{
    QTemporaryDir dir;
    QString path;

    SharedBooks() : path(dir.filePath("books.sqlite"))
    {
        copySyntheticBooks({.vouchers = 100000, .parties = 2000, .items = 500}, path);
    }
};

void BM_AnotherWindowsSaleShown(benchmark::State &state)
{
    benchApplication<QCoreApplication>("outside_commit_bench");
    SharedBooks books;
    auto first = AppDatabase::open(books.path);
    auto second = AppDatabase::open(books.path);
    const QDateTime day(QDate(2026, 1, 5), QTime(0, 0));
    QObject context;
    double shown = -1;
    const sql::WatchHandle watch = watchSalesTotal(
        *first, &context, day, day.addDays(1), [&](double total) { shown = total; }, {});
    while (shown < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int64_t number = 900000;
    for (auto _ : state) {
        const double before = shown;
        second->runSync([&](sql::Executor &ex) {
            second->vouchers().insert(ex, VouchersChanges::insert("sale", ++number, day.addSecs(3600), 100,
                                                                 {.amountPaid = 100}));
        });
        QElapsedTimer timer;
        timer.start();
        while (shown == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    second->close();
    first->close();
}
BENCHMARK(BM_AnotherWindowsSaleShown)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// One look at the file, as the worker takes it between jobs, beside the plainest statement.
void BM_OneLook(benchmark::State &state)
{
    SharedBooks books;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(books.path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, state.range(0) ? "PRAGMA data_version" : "SELECT 1", -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetLabel(state.range(0) ? "PRAGMA data_version" : "plain SQL: SELECT 1");
}
BENCHMARK(BM_OneLook)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace outside_commit_bench
