#include "data/database/app_database.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <iostream>

namespace {

int _usage()
{
    std::fprintf(stderr, "usage: varnelo-dbtool create PATH | open PATH\n");
    return 2;
}

int _storedVersion(const QString &path)
{
    if (!QFileInfo::exists(path))
        return 0;
    // A plain connection with no opening steps reads the version without changing anything.
    sql::Connection raw(path);
    return static_cast<int>(
        raw.runSync([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("PRAGMA user_version;")); }));
}

} // namespace

// Developer tool: makes and opens company files outside the application.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return _usage();
    const QString command = args[1];
    const QString path = args[2];
    try {
        if (command == "create") {
            auto db = AppDatabase::open(path);
            db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
            db->close();
            std::printf("created %s (version %d)\n", qPrintable(path), _storedVersion(path));
            return 0;
        }
        if (command == "open") {
            const int before = _storedVersion(path);
            auto db = AppDatabase::open(path);
            db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
            db->close();
            std::printf("user_version before: %d\nuser_version after: %d\n", before, _storedVersion(path));
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return _usage();
}
