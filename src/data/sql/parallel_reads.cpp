/*
 * Splits one long read over several threads while the caller's connection pins the file's state.
 * The caller's thread first rules out the cases where the parts could see different data, then
 * takes the read lock, starts parts 1 and up on their own connections and runs part 0 itself. Each
 * part leaves its outcome in its own slot of two shared vectors, which are looked at only after
 * every thread has been joined: a real error is rethrown, a busy part makes the whole read return
 * false.
 */
#include "data/sql/parallel_reads.h"

#include "data/sql/executor.h"
#include "data/sql/sql_value.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace sql {

namespace {

// A part that meets a writer committing gives up at once: the whole read then runs on one connection.
constexpr int kPartBusyTimeoutMs = 50;

bool _isBusy(const SqlError &e)
{
    // The low byte of an extended code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is
    // 5, SQLITE_BUSY.
    const int primary = e.code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A read-only connection of a part, configured as the company's own connection is.
struct PartConnection
{
    sqlite3 *db = nullptr;
    std::unique_ptr<Executor> executor;

    explicit PartConnection(const char *file)
    {
        // SQLite's own mutex can be left out because one thread opens, uses and closes this
        // connection.
        const int rc = sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            throw SqlError(SQLITE_BUSY, message); // could not open now: read on one connection instead
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kPartBusyTimeoutMs);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        executor = std::make_unique<Executor>(db, nullptr);
    }
    ~PartConnection()
    {
        // The executor's cached statements are finalized before the handle they belong to is
        // closed.
        executor.reset();
        sqlite3_close_v2(db);
    }
    PartConnection(const PartConnection &) = delete;
    PartConnection &operator=(const PartConnection &) = delete;
};

// Holds the file's read lock on ex from the constructor to the destructor (a deferred transaction that has read).
class ReadLock
{
public:
    explicit ReadLock(sqlite3 *db) : m_db(db)
    {
        if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        m_open = true;
        // A plain BEGIN is deferred and locks nothing; this first read is what takes the shared
        // lock, which then lasts until COMMIT.
        m_locked = sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadLock()
    {
        if (m_open)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadLock(const ReadLock &) = delete;
    ReadLock &operator=(const ReadLock &) = delete;
    bool locked() const { return m_locked; }

private:
    sqlite3 *m_db;
    bool m_open = false;
    bool m_locked = false;
};

} // namespace

int parallelReadParts()
{
    // hardware_concurrency() may return 0 when the count is unknown, which becomes 1; 16 cores
    // become 8.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

bool readInParallel(Executor &ex, int parts, const std::function<void(int, Executor &)> &read)
{
    sqlite3 *db = ex.handle();
    // The autocommit test also catches a transaction opened on the handle directly, which the
    // executor's depth does not count.
    if (parts < 2 || ex.transactionDepth() > 0 || !sqlite3_get_autocommit(db))
        return false;
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return false;
    const SqlValue mode = ex.scalar("PRAGMA journal_mode");
    if (const QString *text = std::get_if<QString>(&mode);
        !text || text->compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return false;

    const ReadLock lock(db);
    if (!lock.locked())
        return false;
    // One slot per part lets the threads write without a mutex. The flags are char because
    // vector<bool> packs its elements into shared bytes, where neighbouring writes would race.
    std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
    std::vector<char> busy(static_cast<size_t>(parts), 0);
    const auto run = [&](int i, Executor &on) {
        try {
            read(i, on);
        } catch (const SqlError &e) {
            // Part 0 runs on the caller's connection, so a busy error there is a real failure and
            // is rethrown instead of asking for another read on that connection.
            if (i > 0 && _isBusy(e))
                busy[size_t(i)] = 1;
            else
                errors[size_t(i)] = std::current_exception();
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(parts - 1));
    const auto joinAll = [&] {
        for (std::thread &t : threads)
            t.join();
    };
    // What the read itself throws is already caught in run; the handlers here are for a connection
    // that fails to open.
    const auto partOnItsOwn = [&](int i) {
        try {
            PartConnection connection(file);
            run(i, *connection.executor);
        } catch (const SqlError &e) {
            if (_isBusy(e))
                busy[size_t(i)] = 1;
            else
                errors[size_t(i)] = std::current_exception();
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    };
    for (int i = 1; i < parts; ++i) {
        try {
            threads.emplace_back(partOnItsOwn, i);
        } catch (const std::system_error &) {
            // Joining is required before leaving: destroying a joinable std::thread ends the
            // program, and the parts use this function's locals by reference.
            joinAll(); // no thread to be had now: the parts started end, and the caller reads once
            return false;
        }
    }
    run(0, ex);
    joinAll();
    // Errors come before busy flags: if part 2 was busy and part 3 threw something else, the
    // caller gets part 3's exception, not false. With several errors the lowest part wins.
    for (const std::exception_ptr &e : errors) {
        if (e)
            std::rethrow_exception(e);
    }
    return std::none_of(busy.begin(), busy.end(), [](char b) { return b != 0; });
}

} // namespace sql
