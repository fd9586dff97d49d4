/*
 * Checks the text helpers for amounts, dates, quantities, initials, names and quoted values,
 * mostly through tables of input and expected output. Each helper is called on its own, with no
 * state shared between cases.
 */
#include "core/format/format.h"

#include <gtest/gtest.h>

namespace format_test {

TEST(Format, InrUsesIndianGroupingAndASignBeforeTheRupee)
{
    // The last three digits form one group and those before them go in pairs, so 1234567.891
    // becomes 12,34,567.89. Rounding comes before the sign is decided: -0.004 rounds to zero and
    // loses its minus.
    const struct {
        double amount;
        const char *expected;
    } cases[] = {
        {1234567.891, "₹12,34,567.89"}, {0, "₹0.00"},       {-500, "-₹500.00"},          {100000, "₹1,00,000.00"},
        {99.999, "₹100.00"},            {0.005, "₹0.01"},   {-0.004, "₹0.00"},           {123, "₹123.00"},
        {-1234567.5, "-₹12,34,567.50"}, {1000, "₹1,000.00"}, {123456789.0, "₹12,34,56,789.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inr(c.amount), QString::fromUtf8(c.expected)) << c.amount;
}

TEST(Format, DmyQtyAndInitial)
{
    EXPECT_EQ(dmy(QDate(2026, 1, 1)), "01 Jan 2026");
    EXPECT_EQ(dmy(QDateTime(QDate(2025, 4, 5), QTime(23, 59))), "05 Apr 2025");
    EXPECT_EQ(dmy(QDate(2025, 12, 31)), "31 Dec 2025");

    // Quantities group by threes, unlike inr, and keep at most three decimals without trailing
    // zeros, so 0.0004 becomes 0 and 2.10 becomes 2.1.
    const struct {
        double value;
        const char *expected;
    } quantities[] = {{2, "2"},          {1234.5, "1,234.5"}, {0.125, "0.125"}, {-3.25, "-3.25"},
                      {1234567, "1,234,567"}, {0.0004, "0"}, {-0.0004, "0"},   {2.10, "2.1"}};
    for (const auto &c : quantities)
        EXPECT_EQ(qty(c.value), c.expected) << c.value;

    EXPECT_EQ(initial("   "), "?");
    EXPECT_EQ(initial(""), "?");
    EXPECT_EQ(initial("zenith traders"), "Z");
    EXPECT_EQ(initial("  élan"), "É");
}

TEST(Format, CleanNameDropsControlAndFormatCharacters)
{
    // Tabs, line breaks and no-break spaces count as blanks, and a run of them shrinks to one
    // space. Other control characters and invisible format characters go without leaving a gap.
    // Markup is kept as typed.
    const struct
    {
        const char16_t *typed;
        const char16_t *stored;
    } cases[] = {
        {u"  Gupta & Sons  ", u"Gupta & Sons"},
        {u"Gupta\nSons", u"Gupta Sons"},
        {u"Gupta\tand\r\nSons", u"Gupta and Sons"},
        {u"Be\u0007ll", u"Bell"},
        {u"Zero\u200bWidth", u"ZeroWidth"},
        {u"\u202eesreveR", u"esreveR"},
        {u"a\u2066b\u2069c", u"abc"},
        {u"Many    spaces", u"Many spaces"},
        {u"\u00a0Shree\u00a0Traders\u00a0", u"Shree Traders"},
        {u"\n\t\u200b ", u""},
        {u"<i>x</i>", u"<i>x</i>"},
        {u"शर्मा ट्रेडर्स", u"शर्मा ट्रेडर्स"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanName(QString::fromUtf16(c.typed)), QString::fromUtf16(c.stored))
            << QString::fromUtf16(c.typed).toStdString();
}

TEST(Format, ClipForMessageQuotesSixtyCharactersAtMost)
{
    // This emoji takes two UTF-16 units. After 59 letters it would straddle the limit of 60, so
    // the cut falls back to 59 and no half character remains; after 58 it just fits.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct
    {
        QString value;
        QString quoted;
    } cases[] = {
        {"", ""},
        {QString(60, 'a'), QString(60, 'a')},
        {QString(61, 'a'), QString(60, 'a') + QChar(0x2026)},
        {QString(100000, 'a'), QString(60, 'a') + QChar(0x2026)},
        {QString(59, 'a') + emoji + "b", QString(59, 'a') + QChar(0x2026)},
        {QString(58, 'a') + emoji + "b", QString(58, 'a') + emoji + QChar(0x2026)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clipForMessage(c.value), c.quoted) << c.value.size();
}

} // namespace format_test
