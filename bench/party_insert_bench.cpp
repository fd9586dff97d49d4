// 100,000 party inserts in one transaction: through change sets and table descriptions, against the
// same rows through one raw prepared statement on the same kind of connection.
#include "data/database/store/app_database.h"
#include "data/tables/parties_table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace party_insert_bench {

// Both benchmarks loop over this count and multiply it into their processed items, so their
// rows-per-second figures compare directly.
constexpr int kRows = 100000;

QString _name(int i) { return QStringLiteral("Party %1").arg(i); }

void BM_InsertThroughChangeSets(benchmark::State &state)
{
    // Each pass gets a new directory and therefore a new database file, so rows from an earlier
    // pass never make the table larger for the next.
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.filePath("b.sqlite"));
        // Waits for the worker to answer one trivial statement while the clock is stopped, so work
        // done before the connection's first answer stays out of the timed inserts.
        db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
        state.ResumeTiming();
        db->runSync([&](sql::Executor &ex) {
            // One transaction covers all the rows, and its commit falls inside the timed job. The
            // values must stay in step with those bound in the raw benchmark: row 3 has the phone
            // 984503 and the opening balance 1.5 in both.
            sql::transaction(ex, [&] {
                for (int i = 0; i < kRows; ++i)
                    db->parties().insert(ex, PartiesChanges::insert(_name(i), {.phone = QString("98450%1").arg(i),
                                                                                 .stateCode = QString("29"),
                                                                                 .type = QString("both"),
                                                                                 .openingBalance = i * 0.5}));
            });
        });
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRawStatement(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.filePath("b.sqlite"));
        db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
        state.ResumeTiming();
        db->runSync([&](sql::Executor &ex) {
            // The raw handle comes from the executor and is used only inside this job, so these
            // calls run on the same worker thread as the other benchmark's inserts.
            sqlite3 *h = ex.handle();
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt *stmt = nullptr;
            // Prepared once and reused for every row, so the loop pays only for binding, stepping
            // and resetting.
            sqlite3_prepare_v2(h,
                               "INSERT INTO \"parties\" (\"name\", \"phone\", \"state_code\", \"type\", "
                               "\"opening_balance\") VALUES (?, ?, ?, ?, ?)",
                               -1, &stmt, nullptr);
            for (int i = 0; i < kRows; ++i) {
                const QString name = _name(i), phone = QString("98450%1").arg(i), state29("29"), type("both");
                // The length is in bytes, two for each UTF-16 unit: "Party 7" has 7 units and is
                // bound as 14 bytes. SQLITE_TRANSIENT makes SQLite copy the text, since these
                // strings are destroyed at the end of each pass of the loop.
                sqlite3_bind_text16(stmt, 1, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
                sqlite3_bind_text16(stmt, 2, phone.utf16(), int(phone.size() * 2), SQLITE_TRANSIENT);
                sqlite3_bind_text16(stmt, 3, state29.utf16(), int(state29.size() * 2), SQLITE_TRANSIENT);
                sqlite3_bind_text16(stmt, 4, type.utf16(), int(type.size() * 2), SQLITE_TRANSIENT);
                sqlite3_bind_double(stmt, 5, i * 0.5);
                sqlite3_step(stmt);
                // A stepped statement must be reset before new values can be bound. Reset keeps
                // the old bindings, which is harmless here because all five are set again for each
                // row.
                sqlite3_reset(stmt);
            }
            sqlite3_finalize(stmt);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Wall time: the inserts run on the database's worker thread while the benchmark thread waits for them.
BENCHMARK(BM_InsertThroughChangeSets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_InsertRawStatement)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace party_insert_bench
