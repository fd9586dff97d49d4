// Opening a company of 100,000 and 1,000,000 generated vouchers in a window, from the launch to the home screen of
// a remembered owner with every figure on it shown: the gate's preparation (which must find the ledger whole and
// not rebuild it), the session restore, the first build of the home screen and its figures, each read on the
// worker as it comes. The counters split the time: the window first shown, the home screen built, every figure
// shown (the measured time); and the longest frame meanwhile (frame_probe.h), with when it ended.
#include "bench_app.h"
#include "frame_probe.h"
#include "process_memory.h"
#include "synthetic_books.h"

#include "app/app_gate.h"
#include "app/app_window.h"
#include "app/navigator.h"
#include "core/auth/device_key.h"
#include "core/auth/password.h"
#include "core/platform/clock.h"
#include "core/platform/process_launcher.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/users_table.h"
#include "features/common/page.h"
#include "features/dashboard/dashboard_figures.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/reports/ledger_picker_screen.h"
#include "features/reports/reports_screen.h"
#include "services/auth/auth_service_worker.h"
#include "services/company/company_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace open_company_bench {

// Starts nothing: the benchmark never opens a second window.
class NoLauncher : public ProcessLauncher
{
public:
    bool startDetached(const QString &, const QStringList &) override { return false; }
};

QApplication &_app()
{
    return benchApplication<QApplication>("open_company_bench");
}

// One registered company with generated books, an owner whose sign-in is remembered and a fresh automatic
// backup (so that the copy, which is not waited for, does not run beside the measured openings).
struct Company
{
    QTemporaryDir documents;
    // The evening of the last day of the generated books' year, so that the home screen's day and every report's
    // present period hold vouchers (on the computer's own date they may be empty).
    CallTimeClock clock{QDateTime(QDate(2026, 3, 31), QTime(18, 0))};
    NoLauncher launcher;
    CompanyManager manager{documents.path(), clock};
    CompanyInfo info;
    int64_t lastEntryId = 0;

    explicit Company(int vouchers)
    {
        manager.ensureInitialized();
        info = manager.createCompany("Bench Traders");
        // The copy is opened once here: a program update's rebuild of the derived tables is not measured.
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, info.dbPath);
        auto db = AppDatabase::open(info.dbPath);
        db->runSync([&](sql::Executor &ex) {
            UsersChanges owner = UsersChanges::insert("owner", "Owner", auth::hashPassword("pass1", 10));
            owner.role = QString("owner");
            const int64_t id = db->users().insert(ex, owner);
            const QDateTime now = clock.now();
            // Remembered on this computer, as a window's sign-in service finds it.
            auth::rememberSignIn(
                ex, *db, id, now.addDays(30),
                *auth::DeviceKey::loadOrCreate(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
            saveSetting(ex, *db, "last_auto_backup_at", now.toString(Qt::ISODateWithMs));
            lastEntryId = std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM journal_entries"));
        });
        db->close();
    }

    int64_t currentLastEntryId()
    {
        auto db = AppDatabase::open(info.dbPath);
        return db->runSync(
            [](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM journal_entries")); });
    }
};

// Every figure of the home screen has its reading (an amount or a failure).
bool _everyFigureShown(QWidget *home)
{
    const QList<FigureCard *> figures = home->findChildren<FigureCard *>();
    const auto *ageing = home->findChild<AgeingCard *>();
    const auto *trend = home->findChild<SalesTrendCard *>();
    return !figures.isEmpty() && ageing && ageing->isLoaded() && trend && trend->isLoaded() &&
           std::all_of(figures.begin(), figures.end(),
                       [](const FigureCard *f) { return f->state() != FigureCard::State::loading; });
}

// The company of the benchmark's generated vouchers, made once per process and shared by the benchmarks below;
// none, the benchmark skipped, when large books are not there: they are made by the generator beforehand,
// never here.
Company *_company(benchmark::State &state)
{
    const int vouchers = int(state.range(0));
    if (!QFileInfo::exists(syntheticBooksPath({.vouchers = vouchers, .parties = 2000, .items = 500})) &&
        vouchers > 100000) {
        state.SkipWithError("the generated books of this size are not there");
        return nullptr;
    }
    static std::map<int, std::unique_ptr<Company>> companies;
    auto &company = companies[vouchers];
    if (!company)
        company = std::make_unique<Company>(vouchers);
    return company.get();
}

void BM_OpenCompanyToHome(benchmark::State &state)
{
    _app();
    const int vouchers = int(state.range(0));
    Company *company = _company(state);
    if (!company)
        return;
    double slowestMs = 0, windowMs = 0, homeMs = 0, figuresMs = 0, longestFrameMs = 0, longestFrameAtMs = 0;
    std::map<std::string, double> figureMs;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FrameProbe probe;
        AppWindow window(company->manager, company->launcher);
        window.start({"varnelo", "--company=" + company->info.id});
        window.show();
        while (!window.windowHandle() || !window.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        windowMs += double(timer.nsecsElapsed()) / 1e6;
        AppGate *gate = window.findChild<AppGate *>();
        while (!gate || !qobject_cast<DashboardScreen *>(gate->basePage())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            gate = window.findChild<AppGate *>();
        }
        homeMs += double(timer.nsecsElapsed()) / 1e6;
        // When each figure arrived, to tell which one the wait is for.
        QWidget *home = gate->basePage();
        std::map<std::string, double> arrived;
        const auto note = [&](const std::string &name, bool done) {
            if (done && !arrived.count(name))
                arrived[name] = double(timer.nsecsElapsed()) / 1e6;
        };
        while (!_everyFigureShown(home)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (const FigureCard *f : home->findChildren<FigureCard *>())
                note(f->objectName().toStdString(), f->state() != FigureCard::State::loading);
            note("trend", home->findChild<SalesTrendCard *>()->isLoaded());
            note("ageing", home->findChild<AgeingCard *>()->isLoaded());
        }
        for (const auto &[name, at] : arrived)
            figureMs[name] += at;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (probe.longestMs() > longestFrameMs) {
            longestFrameMs = probe.longestMs();
            longestFrameAtMs = probe.longestEndedAtMs();
        }
        figuresMs += ms;
        slowestMs = std::max(slowestMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    const double n = double(state.iterations());
    // A rebuild would have re-created every engine-owned entry under new ids.
    state.counters["rebuilt"] = company->currentLastEntryId() != company->lastEntryId ? 1 : 0;
    state.counters["window_ms"] = windowMs / n;
    state.counters["home_ms"] = homeMs / n;
    state.counters["figures_ms"] = figuresMs / n;
    state.counters["slowest_ms"] = slowestMs;
    state.counters["longest_frame_ms"] = longestFrameMs;
    state.counters["longest_frame_at_ms"] = longestFrameAtMs;
    for (const auto &[name, ms] : figureMs)
        state.counters[name + "_ms"] = ms / n;
    state.counters["vouchers"] = vouchers;
}

// From the home screen to the reports screen, then every tab chosen in turn, each until its report is shown:
// the longest frame of each choice (the window's thread away from its event loop, frame_probe.h), and the
// process's resident memory on the home screen, at its peak and at the end, every tab still open. The ledger tab's search box is
// typed into a letter at a time, each step's longest frame counted.
void BM_EveryReportTab(benchmark::State &state)
{
    _app();
    Company *company = _company(state);
    if (!company)
        return;
    for (auto _ : state) {
        AppWindow window(company->manager, company->launcher);
        window.start({"varnelo", "--company=" + company->info.id});
        window.resize(1366, 768);
        window.show();
        AppGate *gate = nullptr;
        while (!gate || !qobject_cast<DashboardScreen *>(gate->basePage()) || !_everyFigureShown(gate->basePage())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            gate = window.findChild<AppGate *>();
        }
        state.counters["home_resident_MB"] = processCurrentMb();
        auto *reports = qobject_cast<ReportsScreen *>(gate->navigator().open(route::Reports{}));
        for (const ReportTab tab : reportTabs()) {
            FrameProbe probe;
            QElapsedTimer timer;
            timer.start();
            reports->showTab(tab);
            const auto *page = qobject_cast<Page *>(reports->content(tab));
            probe.runUntil([&] { return !page || page->state() != Page::State::loading || timer.elapsed() > 60000; });
            QElapsedTimer paint;
            paint.start();
            window.repaint();
            const double longest = std::max(probe.longestMs(), double(paint.nsecsElapsed()) / 1e6);
            const std::string name = reportTabLabel(tab).toStdString();
            state.counters[name + " frame_ms"] = longest;
            state.counters[name + " ms"] = double(timer.nsecsElapsed()) / 1e6;
            // The tab's search box, typed a letter at a time and cleared, each step painted.
            if (const auto *picker = qobject_cast<LedgerPickerScreen *>(reports->content(tab))) {
                probe.restart();
                double painted = 0;
                for (const char *text : {"s", "sa", "sal", "sale", "sales", ""}) {
                    picker->searchField()->setText(QString::fromLatin1(text));
                    QCoreApplication::processEvents();
                    QElapsedTimer step;
                    step.start();
                    window.repaint();
                    painted = std::max(painted, double(step.nsecsElapsed()) / 1e6);
                }
                state.counters[name + " search frame_ms"] = std::max(probe.longestMs(), painted);
            }
        }
        state.counters["peak_MB"] = processPeakMb();
        state.counters["resident_MB"] = processCurrentMb();
    }
}

// Launching into a company whose file another program changed while no window had it open: the opening makes the
// running totals again from the books with the progress page shown, then the home screen. The time to the home
// screen (every figure shown), whether the progress page was shown and how far its bar went, and the longest
// frame meanwhile.
void BM_OpenChangedCompany(benchmark::State &state)
{
    _app();
    Company *company = _company(state);
    if (!company)
        return;
    double longestFrameMs = 0, homeMs = 0;
    int progressShown = 0, lastPercent = -1;
    for (auto _ : state) {
        changeFromAnotherProgram(company->info.dbPath);
        QElapsedTimer timer;
        timer.start();
        FrameProbe probe;
        AppWindow window(company->manager, company->launcher);
        window.start({"varnelo", "--company=" + company->info.id});
        window.show();
        bool shown = false;
        AppGate *gate = nullptr;
        // The window's own event loop runs meanwhile, looked at every tick: a loop of processEvents would keep the
        // thread busy and, on a loaded machine, make it wait for a processor between ticks.
        probe.runUntil([&] {
            gate = window.findChild<AppGate *>();
            if (const auto *bar = window.findChild<QProgressBar *>(QStringLiteral("rebuildProgressBar"))) {
                shown = true;
                lastPercent = bar->value();
            }
            return gate && qobject_cast<DashboardScreen *>(gate->basePage());
        });
        homeMs += double(timer.nsecsElapsed()) / 1e6;
        probe.runUntil([&] { return _everyFigureShown(gate->basePage()); });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        longestFrameMs = std::max(longestFrameMs, probe.longestMs());
        progressShown += shown ? 1 : 0;
        state.SetIterationTime(ms / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["home_ms"] = homeMs / n;
    state.counters["progress_shown"] = progressShown / n;
    state.counters["last_percent_seen"] = lastPercent;
    state.counters["longest_frame_ms"] = longestFrameMs;
    state.counters["vouchers"] = double(state.range(0));
}

BENCHMARK(BM_OpenCompanyToHome)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EveryReportTab)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenChangedCompany)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace open_company_bench
