/*
 * Checks sql::readInParallel, which splits one read of a database file into numbered parts running
 * at the same time, each with an executor to read through. It returns true when the parts did the
 * work, false when the caller has to do a single read instead, and throws on other failures.
 * Whatever the outcome, it must leave no transaction or lock behind, so the tests write to the
 * file afterwards. The sums over the numbers 1 to 1,000 show whether each row was read exactly
 * once.
 */
#include "data/sql/connection.h"
#include "data/sql/parallel_reads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

// A file of 1,000 numbered rows.
struct NumberedFile
{
    // The order of these members matters: path needs dir and connection needs path. Destruction
    // runs backwards, so the connection closes before the folder is removed.
    QTemporaryDir dir;
    QString path = dir.filePath("numbers.sqlite");
    sql::Connection connection{path};

    NumberedFile()
    {
        connection.runSync([](sql::Executor &ex) {
            // The recursion adds n + 1 while n is below 1000, so the last row is 1000.
            ex.executeScript("CREATE TABLE numbers (n INTEGER PRIMARY KEY); "
                             "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
                             "INSERT INTO numbers SELECT n FROM c;");
        });
    }
};

// Each of four parts sums a quarter of the rows.
bool sumInParts(sql::Executor &ex, std::array<int64_t, 4> &sums, std::array<std::thread::id, 4> *threads = nullptr)
{
    return sql::readInParallel(ex, 4, [&](int part, sql::Executor &on) {
        // Part 1, for example, takes n > 250 and n <= 500, so the parts neither overlap nor leave
        // a gap. Each part writes only its own array element, which is why no lock is needed.
        sums[size_t(part)] = std::get<int64_t>(on.scalar("SELECT SUM(n) FROM numbers WHERE n > ? AND n <= ?",
                                                         {int64_t(part * 250), int64_t(part * 250 + 250)}));
        if (threads)
            (*threads)[size_t(part)] = std::this_thread::get_id();
    });
}

} // namespace

TEST(ParallelReads, PartsReadTheFileAtOnceAndLeaveNoTransactionOpen)
{
    NumberedFile f;
    f.connection.runSync([](sql::Executor &ex) {
        std::array<int64_t, 4> sums{};
        std::array<std::thread::id, 4> threads;
        ASSERT_TRUE(sumInParts(ex, sums, &threads));
        // 1000 * 1001 / 2 = 500500 for all rows, and 250 * 251 / 2 = 31375 for the first quarter.
        EXPECT_EQ(sums[0] + sums[1] + sums[2] + sums[3], 500500);
        EXPECT_EQ(sums[0], 31375);
        // Part 0 runs on the calling thread and connection, the others on threads of their own.
        EXPECT_EQ(threads[0], std::this_thread::get_id());
        for (size_t i = 1; i < 4; ++i)
            EXPECT_NE(threads[i], std::this_thread::get_id());
        // The read lock is let go: a write transaction begins and commits.
        ex.begin();
        ex.execute("DELETE FROM numbers WHERE n > 999");
        ex.commit();
    });
    // Another connection writes after the read.
    sql::Connection other(f.path);
    // Row 1000 is already gone, so 999 is the only row left above 998.
    EXPECT_EQ(other.runSync([](sql::Executor &ex) { return ex.execute("DELETE FROM numbers WHERE n > 998"); }), 1);
}

TEST(ParallelReads, RefusedWhereThePartsCouldReadOtherBooks)
{
    NumberedFile f;
    // Atomic because parts may run on several threads; it must end at 0, as a refusal comes before
    // any part is called.
    std::atomic<int> calls = 0;
    const auto count = [&](int, sql::Executor &) { ++calls; };
    f.connection.runSync([&](sql::Executor &ex) {
        EXPECT_FALSE(sql::readInParallel(ex, 1, count)); // one part is one read
        ex.begin();                                      // uncommitted changes are not in the file
        ex.execute("DELETE FROM numbers WHERE n = 1");
        EXPECT_FALSE(sql::readInParallel(ex, 4, count));
        ex.rollback();
    });
    // An in-memory database belongs to its connection, so a second connection would see an empty
    // one.
    sql::Connection memory(":memory:");
    memory.runSync([&](sql::Executor &ex) { EXPECT_FALSE(sql::readInParallel(ex, 4, count)); });
    f.connection.runSync([&](sql::Executor &ex) {
        // In WAL mode a writer can commit while others read, so parts starting at different
        // moments could see different states. The mode stays with the file, which is why this case
        // comes last.
        ex.execute("PRAGMA journal_mode = WAL");
        EXPECT_FALSE(sql::readInParallel(ex, 4, count));
    });
    EXPECT_EQ(calls, 0);
}

TEST(ParallelReads, APartMeetingALockAsksForOneReadAndOtherFailuresAreThrown)
{
    NumberedFile f;
    f.connection.runSync([](sql::Executor &ex) {
        const auto failing = [](int code) {
            // Part 2 runs on a thread of its own, so its exception has to be carried over to the
            // caller.
            return [code](int part, sql::Executor &) {
                if (part == 2)
                    throw sql::SqlError(code, "part failed");
            };
        };
        EXPECT_FALSE(sql::readInParallel(ex, 3, failing(SQLITE_BUSY)));
        EXPECT_THROW(sql::readInParallel(ex, 3, failing(SQLITE_CORRUPT)), sql::SqlError);
        // Either way the read lock is let go.
        ex.begin();
        ex.execute("DELETE FROM numbers WHERE n = 1");
        ex.commit();
        std::array<int64_t, 4> sums{};
        EXPECT_TRUE(sumInParts(ex, sums));
        // 31375 less the deleted row 1.
        EXPECT_EQ(sums[0], 31374);
    });
}
