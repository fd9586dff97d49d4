#pragma once

#include "data/sql/connection.h"
#include "data/sql/table.h"
#include "data/sql/watch_hub.h"

#include <memory>

namespace sql {

// Creates tables and columns from their descriptions during the opening steps.
class SchemaCreator
{
public:
    explicit SchemaCreator(Executor &ex) : m_ex(ex) {}
    void createTable(const TableInfo &table);
    void createAll(const std::vector<const TableInfo *> &tables);
    // ALTER TABLE "t" ADD COLUMN <definition>;
    void addColumn(const TableInfo &table, const ColumnDef &column);

private:
    Executor &m_ex;
};

// The base of a database object: owns the connection and gives the async and synchronous ways to run
// work on its worker, and watched queries. The opening strategy is the subclass's.
class Database
{
public:
    explicit Database(std::unique_ptr<Connection> connection);
    virtual ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Connection &connection() { return *m_connection; }
    WatchHub &watchHub() { return m_connection->watchHub(); }

    template <class F> auto run(F f) { return m_connection->run(std::move(f)); }
    template <class F> auto runSync(F f) { return m_connection->runSync(std::move(f)); }

    template <class T>
    WatchHandle watch(QObject *context, std::function<T(Executor &)> query, std::function<void(const T &)> onResult,
                      std::function<void(std::exception_ptr)> onError = {})
    {
        return watchHub().watch<T>(context, std::move(query), std::move(onResult), std::move(onError));
    }

    // Raw statements for the few places that need them (VACUUM INTO, pragmas, reports).
    QFuture<std::vector<Row>> customSelect(std::string sqlText, SqlArgs args = {});
    QFuture<int> customStatement(std::string sqlText, SqlArgs args = {});

    // Ends the watchers, then the connection and its worker. The object is not used again.
    void close();

private:
    std::unique_ptr<Connection> m_connection;
};

} // namespace sql
