#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// Helpers shared by the account and party ledgers, which read journal lines the same way.

// A journal line's reference: "Sale #104" and the like for the eight posting types, "Opening" for an entry
// without a voucher and for any other voucher (a production run).
QString ledgerReference(const std::optional<QString> &voucherType, std::optional<int64_t> number);

// Local date-times of many stored seconds. Converting each through the time-zone rules costs more than the
// rest of a row; within one local day of a single UTC offset the offset is reused, so only the first line of
// each day pays for it. The values are the same instants as sql::fromEpochSeconds gives.
class LocalTimes
{
public:
    QDateTime at(int64_t seconds);

private:
    int64_t m_start = 0;
    int64_t m_end = 0;
    int m_offset = 0;
};
