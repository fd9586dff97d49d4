#include "data/sql/executor.h"

#include "data/sql/database_busy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sql {

namespace {

struct AuthorizerState {
    StatementTables *tables;
    bool mainWrite = false;   // a row or schema write of a database other than TEMP, or a stored pragma
    bool tempSchema = false;  // CREATE or DROP of a TEMP object, which also names the main catalogue
};

bool _isTemp(const char *database) { return database && std::strcmp(database, "temp") == 0; }

void _addOnce(std::vector<std::string> &list, const char *name)
{
    if (!name)
        return;
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.emplace_back(name);
}

// Learns which tables a statement reads and writes, and whether it changes the file, while it is prepared. It
// never refuses anything.
int _authorizer(void *user, int action, const char *arg1, const char *, const char *database, const char *)
{
    auto *state = static_cast<AuthorizerState *>(user);
    switch (action) {
    case SQLITE_READ:
        _addOnce(state->tables->reads, arg1);
        break;
    case SQLITE_INSERT:
        _addOnce(state->tables->inserts, arg1);
        state->mainWrite = state->mainWrite || !_isTemp(database);
        break;
    case SQLITE_UPDATE:
        _addOnce(state->tables->updates, arg1);
        state->mainWrite = state->mainWrite || !_isTemp(database);
        break;
    case SQLITE_DELETE:
        _addOnce(state->tables->deletes, arg1);
        state->mainWrite = state->mainWrite || !_isTemp(database);
        break;
    case SQLITE_ALTER_TABLE:
    case SQLITE_PRAGMA: // only a pragma that is not read-only counts (user_version = n)
        state->mainWrite = true;
        break;
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
        state->tempSchema = true;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

bool _isInternal(const std::string &table) { return table.rfind("sqlite_", 0) == 0; }

bool _startsWithWord(std::string_view text, std::string_view word)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (text.size() - i < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(text[i + k])) != word[k])
            return false;
    return true;
}

} // namespace

Executor::Executor(sqlite3 *db, UpdateSink *sink) : m_db(db), m_sink(sink) {}

Executor::~Executor()
{
    m_cache.clear();
    m_shapeCache.clear();
}

std::unique_ptr<Statement> Executor::prepare(std::string_view sqlText, const char **tail)
{
    StatementTables tables;
    AuthorizerState state{&tables};
    sqlite3_set_authorizer(m_db, _authorizer, &state);
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sqlText.data(), static_cast<int>(sqlText.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, tail);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwSqlError(sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db), std::string(sqlText));
    }
    // A statement SQLite calls read-only changes no file (transaction control, most pragmas); of the others, a
    // TEMP object's CREATE or DROP changes only the connection's own schema.
    tables.writesFile = stmt && !sqlite3_stmt_readonly(stmt) && state.mainWrite && !state.tempSchema;
    const char *end = tail && *tail ? *tail : sqlText.data() + sqlText.size();
    std::string text(sqlText.data(), static_cast<size_t>(end - sqlText.data()));
    return std::make_unique<Statement>(m_db, stmt, std::move(text), std::move(tables));
}

Statement &Executor::cachedStatement(std::string_view sqlText)
{
    auto it = m_cache.find(std::string(sqlText));
    if (it == m_cache.end())
        it = m_cache.emplace(std::string(sqlText), prepare(sqlText)).first;
    return *it->second;
}

Statement &Executor::cachedStatement(const void *owner, uint64_t key, const std::function<std::string()> &makeSql)
{
    auto &byKey = m_shapeCache[owner];
    auto it = byKey.find(key);
    if (it == byKey.end())
        it = byKey.emplace(key, prepare(makeSql())).first;
    return *it->second;
}

void Executor::noteWrites(const Statement &stmt)
{
    // Each table and kind is kept once: a long transaction (a ledger rebuild runs millions of inserts) must not
    // grow this list with every statement. Keeping only the first is right across savepoints: a rollback to a
    // savepoint drops what was noted after it, and an earlier note outlives every later one.
    const auto note = [this](const std::string &table, UpdateKind kind) {
        if (_isInternal(table))
            return;
        const TableUpdate update{table, kind};
        if (std::find(m_pending.begin(), m_pending.end(), update) == m_pending.end())
            m_pending.push_back(update);
    };
    const StatementTables &t = stmt.tables();
    for (const auto &name : t.inserts)
        note(name, UpdateKind::insert);
    for (const auto &name : t.updates)
        note(name, UpdateKind::update);
    for (const auto &name : t.deletes)
        note(name, UpdateKind::remove);
}

int Executor::run(Statement &stmt, const SqlArgs &args)
{
    step(stmt, args, static_cast<const std::function<bool(Statement &)> *>(nullptr));
    return sqlite3_changes(m_db);
}

void Executor::step(Statement &stmt, const SqlArgs &args, const std::function<void(Statement &)> *onRow)
{
    const std::function<bool(Statement &)> whole = [onRow](Statement &st) {
        (*onRow)(st);
        return true;
    };
    step(stmt, args, &whole);
}

void Executor::step(Statement &stmt, const SqlArgs &args, const std::function<bool(Statement &)> *onRow)
{
    if (m_hooked && stmt.tables().writesFile) {
        if (m_depth == 0 && sqlite3_get_autocommit(m_db)) {
            // A write on its own becomes a transaction of its own, so the hooks see every write.
            Transaction txn(*this);
            step(stmt, args, onRow);
            txn.commit();
            return;
        }
        if (m_depth > 0 && !m_wroteFile) {
            m_wroteFile = true;
            if (m_hooks.beforeFirstWrite)
                m_hooks.beforeFirstWrite(*this);
        }
    }
    stmt.reset();
    stmt.bind(args);
    if (m_observer)
        m_observer(stmt.sql());
    if (m_tracking)
        m_read.insert(stmt.tables().reads.begin(), stmt.tables().reads.end());
    try {
        while (stmt.step())
            if (onRow && !(*onRow)(stmt))
                break;
    } catch (...) {
        stmt.reset();
        // A failed statement outside a transaction has ended; what it wrote before failing is gone too.
        afterStatement();
        throw;
    }
    stmt.reset();
    noteWrites(stmt);
    afterStatement();
}

int Executor::execute(std::string_view sqlText, const SqlArgs &args)
{
    // Transaction control typed as raw text keeps the bookkeeping of notifications right.
    if (args.empty() && m_depth == 0 && _startsWithWord(sqlText, "ROLLBACK")) {
        auto stmt = prepare(sqlText);
        if (m_observer)
            m_observer(stmt->sql());
        stmt->step();
        m_pending.clear();
        return 0;
    }
    return run(cachedStatement(sqlText), args);
}

void Executor::executeScript(std::string_view sqlText)
{
    const char *begin = sqlText.data();
    const char *end = begin + sqlText.size();
    while (begin < end) {
        const char *tail = nullptr;
        auto stmt = prepare(std::string_view(begin, static_cast<size_t>(end - begin)), &tail);
        if (!tail || tail == begin)
            break;
        begin = tail;
        if (stmt->sql().find_first_not_of(" \t\r\n;") == std::string::npos)
            continue;
        run(*stmt, {});
    }
}

std::vector<Row> Executor::select(std::string_view sqlText, const SqlArgs &args)
{
    std::vector<Row> rows;
    forEachRow(sqlText, args, [&](Statement &stmt) { rows.push_back(stmt.row()); });
    return rows;
}

std::optional<Row> Executor::selectOne(std::string_view sqlText, const SqlArgs &args)
{
    std::optional<Row> result;
    forEachRow(sqlText, args, [&](Statement &stmt) {
        if (!result)
            result = stmt.row();
    });
    return result;
}

SqlValue Executor::scalar(std::string_view sqlText, const SqlArgs &args)
{
    SqlValue result;
    bool seen = false;
    forEachRow(sqlText, args, [&](Statement &stmt) {
        if (!seen && stmt.columnCount() > 0)
            result = stmt.value(0);
        seen = true;
    });
    return result;
}

void Executor::forEachRow(std::string_view sqlText, const SqlArgs &args, const std::function<void(Statement &)> &onRow)
{
    step(cachedStatement(sqlText), args, &onRow);
}

void Executor::forEachRowWhile(std::string_view sqlText, const SqlArgs &args,
                               const std::function<bool(Statement &)> &onRow)
{
    step(cachedStatement(sqlText), args, &onRow);
}

int64_t Executor::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int Executor::changes() const { return sqlite3_changes(m_db); }

void Executor::afterStatement()
{
    // Outside an explicit transaction every statement commits by itself.
    if (m_depth == 0 && sqlite3_get_autocommit(m_db)) {
        flushUpdates();
        if (m_between && m_notWaiting == 0)
            m_between();
    }
}

void Executor::flushUpdates()
{
    if (m_pending.empty())
        return;
    std::set<TableUpdate> updates(m_pending.begin(), m_pending.end());
    m_pending.clear();
    if (m_sink)
        m_sink->tablesUpdated(updates);
}

void Executor::begin()
{
    if (m_depth == 0) {
        execute("BEGIN IMMEDIATE");
        m_wroteFile = false;
        ++m_depth;
        if (m_hooks.atBegin) {
            try {
                m_hooks.atBegin(*this);
            } catch (...) {
                rollback();
                throw;
            }
        }
        return;
    }
    execute("SAVEPOINT s" + std::to_string(m_depth));
    m_savepointMarks.push_back(m_pending.size());
    m_savepointWrote.push_back(m_wroteFile);
    ++m_depth;
}

void Executor::commit()
{
    if (m_depth == 0)
        throw std::logic_error("commit without a transaction");
    if (m_depth == 1) {
        execute("COMMIT");
        m_depth = 0;
        flushUpdates();
    } else {
        execute("RELEASE s" + std::to_string(m_depth - 1));
        m_savepointMarks.pop_back();
        m_savepointWrote.pop_back();
        --m_depth;
    }
}

void Executor::rollback()
{
    if (m_depth == 0)
        return;
    if (m_depth == 1) {
        m_depth = 0;
        m_pending.clear();
        m_savepointMarks.clear();
        m_savepointWrote.clear();
        m_wroteFile = false;
        // A failed COMMIT or an I/O error may already have ended the transaction.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const std::string name = "s" + std::to_string(m_depth - 1);
        sqlite3_exec(m_db, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
        m_pending.resize(m_savepointMarks.back());
        m_savepointMarks.pop_back();
        // The savepoint took back what it wrote, the hook's own write among it when it ran inside.
        m_wroteFile = m_savepointWrote.back();
        m_savepointWrote.pop_back();
        --m_depth;
    }
}

void Executor::setWriteHooks(WriteHooks hooks)
{
    m_hooks = std::move(hooks);
    m_hooked = m_hooks.atBegin || m_hooks.beforeFirstWrite;
}

std::optional<uint32_t> Executor::fileChangeCounter()
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return std::nullopt;
    unsigned char bytes[4] = {};
    const int rc = file->pMethods->xRead(file, bytes, 4, 24);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) // a short read leaves zeros: a file still empty
        throwSqlError(rc, "Could not read the database file's header");
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

void Executor::withoutWaiting(const std::function<void()> &f)
{
    const auto timeout = static_cast<int>(std::get<int64_t>(scalar("PRAGMA busy_timeout")));
    sqlite3_busy_timeout(m_db, 0);
    // The look between statements sets its own timeout and puts the usual one back: not in here.
    ++m_notWaiting;
    try {
        f();
    } catch (...) {
        --m_notWaiting;
        sqlite3_busy_timeout(m_db, timeout);
        throw;
    }
    --m_notWaiting;
    sqlite3_busy_timeout(m_db, timeout);
}

void Executor::startReadTracking()
{
    m_tracking = true;
    m_read.clear();
}

std::set<std::string> Executor::stopReadTracking()
{
    m_tracking = false;
    std::set<std::string> result;
    for (const auto &t : m_read)
        if (!_isInternal(t))
            result.insert(t);
    m_read.clear();
    return result;
}

Transaction::~Transaction()
{
    if (!m_done)
        m_ex.rollback();
}

void Transaction::commit()
{
    m_ex.commit();
    m_done = true;
}

} // namespace sql
