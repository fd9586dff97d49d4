/*
 * Reads typed values out of the text settings map and checks what each reader does with missing,
 * padded, malformed and out-of-range text. Readers do not report errors: they return a default,
 * and for lists it matters whether one bad entry spoils the whole value. The slab encoder is
 * tested against its reader, since what one writes the other must read back.
 */
#include "core/settings/settings_readers.h"

#include <gtest/gtest.h>

namespace settings_readers_test {

namespace {

SettingsMap _with(const char *key, const char *value) { return SettingsMap{{key, QString::fromUtf8(value)}}; }

} // namespace

TEST(SettingsReaders, DeadStockDays)
{
    EXPECT_EQ(deadStockDaysFromSettings({}), 90);
    EXPECT_EQ(deadStockDaysFromSettings(_with("dead_stock_days", "120")), 120);
    EXPECT_EQ(deadStockDaysFromSettings(_with("dead_stock_days", " 45 ")), 45);
    // A negative count is passed through as it is; only text that is not an int falls back.
    EXPECT_EQ(deadStockDaysFromSettings(_with("dead_stock_days", "-3")), -3);
    for (const char *bad : {"abc", "90.5", "", "99999999999999"})
        EXPECT_EQ(deadStockDaysFromSettings(_with("dead_stock_days", bad)), 90) << bad;
}

TEST(SettingsReaders, AgeingBucketDays)
{
    using Days = std::array<int, 3>;
    const Days fallback{30, 60, 90};
    EXPECT_EQ(ageingBucketDaysFromSettings({}), fallback);
    EXPECT_EQ(ageingBucketDaysFromSettings(_with("ageing_bucket_days", "[15,45,90]")), (Days{15, 45, 90}));
    // A fraction is rounded to the nearest day, so 14.5 becomes 15.
    EXPECT_EQ(ageingBucketDaysFromSettings(_with("ageing_bucket_days", "[14.5,45,90]")), (Days{15, 45, 90}));
    // The limits must be exactly three numbers, above zero, rising and within int range. One bad
    // entry rejects the whole list.
    for (const char *bad : {"[30,30,60]", "[0,30,60]", "[30,60]", "[30,\"x\",60]", "{}", "nonsense", "",
                            "[1e300,2e300,3e300]", "[30,60,90,120]"})
        EXPECT_EQ(ageingBucketDaysFromSettings(_with("ageing_bucket_days", bad)), fallback) << bad;
}

TEST(SettingsReaders, GstRateSlabsAndTheirEncoding)
{
    const QList<double> fallback{0, 5, 12, 18, 28};
    EXPECT_EQ(gstRateSlabsFromSettings({}), fallback);
    // The result is sorted and repeated rates are merged.
    EXPECT_EQ(gstRateSlabsFromSettings(_with("gst_rate_slabs", "[18,5,5,0.25]")), (QList<double>{0.25, 5, 18}));
    // Unlike the ageing limits, a bad entry is only dropped and the rest is kept. The default
    // comes back when no number is left.
    EXPECT_EQ(gstRateSlabsFromSettings(_with("gst_rate_slabs", "[18,\"x\",-1]")), (QList<double>{-1, 18}));
    for (const char *bad : {"[]", "[\"x\"]", "{}", "[", ""})
        EXPECT_EQ(gstRateSlabsFromSettings(_with("gst_rate_slabs", bad)), fallback) << bad;

    EXPECT_EQ(encodeGstRateSlabs(fallback), "[0.0,5.0,12.0,18.0,28.0]");
    EXPECT_EQ(encodeGstRateSlabs({18, 0.25, 18, 3}), "[0.25,3.0,18.0]");
    // These need many digits or an exponent. The comparison is exact, so the encoder has to write
    // enough digits for the same double to come back.
    const QList<double> odd{0.1, 2.5, 1e-7, 12.345678901234567};
    const SettingsMap stored{{"gst_rate_slabs", encodeGstRateSlabs(odd)}};
    QList<double> sorted = odd;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(gstRateSlabsFromSettings(stored), sorted);
}

TEST(SettingsReaders, RegistrationCompositionAndStateCode)
{
    EXPECT_EQ(businessRegistrationType({}), GstRegistrationType::regular);
    EXPECT_EQ(businessRegistrationType(_with("gst_registration_type", " composition ")),
              GstRegistrationType::composition);
    // Blanks are trimmed, but case counts: a capital C is not recognised and gives the default
    // type.
    EXPECT_EQ(businessRegistrationType(_with("gst_registration_type", "Composition")), GstRegistrationType::regular);

    EXPECT_EQ(compositionCategoryFromSettings({}), CompositionCategory::traderOrManufacturer);
    const SettingsMap restaurant{{"composition_category", "restaurant"}};
    EXPECT_EQ(compositionRateFromSettings(restaurant), CompositionCategory(CompositionCategory::restaurant).defaultRate());
    SettingsMap typed = restaurant;
    typed.insert("composition_rate", " 1.5 ");
    EXPECT_DOUBLE_EQ(compositionRateFromSettings(typed), 1.5);
    // An unreadable rate falls back to that of the stored category, not to one fixed rate.
    typed.insert("composition_rate", "abc");
    EXPECT_EQ(compositionRateFromSettings(typed), CompositionCategory(CompositionCategory::restaurant).defaultRate());

    EXPECT_EQ(compositionDisclaimerFromSettings(_with("composition_disclaimer", "  ")),
              "Composition taxable person, not eligible to collect tax on supplies");
    EXPECT_EQ(compositionDisclaimerFromSettings(_with("composition_disclaimer", " Own text ")), "Own text");

    // A blank state code counts as missing, so the GSTIN's first two digits are used; a filled one
    // wins over the GSTIN. Letters or a single character there give no state.
    EXPECT_EQ(sellerStateCode(SettingsMap{{"state_code", " "}, {"gstin", " 27ABCDE1234F1Z0"}}), QString("27"));
    EXPECT_EQ(sellerStateCode(SettingsMap{{"state_code", " 07 "}, {"gstin", "27ABCDE1234F1Z0"}}), QString("07"));
    EXPECT_EQ(sellerStateCode(SettingsMap{{"gstin", "AB1234"}}), std::nullopt);
    EXPECT_EQ(sellerStateCode(SettingsMap{{"gstin", "2"}}), std::nullopt);
    EXPECT_EQ(sellerStateCode({}), std::nullopt);
}

TEST(SettingsReaders, StockValueOverrideKeyNamesThePeriodEnd)
{
    EXPECT_EQ(stockValueOverrideKey(QDateTime(QDate(2025, 3, 31), QTime(0, 0))),
              "stock_value_override_2025-03-31T00:00:00.000");
}

} // namespace settings_readers_test
