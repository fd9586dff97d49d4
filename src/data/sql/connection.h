#pragma once

#include "data/sql/executor.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace sql {

class WatchHub;

// What an opening found: the stored version (none for a new file) and the version it stamps.
struct OpeningDetails {
    std::optional<int> versionBefore;
    int versionNow = 0;
    bool wasCreated() const { return !versionBefore.has_value(); }
};

// A file whose stored schema version is above the one this program writes: it was saved by a newer
// version of the program, whose data this one could damage. The opening stops before anything is written.
class NewerFileVersion : public SqlError
{
public:
    static constexpr const char *kMessage =
        "This company file was saved by a newer version of Varnelo. Open it with that version; nothing in the "
        "file was changed.";
    NewerFileVersion(int stored, int supported);
    int storedVersion() const { return m_stored; }
    const char *what() const noexcept override { return kMessage; }

private:
    int m_stored;
};

// The three steps a database object gives its connection for the opening.
struct OpeningStrategy {
    int schemaVersion = 1;
    std::function<void(Executor &)> onCreate;
    std::function<void(Executor &, int from, int to)> onUpgrade;
    std::function<void(Executor &, const OpeningDetails &)> beforeOpen;
};

// One SQLite connection and the worker thread that owns it. Jobs run one at a time, in the order posted,
// except that a watched query's run again after a commit (postRefresh) goes before the jobs still waiting.
// The file is opened by the first job: folder and file are created when missing, then the
// schema is created or upgraded and the version stamped. A failed opening is remembered and every
// later job fails with the same error.
class Connection
{
public:
    explicit Connection(QString path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &path() const { return m_path; }
    void setOpeningStrategy(OpeningStrategy strategy);
    WatchHub &watchHub() { return *m_hub; }

    struct Job {
        std::function<void(Executor &)> run;
        std::function<void(std::exception_ptr)> fail;
    };
    void post(Job job);
    // Posts a watched query's new run after a commit. Such runs go before the jobs waiting in the queue, cheapest
    // first by what `expectedNs` says (the run's cost the time before): a list that reads in a few milliseconds
    // shows another window's save without waiting behind a report that reads for seconds.
    void postRefresh(Job job, int64_t expectedNs);

    // Runs f(Executor&) on the worker; the future carries its result or its exception.
    template <class F, class T = std::invoke_result_t<F, Executor &>> QFuture<T> run(F f)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post({[promise, f = std::move(f)](Executor &ex) mutable {
                  try {
                      if constexpr (std::is_void_v<T>)
                          f(ex);
                      else
                          promise->addResult(f(ex));
                  } catch (...) {
                      promise->setException(std::current_exception());
                  }
                  promise->finish();
              },
              [promise](std::exception_ptr error) {
                  promise->setException(error);
                  promise->finish();
              }});
        return future;
    }

    // Runs f(Executor&) on the worker and waits for it; called on the worker itself it runs inline.
    template <class F, class T = std::invoke_result_t<F, Executor &>> T runSync(F f)
    {
        if (std::this_thread::get_id() == m_workerId && m_executor)
            return f(*m_executor);
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> future = promise->get_future();
        post({[promise, &f](Executor &ex) {
                  try {
                      if constexpr (std::is_void_v<T>) {
                          f(ex);
                          promise->set_value();
                      } else {
                          promise->set_value(f(ex));
                      }
                  } catch (...) {
                      promise->set_exception(std::current_exception());
                  }
              },
              [promise](std::exception_ptr error) { promise->set_exception(error); }});
        return future.get();
    }

    // Ends the watchers, then the worker and its SQLite connection. Jobs still queued fail.
    void close();
    bool isClosed() const;

    // Test hook: sees every statement the worker runs, the opening's included.
    void setStatementObserver(std::function<void(const std::string &)> observer);
    // Test hook: how long the connection waits for another connection's lock (5 s unless set before the first
    // statement).
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // How often, while anything is watched, the worker asks the file whether another connection (another window,
    // another program) has committed to it since; when one has, every watched query runs again. It asks between
    // jobs and, inside a long job, between its statements. 1000 ms unless set; 0 never asks.
    void setOutsideCommitPoll(int milliseconds) { m_pollMs = milliseconds; }
    // Test hook: asks the file at once, on the worker after the jobs already posted, as the next due look would.
    QFuture<void> lookForOutsideCommit();

private:
    void workerLoop();
    void openOnWorker();
    // Whether the file is to be asked now about other connections' commits: it is open and something is watched.
    bool polling() const;
    // Asks the file when a look is due (and then sets the next one), and runs every watched query again when
    // another connection has committed since the last look.
    void lookWhenDue();
    // Whether another connection has committed to the file since the last look; a look the file's lock
    // refuses at once counts as none (the next one sees it).
    bool outsideCommit();

    QString m_path;
    std::optional<OpeningStrategy> m_strategy; // none: a plain connection that changes no schema
    std::unique_ptr<WatchHub> m_hub;
    std::function<void(const std::string &)> m_observer;
    int m_busyTimeoutMs;
    std::atomic<int> m_pollMs;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::pair<int64_t, Job>> m_refreshes; // watched queries' new runs, with their expected cost
    bool m_stopping = false;
    bool m_closed = false;
    std::thread m_thread;
    std::thread::id m_workerId;

    // Worker-side state.
    ::sqlite3 *m_db = nullptr;
    std::unique_ptr<Executor> m_executor;
    bool m_openAttempted = false;
    std::exception_ptr m_openError;
    ::sqlite3_stmt *m_dataVersion = nullptr;
    int64_t m_seenVersion = -1;
    std::chrono::steady_clock::time_point m_nextLook{};
};

} // namespace sql
