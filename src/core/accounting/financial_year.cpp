/*
 * Turns dates and start years into April-to-April ranges, labels and a list of choices; every
 * range comes from financialYearStarting, which sets both bounds.
 */
#include "core/accounting/financial_year.h"

#include <QList>

DateRange financialYearOf(const QDate &date)
{
    // 31 March 2025 gives start year 2024; 1 April 2025 gives 2025.
    return financialYearStarting(date.month() >= 4 ? date.year() : date.year() - 1);
}

DateRange financialYearStarting(int year)
{
    return {QDateTime(QDate(year, 4, 1), QTime(0, 0)), QDateTime(QDate(year + 1, 4, 1), QTime(0, 0))};
}

QString financialYearLabel(int year)
{
    return QStringLiteral("FY ") + QString::number(year) + QLatin1Char('-') + QString::number(year + 1).mid(2);
}

QList<int> financialYearChoices(const QDate &today)
{
    const int y = financialYearOf(today).from.date().year();
    QList<int> years;
    for (int year = y + 1; year >= y - 8; --year)
        years.append(year);
    return years;
}
