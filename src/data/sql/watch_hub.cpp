/*
 * Decides which watches a database change concerns and wakes them. An update first grows into the
 * set of tables it reaches through the propagation rules; live watches are tested against that
 * set, and the chosen ones either post a rerun to the connection or send a notice to their
 * listener's thread. The hub holds its watches weakly, so being registered does not keep one
 * alive. m_mutex guards the entries, the closed flag and the watches' table sets and schedule
 * marks.
 */
#include "data/sql/watch_hub.h"

#include <QElapsedTimer>

#include <algorithm>

namespace sql {

// Only clears the flag; the entry leaves the hub at the next sweep in scheduleWhere().
void WatchHandle::cancel()
{
    if (m_state)
        m_state->active = false;
}

bool WatchHandle::isActive() const { return m_state && m_state->active; }

void WatchHub::setPropagationRules(std::vector<PropagationRule> rules) { m_rules = std::move(rules); }

// Only deletions travel along the rules. If deleting from a removes rows of b, and deleting from b
// updates c, a deletion in a yields a, b and c, while an insert into a yields a alone.
std::set<std::string> WatchHub::affectedTables(const std::set<TableUpdate> &updates) const
{
    std::set<std::string> tables;
    std::vector<std::string> deleted;
    for (const auto &u : updates) {
        tables.insert(u.table);
        if (u.kind == UpdateKind::remove)
            deleted.push_back(u.table);
    }
    std::set<std::pair<std::string, std::string>> followed;
    while (!deleted.empty()) {
        const std::string parent = deleted.back();
        deleted.pop_back();
        for (const auto &rule : m_rules) {
            // Each parent and child pair is followed once, so rules that form a cycle still come
            // to an end.
            if (rule.parent != parent || !followed.insert({rule.parent, rule.child}).second)
                continue;
            tables.insert(rule.child);
            if (rule.kind == UpdateKind::remove)
                deleted.push_back(rule.child);
        }
    }
    return tables;
}

void WatchHub::add(const std::shared_ptr<WatchHandle::State> &state)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_entries.push_back(state);
    }
    // A query watch gets its first run at once, while a listener waits for a change. The lock is
    // released by now because schedule() takes it again.
    if (!state->notify)
        schedule(state);
}

void WatchHub::endWithContext(QObject *context, const std::shared_ptr<WatchHandle::State> &state)
{
    if (!context)
        return;
    // A weak pointer keeps the signal connection from holding the watch alive as long as the
    // context lives.
    std::weak_ptr<WatchHandle::State> weak = state;
    QObject::connect(context, &QObject::destroyed, [weak] {
        if (auto s = weak.lock())
            s->active = false;
    });
}

WatchHandle WatchHub::listen(QObject *context, std::function<bool(const std::string &)> counts,
                             std::function<void()> onChange)
{
    auto state = std::make_shared<WatchHandle::State>();
    std::weak_ptr<WatchHandle::State> weak = state;
    // The last owner may let go on any thread, so the relay is destroyed through deleteLater() on
    // the thread it lives in.
    state->relay = std::shared_ptr<QObject>(new QObject, [](QObject *relay) { relay->deleteLater(); });
    state->relay->moveToThread(context->thread());
    state->counts = std::move(counts);
    QPointer<QObject> target(context);
    // The state owns this function, so capturing the state strongly would form a cycle that is
    // never freed.
    state->notify = [weak, target, onChange = std::move(onChange)] {
        auto self = weak.lock();
        // Of several changes before the listener's thread gets to run, only the first queues a
        // call.
        if (!self || !self->active || self->told.exchange(true))
            return;
        QMetaObject::invokeMethod(
            self->relay.get(),
            [weak, target, onChange] {
                auto s = weak.lock();
                if (!s)
                    return;
                // Cleared before onChange(), so a change during the callback queues another call.
                s->told = false;
                if (s->active && target)
                    onChange();
            },
            Qt::QueuedConnection);
    };
    endWithContext(context, state);
    add(state);
    return WatchHandle(state);
}

void WatchHub::schedule(const std::shared_ptr<WatchHandle::State> &state)
{
    bool again = false;
    {
        std::lock_guard lock(m_mutex);
        // One waiting job is enough, since it will read the newest data when it runs.
        if (state->scheduled || m_closed)
            return;
        state->scheduled = true;
        again = state->ran;
    }
    std::weak_ptr<WatchHandle::State> weak = state;
    Connection::Job job{[this, weak](Executor &ex) {
                            auto s = weak.lock();
                            if (!s)
                                return;
                            {
                                std::lock_guard lock(m_mutex);
                                // Cleared before the rerun, so a change that arrives while the
                                // query runs schedules a further one.
                                s->scheduled = false;
                                if (m_closed)
                                    return;
                            }
                            QElapsedTimer timer;
                            timer.start();
                            s->rerun(ex);
                            s->lastRunNs = timer.nsecsElapsed();
                            std::lock_guard lock(m_mutex);
                            s->ran = true;
                        },
                        [this, weak](std::exception_ptr) {
                            if (auto s = weak.lock()) {
                                std::lock_guard lock(m_mutex);
                                s->scheduled = false;
                            }
                        }};
    // The first run is posted normally; later ones go as refreshes together with the duration of
    // the last run.
    if (again)
        m_connection.postRefresh(std::move(job), state->lastRunNs);
    else
        m_connection.post(std::move(job));
}

void WatchHub::setTables(WatchHandle::State &state, std::set<std::string> tables)
{
    std::lock_guard lock(m_mutex);
    state.tables = std::move(tables);
}

void WatchHub::tablesUpdated(const std::set<TableUpdate> &updates)
{
    const std::set<std::string> tables = affectedTables(updates);
    scheduleWhere([&](const WatchHandle::State &s) {
        // Listeners decide by their own predicate, query watches by their recorded tables. The
        // predicate runs under the hub's lock, so it must not call back into the hub.
        if (s.counts)
            return std::any_of(tables.begin(), tables.end(), [&](const auto &t) { return s.counts(t); });
        return std::any_of(s.tables.begin(), s.tables.end(), [&](const auto &t) { return tables.count(t); });
    });
}

void WatchHub::refreshAll()
{
    scheduleWhere([](const WatchHandle::State &) { return true; });
}

void WatchHub::scheduleWhere(const std::function<bool(const WatchHandle::State &)> &due)
{
    std::vector<std::shared_ptr<WatchHandle::State>> chosen;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        std::erase_if(m_entries, [](const auto &weak) {
            auto s = weak.lock();
            return !s || !s->active;
        });
        for (const auto &weak : m_entries) {
            auto s = weak.lock();
            if (s && due(*s))
                chosen.push_back(s);
        }
    }
    // Runs after the lock is released, since schedule() locks again; the strong pointers keep the
    // chosen watches alive meanwhile.
    for (const auto &s : chosen) {
        if (s->notify)
            s->notify();
        else
            schedule(s);
    }
}

// Final: later add() and schedule() calls do nothing, and a job already posted returns before its
// rerun.
void WatchHub::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    for (const auto &weak : m_entries)
        if (auto s = weak.lock())
            s->active = false;
    m_entries.clear();
}

size_t WatchHub::activeCount() const
{
    std::lock_guard lock(m_mutex);
    return std::count_if(m_entries.begin(), m_entries.end(), [](const auto &weak) {
        auto s = weak.lock();
        return s && s->active;
    });
}

} // namespace sql
