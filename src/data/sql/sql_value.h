#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace sql {

// One value as bound to or read from a statement. std::monostate is SQL NULL.
using SqlValue = std::variant<std::monostate, int64_t, double, QString, QByteArray>;
using SqlArgs = std::vector<SqlValue>;

inline bool isNull(const SqlValue &v) { return std::holds_alternative<std::monostate>(v); }

// A number as SQLite hands it back: an aggregate over a REAL column may come as an integer, and text is
// read as a number the way a column of that kind is. NULL reads as 0.
double realOf(const SqlValue &v);
int64_t integerOf(const SqlValue &v);

// Ids as one JSON array text ("[3,7]"), bound as a single argument and read back with json_each(?), so a
// statement's text never grows with the number of ids.
QString idArray(const std::vector<int64_t> &ids);

// Readable form of a value, used in error texts and record text forms.
std::string describe(const SqlValue &v);

// A failure reported by SQLite: its result code, its message and the statement that failed.
class SqlError : public std::runtime_error
{
public:
    SqlError(int code, const std::string &message, const std::string &statement = {});
    int code() const { return m_code; }
    const std::string &statement() const { return m_statement; }

private:
    int m_code;
    std::string m_statement;
};

// One broken rule of a change set: the record field, the rule's text, and the rule and its limit for
// screens that word it themselves ("Name: 60 characters at most").
struct ValidationFailure {
    enum class Rule { other, notNull, required, tooShort, tooLong };
    std::string field;
    std::string message;
    Rule rule = Rule::other;
    int limit = 0;
    bool operator==(const ValidationFailure &o) const { return field == o.field && message == o.message; }
};

// A change set that failed validation; nothing was written. what() names the change set; screens read
// failures() instead.
class InvalidDataError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
    InvalidDataError(const std::string &text, std::vector<ValidationFailure> failures)
        : std::invalid_argument(text), m_failures(std::move(failures))
    {
    }
    const std::vector<ValidationFailure> &failures() const { return m_failures; }

private:
    std::vector<ValidationFailure> m_failures;
};

} // namespace sql
