// Stock figures over generated books, each beside the plainest SQL for the same rows in the same run:
// the stock summary (read from the items' kept stock by month) beside the walk over every line it replaced and a
// plain GROUP BY of the lines joined to their vouchers; the stock value before a date beside the same GROUP BY
// before the date; one item's stock and its variant map against a plain SUM of that item's lines through
// idx_voucher_lines_item_id; and the Stock tab from its making to its first page painted (offscreen). The number
// of vouchers comes from VARNELO_BENCH_VOUCHERS (default 100,000). The books are generated once per size and
// kept (bench/synthetic_books); before measuring, a copy of them gets colour variants on ten items, with a third
// of their lines naming a variant, and a few production runs, so every source the queries read has rows.
#include "bench_app.h"
#include "bench_window.h"
#include "synthetic_books.h"

#include "data/database/store/app_database.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/reports/stock_tab.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QListView>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace stock_bench {

constexpr const char *kPlainGroupBy = "SELECT l.item_id, SUM(COALESCE(l.base_qty, l.qty)) FROM voucher_lines l "
                                      "JOIN vouchers v ON v.id = l.voucher_id GROUP BY l.item_id";
constexpr const char *kPlainGroupByBefore = "SELECT l.item_id, SUM(COALESCE(l.base_qty, l.qty)) FROM voucher_lines l "
                                            "JOIN vouchers v ON v.id = l.voucher_id WHERE v.date < ? GROUP BY l.item_id";
constexpr const char *kPlainItemSum = "SELECT SUM(COALESCE(base_qty, qty)) FROM voucher_lines WHERE item_id = ?";
// The least a stock figure needs beyond the lines: each line's voucher, for its direction and whether it stands.
constexpr const char *kPlainSignedItemSum =
    "SELECT SUM(CASE v.type WHEN 'purchase' THEN 1 WHEN 'sales_return' THEN 1 WHEN 'sale' THEN -1 "
    "WHEN 'purchase_return' THEN -1 ELSE 0 END * COALESCE(l.base_qty, l.qty)) FROM voucher_lines l "
    "JOIN vouchers v ON v.id = l.voucher_id WHERE l.item_id = ? AND v.status IS NOT 'cancelled'";

int _vouchers()
{
    const char *text = std::getenv("VARNELO_BENCH_VOUCHERS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

struct Books
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<AppDatabase> db;
    std::vector<int64_t> itemIds;
    int64_t vouchers = 0;
    int64_t lines = 0;
    int64_t busiestItem = 0;
    int64_t busiestLines = 0;
    int64_t variantItem = 0;

    Books()
    {
        // The kept books of this size (generated on first use), copied: the extra rows below are written.
        const QString copy = dir.filePath("books.sqlite");
        path = copy;
        copySyntheticBooks({.vouchers = _vouchers(), .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        db->runSync([&](sql::Executor &ex) {
            for (const sql::Row &row : ex.select("SELECT id FROM items ORDER BY id"))
                itemIds.push_back(row.intValue("id"));
            addVariantsAndProduction(ex);
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
            lines = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM voucher_lines"));
            const auto row = *ex.selectOne("SELECT item_id, COUNT(*) AS n FROM voucher_lines GROUP BY item_id "
                                           "ORDER BY n DESC LIMIT 1");
            busiestItem = row.intValue("item_id");
            busiestLines = row.intValue("n");
        });
    }

    void addVariantsAndProduction(sql::Executor &ex)
    {
        sql::transaction(ex, [&] {
            const char *colours[] = {"Red", "Blue", "Green", "Black"};
            for (size_t i = 0; i < 10 && i < itemIds.size(); ++i) {
                const int64_t item = itemIds[i];
                std::vector<int64_t> variants;
                for (const char *colour : colours)
                    variants.push_back(findOrCreateItemVariant(ex, *db, item, QString(colour), std::nullopt));
                for (size_t k = 0; k < variants.size(); ++k)
                    ex.execute("UPDATE voucher_lines SET item_variant_id = ? WHERE item_id = ? AND id % 12 = ?",
                               {variants[k], item, int64_t(k)});
            }
            variantItem = itemIds.front();
            for (int run = 0; run < 200; ++run) {
                const int64_t v = db->vouchers().insert(
                    ex, VouchersChanges::insert("production", 900000 + run, QDateTime(QDate(2025, 10, 1), QTime(9, 0)), 0));
                db->productionLines().insert(
                    ex, ProductionLinesChanges::insert(v, itemIds[run % itemIds.size()], "output", 5));
                db->productionLines().insert(
                    ex, ProductionLinesChanges::insert(v, itemIds[(run + 1) % itemIds.size()], "input", 3));
            }
        });
    }
};

Books &_books()
{
    static Books books;
    return books;
}

void _counters(benchmark::State &state, const Books &b)
{
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["lines"] = double(b.lines);
}

// A date past most of the year, so the value reads most lines.
const QDate kValueDate(2026, 2, 1);

void BM_StockSummary(benchmark::State &state)
{
    Books &b = _books();
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return stockSummary(ex, *b.db).size(); });
    _counters(state, b);
    state.counters["items"] = double(rows);
}

// The summary as it was read before the kept figures counted production: every line walked and summed per item,
// then the production lines, added to the items.
void BM_StockSummaryLineWalk(benchmark::State &state)
{
    Books &b = _books();
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) {
            std::unordered_map<int64_t, double> byItem;
            for (const char *statement : {stocksql::kVariantOpenings, stocksql::kLineMoves, stocksql::kProductionMoves})
                ex.forEachRow(statement, {}, [&](sql::Statement &st) {
                    if (!st.isNull(0))
                        byItem[st.int64(0)] += st.real(1);
                });
            size_t n = 0;
            ex.forEachRow(stocksql::kStockSummaryItems, {}, [&](sql::Statement &st) {
                benchmark::DoNotOptimize(st.real(5) + byItem[st.int64(0)]);
                ++n;
            });
            return n;
        });
    _counters(state, b);
    state.counters["items"] = double(rows);
}

void BM_PlainGroupBy(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainGroupBy).size()); });
    _counters(state, b);
}

void BM_StockValueAsOf(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(stockValueAsOf(ex, *b.db, kValueDate)); });
    _counters(state, b);
}

void BM_PlainGroupByBeforeDate(benchmark::State &state)
{
    Books &b = _books();
    const int64_t before = sql::toEpochSeconds(kValueDate.startOfDay());
    for (auto _ : state)
        b.db->runSync(
            [&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainGroupByBefore, {before}).size()); });
    _counters(state, b);
}

void BM_ItemStock(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(itemStock(ex, *b.db, b.busiestItem)); });
    state.counters["itemLines"] = double(b.busiestLines);
}

void BM_PlainItemSum(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.scalar(kPlainItemSum, {b.busiestItem})); });
    state.counters["itemLines"] = double(b.busiestLines);
}

void BM_PlainSignedItemSum(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.scalar(kPlainSignedItemSum, {b.busiestItem})); });
    state.counters["itemLines"] = double(b.busiestLines);
}

void BM_ItemVariantStockMap(benchmark::State &state)
{
    Books &b = _books();
    size_t variants = 0;
    for (auto _ : state)
        variants = b.db->runSync([&](sql::Executor &ex) { return itemVariantStockMap(ex, *b.db, b.variantItem).size(); });
    state.counters["variants"] = double(variants);
}

void BM_PlainVariantItemSum(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.scalar(kPlainItemSum, {b.variantItem})); });
}

// From a click on the Stock tab to its table: the tab made, the watched summary read on the company window's
// connection, the model filled and the list laid out and painted once. The books are opened as a company window
// opens them (its own connection on the same copy) before the clock starts.
void BM_StockTabToTable(benchmark::State &state)
{
    Books &b = _books();
    benchApplication<QApplication>("stock_bench");
    static BenchWindow window(b.path);
    QWidget host;
    host.resize(1000, 800);
    host.show();
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *tab = new StockTab(window.scope, {}, &host);
        tab->resize(1000, 800);
        tab->show();
        while (!tab->isLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        tab->list()->grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rows = tab->model()->rowCount();
        delete tab;
    }
    _counters(state, b);
    state.counters["rows"] = rows;
}

BENCHMARK(BM_StockSummary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StockSummaryLineWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StockTabToTable)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PlainGroupBy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StockValueAsOf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainGroupByBeforeDate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemStock)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainItemSum)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSignedItemSum)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ItemVariantStockMap)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainVariantItemSum)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace stock_bench
