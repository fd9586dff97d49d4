#include "data/sql/connection.h"
#include "data/sql/executor.h"
#include "data/sql/refused_writes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <future>
#include <string>
#include <vector>

namespace {

// A plain connection on a fresh file with one table.
class WriteHooksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        raw.runSync([](sql::Executor &ex) { ex.execute("CREATE TABLE t (a INTEGER)"); });
    }
    void TearDown() override { raw.close(); }

    QTemporaryDir dir;
    QString path = dir.filePath("file.sqlite");
    sql::Connection raw{path};
};

} // namespace

// What counts as changing the file: rows and schema of the main database and a stored pragma; not a read, not
// transaction control, not a pragma that only sets the connection, not the connection's own TEMP triggers.
TEST_F(WriteHooksTest, StatementsThatChangeTheFileAreTold)
{
    const std::vector<std::pair<const char *, bool>> cases = {
        {"SELECT a FROM t", false},
        {"INSERT INTO t (a) VALUES (1)", true},
        {"UPDATE t SET a = 2", true},
        {"DELETE FROM t WHERE a = 3", true},
        {"CREATE INDEX IF NOT EXISTS t_a ON t (a)", true},
        {"CREATE TABLE IF NOT EXISTS u (b)", true},
        {"ALTER TABLE u ADD COLUMN c", true},
        {"PRAGMA user_version = 7", true},
        {"PRAGMA foreign_keys = ON", false},
        {"PRAGMA busy_timeout", false},
        {"CREATE TEMP TRIGGER IF NOT EXISTS t_seen AFTER INSERT ON main.t BEGIN SELECT 1; END", false},
        {"DROP TRIGGER IF EXISTS temp.t_seen", false},
        {"BEGIN IMMEDIATE", false},
        {"COMMIT", false},
    };
    raw.runSync([&](sql::Executor &ex) {
        for (const auto &[text, writes] : cases) {
            EXPECT_EQ(ex.cachedStatement(text).tables().writesFile, writes) << text;
            ex.execute(text);
        }
    });
}

// Every transaction passes the hook at its start, and the hook before the first write runs once per transaction
// (again after a savepoint took that write back); a write outside a transaction gets one of its own. SQLite raises
// the header's change counter by one per commit that changed the file, and not for one that changed nothing.
TEST_F(WriteHooksTest, HooksSeeEveryWriteAndTheCounterEveryCommit)
{
    raw.runSync([](sql::Executor &ex) {
        std::vector<std::string> seen;
        sql::WriteHooks hooks;
        hooks.atBegin = [&](sql::Executor &) { seen.push_back("begin"); };
        hooks.beforeFirstWrite = [&](sql::Executor &) { seen.push_back("write"); };
        ex.setWriteHooks(hooks);
        const uint32_t start = ex.fileChangeCounter().value();

        ex.execute("INSERT INTO t (a) VALUES (1)");
        EXPECT_EQ(seen, (std::vector<std::string>{"begin", "write"}));
        EXPECT_EQ(ex.fileChangeCounter().value(), start + 1);

        seen.clear();
        sql::transaction(ex, [&] {
            ex.execute("SELECT a FROM t");
            EXPECT_EQ(seen, std::vector<std::string>{"begin"});
            ex.execute("INSERT INTO t (a) VALUES (2)");
            ex.execute("INSERT INTO t (a) VALUES (3)");
            try {
                sql::transaction(ex, [&] {
                    ex.execute("DELETE FROM t");
                    throw std::runtime_error("undone");
                });
            } catch (const std::runtime_error &) {
            }
        });
        EXPECT_EQ(seen, (std::vector<std::string>{"begin", "write"}));
        EXPECT_EQ(ex.fileChangeCounter().value(), start + 2);

        seen.clear();
        sql::transaction(ex, [&] {
            try {
                sql::transaction(ex, [&] {
                    ex.execute("INSERT INTO t (a) VALUES (4)");
                    throw std::runtime_error("undone");
                });
            } catch (const std::runtime_error &) {
            }
            ex.execute("INSERT INTO t (a) VALUES (5)");
        });
        EXPECT_EQ(seen, (std::vector<std::string>{"begin", "write", "write"}));

        seen.clear();
        sql::transaction(ex, [&] { ex.execute("SELECT COUNT(*) FROM t"); });
        ex.execute("CREATE TEMP TRIGGER t_seen AFTER INSERT ON main.t BEGIN SELECT 1; END");
        EXPECT_EQ(seen, std::vector<std::string>{"begin"});
        EXPECT_EQ(ex.fileChangeCounter().value(), start + 3);
    });
}

// A hook that throws at the start refuses the transaction, and a write on its own with it; nothing is written.
TEST_F(WriteHooksTest, ARefusalAtTheStartWritesNothing)
{
    raw.runSync([](sql::Executor &ex) {
        sql::WriteHooks hooks;
        hooks.atBegin = [](sql::Executor &) { throw sql::WriteRefused("No writes here."); };
        ex.setWriteHooks(hooks);
        for (const char *text : {"INSERT INTO t (a) VALUES (1)", "PRAGMA user_version = 3"}) {
            try {
                ex.execute(text);
                ADD_FAILURE() << text;
            } catch (const sql::WriteRefused &e) {
                EXPECT_STREQ(e.what(), "No writes here.");
            }
        }
        EXPECT_THROW(sql::transaction(ex, [&] { ex.execute("INSERT INTO t (a) VALUES (1)"); }), sql::WriteRefused);
        EXPECT_EQ(ex.transactionDepth(), 0);
        ex.setWriteHooks({});
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM t")), 0);
        EXPECT_EQ(std::get<int64_t>(ex.scalar("PRAGMA user_version")), 0);
    });
}

// Without waiting, a lock another connection holds fails at once; the connection's busy timeout is kept. A timeout
// of ten minutes means a wait would show as a stuck test, not as a slow one.
TEST_F(WriteHooksTest, WithoutWaitingALockedFileFailsAtOnce)
{
    sql::Connection other(path);
    std::promise<void> holding, release;
    QFuture<void> held = other.run([&](sql::Executor &ex) {
        sql::transaction(ex, [&] {
            ex.execute("INSERT INTO t (a) VALUES (1)");
            holding.set_value();
            release.get_future().wait();
        });
    });
    holding.get_future().wait();
    raw.runSync([](sql::Executor &ex) {
        ex.execute("PRAGMA busy_timeout = 600000");
        EXPECT_THROW(ex.withoutWaiting([&] { sql::Transaction txn(ex); }), sql::DatabaseBusy);
        EXPECT_EQ(std::get<int64_t>(ex.scalar("PRAGMA busy_timeout")), 600000);
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM t")), 0);
    });
    release.set_value();
    held.waitForFinished();
    other.close();
}

// SQLite's words for an integer sum past 64 bits, and the kept figures' own, reach the caller as the typed error
// whose text is the sentence a window shows.
TEST_F(WriteHooksTest, ATotalPast64BitsIsTheTypedError)
{
    raw.runSync([](sql::Executor &ex) {
        ex.execute("CREATE TEMP TRIGGER t_large BEFORE INSERT ON main.t WHEN NEW.a > 1000 BEGIN "
                   "SELECT RAISE(ABORT, 'The amounts are too large for the books'' totals.'); END");
        for (const char *text : {"SELECT SUM(a) FROM (SELECT 9223372036854775807 AS a UNION ALL SELECT 1)",
                                 "INSERT INTO t (a) VALUES (1001)"}) {
            try {
                ex.execute(text);
                ADD_FAILURE() << text;
            } catch (const sql::TotalTooLarge &e) {
                EXPECT_STREQ(e.what(), sql::TotalTooLarge::kMessage);
            } catch (const sql::SqlError &e) {
                ADD_FAILURE() << text << ": " << e.what();
            }
        }
    });
}
