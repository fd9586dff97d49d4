#pragma once

#include "data/sql/sql_value.h"

#include <string>

namespace sql {

// A write that the database object's own rules refuse before it reaches the file (a connection that is not
// keeping what every writer must keep). Its text is the sentence a window shows.
class WriteRefused : public SqlError
{
public:
    explicit WriteRefused(std::string sentence);
    const char *what() const noexcept override { return m_sentence.c_str(); }

private:
    std::string m_sentence;
};

// A total that would pass what 64 bits hold in paise (about ₹9.2 × 10^16): the write that would make it fails
// whole instead of clipping it, and a read that would add it up fails instead of showing a wrong figure.
class TotalTooLarge : public SqlError
{
public:
    static constexpr const char *kMessage = "The amounts are too large for the books' totals.";
    using SqlError::SqlError;
    const char *what() const noexcept override { return kMessage; }
};

} // namespace sql
