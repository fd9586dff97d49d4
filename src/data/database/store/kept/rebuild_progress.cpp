/*
 * Publishes rebuild progress through an atomic value, a signal and one process-wide observer.
 */
#include "data/database/store/kept/rebuild_progress.h"

#include <mutex>

namespace {

std::mutex g_observerMutex;
std::function<void(int)> g_observer;

} // namespace

void RebuildProgress::setObserver(std::function<void(int)> observer)
{
    const std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observer = std::move(observer);
}

void RebuildProgress::report(int percent)
{
    m_percent.store(percent);
    emit changed(percent);
    // Called from a copy outside the lock, so an observer may itself call setObserver without
    // deadlocking.
    std::function<void(int)> observer;
    {
        const std::lock_guard<std::mutex> lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(percent);
}
