/*
 * Checks the year that runs from April to March: the range around a date, its label and the list
 * of starting years offered. The dates sit on both sides of the turn, so a slip of one day shows.
 */
#include "core/accounting/financial_year.h"

#include <gtest/gtest.h>

namespace financial_year_test {

namespace {

QDateTime midnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

TEST(FinancialYear, YearOfADateTurnsOnTheFirstOfApril)
{
    const struct
    {
        QDate date;
        int startYear;
    } cases[] = {
        {QDate(2025, 3, 31), 2024}, {QDate(2025, 4, 1), 2025}, {QDate(2025, 1, 1), 2024},
        {QDate(2024, 12, 31), 2024}, {QDate(2024, 2, 29), 2023}, {QDate(2020, 4, 1), 2020},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const DateRange fy = financialYearOf(c.date);
        // The end is the next year's first midnight, not the last moment of 31 March.
        EXPECT_EQ(fy.from, midnight(c.startYear, 4, 1));
        EXPECT_EQ(fy.to, midnight(c.startYear + 1, 4, 1));
        EXPECT_EQ(fy, financialYearStarting(c.startYear));
    }
}

TEST(FinancialYear, Labels)
{
    // The closing year keeps two digits with the zero: 2099 closes in 2100 and gives 00.
    const std::pair<int, const char *> cases[] = {
        {2024, "FY 2024-25"}, {2025, "FY 2025-26"}, {2009, "FY 2009-10"}, {2099, "FY 2099-00"}, {1999, "FY 1999-00"},
    };
    for (const auto &[year, label] : cases)
        EXPECT_EQ(financialYearLabel(year), QString::fromLatin1(label)) << year;
}

TEST(FinancialYear, TheDialogOffersTenYearsNewestFirst)
{
    // May 2025 lies in the year starting 2025; the list begins one ahead, 2026 down to 2017.
    const QList<int> years = financialYearChoices(QDate(2025, 5, 15));
    ASSERT_EQ(years.size(), 10);
    EXPECT_EQ(years.front(), 2026);
    EXPECT_EQ(years.back(), 2017);
    EXPECT_EQ(financialYearChoices(QDate(2025, 3, 31)).front(), 2025);
}

} // namespace

} // namespace financial_year_test
