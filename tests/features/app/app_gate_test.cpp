#include "app/app_gate.h"
#include "app/app_window.h"
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/auth/device_key.h"
#include "core/auth/password.h"
#include "data/database/auth/auth_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/store/kept/rebuild_progress.h"
#include "data/sql/sql_value.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/users_table.h"
#include "data/tables/vouchers_table.h"
#include "features/auth/first_run_screen.h"
#include "features/auth/login_screen.h"
#include "features/backup/backup_screen.h"
#include "features/common/message_bar.h"
#include "features/dashboard/dashboard_screen.h"
#include "services/auth/auth_service_worker.h"
#include "services/auth/current_user.h"
#include "services/backup/backup_service.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>

#include <sqlite3.h>

namespace {

template <class W> W *_child(QWidget *root, const QString &name)
{
    auto *w = root->findChild<W *>(name);
    if (!w)
        qFatal("no widget %s", qPrintable(name));
    return w;
}

// The page the window's gate shows now, beneath any screen opened from it.
QWidget *_gatePage(AppWindow &window)
{
    auto *gate = window.findChild<AppGate *>();
    return gate ? gate->basePage() : nullptr;
}

template <class Screen> bool _shows(AppWindow &window) { return qobject_cast<Screen *>(_gatePage(window)); }
template <class Screen> bool _shows(AppGate &gate) { return qobject_cast<Screen *>(gate.basePage()); }
template <class Screen> bool _showsPlain(AppWindow &window) { return dynamic_cast<Screen *>(_gatePage(window)); }

int64_t _count(CompanyScope &scope, const char *table)
{
    return scope.database().runSync([table](sql::Executor &ex) {
        return std::get<int64_t>(ex.scalar(std::string("SELECT count(*) FROM \"") + table + "\""));
    });
}

QStringList _autoBackups(const CompanyInfo &company, const Clock &clock)
{
    return BackupService(company, clock).listBackups().filter(QStringLiteral("/auto-"));
}

// The sign-in key of the configuration folder a window's sign-in service uses.
auth::DeviceKey _thisComputersKey()
{
    return *auth::DeviceKey::loadOrCreate(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

// An owner of the company's books, remembered as signed in until a day after `now` on this computer.
void _rememberedOwner(const CompanyInfo &company, const QDateTime &now)
{
    auto db = AppDatabase::open(company.dbPath);
    db->runSync([&](sql::Executor &ex) {
        UsersChanges owner = UsersChanges::insert("ravi", "Ravi", "hash");
        owner.role = QString("owner");
        auth::rememberSignIn(ex, *db, db->users().insert(ex, owner), now.addDays(1), _thisComputersKey());
    });
    db->close();
}

// Documents, registry, clock and launcher shared by the windows of one test, as by processes of one user.
struct Desk
{
    QTemporaryDir documents;
    testsupport::FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5, 12, 345))};
    testsupport::RecordingLauncher launcher;
    CompanyManager manager{documents.path(), clock};

    std::unique_ptr<AppWindow> start()
    {
        auto window = std::make_unique<AppWindow>(manager, launcher);
        window->start({"varnelo"});
        window->show();
        return window;
    }
};

// Opens `company` in a fresh scope, as a window does, and gives the route its gate settles on.
AppGate::Route _openedRoute(Desk &desk, const CompanyInfo &company)
{
    CompanyScope scope(company, {}, {desk.manager, desk.launcher, desk.clock});
    AppGate gate(scope);
    testsupport::waitUntil([&] { return gate.route() != AppGate::Route::loading; }, 30000);
    return gate.route();
}

} // namespace

class AppGateTest : public QObject
{
    Q_OBJECT
private slots:
    void fromAnEmptyFolderToTheHomeScreenAndBack()
    {
        Desk desk;
        auto window = desk.start();
        QVERIFY(window->findChild<QWidget *>("emptyState"));

        QTimer::singleShot(0, [] {
            QWidget *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(), "Sharma Stores");
            QTest::mouseClick(dialog->findChild<QPushButton *>("acceptButton"), Qt::LeftButton);
        });
        QTest::mouseClick(_child<QPushButton>(window.get(), "createCompanyButton"), Qt::LeftButton);
        QTRY_VERIFY(_showsPlain<FirstRunScreen>(*window));
        const CompanyInfo company = window->scope()->company();

        // The gate prepared the books and made the day's automatic copy.
        QCOMPARE(_count(*window->scope(), "accounts"), 37);
        QCOMPARE(_count(*window->scope(), "units"), 27);
        QTRY_COMPARE(window->scope()->settings().value("last_auto_backup_at"), QString("2026-12-13T09:05:12.345"));
        QCOMPARE(_autoBackups(company, desk.clock).size(), 1);
        QVERIFY(_autoBackups(company, desk.clock).first().endsWith("/auto-20261213-0905.sqlite"));

        QWidget *firstRun = _gatePage(*window);
        QTest::keyClicks(_child<QLineEdit>(firstRun, "nameField"), "Ravi Sharma");
        QTest::keyClicks(_child<QLineEdit>(firstRun, "userIdField"), "ravi");
        QTest::keyClicks(_child<QLineEdit>(firstRun, "passwordField"), "secret1");
        QTest::keyClicks(_child<QLineEdit>(firstRun, "confirmField"), "secret1");
        QTest::mouseClick(_child<QPushButton>(firstRun, "createOwnerButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(_shows<DashboardScreen>(*window), 20000);
        QCOMPARE(_child<QToolButton>(window.get(), "accountButton")->text(), QString("R"));

        // Reopened within the day: straight home (the owner is remembered), and no second copy.
        window.reset();
        desk.clock.advanceMs(3600 * 1000);
        window = desk.start();
        QTRY_VERIFY(_shows<DashboardScreen>(*window));
        testsupport::drainWorker(window->scope()->database());
        QCOMPARE(_autoBackups(company, desk.clock).size(), 1);
        QCOMPARE(window->scope()->settings().value("last_auto_backup_at"), QString("2026-12-13T09:05:12.345"));

        // Signing out shows the sign-in screen; signing in without keeping it is forgotten at the next start.
        qobject_cast<DashboardScreen *>(_gatePage(*window))->chooseMenuEntry("signout");
        QTRY_VERIFY(_showsPlain<LoginScreen>(*window));
        QWidget *login = _gatePage(*window);
        QCOMPARE(_child<QLabel>(login, "headingLabel")->text(), QString("Varnelo"));
        // Typing goes to the User ID at once, also after signing out.
        QCOMPARE(login->focusWidget(), _child<QLineEdit>(login, "userIdField"));
        QTest::keyClicks(_child<QLineEdit>(login, "userIdField"), "Ravi");
        QTest::keyClicks(_child<QLineEdit>(login, "passwordField"), "secret1");
        _child<QCheckBox>(login, "keepSignedInCheck")->setChecked(false);
        QTest::mouseClick(_child<QPushButton>(login, "signInButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(_shows<DashboardScreen>(*window), 20000);

        window.reset();
        desk.clock.advanceMs(24LL * 3600 * 1000);
        window = desk.start();
        QTRY_VERIFY(_showsPlain<LoginScreen>(*window));
        // A day later the next automatic copy is made.
        QTRY_COMPARE(_autoBackups(company, desk.clock).size(), 2);
    }

    void bookPreparationRebuildsOnlyAJournalThatIsMissing()
    {
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo missing = desk.manager.createCompany("Missing Journal");
        desk.clock.advanceMs(1);
        const CompanyInfo kept = desk.manager.createCompany("Kept Journal");
        const QDateTime day(QDate(2026, 4, 2), QTime(10, 0));
        // Both companies have their chart and one sale; only the second has any journal entry.
        for (const CompanyInfo &company : {missing, kept}) {
            auto db = AppDatabase::open(company.dbPath);
            db->runSync([&](sql::Executor &ex) {
                ensureAccountingReady(ex, *db);
                ex.execute("DELETE FROM \"journal_entries\"");
                db->vouchers().insert(ex, VouchersChanges::insert("sale", 1, day, 118.0));
                if (company.id == kept.id)
                    db->journalEntries().insert(ex, JournalEntriesChanges::insert(day));
            });
        }
        for (const auto &[company, entries] : {std::pair{missing, -1}, std::pair{kept, 1}}) {
            CompanyScope scope(company, {}, {desk.manager, desk.launcher, desk.clock});
            AppGate gate(scope);
            // Preparing the books rebuilds a journal: allow for a slow, shared machine.
            QTRY_VERIFY_WITH_TIMEOUT(gate.isReady(), 60000);
            // Ready comes before the first list of users, which decides the route.
            QTRY_COMPARE(gate.route(), AppGate::Route::firstRun);
            if (entries < 0)
                QVERIFY(_count(scope, "journal_entries") >= 1);
            else
                QCOMPARE(_count(scope, "journal_entries"), entries);
            QCOMPARE(_count(scope, "accounts"), 37);
        }
    }

    void missingOwnerIsRestoredBeforeSignIn()
    {
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo company = desk.manager.createCompany("Shop");
        {
            auto db = AppDatabase::open(company.dbPath);
            db->runSync([&](sql::Executor &ex) {
                for (const char *name : {"zara", "amit"}) {
                    UsersChanges row = UsersChanges::insert(name, name, "hash");
                    row.role = QString("cashier");
                    row.active = false;
                    db->users().insert(ex, row);
                }
            });
        }
        CompanyScope scope(company, {}, {desk.manager, desk.launcher, desk.clock});
        AppGate gate(scope);
        QTRY_COMPARE(gate.route(), AppGate::Route::signIn);
        const auto roles = scope.database().runSync([&](sql::Executor &ex) {
            return ex.select("SELECT username, role, active FROM users ORDER BY id");
        });
        QCOMPARE(std::get<QString>(roles[0]["role"]), QString("owner"));
        QCOMPARE(std::get<int64_t>(roles[0]["active"]), 1);
        QCOMPARE(std::get<QString>(roles[1]["role"]), QString("cashier"));
    }

    // A file whose derived tables are missing (an older file) is brought up to date once as it opens: the gate
    // shows the rebuild with its progress, the window stays alive, and then the home screen follows.
    void anOlderFileShowsTheRebuildThenHome()
    {
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo company = desk.manager.createCompany("Older File");
        {
            auto db = AppDatabase::open(company.dbPath);
            db->runSync([&](sql::Executor &ex) {
                ensureAccountingReady(ex, *db);
                UsersChanges owner = UsersChanges::insert("Ravi", "ravi", "hash");
                owner.role = QString("owner");
                const int64_t id = db->users().insert(ex, owner);
                auth::rememberSignIn(ex, *db, id, desk.clock.now().addDays(1), _thisComputersKey());
                ex.executeScript("DROP TABLE aux_account_day_totals; DROP TABLE aux_item_day_sales");
            });
        }
        // The worker stops at the start of the rebuild until the test has seen the page.
        auto released = std::make_shared<std::promise<void>>();
        std::shared_future<void> release = released->get_future().share();
        std::vector<int> reported;
        std::mutex reportedMutex;
        RebuildProgress::setObserver([&, release](int percent) {
            {
                const std::lock_guard<std::mutex> lock(reportedMutex);
                reported.push_back(percent);
            }
            if (percent == 0)
                release.wait_for(std::chrono::seconds(60));
        });
        CompanyScope scope(company, {}, {desk.manager, desk.launcher, desk.clock});
        AppGate gate(scope);
        QSignalSpy shown(&gate, &AppGate::rebuildProgressShown);
        QTRY_COMPARE(gate.basePage()->objectName(), QString("gateRebuilding"));
        QCOMPARE(gate.route(), AppGate::Route::loading);
        QVERIFY(_child<QProgressBar>(gate.basePage(), "rebuildProgressBar")->isVisibleTo(&gate));
        QCOMPARE(_child<QLabel>(gate.basePage(), "rebuildTitle")->text(), QString("Bringing the books up to date…"));
        // A picture of the page for a person to look at, when asked for.
        if (!testsupport::screenshotDir().isEmpty()) {
            for (int width : {1366, 800}) {
                gate.resize(width, 700);
                gate.show();
                QVERIFY(QTest::qWaitForWindowExposed(&gate));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QVERIFY(testsupport::saveScreenshot(&gate, QString("gate_rebuilding_%1.png").arg(width)));
            }
        }
        released->set_value();
        QTRY_VERIFY_WITH_TIMEOUT(_shows<DashboardScreen>(gate), 30000);
        RebuildProgress::setObserver({});
        // Every derived table was rebuilt, in order, ending at the full bar.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().at(0).toInt(), 100);
        const std::lock_guard<std::mutex> lock(reportedMutex);
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
        QCOMPARE(reported.front(), 0);
        QCOMPARE(reported.back(), 100);
        QCOMPARE(scope.database().rebuildProgress().percent(), 100);
    }

    // The remembered sign-in opens the books only on the computer that remembered it: the same file in another
    // home (another configuration folder) asks for the password, and so do settings written by hand.
    void aRememberedSignInOpensTheBooksOnlyOnThisComputer()
    {
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo company = desk.manager.createCompany("Shop");
        _rememberedOwner(company, desk.clock.now());
        desk.clock.advanceMs(1);
        const CompanyInfo byHand = desk.manager.createCompany("Hand Written");
        {
            auto db = AppDatabase::open(byHand.dbPath);
            db->runSync([&](sql::Executor &ex) {
                UsersChanges owner = UsersChanges::insert("ravi", "Ravi", "hash");
                owner.role = QString("owner");
                saveSetting(ex, *db, "session_user_id", QString::number(db->users().insert(ex, owner)));
                saveSetting(ex, *db, "session_expires", desk.clock.now().addDays(1).toString(Qt::ISODateWithMs));
            });
            db->close();
        }

        Desk elsewhere;
        elsewhere.manager.ensureInitialized();
        const CompanyInfo copied = elsewhere.manager.createCompany("Shop");
        QVERIFY(QFile::remove(copied.dbPath));
        QVERIFY(QFile::copy(company.dbPath, copied.dbPath));
        QTemporaryDir otherHome;
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", otherHome.path().toLocal8Bit());
        const AppGate::Route there = _openedRoute(elsewhere, copied);
        qputenv("XDG_CONFIG_HOME", config);
        QCOMPARE(there, AppGate::Route::signIn);

        QCOMPARE(_openedRoute(desk, company), AppGate::Route::home);
        QCOMPARE(_openedRoute(desk, byHand), AppGate::Route::signIn);
    }

    // "Keep me signed in" on a computer that cannot keep the sign-in (its configuration folder's name is held by a
    // file) still signs in, and the window says so in words once it is home.
    void aSignInThisComputerCannotKeepIsSaidOnTheHomeScreen()
    {
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo company = desk.manager.createCompany("Shop");
        {
            auto db = AppDatabase::open(company.dbPath);
            db->runSync([&](sql::Executor &ex) {
                UsersChanges owner = UsersChanges::insert("ravi", "Ravi", auth::hashPassword("secret1", 10));
                owner.role = QString("owner");
                db->users().insert(ex, owner);
            });
            db->close();
        }
        QTemporaryDir otherHome;
        const auto restoreConfig = qScopeGuard([config = qgetenv("XDG_CONFIG_HOME")] {
            qputenv("XDG_CONFIG_HOME", config);
        });
        qputenv("XDG_CONFIG_HOME", otherHome.path().toLocal8Bit());
        const QString keyFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QVERIFY(QDir().mkpath(QFileInfo(keyFolder).path()));
        QFile inTheWay(keyFolder);
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        inTheWay.close();

        auto window = desk.start();
        QTRY_VERIFY(_showsPlain<LoginScreen>(*window));
        QWidget *login = _gatePage(*window);
        QTest::keyClicks(_child<QLineEdit>(login, "userIdField"), "ravi");
        QTest::keyClicks(_child<QLineEdit>(login, "passwordField"), "secret1");
        QVERIFY(_child<QCheckBox>(login, "keepSignedInCheck")->isChecked());
        QTest::mouseClick(_child<QPushButton>(login, "signInButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(_shows<DashboardScreen>(*window), 20000);
        QTRY_COMPARE(_child<MessageBar>(window.get(), "messageBar")->text(),
                     QString("You are signed in, but this computer could not keep the sign-in: the folder %1 could "
                             "not be made. Next time you will be asked for your password.")
                         .arg(QDir::toNativeSeparators(keyFolder)));
    }

    // Opening the company first clears what copies and restores killed part-way left behind. A daily copy that
    // then fails is shown on the home screen and on Backup & Restore with its reason, its time is not stored,
    // and the next opening tries again.
    void aFailedDailyCopyIsShownAndTriedAgainAtTheNextOpening()
    {
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo company = desk.manager.createCompany("Shop");
        _rememberedOwner(company, desk.clock.now());
        const QDir folder = QFileInfo(company.dbPath).dir();
        QVERIFY(folder.mkpath("backups"));
        const QStringList leftovers = {
            folder.filePath("backups/.auto-20261212-0900.sqlite.varnelo-copy-0000005e.partial"),
            folder.filePath("backups/.auto-20261212-0900.sqlite.varnelo-copy-0000005e.partial-journal"),
            company.dbPath + ".restoring"};
        // A file of the user's own with a name like a copy's stays.
        const QString usersOwn = folder.filePath("backups/.notes.partial");
        for (const QString &path : leftovers + QStringList{usersOwn}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("part of a copy");
        }
        const auto notice = [](QWidget *in) { return in->findChild<QWidget *>("dailyCopyNotice"); };
        {
            CompanyScope scope(company, {}, {desk.manager, desk.launcher, desk.clock});
            AppGate gate(scope);
            gate.setBackupCopyHook(
                [](const QString &) { throw sql::SqlError(SQLITE_FULL, "database or disk is full"); });
            gate.resize(1200, 800);
            gate.show();
            QTRY_VERIFY(_shows<DashboardScreen>(gate));
            QTRY_VERIFY(notice(gate.basePage())->isVisible());
            QCOMPARE(_child<QLabel>(gate.basePage(), "dailyCopyFailure")->text(),
                     QString("The daily copy could not be made: the disk is full"));
            for (const QString &path : leftovers)
                QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
            QVERIFY(QFileInfo::exists(usersOwn));
            testsupport::drainWorker(scope.database());
            QVERIFY(!scope.settings().contains("last_auto_backup_at"));
            QVERIFY(_autoBackups(company, desk.clock).isEmpty());

            QTest::mouseClick(notice(gate.basePage()), Qt::LeftButton);
            QTRY_VERIFY(gate.findChild<BackupScreen *>());
            auto *backups = gate.findChild<BackupScreen *>();
            QVERIFY(notice(backups)->isVisible());
            QCOMPARE(_child<QLabel>(backups, "noCopiesText")->text(),
                     QString("The first one could not be made: the disk is full. It is tried again the next time "
                             "you open the app."));
        }
        CompanyScope scope(company, {}, {desk.manager, desk.launcher, desk.clock});
        AppGate gate(scope);
        QTRY_VERIFY(_shows<DashboardScreen>(gate));
        QTRY_COMPARE(_autoBackups(company, desk.clock).size(), 1);
        QTRY_VERIFY(scope.settings().contains("last_auto_backup_at"));
        QVERIFY(notice(gate.basePage())->isHidden());
    }

    void aFailedPreparationIsShownAndNothingElse()
    {
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo company = desk.manager.createCompany("Shop");
        CompanyScope scope(company, {}, {desk.manager, desk.launcher, desk.clock});
        scope.setPrepareBooks([](sql::Executor &, AppDatabase &) { throw std::runtime_error("disk I/O error"); });
        AppGate gate(scope);
        QTRY_COMPARE(gate.route(), AppGate::Route::booksFailed);
        QVERIFY(!gate.isReady());
        QCOMPARE(_child<QLabel>(&gate, "gateMessage")->text(),
                 QString("Could not prepare the company's books: disk I/O error"));
    }

    // The window gets the failure of the preparation as it was thrown: a storage error of a kind the gate does not
    // know keeps its kind (and its sentence), never copied as a plain storage error.
    void aFailedPreparationKeepsItsKind()
    {
        struct OddStorageError : sql::SqlError
        {
            using SqlError::SqlError;
        };
        Desk desk;
        desk.manager.ensureInitialized();
        const CompanyInfo company = desk.manager.createCompany("Shop");
        std::exception_ptr failure;
        AppActions actions;
        actions.openingFailed = [&](std::exception_ptr error) { failure = error; };
        CompanyScope scope(company, actions, {desk.manager, desk.launcher, desk.clock});
        scope.setPrepareBooks([](sql::Executor &, AppDatabase &) { throw OddStorageError(SQLITE_IOERR, "odd"); });
        AppGate gate(scope);
        QTRY_VERIFY(failure);
        QVERIFY(!gate.isReady());
        bool kept = false;
        try {
            std::rethrow_exception(failure);
        } catch (const OddStorageError &error) {
            kept = error.code() == SQLITE_IOERR;
        } catch (...) {
        }
        QVERIFY(kept);
    }
};
VARNELO_QTEST(AppGateTest)
#include "app_gate_test.moc"
