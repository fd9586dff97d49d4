/*
 * Checks the factor that converts a quantity from the chosen unit, and that the list of unit codes
 * fits the seed units. Both are plain lookups tested without any shared state.
 */
#include "core/inventory/default_units.h"
#include "core/inventory/unit_conversion.h"
#include "core/inventory/uqc_codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace unit_conversion_test {

TEST(UnitFactor, OnlyTheSecondUnitWithAPositiveFactorConverts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::optional<QString> altUnit;
        std::optional<double> factor;
        QString chosen;
        double expected;
    };
    // Anything unusable falls back to 1.0, which leaves a quantity unchanged: another unit, a
    // missing factor, or one that is zero, negative, NaN or infinite. In the last row both names
    // are null and so equal, yet the factor of 12 must not apply.
    const Case cases[] = {
        {"BOX", 12.0, "BOX", 12.0},
        {"BOX", 12.0, "box", 12.0},
        {"box", 12.0, "Box", 12.0},
        {"BOX", 12.0, "PCS", 1.0},
        {"BOX", 12.0, "DOZ", 1.0},
        {"BOX", 0.5, "BOX", 0.5},
        {"BOX", 0.0, "BOX", 1.0},
        {"BOX", -3.0, "BOX", 1.0},
        {"BOX", nan, "BOX", 1.0},
        {"BOX", inf, "BOX", 1.0},
        {"BOX", std::nullopt, "BOX", 1.0},
        {std::nullopt, 12.0, "BOX", 1.0},
        {std::nullopt, std::nullopt, "PCS", 1.0},
        {QString(), 12.0, QString(), 1.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(unitFactorFor(c.altUnit, c.factor, c.chosen), c.expected)
            << c.altUnit.value_or("<none>").toStdString() << " / " << c.chosen.toStdString();
    }
}

TEST(UqcCodes, FortyFiveChoicesWithEverySeedUnitsCodeAndOthersLast)
{
    const QStringList &codes = uqcCodes();
    ASSERT_EQ(codes.size(), 45);
    EXPECT_EQ(codes.last(), QString(kDefaultUqc));
    // Only the first 44 codes are in sorted order, because the default code is held at the end.
    QStringList sortedHead = codes.mid(0, 44);
    sortedHead.sort();
    EXPECT_EQ(sortedHead, codes.mid(0, 44));
    QStringList copy = codes;
    // removeDuplicates changes the list and returns how many it removed, hence the copy and the 0.
    EXPECT_EQ(copy.removeDuplicates(), 0);
    for (const SeedUnit &seed : defaultUnits())
        EXPECT_TRUE(codes.contains(QString::fromLatin1(seed.uqc))) << seed.code;
}

} // namespace unit_conversion_test
