/*
 * Checks both directions between the settings map and the business profile: profileFromSettings
 * fills in defaults and derived values, and profileWrites turns an edited profile into key and
 * value pairs to store. The second gives either a refusal text with no writes or the writes
 * without a refusal, and the tests tell the two apart through that pair. State, GSTIN and
 * composition rate can be refused, while unreadable numbers are replaced by defaults. The helper
 * written looks up one key in the result, so each test names only the keys it cares about.
 */
#include "core/profile/business_profile.h"

#include "core/gst/gstin.h"

#include <gtest/gtest.h>

namespace business_profile_test {

namespace {

// Returns the marker when the key is not among the writes, so a test can tell a key left alone
// from one written as empty text.
QString written(const ProfileWrites &w, const char *key)
{
    for (const auto &[k, v] : w.writes)
        if (k == QLatin1String(key))
            return v;
    return QStringLiteral("<absent>");
}

// A default profile with a state already chosen, so that the tests using it vary only their own
// field.
BusinessProfile regular()
{
    BusinessProfile p = profileFromSettings({});
    p.stateCode = QStringLiteral("27");
    return p;
}

} // namespace

TEST(BusinessProfile, LoadsDefaultsFromAnEmptyMap)
{
    // The number fields hold text as typed, not numbers, so the defaults are compared as strings.
    const BusinessProfile p = profileFromSettings({});
    EXPECT_EQ(p.registrationType, GstRegistrationType::regular);
    EXPECT_EQ(p.invoicePrefix, "INV");
    EXPECT_EQ(p.startNumber, "1");
    EXPECT_EQ(p.countryCode, "91");
    EXPECT_EQ(p.deadStockDays, "90");
    EXPECT_EQ(p.ageingDays, (std::array<QString, 3>{"30", "60", "90"}));
    EXPECT_EQ(p.compositionRate, "1");
    EXPECT_FALSE(p.stateCode.has_value());
    EXPECT_FALSE(p.openingBalanceDate.has_value());

    // No state is stored here, so it is taken from the first two digits of the GSTIN. The stored
    // timestamp is cut down to its date.
    const BusinessProfile half = profileFromSettings({{"composition_rate", "0.5"}, {"gstin", "27ABCDE1234F1Z0"},
                                                      {"opening_balance_date", "2024-04-01T00:00:00.000"}});
    EXPECT_EQ(half.compositionRate, "0.5");
    EXPECT_EQ(half.stateCode, "27");
    EXPECT_EQ(half.openingBalanceDate, QDate(2024, 4, 1));
}

TEST(BusinessProfile, StateAndGstinChecks)
{
    struct Case
    {
        GstRegistrationType type;
        // Given as typed: blanks around it are dropped before it is checked and stored.
        QString gstin;
        std::optional<QString> state;
        // Empty when the profile is accepted. When it is set, the two stored columns are not
        // looked at.
        std::optional<QString> refusal;
        QString storedGstin;
        QString storedState;
    };
    const QString noState = QStringLiteral("Select your state — it decides CGST/SGST vs IGST");
    // Appends the computed check character, so the result passes the checksum and the test reaches
    // the state comparison. The result is dereferenced unchecked, so the 14 characters must be
    // ones it can be computed for.
    const auto valid = [](const char *first14) { return first14 + QString(*gstinCheckCharacter(first14)); };
    const QString gujarat = valid("24AAKFS4321M1Z");
    // The order of checks shows in the rows: length first, then the check character, then the
    // state. A numeric prefix supplies a missing state, as with 99, and must equal a chosen one. A
    // prefix such as XX supplies none, so the user has to choose, and any state chosen is then
    // accepted. In the message a code without a known name appears as the bare number.
    const Case cases[] = {
        {GstRegistrationType::unregistered, "27ABCDE1234F1Z0", std::nullopt, std::nullopt, "", ""},
        {GstRegistrationType::regular, "", std::nullopt, std::nullopt, "", ""},
        {GstRegistrationType::regular, " 99AAACG1234K1ZI ", std::nullopt, std::nullopt, "99AAACG1234K1ZI", "99"},
        {GstRegistrationType::regular, "AB12", QString("24"), QString("GSTIN must be 15 characters"), "", ""},
        {GstRegistrationType::regular, "29ABCDE1234F1Z9", QString("29"),
         QString("GSTIN is not valid: check it for a mistyped character"), "", ""},
        {GstRegistrationType::regular, "XXABCDE1234F1ZO", std::nullopt, noState, "", ""},
        {GstRegistrationType::regular, "XXABCDE1234F1ZO", QString("24"), std::nullopt, "XXABCDE1234F1ZO", "24"},
        // The state chosen must be the one the GSTIN is registered in.
        {GstRegistrationType::regular, gujarat, QString("24"), std::nullopt, gujarat, "24"},
        {GstRegistrationType::regular, gujarat, QString("27"),
         "The GSTIN " + gujarat + " is registered in Gujarat (24), but the state chosen is Maharashtra (27): choose "
                                  "Gujarat (24), or correct the GSTIN",
         "", ""},
        {GstRegistrationType::regular, " 99AAACG1234K1ZI ", QString("27"),
         QString("The GSTIN 99AAACG1234K1ZI is registered in 99, but the state chosen is Maharashtra (27): choose 99, "
                 "or correct the GSTIN"),
         "", ""},
        // Unregistered: the GSTIN typed before is not stored, so nothing contradicts the state.
        {GstRegistrationType::unregistered, gujarat, QString("27"), std::nullopt, "", "27"},
    };
    for (const Case &c : cases) {
        BusinessProfile p = profileFromSettings({});
        p.registrationType = c.type;
        p.gstin = c.gstin;
        p.stateCode = c.state;
        const ProfileWrites w = profileWrites(p);
        SCOPED_TRACE(c.gstin.toStdString());
        EXPECT_EQ(w.refusal, c.refusal);
        if (c.refusal) {
            // A refusal must leave nothing to store, so a caller cannot save half a profile.
            EXPECT_TRUE(w.writes.isEmpty());
            continue;
        }
        EXPECT_EQ(written(w, "gstin"), c.storedGstin);
        EXPECT_EQ(written(w, "state_code"), c.storedState);
    }
}

TEST(BusinessProfile, CompositionRateIsCheckedAndKeysWrittenOnlyUnderTheScheme)
{
    for (const char *bad : {"abc", "-1", "", "inf"}) {
        BusinessProfile p = regular();
        p.registrationType = GstRegistrationType::composition;
        p.compositionRate = bad;
        EXPECT_EQ(profileWrites(p).refusal, "Enter a valid composition tax rate") << bad;
    }
    BusinessProfile p = regular();
    p.registrationType = GstRegistrationType::composition;
    p.compositionCategory = CompositionCategory::restaurant;
    // Trimmed and stored with one decimal: " 0 " becomes 0.0, and 6 becomes 6.0 further down.
    p.compositionRate = " 0 ";
    p.complianceLine = "  Line  ";
    ProfileWrites w = profileWrites(p);
    EXPECT_FALSE(w.refusal);
    EXPECT_EQ(written(w, "composition_rate"), "0.0");
    EXPECT_EQ(written(w, "composition_category"), "restaurant");
    EXPECT_EQ(written(w, "composition_disclaimer"), "Line");
    p.compositionRate = "6";
    EXPECT_EQ(written(profileWrites(p), "composition_rate"), "6.0");

    // The rate and the line are still filled in, but outside the scheme their keys are not written
    // at all, not even as empty text.
    p.registrationType = GstRegistrationType::regular;
    w = profileWrites(p);
    EXPECT_EQ(written(w, "composition_rate"), "<absent>");
    EXPECT_EQ(written(w, "composition_disclaimer"), "<absent>");
}

// Each field falls back on its own, with no refusal: had there been one, the lookups would give
// the absent marker and fail.
TEST(BusinessProfile, UnreadableNumbersFallBackSilently)
{
    struct Case
    {
        QString prefix, start, dead;
        std::array<QString, 3> ageing;
        QString country;
        QString storedPrefix, storedStart, storedDead, storedAgeing, storedCountry;
    };
    // A start number must be whole, and dead stock days must also be above zero: 1.5 gives 1, -5
    // gives 90. The three ageing limits stand or fall together, so one blank, a zero or a repeated
    // value such as 60, 60 replaces all three. The prefix is trimmed but keeps its case.
    const Case cases[] = {
        {"", "abc", "0", {"30", "60", "60"}, "", "INV", "1", "90", "[30,60,90]", "91"},
        {" gj ", " 12 ", "-5", {"0", "30", "60"}, " 44 ", "gj", "12", "90", "[30,60,90]", "44"},
        {"A", "1.5", "x", {"15", "", "120"}, "91", "A", "1", "90", "[30,60,90]", "91"},
        {"A", "7", "45", {"15", "45", "120"}, "91", "A", "7", "45", "[15,45,120]", "91"},
    };
    for (const Case &c : cases) {
        BusinessProfile p = regular();
        p.invoicePrefix = c.prefix;
        p.startNumber = c.start;
        p.deadStockDays = c.dead;
        p.ageingDays = c.ageing;
        p.countryCode = c.country;
        const ProfileWrites w = profileWrites(p);
        SCOPED_TRACE(c.storedAgeing.toStdString() + " " + c.start.toStdString());
        EXPECT_EQ(written(w, "invoice_prefix"), c.storedPrefix);
        EXPECT_EQ(written(w, "invoice_start_number"), c.storedStart);
        EXPECT_EQ(written(w, "dead_stock_days"), c.storedDead);
        EXPECT_EQ(written(w, "ageing_bucket_days"), c.storedAgeing);
        EXPECT_EQ(written(w, "country_code"), c.storedCountry);
    }
}

// rateText drops a needless decimal for display, while decimalText keeps at least one, the form
// the stored composition rate has.
TEST(BusinessProfile, NumbersAsTheFieldsShowThem)
{
    EXPECT_EQ(rateText(1), "1");
    EXPECT_EQ(rateText(0.5), "0.5");
    EXPECT_EQ(rateText(0.25), "0.25");
    EXPECT_EQ(decimalText(1), "1.0");
    EXPECT_EQ(decimalText(0.5), "0.5");
    BusinessProfile p = regular();
    p.openingBalanceDate = QDate(2024, 4, 1);
    // Written as midnight of that day, the same form the loading test reads back.
    EXPECT_EQ(written(profileWrites(p), "opening_balance_date"), "2024-04-01T00:00:00.000");
}

} // namespace business_profile_test
