#pragma once

#include <QString>
#include <QStringList>

namespace sql {

// What a database file holds, read through a read-only connection that writes nothing (no journal, no
// stamp): whether SQLite can read it at all, its stored schema version, its tables and whether its pages
// pass SQLite's integrity check. Used to vet a copy before it is kept or put in place of a company's file.
struct FileInspection
{
    bool readable = false;
    bool intact = false;
    int userVersion = 0;
    QStringList tables;
};

// `thorough` runs the full integrity check (every index against its table); otherwise the quicker check of
// the pages and records, which is what a fresh copy needs.
FileInspection inspectDatabaseFile(const QString &path, bool thorough = true);

} // namespace sql
