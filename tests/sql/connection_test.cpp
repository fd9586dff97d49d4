/*
 * Runs the database layer against real SQLite files in temporary folders, from first opening to
 * asynchronous runs. Opening is lazy: AppDatabase::open touches no file, and the first statement
 * run on the result creates or checks it. The opening tests therefore send a harmless SELECT 1,
 * close, and then look at the file through a bare sql::Connection, which has no opening strategy
 * and so neither upgrades nor refuses it. The later tests pass lambdas to t.sync, which runs them
 * on the database's connection and hands back their result or exception.
 */
#include "data/database/store/app_database.h"
#include "data/tables/app_settings_table.h"
#include "data/tables/parties_table.h"
#include "support/opening_statements.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFutureWatcher>

using testsupport::TempDatabase;

namespace {

// Goes around AppDatabase on purpose, so that a version it would refuse or upgrade can still be
// read. SQLite answers 0 for a file that was never stamped.
int storedVersion(const QString &path)
{
    sql::Connection raw(path);
    return static_cast<int>(raw.runSync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("PRAGMA user_version")); }));
}

void setStoredVersion(const QString &path, int version)
{
    sql::Connection raw(path);
    raw.runSync([&](sql::Executor &ex) { ex.execute("PRAGMA user_version = " + std::to_string(version)); });
}

// The observer is installed between open and the first statement, so the list holds the opening's
// own statements followed by SELECT 1. If the opening throws, the exception passes through and the
// list is lost.
std::vector<std::string> statementsOfOpening(const QString &path)
{
    auto db = AppDatabase::open(path);
    std::vector<std::string> seen;
    db->connection().setStatementObserver([&](const std::string &s) { seen.push_back(s); });
    db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    db->close();
    return seen;
}

} // namespace

TEST(Opening, ClosedBeforeAnyStatementLeavesNoFile)
{
    TempDatabase t;
    t.db().close();
    EXPECT_FALSE(QFile::exists(t.path()));
}

// Here the test's own database object stays unused; a second one on the same path does the
// opening, so that its statements can be observed from the first.
TEST(Opening, FirstStatementCreatesFolderFileTablesAndStampsTheCurrentVersion)
{
    TempDatabase t;
    const auto seen = statementsOfOpening(t.path());
    EXPECT_TRUE(QFile::exists(t.path()));
    EXPECT_EQ(storedVersion(t.path()), AppDatabase::kSchemaVersion);
    EXPECT_EQ(seen.front(), "PRAGMA user_version;");
    EXPECT_EQ(seen.back(), "SELECT 1");
    // SQLite keeps this setting per connection and not in the file, so an opening has to send it
    // again. The test asks only that it was sent, not where in the order.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "PRAGMA foreign_keys = ON"), seen.end());

    sql::Connection raw(t.path());
    const auto rows = raw.runSync([](sql::Executor &ex) {
        // sqlite_master keeps the creating statement without IF NOT EXISTS and the closing
        // semicolon, so the texts below differ in that from createTableSql. ORDER BY name puts
        // app_settings in row 0 and parties in row 1.
        return ex.select("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name IN ('parties', 'app_settings') ORDER BY name");
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].textValue("sql").toStdString(),
              R"(CREATE TABLE "app_settings" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key")))");
    EXPECT_EQ(rows[1].textValue("sql").toStdString(),
              R"(CREATE TABLE "parties" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "phone" TEXT NULL, "gstin" TEXT NULL, "address" TEXT NULL, "state_code" TEXT NULL, "type" TEXT NOT NULL DEFAULT 'customer', "opening_balance" REAL NOT NULL DEFAULT 0.0, "created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))))");
}

TEST(Opening, CurrentVersionRunsOnlyBeforeOpen)
{
    TempDatabase t;
    // This first opening creates and stamps the file unobserved; only the second one, below, is
    // recorded.
    t.sync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    t.db().close();
    // No write: the supplementary indexes and the kept tables are already in place and current; only the
    // connection's own TEMP triggers are installed.
    testsupport::expectOpeningWroteNothing(statementsOfOpening(t.path()));
}

// A newer program's file is refused after reading its version, and nothing else runs on it.
TEST(Opening, NewerVersionIsRefusedUnstamped)
{
    TempDatabase t;
    t.sync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    t.db().close();
    // Must stay above AppDatabase::kSchemaVersion: a file at the program's own version is not
    // refused.
    setStoredVersion(t.path(), 25);
    std::vector<std::string> seen;
    // The throw comes before the assignment, so seen is still empty when the second attempt below
    // starts to fill it.
    EXPECT_THROW(seen = statementsOfOpening(t.path()), sql::NewerFileVersion);
    auto db = AppDatabase::open(t.path());
    db->connection().setStatementObserver([&](const std::string &s) { seen.push_back(s); });
    EXPECT_THROW(db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); }), sql::NewerFileVersion);
    db->close();
    // One entry means that not even the caller's SELECT 1 reached the file.
    EXPECT_EQ(seen, std::vector<std::string>{"PRAGMA user_version;"});
    EXPECT_EQ(storedVersion(t.path()), 25);
}

TEST(Opening, FailureIsRememberedAndVersionKept)
{
    TempDatabase t;
    t.sync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    t.db().close();
    setStoredVersion(t.path(), 5);

    // An upgrade step that fails halfway.
    auto connection = std::make_unique<sql::Connection>(t.path());
    // The pointer is taken before the move, because the Database owns the connection afterwards
    // and the strategy must be in place before the first statement.
    sql::Connection *raw = connection.get();
    sql::Database db(std::move(connection));
    int attempts = 0;
    // With 5 stored and 21 asked for, the callback in third place is the one that runs, and
    // attempts counts its calls.
    raw->setOpeningStrategy({21, nullptr,
                             [&](sql::Executor &ex, int, int) {
                                 ++attempts;
                                 // This statement succeeds, so the failure on the next one comes
                                 // when the upgrade has already changed something.
                                 ex.execute("CREATE TABLE IF NOT EXISTS half_done (x)");
                                 ex.execute("THIS IS NOT SQL");
                             },
                             nullptr});
    std::string first, second;
    try {
        db.runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    } catch (const sql::SqlError &e) {
        first = e.what();
    }
    // A select this time, where the first try was an execute: both ways in must report the stored
    // error.
    try {
        db.runSync([](sql::Executor &ex) { return ex.select("SELECT 1"); });
    } catch (const sql::SqlError &e) {
        second = e.what();
    }
    db.close();
    EXPECT_FALSE(first.empty());
    // The same text twice together with a single attempt shows that the second statement got the
    // remembered error and did not run the upgrade again.
    EXPECT_EQ(first, second);
    EXPECT_EQ(attempts, 1);
    // The file must not be stamped 21 for an upgrade that did not finish.
    EXPECT_EQ(storedVersion(t.path()), 5);
}

TEST(Opening, UnopenableFileFailsEveryStatement)
{
    QTemporaryDir dir;
    // An ordinary file stands where the database path needs a folder, so neither the folder
    // "inside" nor the database in it can be created.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto db = AppDatabase::open(dir.filePath("file/inside/varnelo.sqlite"));
    EXPECT_THROW(db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); }), sql::SqlError);
    // Repeated because the failure must hold for later statements too, not only for the one that
    // triggered the opening.
    EXPECT_THROW(db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); }), sql::SqlError);
}

TEST(Opening, ForeignKeysEnforcedAfterOpening)
{
    TempDatabase t;
    // Asked on the database's own connection, since another connection to the same file would
    // report its own setting.
    const bool on = t.sync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("PRAGMA foreign_keys")) == 1; });
    EXPECT_TRUE(on);
}

TEST(Existence, TablesAndColumns)
{
    TempDatabase t;
    t.sync([](sql::Executor &ex) {
        EXPECT_TRUE(AppDatabase::tableExists(ex, "parties"));
        EXPECT_FALSE(AppDatabase::tableExists(ex, "nothing"));
        EXPECT_TRUE(AppDatabase::columnExists(ex, "parties", "state_code"));
        EXPECT_FALSE(AppDatabase::columnExists(ex, "parties", "nothing"));
        // A missing table gives false, not an error, so callers need not check tableExists first.
        EXPECT_FALSE(AppDatabase::columnExists(ex, "nothing", "id"));
    });
}

TEST(Writes, InsertReadsDefaultsAndFlags)
{
    TempDatabase t;
    // Both time bounds are whole seconds, like the created_at default, so a row written within the
    // same second still passes.
    const auto before = QDateTime::currentSecsSinceEpoch();
    const Party p = t.sync([&](sql::Executor &ex) {
        const int64_t id = t.db().parties().insert(ex, PartiesChanges::insert("Acme"));
        // The row is read back because type, opening balance and creation time are filled in by
        // SQLite, not by the change set.
        return *t.db().parties().byId(ex, id);
    });
    EXPECT_EQ(p.type, "customer");
    EXPECT_EQ(p.openingBalance, 0.0);
    EXPECT_EQ(p.phone, std::nullopt);
    EXPECT_GE(p.createdAt.toSecsSinceEpoch(), before);
    EXPECT_LE(p.createdAt.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());

    // A flag stored as 2 by another writer reads as true.
    const bool flag = t.sync([](sql::Executor &ex) {
        // The column has no CHECK, unlike flag columns made from a ColumnDef, so it accepts the 2.
        ex.execute("CREATE TABLE flags (f INTEGER)");
        ex.execute("INSERT INTO flags VALUES (2)");
        return sql::FieldTraits<bool>::fromSql(ex.scalar("SELECT f FROM flags"));
    });
    EXPECT_TRUE(flag);
}

TEST(Writes, InvalidInsertWritesNothing)
{
    TempDatabase t;
    // The validation error leaves the lambda and reaches the caller through t.sync; the count
    // afterwards shows that no row was left behind.
    EXPECT_THROW(t.sync([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert("")); }),
                 sql::InvalidDataError);
    EXPECT_EQ(t.sync([&](sql::Executor &ex) { return t.db().parties().select(ex).size(); }), 0u);
}

TEST(Writes, UpdateUpsertDeleteAndDoNothing)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        const auto &parties = t.db().parties();
        const int64_t id = parties.insert(ex, PartiesChanges::insert("Acme", {.phone = QString("98")}));
        // A change set with nothing present touches no row, even though the id exists.
        EXPECT_EQ(parties.updateById(ex, PartiesChanges{}, id), 0);
        // An absent field and a null one differ: phone is present and null, so it is cleared,
        // while name is absent and keeps "Acme".
        EXPECT_EQ(parties.updateById(ex, PartiesChanges{.phone = std::nullopt, .openingBalance = 5.0}, id), 1);
        const Party p = *parties.byId(ex, id);
        EXPECT_EQ(p.phone, std::nullopt);
        EXPECT_EQ(p.name, "Acme");
        EXPECT_EQ(p.openingBalance, 5.0);

        const auto &settings = t.db().appSettings();
        settings.upsert(ex, AppSettingsChanges::insert("invoice_prefix", "INV"));
        // The same key again replaces the value, so three upserts leave two rows.
        settings.upsert(ex, AppSettingsChanges::insert("invoice_prefix", "S"));
        settings.upsert(ex, AppSettingsChanges::insert("dead_stock_days", "90"));
        const auto rows = settings.select(ex, "ORDER BY \"key\"");
        EXPECT_EQ(rows, (std::vector<AppSetting>{{"dead_stock_days", "90"}, {"invoice_prefix", "S"}}));

        // On a clash there is no new row to report, hence nullopt, and the stored "S" stays.
        EXPECT_EQ(settings.insertOrNothing(ex, AppSettingsChanges::insert("invoice_prefix", "X")), std::nullopt);
        EXPECT_EQ(settings.selectOne(ex, "WHERE \"key\" = ?", {QString("invoice_prefix")})->value, "S");
        // Doing nothing on a clash must not also swallow NOT NULL or CHECK failures.
        EXPECT_THROW(ex.execute("INSERT INTO app_settings (key, value) VALUES ('k', NULL) ON CONFLICT DO NOTHING"),
                     sql::SqlError);

        EXPECT_EQ(parties.deleteWhere(ex, "\"id\" = ?", {id}), 1);
        EXPECT_FALSE(parties.byId(ex, id).has_value());
    });
}

TEST(Transactions, RollbackNestingAndImmediate)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        const auto &parties = t.db().parties();
        try {
            // transaction rolls back and lets the exception travel on, so the caller has to catch
            // it.
            sql::transaction(ex, [&] {
                parties.insert(ex, PartiesChanges::insert("Lost"));
                throw std::runtime_error("stop");
            });
        } catch (const std::runtime_error &) {
        }
        EXPECT_TRUE(parties.select(ex).empty());

        sql::transaction(ex, [&] {
            parties.insert(ex, PartiesChanges::insert("Kept"));
            try {
                // The inner failure undoes only "Inner". It is caught inside the outer lambda; if
                // it escaped from there, the outer transaction would roll back and "Kept" would be
                // lost too.
                sql::transaction(ex, [&] {
                    EXPECT_EQ(ex.transactionDepth(), 2);
                    parties.insert(ex, PartiesChanges::insert("Inner"));
                    throw std::runtime_error("inner");
                });
            } catch (const std::runtime_error &) {
            }
        });
        const auto rows = parties.select(ex);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].name, "Kept");
        EXPECT_EQ(ex.transactionDepth(), 0);
    });
}

TEST(Transactions, SecondWriterWaitsInsteadOfFailing)
{
    TempDatabase t;
    // Creates the file and its tables, which the bare connection below relies on for its INSERT.
    t.sync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    // Another window holds the write lock for a moment; our write waits for it.
    sql::Connection other(t.path());
    // The transaction stays open on this connection after runSync returns, and with it the write
    // lock, until the commit further down.
    other.runSync([](sql::Executor &ex) { ex.begin(); ex.execute("INSERT INTO app_settings VALUES ('a', '1')"); });
    // run returns a future at once. A sync here would block this thread, which is the one that has
    // to commit and free the lock.
    auto pending = t.db().run([&](sql::Executor &ex) {
        sql::transaction(ex, [&] { t.db().appSettings().upsert(ex, AppSettingsChanges::insert("b", "2")); });
    });
    // It does not end, failed or not, while the other holds the lock.
    EXPECT_FALSE(testsupport::waitUntil([&] { return pending.isFinished(); }, 200));
    other.runSync([](sql::Executor &ex) { ex.commit(); });
    pending.waitForFinished();
    // Both writes arrived: 'a' from the other connection and "b" from the one that waited.
    EXPECT_EQ(t.sync([&](sql::Executor &ex) { return t.db().appSettings().select(ex).size(); }), 2u);
}

TEST(AsyncRun, ResultsAndErrorsReachTheContext)
{
    TempDatabase t;
    // Continuations bound to this object run on its thread, the one that polls below, so value and
    // failed need no lock.
    QObject context;
    int value = 0;
    bool failed = false;
    t.db().run([](sql::Executor &ex) { return static_cast<int>(std::get<int64_t>(ex.scalar("SELECT 41 + 1"))); })
        .then(&context, [&](int v) { value = v; });
    // The table does not exist, so the then step is skipped and the error goes on to onFailed.
    t.db().run([](sql::Executor &ex) { return ex.select("SELECT * FROM nowhere"); })
        .then(&context, [](const std::vector<sql::Row> &) {})
        .onFailed(&context, [&](const sql::SqlError &) { failed = true; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return value == 42 && failed; }));
}
