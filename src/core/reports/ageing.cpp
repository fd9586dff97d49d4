#include "core/reports/ageing.h"

qint64 ageInDays(const QDateTime &date, const QDateTime &now)
{
    return date.msecsTo(now) / (24LL * 3600 * 1000);
}

std::vector<AgeingBucket> bucketizeAgeing(const std::vector<AgeingRow> &rows,
                                                      const std::vector<int> &bucketDays, const QDateTime &now)
{
    const std::vector<int> d = bucketDays.size() == 3 ? bucketDays : std::vector<int>{30, 60, 90};
    std::vector<AgeingBucket> buckets{
        {QStringLiteral("0-%1 days").arg(d[0])},
        {QStringLiteral("%1-%2 days").arg(d[0] + 1).arg(d[1])},
        {QStringLiteral("%1-%2 days").arg(d[1] + 1).arg(d[2])},
        {QStringLiteral("%1+ days").arg(d[2])},
    };
    for (const AgeingRow &row : rows) {
        const qint64 age = ageInDays(row.date, now);
        AgeingBucket &b = age <= d[0] ? buckets[0] : age <= d[1] ? buckets[1] : age <= d[2] ? buckets[2] : buckets[3];
        b.amount += row.due;
        b.count += 1;
    }
    return buckets;
}
