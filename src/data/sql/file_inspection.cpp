/*
 * Opens a file read-only and fills the result in stages: the version and table queries decide
 * whether it is readable, and only then does the page check run. A failure along the way leaves
 * readable and intact false.
 */
#include "data/sql/file_inspection.h"

#include <QFile>

#include <sqlite3.h>

namespace sql {

FileInspection inspectDatabaseFile(const QString &path, bool thorough)
{
    FileInspection result;
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle, so it is closed here too; closing null does
        // nothing.
        sqlite3_close_v2(db);
        return result;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Each statement's first column, as text; false when the statement cannot run (not a database).
    const auto column = [db](const char *statement, QStringList &out) {
        sqlite3_stmt *stmt = nullptr;
        // Opening does not read the file's contents, so a file that is no database first fails
        // here or while stepping.
        if (sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            out.append(QString::fromUtf8(text ? text : ""));
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    };
    QStringList version;
    if (column("PRAGMA user_version", version) && version.size() == 1 &&
        column("SELECT name FROM sqlite_master WHERE type = 'table'", result.tables)) {
        result.readable = true;
        result.userVersion = version.first().toInt();
        QStringList check;
        // A damaged file still ends with SQLITE_DONE but returns problem texts as rows, so only
        // the single row "ok" counts.
        result.intact = column(thorough ? "PRAGMA integrity_check" : "PRAGMA quick_check", check) && check == QStringList{QStringLiteral("ok")};
    }
    sqlite3_close_v2(db);
    return result;
}

} // namespace sql
