#pragma once

#include "data/sql/column.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>

// Local date-times of many stored seconds read in date order. Converting each through the time-zone rules
// costs more than the rest of a row; within one local day of a single UTC offset the offset is reused, so only
// the first row of each day pays for it. The values are the same instants as sql::fromEpochSeconds gives.
class LocalTimes
{
public:
    QDateTime at(int64_t seconds)
    {
        if (seconds < m_start || seconds >= m_end) {
            const QDateTime local = sql::fromEpochSeconds(seconds);
            m_offset = local.offsetFromUtc();
            const QDate day = local.date();
            const QDateTime start = day.startOfDay(), next = day.addDays(1).startOfDay();
            if (start.offsetFromUtc() == m_offset && next.addSecs(-1).offsetFromUtc() == m_offset) {
                m_start = start.toSecsSinceEpoch();
                m_end = next.toSecsSinceEpoch();
            } else {
                m_start = m_end = 0; // a day with a change of offset: no reuse
                return local;
            }
        }
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, m_offset);
    }

private:
    int64_t m_start = 0;
    int64_t m_end = 0;
    int m_offset = 0;
};
