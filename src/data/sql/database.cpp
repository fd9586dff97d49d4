/*
 * Turns table and column descriptions into schema statements run at once on the given executor,
 * and queues raw SQL for the connection's worker, answering through futures.
 */
#include "data/sql/database.h"

namespace sql {

void SchemaCreator::createTable(const TableInfo &table) { m_ex.execute(table.schema().createTableSql()); }

void SchemaCreator::createAll(const std::vector<const TableInfo *> &tables)
{
    for (const TableInfo *t : tables)
        createTable(*t);
}

void SchemaCreator::addColumn(const TableInfo &table, const ColumnDef &column)
{
    // SQLite refuses a NOT NULL column here unless it has a non-null default.
    m_ex.execute("ALTER TABLE " + quoted(table.actualTableName()) + " ADD COLUMN " + column.sqlDefinition() + ";");
}

Database::Database(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

Database::~Database() { close(); }

QFuture<std::vector<Row>> Database::customSelect(std::string sqlText, SqlArgs args)
{
    // The job owns text and arguments because it runs later, on the worker thread.
    return run([sqlText = std::move(sqlText), args = std::move(args)](Executor &ex) { return ex.select(sqlText, args); });
}

QFuture<int> Database::customStatement(std::string sqlText, SqlArgs args)
{
    return run([sqlText = std::move(sqlText), args = std::move(args)](Executor &ex) { return ex.execute(sqlText, args); });
}

void Database::close() { m_connection->close(); }

} // namespace sql
