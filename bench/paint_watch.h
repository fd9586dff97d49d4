#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <functional>
#include <utility>

// When a widget of a `Screen` was first painted since the watch was armed, in ns of `clock` (0 until then): what
// a user sees as the screen shown. With `ready`, only a paint while it holds counts (the screen painted once its
// rows are in).
template <class Screen> class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QElapsedTimer &clock, std::function<bool()> ready = {})
        : m_clock(clock), m_ready(std::move(ready))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void arm(std::function<bool()> ready = {})
    {
        m_ready = std::move(ready);
        at = 0;
    }
    qint64 at = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (at == 0 && event->type() == QEvent::Paint && (!m_ready || m_ready())) {
            for (QObject *o = watched; o; o = o->parent())
                if (qobject_cast<Screen *>(o)) {
                    at = m_clock.nsecsElapsed();
                    break;
                }
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    std::function<bool()> m_ready;
};
