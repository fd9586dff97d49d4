#include "data/database/store/app_database.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace company_creation_test {

using testsupport::TempDatabase;

namespace {

// What a company file holds, read with a plain connection (which also rolls back a crashed transaction).
struct Stored
{
    int64_t version = 0;
    int64_t tables = 0;
    int64_t indexes = 0;
};

Stored stored(const QString &path)
{
    sql::Connection raw(path);
    return raw.runSync([](sql::Executor &ex) {
        return Stored{std::get<int64_t>(ex.scalar("PRAGMA user_version")),
                      std::get<int64_t>(ex.scalar(
                          "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                          "AND name NOT LIKE 'aux_%'")),
                      std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                                  "name NOT LIKE 'sqlite_%'"))};
    });
}

constexpr int64_t kCompleteIndexes = 36; // the format's 23 and the 13 supplementary ones
constexpr int64_t kDerivedTables = 15; // the day totals, the items' sales and stock by day and by month, the party
                                       // totals, the day book's search index, their stamps, its queue, the change
                                       // stamp, the entries the day totals leave out

void expectComplete(const Stored &s)
{
    EXPECT_EQ(s.version, AppDatabase::kSchemaVersion);
    EXPECT_EQ(s.tables, 29);
    EXPECT_EQ(s.indexes, kCompleteIndexes);
}

// Opens a new company, calling onStatement before each statement of the opening.
void openNewCompany(const QString &path, std::function<void(const std::string &)> onStatement)
{
    auto db = AppDatabase::open(path);
    db->connection().setStatementObserver(std::move(onStatement));
    db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
    db->close();
}

// Calls act when the n-th statement starting with prefix is about to run.
std::function<void(const std::string &)> atStatement(std::string prefix, int n, std::function<void()> act)
{
    return [prefix = std::move(prefix), n, act = std::move(act), seen = 0](const std::string &s) mutable {
        if (s.rfind(prefix, 0) == 0 && ++seen == n)
            act();
    };
}

struct CrashPoint
{
    const char *name;
    const char *prefix;
    int occurrence;
    bool committed; // whether the schema was committed before the process died
};

const CrashPoint kCrashPoints[] = {
    {"FirstTable", "CREATE TABLE", 1, false},
    {"HalfwayThroughTheTables", "CREATE TABLE", 15, false},
    {"LastTable", "CREATE TABLE", 29, false},
    {"AmongTheIndexes", "CREATE INDEX", 12, false},
    {"VersionStamp", "PRAGMA user_version =", 1, false},
    {"Commit", "COMMIT", 1, false},
    {"AfterTheCommit", "PRAGMA foreign_keys", 1, true},
};

} // namespace

class CrashDuringCreation : public ::testing::TestWithParam<CrashPoint>
{
};

// A process that dies part-way through creating a company leaves an empty file or a complete one, never a
// half schema, and the next opening ends with the complete schema.
TEST_P(CrashDuringCreation, LeavesNoHalfSchema)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child is this test run again in a new process: it finds the folder through the environment.
    constexpr const char *kFolderVariable = "VARNELO_TEST_CRASH_FOLDER";
    std::optional<QTemporaryDir> own;
    QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty()) {
        own.emplace();
        folder = own->path();
        qputenv(kFolderVariable, folder.toUtf8());
    }
    const QString path = folder + QStringLiteral("/company/varnelo.sqlite");
    const CrashPoint &point = GetParam();
    EXPECT_EXIT(openNewCompany(path, atStatement(point.prefix, point.occurrence, [] { _exit(7); })),
                ::testing::ExitedWithCode(7), "");
    qunsetenv(kFolderVariable);

    ASSERT_TRUE(QFile::exists(path));
    const Stored left = stored(path);
    if (point.committed) {
        expectComplete(left);
    } else {
        EXPECT_EQ(left.version, 0);
        EXPECT_EQ(left.tables, 0);
        EXPECT_EQ(left.indexes, 0);
    }
    openNewCompany(path, {});
    expectComplete(stored(path));
}

INSTANTIATE_TEST_SUITE_P(CompanyCreation, CrashDuringCreation, ::testing::ValuesIn(kCrashPoints),
                         [](const ::testing::TestParamInfo<CrashPoint> &p) { return std::string(p.param.name); });

// A failure part-way (a full disk, an I/O error) fails the opening and writes nothing; a later opening works.
TEST(CompanyCreation, FailurePartWayWritesNothing)
{
    TempDatabase t;
    EXPECT_THROW(openNewCompany(t.path(), atStatement("CREATE INDEX", 5,
                                                      [] { throw sql::SqlError(SQLITE_FULL, "disk is full"); })),
                 sql::SqlError);
    const Stored left = stored(t.path());
    EXPECT_EQ(left.version, 0);
    EXPECT_EQ(left.tables, 0);
    openNewCompany(t.path(), {});
    expectComplete(stored(t.path()));
}

// The whole schema is one transaction: one commit, so one set of disk syncs, for a new company.
TEST(CompanyCreation, SchemaIsOneTransaction)
{
    TempDatabase t;
    std::vector<std::string> seen;
    openNewCompany(t.path(), [&](const std::string &s) { seen.push_back(s); });
    const auto count = [&](const std::string &prefix) {
        return std::count_if(seen.begin(), seen.end(), [&](const std::string &s) { return s.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("BEGIN IMMEDIATE"), 1);
    EXPECT_EQ(count("COMMIT"), 1);
    const auto begin = std::find(seen.begin(), seen.end(), "BEGIN IMMEDIATE");
    const auto commit = std::find(seen.begin(), seen.end(), "COMMIT");
    const auto firstTable = std::find_if(seen.begin(), seen.end(), [](auto &s) { return s.rfind("CREATE", 0) == 0; });
    const std::string stampText = "PRAGMA user_version = " + std::to_string(AppDatabase::kSchemaVersion) + ";";
    const auto stamp = std::find(seen.begin(), seen.end(), stampText);
    EXPECT_LT(begin, firstTable);
    EXPECT_LT(stamp, commit);
    EXPECT_EQ(std::count_if(begin, commit, [](auto &s) { return s.rfind("CREATE", 0) == 0; }),
              29 + kCompleteIndexes + kDerivedTables);
}

} // namespace company_creation_test
