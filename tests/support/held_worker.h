#pragma once

#include "data/database/store/app_database.h"

#include <QFuture>

#include <chrono>
#include <future>

namespace testsupport {

// Keeps a database's worker busy with one job until `release` (or the end of the scope), as a long report read on
// a large book does: every read and write posted meanwhile waits behind it, in order.
class HeldWorker
{
public:
    explicit HeldWorker(AppDatabase &db) : m_released(m_go.get_future().share())
    {
        m_job = db.run([released = m_released](sql::Executor &) { released.wait_for(std::chrono::seconds(30)); });
    }
    ~HeldWorker() { release(); }
    HeldWorker(const HeldWorker &) = delete;
    HeldWorker &operator=(const HeldWorker &) = delete;

    void release()
    {
        if (m_holding) {
            m_holding = false;
            m_go.set_value();
        }
    }

private:
    std::promise<void> m_go;
    std::shared_future<void> m_released;
    QFuture<void> m_job;
    bool m_holding = true;
};

} // namespace testsupport
