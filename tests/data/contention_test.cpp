#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/database_busy.h"
#include "data/tables/app_settings_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sqlite3.h>

#include <future>
#include <string>

namespace contention_test {

using testsupport::TempDatabase;

namespace {

constexpr const char *kBusySentence = "Another window is updating this company's books. Try again in a moment.";

// A second window on the same company: its own database object and connection (its own worker thread), which
// takes the write lock in a job that holds it until released, as a long rebuild does.
class OtherWindow
{
public:
    explicit OtherWindow(const QString &path) : m_db(AppDatabase::open(path)) {}
    ~OtherWindow()
    {
        release();
        m_db->close();
    }
    // Returns once the write lock is held.
    void holdWriteLock(bool rebuildFirst)
    {
        std::promise<void> holding;
        m_held = m_db->run([this, rebuildFirst, &holding](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                if (rebuildFirst)
                    rebuildLedger(ex, *m_db);
                else
                    saveSetting(ex, *m_db, QStringLiteral("other_window"), QStringLiteral("1"));
                holding.set_value();
                m_release.get_future().wait();
            });
        });
        holding.get_future().wait();
    }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
            m_held.waitForFinished();
        }
    }

private:
    std::unique_ptr<AppDatabase> m_db;
    std::promise<void> m_release;
    QFuture<void> m_held;
    bool m_released = false;
};

void saveName(TempDatabase &t, const QString &name)
{
    t.sync([&](sql::Executor &ex) {
        sql::transaction(ex, [&] { saveSetting(ex, t.db(), QStringLiteral("business_name"), name); });
    });
}

// One save as the invoice form makes it: the next number read and the voucher written in one transaction,
// with a settings write beside it. Returns whether it failed for a busy database.
bool _saveNextSale(sql::Executor &ex, AppDatabase &db, const QString &who)
{
    try {
        sql::transaction(ex, [&] {
            const sql::SqlValue last = ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'sale'");
            const int64_t next = std::holds_alternative<int64_t>(last) ? std::get<int64_t>(last) + 1 : 1;
            db.vouchers().insert(ex, VouchersChanges::insert(QStringLiteral("sale"), next,
                                                               QDateTime(QDate(2026, 6, 1), QTime(10, 0)), 100.0));
            saveSetting(ex, db, QStringLiteral("last_saved_by"), who);
        });
        return false;
    } catch (const sql::DatabaseBusy &) {
        return true;
    }
}

int _saveSales(const QString &path, int count, const QString &who)
{
    auto db = AppDatabase::open(path);
    int failures = 0;
    db->runSync([&](sql::Executor &ex) {
        for (int i = 0; i < count; ++i)
            failures += _saveNextSale(ex, *db, who);
    });
    db->close();
    return failures;
}

} // namespace

// Run by the test below in a second process: saves the given number of sales and prints how many failed.
VARNELO_TEST_HELPER(saveSalesSideBySide)
{
    const int failures = _saveSales(arguments.value(0), arguments.value(1).toInt(), QStringLiteral("helper"));
    fprintf(stdout, "failures %d\n", failures);
    fflush(stdout);
    return 0;
}

// Two windows (processes) saving as fast as they can on one company: every save lands, each with its own
// number, and none fails for a busy database.
TEST(Contention, TwoProcessesSavingSideBySideNeverFail)
{
    constexpr int saves = 1000;
    TempDatabase t;
    t.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, t.db()); });
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(),
                 testsupport::helperArguments("saveSalesSideBySide", {t.path(), QString::number(saves)}));
    ASSERT_TRUE(helper.waitForStarted());
    const int ownFailures = _saveSales(t.path(), saves, QStringLiteral("test"));
    ASSERT_TRUE(helper.waitForFinished(600000));
    EXPECT_EQ(QString::fromUtf8(helper.readAllStandardOutput()).trimmed(), QString("failures 0"));
    EXPECT_EQ(ownFailures, 0);
    auto db = AppDatabase::open(t.path());
    const auto counts = db->runSync([](sql::Executor &ex) {
        return ex.select("SELECT COUNT(*) AS n, COUNT(DISTINCT number) AS d FROM vouchers WHERE type = 'sale'");
    });
    EXPECT_EQ(counts[0].intValue("n"), 2 * saves);
    EXPECT_EQ(counts[0].intValue("d"), 2 * saves);
    db->close();
}

// While another window holds the write lock (a rebuild, or a plain save), a save waits for the busy timeout and
// then fails with the typed error whose text is the sentence a window shows; nothing of it is written, and the
// same save succeeds once the lock is free.
TEST(Contention, SaveDuringAnotherWindowsWriteWaitsThenReportsBusy)
{
    for (const bool rebuild : {true, false}) {
        SCOPED_TRACE(rebuild ? "rebuild" : "save");
        TempDatabase t;
        t.sync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, t.db());
            // The timeout is 5 s; a shorter one keeps the test quick.
            ex.execute("PRAGMA busy_timeout = 300");
        });
        OtherWindow other(t.path());
        other.holdWriteLock(rebuild);

        QElapsedTimer waited;
        waited.start();
        try {
            saveName(t, QStringLiteral("Sharma Traders"));
            FAIL() << "the save should have been refused while the lock is held";
        } catch (const sql::DatabaseBusy &e) {
            EXPECT_STREQ(e.what(), kBusySentence);
            EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
        }
        EXPECT_GE(waited.elapsed(), 250);

        // Reading goes on while the other window holds its write lock (short of committing).
        EXPECT_EQ(t.sync([&](sql::Executor &ex) { return readSetting(ex, t.db(), QStringLiteral("business_name")); }),
                  std::nullopt);

        other.release();
        saveName(t, QStringLiteral("Sharma Traders"));
        EXPECT_EQ(t.sync([&](sql::Executor &ex) { return readSetting(ex, t.db(), QStringLiteral("business_name")); }),
                  std::optional<QString>(QStringLiteral("Sharma Traders")));
    }
}

// Busy results in every extended form map to the typed error; other failures stay plain SqlErrors.
TEST(Contention, BusyCodesMapToTheTypedError)
{
    for (const int code : {SQLITE_BUSY, SQLITE_BUSY_SNAPSHOT, SQLITE_BUSY_RECOVERY, SQLITE_BUSY_TIMEOUT}) {
        try {
            sql::throwSqlError(code, "database is locked");
        } catch (const sql::DatabaseBusy &e) {
            EXPECT_STREQ(e.what(), kBusySentence);
            EXPECT_EQ(e.code(), code);
            continue;
        }
        ADD_FAILURE() << "code " << code;
    }
    for (const int code : {SQLITE_LOCKED, SQLITE_FULL, SQLITE_CONSTRAINT}) {
        try {
            sql::throwSqlError(code, "other");
        } catch (const sql::DatabaseBusy &) {
            ADD_FAILURE() << "code " << code;
        } catch (const sql::SqlError &e) {
            EXPECT_EQ(e.code(), code);
        }
    }
}

} // namespace contention_test
