/*
 * Drives the backup screen through a small fixture that stands in for the operating system: the
 * share sheet, URL launcher and app lifecycle are recorders, and the dialogs are lambdas answering
 * from fixture fields. A test sets those fields, calls the screen or clicks in it, then reads the
 * message bar, the backups folder and the stored last_manual_backup_at setting. Database work
 * finishes later than the call that starts it, so such results are polled with the QTRY macros
 * before the plain checks that depend on them. The fixed clock makes file names and stored times
 * predictable.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/connection.h"
#include "features/backup/backup_screen.h"
#include "features/common/message_bar.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_app_lifecycle.h"
#include "support/recording_share_sheet.h"
#include "support/recording_url_launcher.h"
#include "support/sample_books.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Members are destroyed in reverse order, so the window, and with it the screen and bar it owns,
// goes before the context, recorders and database the screen was given. Keep the window declared
// after them. The screen and bar pointers do not own anything.
struct Backups
{
    explicit Backups(const SettingsMap &settings = {})
    {
        AppDatabase &db = temp.db();
        // The company name is written first, so a test that passes its own business_name replaces
        // "Acme".
        temp.sync([&db, &settings](sql::Executor &ex) {
            saveSetting(ex, db, "business_name", "Acme");
            for (auto it = settings.begin(); it != settings.end(); ++it)
                saveSetting(ex, db, it.key(), it.value());
        });
        // The context was built as a member, before the constructor body wrote the settings.
        // Without the reload, the screen would be built on the settings as they stood before, and
        // a stored backup time would go unseen.
        context.reloadSettings();
        context.info.id = "acme";
        context.info.name = "Acme";
        context.info.dbPath = temp.path();
        BackupScreen::Actions actions;
        // The lambdas capture the fixture and read its fields when they are called, so a test can
        // change the answer between two actions. An empty folder stands for a cancelled folder
        // dialog, and the ask is counted either way.
        actions.saveToFolder = [this](QWidget *, const QString &file) -> std::optional<QString> {
            ++folderAsks;
            if (!folder)
                return std::nullopt;
            const QString copy = QDir(*folder).filePath(QFileInfo(file).fileName());
            QFile::copy(file, copy);
            return copy;
        };
        actions.confirmRestore = [this](QWidget *, const QString &label) {
            asked.append(label);
            return answer;
        };
        actions.restoreComplete = [this](QWidget *) { ++completeShown; };
        actions.chooseBackupFile = [this](QWidget *) { return chosen; };
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new BackupScreen(context, share, launcher, lifecycle, actions, &window);
        layout->addWidget(screen, 1);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.resize(900, 800);
        window.show();
    }
    QString backupsDir() const { return QDir(QFileInfo(temp.path()).absolutePath()).filePath("backups"); }
    // The pattern is a file name wildcard such as "manual-*". A backups folder that does not exist
    // gives an empty list, so the helper can be used before a copy has been made.
    QStringList files(const char *pattern) const { return QDir(backupsDir()).entryList({QString::fromLatin1(pattern)}); }
    QString lastManual()
    {
        AppDatabase &db = temp.db();
        // The marker keeps "never stored" apart from a stored empty string.
        return temp.sync([&db](sql::Executor &ex) { return readSetting(ex, db, "last_manual_backup_at"); })
            .value_or("<none>");
    }
    QWidget *warning() const { return window.findChild<QWidget *>("staleBackupWarning"); }
    QString warningTitle() const { return window.findChild<QLabel *>("staleBackupTitle")->text(); }

    testsupport::TempDatabase temp;
    // With the clock at 13 Dec 2026 09:05, a manual copy is named manual-20261213-0905.sqlite and
    // its stored time is 2026-12-13T09:05:00.000. The literals in the tests depend on this moment.
    testsupport::TestCompanyContext context{temp.db(), QDateTime(QDate(2026, 12, 13), QTime(9, 5))};
    // A reference into the context, so it has to be declared after it.
    testsupport::FakeClock &clock = context.fakeClock;
    testsupport::RecordingShareSheet share;
    testsupport::RecordingUrlLauncher launcher;
    testsupport::RecordingAppLifecycle lifecycle;
    std::optional<QString> folder;
    std::optional<QString> chosen;
    int folderAsks = 0;
    bool answer = true;
    QStringList asked;
    int completeShown = 0;
    QWidget window;
    BackupScreen *screen = nullptr;
    MessageBar *bar = nullptr;
};

} // namespace

class BackupScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // Checks the edge of the seven days. A copy exactly seven days old gives no warning, while one
    // second more does: 13 Dec 09:05 less seven days and a second is 06 Dec 09:04:59, hence the
    // date in the title. Text that is not a date counts as never saved.
    void warningAfterSevenDays()
    {
        const QDateTime now(QDate(2026, 12, 13), QTime(9, 5));
        struct Case
        {
            QString stored;
            bool shown;
            QString title;
        };
        const Case cases[] = {
            {"", true, "You have never saved a backup off this computer"},
            {"not a date", true, "You have never saved a backup off this computer"},
            {now.addDays(-7).toString(Qt::ISODateWithMs), false, ""},
            {now.addDays(-7).addSecs(-1).toString(Qt::ISODateWithMs), true, "Last saved backup: 06 Dec 2026"},
        };
        for (const Case &c : cases) {
            // An empty string in the table means the setting is left out, not stored empty. The
            // fixture is built anew for each case because the time must be in the settings before
            // the screen is created.
            Backups b(c.stored.isEmpty() ? SettingsMap{} : SettingsMap{{"last_manual_backup_at", c.stored}});
            QTRY_COMPARE(b.warning()->isVisible(), c.shown);
            if (c.shown)
                QCOMPARE(b.warningTitle(), c.title);
        }
    }

    void emptyFolderAndLabels()
    {
        Backups b;
        QVERIFY(b.window.findChild<QWidget *>("noCopiesCard"));
        QCOMPARE(b.window.findChild<QLabel *>("keptText")->text(), QString("kept: 7"));
        // The label comes from the file name alone, so the paths need not exist. The prefix picks
        // the wording, with "x-" falling under daily copies. Month 13 in 20241301 makes no date,
        // so that name is shown as it is, without its extension, as is a name with no time in it.
        const std::pair<const char *, const char *> labels[] = {
            {"manual-20240630-0905.sqlite", "Saved by you · 30 Jun 2024 09:05"},
            {"x-20240101-1200.sqlite", "Daily copy · 01 Jan 2024 12:00"},
            {"before-restore-20240101-1200.sqlite", "Before restore · 01 Jan 2024 12:00"},
            {"auto-20241301-1200.sqlite", "auto-20241301-1200"},
            {"old.sqlite", "old"},
        };
        for (const auto &[file, label] : labels)
            QCOMPARE(BackupScreen::backupLabel("/x/" + QString(file)), QString(label));
        b.screen->openBackupsFolder();
        QCOMPARE(b.launcher.urls, QList<QUrl>{QUrl::fromLocalFile(b.backupsDir())});
    }

    // A daily copy that failed is shown with its reason above the copies, and the empty list no longer promises
    // tomorrow's copy; once a copy is made both go back.
    void aFailedDailyCopyIsShownWithItsReason()
    {
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
            // The look is set before the fixture builds its widgets, so the window is created
            // under it.
            looks.use(brightness);
            Backups b;
            const auto notice = [&b] { return b.window.findChild<QWidget *>("dailyCopyNotice"); };
            const auto emptyText = [&b] { return b.window.findChild<QLabel *>("noCopiesText")->text(); };
            QVERIFY(notice()->isHidden());
            QCOMPARE(emptyText(), QString("The first one is taken automatically when you open the app tomorrow."));

            // The checks that follow do not wait, so the screen has to react within this call.
            // Turning its update into a queued one would break them.
            b.context.dailyCopyStatus.setFailure(QString("the disk is full"));
            QVERIFY(notice()->isVisible());
            QCOMPARE(b.window.findChild<QLabel *>("dailyCopyFailure")->text(),
                     QString("The daily copy could not be made: the disk is full"));
            QVERIFY(!b.window.findChild<QWidget *>("dailyCopyOpenBackups"));
            QCOMPARE(emptyText(), QString("The first one could not be made: the disk is full. It is tried again the "
                                          "next time you open the app."));
            if (!testsupport::screenshotDir().isEmpty()) {
                QCoreApplication::processEvents();
                testsupport::saveScreenshot(&b.window, "backup_daily_copy_failed_" +
                                                           testsupport::ScreenshotLooks::name(brightness) + ".png");
            }

            b.context.dailyCopyStatus.setFailure(std::nullopt);
            QVERIFY(notice()->isHidden());
            QCOMPARE(emptyText(), QString("The first one is taken automatically when you open the app tomorrow."));
        }
    }

    void aCopyCountsOnlyOnceHandedOver()
    {
        Backups b;
        // The recorder notes the file even when it reports a cancel. The copy therefore exists in
        // the folder and in the list, yet no time is stored and the warning stays.
        b.share.cancel = true;
        b.screen->shareBackup();
        QTRY_COMPARE(b.share.files.size(), 1);
        QCOMPARE(b.share.files[0].fileName, QString("manual-20261213-0905.sqlite"));
        QCOMPARE(b.files("manual-*").size(), 1);
        QCOMPARE(b.screen->backups().size(), 1);
        QCOMPARE(b.lastManual(), QString("<none>"));
        QVERIFY(b.warning()->isVisible());

        b.share.cancel = false;
        b.screen->shareBackup();
        QTRY_COMPARE(b.lastManual(), QString("2026-12-13T09:05:00.000"));
        QTRY_VERIFY(!b.warning()->isVisible());
        // Sending an existing copy again leaves the time alone.
        b.clock.advanceMs(3600 * 1000);
        b.screen->shareFile(b.screen->backups().first());
        // The cancelled share, the completed one and this resend make three. The clock is an hour
        // further on, so a time written again would read 10:05 instead of 09:05.
        QCOMPARE(b.share.files.size(), 3);
        QCOMPARE(b.lastManual(), QString("2026-12-13T09:05:00.000"));
    }

    void folderCopyCancelledKeepsTheCopy()
    {
        QTemporaryDir target;
        Backups b;
        b.screen->saveBackupToFolder();
        // The folder is asked for after the copy has been made, so once the ask is counted the
        // file can be looked for directly.
        QTRY_COMPARE(b.folderAsks, 1);
        QCOMPARE(b.files("manual-*").size(), 1);
        QCOMPARE(b.lastManual(), QString("<none>"));
        QVERIFY(b.screen->backups().isEmpty()); // not re-read

        b.folder = target.path();
        b.screen->saveBackupToFolder();
        QTRY_COMPARE(b.lastManual(), QString("2026-12-13T09:05:00.000"));
        QCOMPARE(b.bar->text(), "Saved to " + QDir(target.path()).filePath("manual-20261213-0905.sqlite"));
        QCOMPARE(b.screen->backups().size(), 1);
    }

    void restoreRefusalsAndCancel()
    {
        Backups b;
        // No copy has been made yet, so the folder may not exist and the file below could not be
        // opened.
        QDir().mkpath(b.backupsDir());
        // The name looks like a daily copy and is listed as one. It is the content that gets it
        // refused, before the confirmation is asked.
        QFile text(QDir(b.backupsDir()).filePath("x-20240101-1200.sqlite"));
        text.open(QIODevice::WriteOnly);
        text.write("just some text here");
        text.close();
        b.screen->refresh();
        b.screen->confirmRestore(b.screen->backups().first());
        QCOMPARE(b.bar->text(), QString("That file is not a backup of this app"));
        QVERIFY(b.asked.isEmpty());

        b.screen->shareBackup();
        QTRY_COMPARE(b.screen->backups().size(), 2);
        b.answer = false;
        // The list now holds two files, so the copy is named by its path instead of relying on its
        // place in the list.
        b.screen->confirmRestore(QDir(b.backupsDir()).filePath("manual-20261213-0905.sqlite"));
        QCOMPARE(b.asked, QStringList{"Saved by you · 13 Dec 2026 09:05"});
        // A check that something did not happen can pass too early. The worker is drained first,
        // so a restore started by mistake would have left its file by now.
        testsupport::drainWorker(b.temp.db());
        QVERIFY(b.files("before-restore-*").isEmpty());
        QVERIFY(b.lifecycle.codes.isEmpty());
    }

    // A copy kept on a USB drive comes back whole through "Restore from a backup file"; a newer version's file
    // is refused before the confirmation.
    void restoreFromAFileKeptElsewhere()
    {
        Backups b;
        b.screen->shareBackup();
        QTRY_COMPARE(b.screen->backups().size(), 1);
        QTemporaryDir usb;
        const QString kept = usb.filePath("acme-books.sqlite");
        // Moving the file out of the backups folder leaves the file chooser as the way back to it.
        QVERIFY(QFile::rename(b.screen->backups().first(), kept));
        const auto countsOf = [](AppDatabase &db) {
            return db.runSync([&db](sql::Executor &ex) { return testsupport::rowCounts(db, ex); });
        };
        auto keptDb = AppDatabase::open(kept);
        // The expected row counts come from the kept file itself, not from the live database,
        // which is changed next.
        const auto expected = countsOf(*keptDb);
        keptDb->close();
        AppDatabase &db = b.temp.db();
        // This edit comes after the backup. The restore must undo it, which the check for "Acme"
        // at the end shows.
        b.temp.sync([&db](sql::Executor &ex) { saveSetting(ex, db, "business_name", "Acme Later"); });

        const QString newer = usb.filePath("newer.sqlite");
        QVERIFY(QFile::copy(kept, newer));
        // The version number SQLite keeps in the file is raised to 99, so the copy passes for one
        // made by a later program. Only the copy is changed, and the kept file stays restorable.
        sql::Connection(newer).runSync([](sql::Executor &ex) { ex.execute("PRAGMA user_version = 99"); });
        b.chosen = newer;
        QTest::mouseClick(b.window.findChild<QWidget *>("restoreFromFileRow"), Qt::LeftButton);
        QCOMPARE(b.bar->text(),
                 QString("That backup was saved by a newer version of Varnelo and cannot be restored here"));
        QVERIFY(b.asked.isEmpty());

        testsupport::saveScreenshot(&b.window, "backup-screen.png");
        b.chosen = kept;
        QTest::mouseClick(b.window.findChild<QWidget *>("restoreFromFileRow"), Qt::LeftButton);
        QCOMPARE(b.asked, QStringList{"acme-books"});
        // The exit code is the signal that the restore has run. The database file is opened again
        // only after it, under the same path the running program used.
        QTRY_COMPARE(b.lifecycle.codes, QList<int>{0});
        QCOMPARE(b.files("before-restore-*").size(), 1);
        auto restored = AppDatabase::open(b.temp.path());
        QCOMPARE(countsOf(*restored), expected);
        QCOMPARE(restored->runSync([&](sql::Executor &ex) { return readSetting(ex, *restored, "business_name"); }),
                 std::optional<QString>("Acme"));
        restored->close();
    }

    void restoreEndsTheProgram()
    {
        Backups b;
        b.screen->shareBackup();
        QTRY_COMPARE(b.screen->backups().size(), 1);
        b.screen->confirmRestore(b.screen->backups().first());
        // Once the exit is recorded, the remaining checks do not wait. The completion message, the
        // before-restore copy and the closing of the connection must all be done before the
        // program is told to end.
        QTRY_COMPARE(b.lifecycle.codes, QList<int>{0});
        QCOMPARE(b.completeShown, 1);
        QCOMPARE(b.files("before-restore-*").size(), 1);
        QVERIFY(b.temp.db().connection().isClosed());
    }
};

VARNELO_QTEST(BackupScreenTest)
#include "backup_screen_test.moc"
