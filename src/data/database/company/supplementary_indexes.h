#pragma once

#include <string>
#include <vector>

namespace sql {
class Executor;
}

// Indexes added for speed beyond the file format's 23 `idx_` indexes, named apart from them (`aux_`). A new
// file gets them with its schema; every opening creates one that is missing, so files made by earlier
// versions and files upgraded from any schema version get them too. docs/database.md lists each one's gain.
void createSupplementaryIndexes(sql::Executor &ex);
// Creates the missing ones only, reading the catalogue first so that an opening takes no write lock when
// every index is there.
void ensureSupplementaryIndexes(sql::Executor &ex);
std::vector<std::string> supplementaryIndexNames();
