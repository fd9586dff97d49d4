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

// A change set that failed validation; nothing was written.
class InvalidDataError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

} // namespace sql
