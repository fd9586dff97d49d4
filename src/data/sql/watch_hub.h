#pragma once

#include "core/platform/watch_handle.h"
#include "data/sql/connection.h"
#include "data/sql/executor.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sql {

// A delete on `parent` also counts as a write of `kind` to `child` (a cascading or nulling key).
struct PropagationRule {
    std::string parent;
    std::string child;
    UpdateKind kind; // remove for ON DELETE CASCADE, update for ON DELETE SET NULL
    bool operator==(const PropagationRule &) const = default;
};

// What a watch handle points to: whether the query still runs, how to run it again and what it read; or, for a
// listener, which tables count and how it is told.
struct WatchHandle::State {
    std::atomic<bool> active{true};
    std::function<void(Executor &)> rerun;
    std::set<std::string> tables; // guarded by the hub's mutex
    bool scheduled = false;       // guarded by the hub's mutex
    bool ran = false;             // guarded by the hub's mutex: a first run has ended
    std::atomic<int64_t> lastRunNs{0};
    // A listener's: whether a written table counts, and the notice to its context (none for a watched query).
    std::function<bool(const std::string &)> counts;
    std::function<void()> notify;
    std::atomic<bool> told{false}; // a notice is on its way to the context
    // Lives on the context's thread; results are posted to it and only there is the context looked at.
    std::shared_ptr<QObject> relay;
};

// The registry of watched queries of one connection. A watched query is any read function over the
// executor; the tables it read are learnt each time it runs. After every committed write the hub re-runs,
// once however many writes came in between, each query that read a written table, and delivers the new
// result to the query's context object on that object's thread. Nothing is delivered after close.
class WatchHub : public UpdateSink
{
public:
    explicit WatchHub(Connection &connection) : m_connection(connection) {}

    void setPropagationRules(std::vector<PropagationRule> rules);
    const std::vector<PropagationRule> &propagationRules() const { return m_rules; }
    // Every table a set of writes reaches, following the delete rules until nothing new is reached.
    std::set<std::string> affectedTables(const std::set<TableUpdate> &updates) const;

    // Tells `context`, on its thread, after every committed write through this connection to a table `counts`
    // accepts, and after every commit by another connection (whose tables are not known here). Notices that come
    // while the context has still to hear the last one are told once.
    WatchHandle listen(QObject *context, std::function<bool(const std::string &table)> counts,
                       std::function<void()> onChange);

    template <class T>
    WatchHandle watch(QObject *context, std::function<T(Executor &)> query, std::function<void(const T &)> onResult,
                      std::function<void(std::exception_ptr)> onError = {})
    {
        auto state = std::make_shared<WatchHandle::State>();
        std::weak_ptr<WatchHandle::State> weak = state;
        // The worker never reads the context: whether it is still there is asked on its own thread, when a
        // result arrives, so a context destroyed meanwhile is never touched.
        if (context) {
            state->relay = std::shared_ptr<QObject>(new QObject, [](QObject *relay) { relay->deleteLater(); });
            state->relay->moveToThread(context->thread());
        }
        QPointer<QObject> target(context);
        state->rerun = [this, weak, target, query = std::move(query), onResult = std::move(onResult),
                        onError = std::move(onError)](Executor &ex) {
            auto self = weak.lock();
            if (!self || !self->active || !self->relay)
                return;
            try {
                ex.startReadTracking();
                T result = query(ex);
                setTables(*self, ex.stopReadTracking());
                QMetaObject::invokeMethod(
                    self->relay.get(),
                    [weak, target, onResult, result = std::move(result)] {
                        auto s = weak.lock();
                        if (s && s->active && target)
                            onResult(result);
                    },
                    Qt::QueuedConnection);
            } catch (...) {
                setTables(*self, ex.stopReadTracking());
                if (onError) {
                    auto error = std::current_exception();
                    QMetaObject::invokeMethod(
                        self->relay.get(),
                        [weak, target, onError, error] {
                            auto s = weak.lock();
                            if (s && s->active && target)
                                onError(error);
                        },
                        Qt::QueuedConnection);
                }
            }
        };
        endWithContext(context, state);
        add(state);
        return WatchHandle(state);
    }

    void tablesUpdated(const std::set<TableUpdate> &updates) override;
    // Another connection committed to the file, writing what tables no one here knows: every watched query runs
    // again.
    void refreshAll();
    void close();
    size_t activeCount() const;

private:
    void add(const std::shared_ptr<WatchHandle::State> &state);
    // Posts the query's run: its first in the order of the jobs, a run again after a commit before them.
    void schedule(const std::shared_ptr<WatchHandle::State> &state);
    static void endWithContext(QObject *context, const std::shared_ptr<WatchHandle::State> &state);
    // Schedules every live query for which `due` holds (called under the hub's mutex).
    void scheduleWhere(const std::function<bool(const WatchHandle::State &)> &due);
    void setTables(WatchHandle::State &state, std::set<std::string> tables);

    Connection &m_connection;
    std::vector<PropagationRule> m_rules;
    mutable std::mutex m_mutex;
    std::vector<std::weak_ptr<WatchHandle::State>> m_entries;
    bool m_closed = false;
};

} // namespace sql
