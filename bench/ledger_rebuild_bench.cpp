// A ledger rebuild over 100,000 and 1,000,000 generated vouchers, against a raw insert of the same journal rows in
// one transaction (after the same delete); the posting of one sale right after it is saved into those books; and
// a save from a second connection (another window) while a rebuild holds the write lock. All figures are wall
// time: the work runs on the database's worker thread while the benchmark thread waits.
#include "process_memory.h"
#include "synthetic_books.h"

#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/store/supplementary_indexes.h"
#include "data/sql/database_busy.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace ledger_rebuild_bench {

constexpr const char *kDeleteEngineEntries = "DELETE FROM journal_entries WHERE voucher_id IS NOT NULL OR "
                                             "party_opening_for IS NOT NULL OR account_opening_for IS NOT NULL";

SyntheticBooksOptions _options(int vouchers)
{
    return {.vouchers = vouchers, .parties = 2000, .items = 500};
}

// A working copy of the kept books of one size, made once per process and shared by the benchmarks below.
struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    SyntheticBooks made;
    int64_t entries = 0;
    int64_t lines = 0;

    explicit Books(int vouchers)
    {
        made = copySyntheticBooks(_options(vouchers), path());
        db = AppDatabase::open(path());
        db->runSync([&](sql::Executor &ex) {
            entries = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM journal_entries"));
            lines = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM journal_lines"));
        });
    }
    QString path() const { return dir.filePath("books.sqlite"); }
};

Books &_books(int vouchers)
{
    static std::map<int, std::unique_ptr<Books>> books;
    auto &b = books[vouchers];
    if (!b)
        b = std::make_unique<Books>(vouchers);
    return *b;
}

// Reads of the journal through each of its indexes, timed on the copy as made and again after the rebuilds:
// the rebuild makes the journal's indexes again, and reads must not be slower for it.
double _journalReadsMs(AppDatabase &db)
{
    return db.runSync([](sql::Executor &ex) {
        QElapsedTimer timer;
        timer.start();
        for (const char *sql :
             {"SELECT account_id, SUM(debit), SUM(credit) FROM journal_lines GROUP BY account_id",
              "SELECT COUNT(*), TOTAL(jl.debit) FROM journal_entries je JOIN journal_lines jl ON jl.entry_id = je.id "
              "WHERE je.date >= (SELECT MAX(date) FROM journal_entries) - 30 * 86400",
              "SELECT party_id, TOTAL(debit - credit) FROM journal_lines WHERE party_id IN (SELECT id FROM parties "
              "ORDER BY id LIMIT 50) GROUP BY party_id",
              "SELECT COUNT(*) FROM journal_entries WHERE voucher_id IN (SELECT id FROM vouchers ORDER BY id DESC "
              "LIMIT 2000)"})
            ex.forEachRow(sql, {}, [](sql::Statement &) {});
        return double(timer.nsecsElapsed()) / 1e6;
    });
}

void BM_RebuildLedger(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const double readsBefore = std::min(_journalReadsMs(*b.db), _journalReadsMs(*b.db));
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = processCurrentMb();
        resetProcessPeak();
        state.ResumeTiming();
        b.db->runSync([&](sql::Executor &ex) { rebuildLedger(ex, *b.db); });
        state.PauseTiming();
        growth = std::max(growth, processPeakMb() - before);
        state.ResumeTiming();
    }
    // How far the process's resident memory rose above where it stood when the rebuild began.
    state.counters["peak_growth_MB"] = growth;
    // The journal's reads before the first rebuild and after the last (the better of two runs each).
    state.counters["reads_before_ms"] = readsBefore;
    state.counters["reads_after_ms"] = std::min(_journalReadsMs(*b.db), _journalReadsMs(*b.db));
    state.counters["entries"] = double(b.entries);
    state.counters["lines"] = double(b.lines);
    // Shown beside the figures as a check on the generated books: entries whose sides differ, and the types that
    // received entries.
    b.db->runSync([&](sql::Executor &ex) {
        state.counters["unbalanced"] = double(
            std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM (SELECT entry_id FROM journal_lines GROUP BY entry_id "
                                        "HAVING ABS(SUM(debit) - SUM(credit)) > 0.005)")));
        state.counters["posted_types"] = double(std::get<int64_t>(
            ex.scalar("SELECT COUNT(DISTINCT v.type) FROM journal_entries e JOIN vouchers v ON v.id = e.voucher_id")));
    });
}

struct EntryRow
{
    int64_t date = 0;
    sql::SqlValue voucherId{}, partyOpeningFor{}, accountOpeningFor{}, narration{};
};
struct LineRow
{
    int64_t entryIndex = 0, accountId = 0;
    sql::SqlValue partyId{}, note{};
    double debit = 0, credit = 0;
};

void _bind(sqlite3_stmt *st, int i, const sql::SqlValue &v)
{
    if (const auto *n = std::get_if<int64_t>(&v))
        sqlite3_bind_int64(st, i, *n);
    else if (const auto *t = std::get_if<QString>(&v))
        sqlite3_bind_text16(st, i, t->utf16(), int(t->size() * 2), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, i);
}

void BM_RawInsertOfTheSameRows(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    std::vector<EntryRow> entries;
    std::vector<LineRow> lines;
    b.db->runSync([&](sql::Executor &ex) {
        std::unordered_map<int64_t, int64_t> index;
        for (const auto &r : ex.select("SELECT id, date, voucher_id, party_opening_for, account_opening_for, narration "
                                       "FROM journal_entries WHERE voucher_id IS NOT NULL OR party_opening_for IS NOT "
                                       "NULL OR account_opening_for IS NOT NULL ORDER BY id")) {
            index[std::get<int64_t>(r.at(0))] = int64_t(entries.size());
            entries.push_back({std::get<int64_t>(r.at(1)), r.at(2), r.at(3), r.at(4), r.at(5)});
        }
        for (const auto &r : ex.select("SELECT entry_id, account_id, party_id, debit, credit, note FROM journal_lines "
                                       "ORDER BY id")) {
            const auto it = index.find(std::get<int64_t>(r.at(0)));
            if (it != index.end())
                lines.push_back({it->second, std::get<int64_t>(r.at(1)), r.at(2), r.at(5), std::get<double>(r.at(3)),
                                 std::get<double>(r.at(4))});
        }
    });
    for (auto _ : state) {
        b.db->runSync([&](sql::Executor &ex) {
            sqlite3 *h = ex.handle();
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_exec(h, kDeleteEngineEntries, nullptr, nullptr, nullptr);
            sqlite3_stmt *entry = nullptr, *line = nullptr;
            sqlite3_prepare_v2(h,
                               "INSERT INTO journal_entries (date, voucher_id, party_opening_for, account_opening_for, "
                               "narration) VALUES (?, ?, ?, ?, ?)",
                               -1, &entry, nullptr);
            sqlite3_prepare_v2(h,
                               "INSERT INTO journal_lines (entry_id, account_id, party_id, debit, credit, note) "
                               "VALUES (?, ?, ?, ?, ?, ?)",
                               -1, &line, nullptr);
            std::vector<int64_t> ids(entries.size());
            size_t next = 0;
            for (size_t e = 0; e < entries.size(); ++e) {
                const EntryRow &r = entries[e];
                sqlite3_bind_int64(entry, 1, r.date);
                _bind(entry, 2, r.voucherId);
                _bind(entry, 3, r.partyOpeningFor);
                _bind(entry, 4, r.accountOpeningFor);
                _bind(entry, 5, r.narration);
                sqlite3_step(entry);
                sqlite3_reset(entry);
                ids[e] = sqlite3_last_insert_rowid(h);
                for (; next < lines.size() && lines[next].entryIndex == int64_t(e); ++next) {
                    const LineRow &l = lines[next];
                    sqlite3_bind_int64(line, 1, ids[e]);
                    sqlite3_bind_int64(line, 2, l.accountId);
                    _bind(line, 3, l.partyId);
                    sqlite3_bind_double(line, 4, l.debit);
                    sqlite3_bind_double(line, 5, l.credit);
                    _bind(line, 6, l.note);
                    sqlite3_step(line);
                    sqlite3_reset(line);
                }
            }
            sqlite3_finalize(entry);
            sqlite3_finalize(line);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    state.counters["entries"] = double(entries.size());
    state.counters["lines"] = double(lines.size());
}

// Saves one sale with two lines into the generated books, then times only its posting.
void _postAfterSave(benchmark::State &state)
{
    Books &b = _books(100000);
    int64_t number = 900000;
    for (auto _ : state) {
        const double seconds = b.db->runSync([&](sql::Executor &ex) {
            VouchersChanges v = VouchersChanges::insert("sale", ++number, QDateTime::currentDateTime(), 2360);
            v.partyId = std::optional<int64_t>(b.made.partyIds.front());
            v.subtotal = 2000.0;
            v.taxAmount = 360.0;
            v.amountPaid = 1000.0;
            const int64_t id = sql::transaction(ex, [&] {
                const int64_t vid = b.db->vouchers().insert(ex, v);
                for (int l = 0; l < 2; ++l) {
                    VoucherLinesChanges c =
                        VoucherLinesChanges::insert(vid, b.made.itemIds.front(), 1, 1000, 1000, 1180);
                    c.gstRate = 18.0;
                    c.cgst = 90.0;
                    c.sgst = 90.0;
                    b.db->voucherLines().insert(ex, c);
                }
                return vid;
            });
            const auto start = std::chrono::steady_clock::now();
            postVoucher(ex, *b.db, id);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
    }
}

// Arguments: whether the journal's voucher-key index is there (a new or opened company has it; without it the
// old entry is found by a scan of the journal) and whether the file is switched to write-ahead logging (a
// company file keeps the rollback journal, where each commit waits for several disk syncs).
void BM_PostVoucherAfterSave(benchmark::State &state)
{
    Books &b = _books(100000);
    const bool index = state.range(0) != 0;
    const bool wal = state.range(1) != 0;
    b.db->runSync([&](sql::Executor &ex) {
        if (!index)
            ex.execute("DROP INDEX IF EXISTS aux_journal_entries_voucher_id");
        if (wal)
            ex.execute("PRAGMA journal_mode = WAL");
    });
    _postAfterSave(state);
    b.db->runSync([&](sql::Executor &ex) {
        createSupplementaryIndexes(ex);
        ex.execute("PRAGMA journal_mode = DELETE");
    });
}

// A save (one setting, in its own write transaction) from a second connection on the same file while the
// first runs a rebuild: the save waits for the busy timeout (5 s) and is then refused with DatabaseBusy, or goes
// through if the rebuild ends first. A read from the second connection during the rebuild is timed too (it waits
// as well once the rebuild holds the exclusive lock).
void BM_SaveFromAnotherWindowDuringRebuild(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    auto other = AppDatabase::open(b.path());
    other->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    double readMs = 0;
    int refused = 0;
    int readsRefused = 0;
    for (auto _ : state) {
        auto rebuild = b.db->run([&](sql::Executor &ex) { rebuildLedger(ex, *b.db); });
        // The rebuild's first statement takes the write lock at once; this only makes sure it has begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QElapsedTimer read;
        read.start();
        try {
            other->runSync([](sql::Executor &ex) { return ex.scalar("SELECT COUNT(*) FROM vouchers"); });
        } catch (const sql::DatabaseBusy &) {
            // Once the rebuild spills its cache it holds the exclusive lock: readers wait out the timeout too.
            ++readsRefused;
        }
        readMs = double(read.nsecsElapsed()) / 1e6;
        QElapsedTimer waited;
        waited.start();
        try {
            other->runSync([&](sql::Executor &ex) {
                sql::transaction(ex, [&] { saveSetting(ex, *other, QStringLiteral("bench_note"), QStringLiteral("x")); });
            });
        } catch (const sql::DatabaseBusy &) {
            ++refused;
        }
        state.SetIterationTime(double(waited.nsecsElapsed()) / 1e9);
        rebuild.waitForFinished();
    }
    state.counters["refused"] = refused;
    state.counters["read_during_rebuild_ms"] = readMs;
    state.counters["reads_refused"] = readsRefused;
    other->close();
}

BENCHMARK(BM_RebuildLedger)->ArgName("vouchers")->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawInsertOfTheSameRows)
    ->ArgName("vouchers")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_RebuildLedger)->ArgName("vouchers")->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RawInsertOfTheSameRows)
    ->ArgName("vouchers")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_PostVoucherAfterSave)
    ->ArgNames({"index", "wal"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(200);
BENCHMARK(BM_SaveFromAnotherWindowDuringRebuild)
    ->ArgName("vouchers")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace ledger_rebuild_bench
