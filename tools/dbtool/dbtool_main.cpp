/*
 * Carries out one command on a database file and reports through its exit code: 0 for success, 1
 * for an error or for totals that differ, 2 for a wrong command line. The create and open commands
 * go through AppDatabase, whose opening steps bring the schema up to date, while the others use a
 * plain connection so that the file is handled as it stands. Connections are closed before a
 * version is read back or a result is printed. Exceptions thrown by a command end in one handler
 * in main.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/schema_fixture.h"
#include "data/database/store/kept/kept_tables.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>

namespace {

int _usage()
{
    std::fprintf(stderr, "usage: varnelo-dbtool create PATH | open PATH | fixture VERSION PATH | compare-totals PATH | "
                         "rebuild-totals PATH\n");
    return 2;
}

// A missing file counts as version 0. The check has to come first, because connecting to a new
// path is how the fixture command makes its file.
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

// Developer tool: makes and opens company files outside the application, and writes empty files of earlier
// schema versions for trying the upgrade.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return _usage();
    const QString command = args[1];
    const QString path = args[2];
    try {
        if (command == "fixture") {
            // Here the version comes before the path, so args[2] is the version and a fourth
            // argument is needed.
            if (args.size() < 4)
                return _usage();
            // toInt gives 0 for text that is not a number, so the flag tells x, which gets the
            // usage text, from 0, which goes on to writeSchemaFixture.
            bool isNumber = false;
            const int version = args[2].toInt(&isNumber);
            const QString target = args[3];
            if (!isNumber)
                return _usage();
            // Refusing an existing file also means that the removal below deals only with a file
            // that was absent at this check.
            if (QFileInfo::exists(target)) {
                std::fprintf(stderr, "error: %s exists\n", qPrintable(target));
                return 1;
            }
            // A plain connection: the file must not be created or upgraded as a company file.
            sql::Connection raw(target);
            try {
                raw.runSync([version](sql::Executor &ex) { writeSchemaFixture(ex, version); });
            } catch (...) {
                // The file is closed before it is removed, and the rethrow lets the outer handler
                // print the error and return 1.
                raw.close();
                QFile::remove(target);
                throw;
            }
            raw.close();
            std::printf("wrote %s (version %d)\n", qPrintable(target), _storedVersion(target));
            return 0;
        }
        if (command == "create") {
            auto db = AppDatabase::open(path);
            db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
            db->close();
            std::printf("created %s (version %d)\n", qPrintable(path), _storedVersion(path));
            return 0;
        }
        if (command == "open") {
            // This has to be read before AppDatabase::open, which upgrades the file. A version 3
            // file prints 3 here and the current version afterwards.
            const int before = _storedVersion(path);
            auto db = AppDatabase::open(path);
            db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
            db->close();
            std::printf("user_version before: %d\nuser_version after: %d\n", before, _storedVersion(path));
            return 0;
        }
        if (command == "compare-totals" || command == "rebuild-totals") {
            if (!QFileInfo::exists(path)) {
                std::fprintf(stderr, "error: %s does not exist\n", qPrintable(path));
                return 1;
            }
            // A plain connection: the opening would rebuild stale totals before they could be compared.
            sql::Connection raw(path);
            if (command == "rebuild-totals") {
                raw.runSync([](sql::Executor &ex) { rebuildKeptTables(ex); });
                raw.close();
                std::printf("rebuilt the kept tables of %s:", qPrintable(path));
                // The first name follows the colon after a space and later ones follow a comma, so
                // sets A and B print as ": A, B".
                for (const KeptSet *set : keptSets())
                    std::printf("%s %s", set == keptSets().front() ? "" : ",", set->name);
                std::printf("\n");
                return 0;
            }
            const auto differences = raw.runSync([](sql::Executor &ex) { return compareKeptTables(ex); });
            raw.close();
            bool agree = true;
            for (const KeptDifferences &set : differences) {
                for (const std::string &line : set.lines)
                    std::printf("%s: %s\n", set.set->name, line.c_str());
                // One set with differences keeps this false, but the loop goes on so that the
                // differences of later sets are printed too.
                agree = agree && set.lines.empty();
            }
            if (!agree)
                return 1;
            // Reached only when no set differs. After a mismatch, the sets that agree are not
            // mentioned.
            for (const KeptDifferences &set : differences)
                std::printf("%s: agree with the books\n", set.set->name);
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    // An unknown command with enough arguments ends here, since each known one returns from its
    // own branch.
    return _usage();
}
