#pragma once

#include "data/sql/column.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

// Local date-times of many stored seconds read in date order. Converting each through the time-zone rules
// costs more than the rest of a row; within one local day of a single UTC offset the offset is reused, so only
// the first row of each day pays for it. The values are the same instants as sql::fromEpochSeconds gives.
class LocalTimes
{
public:
    QDateTime at(int64_t seconds)
    {
        if (seconds < m_start || seconds >= m_end) {
            // A day seen before (rows read out of date order, party by party, come back to the same days).
            const auto seen = m_days.upper_bound(seconds);
            if (seen != m_days.begin() && seconds < std::prev(seen)->second.first) {
                const auto &[start, day] = *std::prev(seen);
                m_start = start;
                m_end = day.first;
                m_offset = day.second;
                return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, m_offset);
            }
            const QDateTime local = sql::fromEpochSeconds(seconds);
            m_offset = local.offsetFromUtc();
            const QDate day = local.date();
            const QDateTime start = day.startOfDay(), next = day.addDays(1).startOfDay();
            if (start.offsetFromUtc() == m_offset && next.addSecs(-1).offsetFromUtc() == m_offset) {
                m_start = start.toSecsSinceEpoch();
                m_end = next.toSecsSinceEpoch();
                m_days[m_start] = {m_end, m_offset};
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
    std::map<int64_t, std::pair<int64_t, int>> m_days; // day start → (next day's start, offset)
};
