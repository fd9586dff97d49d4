/*
 * Converts the value variant to text and numbers, and turns SQLite result codes into exception
 * types. The conversions try each alternative in turn and fall back to zero, so they do not throw
 * on NULL or a blob. throwSqlError picks the most specific class for a failure, which lets callers
 * catch a busy database or an overflowing total apart from other errors.
 */
#include "data/sql/sql_value.h"

#include "data/sql/database_busy.h"
#include "data/sql/refused_writes.h"

#include <sqlite3.h>

#include <cstdio>

namespace sql {

std::string describe(const SqlValue &v)
{
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const
        {
            char buf[32];
            // 17 significant digits are enough to read the same double back, so 0.1 shows as
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            return buf;
        }
        std::string operator()(const QString &s) const { return s.toStdString(); }
        std::string operator()(const QByteArray &b) const { return "blob(" + std::to_string(b.size()) + " bytes)"; }
    };
    return std::visit(Visitor{}, v);
}

double realOf(const SqlValue &v)
{
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    // Text that is not a number gives 0.
    if (auto s = std::get_if<QString>(&v))
        return s->toDouble();
    return 0.0;
}

int64_t integerOf(const SqlValue &v)
{
    if (auto i = std::get_if<int64_t>(&v))
        return *i;
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto d = std::get_if<double>(&v))
        return static_cast<int64_t>(*d);
    if (auto s = std::get_if<QString>(&v))
        return s->toLongLong();
    return 0;
}

// No ids give "[]", over which json_each yields no rows.
QString idArray(const std::vector<int64_t> &ids)
{
    QString text = QStringLiteral("[");
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            text += u',';
        text += QString::number(ids[i]);
    }
    return text + u']';
}

static std::string _errorText(int code, const std::string &message, const std::string &statement)
{
    std::string text = message + " (" + sqlite3_errstr(code) + ", code " + std::to_string(code) + ")";
    if (!statement.empty())
        text += "\n  while running: " + statement;
    return text;
}

SqlError::SqlError(int code, const std::string &message, const std::string &statement)
    : std::runtime_error(_errorText(code, message, statement)), m_code(code), m_statement(statement)
{
}

// The base is initialized before the member, so it copies the sentence before the move empties it.
WriteRefused::WriteRefused(std::string sentence) : SqlError(SQLITE_CONSTRAINT, sentence), m_sentence(std::move(sentence))
{
}

void throwSqlError(int code, const std::string &message, const std::string &statement)
{
    // Masking to the primary code lets extended busy codes such as 517 become DatabaseBusy too,
    // while the exception keeps the full code.
    if ((code & 0xff) == SQLITE_BUSY)
        throw DatabaseBusy(code, message, statement);
    // SQLite's own words for an integer sum past 64 bits, and the kept figures' triggers' words for a total that
    // would pass it.
    if (message == "integer overflow" || message == TotalTooLarge::kMessage)
        throw TotalTooLarge(code, message, statement);
    throw SqlError(code, message, statement);
}

} // namespace sql
