/*
 * Checks GST arithmetic from a single line up to a whole bill, and the choice between tax within a
 * state and between states. Tables of cases feed three parameterized tests: one for a line, one
 * for a bill with its discount and rounding to whole rupees, one for the supply type. Plain tests
 * then look at what a table of totals cannot show, namely how a bill discount reaches each line
 * and how a state code is taken from a GSTIN. Results are compared exactly, so they must already
 * be rounded to the paisa.
 */
#include "core/gst/gst_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace gst_engine_test {

namespace {

struct LineCase
{
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char *name;
    // Written as quantity, rate, GST percent and the line's own discount percent: {2, 50, 12, 10}
    // is 100 less 10 %, so 90.00, with 6 % or 5.40 in each half.
    GstLineInput input;
    SupplyType supply;
    // Within a state cgst and sgst hold a half each and igst is 0; between states igst holds it
    // all. 3 at 33.33 is 99.99, and 9 % of it, 8.9991, becomes 9.00 twice.
    double taxable, cgst, sgst, igst, tax;
};

// Lets a failure name the case instead of dumping the struct's bytes.
void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class ComputeLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ComputeLine, GivesPaiseRoundedValues)
{
    const LineCase &c = GetParam();
    const GstLineResult line = computeLine(c.input, c.supply);
    // The two rates come back as they were given, not rounded or discounted.
    EXPECT_EQ(line.rate, c.input.rate);
    EXPECT_EQ(line.gstRate, c.input.gstRate);
    EXPECT_EQ(line.taxableValue, c.taxable);
    EXPECT_EQ(line.cgst, c.cgst);
    EXPECT_EQ(line.sgst, c.sgst);
    EXPECT_EQ(line.igst, c.igst);
    EXPECT_EQ(line.taxAmount(), c.tax);
}

constexpr SupplyType intra = SupplyType::intraState;
constexpr SupplyType inter = SupplyType::interState;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeLine,
    ::testing::Values(
        LineCase{"intraHalvesTheRate", {3, 33.33, 18, 0}, intra, 99.99, 9.00, 9.00, 0, 18.00},
        LineCase{"interChargesTheFullRate", {3, 33.33, 18, 0}, inter, 99.99, 0, 0, 18.00, 18.00},
        // Each half is rounded on its own: 0.125 becomes 0.13, so the two halves come to a paisa more than 0.25.
        LineCase{"halfRoundedAwayFromZero", {1, 2.5, 10, 0}, intra, 2.50, 0.13, 0.13, 0, 0.26},
        LineCase{"halfOfInterRateDiffers", {1, 2.5, 10, 0}, inter, 2.50, 0, 0, 0.25, 0.25},
        LineCase{"ownDiscount", {2, 50, 12, 10}, intra, 90.00, 5.40, 5.40, 0, 10.80},
        LineCase{"fullDiscountGivesZero", {4, 25, 18, 100}, intra, 0, 0, 0, 0, 0},
        LineCase{"negativeDiscountRaisesValue", {1, 100, 5, -10}, inter, 110.00, 0, 0, 5.50, 5.50},
        LineCase{"zeroRated", {7, 12.34, 0, 0}, intra, 86.38, 0, 0, 0, 0},
        // A price typed as 118 including 18 % reaches the engine as 100 before tax.
        LineCase{"priceFromInclusiveAmount", {1, 118 / (1 + 18.0 / 100), 18, 0}, intra, 100.00, 9.00, 9.00, 0, 18.00},
        LineCase{"negativeQuantityReturnsTax", {-2, 10.05, 18, 0}, intra, -20.10, -1.81, -1.81, 0, -3.62}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });
// clang-format on

struct BillCase
{
    const char *name;
    std::vector<GstLineInput> inputs;
    SupplyType supply;
    // A percentage when discountIsPercent is set, otherwise rupees. What is taken off stays
    // between nothing and the gross: 500 off 150 takes 150, and -20 takes nothing.
    double discountValue;
    bool discountIsPercent;
    // roundOff is what brings taxable value plus tax to the whole-rupee grandTotal: 99.99 + 18.00
    // = 117.99, so 0.01 makes 118.
    double gross, discount, taxable, cgst, sgst, igst, roundOff, grandTotal;
};

void PrintTo(const BillCase &c, std::ostream *os)
{
    *os << c.name;
}

class ComputeInvoice : public ::testing::TestWithParam<BillCase>
{
};

// In flatDiscountAcrossRates 73 off 630 leaves 557/630 of each line. The line taxes 10, 36 and 28
// become 8.84, 31.83 and 24.76, together 65.43; 557 + 65.43 = 622.43 then rounds to 622 with a
// roundOff of -0.43.
TEST_P(ComputeInvoice, TotalsAndRoundsToWholeRupees)
{
    const BillCase &c = GetParam();
    const GstInvoiceResult bill = computeInvoice(c.inputs, c.supply, c.discountValue, c.discountIsPercent);
    // One result line per input line, also for an empty bill, whose totals are all zero.
    ASSERT_EQ(bill.lines.size(), c.inputs.size());
    EXPECT_EQ(bill.gross, c.gross);
    EXPECT_EQ(bill.invoiceDiscount, c.discount);
    EXPECT_EQ(bill.taxableValue, c.taxable);
    EXPECT_EQ(bill.cgst, c.cgst);
    EXPECT_EQ(bill.sgst, c.sgst);
    EXPECT_EQ(bill.igst, c.igst);
    EXPECT_EQ(bill.roundOff, c.roundOff);
    EXPECT_EQ(bill.grandTotal, c.grandTotal);
    // The expected sum is rounded too, as adding paise held in doubles can leave a tiny remainder
    // that an exact comparison would see.
    EXPECT_EQ(bill.taxAmount(), std::round((c.cgst + c.sgst + c.igst) * 100) / 100);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeInvoice,
    ::testing::Values(
        BillCase{"noLines", {}, intra, 10, true, 0, 0, 0, 0, 0, 0, 0, 0},
        BillCase{"roundOffUp", {{3, 33.33, 18, 0}}, intra, 0, false, 99.99, 0, 99.99, 9.00, 9.00, 0, 0.01, 118},
        BillCase{"roundOffUpInterState", {{3, 33.33, 18, 0}}, inter, 0, false, 99.99, 0, 99.99, 0, 0, 18.00, 0.01,
                 118},
        BillCase{"halfRupeeGoesUp", {{1, 10, 5, 0}}, intra, 0, false, 10, 0, 10, 0.25, 0.25, 0, 0.50, 11},
        BillCase{"roundOffDown", {{1, 100, 18, 0}, {1, 50, 18, 0}}, intra, 10, true, 150, 15, 135, 12.15, 12.15, 0,
                 -0.30, 159},
        BillCase{"flatDiscountAcrossRates",
                 {{1, 200, 5, 0}, {2, 150, 12, 0}, {1, 100, 28, 0}, {3, 10, 0, 0}},
                 inter, 73, false, 630, 73, 557, 0, 0, 65.43, -0.43, 622},
        BillCase{"discountAboveGrossTakesItAll", {{1, 100, 18, 0}, {1, 50, 18, 0}}, intra, 500, false, 150, 150, 0,
                 0, 0, 0, 0, 0},
        BillCase{"percentAbove100TakesItAll", {{1, 100, 18, 0}}, inter, 150, true, 100, 100, 0, 0, 0, 0, 0, 0},
        BillCase{"negativeDiscountIgnored", {{1, 100, 18, 0}}, intra, -20, false, 100, 0, 100, 9, 9, 0, 0, 118},
        BillCase{"discountIgnoredWhenGrossIsNotPositive", {{-1, 100, 18, 0}}, intra, 10, false, -100, 0, -100, -9,
                 -9, 0, 0, -118},
        BillCase{"negativeHalfRupeeGoesAwayFromZero", {{-1, 100.50, 0, 0}}, intra, 0, false, -100.50, 0, -100.50, 0,
                 0, 0, -0.50, -101},
        BillCase{"compositionSaleChargesNoTax", {{2, 99.75, 0, 0}, {1, 0.75, 0, 0}}, intra, 0, false, 200.25, 0,
                 200.25, 0, 0, 0, -0.25, 200},
        BillCase{"notANumberDiscountIgnored", {{1, 100, 18, 0}}, intra, std::numeric_limits<double>::quiet_NaN(),
                 false, 100, 0, 100, 9, 9, 0, 0, 118}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST(ComputeInvoiceDiscount, ScalesEachLineAndItsTaxWithoutRecomputing)
{
    // 10 % off: 100 and 50 at 18 % intra-state become 90 and 45 with their halves scaled, 8.10 and 4.05.
    const GstInvoiceResult bill = computeInvoice({{1, 100, 18, 0}, {1, 50, 18, 0}}, SupplyType::intraState, 10, true);
    // Stops the test here on a wrong count, because the checks below index both lines.
    ASSERT_EQ(bill.lines.size(), 2u);
    EXPECT_EQ(bill.lines[0].taxableValue, 90.00);
    EXPECT_EQ(bill.lines[0].cgst, 8.10);
    EXPECT_EQ(bill.lines[0].sgst, 8.10);
    EXPECT_EQ(bill.lines[1].taxableValue, 45.00);
    EXPECT_EQ(bill.lines[1].cgst, 4.05);
    EXPECT_EQ(bill.lines[1].sgst, 4.05);
    // The bill discount lowers the line's value and tax but not its unit rate, which stays 50
    // beside a taxable 45.00.
    EXPECT_EQ(bill.lines[1].rate, 50);
    EXPECT_EQ(bill.lines[1].gstRate, 18);

    // Scaled, not recomputed: a rupee at 5 % has halves of 0.03; halved by the discount they become 0.02 each,
    // where 50 paise at 5 % would have given 0.01.
    const GstInvoiceResult half = computeInvoice({{1, 1, 5, 0}, {1, 1, 5, 0}}, SupplyType::intraState, 50, true);
    EXPECT_EQ(half.lines[0].taxableValue, 0.50);
    EXPECT_EQ(half.lines[0].cgst, 0.02);
    EXPECT_EQ(half.lines[0].sgst, 0.02);
}

TEST(ComputeInvoiceDiscount, LeavesLinesUntouchedWhenNothingIsTakenOff)
{
    // The first line has a 5 % discount of its own, which must still apply: 99.99 becomes 94.99.
    const std::vector<GstLineInput> inputs{{3, 33.33, 18, 5}, {1, 0.99, 28, 0}};
    // A discount below zero is ignored as a percentage too, so each line must equal what
    // computeLine gives alone.
    const GstInvoiceResult bill = computeInvoice(inputs, SupplyType::interState, -5, true);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const GstLineResult alone = computeLine(inputs[i], SupplyType::interState);
        EXPECT_EQ(bill.lines[i].taxableValue, alone.taxableValue);
        EXPECT_EQ(bill.lines[i].igst, alone.igst);
    }
}

struct SupplyCase
{
    const char *name;
    // The same order as the arguments of supplyTypeFor: party first, then seller, each with GSTIN
    // before state code. An absent value and a blank one both count as not given.
    std::optional<QString> partyGstin, partyState, sellerGstin, sellerState;
    SupplyType expected;
};

void PrintTo(const SupplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class SupplyTypeFor : public ::testing::TestWithParam<SupplyCase>
{
};

// Each side resolves to its trimmed state code, or else to the digits of its GSTIN. If either side
// resolves to nothing the supply is within the state; otherwise the codes are compared as text, so
// "7" and "07" differ.
TEST_P(SupplyTypeFor, ComparesResolvedStateCodes)
{
    const SupplyCase &c = GetParam();
    EXPECT_EQ(supplyTypeFor(c.partyGstin, c.partyState, c.sellerGstin, c.sellerState), c.expected);
}

// Only the leading 29 and 27 count in these cases.
const QString karnatakaGstin = QStringLiteral("29ABCDE1234F1ZW");
const QString maharashtraGstin = QStringLiteral("27ABCDE1234F1Z0");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SupplyTypeFor,
    ::testing::Values(
        SupplyCase{"trimmedPartyCodeAgainstSellerGstin", std::nullopt, QStringLiteral(" 27 "), maharashtraGstin,
                   std::nullopt, intra},
        SupplyCase{"partyWithNeitherIsLocal", std::nullopt, std::nullopt, karnatakaGstin, std::nullopt, intra},
        SupplyCase{"blankPartyCodeFallsBackToGstin", maharashtraGstin, QStringLiteral("  "), karnatakaGstin,
                   std::nullopt, inter},
        SupplyCase{"stateCodeWinsOverGstin", maharashtraGstin, QStringLiteral("29"), karnatakaGstin, std::nullopt,
                   intra},
        SupplyCase{"sellerGstinWithoutDigitsIsLocal", maharashtraGstin, std::nullopt, QStringLiteral("2AABCDE1234F"),
                   std::nullopt, intra},
        SupplyCase{"codesComparedAsText", std::nullopt, QStringLiteral("7"), std::nullopt, QStringLiteral("07"),
                   inter},
        SupplyCase{"gstinsOfTwoStates", QStringLiteral(" 29ABCDE1234F1ZW"), std::nullopt, maharashtraGstin,
                   std::nullopt, inter},
        SupplyCase{"sellerWithNothingIsLocal", maharashtraGstin, std::nullopt, QStringLiteral(""), std::nullopt,
                   intra}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST(StateCodeFromGstin, TakesTwoLeadingAsciiDigits)
{
    EXPECT_EQ(stateCodeFromGstin(QStringLiteral(" 07AAACB1234C1ZH ")), QStringLiteral("07"));
    EXPECT_EQ(stateCodeFromGstin(QStringLiteral("29")), QStringLiteral("29"));
    EXPECT_EQ(stateCodeFromGstin(QStringLiteral("2")), std::nullopt);
    EXPECT_EQ(stateCodeFromGstin(QStringLiteral("A9XYZ")), std::nullopt);
    // QChar::isDigit accepts these characters, so the code has to test for the ASCII range.
    EXPECT_EQ(stateCodeFromGstin(QString::fromUtf8("\u0662\u0669ABC")), std::nullopt); // Arabic-Indic digits
    EXPECT_EQ(stateCodeFromGstin(std::nullopt), std::nullopt);
    // A given state code wins over the GSTIN; without one, two leading digits are enough, even in
    // a GSTIN as short as "29X".
    EXPECT_EQ(resolveStateCode(QStringLiteral("29X"), QStringLiteral(" 33 ")), QStringLiteral("33"));
    EXPECT_EQ(resolveStateCode(QStringLiteral("29X"), std::nullopt), QStringLiteral("29"));
}

} // namespace

} // namespace gst_engine_test
