// The invoice form's lines and their editor, and the texts of its search sheet.
#include "services/vouchers/voucher_form_model.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/format/printed_numbers.h"
#include "core/format/typed_number.h"
#include "core/inventory/unit_conversion.h"
#include "data/tables/item_variants_table.h"

#include <charconv>
#include <cmath>

namespace {

// Turns invoice lines into the texts shown on cards, in the change list and in the item sheet, and
// carries a line through its editor and back. LineEditor::open copies a line into editable texts
// and remembers the figures behind them, chooseUnit may replace the price, and applyTo writes the
// outcome into the line. A remembered text and its figure have to be set together, because applyTo
// compares against that text to tell an untouched field from a retyped one.
const QString kTimes = QString(QChar(0x00D7));
const QString kDiscountMinus = QString(QChar(0x2212));

} // namespace

QString shortestDecimal(double x)
{
    // Fixed notation can need 309 digits for the largest doubles and over 320 decimals for the
    // smallest, so 400 characters hold either.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QString::number(x);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString fmtNum(double x)
{
    // The finite and size checks come before the cast, which is undefined for a value outside long
    // long. Below 1e15 a double still holds whole numbers exactly, so 12.0 becomes "12".
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15)
        return QString::number(static_cast<long long>(x));
    return shortestDecimal(x);
}

QString twoDecimals(double x)
{
    return QString::number(r2(x), 'f', 2);
}

// ----- lines -----

FormLine FormLine::fromSaved(const invoiceform::SavedInvoiceLine &saved)
{
    FormLine line{saved.item};
    line.qty = saved.line.qty;
    line.rate = saved.line.rate;
    line.discountPct = saved.line.discountPct;
    line.description = saved.line.description;
    line.unitCode =
        saved.line.unitCode && !saved.line.unitCode->isEmpty() ? *saved.line.unitCode : saved.item.unit;
    line.itemVariantId = saved.line.itemVariantId;
    line.color = saved.color;
    line.size = saved.size;
    return line;
}

QString FormLine::variantLabel() const
{
    // The leading :: reaches the free function; without it the name would resolve to this member,
    // which takes no arguments.
    return ::variantLabel(color, size);
}

double FormLine::unitFactor() const
{
    return unitFactorFor(item.altUnit, item.altUnitFactor, unitCode);
}

QString FormLine::cardTitle() const
{
    const QString label = variantLabel();
    return label.isEmpty() ? item.name : item.name + QStringLiteral(" · ") + label;
}

QString FormLine::cardSubtitle() const
{
    QString text = ::qty(this->qty) + QLatin1Char(' ') + unitCode + QLatin1Char(' ') + kTimes + QLatin1Char(' ') + inr(rate);
    if (discountPct > 0)
        text += QLatin1Char(' ') + kDiscountMinus + QLatin1Char(' ') + shortestDecimal(discountPct) + QLatin1Char('%');
    return text + QStringLiteral(" · GST ") + gstPercentText(item.gstRate);
}

// applySaved stores this text for the loaded lines and editChanges builds it again for the current
// ones, so both sides share one wording. The description is not part of it.
QString FormLine::summary() const
{
    QString text = item.name;
    const QString label = variantLabel();
    if (!label.isEmpty())
        text += QStringLiteral(" (") + label + QLatin1Char(')');
    text += QStringLiteral(": ") + ::qty(this->qty) + QLatin1Char(' ') + unitCode + QStringLiteral(" x ") + inr(rate);
    if (discountPct > 0)
        text += QStringLiteral(" (") + shortestDecimal(discountPct) + QStringLiteral("% off)");
    return text;
}

LineEditor LineEditor::open(const FormLine &line)
{
    LineEditor e;
    e.qtyText = ::qty(line.qty);
    e.priceText = twoDecimals(line.rate);
    e.shownQty = line.qty;
    e.shownQtyText = e.qtyText;
    e.shownPrice = line.rate;
    e.shownPriceText = e.priceText;
    // No discount opens as an empty field, which applyTo reads back as 0.
    e.discountText = line.discountPct == 0 ? QString() : shortestDecimal(line.discountPct);
    e.description = line.description.value_or(QString());
    e.unit = line.unitCode;
    return e;
}

void LineEditor::chooseUnit(const QString &newUnit, const FormLine &line, bool sellSide)
{
    // Choosing the same unit again must not overwrite a price typed by hand.
    if (newUnit == unit)
        return;
    unit = newUnit;
    const double base = sellSide ? line.item.salePrice : line.item.purchasePrice;
    // With a catalogue price of 10.00 and a factor of 12 for the new unit, the price becomes
    // 120.00.
    shownPrice = base * unitFactorFor(line.item.altUnit, line.item.altUnitFactor, newUnit);
    priceText = twoDecimals(shownPrice);
    // Marks the new price as untouched, so applyTo takes the unrounded shownPrice.
    shownPriceText = priceText;
}

void LineEditor::applyTo(FormLine &line) const
{
    if (qtyText == shownQtyText)
        line.qty = shownQty;
    else if (const std::optional<double> q = typedtext::parseQuantity(qtyText).number())
        line.qty = *q;
    if (priceText == shownPriceText)
        line.rate = shownPrice;
    else if (const std::optional<double> r = typedtext::parsePrice(priceText).number())
        line.rate = *r;
    line.discountPct = std::clamp(typedtext::parseQuantity(discountText).value, 0.0, 100.0);
    line.unitCode = unit;
    line.description = trimmedOrNone(description);
}

StockBadge stockBadge(double stock, const QString &unit)
{
    // The sign is written separately from the size, so the text and the flag rest on the same
    // test.
    const bool negative = stock < 0;
    return {QStringLiteral("Available: ") + (negative ? QStringLiteral("-") : QString()) + qty(std::fabs(stock)) +
                QLatin1Char(' ') + unit,
            negative};
}

// ----- the search sheet -----

bool searchMatches(const QString &query, const QString &label, const QString &searchText)
{
    if (query.isEmpty())
        return true;
    const QString q = query.toLower();
    return label.toLower().contains(q) || (!searchText.isEmpty() && searchText.toLower().contains(q));
}

QString addNewEntryText(const QString &query, const QString &noun)
{
    const QString t = query.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Add new ") + noun;
    return QStringLiteral("Add \"") + t + QStringLiteral("\" as a new ") + noun;
}

QString emptyListText(bool noEntries, const QString &query)
{
    if (noEntries)
        return QStringLiteral("Nothing here yet — use \"Add new\" above.");
    return QStringLiteral("No match for \"") + query + QStringLiteral("\".");
}

QString itemPickerSubtitle(const Item &item, bool sellSide)
{
    // Joining a list leaves no stray separator when the item has no code.
    QStringList parts;
    if (item.code && !item.code->isEmpty())
        parts << *item.code;
    parts << inr(sellSide ? item.salePrice : item.purchasePrice) + QStringLiteral(" · GST ") +
                 gstPercentText(item.gstRate);
    return parts.join(QStringLiteral(" · "));
}
