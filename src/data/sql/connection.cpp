#include "data/sql/connection.h"

#include "data/sql/watch_hub.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

#include <sqlite3.h>

namespace sql {

namespace {

// Another window may hold a write lock on the same company for a moment.
constexpr int kBusyTimeoutMs = 5000;
// Another window's save shows in this one within about this long.
constexpr int kOutsideCommitPollMs = 1000;

std::exception_ptr _closedError()
{
    return std::make_exception_ptr(SqlError(SQLITE_MISUSE, "The database connection is closed"));
}

} // namespace

NewerFileVersion::NewerFileVersion(int stored, int supported)
    : SqlError(SQLITE_CANTOPEN,
               "schema version " + std::to_string(stored) + " is newer than " + std::to_string(supported)),
      m_stored(stored)
{
}

Connection::Connection(QString path)
    : m_path(std::move(path)), m_hub(std::make_unique<WatchHub>(*this)), m_busyTimeoutMs(kBusyTimeoutMs),
      m_pollMs(kOutsideCommitPollMs)
{
    m_thread = std::thread([this] { workerLoop(); });
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_workerId != std::thread::id(); });
}

Connection::~Connection() { close(); }

void Connection::setOpeningStrategy(OpeningStrategy strategy) { m_strategy = std::move(strategy); }

void Connection::setStatementObserver(std::function<void(const std::string &)> observer)
{
    m_observer = std::move(observer);
}

void Connection::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_all();
            return;
        }
    }
    if (job.fail)
        job.fail(_closedError());
}

void Connection::postRefresh(Job job, int64_t expectedNs)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_refreshes.emplace_back(expectedNs, std::move(job));
            m_wake.notify_all();
            return;
        }
    }
    if (job.fail)
        job.fail(_closedError());
}

QFuture<void> Connection::lookForOutsideCommit()
{
    return run([this](Executor &) {
        if (outsideCommit())
            m_hub->refreshAll();
    });
}

bool Connection::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void Connection::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
    }
    m_hub->close();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool Connection::polling() const
{
    return m_pollMs > 0 && m_executor && !m_openError && m_hub->activeCount() > 0;
}

void Connection::lookWhenDue()
{
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextLook || !polling())
        return;
    m_nextLook = now + std::chrono::milliseconds(int(m_pollMs));
    if (outsideCommit())
        m_hub->refreshAll();
}

void Connection::workerLoop()
{
    {
        std::lock_guard lock(m_mutex);
        m_workerId = std::this_thread::get_id();
        m_wake.notify_all();
    }
    for (;;) {
        // The file is asked only once it is open, and only while a watched query would run again; a long job asks
        // between its statements too (the executor's hook), so another window's save is not kept waiting by it.
        lookWhenDue();
        const bool asking = polling();
        Job job;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [this] { return m_stopping || !m_jobs.empty() || !m_refreshes.empty(); };
            if (!asking)
                m_wake.wait(lock, ready);
            else if (!m_wake.wait_until(lock, m_nextLook, ready))
                continue;
            if (!m_refreshes.empty()) {
                const auto cheapest = std::min_element(m_refreshes.begin(), m_refreshes.end(),
                                                       [](const auto &a, const auto &b) { return a.first < b.first; });
                job = std::move(cheapest->second);
                m_refreshes.erase(cheapest);
            } else if (!m_jobs.empty()) {
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            } else {
                break;
            }
            if (m_stopping) {
                lock.unlock();
                if (job.fail)
                    job.fail(_closedError());
                continue;
            }
        }
        if (!m_openAttempted) {
            m_openAttempted = true;
            try {
                openOnWorker();
            } catch (...) {
                m_openError = std::current_exception();
            }
            // What this connection has seen so far: only commits after the opening count as another's.
            if (!m_openError) {
                outsideCommit();
                m_executor->setBetweenStatements([this] { lookWhenDue(); });
            }
        }
        if (m_openError) {
            if (job.fail)
                job.fail(m_openError);
            continue;
        }
        try {
            job.run(*m_executor);
        } catch (...) {
            // Jobs report their own failures; a stray exception must not end the worker.
            if (m_executor->transactionDepth() > 0)
                m_executor->rollback();
        }
    }
    sqlite3_finalize(m_dataVersion);
    m_dataVersion = nullptr;
    m_executor.reset();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool Connection::outsideCommit()
{
    // Between jobs no transaction is open; inside one the file cannot change under this connection.
    if (!m_db || !m_executor || m_executor->transactionDepth() > 0)
        return false;
    if (!m_dataVersion && sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &m_dataVersion, nullptr) != SQLITE_OK)
        return false;
    // SQLite's own counter of commits by other connections: a shared lock and a look at the file's header. A
    // writer in the middle of its commit is not waited for.
    sqlite3_busy_timeout(m_db, 0);
    const bool read = sqlite3_step(m_dataVersion) == SQLITE_ROW;
    const int64_t version = read ? sqlite3_column_int64(m_dataVersion, 0) : m_seenVersion;
    sqlite3_reset(m_dataVersion);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    const bool changed = m_seenVersion >= 0 && version != m_seenVersion;
    m_seenVersion = version;
    return changed;
}

void Connection::openOnWorker()
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        throw SqlError(SQLITE_CANTOPEN, "Could not create the folder " + info.absolutePath().toStdString());

    const QByteArray file = QFile::encodeName(m_path);
    sqlite3 *db = nullptr;
    // Only this worker thread ever uses the connection, so SQLite's own locking of it is dropped (every
    // column read took the connection's mutex).
    const int rc =
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqlError(rc, message + ": " + m_path.toStdString());
    }
    m_db = db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // Files restored or adopted from elsewhere carry a schema we did not write.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);

    m_executor = std::make_unique<Executor>(db, m_hub.get());
    if (m_observer)
        m_executor->setStatementObserver(m_observer);
    Executor &ex = *m_executor;

    if (!m_strategy)
        return;
    const OpeningStrategy &strategy = *m_strategy;
    const auto storedVersion = [&] { return static_cast<int>(std::get<int64_t>(ex.scalar("PRAGMA user_version;"))); };
    const int target = strategy.schemaVersion;
    const std::string stamp = "PRAGMA user_version = " + std::to_string(target) + ";";
    int stored = storedVersion();
    // Checked before any statement that writes: stamping such a file back down would let this program's
    // steps loose on tables it does not know.
    if (stored > target)
        throw NewerFileVersion(stored, target);
    bool created = false;
    if (stored == 0) {
        // The whole schema and its version stamp are one transaction: a crash or failure part-way leaves an
        // empty file that the next opening creates afresh. The version is read again under the write lock in
        // case another process created the file meanwhile.
        Transaction txn(ex);
        stored = storedVersion();
        if (stored == 0) {
            if (strategy.onCreate)
                strategy.onCreate(ex);
            ex.execute(stamp);
            created = true;
        }
        txn.commit();
    }
    const OpeningDetails details{created ? std::nullopt : std::optional<int>(stored), target};
    // Upgrades keep their own resumable steps, each committed as it runs.
    if (!created && stored != target && strategy.onUpgrade)
        strategy.onUpgrade(ex, stored, target);
    if (strategy.beforeOpen)
        strategy.beforeOpen(ex, details);
    if (!created && stored != target)
        ex.execute(stamp);
}

} // namespace sql
