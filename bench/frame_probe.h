#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>

// What a user sees as a frozen window: the longest time the window's thread stayed away from its event loop,
// measured as the longest gap between two ticks of a 1 ms timer on that thread. Made on the window's thread; it
// ticks whenever that thread's events are processed (an event loop, processEvents). The gap still open when
// read counts too, so work done synchronously since the last tick is not missed.
class FrameProbe
{
public:
    FrameProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
        restart();
    }

    // Forgets the gaps so far and starts from now.
    void restart()
    {
        m_longest = 0;
        m_longestAt = 0;
        m_since.start();
        m_started.start();
        m_tick.start();
    }

    // The longest gap so far, in ms.
    double longestMs() const { return std::max(m_longest, openGapMs()); }
    // When the longest gap ended, in ms since the start.
    double longestEndedAtMs() const { return m_longest >= openGapMs() ? m_longestAt : m_started.nsecsElapsed() / 1e6; }

    // Runs an event loop until `done` holds (checked at every tick) and gives the longest gap meanwhile.
    template <typename Done> double runUntil(Done done)
    {
        QEventLoop loop;
        const auto check = QObject::connect(&m_tick, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        if (!done())
            loop.exec();
        QObject::disconnect(check);
        return longestMs();
    }

private:
    double openGapMs() const { return double(m_since.nsecsElapsed()) / 1e6; }
    void tick()
    {
        const double gap = openGapMs();
        if (gap > m_longest) {
            m_longest = gap;
            m_longestAt = double(m_started.nsecsElapsed()) / 1e6;
        }
        m_since.restart();
    }

    QTimer m_tick;
    QElapsedTimer m_since;
    QElapsedTimer m_started;
    double m_longest = 0;
    double m_longestAt = 0;
};
