#pragma once

#include "data/sql/sql_value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

// What one prepared statement touches, learnt from SQLite's authorizer while it was prepared.
struct StatementTables {
    std::vector<std::string> reads;
    std::vector<std::string> inserts;
    std::vector<std::string> updates;
    std::vector<std::string> deletes;
    // Whether running it changes the database file: a write, a schema change or a stored pragma of the main
    // database. Writes to the connection's TEMP schema alone (its triggers) do not count.
    bool writesFile = false;
    bool isWrite() const { return !inserts.empty() || !updates.empty() || !deletes.empty(); }
};

// One result row: column names shared by all rows of a result, values by position.
class Row
{
public:
    Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
        : m_names(std::move(names)), m_values(std::move(values))
    {
    }
    size_t size() const { return m_values.size(); }
    const SqlValue &at(size_t i) const { return m_values.at(i); }
    const std::vector<std::string> &names() const { return *m_names; }
    // The value under a result column name, or nullptr when the row has no such column.
    const SqlValue *find(std::string_view name) const;
    const SqlValue &operator[](std::string_view name) const;

    int64_t intValue(std::string_view name) const;
    double realValue(std::string_view name) const;
    QString textValue(std::string_view name) const;

private:
    std::shared_ptr<const std::vector<std::string>> m_names;
    std::vector<SqlValue> m_values;
};

// A prepared statement owned by an executor. Reset and rebound for every use.
class Statement
{
public:
    Statement(sqlite3 *db, sqlite3_stmt *stmt, std::string sql, StatementTables tables);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(const SqlArgs &args);
    void bind(int index, const SqlValue &value); // 1-based
    bool step();                                 // true while a row is available
    void reset();

    int columnCount() const;
    std::string columnName(int i) const;
    SqlValue value(int i) const;
    bool isNull(int i) const;
    int64_t int64(int i) const;
    double real(int i) const;
    QString text(int i) const;

    const std::string &sql() const { return m_sql; }
    const StatementTables &tables() const { return m_tables; }
    std::shared_ptr<const std::vector<std::string>> columnNames();
    Row row();

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    std::string m_sql;
    StatementTables m_tables;
    std::shared_ptr<const std::vector<std::string>> m_names;
};

} // namespace sql
