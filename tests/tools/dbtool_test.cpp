#include "data/sql/connection.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

TEST(DbTool, CreateMakesACompleteCompanyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new/varnelo.sqlite");
    QProcess tool;
    tool.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-dbtool"), {"create", path});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.readAllStandardOutput().toStdString(), "created " + path.toStdString() + " (version 21)\n");

    sql::Connection raw(path);
    raw.runSync([](sql::Executor &ex) {
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                              "AND name NOT LIKE 'sqlite_%'")),
                  29);
        EXPECT_EQ(std::get<int64_t>(ex.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                              "AND name LIKE 'idx_%'")),
                  23);
    });
}
