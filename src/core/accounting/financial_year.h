#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// A period of local days carried as a half-open range [from, to): `to` is the first moment not included.
struct DateRange
{
    QDateTime from;
    QDateTime to;

    bool operator==(const DateRange &) const = default;
};

Q_DECLARE_METATYPE(DateRange)

// A financial year runs from 1 April of its start year, local midnight, to the next 1 April.
DateRange financialYearOf(const QDate &date);
DateRange financialYearStarting(int year);
// "FY 2024-25" for 2024; "FY 2099-00" for 2099.
QString financialYearLabel(int year);
// The start years offered by the year dialog on `today`, newest first: the next year down to eight years back.
QList<int> financialYearChoices(const QDate &today);
