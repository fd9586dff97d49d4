#include "services/backup/backup_service.h"

#include "core/platform/company_lock.h"
#include "data/database/store/app_database.h"
#include "data/sql/connection.h"
#include "data/sql/sql_value.h"
#include "data/tables/parties_table.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/sample_books.h"
#include "support/temp_database.h"
#include "support/test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>

namespace backup_service_test {

using testsupport::awaitFuture;

namespace {

// A company file with sample books in a temporary folder, and a backup service over it.
struct BackupFixture
{
    explicit BackupFixture(const QString &folderName = QStringLiteral("shop_1"))
        : path(dir.filePath(folderName + "/varnelo.sqlite")), db(AppDatabase::open(path)),
          service(CompanyInfo{folderName, "Shop", clock.now(), path, {}, {}}, clock, [this](const QString &) {
              return otherWindowOpen;
          })
    {
        db->runSync([this](sql::Executor &ex) { testsupport::SampleBooks::write(*db, ex); });
    }

    QStringList names() const
    {
        QStringList result;
        for (const QString &file : service.listBackups())
            result.append(QFileInfo(file).fileName());
        return result;
    }

    std::map<std::string, int64_t> countsOf(AppDatabase &other)
    {
        return other.runSync([&](sql::Executor &ex) { return testsupport::rowCounts(other, ex); });
    }

    QTemporaryDir dir;
    testsupport::FakeClock clock;
    QString path;
    std::unique_ptr<AppDatabase> db;
    bool otherWindowOpen = false;
    BackupService service;
    QObject context;
};

int64_t _userVersion(AppDatabase &db)
{
    return db.runSync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("PRAGMA user_version")); });
}

void _write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray _backupBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of the backups folder, hidden ones included, so a left-over temporary file shows.
QStringList _backupFolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// What a copy or restore killed part-way can leave: hidden copies and their journals in the backups folder, a
// staged restore beside the company's file.
QStringList _leftovers(const QString &companyFolder)
{
    QStringList found;
    for (const QString &folder : {companyFolder, companyFolder + "/backups"}) {
        for (const QString &name :
             QDir(folder).entryList({".*.partial", ".*.partial-journal", "*.restoring"}, QDir::Files | QDir::Hidden))
            found.append(name);
    }
    return found;
}

void _setChanged(const QString &path, const QDateTime &at)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
}

int64_t _partiesInCopy(const QString &file)
{
    sql::Connection raw(file);
    return raw.runSync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT count(*) FROM parties")); });
}

} // namespace

TEST(BackupServiceTest, AutomaticCopyIsDueAfterTwentyFourHours)
{
    const QDateTime now(QDate(2025, 4, 1), QTime(10, 15, 30, 123));
    const struct
    {
        const char *name;
        std::optional<QDateTime> last;
        bool made;
    } cases[] = {
        {"never", std::nullopt, true},
        {"empty text", parseBackupTime(""), true},
        {"not a date", parseBackupTime("yesterday"), true},
        {"23h59m ago", now.addSecs(-(24 * 3600 - 60)), false},
        {"a millisecond short", now.addMSecs(-(24LL * 3600 * 1000 - 1)), false},
        {"exactly 24h ago", now.addSecs(-24 * 3600), true},
        {"stored text 2 days ago", parseBackupTime(now.addDays(-2).toString(Qt::ISODateWithMs)), true},
        {"later than now", now.addSecs(3600), false},
    };
    for (const auto &c : cases) {
        BackupFixture f;
        f.clock.set(now);
        EXPECT_EQ(awaitFuture(f.service.backupIfDue(*f.db, c.last)), c.made) << c.name;
        EXPECT_EQ(f.names(), c.made ? QStringList{"auto-20250401-1015.sqlite"} : QStringList{}) << c.name;
    }
}

TEST(BackupServiceTest, CopyIsACompleteCompanyFileWithTheSameRows)
{
    // A quote in the folder name must not break the statement.
    BackupFixture f("o'brien_1");
    f.clock.set(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 59)));
    const auto copy = awaitFuture(f.service.createBackup(*f.db, "manual"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, QDir(f.dir.filePath("o'brien_1/backups")).filePath("manual-20261213-0905.sqlite"));
    EXPECT_FALSE(QFileInfo::exists(*copy + "-wal"));

    auto opened = AppDatabase::open(*copy);
    EXPECT_EQ(_userVersion(*opened), AppDatabase::kSchemaVersion);
    EXPECT_EQ(f.countsOf(*opened), f.countsOf(*f.db));
    EXPECT_GT(f.countsOf(*opened).at("parties"), 0);
}

TEST(BackupServiceTest, NothingIsMadeWithoutADatabaseFile)
{
    QTemporaryDir dir;
    testsupport::FakeClock clock;
    const QString path = dir.filePath("shop_1/varnelo.sqlite");
    auto db = AppDatabase::open(path);
    BackupService service(CompanyInfo{"shop_1", "Shop", clock.now(), path, {}, {}}, clock);
    EXPECT_FALSE(awaitFuture(service.createBackup(*db)));
    EXPECT_FALSE(awaitFuture(service.backupIfDue(*db, std::nullopt)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("shop_1/backups")));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(BackupServiceTest, PruningKeepsTheSevenNewestAutomaticCopiesOnly)
{
    BackupFixture f;
    for (int i = 0; i < 10; ++i) {
        awaitFuture(f.service.createBackup(*f.db));
        awaitFuture(f.service.createBackup(*f.db, "manual"));
        f.clock.advanceMs(60 * 1000);
    }
    _write(QDir(f.service.backupDirectory()).filePath("before-restore-20250101-0900.sqlite"), "x");
    // A second copy in the same minute replaces the first.
    f.clock.advanceMs(-60 * 1000);
    awaitFuture(f.service.createBackup(*f.db, "manual"));
    awaitFuture(f.service.createBackup(*f.db));

    const QStringList names = f.names();
    EXPECT_EQ(names.filter(QRegularExpression("^manual-")).size(), 10);
    EXPECT_EQ(names.filter(QRegularExpression("^before-restore-")).size(), 1);
    EXPECT_EQ(names.filter(QRegularExpression("^auto-")),
              (QStringList{"auto-20250401-1024.sqlite", "auto-20250401-1023.sqlite", "auto-20250401-1022.sqlite",
                           "auto-20250401-1021.sqlite", "auto-20250401-1020.sqlite", "auto-20250401-1019.sqlite",
                           "auto-20250401-1018.sqlite"}));
    EXPECT_TRUE(names.first().startsWith("manual-20250401-1024"));
}

// A copy that dies part-way (the disk fills, the write is cut, the pages come out damaged) must leave no file
// behind and must not push a good copy out; a file left empty by an older version does not count as kept.
TEST(BackupServiceTest, AFailedCopyLeavesNothingAndPrunesNothing)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &)> fault;
    } cases[] = {
        {"disk full", [](const QString &) { throw std::runtime_error("database or disk is full"); }},
        {"emptied", [](const QString &path) { QFile(path).resize(0); }},
        {"cut in half", [](const QString &path) { QFile(path).resize(QFileInfo(path).size() / 2); }},
        {"damaged pages",
         [](const QString &path) {
             QFile file(path);
             file.open(QIODevice::ReadWrite);
             for (qint64 at = 4096; at + 16 < file.size(); at += 4096) {
                 file.seek(at + 8);
                 file.write(QByteArray(8, '\xff'));
             }
         }},
    };
    for (const auto &c : cases) {
        BackupFixture f;
        const QString folder = f.service.backupDirectory();
        for (int i = 0; i < 7; ++i) {
            ASSERT_TRUE(awaitFuture(f.service.createBackup(*f.db)));
            f.clock.advanceMs(60 * 1000);
        }
        _write(QDir(folder).filePath("auto-20250401-1022.sqlite"), "");
        f.clock.advanceMs(60 * 1000);
        const QStringList before = _backupFolderEntries(folder);

        f.service.setCopyHook(c.fault);
        EXPECT_THROW(awaitFuture(f.service.createBackup(*f.db)), std::exception) << c.name;
        EXPECT_FALSE(awaitFuture(f.service.backupIfDue(*f.db, std::nullopt))) << c.name;
        EXPECT_EQ(_backupFolderEntries(folder), before) << c.name;

        f.service.setCopyHook({});
        f.clock.advanceMs(60 * 1000);
        ASSERT_TRUE(awaitFuture(f.service.createBackup(*f.db))) << c.name;
        EXPECT_EQ(f.names(), (QStringList{"auto-20250401-1024.sqlite", "auto-20250401-1022.sqlite",
                                          "auto-20250401-1021.sqlite", "auto-20250401-1020.sqlite",
                                          "auto-20250401-1019.sqlite", "auto-20250401-1018.sqlite",
                                          "auto-20250401-1017.sqlite", "auto-20250401-1016.sqlite"}))
            << c.name;
    }
}

// The second copy of a minute replaces the first only once it is whole: a copy that dies in between keeps
// the first one as it was.
TEST(BackupServiceTest, ASameMinuteCopyThatDiesKeepsTheEarlierCopy)
{
    BackupFixture f;
    const auto first = awaitFuture(f.service.createBackup(*f.db, "manual"));
    ASSERT_TRUE(first);
    const QByteArray firstBytes = _backupBytes(*first);
    const int64_t parties = _partiesInCopy(*first);
    f.db->runSync([&](sql::Executor &ex) { f.db->parties().insert(ex, PartiesChanges::insert("Later Party")); });

    f.service.setCopyHook([](const QString &) { throw std::runtime_error("killed"); });
    EXPECT_THROW(awaitFuture(f.service.createBackup(*f.db, "manual")), std::exception);
    EXPECT_EQ(_backupBytes(*first), firstBytes);
    EXPECT_EQ(_backupFolderEntries(f.service.backupDirectory()), QStringList{QFileInfo(*first).fileName()});

    f.service.setCopyHook({});
    EXPECT_EQ(awaitFuture(f.service.createBackup(*f.db, "manual")), first);
    EXPECT_EQ(_partiesInCopy(*first), parties + 1);
}

TEST(BackupServiceTest, ListingTakesOnlySqliteFilesOfTheFolderItself)
{
    BackupFixture f;
    const QDir backups(f.service.backupDirectory());
    _write(backups.filePath("x-20240101-1200.sqlite"), "SQLite format 3");
    _write(backups.filePath("old.SQLITE"), "SQLite format 3");
    _write(backups.filePath("notes.txt"), "hello");
    backups.mkdir("folder.sqlite");
    _write(f.dir.filePath("outside.sqlite"), "SQLite format 3");
    QFile::link(f.dir.filePath("outside.sqlite"), backups.filePath("link.sqlite"));
    _write(backups.filePath("auto-20240101-1200.sqlite"), "SQLite format 3");
    EXPECT_EQ(f.names(), (QStringList{"x-20240101-1200.sqlite", "auto-20240101-1200.sqlite"}));
}

TEST(BackupServiceTest, SqliteHeaderAndSizes)
{
    QTemporaryDir dir;
    const struct
    {
        QByteArray bytes;
        bool sqlite;
    } files[] = {{"", false}, {"0123456789", false}, {"hello, this is plain text", false},
                 {"SQLite format 3", true}, {QByteArray("SQLite format 3\0garbage", 23), true}};
    int n = 0;
    for (const auto &c : files) {
        const QString path = dir.filePath(QString::number(n++));
        _write(path, c.bytes);
        EXPECT_EQ(BackupService::looksLikeSqlite(path), c.sqlite) << c.bytes.toStdString();
    }
    EXPECT_FALSE(BackupService::looksLikeSqlite(dir.filePath("missing")));

    EXPECT_EQ(BackupService::formatSize(512), "512 B");
    EXPECT_EQ(BackupService::formatSize(1023), "1023 B");
    EXPECT_EQ(BackupService::formatSize(2048), "2 KB");
    EXPECT_EQ(BackupService::formatSize(1572864), "1.5 MB");
    EXPECT_EQ(BackupService::_stamp(QDateTime(QDate(2026, 1, 2), QTime(3, 4))), "20260102-0304");
}

TEST(BackupServiceTest, RestoreRefusalsLeaveTheCompanyOpenAndUnchanged)
{
    BackupFixture f;
    const auto copy = awaitFuture(f.service.createBackup(*f.db, "manual"));
    QDir elsewhere(f.dir.filePath("elsewhere"));
    ASSERT_TRUE(elsewhere.mkpath("."));
    const QString text = elsewhere.filePath("notes.sqlite");
    _write(text, "not a database at all");
    const QString headerOnly = elsewhere.filePath("header.sqlite");
    _write(headerOnly, QByteArray("SQLite format 3\0", 16) + QByteArray(200, 'x'));
    const QString otherDatabase = elsewhere.filePath("other.sqlite");
    sql::Connection(otherDatabase).runSync([](sql::Executor &ex) { ex.execute("CREATE TABLE notes (body TEXT)"); });
    const QString newer = elsewhere.filePath("newer.sqlite");
    ASSERT_TRUE(QFile::copy(*copy, newer));
    sql::Connection(newer).runSync([](sql::Executor &ex) { ex.execute("PRAGMA user_version = 99"); });
    const QString damaged = elsewhere.filePath("damaged.sqlite");
    ASSERT_TRUE(QFile::copy(*copy, damaged));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        for (qint64 at = 4096; at + 16 < file.size(); at += 4096) {
            file.seek(at + 8);
            file.write(QByteArray(8, '\xff'));
        }
    }

    const struct
    {
        QString file;
        QString sentence;
    } cases[] = {
        {f.dir.filePath("gone.sqlite"), "That backup file no longer exists"},
        {text, "That file is not a valid backup of this app"},
        {headerOnly, "That backup file is damaged"},
        {otherDatabase, "That file is not a valid backup of this app"},
        {newer, "That backup was saved by a newer version of Varnelo and cannot be restored here"},
        {damaged, "That backup file is damaged"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(awaitFuture(f.service.restoreFrom(c.file, *f.db, &f.context)), c.sentence) << qPrintable(c.file);
    f.otherWindowOpen = true;
    EXPECT_EQ(awaitFuture(f.service.restoreFrom(*copy, *f.db, &f.context)),
              QString("Close every other window open on this company first, then restore."));

    EXPECT_EQ(f.names().filter(QRegularExpression("^before-restore-")), QStringList{});
    EXPECT_GT(f.countsOf(*f.db).at("parties"), 0);
}

TEST(BackupServiceTest, RestoreReplacesTheFileAfterASafetyCopyThatNeverCollides)
{
    BackupFixture f;
    const auto before = f.countsOf(*f.db);
    // A copy kept outside the backups folder (a USB drive, another computer) restores the same.
    const auto made = awaitFuture(f.service.createBackup(*f.db, "manual"));
    ASSERT_TRUE(made);
    ASSERT_TRUE(QDir().mkpath(f.dir.filePath("usb")));
    const std::optional<QString> copy = f.dir.filePath("usb/books.sqlite");
    ASSERT_TRUE(QFile::rename(*made, *copy));
    f.db->runSync([&](sql::Executor &ex) { f.db->parties().insert(ex, PartiesChanges::insert("Later Party")); });

    EXPECT_EQ(awaitFuture(f.service.restoreFrom(*copy, *f.db, &f.context)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(f.path + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(f.path + "-shm"));
    EXPECT_FALSE(QFileInfo::exists(f.path + ".restoring"));
    f.db = AppDatabase::open(f.path);
    EXPECT_EQ(f.countsOf(*f.db), before);

    // A second restore in the same minute keeps the first safety copy, which holds the later party.
    f.clock.advanceMs(20 * 1000);
    EXPECT_EQ(awaitFuture(f.service.restoreFrom(*copy, *f.db, &f.context)), std::nullopt);
    const QStringList safety = f.names().filter(QRegularExpression("^before-restore-"));
    EXPECT_EQ(safety, (QStringList{"before-restore-20250401-101550.sqlite", "before-restore-20250401-1015.sqlite"}));
    auto first = AppDatabase::open(QDir(f.service.backupDirectory()).filePath(safety.last()));
    EXPECT_EQ(f.countsOf(*first).at("parties"), before.at("parties") + 1);
}

TEST(BackupServiceTest, OwnOpenMarkIsNotAnotherWindow)
{
    QTemporaryDir dir;
    CompanyLock lock(dir.path());
    EXPECT_TRUE(CompanyLock::isOpenAnywhere(dir.path()));
    EXPECT_FALSE(CompanyLock::isOpenElsewhere(dir.path()));
}

// A copy this window cannot make reports why, for the notice; one that was made or not due reports nothing.
TEST(BackupServiceTest, AFailedAutomaticCopySaysWhy)
{
    const struct
    {
        const char *name;
        std::function<void(BackupFixture &)> fault;
        QString reason;
    } cases[] = {
        {"disk full",
         [](BackupFixture &f) {
             f.service.setCopyHook(
                 [](const QString &) { throw sql::SqlError(SQLITE_FULL, "database or disk is full"); });
         },
         "the disk is full"},
        {"no backups folder",
         [](BackupFixture &f) { _write(QFileInfo(f.path).dir().filePath("backups"), "a file in the folder's place"); },
         "the backups folder could not be made"},
        {"cut copy", [](BackupFixture &f) { f.service.setCopyHook([](const QString &p) { QFile(p).resize(100); }); },
         "the copy did not read back whole"},
        {"anything else", [](BackupFixture &f) { f.service.setCopyHook([](const QString &) { throw 42; }); },
         "something went wrong while copying"},
    };
    for (const auto &c : cases) {
        BackupFixture f;
        c.fault(f);
        const AutoBackupOutcome outcome = awaitFuture(f.service.autoBackupIfDue(*f.db, std::nullopt));
        EXPECT_FALSE(outcome.made) << c.name;
        EXPECT_EQ(outcome.failure, c.reason) << c.name;
        EXPECT_FALSE(awaitFuture(f.service.backupIfDue(*f.db, std::nullopt))) << c.name;
    }
    BackupFixture f;
    const AutoBackupOutcome made = awaitFuture(f.service.autoBackupIfDue(*f.db, std::nullopt));
    EXPECT_TRUE(made.made);
    EXPECT_EQ(made.failure, std::nullopt);
    const AutoBackupOutcome notDue = awaitFuture(f.service.autoBackupIfDue(*f.db, f.clock.now()));
    EXPECT_FALSE(notDue.made);
    EXPECT_EQ(notDue.failure, std::nullopt);
}

namespace {

// The progress handler of the killed copies below: ends the process, as a kill does, once the copy's file and
// its journal exist, that is in the middle of the copy.
int _killMidCopy(void *backups)
{
    if (!QDir(*static_cast<const QString *>(backups))
             .entryList({".*.partial-journal"}, QDir::Files | QDir::Hidden)
             .isEmpty())
        std::raise(SIGKILL);
    return 0;
}

} // namespace

// Run by the test below in a child process that has the company open as a window has: makes a copy ("backup")
// or restores `from` ("restore") and is killed part-way, in the middle of the copy ("mid-copy") or once the
// named temporary file is written (its ending, e.g. ".partial").
VARNELO_TEST_HELPER(copyKilledPartWay)
{
    const QString path = arguments.value(0);
    const QString work = arguments.value(1);
    const QString killAt = arguments.value(2);
    const QString from = arguments.value(3);
    testsupport::FakeClock clock;
    CompanyLock open(QFileInfo(path).path());
    auto db = AppDatabase::open(path);
    BackupService service(CompanyInfo{"shop_1", "Shop", clock.now(), path, {}, {}}, clock);
    static QString backups;
    backups = service.backupDirectory();
    if (killAt == "mid-copy")
        db->runSync([](sql::Executor &ex) { sqlite3_progress_handler(ex.handle(), 20, &_killMidCopy, &backups); });
    else
        service.setCopyHook([killAt](const QString &file) {
            if (file.endsWith(killAt))
                std::raise(SIGKILL);
        });
    QObject context;
    if (work == "backup")
        awaitFuture(service.createBackup(*db, "manual"));
    else
        awaitFuture(service.restoreFrom(from, *db, &context));
    return 0;
}

// A backup or restore killed part-way (a real process, killed with SIGKILL) leaves its temporary files; the
// next start of the company removes them, and nothing else: the company's file and the copies stay whole.
TEST(BackupServiceTest, CopiesAndRestoresKilledPartWayLeaveNothingAfterTheNextStart)
{
    const struct
    {
        const char *name;
        const char *work;
        const char *killAt;
    } cases[] = {
        {"backup killed in the middle of its copy", "backup", "mid-copy"},
        {"backup killed with its copy written, before its check", "backup", ".partial"},
        {"restore killed in the middle of its safety copy", "restore", "mid-copy"},
        {"restore killed with its file staged", "restore", ".restoring"},
    };
    for (const auto &c : cases) {
        BackupFixture f;
        f.clock.advanceMs(-3600 * 1000);
        const auto good = awaitFuture(f.service.createBackup(*f.db, "manual"));
        ASSERT_TRUE(good);
        const auto before = f.countsOf(*f.db);
        f.db->close();

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::helperArguments("copyKilledPartWay", {f.path, c.work, c.killAt, *good}));
        ASSERT_TRUE(child.waitForFinished(60000)) << c.name;
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit)
            << c.name << ": " << child.readAllStandardError().toStdString();
        const QString folder = QFileInfo(f.path).path();
        EXPECT_FALSE(_leftovers(folder).isEmpty()) << c.name << ": the kill came after the copy";

        // The next start: the window opens the company and clears what was left before anything else.
        f.db = AppDatabase::open(f.path);
        awaitFuture(f.service.removeLeftovers(*f.db));
        EXPECT_EQ(_leftovers(folder), QStringList{}) << c.name;
        EXPECT_EQ(f.countsOf(*f.db), before) << c.name;
        EXPECT_TRUE(f.names().contains(QFileInfo(*good).fileName())) << c.name;
        EXPECT_EQ(BackupService::restoreRefusal(*good), std::nullopt) << c.name;
    }
}

// Only the copies this program names as its own are leftovers: a user's own hidden ".partial" files in the backups
// folder, last changed long ago or just now, stay through a backup and an opening. The half-made copies of earlier
// versions (".<copy>.<hex>.partial" and its journal, without the marker) go too, matched by the whole name.
TEST(BackupServiceTest, AUsersOwnPartialFilesStayThroughABackupAndAnOpening)
{
    BackupFixture f;
    const QDir backups(f.service.backupDirectory());
    QStringList ours;
    for (const char *name : {".auto-20250401-0900.sqlite.varnelo-copy-00001a2b.partial",
                             ".auto-20250401-0900.sqlite.1a2b3c4d.partial",
                             ".auto-20250401-0900.sqlite.1a2b3c4d.partial-journal",
                             ".manual-20250401-1015.sqlite.5e.partial",
                             ".before-restore-20250401-101530-2.sqlite.abcdef01.partial-journal"})
        ours << backups.filePath(name);
    QStringList usersOwn;
    for (const char *name : {".notes.partial", ".notes.sqlite.partial", ".notes.sqlite.1a2b.partial",
                             ".auto-20250401-0900.sqlite.1a2b3c4d5.partial", ".auto-20250401-0900.sqlite.1A2B.partial",
                             ".auto-20250401-0900.sqlite.1a2b.partial.bak", "auto-20250401-0900.sqlite.1a2b.partial",
                             ".draft-20250401-0900.sqlite.1a2b.partial"})
        usersOwn << backups.filePath(name);
    for (const QString &path : usersOwn + ours) {
        _write(path, "mine");
        _setChanged(path, f.clock.now().addYears(-1));
    }
    _setChanged(usersOwn[1], QDateTime::currentDateTime());

    ASSERT_TRUE(awaitFuture(f.service.createBackup(*f.db, "manual")));
    for (const QString &path : ours)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    awaitFuture(f.service.removeLeftovers(*f.db));
    for (const QString &path : usersOwn)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// Another window writes a copy only while it has the company open, so a file last changed after that window
// opened may be its copy in progress and stays; one changed before it opened is a leftover. This window's own
// copy in progress stays too, however old its file looks; once the other window has gone, everything goes.
TEST(BackupServiceTest, LeftoversAnotherWindowOrThisOneMayBeWritingStay)
{
    BackupFixture f;
    const QString folder = QFileInfo(f.path).path();
    const QDir backups(f.service.backupDirectory());
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), testsupport::helperArguments("holdCompanyLock", {folder}));
    ASSERT_TRUE(other.waitForStarted());
    QByteArray output;
    while (!output.contains("locked") && other.waitForReadyRead(10000))
        output += other.readAllStandardOutput();
    ASSERT_TRUE(output.contains("locked")) << output.toStdString();
    const std::optional<QDateTime> opened = CompanyLock::openedElsewhereSince(folder);
    ASSERT_TRUE(opened);

    const QString old = backups.filePath(".auto-20250401-0900.sqlite.varnelo-copy-00001a2b.partial");
    const QString recent = backups.filePath(".manual-20250401-1015.sqlite.varnelo-copy-00003c4d.partial");
    const QString staged = f.path + ".restoring";
    const QString notOurs = backups.filePath("notes.partial");
    for (const QString &path : {old, old + "-journal", recent, recent + "-journal", staged, notOurs})
        _write(path, "x");
    for (const QString &path : {old, old + "-journal", notOurs})
        _setChanged(path, opened->addSecs(-60));
    for (const QString &path : {recent, recent + "-journal", staged})
        _setChanged(path, opened->addSecs(1));

    f.service.removeLeftovers();
    EXPECT_EQ(_leftovers(folder), (QStringList{"varnelo.sqlite.restoring",
                                               ".manual-20250401-1015.sqlite.varnelo-copy-00003c4d.partial",
                                               ".manual-20250401-1015.sqlite.varnelo-copy-00003c4d.partial-journal"}));
    EXPECT_TRUE(QFileInfo::exists(notOurs));

    // This window's copy in progress, dated before the other window opened: another service of this process
    // clearing leftovers meanwhile (a year split's copy ending) leaves it.
    bool seen = false;
    f.service.setCopyHook([&](const QString &partial) {
        _setChanged(partial, opened->addSecs(-60));
        BackupService(CompanyInfo{"shop_1", "Shop", f.clock.now(), f.path, {}, {}}, f.clock).removeLeftovers();
        seen = QFileInfo::exists(partial);
    });
    EXPECT_TRUE(awaitFuture(f.service.createBackup(*f.db, "manual")));
    EXPECT_TRUE(seen);
    f.service.setCopyHook({});

    other.kill();
    other.waitForFinished();
    f.service.removeLeftovers();
    EXPECT_EQ(_leftovers(folder), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(notOurs));
}

} // namespace backup_service_test
