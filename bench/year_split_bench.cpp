// The financial-year split over 100,000 and 1,000,000 generated vouchers, split in the middle of the books'
// year: the read of every carried balance (accounts from the journal, parties and items each from one grouped
// query, the highest numbers) beside the plainest GROUP BY statements for the same figures, and the whole split
// into a new, empty book (read and one write transaction with the openings posted). Warm: each read has just run
// on the connection. Wall time: the work runs on the database's worker thread while the benchmark thread waits.
#include "synthetic_books.h"

#include "data/database/store/app_database.h"
#include "data/database/company/year_split_queries_worker.h"
#include "data/sql/column.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace year_split_bench {

const QDateTime kSplit(QDate(2025, 10, 1), QTime(0, 0));

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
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

// The same figures as plain grouped statements: journal sums per account, the party contributions per party,
// the signed line quantities per item, and the highest numbers per type.
constexpr const char *kPlain[] = {
    "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit) FROM journal_lines jl JOIN journal_entries je "
    "ON je.id = jl.entry_id WHERE je.date < ?1 GROUP BY jl.account_id",
    "SELECT party_id, SUM(CASE type WHEN 'sale' THEN total - amount_paid WHEN 'purchase' THEN amount_paid - total "
    "WHEN 'sales_return' THEN amount_paid - total WHEN 'purchase_return' THEN total - amount_paid "
    "WHEN 'payment_in' THEN -total WHEN 'payment_out' THEN total WHEN 'income' THEN total - amount_paid "
    "WHEN 'expense' THEN amount_paid - total ELSE 0 END) FROM vouchers WHERE party_id IS NOT NULL "
    "AND status <> 'cancelled' AND date < ?1 GROUP BY party_id",
    "SELECT l.item_id, SUM(CASE v.type WHEN 'purchase' THEN 1 WHEN 'sales_return' THEN 1 WHEN 'sale' THEN -1 "
    "WHEN 'purchase_return' THEN -1 ELSE 0 END * COALESCE(l.base_qty, l.qty)) FROM voucher_lines l "
    "JOIN vouchers v ON v.id = l.voucher_id WHERE v.status <> 'cancelled' AND v.date < ?1 GROUP BY l.item_id",
    "SELECT type, MAX(number) FROM vouchers WHERE date < ?1 GROUP BY type",
};

double _plain(sql::Executor &ex)
{
    double sink = 0;
    for (const char *text : kPlain)
        ex.forEachRow(text, {sql::toEpochSeconds(kSplit)}, [&](sql::Statement &st) {
            sink += st.isNull(1) ? 0 : st.real(1);
        });
    return sink;
}

void BM_ReadCarry(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const auto read = [&] {
        return b.db->runSync([&](sql::Executor &ex) { return readFinancialYearCarry(ex, *b.db, kSplit).parties.size(); });
    };
    benchmark::DoNotOptimize(read());
    for (auto _ : state)
        benchmark::DoNotOptimize(read());
}

void BM_PlainGroupBy(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const auto read = [&] { return b.db->runSync([](sql::Executor &ex) { return _plain(ex); }); };
    benchmark::DoNotOptimize(read());
    for (auto _ : state)
        benchmark::DoNotOptimize(read());
}

// The whole split into a fresh book (created outside the timing), read and write.
void BM_SplitInto(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = b.dir.filePath(QStringLiteral("new-%1.sqlite").arg(++n));
        auto target = AppDatabase::open(path);
        target->runSync([](sql::Executor &ex) { ex.scalar("SELECT 1"); });
        state.ResumeTiming();
        benchmark::DoNotOptimize(splitFinancialYearInto(*b.db, *target, false, kSplit));
        state.PauseTiming();
        target->close();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ReadCarry)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGroupBy)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitInto)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace year_split_bench
