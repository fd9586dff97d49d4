#include "app/app_gate.h"
#include "app/app_window.h"
#include "app/company_scope.h"
#include "data/sql/database_busy.h"
#include "features/auth/first_run_screen.h"
#include "features/common/dialogs.h"
#include "features/common/message_bar.h"
#include "features/company/busy_opening_page.h"
#include "features/company/company_select_screen.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QPointer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include <sqlite3.h>

namespace {

// Answers the next modal dialog: types into its field (when it has one) and presses the named button.
void _answerNextDialog(const QString &text, const QString &button)
{
    QTimer::singleShot(0, [text, button] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // Inserted rather than typed: the text may hold characters no key produces.
        if (auto *field = dialog->findChild<QLineEdit *>())
            field->insert(text);
        auto *press = dialog->findChild<QPushButton *>(button);
        QVERIFY(press);
        QTest::mouseClick(press, Qt::LeftButton);
    });
}

// The file's schema version, read as another program would: it waits while the window's connection holds the
// file (as it does for a moment after opening or restoring it) rather than failing at once with -1.
int _userVersion(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 30000);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    const int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

CompanyInfo _firstCompany(CompanyManager &manager)
{
    manager.ensureInitialized();
    return manager.createCompany("Gupta & Sons");
}

// A Documents folder with one company, "Gupta & Sons", and a window over it that has not started yet.
struct OneCompany
{
    QTemporaryDir documents;
    testsupport::FakeClock clock;
    testsupport::RecordingLauncher launcher;
    CompanyManager manager{documents.path(), clock};
    CompanyInfo company = _firstCompany(manager);
    AppWindow window{manager, launcher};
};

} // namespace

class AppWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void emptyDocumentsShowPickerAndCreatingOpensTheCompany()
    {
        QTemporaryDir documents;
        testsupport::FakeClock clock;
        testsupport::RecordingLauncher launcher;
        CompanyManager manager(documents.path(), clock);
        AppWindow window(manager, launcher);
        window.start({"varnelo"});
        window.show();
        QCOMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
        auto *screen = window.findChild<CompanySelectScreen *>();
        QVERIFY(screen);
        QVERIFY(window.findChild<QWidget *>("emptyState")->isVisible());

        // A blank name (spaces, a line break, a zero-width space) is refused in the dialog, which stays open.
        QString refusal;
        QTimer::singleShot(0, [&refusal] {
            auto *dialog = qobject_cast<TextPromptDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->field()->setText(QString::fromUtf16(u"  \n\u200b "));
            QTest::mouseClick(dialog->findChild<QPushButton *>("acceptButton"), Qt::LeftButton);
            refusal = dialog->errorText();
            QVERIFY(dialog->isVisible());
            QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        });
        QTest::mouseClick(window.findChild<QPushButton *>("createCompanyButton"), Qt::LeftButton);
        QCOMPARE(refusal, QString("Company name: required"));
        QVERIFY(!screen->isBusy());
        QCOMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));

        // Control and format characters never reach the registry or the title.
        _answerNextDialog(QString::fromUtf16(u" Sharma\n\u202eStores\u0007 "), "acceptButton");
        QTest::mouseClick(window.findChild<QToolButton *>("newCompanyButton"), Qt::LeftButton);
        QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Sharma Stores"));
        QVERIFY(window.scope());
        const QString dbPath = window.scope()->company().dbPath;
        QCOMPARE(QFileInfo(dbPath).path(), documents.filePath("Companies/sharma_stores_" +
                                                              QString::number(clock.now().toMSecsSinceEpoch())));
        // The company's gate takes over: with no login yet it asks for the owner.
        QTRY_VERIFY(window.findChild<FirstRunScreen *>());
        QTRY_COMPARE(_userVersion(dbPath), AppDatabase::kSchemaVersion);
        QCOMPARE(window.focusWidget(), window.findChild<QLineEdit *>("nameField"));

        // While the window has the company open, deleting it from a picker is refused and it stays.
        auto *picker = new CompanySelectScreen(manager, launcher, manager.listCompanies(), {}, &window);
        _answerNextDialog({}, "confirmButton");
        picker->deleteCompany(window.scope()->company());
        QCOMPARE(window.messageBar()->text(),
                 QString("Close every window open on \"Sharma Stores\" first, then try again."));
        QCOMPARE(picker->companies().size(), 1);
        QVERIFY(QFileInfo::exists(dbPath));

        picker->openInNewWindow(picker->companies().first());
        QCOMPARE(launcher.launches.size(), 1);
        QCOMPARE(launcher.launches[0].arguments.first(), "--company=" + picker->companies().first().id);
        QCOMPARE(window.messageBar()->text(), QString("Opening \"Sharma Stores\" in a new window…"));
    }

    void autoOpenRuleAndSwitchingReplaceTheScope()
    {
        QTemporaryDir documents;
        testsupport::FakeClock clock;
        testsupport::RecordingLauncher launcher;
        CompanyManager manager(documents.path(), clock);
        manager.ensureInitialized();
        const CompanyInfo alpha = manager.createCompany("Alpha");
        clock.advanceMs(1);
        const CompanyInfo beta = manager.createCompany("beta");

        AppWindow window(manager, launcher);
        window.start({"varnelo", "--company=nobody_1"});
        QCOMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
        auto *screen = window.findChild<CompanySelectScreen *>();
        QCOMPARE(screen->companies().size(), 2);
        QCOMPARE(screen->companies()[0].name, QString("Alpha"));
        if (!testsupport::screenshotDir().isEmpty()) {
            window.show();
            testsupport::saveScreenshots(&window, "company_select");
        }

        window.start({"varnelo", "--company= " + beta.id + " "});
        QCOMPARE(window.windowTitle(), QString("Varnelo — beta"));
        QPointer<CompanyScope> first = window.scope();
        window.scope()->actions().switchCompany(alpha);
        QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Alpha"));
        QVERIFY(first.isNull());
        QCOMPARE(window.scope()->company().id, alpha.id);

        // The last active company opens without asking.
        AppWindow second(manager, launcher);
        second.start({"varnelo"});
        QCOMPARE(second.windowTitle(), QString("Varnelo — Alpha"));
    }

    // A company opened by mistake has no owner yet: the way back leads to the picker, not into it again.
    void ownerSetUpLeadsBackToTheCompanies()
    {
        QTemporaryDir documents;
        testsupport::FakeClock clock;
        testsupport::RecordingLauncher launcher;
        CompanyManager manager(documents.path(), clock);
        manager.ensureInitialized();
        manager.createCompany("Real Books");
        clock.advanceMs(1);
        const CompanyInfo accidental = manager.createCompany("Oops");
        AppWindow window(manager, launcher);
        window.show();
        window.launchCompany(accidental);
        QTRY_VERIFY(window.findChild<FirstRunScreen *>());
        QTest::mouseClick(window.findChild<QPushButton *>("backToCompaniesButton"), Qt::LeftButton);
        QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
        QVERIFY(!window.scope());
        QCOMPARE(window.findChild<CompanySelectScreen *>()->companies().size(), 2);

        window.launchCompany(accidental);
        QTRY_VERIFY(window.findChild<FirstRunScreen *>());
        QTest::keyClick(window.findChild<QLineEdit *>("nameField"), Qt::Key_Escape);
        QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
    }

    // A registered company whose file is gone or empty is never recreated on opening: the window says so
    // and offers the company's backups.
    void aMissingOrEmptyFileOffersTheBackups()
    {
        QTemporaryDir documents;
        testsupport::FakeClock clock;
        testsupport::RecordingLauncher launcher;
        CompanyManager manager(documents.path(), clock);
        manager.ensureInitialized();
        const CompanyInfo company = manager.createCompany("Gupta & Sons");
        AppWindow window(manager, launcher);
        window.show();

        QVERIFY(QFile::remove(company.dbPath));
        window.launchCompany(company);
        QVERIFY(window.findChild<QWidget *>("missingFilePage"));
        QVERIFY(!window.scope());
        QVERIFY(!QFileInfo::exists(company.dbPath));
        QVERIFY(window.findChild<QLabel *>("errorText")->text().contains("There are no backups of this company."));
        QTest::mouseClick(window.findChild<QPushButton *>("backToCompaniesButton"), Qt::LeftButton);
        QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
        QVERIFY(!QFileInfo::exists(company.dbPath));

        // A good copy in the backups folder, then a zero-byte file where the books belong.
        window.launchCompany(manager.createCompany("Spare"));
        const QString backups = QFileInfo(company.dbPath).path() + "/backups";
        QVERIFY(QDir().mkpath(backups));
        QVERIFY(QFile::copy(window.scope()->company().dbPath, backups + "/manual-20260101-1000.sqlite"));
        QFile empty(company.dbPath);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        window.launchCompany(company);
        QVERIFY(window.findChild<QWidget *>("missingFilePage"));
        QCOMPARE(QFileInfo(company.dbPath).size(), 0);
        auto *restore = window.findChild<QPushButton *>("restoreBackup_manual-20260101-1000.sqlite");
        QVERIFY(restore);
        QTest::mouseClick(restore, Qt::LeftButton);
        QTRY_VERIFY(window.scope());
        QCOMPARE(window.windowTitle(), QString("Varnelo — Gupta & Sons"));
        QVERIFY(QFileInfo(company.dbPath).size() > 0);
        QCOMPARE(QDir(QFileInfo(company.dbPath).path()).entryList({"*.empty-*"}).size(), 1);
    }

    // Each kind of failed opening gets its page: the reason, "Try again" where it can help, the backups where
    // the file is at fault, and the way back; once the cause is gone "Try again" opens the company, and a
    // restart after a failure shows the list instead of the same page.
    void aFailedOpeningOffersTheWaysOut()
    {
        const struct
        {
            const char *name;
            std::function<void()> fault;
            QString reason;
            bool tryAgain;
            bool backups;
        } cases[] = {
            {"disk full", [] { throw sql::SqlError(SQLITE_FULL, "database or disk is full"); }, "The disk is full.", true,
             false},
            {"read-only", [] { throw sql::SqlError(SQLITE_READONLY, "attempt to write a readonly database"); },
             "The company file cannot be written to.", true, false},
            {"busy", [] { throw sql::DatabaseBusy(SQLITE_BUSY, "database is locked"); },
             QString::fromUtf8(sql::DatabaseBusy::kMessage), true, false},
            {"damaged", [] { throw sql::SqlError(SQLITE_CORRUPT, "database disk image is malformed"); },
             "The company file is damaged.", false, true},
        };
        for (const auto &c : cases) {
            QTemporaryDir documents;
            testsupport::FakeClock clock;
            testsupport::RecordingLauncher launcher;
            CompanyManager manager(documents.path(), clock);
            manager.ensureInitialized();
            const CompanyInfo company = manager.createCompany("Gupta & Sons");
            const QString backups = QFileInfo(company.dbPath).path() + "/backups";
            QVERIFY(QDir().mkpath(backups));
            QVERIFY(QFile::copy(company.dbPath, backups + "/auto-20260101-1000.sqlite"));

            AppWindow window(manager, launcher);
            int attempts = 0;
            window.setBusyRetries(2, 10);
            window.setBookPreparation([&attempts, fault = c.fault](sql::Executor &, AppDatabase &) {
                ++attempts;
                fault();
            });
            window.show();
            window.start({"varnelo"});
            QTRY_VERIFY2(window.findChild<QWidget *>("openingFailedPage"), c.name);
            QVERIFY(!window.scope());
            QCOMPARE(attempts, QString(c.name) == "busy" ? 3 : 1);
            const QString text = window.findChild<QLabel *>("errorText")->text();
            QVERIFY2(text.startsWith(c.reason + "\n"), qPrintable(text));
            QCOMPARE(bool(window.findChild<QPushButton *>("tryAgainButton")), c.tryAgain);
            QCOMPARE(bool(window.findChild<QPushButton *>("restoreBackup_auto-20260101-1000.sqlite")), c.backups);
            // For looking at the page: VARNELO_SCREENSHOT_DIR names a folder to keep it in.
            if (!testsupport::screenshotDir().isEmpty()) {
                window.resize(1000, 640);
                QCoreApplication::processEvents();
                testsupport::saveScreenshot(&window, QString("opening-failed-%1.png").arg(c.name).replace(' ', '-'));
            }

            AppWindow restarted(manager, launcher);
            restarted.start({"varnelo"});
            QCOMPARE(restarted.windowTitle(), QString("Varnelo — Multi Company"));

            if (c.tryAgain) {
                window.setBookPreparation({});
                QTest::mouseClick(window.findChild<QPushButton *>("tryAgainButton"), Qt::LeftButton);
                QTRY_VERIFY(window.findChild<FirstRunScreen *>());
                QVERIFY(window.scope());
                AppWindow again(manager, launcher);
                again.start({"varnelo"});
                QCOMPARE(again.windowTitle(), QString("Varnelo — Gupta & Sons"));
            } else {
                QTest::mouseClick(window.findChild<QPushButton *>("backToCompaniesButton"), Qt::LeftButton);
                QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
            }
        }
    }

    // While another program holds the books, the window waits on one steady page through all its tries: what
    // is waiting, why, a moving progress line and the way back, there at every look. Then the company opens
    // once the books are free, or the waiting ends on the page of the failed opening.
    void aBusyOpeningWaitsOnOneSteadyPage()
    {
        for (const bool freed : {false, true}) {
            OneCompany desk;
            AppWindow &window = desk.window;
            window.setBusyRetries(4, 20);
            std::atomic<int> attempts = 0;
            window.setBookPreparation([&attempts, freed](sql::Executor &, AppDatabase &) {
                // Each try waits a while for the lock, as SQLite does, before it gives up.
                QThread::msleep(40);
                if (++attempts <= (freed ? 3 : 100))
                    throw sql::DatabaseBusy(SQLITE_BUSY, "database is locked");
            });
            window.show();
            window.start({"varnelo"});
            QTRY_VERIFY(window.findChild<QWidget *>("waitingForCompanyPage"));
            const QPointer<QWidget> page = window.root();
            QCOMPARE(page->objectName(), QString("waitingForCompanyPage"));
            int looks = 0;
            while (page && window.root() == page) {
                for (const char *part : {"waitingHeading", "waitingReason", "waitingProgress", "waitingLine"})
                    QVERIFY2(page->findChild<QWidget *>(part)->isVisible(), part);
                QCOMPARE(page->findChild<QLabel *>("waitingHeading")->text(), QString("Waiting for \"Gupta & Sons\""));
                QVERIFY(!page->findChild<QLabel *>("waitingReason")->text().isEmpty());
                auto *back = page->findChild<QPushButton *>("backToCompaniesButton");
                QVERIFY(back->isVisible() && back->isEnabled());
                ++looks;
                QTest::qWait(3);
            }
            QVERIFY2(looks >= 5, qPrintable(QString::number(looks)));
            // What replaces the page is the end of the waiting, never the loading page of a try in between.
            if (freed) {
                auto *gate = qobject_cast<AppGate *>(window.root());
                QVERIFY(gate);
                QCOMPARE(gate->route(), AppGate::Route::firstRun);
                QCOMPARE(attempts.load(), 4);
            } else {
                QVERIFY(window.findChild<QWidget *>("openingFailedPage"));
                QCOMPARE(attempts.load(), 5);
            }
        }
        // For looking at the page: VARNELO_SCREENSHOT_DIR names a folder to keep it in.
        if (!testsupport::screenshotDir().isEmpty()) {
            testsupport::ScreenshotLooks looks;
            for (Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
                looks.use(brightness);
                BusyOpeningPage page("Gupta & Sons", {});
                page.resize(1000, 640);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                testsupport::saveScreenshot(&page,
                                            "busy-opening-" + testsupport::ScreenshotLooks::name(brightness) + ".png");
            }
        }
    }

    // Back leaves a busy opening at once, also while a try is still waiting for the lock: the list shows and
    // the try ends behind the window without coming back; the company opens again from the list.
    void backLeavesABusyOpeningAtOnce()
    {
        OneCompany desk;
        AppWindow &window = desk.window;
        window.setBusyRetries(5, 10);
        std::promise<void> release;
        const std::shared_future<void> freed = release.get_future().share();
        std::atomic<int> attempts = 0;
        window.setBookPreparation([&attempts, freed](sql::Executor &, AppDatabase &) {
            // The second try hangs in its wait for the lock until the test lets it go.
            if (++attempts == 2)
                freed.wait_for(std::chrono::seconds(20));
            throw sql::DatabaseBusy(SQLITE_BUSY, "database is locked");
        });
        window.show();
        window.start({"varnelo"});
        QTRY_COMPARE(attempts.load(), 2);
        QCOMPARE(window.root()->objectName(), QString("waitingForCompanyPage"));
        QTest::mouseClick(window.root()->findChild<QPushButton *>("backToCompaniesButton"), Qt::LeftButton);
        QTRY_COMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
        QVERIFY(window.findChild<CompanySelectScreen *>());
        QCOMPARE(attempts.load(), 2);

        release.set_value();
        QTest::qWait(200);
        QCOMPARE(window.windowTitle(), QString("Varnelo — Multi Company"));
        QCOMPARE(attempts.load(), 2);
        window.setBookPreparation({});
        window.launchCompany(desk.company);
        QTRY_VERIFY(window.findChild<FirstRunScreen *>());
    }

    // Real files: one whose pages are not a database is offered its backup, which opens in its place (the
    // damaged file kept aside); one saved by a newer version is refused untouched, with nothing to retry.
    void aDamagedOrNewerFileIsNeverWrittenTo()
    {
        QTemporaryDir documents;
        testsupport::FakeClock clock;
        testsupport::RecordingLauncher launcher;
        CompanyManager manager(documents.path(), clock);
        manager.ensureInitialized();
        const CompanyInfo company = manager.createCompany("Gupta & Sons");
        const QString backups = QFileInfo(company.dbPath).path() + "/backups";
        QVERIFY(QDir().mkpath(backups));
        QVERIFY(QFile::copy(company.dbPath, backups + "/auto-20260101-1000.sqlite"));
        QFile file(company.dbPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'z'));
        file.close();

        AppWindow window(manager, launcher);
        window.show();
        window.launchCompany(company);
        QTRY_VERIFY(window.findChild<QWidget *>("openingFailedPage"));
        QVERIFY(window.findChild<QLabel *>("errorText")->text().startsWith("The company file is damaged.\n"));
        QVERIFY(!window.findChild<QPushButton *>("tryAgainButton"));
        QTest::mouseClick(window.findChild<QPushButton *>("restoreBackup_auto-20260101-1000.sqlite"), Qt::LeftButton);
        QTRY_VERIFY(window.findChild<FirstRunScreen *>());
        QCOMPARE(_userVersion(company.dbPath), AppDatabase::kSchemaVersion);
        QCOMPARE(QDir(QFileInfo(company.dbPath).path()).entryList({"*.unopened-*"}).size(), 1);

        const CompanyInfo newer = manager.createCompany("Newer Books");
        {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(newer.dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        QFile before(newer.dbPath);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        window.launchCompany(newer);
        QTRY_VERIFY(window.findChild<QWidget *>("openingFailedPage"));
        QVERIFY(window.findChild<QLabel *>("errorText")->text().startsWith(
            "This company file was saved by a newer version of Varnelo."));
        QVERIFY(!window.findChild<QPushButton *>("tryAgainButton"));
        QVERIFY(!window.scope());
        QFile after(newer.dbPath);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
        QCOMPARE(_userVersion(newer.dbPath), 99);
    }

    // A file whose journal holds an amount past what the books' totals can hold (a bank payment of 1e20 written by
    // another program) opens, and the window names the voucher so that it can be found and mended. A total that
    // no single amount passes cannot be made: that opening ends on a page that says so in words and offers the
    // company's backups.
    void aFileWithAmountsPastTheTotalsOpensOrSaysWhy()
    {
        OneCompany one;
        {
            // Opened once, so that its accounts are there.
            AppWindow first(one.manager, one.launcher);
            first.launchCompany(one.company);
            QTRY_VERIFY(first.findChild<FirstRunScreen *>());
        }
        const auto elsewhere = [&](const char *statements) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(one.company.dbPath.toUtf8().constData(), &db), SQLITE_OK);
            char *error = nullptr;
            const int rc = sqlite3_exec(db, statements, nullptr, nullptr, &error);
            QVERIFY2(rc == SQLITE_OK, error);
            sqlite3_close(db);
        };
        elsewhere("INSERT INTO vouchers (type, number, date, total) VALUES ('payment_out', 3, 1750000000, 1e20);"
                  "INSERT INTO journal_entries (date, voucher_id) VALUES (1750000000, last_insert_rowid());"
                  "INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES "
                  "(last_insert_rowid(), (SELECT MIN(id) FROM accounts), 1e20, 0),"
                  "((SELECT MAX(id) FROM journal_entries), (SELECT MAX(id) FROM accounts), 0, 1e20);"
                  // A manual entry, which no voucher lists: its notice points at Journal Entries.
                  "INSERT INTO journal_entries (date) VALUES (1750000000);"
                  "INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES "
                  "(last_insert_rowid(), (SELECT MIN(id) FROM accounts), 1e20, 0),"
                  "((SELECT MAX(id) FROM journal_entries), (SELECT MAX(id) FROM accounts), 0, 1e20);");
        {
            AppWindow window(one.manager, one.launcher);
            window.show();
            window.launchCompany(one.company);
            QTRY_VERIFY(window.findChild<FirstRunScreen *>());
            QTRY_VERIFY(window.messageBar()->text().contains("Payment Out #3"));
            QCOMPARE(window.messageBar()->text(),
                     QString("Amounts too large for the books' totals are left out of them: Payment Out #3 and Journal "
                             "entry of 15 Jun 2025. Open them from the Day Book and Journal Entries to correct, cancel "
                             "or delete them."));
        }

        // Amounts each within the limit whose day's total is past it: no opening can add them up.
        const QString backups = QFileInfo(one.company.dbPath).path() + "/backups";
        QVERIFY(QDir().mkpath(backups));
        QVERIFY(QFile::copy(one.company.dbPath, backups + "/auto-20260101-1000.sqlite"));
        elsewhere("INSERT INTO journal_entries (date) VALUES (1750000000);"
                  "INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES "
                  "(last_insert_rowid(), (SELECT MIN(id) FROM accounts), 5e16, 0),"
                  "((SELECT MAX(id) FROM journal_entries), (SELECT MIN(id) FROM accounts), 5e16, 0);");
        AppWindow window(one.manager, one.launcher);
        window.show();
        window.launchCompany(one.company);
        QTRY_VERIFY(window.findChild<QWidget *>("openingFailedPage"));
        const QString text = window.findChild<QLabel *>("errorText")->text();
        QVERIFY2(text.startsWith("Some amounts in the books are too large for their totals"), qPrintable(text));
        QVERIFY(!text.contains("code 1"));
        QVERIFY(window.findChild<QPushButton *>("restoreBackup_auto-20260101-1000.sqlite"));
        if (!testsupport::screenshotDir().isEmpty()) {
            window.resize(1000, 640);
            QCoreApplication::processEvents();
            testsupport::saveScreenshot(&window, "opening-failed-amounts-too-large.png");
        }
    }

    void sizeAndPositionAreKeptBetweenRunsAndCtrlQQuits()
    {
        QTemporaryDir documents;
        testsupport::FakeClock clock;
        testsupport::RecordingLauncher launcher;
        CompanyManager manager(documents.path(), clock);
        const QString ini = documents.filePath("config/window.ini");
        {
            AppWindow window(manager, launcher);
            window.keepGeometryIn(ini);
            window.start({"varnelo"});
            window.resize(1000, 640);
            window.show();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            QTRY_VERIFY(!window.isVisible());
        }
        QVERIFY(QFileInfo::exists(ini));
        AppWindow again(manager, launcher);
        again.keepGeometryIn(ini);
        QCOMPARE(again.size(), QSize(1000, 640));
    }

    void subtitleNamesThePreviousBookWhileItIsListed()
    {
        CompanyInfo previous{"shop_1", "Shop", QDateTime(QDate(2024, 4, 1), QTime(9, 0)), "", {}, {}};
        CompanyInfo next{"shop_2", "Shop (2025-26)", QDateTime(QDate(2025, 4, 1), QTime(9, 0)), "", "shop_1",
                         "2025-26"};
        QCOMPARE(CompanySelectScreen::subtitleFor(next, {previous, next}),
                 QString("FY 2025-26 — continues \"Shop\""));
        QCOMPARE(CompanySelectScreen::subtitleFor(next, {next}), QString("Created 01 Apr 2025"));
    }
};
VARNELO_QTEST(AppWindowTest)
#include "app_window_test.moc"
#include "data/database/store/app_database.h"
