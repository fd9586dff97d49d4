#pragma once

#include <QObject>

#include <atomic>
#include <functional>

// How far the opening of a company file has got with rebuilding the program's derived tables (the day totals, the
// items' sales and stock by day, the day-book search index) when they are missing or stale. The worker reports; a window
// reads the value and hears every change on its own thread (the signal crosses threads queued).
class RebuildProgress : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // 0 to 100 while a rebuild runs or after it ended; -1 when the opening rebuilt nothing (yet).
    int percent() const { return m_percent.load(); }
    // Called on the worker: stores the value, emits changed, then tells the test observer.
    void report(int percent);

    // Test hook: sees every report on the worker once it is announced (it may hold the worker there).
    static void setObserver(std::function<void(int percent)> observer);

signals:
    void changed(int percent);

private:
    std::atomic<int> m_percent{-1};
};
