#include "core/gst/gst_return_rules.h"

#include <gtest/gtest.h>

namespace gst_return_rules_test {

// A voucher's tax without lines is split as a line's is: two equal halves each rounded to paise, or IGST whole.
TEST(GstReturnRules, HeaderTaxSplitsIntoRoundedHalvesOrIgst)
{
    struct Case
    {
        double tax;
        SupplyType supply;
        GstTaxSplit split;
    };
    const Case cases[] = {
        {180, SupplyType::intraState, {90, 90, 0}},
        {0.05, SupplyType::intraState, {0.03, 0.03, 0}}, // an odd paisa: each half rounds up, the pair is 0.06
        {0.05, SupplyType::interState, {0, 0, 0.05}},
        {1180.004, SupplyType::interState, {0, 0, 1180}},
        {0, SupplyType::intraState, {0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitHeaderTax(c.tax, c.supply), c.split) << c.tax;
}

TEST(GstReturnRules, SavedRateAndTheB2clLimit)
{
    EXPECT_EQ(savedGstRate(1000, 180), 18);
    EXPECT_EQ(savedGstRate(200, 5), 3); // 2.5 %, halves away from zero
    EXPECT_EQ(savedGstRate(1, 0.05), 5);
    EXPECT_EQ(savedGstRate(0, 18), 0);

    EXPECT_EQ(b2clLimit(QDate(2024, 7, 31)), 250000);
    EXPECT_EQ(b2clLimit(QDate(2024, 8, 1)), 100000);
    int asked = 0;
    const auto july = [&] {
        ++asked;
        return QDate(2024, 7, 10);
    };
    EXPECT_FALSE(isB2cl(38135.59, 250000, july));
    EXPECT_TRUE(isB2cl(38135.59, 250000.01, july));
    EXPECT_FALSE(isB2cl(0, 300000, july)); // no IGST: within the state
    EXPECT_FALSE(isB2cl(15254.24, 100000, july)); // at the lowest limit the date is not asked
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(isB2cl(15254.24, 100000.01, [] { return QDate(2024, 8, 11); }));
}

} // namespace gst_return_rules_test
