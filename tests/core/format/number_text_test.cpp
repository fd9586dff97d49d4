// Reading typed numbers leniently and writing stored ones back into their fields.
#include "core/format/number_text.h"

#include <gtest/gtest.h>

// Blanks around a number are ignored, but one inside it is not. Text that overflows a double, such
// as 1e999, gives no value instead of infinity.
TEST(NumberText, ReadsPlainDecimalsWithSignPointAndExponentOnly)
{
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {"2", 2.0},         {" 2.5 ", 2.5},         {"-3", -3.0},        {"+4.", 4.0},
        {".5", 0.5},        {"1e3", 1000.0},        {"2.5E-1", 0.25},    {"", std::nullopt},
        {"abc", std::nullopt}, {"1,500", std::nullopt}, {"₹10", std::nullopt}, {"1e", std::nullopt},
        {"1e999", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(readNumber(text), expected) << text.toStdString();
    EXPECT_EQ(readNumberOr0("x"), 0.0);
}

TEST(NumberText, WritesTheShortestTextThatReadsBack)
{
    EXPECT_EQ(roundTripText(2.0), "2.0");
    EXPECT_EQ(roundTripText(2.5), "2.5");
    // This sum is not the same double as 0.3, so all 17 digits are needed to read it back.
    EXPECT_EQ(roundTripText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(roundTripText(-7.0), "-7.0");
    // The comparison is exact, with no tolerance.
    for (double x : {0.1, 1.0 / 3.0, 123456.789, 1e-7})
        EXPECT_EQ(readNumber(roundTripText(x)), x);
    // Zero leaves the field empty.
    EXPECT_EQ(quantityFieldText(0.0), "");
    EXPECT_EQ(quantityFieldText(1.0), "1.0");
}
