#pragma once

#include "data/database/store/app_database.h"
#include "data/sql/connection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// Where a write is killed: just before the `occurrence`th statement that starts with `prefix`.
struct KillPoint
{
    const char *name;
    const char *prefix;
    int occurrence;
};

// Kills a process in the middle of a write (exit code 9) and checks what the file holds afterwards: the books
// are made once by `fill` in a folder the death test's child finds again through the environment variable
// `folderVariable`; the child opens them, runs `write` on the worker and dies at `point`; then `check` runs on a
// plain connection, whose opening rolls the killed transaction back.
inline void expectKilledWriteLeaves(const char *folderVariable, const KillPoint &point,
                                    const std::function<void(sql::Executor &, AppDatabase &)> &fill,
                                    const std::function<void(sql::Executor &, AppDatabase &)> &write,
                                    const std::function<void(sql::Executor &)> &check)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::optional<QTemporaryDir> own;
    QString folder = qEnvironmentVariable(folderVariable);
    if (folder.isEmpty()) {
        own.emplace();
        folder = own->path();
        qputenv(folderVariable, folder.toUtf8());
        auto db = AppDatabase::open(folder + "/company/varnelo.sqlite");
        db->runSync([&](sql::Executor &ex) { fill(ex, *db); });
        db->close();
    }
    const QString path = folder + "/company/varnelo.sqlite";
    const auto writeAndDie = [&] {
        auto db = AppDatabase::open(path);
        db->connection().setStatementObserver(
            [prefix = std::string(point.prefix), n = point.occurrence, seen = 0](const std::string &s) mutable {
                if (s.rfind(prefix, 0) == 0 && ++seen == n)
                    _exit(9);
            });
        db->runSync([&](sql::Executor &ex) { write(ex, *db); });
        _exit(0);
    };
    EXPECT_EXIT(writeAndDie(), ::testing::ExitedWithCode(9), "");
    qunsetenv(folderVariable);

    sql::Connection raw(path);
    raw.runSync([&](sql::Executor &ex) { check(ex); });
}

} // namespace testsupport
