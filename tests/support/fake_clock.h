#pragma once

#include "core/platform/clock.h"

namespace testsupport {

// A clock that shows a set time and moves only when told.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2025, 4, 1), QTime(10, 15, 30, 123))) : m_now(std::move(start))
    {
    }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &time) { m_now = time; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace testsupport
