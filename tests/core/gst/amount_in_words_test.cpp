/*
 * Checks the wording of rupee amounts in lakh and crore, from zero to amounts past a 64-bit
 * integer. Each row of one table pairs an amount with its full sentence, and a single
 * parameterized test compares the two. The rows also fix the edges: paise that carry, negative
 * amounts, and values that are not finite, which read as zero.
 */
#include "core/gst/amount_in_words.h"

#include <gtest/gtest.h>

#include <limits>

namespace amount_in_words_test {

namespace {

struct WordsCase
{
    double amount;
    const char *words;
};

// GoogleTest finds this by its argument's namespace and prints the amount; without it a failure
// would show the struct as raw bytes.
void PrintTo(const WordsCase &c, std::ostream *os)
{
    *os << c.amount;
}

class AmountInWords : public ::testing::TestWithParam<WordsCase>
{
};

TEST_P(AmountInWords, SpellsTheIndianWay)
{
    EXPECT_EQ(amountInWords(GetParam().amount), QString::fromUtf8(GetParam().words)) << GetParam().amount;
}

// Above a crore the count of crores is itself spelled in the same system: 1e17 is 1e10 crores,
// which is one thousand crore of them, hence "One Thousand Crore Crore". Minus is written only if
// something is left after rounding, so -0.004 is plain zero.
INSTANTIATE_TEST_SUITE_P(
    Table, AmountInWords,
    ::testing::Values(
        WordsCase{0, "Rupees Zero Only"}, WordsCase{0.5, "Rupees Zero and Fifty Paise Only"},
        WordsCase{101, "Rupees One Hundred One Only"}, WordsCase{118, "Rupees One Hundred Eighteen Only"},
        WordsCase{1005.05, "Rupees One Thousand Five and Five Paise Only"},
        WordsCase{2500.1, "Rupees Two Thousand Five Hundred and Ten Paise Only"},
        WordsCase{99999.99, "Rupees Ninety Nine Thousand Nine Hundred Ninety Nine and Ninety Nine Paise Only"},
        WordsCase{100000, "Rupees One Lakh Only"},
        WordsCase{123456789.5,
                  "Rupees Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine and Fifty Paise "
                  "Only"},
        WordsCase{1000000000, "Rupees One Hundred Crore Only"},
        WordsCase{10.996, "Rupees Eleven Only"}, // the paise come to 100 and carry into the rupees
        WordsCase{20, "Rupees Twenty Only"}, WordsCase{19.01, "Rupees Nineteen and One Paise Only"},
        WordsCase{10000001, "Rupees One Crore One Only"}, WordsCase{2000300, "Rupees Twenty Lakh Three Hundred Only"},
        WordsCase{90010000, "Rupees Nine Crore Ten Thousand Only"},
        WordsCase{1e17, "Rupees One Thousand Crore Crore Only"},
        WordsCase{1e20, "Rupees Ten Lakh Crore Crore Only"}, // beyond a 64-bit integer
        // Negative amounts come from lines with negative quantities or prices.
        WordsCase{-100.5, "Rupees Minus One Hundred and Fifty Paise Only"}, WordsCase{-0.004, "Rupees Zero Only"},
        WordsCase{-0.0, "Rupees Zero Only"}, WordsCase{std::numeric_limits<double>::quiet_NaN(), "Rupees Zero Only"},
        WordsCase{std::numeric_limits<double>::infinity(), "Rupees Zero Only"},
        WordsCase{-std::numeric_limits<double>::infinity(), "Rupees Zero Only"}));

} // namespace

} // namespace amount_in_words_test
