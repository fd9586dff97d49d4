/*
 * Supplies the stored ids, display labels and help texts for the invoice layouts and their page
 * orientations. Both classes wrap an enum and convert to it implicitly, so the bare enumerators
 * serve as values in the lists and switches below. In each switch the default choice breaks out to
 * the return after it, so even a value outside the enum gets the default's text. An id written
 * through id() is read back through fromId, which looks among the layouts in all().
 */
#include "core/invoice/invoice_template.h"

#include "core/format/stored_choice.h"

InvoiceTemplate InvoiceTemplate::fromId(const std::optional<QString> &id)
{
    // Only the layouts in all() are candidates here, so a new one must be added there as well as
    // to the enum.
    return choiceWithId(all(), id, InvoiceTemplate(classic));
}

const std::array<InvoiceTemplate, 4> &InvoiceTemplate::all()
{
    // The size is part of the type and stands in the header too. Raising it without adding an
    // entry still compiles and fills the gap with a second classic, the default value.
    static const std::array<InvoiceTemplate, 4> values{classic, modern, compact, sizeMatrix};
    return values;
}

QString InvoiceTemplate::id() const
{
    // These texts are what is stored, so changing one makes a setting already saved read as
    // classic.
    switch (m_value) {
    case modern:
        return QStringLiteral("modern");
    case compact:
        return QStringLiteral("compact");
    case sizeMatrix:
        return QStringLiteral("size_matrix");
    case classic:
        break;
    }
    return QStringLiteral("classic");
}

QString InvoiceTemplate::label() const
{
    switch (m_value) {
    case modern:
        return QStringLiteral("Modern");
    case compact:
        return QStringLiteral("Compact");
    case sizeMatrix:
        return QStringLiteral("Size-wise (Apparel)");
    case classic:
        break;
    }
    return QStringLiteral("Classic");
}

QString InvoiceTemplate::description() const
{
    switch (m_value) {
    case modern:
        return QStringLiteral(
            "Colour header band, roomy type, boxed totals. Looks best in colour or when sent as a PDF.");
    case compact:
        return QStringLiteral("Tight single-page layout in smaller type. Fits long item lists and saves paper.");
    case sizeMatrix:
        return QStringLiteral(
            "One column per size (NB, 0-3, 3-6, ...) instead of a single Qty column, for an item sold by "
            "size/colour. Switches to landscape on its own once there are enough size columns to need the width "
            "\u2014 or pick Portrait/Landscape yourself on the print screen.");
    case classic:
        break;
    }
    return QStringLiteral(
        "Plain bordered layout with a full rate-wise GST table. Safest for accountants and photocopiers.");
}

const std::array<InvoicePageOrientation, 3> &InvoicePageOrientation::all()
{
    static const std::array<InvoicePageOrientation, 3> values{automatic, portrait, landscape};
    return values;
}

QString InvoicePageOrientation::id() const
{
    switch (m_value) {
    case portrait:
        return QStringLiteral("portrait");
    case landscape:
        return QStringLiteral("landscape");
    case automatic:
        break;
    }
    return QStringLiteral("auto");
}

QString InvoicePageOrientation::label() const
{
    switch (m_value) {
    case portrait:
        return QStringLiteral("Portrait");
    case landscape:
        return QStringLiteral("Landscape");
    case automatic:
        break;
    }
    return QStringLiteral("Auto");
}
