// Opening a company of 100,000 generated vouchers in a window, from the launch to the home screen of a
// remembered owner: the gate's preparation (which must find the ledger whole and not rebuild it), the
// session restore and the first build of the home screen.
#include "synthetic_books.h"

#include "app/app_gate.h"
#include "app/app_window.h"
#include "core/auth/password.h"
#include "core/platform/clock.h"
#include "core/platform/process_launcher.h"
#include "data/database/app_database.h"
#include "data/database/settings_queries.h"
#include "data/tables/users_table.h"
#include "features/dashboard/dashboard_screen.h"
#include "services/company/company_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kVouchers = 100000;

// Starts nothing: the benchmark never opens a second window.
class NoLauncher : public ProcessLauncher
{
public:
    bool startDetached(const QString &, const QStringList &) override { return false; }
};

QApplication &_app()
{
    static int argc = 1;
    static char name[] = "open_company_bench";
    static char *argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// One registered company with generated books, an owner whose sign-in is remembered and a fresh automatic
// backup (so that the copy, which is not waited for, does not run beside the measured openings).
struct Company
{
    QTemporaryDir documents;
    SystemClock clock;
    NoLauncher launcher;
    CompanyManager manager{documents.path(), clock};
    CompanyInfo info;
    int64_t lastEntryId = 0;

    Company()
    {
        manager.ensureInitialized();
        info = manager.createCompany("Bench Traders");
        copySyntheticBooks({.vouchers = kVouchers, .parties = 2000, .items = 500}, info.dbPath);
        auto db = AppDatabase::open(info.dbPath);
        db->runSync([&](sql::Executor &ex) {
            UsersChanges owner = UsersChanges::insert("owner", "Owner", auth::hashPassword("pass1", 10));
            owner.role = QString("owner");
            const int64_t id = db->users().insert(ex, owner);
            const QDateTime now = QDateTime::currentDateTime();
            saveSetting(ex, *db, "session_user_id", QString::number(id));
            saveSetting(ex, *db, "session_expires", now.addDays(30).toString(Qt::ISODateWithMs));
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

void BM_OpenCompanyToHome(benchmark::State &state)
{
    _app();
    static Company company;
    double slowestMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        AppWindow window(company.manager, company.launcher);
        window.start({"varnelo", "--company=" + company.info.id});
        AppGate *gate = window.findChild<AppGate *>();
        while (!gate || !qobject_cast<DashboardScreen *>(gate->basePage())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            gate = window.findChild<AppGate *>();
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        slowestMs = std::max(slowestMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    // A rebuild would have re-created every engine-owned entry under new ids.
    state.counters["rebuilt"] = company.currentLastEntryId() != company.lastEntryId ? 1 : 0;
    state.counters["slowest_ms"] = slowestMs;
    state.counters["vouchers"] = kVouchers;
}

} // namespace

BENCHMARK(BM_OpenCompanyToHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
