#pragma once

#include <memory>

namespace sql {

// Keeps a watched query alive; cancel() (or destroying the context) ends it. A screen holds one without
// knowing storage: the state it points to is the hub's own (data/sql/watch_hub.h).
class WatchHandle
{
public:
    struct State;
    WatchHandle() = default;
    explicit WatchHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    void cancel();
    bool isActive() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace sql
