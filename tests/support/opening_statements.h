#pragma once

#include "data/database/store/supplementary_indexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

// The statements of an opening that finds nothing to do (`seen`, through the connection's statement observer, the
// triggering "SELECT 1" last): the version read, foreign keys on, and then only reads (the kept tables' stamps,
// the journal mode, the catalogue once per supplementary index) and the connection's own TEMP triggers.
inline void expectOpeningWroteNothing(const std::vector<std::string> &seen)
{
    const std::vector<std::string> expected{"PRAGMA user_version;", "PRAGMA foreign_keys = ON"};
    ASSERT_GT(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + long(expected.size())), expected);
    EXPECT_EQ(seen.back(), "SELECT 1");
    for (auto it = seen.begin() + long(expected.size()); it != seen.end(); ++it)
        EXPECT_TRUE(it->starts_with("SELECT ") || it->starts_with("CREATE TEMP TRIGGER ") ||
                    *it == "PRAGMA journal_mode")
            << *it;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
              long(supplementaryIndexNames().size()));
}

} // namespace testsupport
