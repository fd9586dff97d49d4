/*
 * Runs the varnelo-dbtool executable as a child process on databases in a temporary folder, and
 * judges it by its exit code, its printed text and the files it leaves. Where a test has to see or
 * alter tables without the tool, it opens the same file with a plain sql::Connection, and does so
 * only while no tool process is running.
 */
#include "data/database/store/app_database.h"
#include "data/sql/connection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

TEST(DbTool, CreateMakesACompleteCompanyFile)
{
    QTemporaryDir dir;
    // The folder "new" does not exist yet, so the tool has to make it along with the file.
    const QString path = dir.filePath("new/varnelo.sqlite");
    QProcess tool;
    tool.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-dbtool"), {"create", path});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.readAllStandardOutput().toStdString(), "created " + path.toStdString() + " (version "
        + std::to_string(AppDatabase::kSchemaVersion) + ")\n");

    sql::Connection raw(path);
    raw.runSync([](sql::Executor &ex) {
        // SQLite's own tables, such as sqlite_sequence, are left out, so a schema change that adds
        // an ordinary table has to raise this count.
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                              "AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'aux_%'")),
                  29);
        // Indexes that SQLite makes itself for UNIQUE constraints are named sqlite_autoindex_ and
        // so stay out of the count.
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                              "AND name LIKE 'idx_%'")),
                  23);
    });
}

namespace {

struct ToolRun
{
    // Stays -1 when the tool does not start or runs out of time, so such a run cannot pass for
    // exit code 0 or 1.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Waits up to 30 seconds and then reads both streams. The early return destroys the QProcess,
// which kills a tool that is still running.
ToolRun runTool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-dbtool"), args);
    if (!tool.waitForFinished(30000))
        return {};
    return {tool.exitCode(), tool.readAllStandardOutput().toStdString(), tool.readAllStandardError().toStdString()};
}

} // namespace

TEST(DbTool, FixtureOfEveryEarlierVersionOpensToTheCurrentOne)
{
    QTemporaryDir dir;
    // The upper bound pairs with the refused 22 in the next test, so the two have to move
    // together.
    for (int version = 1; version <= 21; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const QString path = dir.filePath(QString("v%1/varnelo.sqlite").arg(version));
        const ToolRun fixture = runTool({"fixture", QString::number(version), path});
        EXPECT_EQ(fixture.exitCode, 0) << fixture.err;
        EXPECT_EQ(fixture.out, "wrote " + path.toStdString() + " (version " + std::to_string(version) + ")\n");
        const ToolRun open = runTool({"open", path});
        EXPECT_EQ(open.exitCode, 0) << open.err;
        EXPECT_EQ(open.out, "user_version before: " + std::to_string(version) + "\nuser_version after: "
            + std::to_string(AppDatabase::kSchemaVersion) + "\n");
    }
}

TEST(DbTool, FixtureRefusesAnotherVersionOrAnExistingFile)
{
    QTemporaryDir dir;
    // 0 and 22 lie just outside the versions that can be written, and x is not a number. The tool
    // opens the target before it tries 0 or 22, so a missing file shows that it removed what it
    // had begun.
    for (const char *version : {"0", "22", "x"}) {
        const QString path = dir.filePath(QString("bad-%1.sqlite").arg(version));
        EXPECT_NE(runTool({"fixture", version, path}).exitCode, 0) << version;
        EXPECT_FALSE(QFile::exists(path)) << version;
    }
    const QString taken = dir.filePath("taken.sqlite");
    ASSERT_EQ(runTool({"create", taken}).exitCode, 0);
    const ToolRun again = runTool({"fixture", "3", taken});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "error: " + taken.toStdString() + " exists\n");
}

// The totals command finds a total that differs from the journal and names it; the rebuild command mends it.
TEST(DbTool, ComparesAndRebuildsTheDayTotals)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("books/varnelo.sqlite");
    ASSERT_EQ(runTool({"create", path}).exitCode, 0);
    {
        // The block ends this connection before the tool opens the same file.
        sql::Connection raw(path);
        raw.runSync([](sql::Executor &ex) {
            ex.execute("INSERT INTO accounts (code, name, type) VALUES ('9100', 'Test', 'asset')");
            // 1717200000 is 19875 times 86400, which is why the stock difference below is reported
            // for day 19875.
            ex.execute("INSERT INTO journal_entries (date, created_at) VALUES (1717200000, 1717200000)");
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES "
                       "(last_insert_rowid(), (SELECT MAX(id) FROM accounts), 12.34, 0)");
            // A purchase of 2.5 units written without the items' stock by day.
            // It is from a supplier, whose party total is not kept either.
            ex.execute("INSERT INTO items (name) VALUES ('Wire')");
            ex.execute("INSERT INTO parties (name, type) VALUES ('Kumar Wires', 'supplier')");
            ex.execute("INSERT INTO vouchers (type, number, date, total, party_id) VALUES ('purchase', 1, 1717200000, 25, "
                       "(SELECT MAX(id) FROM parties))");
            // last_insert_rowid() is the voucher only because its insert comes directly before
            // this one. The item was inserted earlier, so it is found by its highest id.
            ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, description, qty, rate, taxable_value, "
                       "line_total) VALUES (last_insert_rowid(), (SELECT MAX(id) FROM items), 'Wire', 2.5, 10, 25, 25)");
        });
    }
    const ToolRun stale = runTool({"compare-totals", path});
    EXPECT_EQ(stale.exitCode, 1);
    // The 12.34 debit is compared in paise as 1234, against stored totals that the direct inserts
    // never touched.
    EXPECT_NE(stale.out.find("stored 0/0 paise in 0 lines, journal 1234/0 paise in 1 lines"), std::string::npos)
        << stale.out << stale.err;
    EXPECT_NE(stale.out.find("stock day 19875: stored 0 units in 0 lines, its lines 2.5 units in 1 lines"),
              std::string::npos)
        << stale.out;
    // The purchase total of 25 counts as -2500 paise for the supplier.
    EXPECT_NE(stale.out.find("stored 0 paise over 0 vouchers, vouchers -2500 paise over 1"), std::string::npos)
        << stale.out;
    EXPECT_NE(stale.out.find("day book's search index: voucher 1: indexed \"\", voucher \"  1 kumar wires\""),
              std::string::npos)
        << stale.out;
    const ToolRun rebuilt = runTool({"rebuild-totals", path});
    EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
    const ToolRun agreed = runTool({"compare-totals", path});
    EXPECT_EQ(agreed.exitCode, 0) << agreed.out << agreed.err;
    // The whole output is compared, so adding, renaming or reordering a kept set changes this
    // text.
    EXPECT_EQ(agreed.out, "day totals: agree with the books\n"
                          "items' sales by day: agree with the books\n"
                          "items' stock by day: agree with the books\n"
                          "party totals: agree with the books\n"
                          "day book's search index: agree with the books\n");
    EXPECT_EQ(runTool({"compare-totals", dir.filePath("none.sqlite")}).exitCode, 1);
}
