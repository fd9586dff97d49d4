#pragma once

namespace sql {
class Executor;
} // namespace sql

// Writes into an empty file the schema a company file had at an earlier version (1 to 20), with empty
// tables, and stamps that version. There are no real files of those versions to test the upgrade on;
// this replays the upgrade's own step table instead: the version-1 tables and each table a step creates
// hold only the columns no step adds, and every later column is appended by its step, as it was then.
// Throws std::invalid_argument for another version or a file that already holds tables.
void writeSchemaFixture(sql::Executor &ex, int version);
