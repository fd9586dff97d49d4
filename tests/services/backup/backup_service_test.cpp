#include "services/backup/backup_service.h"

#include "core/platform/company_lock.h"
#include "data/tables/parties_table.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/sample_books.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    EXPECT_EQ(_userVersion(*opened), 21);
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
    const QString text = QDir(f.service.backupDirectory()).filePath("notes.sqlite");
    _write(text, "not a database at all");

    EXPECT_EQ(awaitFuture(f.service.restoreFrom(f.dir.filePath("gone.sqlite"), *f.db, &f.context)),
              QString("That backup file no longer exists"));
    EXPECT_EQ(awaitFuture(f.service.restoreFrom(text, *f.db, &f.context)),
              QString("That file is not a valid backup of this app"));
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
    const auto copy = awaitFuture(f.service.createBackup(*f.db, "manual"));
    f.db->runSync([&](sql::Executor &ex) { f.db->parties().insert(ex, PartiesCompanion::insert("Later Party")); });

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
