/*
 * Maps two fixed sets of choices to the ids kept in settings, to display texts and to a default
 * rate. Reading goes through fromId, which hands the full list and a fallback to a shared helper;
 * writing goes through id(). Both directions rely on the same id strings, so a new value needs an
 * entry in all() as well as a case in each switch.
 */
#include "core/gst/registration_type.h"

#include "core/format/stored_choice.h"

GstRegistrationType GstRegistrationType::fromId(const std::optional<QString> &id)
{
    return choiceWithId(all(), id, GstRegistrationType(regular));
}

const std::array<GstRegistrationType, 3> &GstRegistrationType::all()
{
    // The size 3 is part of the return type, so a fourth value also means changing the
    // declaration.
    static const std::array<GstRegistrationType, 3> values{regular, composition, unregistered};
    return values;
}

QString GstRegistrationType::id() const
{
    // The regular case breaks out to the return after the switch, so each path gives a string.
    switch (m_value) {
    case composition:
        return QStringLiteral("composition");
    case unregistered:
        return QStringLiteral("unregistered");
    case regular:
        break;
    }
    return QStringLiteral("regular");
}

QString GstRegistrationType::label() const
{
    switch (m_value) {
    case composition:
        return QStringLiteral("Composition scheme");
    case unregistered:
        return QStringLiteral("Not GST registered");
    case regular:
        break;
    }
    return QStringLiteral("Regular (GST registered)");
}

QString GstRegistrationType::description() const
{
    switch (m_value) {
    case composition:
        return QStringLiteral("Has a GSTIN but cannot charge tax on sales. Every sale is issued as a Bill of Supply, "
                              "with no tax columns and the mandatory disclaimer.");
    case unregistered:
        return QStringLiteral(
            "No GSTIN. Every sale is issued as a plain Bill \u2014 no tax, no GST columns, no GSTIN on the invoice.");
    case regular:
        break;
    }
    return QStringLiteral("Charges GST on sales. Issues a Tax Invoice with CGST/SGST/IGST.");
}

CompositionCategory CompositionCategory::fromId(const std::optional<QString> &id)
{
    return choiceWithId(all(), id, CompositionCategory(traderOrManufacturer));
}

const std::array<CompositionCategory, 4> &CompositionCategory::all()
{
    static const std::array<CompositionCategory, 4> values{traderOrManufacturer, restaurant, serviceProvider, other};
    return values;
}

QString CompositionCategory::id() const
{
    switch (m_value) {
    case restaurant:
        return QStringLiteral("restaurant");
    case serviceProvider:
        // The stored text has an underscore, unlike the enumerator. Changing it would make
        // settings already saved read as trader or manufacturer.
        return QStringLiteral("service_provider");
    case other:
        return QStringLiteral("other");
    case traderOrManufacturer:
        break;
    }
    return QStringLiteral("trader_manufacturer");
}

QString CompositionCategory::label() const
{
    switch (m_value) {
    case restaurant:
        return QStringLiteral("Restaurant (not serving alcohol)");
    case serviceProvider:
        return QStringLiteral("Service provider");
    case other:
        return QStringLiteral("Other");
    case traderOrManufacturer:
        break;
    }
    return QStringLiteral("Trader / Manufacturer");
}

double CompositionCategory::defaultRate() const
{
    // The values are percentages, so 5 means 5% and not a factor; 1% of a turnover of 200,000 is
    // 2,000.
    switch (m_value) {
    case restaurant:
        return 5;
    case serviceProvider:
        return 6;
    case other:
        return 0;
    case traderOrManufacturer:
        break;
    }
    return 1;
}
