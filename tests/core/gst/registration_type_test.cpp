/*
 * Checks how stored ids become a GST registration type or a composition category, and the texts
 * and default rates that go with them. Ids are trimmed before they are matched, and an unknown or
 * absent id falls back to a default instead of failing: regular for the type, trader or
 * manufacturer for the category.
 */
#include "core/gst/registration_type.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace registration_type_test {

namespace {

TEST(GstRegistrationType, ReadsTrimmedIdsAndFallsBackToRegular)
{
    EXPECT_EQ(GstRegistrationType::fromId(QStringLiteral("  composition ")), GstRegistrationType::composition);
    EXPECT_EQ(GstRegistrationType::fromId(QStringLiteral("unregistered")), GstRegistrationType::unregistered);
    // Matching respects case, so a capital letter makes the id unknown and gives the default.
    EXPECT_EQ(GstRegistrationType::fromId(QStringLiteral("Composition")), GstRegistrationType::regular);
    EXPECT_EQ(GstRegistrationType::fromId(QString()), GstRegistrationType::regular);
    EXPECT_EQ(GstRegistrationType::fromId(std::nullopt), GstRegistrationType::regular);
}

TEST(GstRegistrationType, IdsRoundTripInOrder)
{
    QStringList ids;
    for (GstRegistrationType type : GstRegistrationType::all()) {
        ids << type.id();
        // Each id must lead back to its own type; one that fromId did not know would come back as
        // regular.
        EXPECT_EQ(GstRegistrationType::fromId(type.id()), type);
    }
    EXPECT_EQ(ids, QStringList({"regular", "composition", "unregistered"}));
    // The enumerator is wrapped in the class first, since label() and description() belong to the
    // class.
    EXPECT_EQ(GstRegistrationType(GstRegistrationType::unregistered).label(), QStringLiteral("Not GST registered"));
    EXPECT_EQ(GstRegistrationType(GstRegistrationType::unregistered).description(),
              QString::fromUtf8("No GSTIN. Every sale is issued as a plain Bill — no tax, no GST columns, no GSTIN "
                                "on the invoice."));
}

TEST(CompositionCategory, ReadsIdsWithTheirDefaultRates)
{
    struct CategoryCase
    {
        std::optional<QString> id;
        CompositionCategory expected;
        double rate;
    };
    // The id is "service_provider"; "serviceProvider", spelled like the enumerator, is unknown and
    // gets the default with its 1 %.
    const CategoryCase cases[] = {
        {QStringLiteral("restaurant"), CompositionCategory::restaurant, 5},
        {QStringLiteral(" service_provider"), CompositionCategory::serviceProvider, 6},
        {QStringLiteral("other"), CompositionCategory::other, 0},
        {QStringLiteral("trader_manufacturer"), CompositionCategory::traderOrManufacturer, 1},
        {QStringLiteral(""), CompositionCategory::traderOrManufacturer, 1},
        {QStringLiteral("serviceProvider"), CompositionCategory::traderOrManufacturer, 1},
        {std::nullopt, CompositionCategory::traderOrManufacturer, 1},
    };
    for (const CategoryCase &c : cases) {
        const CompositionCategory category = CompositionCategory::fromId(c.id);
        // value_or gives the absent id a printable name in a failure message.
        EXPECT_EQ(category, c.expected) << c.id.value_or(QStringLiteral("<absent>")).toStdString();
        EXPECT_EQ(category.defaultRate(), c.rate);
    }
    EXPECT_EQ(CompositionCategory(CompositionCategory::restaurant).label(),
              QStringLiteral("Restaurant (not serving alcohol)"));
}

} // namespace

} // namespace registration_type_test
