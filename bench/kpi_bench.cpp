// The report figures over 100,000 and 1,000,000 generated vouchers, each beside the fastest plain SQL for the
// same rows in the same run: the unpaid sales of the ageing, the profit snapshot, the cash position, the daily
// sales of the books' year and the dead stock at its end, warm (repeated on one connection). Then the Tally
// export of that year streamed to a file, beside the same statement stepped with nothing built, with the
// process's peak resident memory; and the stock tab's first page over 50,000 items (offscreen), beside reading
// the same rows. Wall time: the work runs on the database's worker while the benchmark thread waits.
#include "bench_app.h"
#include "synthetic_books.h"

#include "bench_window.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/reports/tally_export_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/stock_move_sql.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/items_table.h"
#include "features/reports/stock_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <map>
#include <unordered_map>
#include <memory>

namespace kpi_bench {

// The generated books hold the financial year from 1 April 2025.
const QDateTime kYearStart(QDate(2025, 4, 1), QTime(0, 0));
const QDateTime kYearEnd(QDate(2026, 4, 1), QTime(0, 0));
// The business health screen's dead stock at the end of the year: no sale in the default 90 days.
const QDateTime kDeadSince = kYearEnd.addDays(-90);

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    sql::SqlArgs cashKeys;

    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
        db->runSync([&](sql::Executor &ex) {
            ex.forEachRow("SELECT id FROM accounts WHERE system_key IN ('cash', 'bank', 'debtors', 'creditors') "
                          "ORDER BY id",
                          {}, [&](sql::Statement &st) { cashKeys.push_back(st.int64(0)); });
        });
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

double _plain(sql::Executor &ex, const char *sqlText, const sql::SqlArgs &args)
{
    double sink = 0;
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        for (int i = 0; i < st.columnCount(); ++i)
            sink += st.isNull(i) ? 0 : (st.value(i).index() == 3 ? double(st.text(i).size()) : st.real(i));
    });
    return sink;
}

sql::SqlValue _at(const QDateTime &t)
{
    return sql::toEpochSeconds(t);
}

// The rows the ageing reads: every active voucher of a party before now with what it adds to the party's
// balance, and the parties' openings; the plainest reading leaves the setting-off to nobody.
constexpr const char *kPlainAgeing =
    "SELECT v.id, v.party_id, v.date, v.source_voucher_id, CASE v.type WHEN 'sale' THEN v.total - v.amount_paid "
    "WHEN 'purchase' THEN v.amount_paid - v.total WHEN 'sales_return' THEN v.amount_paid - v.total "
    "WHEN 'purchase_return' THEN v.total - v.amount_paid WHEN 'payment_in' THEN -v.total "
    "WHEN 'payment_out' THEN v.total WHEN 'income' THEN v.total - v.amount_paid "
    "WHEN 'expense' THEN v.amount_paid - v.total ELSE 0 END FROM vouchers v "
    "WHERE v.party_id IS NOT NULL AND v.status <> 'cancelled' AND v.date < ?";
constexpr const char *kPlainSales =
    "SELECT SUM(l.taxable_value), SUM(COALESCE(l.base_qty, l.qty) * i.purchase_price) FROM vouchers v "
    "JOIN voucher_lines l ON l.voucher_id = v.id JOIN items i ON i.id = l.item_id "
    "WHERE v.type = 'sale' AND v.status != 'cancelled' AND v.date >= ? AND v.date < ?";
constexpr const char *kPlainOpex =
    "SELECT SUM(jl.debit - jl.credit) FROM accounts a CROSS JOIN journal_lines jl ON jl.account_id = a.id "
    "CROSS JOIN journal_entries je ON je.id = jl.entry_id WHERE a.type = 'expense' "
    "AND a.system_key IS NOT 'purchases' AND je.date >= ? AND je.date < ?";
constexpr const char *kPlainCash =
    "SELECT account_id, SUM(debit - credit) FROM journal_lines WHERE account_id IN (?, ?, ?, ?) GROUP BY account_id";
constexpr const char *kPlainDaily =
    "SELECT date(date, 'unixepoch', 'localtime') AS d, SUM(total), COUNT(*) FROM vouchers "
    "WHERE type = 'sale' AND status != 'cancelled' AND date >= ? AND date < ? GROUP BY d";

// The home screen's totals by the plainest reading: one grouped pass over the vouchers by party (openings
// added in memory) and the day's sales.
constexpr const char *kPlainPartySums =
    "SELECT party_id, SUM(CASE type WHEN 'sale' THEN total - amount_paid WHEN 'purchase' THEN amount_paid - total "
    "WHEN 'sales_return' THEN amount_paid - total WHEN 'purchase_return' THEN total - amount_paid "
    "WHEN 'payment_in' THEN -total WHEN 'payment_out' THEN total WHEN 'income' THEN total - amount_paid "
    "WHEN 'expense' THEN amount_paid - total ELSE 0 END) FROM vouchers "
    "WHERE party_id IS NOT NULL AND status <> 'cancelled' GROUP BY party_id";
constexpr const char *kPlainOpenings = "SELECT id, opening_balance FROM parties";
constexpr const char *kPlainToday =
    "SELECT SUM(total) FROM vouchers WHERE type = 'sale' AND status <> 'cancelled' AND date >= ? AND date < ?";
constexpr const char *kPlainPartySearch = "SELECT * FROM parties WHERE name LIKE ? ORDER BY name";
// Dead stock by the plainest reading: every item's stock by the one movement rule over all its lines (openings,
// its variants' openings, voucher and production lines), less the items sold since the date.
constexpr const char *kPlainDeadStock =
    "SELECT i.id, i.name, i.opening_stock + COALESCE(vo.q, 0) + COALESCE(mv.q, 0) AS stock, i.purchase_price "
    "FROM items i LEFT JOIN (SELECT item_id, SUM(opening_stock) AS q FROM item_variants GROUP BY item_id) vo "
    "ON vo.item_id = i.id LEFT JOIN (SELECT item_id, SUM(q) AS q FROM ("
    "SELECT l.item_id, " VARNELO_STOCK_LINE_MOVE("v", "l") " AS q FROM voucher_lines l NOT INDEXED "
    "JOIN vouchers v ON v.id = l.voucher_id WHERE " VARNELO_STOCK_STANDS("v") " "
    "UNION ALL SELECT p.item_id, " VARNELO_STOCK_RUN_MOVE("p") " FROM production_lines p "
    "JOIN vouchers v ON v.id = p.voucher_id WHERE " VARNELO_STOCK_STANDS("v") ") GROUP BY item_id) mv "
    "ON mv.item_id = i.id WHERE i.id NOT IN (SELECT sl.item_id FROM vouchers sv "
    "JOIN voucher_lines sl ON sl.voucher_id = sv.id WHERE sv.type = 'sale' AND sv.status != 'cancelled' "
    "AND sv.date >= ? AND sl.item_id IS NOT NULL) AND stock > 0 ORDER BY stock * i.purchase_price DESC LIMIT 10";

enum Query
{
    ageing,
    plainAgeing,
    profit,
    plainProfit,
    cash,
    plainCash,
    daily,
    plainDaily,
    home,
    plainHome,
    partySearch,
    plainPartySearch,
    dead,
    plainDead,
};

void BM_Kpi(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const auto q = Query(state.range(1));
    const QDateTime now = kYearEnd;
    double sink = 0;
    for (auto _ : state) {
        sink += b.db->runSync([&](sql::Executor &ex) -> double {
            const AppDatabase &db = *b.db;
            switch (q) {
            case ageing:
                return double(receivableAgeingRows(ex, db, now).size());
            case plainAgeing:
                return _plain(ex, kPlainAgeing, {_at(now)}) + _plain(ex, kPlainOpenings, {});
            case profit:
                return profitSnapshot(ex, db, kYearStart, kYearEnd).revenue;
            case plainProfit:
                return _plain(ex, kPlainSales, {_at(kYearStart), _at(kYearEnd)}) +
                       _plain(ex, kPlainOpex, {_at(kYearStart), _at(kYearEnd)});
            case cash:
                return cashPosition(ex, db).cash;
            case plainCash:
                return _plain(ex, kPlainCash, b.cashKeys);
            case daily:
                return double(dailySales(ex, db, kYearStart, kYearEnd).size());
            case plainDaily:
                return _plain(ex, kPlainDaily, {_at(kYearStart), _at(kYearEnd)});
            case home:
                return dashboardTotals(ex, db, kYearEnd.addDays(-1), kYearEnd).receivable;
            case plainHome: {
                std::unordered_map<int64_t, double> balance;
                ex.forEachRow(kPlainOpenings, {}, [&](sql::Statement &st) { balance[st.int64(0)] = st.real(1); });
                ex.forEachRow(kPlainPartySums, {}, [&](sql::Statement &st) { balance[st.int64(0)] += st.real(1); });
                double receivable = 0, payable = 0;
                for (const auto &[id, value] : balance)
                    (value > 0 ? receivable : payable) += value;
                return receivable - payable + _plain(ex, kPlainToday, {_at(kYearEnd.addDays(-1)), _at(kYearEnd)});
            }
            case partySearch:
                return double(searchParties(ex, db, QStringLiteral("ar")).size());
            case plainPartySearch:
                return _plain(ex, kPlainPartySearch, {QStringLiteral("%ar%")});
            case dead:
                return double(deadStock(ex, db, kDeadSince).size());
            case plainDead:
                return _plain(ex, kPlainDeadStock, {_at(kDeadSince)});
            }
            return 0;
        });
    }
    benchmark::DoNotOptimize(sink);
}

void _kpiArgs(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({"vouchers", "query"});
    for (int vouchers : {100000, 1000000})
        for (int q = ageing; q <= plainDead; ++q)
            bench->Args({vouchers, q});
}

long _peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The year's Tally export written to a file as the journal is read (range 1: 0 the XML, 1 the JSON copy), or
// (2) the same statement stepped with every column read and nothing built.
void BM_TallyExport(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const int mode = int(state.range(1));
    QTemporaryDir out;
    const long before = _peakKb();
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = b.db->runSync([&](sql::Executor &ex) -> int64_t {
            if (mode == 2)
                return int64_t(_plain(ex, tallysql::kJournalRows, {_at(kYearStart), _at(kYearEnd)}));
            QFile file(out.filePath("tally"));
            file.open(QIODevice::WriteOnly);
            writeTallyExport(ex, *b.db, kYearStart, kYearEnd, mode == 1 ? TallyFormat::json : TallyFormat::xml, file);
            return file.size();
        });
    }
    state.counters["file_mb"] = mode == 2 ? 0 : double(bytes) / 1e6;
    state.counters["peak_rss_mb"] = double(_peakKb()) / 1024;
    state.counters["peak_growth_mb"] = double(_peakKb() - before) / 1024;
}

QApplication &_app()
{
    return benchApplication<QApplication>("kpi_bench");
}

BenchWindow &_itemsWindow()
{
    static QTemporaryDir dir;
    static BenchWindow window(dir.filePath("items.sqlite"));
    return window;
}

AppDatabase &_items()
{
    static AppDatabase *db = nullptr;
    if (!db) {
        db = &_itemsWindow().scope.database();
        db->runSync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                for (int i = 0; i < 50000; ++i) {
                    ItemsChanges item = ItemsChanges::insert(
                        QStringLiteral("Item %1").arg((i * 7919) % 50000, 5, 10, QLatin1Char('0')));
                    item.openingStock = double(i % 40);
                    if (i % 3 == 0)
                        item.minStock = std::optional<double>(10.0);
                    db->items().insert(ex, item);
                }
            });
        });
    }
    return *db;
}

// From opening the stock tab to its first page painted: the watched summary of 50,000 items read, the model
// filled and the list laid out and painted once.
void BM_StockTabFirstPage(benchmark::State &state)
{
    _app();
    _items(); // the 50,000 items, made before the clock starts
    QWidget host;
    host.resize(1000, 800);
    host.show();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *tab = new StockTab(_itemsWindow().scope, {}, &host);
        tab->resize(1000, 800);
        tab->show();
        while (!tab->isLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tab->list()->grab();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["rows"] = tab->model()->rowCount();
        delete tab;
    }
}

// The same 50,000 rows read by the summary's statement, nothing shown.
void BM_StockSummaryRows(benchmark::State &state)
{
    AppDatabase &db = _items();
    for (auto _ : state)
        benchmark::DoNotOptimize(db.runSync([&](sql::Executor &ex) { return stockSummary(ex, db).size(); }));
}

// What the search screen does with the stock summary on a keystroke: the item names holding the query.
void BM_ItemSearch(benchmark::State &state)
{
    AppDatabase &db = _items();
    const std::vector<StockSummaryRow> rows = db.runSync([&](sql::Executor &ex) { return stockSummary(ex, db); });
    const QString query = QStringLiteral("12");
    for (auto _ : state) {
        int found = 0;
        for (const StockSummaryRow &r : rows)
            found += r.name.toLower().contains(query) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_Kpi)->Apply(_kpiArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_TallyExport)
    ->ArgNames({"vouchers", "mode"})
    ->Args({100000, 2})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 2})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_StockTabFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StockSummaryRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace kpi_bench
