#pragma once

#include <QDateTime>

// The source of the current time. Services take one so tests can pin the time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The computer's own clock, in local time.
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// The time of a call, carried to the database worker: the caller's clock belongs to the caller's thread,
// so an async operation reads it once and hands the worker this fixed copy.
class CallTimeClock : public Clock
{
public:
    explicit CallTimeClock(QDateTime time) : m_time(std::move(time)) {}
    QDateTime now() const override { return m_time; }

private:
    QDateTime m_time;
};
