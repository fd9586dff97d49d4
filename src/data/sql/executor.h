#pragma once

#include "data/sql/database_busy.h"
#include "data/sql/statement.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace sql {

enum class UpdateKind { insert, update, remove };

// One table touched by a committed write.
struct TableUpdate {
    std::string table;
    UpdateKind kind;
    bool operator<(const TableUpdate &o) const { return table != o.table ? table < o.table : kind < o.kind; }
    bool operator==(const TableUpdate &o) const = default;
};

// Receives the tables written by each committed write (never by a rolled-back one).
class UpdateSink
{
public:
    virtual ~UpdateSink() = default;
    virtual void tablesUpdated(const std::set<TableUpdate> &updates) = 0;
};

class Executor;

// What a database object asks of every write on its connection (the kept tables' rules, kept_tables.h).
struct WriteHooks {
    // Runs after BEGIN IMMEDIATE of every outermost transaction; what it throws refuses the transaction, which is
    // rolled back.
    std::function<void(Executor &)> atBegin;
    // Runs once per outermost transaction, just before its first statement that changes the file (and again after
    // a rollback to a savepoint took that statement back).
    std::function<void(Executor &)> beforeFirstWrite;
};

// The worker-side face of a connection: runs statements on the connection's SQLite handle.
// Only the connection's worker thread holds one, so every operation written against it is
// synchronous and composes freely inside one transaction.
class Executor
{
public:
    Executor(sqlite3 *db, UpdateSink *sink);
    ~Executor();
    Executor(const Executor &) = delete;
    Executor &operator=(const Executor &) = delete;

    // Runs one statement (rows, if any, are discarded); returns the number of rows changed.
    int execute(std::string_view sqlText, const SqlArgs &args = {});
    // Runs every statement of a text in turn, without bound values.
    void executeScript(std::string_view sqlText);
    std::vector<Row> select(std::string_view sqlText, const SqlArgs &args = {});
    std::optional<Row> selectOne(std::string_view sqlText, const SqlArgs &args = {});
    // Calls onRow for each result row while the statement is positioned on it.
    void forEachRow(std::string_view sqlText, const SqlArgs &args, const std::function<void(Statement &)> &onRow);
    // The same, stopping (the statement reset) at the first row for which onRow returns false.
    void forEachRowWhile(std::string_view sqlText, const SqlArgs &args, const std::function<bool(Statement &)> &onRow);
    // The first column of the first row, or NULL when no row came back.
    SqlValue scalar(std::string_view sqlText, const SqlArgs &args = {});

    // A cached statement found by an owner and a key, for callers whose SQL text is built per shape
    // (an insert of a given set of columns). makeSql runs only the first time.
    Statement &cachedStatement(const void *owner, uint64_t key, const std::function<std::string()> &makeSql);
    Statement &cachedStatement(std::string_view sqlText);
    // Runs a prepared statement to completion and records what it wrote.
    int run(Statement &stmt, const SqlArgs &args);
    void noteWrites(const Statement &stmt);

    int64_t lastInsertRowId() const;
    int changes() const;
    sqlite3 *handle() const { return m_db; }

    // Transactions: the outermost is BEGIN IMMEDIATE, nested ones are savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    // Once set, every statement that changes the file runs inside a transaction that passes the hooks: one that
    // comes outside a transaction gets one of its own.
    void setWriteHooks(WriteHooks hooks);
    const WriteHooks &writeHooks() const { return m_hooks; }

    // The change counter of the file's header (its bytes 24 to 27), which SQLite raises by one at every commit
    // that changes the file, whoever makes it (rollback journal; a file in write-ahead-log mode keeps it only at
    // checkpoints). Read from the file itself, through SQLite's own handle: 0 for a file still empty, none for a
    // database that has no file (in memory).
    std::optional<uint32_t> fileChangeCounter();

    // Runs f with the busy timeout off: a lock another connection holds fails at once with DatabaseBusy instead of
    // being waited for. The timeout is restored afterwards.
    void withoutWaiting(const std::function<void()> &f);

    // Tables read by the statements run while tracking is on (for watched queries).
    void startReadTracking();
    std::set<std::string> stopReadTracking();

    // Runs after every statement that ends outside a transaction: the connection looks at the file there for
    // other connections' commits while a long job runs.
    void setBetweenStatements(std::function<void()> f) { m_between = std::move(f); }

    // Test hook: sees the text of every statement as it is run.
    void setStatementObserver(std::function<void(const std::string &)> observer)
    {
        m_observer = std::move(observer);
    }

private:
    std::unique_ptr<Statement> prepare(std::string_view sqlText, const char **tail = nullptr);
    // Runs a statement to its end, handing each row to onRow when given, and records what it wrote.
    void step(Statement &stmt, const SqlArgs &args, const std::function<void(Statement &)> *onRow);
    void step(Statement &stmt, const SqlArgs &args, const std::function<bool(Statement &)> *onRow);
    void afterStatement();
    void flushUpdates();

    sqlite3 *m_db;
    UpdateSink *m_sink;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_cache;
    std::unordered_map<const void *, std::unordered_map<uint64_t, std::unique_ptr<Statement>>> m_shapeCache;
    std::vector<TableUpdate> m_pending;
    std::vector<size_t> m_savepointMarks;
    std::vector<bool> m_savepointWrote;
    int m_depth = 0;
    WriteHooks m_hooks;
    bool m_hooked = false;
    bool m_wroteFile = false; // the outermost transaction has run a statement that changes the file
    bool m_tracking = false;
    std::set<std::string> m_read;
    std::function<void(const std::string &)> m_observer;
    std::function<void()> m_between;
    int m_notWaiting = 0; // inside withoutWaiting
};

// RAII transaction: commits only when asked, rolls back in the destructor otherwise.
// Nested use on the same executor becomes a savepoint.
class Transaction
{
public:
    explicit Transaction(Executor &ex) : m_ex(ex) { m_ex.begin(); }
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Executor &m_ex;
    bool m_done = false;
};

// How many times an outermost transaction is run again when another connection kept the write lock past the
// busy timeout (each wait is the whole timeout): two windows saving side by side must never see a failure.
inline constexpr int kBusyTransactionRetries = 3;

// Runs f inside one transaction and commits it when f returns normally. An outermost transaction that finds
// the database busy (at its start or at its commit) is rolled back and run again, whole, a few times before
// the busy error reaches the caller; f must therefore keep no effects outside the database between runs.
// Nested, it is a savepoint of the enclosing transaction and is never repeated on its own.
template <class F> auto transaction(Executor &ex, F &&f) -> decltype(f())
{
    for (int attempt = 0;; ++attempt) {
        const bool outermost = ex.transactionDepth() == 0;
        try {
            Transaction txn(ex);
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                txn.commit();
                return;
            } else {
                auto result = f();
                txn.commit();
                return result;
            }
        } catch (const DatabaseBusy &) {
            if (!outermost || attempt >= kBusyTransactionRetries)
                throw;
        }
    }
}

} // namespace sql
