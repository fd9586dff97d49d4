#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// The ageing of what parties owe or are owed: its rows as the books give them, and their buckets by age.

// One unpaid sale or purchase (or another voucher that raised what is owed on the schedule's side), or a
// party's opening balance on that side (voucher 0, reference "Opening balance", dated as the party's ledger dates
// its opening: the date of its opening entry).
struct AgeingRow
{
    int64_t voucherId = 0;
    int64_t partyId = 0;
    QString partyName;
    QString reference; // the document number when stored and not empty, else "#" and the number
    QDateTime date;
    double due = 0; // what is still open once the party's credits are applied oldest first; above 0.005
    bool operator==(const AgeingRow &) const = default;
};

// One age bucket: "0-30 days", "31-60 days", "61-90 days", "90+ days" with the default limits.
struct AgeingBucket
{
    QString label;
    double amount = 0;
    int count = 0;
    bool operator==(const AgeingBucket &) const = default;
};

// Whole 24-hour periods from `date` to `now`.
qint64 ageInDays(const QDateTime &date, const QDateTime &now);

// Four buckets, youngest first, by whole 24-hour ages at `now`: age ≤ d0, ≤ d1, ≤ d2, above d2. A list of
// limits without exactly three entries counts as 30, 60, 90.
std::vector<AgeingBucket> bucketizeAgeing(const std::vector<AgeingRow> &rows, const std::vector<int> &bucketDays,
                                          const QDateTime &now);
// The same with each row's age counted already (`ages[i]` whole days for `rows[i]`): a schedule of tens of
// thousands of bills is bucketed again for new limits without counting a date.
std::vector<AgeingBucket> bucketizeAges(const std::vector<AgeingRow> &rows, const std::vector<qint64> &ages,
                                        const std::vector<int> &bucketDays);
// Every row's age at `now` (ageInDays), in the rows' order.
std::vector<qint64> agesInDays(const std::vector<AgeingRow> &rows, const QDateTime &now);
