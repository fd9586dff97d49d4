// Two windows saving on one company at once: each of two connections (each its own worker, as two processes
// have) saves sales as fast as it can, the next number read and the voucher written in one transaction. Reported
// per save: the wall time, and as counters the longest single save (the wait behind the other window), the
// saves that needed the transaction run again, and the saves refused. Beside it, the plainest SQL for the same
// rows: one connection alone writing the same inserts, one transaction each.
#include "synthetic_books.h"

#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/connection.h"
#include "data/sql/database_busy.h"
#include "data/tables/vouchers_table.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace contention_bench {

constexpr int kSavesPerWindow = 500;

struct SharedBooks
{
    QTemporaryDir dir;
    QString path;

    SharedBooks() : path(dir.filePath("books.sqlite"))
    {
        copySyntheticBooks({.vouchers = 100000, .parties = 2000, .items = 500}, path);
    }
};

struct WindowFigures
{
    double longestMs = 0;
    int refused = 0;
};

// One window's saves; the observer counts the BEGIN statements, so a save that ran twice shows.
WindowFigures _saveSales(const QString &path, std::atomic<int> &begins, const QString &who)
{
    auto db = AppDatabase::open(path);
    db->connection().setStatementObserver([&begins](const std::string &text) {
        if (text.rfind("BEGIN", 0) == 0)
            ++begins;
    });
    WindowFigures figures;
    db->runSync([&](sql::Executor &ex) {
        for (int i = 0; i < kSavesPerWindow; ++i) {
            QElapsedTimer one;
            one.start();
            try {
                sql::transaction(ex, [&] {
                    const sql::SqlValue last = ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'sale'");
                    const int64_t next = std::holds_alternative<int64_t>(last) ? std::get<int64_t>(last) + 1 : 1;
                    db->vouchers().insert(ex, VouchersChanges::insert(QStringLiteral("sale"), next,
                                                                        QDateTime::currentDateTime(), 100.0));
                    saveSetting(ex, *db, QStringLiteral("bench_last_saver"), who);
                });
            } catch (const sql::DatabaseBusy &) {
                ++figures.refused;
            }
            figures.longestMs = std::max(figures.longestMs, double(one.nsecsElapsed()) / 1e6);
        }
    });
    db->close();
    return figures;
}

void BM_TwoWindowsSavingSideBySide(benchmark::State &state)
{
    SharedBooks books;
    double longest = 0;
    int refused = 0;
    int retried = 0;
    for (auto _ : state) {
        std::atomic<int> begins{0};
        WindowFigures other;
        std::thread second([&] { other = _saveSales(books.path, begins, QStringLiteral("second")); });
        const WindowFigures first = _saveSales(books.path, begins, QStringLiteral("first"));
        second.join();
        longest = std::max({longest, first.longestMs, other.longestMs});
        refused += first.refused + other.refused;
        retried += begins.load() - 2 * kSavesPerWindow;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kSavesPerWindow);
    state.counters["longest_save_ms"] = longest;
    state.counters["saves_run_again"] = retried;
    state.counters["refused"] = refused;
}

void BM_PlainSqlSameRowsAlone(benchmark::State &state)
{
    SharedBooks books;
    for (auto _ : state) {
        sql::Connection raw(books.path);
        raw.runSync([](sql::Executor &ex) {
            for (int i = 0; i < 2 * kSavesPerWindow; ++i) {
                ex.execute("BEGIN IMMEDIATE");
                ex.execute("INSERT INTO vouchers (type, number, date, total) SELECT 'sale', COALESCE(MAX(number), 0) + 1, "
                           "CAST(strftime('%s','now') AS INTEGER), 100.0 FROM vouchers WHERE type = 'sale'");
                ex.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('bench_last_saver', 'plain')");
                ex.execute("COMMIT");
            }
        });
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kSavesPerWindow);
}

BENCHMARK(BM_TwoWindowsSavingSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainSqlSameRowsAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace contention_bench
