// Report tabs over 1,000,000 generated vouchers (VARNELO_BENCH_VOUCHERS for another size), offscreen: the GSTR-1
// and Input Credit tabs in their busiest month, from the click on the month stepper to the month's report shown
// and painted; the ledger picker from its making to its list painted, and its search typed a letter at a time.
// Each with the longest stretch the window's thread spent on one step without returning to its event loop (what
// a user sees as a frozen window, frame_probe.h), beside the same report read alone. Wall time.
#include "bench_app.h"
#include "frame_probe.h"
#include "synthetic_books.h"

#include "bench_window.h"
#include "data/database/store/app_database.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/sql/executor.h"
#include "features/common/period_bar.h"
#include "features/reports/gstr1_tab.h"
#include "features/reports/input_credit_tab.h"
#include "features/reports/ledger_picker_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace report_tabs_bench {

QApplication &_app()
{
    return benchApplication<QApplication>("report_tabs_bench");
}

int _vouchers()
{
    const char *text = std::getenv("VARNELO_BENCH_VOUCHERS");
    return text ? std::atoi(text) : 1000000;
}

// The month (first day) with the most vouchers that `where` keeps, and how many.
std::pair<QDate, int> _busiestMonth(AppDatabase &db, const char *fromWhere)
{
    std::pair<QDate, int> busiest;
    db.runSync([&](sql::Executor &ex) {
        ex.forEachRow(std::string("SELECT strftime('%Y-%m-01', v.date, 'unixepoch', 'localtime') AS m, COUNT(*) AS n ") +
                          fromWhere + " GROUP BY m ORDER BY n DESC LIMIT 1",
                      {}, [&](sql::Statement &st) {
                          busiest = {QDate::fromString(st.text(0), Qt::ISODate), int(st.int64(1))};
                      });
    });
    return busiest;
}

// A window over a copy of the books, the month with the most sales to buyers with a GSTIN and the month with
// the most purchases.
struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<BenchWindow> window;
    std::pair<QDate, int> registeredSales;
    std::pair<QDate, int> purchases;

    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        window = std::make_unique<BenchWindow>(dir.filePath("books.sqlite"));
        AppDatabase &db = window->scope.database();
        registeredSales = _busiestMonth(db, "FROM vouchers v JOIN parties p ON p.id = v.party_id WHERE v.type = "
                                            "'sale' AND v.status != 'cancelled' AND TRIM(COALESCE(p.gstin, '')) != ''");
        purchases = _busiestMonth(db, "FROM vouchers v WHERE v.type IN ('purchase', 'expense') AND v.status != "
                                      "'cancelled'");
    }
};

Books &_books()
{
    static Books books(_vouchers());
    return books;
}

// A window of the usual size holding `page`, shown.
struct Host
{
    QWidget widget;
    explicit Host(QWidget *page)
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        page->setParent(&widget);
        layout->addWidget(page);
        widget.resize(1366, 768);
        widget.show();
    }
    // Paints the window now, and gives how long that took (ms).
    double repaint()
    {
        QElapsedTimer paint;
        paint.start();
        widget.repaint();
        return double(paint.nsecsElapsed()) / 1e6;
    }
};

// A month tab stepped into `month` from the month before, `state`'s iterations over: the time to the month
// shown and painted, and the longest frame.
template <class Tab> void _stepIntoMonth(benchmark::State &state, Tab *tab, Host &host, const QDate &month)
{
    FrameProbe probe;
    probe.runUntil([&] { return tab->isLoaded(); });
    double longestFrame = 0;
    for (auto _ : state) {
        tab->stepper()->setMonth(month.addMonths(-1));
        probe.runUntil([&] { return tab->isLoaded(); });
        QElapsedTimer timer;
        timer.start();
        probe.restart();
        // The click: the stepper's handler runs on the window's thread like any event.
        tab->stepper()->step(1);
        double longest = probe.runUntil([&] { return tab->isLoaded(); });
        longest = std::max(longest, host.repaint());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longestFrame = std::max(longestFrame, longest);
    }
    state.counters["longest_frame_ms"] = longestFrame;
}

void BM_Gstr1TabBusiestMonth(benchmark::State &state)
{
    _app();
    Books &books = _books();
    auto *tab = new Gstr1Tab(books.window->scope, PeriodDialogs::standard(), {});
    Host host(tab);
    _stepIntoMonth(state, tab, host, books.registeredSales.first);
    state.counters["registered_sales"] = books.registeredSales.second;
}

// One month's report read alone with `read`, nothing shown; `size` counts what it read.
template <class Read, class Size> void _readMonth(benchmark::State &state, const QDate &month, Read read, Size size)
{
    AppDatabase &db = _books().window->scope.database();
    const QDateTime from = month.startOfDay();
    const QDateTime to = month.addMonths(1).startOfDay();
    for (auto _ : state) {
        const auto report = db.runSync([&](sql::Executor &ex) { return read(ex, db, from, to); });
        benchmark::DoNotOptimize(size(report));
    }
}

// The same month's report read alone, nothing shown.
void BM_Gstr1ReadBusiestMonth(benchmark::State &state)
{
    _readMonth(state, _books().registeredSales.first,
               [](sql::Executor &ex, AppDatabase &db, const QDateTime &from, const QDateTime &to) {
                   return gst_returns::gstr1(ex, db, from, to);
               },
               [](const gst_returns::Gstr1Report &report) { return report.b2b.size(); });
}

// The Input Credit tab stepped into the month with the most purchases.
void BM_InputCreditTabBusiestMonth(benchmark::State &state)
{
    _app();
    Books &books = _books();
    auto *tab = new InputCreditTab(books.window->scope, PeriodDialogs::standard(), {});
    Host host(tab);
    _stepIntoMonth(state, tab, host, books.purchases.first);
    state.counters["purchases"] = books.purchases.second;
}

// The same month's register read alone.
void BM_InputCreditReadBusiestMonth(benchmark::State &state)
{
    _readMonth(state, _books().purchases.first,
               [](sql::Executor &ex, AppDatabase &db, const QDateTime &from, const QDateTime &to) {
                   return gst_returns::inputCreditRegister(ex, db, from, to);
               },
               [](const gst_returns::InputCreditReport &report) { return report.rows.size(); });
}

// The ledger picker made (as the Ledger tab is when first chosen) until its list is painted.
void BM_LedgerPickerOpen(benchmark::State &state)
{
    _app();
    Books &books = _books();
    double longestFrame = 0, firstFrame = -1;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FrameProbe probe;
        auto *picker = new LedgerPickerScreen(books.window->scope, {});
        Host host(picker);
        double longest = probe.runUntil([&] { return picker->isLoaded(); });
        longest = std::max(longest, host.repaint());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The first making in the process also loads what every later page shares (fonts, style).
        if (firstFrame < 0)
            firstFrame = longest;
        else
            longestFrame = std::max(longestFrame, longest);
        rows = picker->list()->model()->rowCount();
    }
    state.counters["first_frame_ms"] = firstFrame;
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["rows"] = rows;
}

// Its search typed a letter at a time ("sha", then erased), each keystroke painted: the time per keystroke and
// the longest frame.
void BM_LedgerPickerSearch(benchmark::State &state)
{
    _app();
    Books &books = _books();
    auto *picker = new LedgerPickerScreen(books.window->scope, {});
    Host host(picker);
    FrameProbe probe;
    probe.runUntil([&] { return picker->isLoaded(); });
    const QStringList keystrokes{"s", "sh", "sha", "sh", "s", ""};
    double longestFrame = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &text : keystrokes) {
            probe.restart();
            picker->searchField()->setText(text);
            longestFrame = std::max({longestFrame, probe.longestMs(), host.repaint()});
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 / double(keystrokes.size()));
    }
    state.counters["longest_frame_ms"] = longestFrame;
}

// The plainest SQL of what the picker lists: every account and party by name, with the subtitle's column.
void BM_LedgerNamesPlainSql(benchmark::State &state)
{
    Books &books = _books();
    AppDatabase &db = books.window->scope.database();
    for (auto _ : state) {
        QStringList names;
        db.runSync([&](sql::Executor &ex) {
            for (const char *sqlText : {"SELECT id, name, code FROM accounts ORDER BY name",
                                        "SELECT id, name, type FROM parties ORDER BY name"})
                ex.forEachRow(sqlText, {}, [&](sql::Statement &st) { names << st.text(1) << st.text(2); });
        });
        benchmark::DoNotOptimize(names.size());
    }
}

BENCHMARK(BM_Gstr1TabBusiestMonth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Gstr1ReadBusiestMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InputCreditTabBusiestMonth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_InputCreditReadBusiestMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LedgerPickerOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LedgerPickerSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LedgerNamesPlainSql)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace report_tabs_bench
