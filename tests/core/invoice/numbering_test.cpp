/*
 * Checks how stored settings and earlier numbers become the number printed on a document. A
 * settings map goes through numberingFor, which yields a prefix, a start, a mode and a yearly
 * reset flag; that object then formats numbers and gives the span of dates within which numbering
 * runs. The helpers around it pick the next number, bound and label the financial year that begins
 * on 1 April, and read a number back from printed text. The tests share no changing state, so they
 * can run in any order. Dates are built in local time, and one case depends on the local zone.
 */
#include "core/invoice/numbering.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace numbering_test {

namespace {

// Local time matters because the year limits compared below are local midnights. With the time
// left out, at(2026, 4, 1) is itself such a limit.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

TEST(Numbering, NoSettingsGiveTheDefaults)
{
    const InvoiceNumbering sale = numberingFor(QStringLiteral("sale"), {});
    EXPECT_EQ(sale.prefix, QStringLiteral("INV"));
    EXPECT_EQ(sale.startNumber, 1);
    EXPECT_EQ(sale.mode, NumberingMode::automatic);
    EXPECT_FALSE(sale.fyReset);
    // With no earlier number the start itself is used, not the one after it, so the first document
    // is INV-1.
    EXPECT_EQ(sale.format(nextNumberAfter(std::nullopt, sale.startNumber)), QStringLiteral("INV-1"));
    // Reading settings without naming a type must agree with reading them for a sale.
    EXPECT_EQ(InvoiceNumbering::fromSettings({}), sale);

    // A purchase has a short prefix of its own, while payment_in gets its type name in capitals.
    EXPECT_EQ(numberingFor(QStringLiteral("purchase"), {}).prefix, QStringLiteral("PUR"));
    EXPECT_EQ(numberingFor(QStringLiteral("payment_in"), {}).prefix, QStringLiteral("PAYMENT_IN"));
}

struct SettingsCase
{
    // Also becomes the suffix of the generated test name, so it must be unique and hold only
    // letters, digits or underscores.
    const char *name;
    QString type;
    QMap<QString, QString> settings;
    // Filled by position in the table below: prefix, start number, mode, yearly reset.
    InvoiceNumbering expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const SettingsCase &c, std::ostream *os)
{
    *os << c.name;
}

class NumberingFromSettings : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(NumberingFromSettings, ReadsEachKeyOrItsDefault)
{
    // The fields are compared one at a time so that a failure names the setting that was misread.
    const InvoiceNumbering numbering = numberingFor(GetParam().type, GetParam().settings);
    EXPECT_EQ(numbering.prefix, GetParam().expected.prefix);
    EXPECT_EQ(numbering.startNumber, GetParam().expected.startNumber);
    EXPECT_EQ(numbering.mode, GetParam().expected.mode);
    EXPECT_EQ(numbering.fyReset, GetParam().expected.fyReset);
}

const QString sale = QStringLiteral("sale");
constexpr NumberingMode automatic = NumberingMode::automatic;
constexpr NumberingMode manual = NumberingMode::manual;

// Prefix, start and mode are trimmed before use, but the reset flag is not: only the exact text
// "1" turns it on, so " 1" and "true" leave it off. Unusable values fall back to the default
// instead of failing; a start of twenty nines does not fit 64 bits and becomes 1. A sale reads
// keys beginning with invoice_, while the other types here read keys beginning with their own type
// name, so neither picks up the other's settings.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberingFromSettings,
    ::testing::Values(
        SettingsCase{"blankPrefix", sale, {{"invoice_prefix", "   "}}, {"INV", 1, automatic, false}},
        SettingsCase{"trimmedPrefix", sale, {{"invoice_prefix", " GST/A "}}, {"GST/A", 1, automatic, false}},
        SettingsCase{"startNotANumber", sale, {{"invoice_start_number", "abc"}}, {"INV", 1, automatic, false}},
        SettingsCase{"startTrimmed", sale, {{"invoice_start_number", " 100 "}}, {"INV", 100, automatic, false}},
        SettingsCase{"startBeyond64Bits",
                     sale,
                     {{"invoice_start_number", "99999999999999999999"}},
                     {"INV", 1, automatic, false}},
        SettingsCase{"manualTrimmed", sale, {{"invoice_numbering_mode", " manual "}}, {"INV", 1, manual, false}},
        SettingsCase{
            "manualIsCaseSensitive", sale, {{"invoice_numbering_mode", "Manual"}}, {"INV", 1, automatic, false}},
        SettingsCase{"resetOn", sale, {{"invoice_fy_reset", "1"}}, {"INV", 1, automatic, true}},
        SettingsCase{"resetNotTrimmed", sale, {{"invoice_fy_reset", " 1"}}, {"INV", 1, automatic, false}},
        SettingsCase{"resetTrueIsOff", sale, {{"invoice_fy_reset", "true"}}, {"INV", 1, automatic, false}},
        SettingsCase{"saleIgnoresSaleKeys", sale, {{"sale_prefix", "S"}}, {"INV", 1, automatic, false}},
        SettingsCase{"otherTypeReadsItsOwnKeys",
                     QStringLiteral("purchase_return"),
                     {{"purchase_return_prefix", "DN"},
                      {"purchase_return_start_number", "7"},
                      {"purchase_return_numbering_mode", "manual"},
                      {"purchase_return_fy_reset", "1"},
                      {"invoice_prefix", "X"}},
                     {"DN", 7, manual, true}},
        SettingsCase{"otherTypeIgnoresInvoiceKeys",
                     QStringLiteral("quotation"),
                     {{"invoice_prefix", "X"}, {"invoice_fy_reset", "1"}},
                     {"QUO", 1, automatic, false}}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(Numbering, NextNumberIsAboveTheHighestAndNeverBelowTheStart)
{
    // The result is the larger of the highest number plus one and the start: 57 gives 58 with
    // start 1, but 100 with start 100.
    EXPECT_EQ(nextNumberAfter(57, 1), 58);
    EXPECT_EQ(nextNumberAfter(57, 100), 100);
    EXPECT_EQ(nextNumberAfter(std::nullopt, 100), 100);
    EXPECT_EQ(nextNumberAfter(300, 1), 301);
    // Nothing follows the largest 64-bit value, so the call must throw; wrapping round would give
    // a negative number.
    EXPECT_THROW(nextNumberAfter(std::numeric_limits<std::int64_t>::max(), 1), std::overflow_error);
}

TEST(Numbering, WindowIsTheFinancialYearOnlyWithReset)
{
    InvoiceNumbering numbering;
    // Without the yearly reset there is no window, even for a date on the edge of a financial
    // year.
    EXPECT_EQ(numbering.windowFor(at(2026, 3, 31, 23, 59, 59)), std::nullopt);

    numbering.fyReset = true;
    // The last second of 31 March belongs to the year that began the April before; 1 April starts the next.
    EXPECT_EQ(numbering.windowFor(at(2026, 3, 31, 23, 59, 59)), (NumberingWindow{at(2025, 4, 1), at(2026, 4, 1)}));
    // The end of a window is exclusive: midnight on 1 April 2026 ends the window above, yet falls
    // in the one that starts there.
    EXPECT_EQ(numbering.windowFor(at(2026, 4, 1)), (NumberingWindow{at(2026, 4, 1), at(2027, 4, 1)}));
    // A time given in UTC is placed in its local (Indian) day: 31 March 20:00 UTC is 1 April 01:30 in Kolkata.
    const QDateTime utc(QDate(2026, 3, 31), QTime(20, 0), Qt::UTC);
    // This holds only where local time is at least four hours ahead of UTC; in a zone further west
    // the same instant is still 31 March and lies in the earlier year.
    EXPECT_EQ(numbering.windowFor(utc), (NumberingWindow{at(2026, 4, 1), at(2027, 4, 1)}));
}

TEST(Numbering, FinancialYearBoundsAndLabels)
{
    struct Case
    {
        QDateTime date;
        QDateTime start, end;
        const char *label;
    };
    // January to March belong to the year that began the April before, so 15 March 2026 is in
    // 2025-26. The second part of the label is the next year's last two digits, padded with a
    // zero: 2008 gives 09, and 2099 gives 00 because the next year is 2100.
    const Case cases[] = {
        {at(2026, 3, 15), at(2025, 4, 1), at(2026, 4, 1), "2025-26"},
        {at(2026, 4, 1), at(2026, 4, 1), at(2027, 4, 1), "2026-27"},
        {at(2026, 1, 1), at(2025, 4, 1), at(2026, 4, 1), "2025-26"},
        {at(2026, 12, 31, 23, 59), at(2026, 4, 1), at(2027, 4, 1), "2026-27"},
        {at(2099, 6, 1), at(2099, 4, 1), at(2100, 4, 1), "2099-00"},
        {at(2008, 5, 1), at(2008, 4, 1), at(2009, 4, 1), "2008-09"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(financialYearStart(c.date), c.start) << c.label;
        EXPECT_EQ(financialYearEnd(c.date), c.end) << c.label;
        EXPECT_EQ(financialYearLabel(c.date), QString::fromLatin1(c.label));
    }
    EXPECT_EQ(financialYearStart(at(2026, 3, 15)).time(), QTime(0, 0));
}

TEST(Numbering, FormatAndDefaultPrefixes)
{
    InvoiceNumbering numbering;
    EXPECT_EQ(numbering.format(42), QStringLiteral("INV-42"));
    // An empty prefix drops the dash as well, so the text is 42 and not -42.
    numbering.prefix.clear();
    EXPECT_EQ(numbering.format(42), QStringLiteral("42"));

    // The last two entries have no short form and show the type name in capitals.
    const QMap<QString, QString> prefixes{{"sale", "INV"},
                                          {"purchase", "PUR"},
                                          {"sales_return", "SR"},
                                          {"purchase_return", "PR"},
                                          {"purchase_order", "PO"},
                                          {"grn", "GRN"},
                                          {"quotation", "QUO"},
                                          {"sales_order", "SO"},
                                          {"delivery_challan", "DC"},
                                          {"payment_in", "PAYMENT_IN"},
                                          {"production", "PRODUCTION"}};
    for (auto it = prefixes.cbegin(); it != prefixes.cend(); ++it)
        EXPECT_EQ(VoucherTypeDefaults::prefixFor(it.key()), it.value()) << it.key().toStdString();

    // This title cannot be had by capitalising the key, unlike Sales Return, where the underscore
    // becomes a space.
    EXPECT_EQ(VoucherTypeDefaults::titleFor(QStringLiteral("income")), QStringLiteral("Other Income"));
    EXPECT_EQ(VoucherTypeDefaults::titleFor(QStringLiteral("sales_return")), QStringLiteral("Sales Return"));
}

TEST(Numbering, PrintedDocNo)
{
    // A document number of blanks counts as none, so prefix and number are printed. A real one is
    // trimmed and replaces both, which is why 5 does not appear in A/23.
    EXPECT_EQ(printedDocNo(5, QStringLiteral("INV"), QStringLiteral("  ")), QStringLiteral("INV-5"));
    EXPECT_EQ(printedDocNo(5, QStringLiteral("INV"), QStringLiteral(" A/23 ")), QStringLiteral("A/23"));
    EXPECT_EQ(printedDocNo(5, QString(), std::nullopt), QStringLiteral("5"));
    EXPECT_EQ(printedDocNo(5, VoucherTypeDefaults::prefixFor(QStringLiteral("payment_in")), std::nullopt),
              QStringLiteral("PAYMENT_IN-5"));
}

TEST(Numbering, PrintedNumberTakesTheTypesNumberingPrefix)
{
    struct Case
    {
        QString type;
        QMap<QString, QString> settings;
        std::optional<QString> docNo;
        QString number;
    };
    // Each row prints number 7. A blank or empty stored prefix falls back to INV, unlike a prefix
    // cleared directly on the object, which leaves the bare number. A document number wins over
    // the settings unless it is blank.
    const Case cases[] = {
        {"sale", {}, std::nullopt, "INV-7"},
        {"sale", {{"invoice_prefix", "  "}}, std::nullopt, "INV-7"},
        {"sale", {{"invoice_prefix", " AT "}}, std::nullopt, "AT-7"},
        {"sale", {}, QStringLiteral(" A/25/7 "), "A/25/7"},
        {"purchase", {}, std::nullopt, "PUR-7"},
        {"sales_return", {{"sales_return_prefix", "CN"}}, std::nullopt, "CN-7"},
        {"purchase_return", {{"purchase_return_prefix", "DN"}}, std::nullopt, "DN-7"},
        {"sale", {{"invoice_prefix", ""}}, QStringLiteral("  "), "INV-7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printedNumber(c.type, 7, c.docNo, c.settings), c.number) << c.type.toStdString();
}

TEST(Numbering, TrailingNumber)
{
    // The digits at the end are read as a number, so leading zeros vanish: 042 gives 42.
    EXPECT_EQ(trailingNumber(QStringLiteral("INV-042")), 42);
    // The dash before the digits is a separator, not a minus sign, and the earlier 12 is ignored.
    EXPECT_EQ(trailingNumber(QStringLiteral("INV-12-34")), 34);
    EXPECT_EQ(trailingNumber(QStringLiteral(" 2025/77  ")), 77);
    // Spaces after the digits are skipped, but a letter there means no trailing number.
    EXPECT_EQ(trailingNumber(QStringLiteral("A12B")), std::nullopt);
    EXPECT_EQ(trailingNumber(QString()), std::nullopt);
    EXPECT_EQ(trailingNumber(QStringLiteral("X-9223372036854775807")), std::numeric_limits<std::int64_t>::max());
    // One more than the largest 64-bit value gives no number instead of a wrapped or clamped one.
    EXPECT_EQ(trailingNumber(QStringLiteral("X-9223372036854775808")), std::nullopt);
    EXPECT_EQ(trailingNumber(QString::fromUtf8("INV-\u0665")), std::nullopt); // only ASCII digits count
}

} // namespace

} // namespace numbering_test
