/*
 * Checks the parsers that turn the text of an imported cell into an amount, a date or a GSTIN,
 * together with the two predicates that recognise an amount split at its commas. The larger tests
 * are tables of input and expected result walked by one loop, where std::nullopt marks text that
 * must be refused rather than guessed at. The tests share no state, so a new rule is covered by
 * adding a row.
 */
#include "core/import/tables/value_parsers.h"

#include "core/import/import_test_support.h"

#include <gtest/gtest.h>

namespace value_parsers_test {

TEST(ValueParsers, ReadsAmounts)
{
    struct Case
    {
        QString text;
        std::optional<double> amount;
    };
    // The role of a comma depends on what surrounds it: "1,234" is 1234, "12,34" is 12.34, and in
    // "1.234,56" the dot groups while the comma is the decimal mark. Brackets and minus signs each
    // make the amount negative but never cancel each other, so "(500-)" and "-500-" are both -500.
    // A Cr inside brackets does lift their minus, giving 1000 for "(1,000.00 CR)", yet "-500 Cr"
    // keeps its own. A figure too big for a double is refused, while one too small for it reads as
    // 0.
    const Case cases[] = {
        {"1,23,456.78", 123456.78},
        {"(1,234.50)", -1234.5},
        {"500-", -500},
        {"-500", -500},
        {"+500", 500},
        {"Rs. 1,000", 1000},
        {"rs 1,000", 1000},
        {"RS.1000.50", 1000.5},
        {"INR 1000", 1000},
        {"1000 inr", 1000},
        {QString::fromUtf16(u"\u20B91000"), 1000},
        {QString::fromUtf16(u"\u20B9 1,00,000.00"), 100000},
        {"1.234,56", 1234.56},
        {"12,34", 12.34},
        {"1,00,000", 100000},
        {"1,234", 1234},
        {".5", 0.5},
        {"0", 0},
        {"  42  ", 42},
        {QString::fromUtf16(u"1\u00A0234.5"), 1234.5},
        {"1 234", 1234},
        {"100.", std::nullopt},
        {"1e5", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {QString(), std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"Rs.", std::nullopt},
        {"()", std::nullopt},
        {"(-)", std::nullopt},
        {QString::fromUtf16(u"\u0967\u0968"), std::nullopt}, // Devanagari digits are not read
        {"2,500.00 Cr", 2500},
        {"2,500.00 Dr", 2500},
        {"2,500.00DR.", 2500},
        {"2,500.00cr", 2500},
        {"(1,000.00 CR)", 1000},
        {"(1,000.00 DR)", -1000},
        {"(1,000.00) CR", std::nullopt},
        {"-500 Cr", -500},
        {"500- Cr", -500},
        {"(500-)", -500},
        {"-500-", -500},
        {"Dr", std::nullopt},
        {QString(400, u'9'), std::nullopt},
        {"0." + QString(400, u'0') + "1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Comparing optionals keeps a refusal apart from a zero: "" must give nullopt, and a
        // parser returning 0 for it would fail here. The doubles are compared exactly, with no
        // tolerance.
        EXPECT_EQ(parseAmount(c.text), c.amount);
    }
}

TEST(ValueParsers, TellsTheCellsOfAnAmountSplitAtItsCommas)
{
    // "-1,23,456.50" split into "-1", "23", "456.50"; "45,000" into "45", "000".
    for (const char *head : {"1", "-1", "45", "999"})
        EXPECT_TRUE(isGroupedFigureHead(QString::fromLatin1(head))) << head;
    // A head holds at most three digits and one minus, so "1000" and "--1" cannot start a split
    // figure.
    for (const char *head : {"", "1000", "1.5", "a1", "--1"})
        EXPECT_FALSE(isGroupedFigureHead(QString::fromLatin1(head))) << head;

    const struct
    {
        const char *piece;
        // Tells whether the piece ends the figure. "23" passes when false, as in 1,23,456, and
        // fails when true, because the group before the decimals needs three digits.
        bool last;
        bool grouped;
    } cases[] = {
        {"456", true, true},      {"456", false, true}, {"456.50", true, true},   {"456.5", true, true},
        {"456.50", false, false},                      // decimals only on the last piece
        {"23", false, true},      {"23", true, false}, // two digits only before the last
        {"4567", true, false},    {"45", true, false},  {"456.505", true, false}, {"", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isGroupedFigurePiece(QString::fromLatin1(c.piece), c.last), c.grouped) << c.piece << " " << c.last;
}

TEST(ValueParsers, ReadsDates)
{
    struct Case
    {
        QString text;
        // Settles only the ambiguous dates: 03/04/2024 is 3 April or 4 March by this flag, but
        // 13/04 and 04/13 both give 13 April, since 13 cannot be a month.
        bool dayFirst;
        std::optional<QDate> date;
    };
    const QDate march15(2024, 3, 15);
    // Two-digit years turn at 70: "69" gives 2069 and "70" gives 1970. Years 1899 and 2201 are
    // refused while 2200 is still read. Days that a month lacks, such as 31/04, are refused
    // instead of rolling over into the next month.
    const Case cases[] = {
        {"03/04/2024", true, QDate(2024, 4, 3)},
        {"03/04/2024", false, QDate(2024, 3, 4)},
        {"13/04/2024", true, QDate(2024, 4, 13)},
        {"13/04/2024", false, QDate(2024, 4, 13)},
        {"04/13/2024", true, QDate(2024, 4, 13)},
        {"04/13/2024", false, QDate(2024, 4, 13)},
        {"31/04/2024", true, std::nullopt},
        {"29/02/2023", true, std::nullopt},
        {"29/02/2024", true, QDate(2024, 2, 29)},
        {"15-03-2024", true, march15},
        {"15.03.2024 10:30", true, march15},
        {"15/03-2024", true, march15},
        {"5/6/24", true, QDate(2024, 6, 5)},
        {"05/06/69", true, QDate(2069, 6, 5)},
        {"05/06/70", true, QDate(1970, 6, 5)},
        {"15 / 03 / 2024", true, std::nullopt},
        {"15-Mar-24", true, march15},
        {"15 March 2024", true, march15},
        {"15Mar2024", true, march15},
        {"15-mar-2024", true, march15},
        {"15 Sept 2024", true, QDate(2024, 9, 15)},
        {"15 Sep, 2024", true, QDate(2024, 9, 15)},
        {"31st October 2026", true, QDate(2026, 10, 31)},
        {"31 October, 2026", true, QDate(2026, 10, 31)},
        {"31 Oct'26", true, QDate(2026, 10, 31)},
        {"31/Oct/2026", true, QDate(2026, 10, 31)},
        {"Feb 17, 2026", true, QDate(2026, 2, 17)},
        {"March 5, 2026", true, QDate(2026, 3, 5)},
        {"2nd Jan 2025", true, QDate(2025, 1, 2)},
        {"31 Feb 2024", true, std::nullopt},
        {"Mar 15, 2024", true, march15},
        {"March 15 2024", true, march15},
        {"mar-15-24", true, march15},
        {"Foo 15, 2024", true, std::nullopt},
        {"Mar15, 2024", true, std::nullopt},
        {"2024-03-15", true, march15},
        {"2024-3-5", true, QDate(2024, 3, 5)},
        {"2024-03-15T10:30", true, march15},
        {"2024-03-15 10:30:00", false, march15},
        {"2024-02-30", true, std::nullopt},
        {"2024/03/15", true, std::nullopt},
        {"20240315", true, march15},
        {"20240315 ", true, march15},
        {"202403150", true, std::nullopt},
        {"20241315", true, std::nullopt},
        {"18991231", true, std::nullopt},
        {"22001231", true, QDate(2200, 12, 31)},
        {"01/01/2201", true, std::nullopt},
        {"01/01/1899", true, std::nullopt},
        {"01/01/999", true, std::nullopt},
        {"  15-03-2024  ", true, march15},
        {"", true, std::nullopt},
        {QString(), true, std::nullopt},
        {"yesterday", true, std::nullopt},
        {"00/01/2024", true, std::nullopt},
        {QString::fromUtf16(u"15\u00A0Mar\u00A02024"), true, march15},
    };
    for (const Case &c : cases) {
        // The same text appears under both orders, so the trace has to name the order as well.
        SCOPED_TRACE(c.text.toStdString() + (c.dayFirst ? " day first" : " month first"));
        EXPECT_EQ(parseDateFlexible(c.text, c.dayFirst), c.date);
    }
    EXPECT_EQ(parseDateFlexible("03/04/2024"), QDate(2024, 4, 3)); // day first unless told otherwise
}

TEST(ValueParsers, FindsGstins)
{
    struct Case
    {
        QString text;
        std::optional<QString> gstin;
    };
    const Case cases[] = {
        {"GSTIN: 27AAPFU0939F1ZV", QString("27AAPFU0939F1ZV")},
        {"gstin 27aapfu0939f1zv, state Maharashtra", QString("27AAPFU0939F1ZV")},
        {"Supplier 29ABCDE1234F1ZW / Buyer 27AAPFU0939F1ZV", QString("29ABCDE1234F1ZW")},
        {"X27AAPFU0939F1ZV", std::nullopt},
        {"27AAPFU0939F1ZV9", std::nullopt},
        {"_27AAPFU0939F1ZV", std::nullopt},
        {"(27AAPFU0939F1ZV)", QString("27AAPFU0939F1ZV")},
        {"27AAPFU0939F1AV", std::nullopt},
        {"27AAPFU0939F1Z", std::nullopt},
        {"", std::nullopt},
        {QString::fromUtf16(u"\u00E927AAPFU0939F1ZV"), QString("27AAPFU0939F1ZV")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(findGstin(c.text), c.gstin);
    }
}

} // namespace value_parsers_test
