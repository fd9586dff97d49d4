// The job-work list on generated books with 100,000 challans, beside the plainest SQL for the same rows in the
// same run: the first page (50 rows) of the "sent" challans with party names and overdue judged, against the
// plain SELECT of the same challans. The kept books are copied (into $TMPDIR) and the copy gets the challans,
// each with one line, alternating direction, before measuring; the kept file is never written.
#include "synthetic_books.h"

#include "core/platform/clock.h"
#include "data/database/store/app_database.h"
#include "data/database/manufacturing/jobwork_queries_worker.h"
#include "data/sql/column.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace jobwork_bench {

constexpr int kPage = 50;
constexpr int kChallans = 100000;

constexpr const char *kPlainPage =
    "SELECT id, direction, doc_no, number, date, expected_return_date, status, party_id FROM job_work_challans "
    "WHERE direction = ? ORDER BY date DESC, id DESC LIMIT ?";

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int64_t challans = 0;

    Books()
    {
        const QString copy = dir.filePath("books.sqlite");
        const SyntheticBooks made = copySyntheticBooks({.vouchers = 100000, .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        const int64_t start = sql::toEpochSeconds(QDateTime(QDate(2024, 4, 1), QTime(10, 0)));
        db->runSync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                int64_t numbers[2] = {0, 0};
                for (int i = 0; i < kChallans; ++i) {
                    const int side = i % 2;
                    const int64_t date = start + int64_t(i) * 300;
                    ex.execute("INSERT INTO job_work_challans (direction, party_id, number, date, expected_return_date, "
                               "status) VALUES (?, ?, ?, ?, ?, ?)",
                               {side ? QStringLiteral("received") : QStringLiteral("sent"),
                                made.partyIds[size_t(i) % made.partyIds.size()], ++numbers[side], date,
                                date + 14 * 86400, i % 3 ? QStringLiteral("open") : QStringLiteral("closed")});
                    ex.execute("INSERT INTO job_work_challan_lines (challan_id, item_id, qty, unit, rate) "
                               "VALUES (?, ?, 10, 'PCS', 5)",
                               {ex.lastInsertRowId(), made.itemIds[size_t(i) % made.itemIds.size()]});
                }
            });
            challans = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM job_work_challans"));
        });
    }
};

Books &_books()
{
    static Books books;
    return books;
}

void BM_JobWorkFirstPage(benchmark::State &state)
{
    Books &b = _books();
    const QDateTime now = QDateTime(QDate(2025, 6, 1), QTime(12, 0));
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) {
            return jobWorkChallans(ex, *b.db, QStringLiteral("sent"), now, kPage).size();
        });
    state.counters["challans"] = double(b.challans);
    state.counters["shown"] = double(rows);
}

void BM_PlainJobWorkPage(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) {
            benchmark::DoNotOptimize(ex.select(kPlainPage, {QStringLiteral("sent"), int64_t(kPage)}).size());
        });
    state.counters["challans"] = double(b.challans);
}

BENCHMARK(BM_JobWorkFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainJobWorkPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace jobwork_bench
