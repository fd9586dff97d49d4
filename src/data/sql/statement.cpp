/*
 * Wraps a prepared SQLite statement and the rows copied out of it. A run goes bind, then step
 * until it returns false, then reset before the statement is used again; the column readers apply
 * to the row the last step stopped on. row() copies that row into values of its own, so it
 * outlives the next step, and the rows of one statement share a single list of column names.
 * SQLite failures surface as exceptions carrying the SQL text.
 */
#include "data/sql/statement.h"

#include "data/sql/column.h"
#include "data/sql/database_busy.h"

#include <sqlite3.h>

namespace sql {

// Searches in column order, so of two columns with the same name the first is found. The pointer
// refers into this row and is good only while the row lives.
const SqlValue *Row::find(std::string_view name) const
{
    const auto &names = *m_names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return &m_values[i];
    return nullptr;
}

const SqlValue &Row::operator[](std::string_view name) const
{
    if (const SqlValue *v = find(name))
        return *v;
    throw std::out_of_range("The result has no column named " + std::string(name));
}

int64_t Row::intValue(std::string_view name) const { return FieldTraits<int64_t>::fromSql((*this)[name]); }
double Row::realValue(std::string_view name) const { return FieldTraits<double>::fromSql((*this)[name]); }
QString Row::textValue(std::string_view name) const { return FieldTraits<QString>::fromSql((*this)[name]); }

Statement::Statement(sqlite3 *db, sqlite3_stmt *stmt, std::string sqlText, StatementTables tables)
    : m_db(db), m_stmt(stmt), m_sql(std::move(sqlText)), m_tables(std::move(tables))
{
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::bind(const SqlArgs &args)
{
    // SQLite treats an unbound parameter as NULL, so without this check a forgotten argument would
    // run silently as NULL.
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (static_cast<int>(args.size()) != expected)
        throw SqlError(SQLITE_RANGE,
                       "Expected " + std::to_string(expected) + " bound values, got " + std::to_string(args.size()),
                       m_sql);
    // SQLite numbers parameters from 1, the vector from 0.
    for (size_t i = 0; i < args.size(); ++i)
        bind(static_cast<int>(i) + 1, args[i]);
}

void Statement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    // The sql:: prefix is needed because the member isNull(int) hides the free function. Text
    // length is passed in bytes, two per UTF-16 unit ("abc" is 6), and SQLITE_TRANSIENT makes
    // SQLite copy text and blobs, so the arguments may be gone before the statement is stepped.
    if (sql::isNull(value))
        rc = sqlite3_bind_null(m_stmt, index);
    else if (auto i = std::get_if<int64_t>(&value))
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    else if (auto d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(m_stmt, index, *d);
    else if (auto s = std::get_if<QString>(&value))
        rc = sqlite3_bind_text16(m_stmt, index, s->utf16(), static_cast<int>(s->size() * 2), SQLITE_TRANSIENT);
    else if (auto b = std::get_if<QByteArray>(&value))
        rc = sqlite3_bind_blob64(m_stmt, index, b->constData(), static_cast<sqlite3_uint64>(b->size()),
                                 SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw SqlError(rc, sqlite3_errmsg(m_db), m_sql);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Message and code are read before the reset, since later calls on the handle can replace
    // them. The reset leaves the statement ready to be bound again after the failure.
    const std::string message = sqlite3_errmsg(m_db);
    const int code = sqlite3_extended_errcode(m_db);
    sqlite3_reset(m_stmt);
    throwSqlError(code, message, m_sql);
}

void Statement::reset()
{
    // Resetting alone keeps the old bindings; clearing them sets the parameters to NULL and frees
    // SQLite's copies of long texts and blobs.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

std::string Statement::columnName(int i) const
{
    const char *name = sqlite3_column_name(m_stmt, i);
    return name ? name : std::string();
}

bool Statement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
int64_t Statement::int64(int i) const { return sqlite3_column_int64(m_stmt, i); }
double Statement::real(int i) const { return sqlite3_column_double(m_stmt, i); }

QString Statement::text(int i) const
{
    const void *data = sqlite3_column_text16(m_stmt, i);
    if (!data)
        return {};
    // The size is asked for after the text was fetched as UTF-16, so it measures that same form: 6
    // bytes make 3 QChars.
    const int bytes = sqlite3_column_bytes16(m_stmt, i);
    return QString(reinterpret_cast<const QChar *>(data), bytes / 2);
}

SqlValue Statement::value(int i) const
{
    // Switches on the stored type before any reader converts the value, because SQLite leaves the
    // type undefined after a conversion.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_stmt, i);
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT:
        return text(i);
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_stmt, i);
        return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, i));
    }
    default:
        return std::monostate{};
    }
}

// Built on first use and then kept for the statement's life, so a thousand rows hold a thousand
// pointers to one list.
std::shared_ptr<const std::vector<std::string>> Statement::columnNames()
{
    if (!m_names) {
        std::vector<std::string> names;
        for (int i = 0; i < columnCount(); ++i)
            names.push_back(columnName(i));
        m_names = std::make_shared<const std::vector<std::string>>(std::move(names));
    }
    return m_names;
}

// Needs a step that returned true just before. The names are moved into the row only after the
// loop, which still takes its count from them.
Row Statement::row()
{
    auto names = columnNames();
    std::vector<SqlValue> values;
    values.reserve(names->size());
    for (int i = 0; i < static_cast<int>(names->size()); ++i)
        values.push_back(value(i));
    return Row(std::move(names), std::move(values));
}

} // namespace sql
