/*
 * Sorts amounts due into four buckets by age in whole days, measured back from a given moment, and
 * checks each bucket's label, sum and count. Three limits make the four buckets; the first test
 * covers the edges, the second which lists of limits are accepted.
 */
#include "core/reports/ageing.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

namespace {

QDateTime at(int y, int m, int d, int hh = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0));
}

} // namespace

TEST(AgeingBuckets, WholeDayAgesFallIntoTheFirstBucketTheyDoNotExceed)
{
    const QDateTime now = at(2025, 6, 1, 10);
    std::vector<AgeingRow> rows;
    // The amount is the age plus one, so each sum shows which rows it holds: ages 31 and 60 give
    // 32 + 61 = 93.
    for (int age : {0, 30, 31, 60, 61, 90, 91})
        rows.push_back({.date = now.addDays(-age), .due = double(age + 1)});
    rows.push_back({.date = now.addDays(-30).addSecs(-3600 * 23), .due = 1000}); // 30 days 23 hours: still 30
    const auto buckets = bucketizeAgeing(rows, {30, 60, 90}, now);
    ASSERT_EQ(buckets.size(), 4u);
    const std::vector<std::pair<QString, std::pair<double, int>>> expected{
        {"0-30 days", {1 + 31 + 1000, 3}}, {"31-60 days", {32 + 61, 2}}, {"61-90 days", {62 + 91, 2}}, {"90+ days", {92, 1}}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buckets[i].label, expected[i].first);
        EXPECT_DOUBLE_EQ(buckets[i].amount, expected[i].second.first) << i;
        EXPECT_EQ(buckets[i].count, expected[i].second.second) << i;
    }
}

TEST(AgeingBuckets, LimitsAndTheirFallback)
{
    const auto labels = [](std::vector<int> days) {
        QStringList out;
        for (const AgeingBucket &b : bucketizeAgeing({}, days, at(2025, 1, 1)))
            out << b.label + QString(" %1/%2").arg(b.amount).arg(b.count);
        return out.join(", ");
    };
    EXPECT_EQ(labels({15, 45, 90}), "0-15 days 0/0, 16-45 days 0/0, 46-90 days 0/0, 90+ days 0/0");
    // Any number of limits other than three gives the default 30, 60 and 90.
    EXPECT_EQ(labels({7, 14}), "0-30 days 0/0, 31-60 days 0/0, 61-90 days 0/0, 90+ days 0/0");
    EXPECT_EQ(labels({1, 2, 3, 4}), labels({}));
}
