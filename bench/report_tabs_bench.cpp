// Report tabs over 1,000,000 generated vouchers (VARNELO_BENCH_VOUCHERS for another size), offscreen: the GSTR-1
// and Input Credit tabs in their busiest month, from the click on the month stepper to the month's report shown
// and painted; the ledger picker from its making to its list painted, and its search typed a letter at a time.
// Each with the longest stretch the window's thread spent on one step without returning to its event loop (what
// a user sees as a frozen window, frame_probe.h), beside the same report read alone. Wall time.
//
// BM_ReportTab takes every report tab (and the item stock ledger) in turn: made as the reports screen makes it
// when the tab is first chosen, until its figures are shown and painted; then a sale saved in another window (a
// second connection to the file) until the tab shows its figures read again; beside the tab's own read alone.
#include "bench_app.h"
#include "bench_look.h"
#include "frame_probe.h"
#include "synthetic_books.h"

#include "bench_window.h"
#include "data/database/store/app_database.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/database/items/item_stock_ledger_queries.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/reports/kpi_queries.h"
#include "data/database/reports/statement_jobs.h"
#include "data/database/reports/statement_queries.h"
#include "data/database/vouchers/daybook_queries.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/period_bar.h"
#include "features/reports/ageing_tab.h"
#include "features/reports/balance_sheet_tab.h"
#include "features/reports/gst_liability_tab.h"
#include "features/reports/gstr1_tab.h"
#include "features/reports/input_credit_tab.h"
#include "features/reports/item_stock_ledger_screen.h"
#include "features/reports/ledger_picker_screen.h"
#include "features/reports/profit_loss_tab.h"
#include "features/reports/registers_tab.h"
#include "features/reports/stock_tab.h"
#include "features/reports/trial_balance_tab.h"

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

// The application as the program starts it, in the program's look.
QApplication &_app()
{
    return programLookApplication("report_tabs_bench");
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

// ---- Every report tab, opened and following a save made in another window

// The evening of the books' last day: every tab's first period (this month, this financial year, today) holds
// vouchers, as it does for a user working in the books' present.
const QDateTime kBooksNow(QDate(2026, 3, 31), QTime(18, 0));

// A window over its own copy of the books with the clock on their last evening, and another window (its own
// connection to the same file) that saves sales.
struct FollowedBooks
{
    QTemporaryDir dir;
    std::unique_ptr<BenchWindow> window;
    std::unique_ptr<AppDatabase> other;
    int64_t buyer = 0; // a party with a GSTIN
    int64_t item = 0;  // the item with the most lines, whose stock ledger is the longest
    QDateTime last;    // the newest voucher's date (the generated books run a little past their year)
    int64_t number = 9000000;

    explicit FollowedBooks(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        window = std::make_unique<BenchWindow>(dir.filePath("books.sqlite"), kBooksNow);
        other = AppDatabase::open(dir.filePath("books.sqlite"));
        other->runSync([&](sql::Executor &ex) {
            buyer = std::get<int64_t>(
                ex.scalar("SELECT id FROM parties WHERE TRIM(COALESCE(gstin, '')) != '' ORDER BY id LIMIT 1"));
            last = QDateTime::fromSecsSinceEpoch(std::get<int64_t>(ex.scalar("SELECT MAX(date) FROM vouchers")));
            item = std::get<int64_t>(ex.scalar(
                "SELECT item_id FROM voucher_lines WHERE item_id IS NOT NULL GROUP BY item_id ORDER BY COUNT(*) DESC "
                "LIMIT 1"));
        });
    }

    // A sale saved in the other window as the sale form saves it: today, to a registered buyer, unpaid, one line
    // of the busiest item, so that every tab's figures change.
    int64_t saveSale(const QDateTime &date = kBooksNow.addSecs(-60))
    {
        return other->runSync([&](sql::Executor &ex) {
            invoiceform::NewInvoiceRows rows;
            rows.voucher = VouchersChanges::insert("sale", ++number, date, 1180);
            rows.voucher.partyId = std::optional<int64_t>(buyer);
            rows.voucher.subtotal = 1000.0;
            rows.voucher.taxAmount = 180.0;
            rows.voucher.amountPaid = 0.0;
            VoucherLinesChanges line = VoucherLinesChanges::insert(0, item, 1, 1000, 1000, 1180);
            line.gstRate = 18.0;
            line.cgst = 90.0;
            line.sgst = 90.0;
            rows.lines = {line};
            return invoiceform::writeNewInvoice(ex, *other, rows);
        });
    }
};

FollowedBooks &_followedBooks()
{
    static FollowedBooks books(_vouchers());
    return books;
}

// The tabs in the reports screen's order, and the item stock ledger last.
const char *const kTabNames[] = {"GSTR-1",        "Input Credit",  "GST Liability", "Profit & Loss", "Balance Sheet",
                                 "Trial Balance", "Registers",     "Stock",         "Ageing",        "Stock Ledger"};

// A tab as the benchmark sees it: the widget, whether its figures are shown, and how many times figures were
// shown so far (each read that ended, the first one and every one after a save).
struct TabUnderTest
{
    QWidget *widget = nullptr;
    std::function<bool()> loaded;
    std::shared_ptr<int> shown = std::make_shared<int>(0);
};

TabUnderTest _makeTab(int which, BenchWindow &window, int64_t item)
{
    TabUnderTest t;
    CompanyContext &context = window.scope;
    const auto count = [counter = t.shown] { ++*counter; };
    const auto statement = [&](StatementTab *tab) {
        t.widget = tab;
        t.loaded = [tab] { return tab->isLoaded(); };
        QObject::connect(tab, &StatementTab::shown, tab, count);
    };
    switch (which) {
    case 0:
        statement(new Gstr1Tab(context, PeriodDialogs::standard(), {}));
        break;
    case 1:
        statement(new InputCreditTab(context, PeriodDialogs::standard(), {}));
        break;
    case 2:
        statement(new GstLiabilityTab(context, PeriodDialogs::standard(), {}));
        break;
    case 3:
        statement(new ProfitLossTab(context, PeriodDialogs::standard(), {}));
        break;
    case 4:
        statement(new BalanceSheetTab(context, PeriodDialogs::standard(), {}));
        break;
    case 5:
        statement(new TrialBalanceTab(context, PeriodDialogs::standard(), {}));
        break;
    case 6:
        statement(new RegistersTab(context, PeriodDialogs::standard(), {}, {}));
        break;
    case 7: {
        auto *tab = new StockTab(context, {});
        t.widget = tab;
        t.loaded = [tab] { return tab->isLoaded(); };
        QObject::connect(tab, &StockTab::refreshed, tab, count);
        break;
    }
    case 8: {
        auto *tab = new AgeingTab(context, {});
        t.widget = tab;
        t.loaded = [tab] { return tab->receivable()->isLoaded(); };
        QObject::connect(tab->receivable(), &AgeingScheduleList::loaded, tab, count);
        break;
    }
    default: {
        auto *screen = new ItemStockLedgerScreen(context, item, {});
        t.widget = screen;
        t.loaded = [screen] { return screen->isLoaded(); };
        QObject::connect(screen, &ItemStockLedgerScreen::shown, screen, count);
        break;
    }
    }
    return t;
}

// The tab's own read alone, nothing shown: the report its first period asks for.
void _plainRead(int which, AppDatabase &db, int64_t item)
{
    const QDate today = kBooksNow.date();
    const QDateTime monthFrom = QDate(today.year(), today.month(), 1).startOfDay();
    const QDateTime monthTo = monthFrom.addMonths(1);
    const QDateTime yearFrom = QDate(2025, 4, 1).startOfDay(), yearTo = QDate(2026, 4, 1).startOfDay();
    const QDateTime tomorrow = today.addDays(1).startOfDay();
    switch (which) {
    case 0:
        benchmark::DoNotOptimize(gst_returns::gstr1(db, monthFrom, monthTo).result().b2b.size());
        break;
    case 1:
        benchmark::DoNotOptimize(gst_returns::inputCreditRegister(db, monthFrom, monthTo).result().rows.size());
        break;
    case 2:
        benchmark::DoNotOptimize(gstLiability(db, monthFrom, monthTo).result().outputCgst);
        break;
    case 3:
        benchmark::DoNotOptimize(profitAndLossWithStockOverride(db, yearFrom, yearTo).result().totalIncome);
        break;
    case 4:
        benchmark::DoNotOptimize(balanceSheet(db, tomorrow).result().totalAssets);
        break;
    case 5:
        benchmark::DoNotOptimize(trialBalance(db, tomorrow).result().size());
        break;
    case 6:
        benchmark::DoNotOptimize(
            gst_returns::salesRegister(db, yearFrom, yearTo, QStringLiteral("sale"), kBooksNow, 200, 0).result().size());
        benchmark::DoNotOptimize(
            gst_returns::registerSummary(db, yearFrom, yearTo, QStringLiteral("sale"), kBooksNow).result().count);
        break;
    case 7:
        benchmark::DoNotOptimize(
            db.runSync([&](sql::Executor &ex) { return stockSummary(ex, db); }).size());
        break;
    case 8:
        benchmark::DoNotOptimize(receivableAgeingRows(db, kBooksNow).result().size());
        break;
    default:
        benchmark::DoNotOptimize(itemStockLedger(db, item, yearFrom, yearTo).result().rows.size());
        break;
    }
}

// Runs the window's events until `done` or `limitMs` has passed; false when the limit came first.
template <typename Done> bool _runUntil(FrameProbe &probe, Done done, int limitMs)
{
    QElapsedTimer limit;
    limit.start();
    probe.runUntil([&] { return done() || limit.elapsed() > limitMs; });
    return done();
}

// One tab (the argument: its place in kTabNames) made, shown and followed, each iteration anew: open_ms from its
// making to its figures painted and open_frame_ms the longest frame meanwhile; reread_ms from another window's
// commit to the tab's figures read again and painted, and reread_frame_ms the longest frame meanwhile (-1 when the
// tab did not read again within 10 s); plain_ms the tab's own read alone. The first making of a kind of tab in the
// process loads what later ones share (fonts, style): first_open_frame_ms. open_frame_at_ms says when the longest
// frame of the later makings ended (early: the tab's making; near open_ms: its figures shown).
void BM_ReportTab(benchmark::State &state)
{
    _app();
    FollowedBooks &books = _followedBooks();
    const int which = int(state.range(0));
    state.SetLabel(kTabNames[which]);
    double openMs = 0, openFrame = 0, openFrameAt = 0, firstOpenFrame = -1, rereadMs = 0, rereadFrame = 0, plainMs = 0;
    bool followed = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FrameProbe probe;
        TabUnderTest tab = _makeTab(which, *books.window, books.item);
        Host host(tab.widget);
        if (!_runUntil(probe, tab.loaded, 60000)) {
            state.SkipWithError("the tab did not load");
            return;
        }
        double longest = probe.longestMs();
        const double longestAt = probe.longestEndedAtMs();
        longest = std::max(longest, host.repaint());
        const double opened = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(opened / 1e3);
        openMs = std::max(openMs, opened);
        if (firstOpenFrame < 0)
            firstOpenFrame = longest;
        else if (longest > openFrame) {
            openFrame = longest;
            openFrameAt = longestAt;
        }

        const int before = *tab.shown;
        books.saveSale();
        timer.restart();
        probe.restart();
        if (_runUntil(probe, [&] { return *tab.shown > before && tab.loaded(); }, 10000)) {
            longest = std::max(probe.longestMs(), host.repaint());
            rereadMs = std::max(rereadMs, double(timer.nsecsElapsed()) / 1e6);
            rereadFrame = std::max(rereadFrame, longest);
        } else {
            followed = false;
        }
        // The tab's own read once the window is quiet again.
        probe.runUntil([&] { return true; });
        QElapsedTimer plain;
        plain.start();
        _plainRead(which, books.window->scope.database(), books.item);
        plainMs = std::max(plainMs, double(plain.nsecsElapsed()) / 1e6);
    }
    state.counters["open_ms"] = openMs;
    state.counters["first_open_frame_ms"] = firstOpenFrame;
    state.counters["open_frame_ms"] = openFrame;
    state.counters["open_frame_at_ms"] = openFrameAt;
    state.counters["reread_ms"] = followed ? rereadMs : -1;
    state.counters["reread_frame_ms"] = followed ? rereadFrame : -1;
    state.counters["plain_ms"] = plainMs;
}

// The day book's first rows watched in the window while the GSTR-1, Profit & Loss and Ageing tabs are shown beside
// it (each reads again after every save), and a long read of several statements (the year's GSTR-1, as an export
// asks for it) started on the window's connection just before another window saves a sale dated after every
// voucher (so at the day book's top): the time from that commit to the day book holding the sale, the longest of
// ten saves (follow_max_ms) and their mean (the measured time).
void BM_DaybookFollowsWhileReportsRead(benchmark::State &state)
{
    _app();
    FollowedBooks &books = _followedBooks();
    AppDatabase &db = books.window->scope.database();
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    std::vector<TabUnderTest> tabs;
    for (int which : {0, 3, 8}) {
        tabs.push_back(_makeTab(which, *books.window, books.item));
        layout->addWidget(tabs.back().widget);
    }
    page.resize(1366, 2000);
    page.show();
    FrameProbe probe;
    probe.runUntil([&] { return std::all_of(tabs.begin(), tabs.end(), [](const TabUnderTest &t) { return t.loaded(); }); });
    std::vector<int64_t> shownIds;
    const sql::WatchHandle daybook = watchDaybookWindow(db, &page, {}, std::nullopt, 300, [&](const DaybookWindow &w) {
        shownIds.clear();
        for (const DaybookRow &row : w.rows)
            shownIds.push_back(row.voucher.id);
    });
    probe.runUntil([&] { return !shownIds.empty(); });
    const QDateTime yearFrom = QDate(2025, 4, 1).startOfDay(), yearTo = QDate(2026, 4, 1).startOfDay();
    double slowest = 0;
    for (auto _ : state) {
        QFuture<gst_returns::Gstr1Report> longRead = gst_returns::gstr1(db, yearFrom, yearTo);
        const int64_t sale = books.saveSale(books.last.addSecs(60 * (state.iterations() + 1)));
        QElapsedTimer timer;
        timer.start();
        probe.runUntil([&] {
            return std::find(shownIds.begin(), shownIds.end(), sale) != shownIds.end() || timer.elapsed() > 60000;
        });
        const double followed = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(followed / 1e3);
        slowest = std::max(slowest, followed);
        // Quiet again before the next save: the long read and every tab's read have ended.
        probe.runUntil([&] {
            return longRead.isFinished() &&
                   std::all_of(tabs.begin(), tabs.end(), [](const TabUnderTest &t) { return t.loaded(); });
        });
        probe.runUntil([&, wait = QElapsedTimer()]() mutable {
            if (!wait.isValid())
                wait.start();
            return wait.elapsed() > 1500;
        });
    }
    state.counters["follow_max_ms"] = slowest;
}

BENCHMARK(BM_Gstr1TabBusiestMonth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Gstr1ReadBusiestMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InputCreditTabBusiestMonth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_InputCreditReadBusiestMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LedgerPickerOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LedgerPickerSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LedgerNamesPlainSql)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_ReportTab)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DaybookFollowsWhileReportsRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace report_tabs_bench
