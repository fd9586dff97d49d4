// The item screens over generated books, each beside the plainest SQL for the same rows in the same run:
// - the item list's first rows (the names straight from the items table) against a plain SELECT of the names,
//   and the stock summary that fills the stock column afterwards against a plain GROUP BY of the lines;
// - one item's stock ledger over the financial year 2025-26 (the busiest item) against a plain SELECT of that
//   item's lines of the year through idx_voucher_lines_item_id.
// The number of vouchers comes from VARNELO_BENCH_VOUCHERS (default 100,000); the books are generated once per
// size and kept (bench/synthetic_books), and read here from a copy.
#include "synthetic_books.h"

#include "data/database/items/item_stock_ledger_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace item_screens_bench {

constexpr const char *kPlainNames = "SELECT id, name FROM items ORDER BY name";
constexpr const char *kPlainGroupBy = "SELECT l.item_id, SUM(COALESCE(l.base_qty, l.qty)) FROM voucher_lines l "
                                      "JOIN vouchers v ON v.id = l.voucher_id GROUP BY l.item_id";
constexpr const char *kPlainLedgerLines =
    "SELECT v.id, v.type, v.number, v.date, COALESCE(l.base_qty, l.qty) FROM voucher_lines l "
    "JOIN vouchers v ON v.id = l.voucher_id WHERE l.item_id = ? AND v.date >= ? AND v.date < ?";

int _vouchers()
{
    const char *text = std::getenv("VARNELO_BENCH_VOUCHERS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

const QDateTime kFrom = QDate(2025, 4, 1).startOfDay();
const QDateTime kTo = QDate(2026, 4, 1).startOfDay();

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int64_t vouchers = 0;
    int64_t busiestItem = 0;
    int64_t busiestLines = 0;

    Books()
    {
        const QString copy = dir.filePath("books.sqlite");
        copySyntheticBooks({.vouchers = _vouchers(), .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        db->runSync([&](sql::Executor &ex) {
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
            const auto row = *ex.selectOne("SELECT item_id, COUNT(*) AS n FROM voucher_lines GROUP BY item_id "
                                           "ORDER BY n DESC LIMIT 1");
            busiestItem = row.intValue("item_id");
            busiestLines = row.intValue("n");
        });
    }
};

Books &_books()
{
    static Books books;
    return books;
}

void BM_ItemListFirstRows(benchmark::State &state)
{
    Books &b = _books();
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return stockSummaryItems(ex, *b.db).size(); });
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["items"] = double(rows);
}

void BM_PlainItemNames(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainNames).size()); });
    state.counters["vouchers"] = double(b.vouchers);
}

void BM_ItemListStockColumn(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(stockSummary(ex, *b.db).size()); });
    state.counters["vouchers"] = double(b.vouchers);
}

void BM_PlainStockGroupBy(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainGroupBy).size()); });
    state.counters["vouchers"] = double(b.vouchers);
}

void BM_ItemStockLedgerYear(benchmark::State &state)
{
    Books &b = _books();
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return itemStockLedger(ex, *b.db, b.busiestItem, kFrom, kTo).rows.size(); });
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["itemLines"] = double(b.busiestLines);
    state.counters["rows"] = double(rows);
}

void BM_PlainLedgerLines(benchmark::State &state)
{
    Books &b = _books();
    const sql::SqlArgs args{b.busiestItem, sql::toEpochSeconds(kFrom), sql::toEpochSeconds(kTo)};
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return ex.select(kPlainLedgerLines, args).size(); });
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_ItemListFirstRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainItemNames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemListStockColumn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainStockGroupBy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemStockLedgerYear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLedgerLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace item_screens_bench
