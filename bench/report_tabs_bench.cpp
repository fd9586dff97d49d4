// The GSTR-1 tab over 1,000,000 generated vouchers, offscreen, in the month with the most sales to registered
// buyers: from the click on the month stepper to the month's report shown and painted, with the longest stretch
// the window's thread spent on one step without returning to its event loop (what a user sees as a frozen
// window), beside the same month's report read alone. Wall time.
#include "bench_app.h"
#include "synthetic_books.h"

#include "bench_window.h"
#include "data/database/company/app_database.h"
#include "data/database/gst/gst_returns.h"
#include "data/sql/executor.h"
#include "features/common/period_bar.h"
#include "features/reports/gstr1_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace report_tabs_bench {

QApplication &_app()
{
    return benchApplication<QApplication>("report_tabs_bench");
}

// A window over a copy of the books, and the month with the most sales to buyers with a GSTIN.
struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<BenchWindow> window;
    QDate busiest;
    int registeredSales = 0;

    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        window = std::make_unique<BenchWindow>(dir.filePath("books.sqlite"));
        window->scope.database().runSync([&](sql::Executor &ex) {
            ex.forEachRow("SELECT strftime('%Y-%m-01', v.date, 'unixepoch', 'localtime') AS m, COUNT(*) AS n "
                          "FROM vouchers v JOIN parties p ON p.id = v.party_id WHERE v.type = 'sale' "
                          "AND v.status != 'cancelled' AND TRIM(COALESCE(p.gstin, '')) != '' "
                          "GROUP BY m ORDER BY n DESC LIMIT 1",
                          {}, [&](sql::Statement &st) {
                              busiest = QDate::fromString(st.text(0), Qt::ISODate);
                              registeredSales = int(st.int64(1));
                          });
        });
    }
};

Books &_books()
{
    static Books books(1000000);
    return books;
}

// Runs the window's event loop until `done`, and gives the longest time (ms) between two ticks of a 1 ms timer:
// the longest the window's thread stayed away from its event loop.
template <typename Done> double _runUntil(Done done)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer since;
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
        if (done())
            loop.quit();
    });
    since.start();
    tick.start();
    loop.exec();
    return longest;
}

void BM_Gstr1TabBusiestMonth(benchmark::State &state)
{
    _app();
    Books &books = _books();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tab = new Gstr1Tab(books.window->scope, PeriodDialogs::standard(), {}, &host);
    layout->addWidget(tab);
    host.resize(1366, 768);
    host.show();
    _runUntil([&] { return tab->isLoaded(); });
    double longestFrame = 0;
    for (auto _ : state) {
        tab->stepper()->setMonth(books.busiest.addMonths(-1));
        QElapsedTimer timer;
        timer.start();
        // The click: the stepper's handler runs on the window's thread like any event.
        tab->stepper()->step(1);
        double longest = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, _runUntil([&] { return tab->isLoaded(); }));
        QElapsedTimer paint;
        paint.start();
        host.repaint();
        longest = std::max(longest, double(paint.nsecsElapsed()) / 1e6);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longestFrame = std::max(longestFrame, longest);
    }
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["registered_sales"] = books.registeredSales;
}

// The same month's report read alone, nothing shown.
void BM_Gstr1ReadBusiestMonth(benchmark::State &state)
{
    Books &books = _books();
    AppDatabase &db = books.window->scope.database();
    const QDateTime from = books.busiest.startOfDay();
    const QDateTime to = books.busiest.addMonths(1).startOfDay();
    for (auto _ : state) {
        const gst_returns::Gstr1Report report =
            db.runSync([&](sql::Executor &ex) { return gst_returns::gstr1(ex, db, from, to); });
        benchmark::DoNotOptimize(report.b2b.size());
    }
}

BENCHMARK(BM_Gstr1TabBusiestMonth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Gstr1ReadBusiestMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace report_tabs_bench
