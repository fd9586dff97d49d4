/*
 * Counts the age of open amounts and adds them up in four buckets. bucketizeAgeing joins the two
 * steps: agesInDays counts the ages in row order, and bucketizeAges pairs them with the rows by
 * index, so neither list may be sorted or filtered alone in between.
 */
#include "core/reports/ageing.h"

qint64 ageInDays(const QDateTime &date, const QDateTime &now)
{
    // The division drops the remainder, so 47 hours count as 1 day, and a date less than 24 hours
    // ahead counts as 0.
    return date.msecsTo(now) / (24LL * 3600 * 1000);
}

std::vector<AgeingBucket> bucketizeAgeing(const std::vector<AgeingRow> &rows, const std::vector<int> &bucketDays,
                                          const QDateTime &now)
{
    return bucketizeAges(rows, agesInDays(rows, now), bucketDays);
}

std::vector<qint64> agesInDays(const std::vector<AgeingRow> &rows, const QDateTime &now)
{
    // One moment in milliseconds for every row: the dates are compared as numbers, not converted each time.
    const qint64 at = now.toMSecsSinceEpoch();
    std::vector<qint64> ages;
    ages.reserve(rows.size());
    for (const AgeingRow &row : rows)
        ages.push_back((at - row.date.toMSecsSinceEpoch()) / (24LL * 3600 * 1000));
    return ages;
}

std::vector<AgeingBucket> bucketizeAges(const std::vector<AgeingRow> &rows, const std::vector<qint64> &ages,
                                        const std::vector<int> &bucketDays)
{
    const std::vector<int> d = bucketDays.size() == 3 ? bucketDays : std::vector<int>{30, 60, 90};
    std::vector<AgeingBucket> buckets{
        {QStringLiteral("0-%1 days").arg(d[0])},
        {QStringLiteral("%1-%2 days").arg(d[0] + 1).arg(d[1])},
        {QStringLiteral("%1-%2 days").arg(d[1] + 1).arg(d[2])},
        {QStringLiteral("%1+ days").arg(d[2])},
    };
    for (size_t i = 0; i < rows.size() && i < ages.size(); ++i) {
        const qint64 age = ages[i];
        // The first limit that is not exceeded wins: with 30, 60 and 90, age 30 falls in the first
        // bucket, 31 in the second and 91 in the last. Negative ages, from dates ahead of now,
        // land in the first.
        AgeingBucket &b = age <= d[0] ? buckets[0] : age <= d[1] ? buckets[1] : age <= d[2] ? buckets[2] : buckets[3];
        b.amount += rows[i].due;
        b.count += 1;
    }
    return buckets;
}
