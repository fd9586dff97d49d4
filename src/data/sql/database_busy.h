#pragma once

#include "data/sql/sql_value.h"

namespace sql {

// SQLite's "database is busy" after the busy timeout: another connection (usually another window of the same
// company) held the write lock for longer than we wait. Nothing of the failed statement was written and the
// user may simply try again, so its text is the sentence a window shows.
class DatabaseBusy : public SqlError
{
public:
    static constexpr const char *kMessage = "Another window is updating this company's books. Try again in a moment.";
    using SqlError::SqlError;
    const char *what() const noexcept override { return kMessage; }
};

// Throws DatabaseBusy for a busy result code (any of its extended forms), else SqlError.
[[noreturn]] void throwSqlError(int code, const std::string &message, const std::string &statement = {});

} // namespace sql
