#include "core/format/typed_number.h"

#include "core/format/format.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace typedtext {

namespace {

// Sign and rupee sign in either order, then the digits: plain, grouped in threes, or grouped the Indian way
// (threes at the right, twos before them); an optional fraction. Spaces may stand between the parts.
const QRegularExpression &_typedNumberPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?)\s*(₹|Rs\.?|INR)?\s*([+-]?)\s*(\d+|\d{1,3}(?:,\d{3})+|\d{1,2}(?:,\d{2})*,\d{3})?(?:\.(\d*))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

struct _Parts
{
    bool negative = false;
    QString whole;
    QString fraction;
};

std::optional<_Parts> _split(const QString &trimmed, bool currencyAllowed)
{
    const auto match = _typedNumberPattern().match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QString signBefore = match.captured(1);
    const QString currency = match.captured(2);
    const QString signAfter = match.captured(3);
    if (!signBefore.isEmpty() && !signAfter.isEmpty())
        return std::nullopt;
    if (!currency.isEmpty() && !currencyAllowed)
        return std::nullopt;
    _Parts parts;
    parts.negative = (signBefore + signAfter) == QStringLiteral("-");
    parts.whole = match.captured(4);
    parts.whole.remove(QLatin1Char(','));
    parts.fraction = match.captured(5);
    if (parts.whole.isEmpty() && parts.fraction.isEmpty())
        return std::nullopt; // a sign, a rupee sign or a point alone
    return parts;
}

// The magnitude rounded to two decimals on its digits, so that "1.005" rounds up as typed, which the
// nearest double (1.00499…) would not.
QString _paiseDigits(_Parts parts)
{
    QString whole = parts.whole.isEmpty() ? QStringLiteral("0") : parts.whole;
    QString fraction = parts.fraction;
    const bool up = fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5');
    fraction = (fraction + QStringLiteral("00")).left(2);
    QString digits = whole + fraction;
    if (up) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    return digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
}

Reading _read(const QString &text, bool money, bool rounded)
{
    Reading reading;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        reading.blank = true;
        return reading;
    }
    const QString refusal = QString::fromUtf8(money ? kAmountMessage : kQuantityMessage);
    const std::optional<_Parts> parts = _split(trimmed, money);
    if (!parts) {
        reading.message = refusal;
        return reading;
    }
    const QString magnitude = rounded ? _paiseDigits(*parts)
                                    : (parts->whole.isEmpty() ? QStringLiteral("0") : parts->whole) +
                                          QLatin1Char('.') + parts->fraction + QLatin1Char('0');
    bool ok = false;
    const double value = magnitude.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        reading.message = refusal;
        return reading;
    }
    // "-0" and "-0.001" are no debt: a zero keeps no sign.
    reading.value = parts->negative && value != 0 ? -value : value;
    return reading;
}

} // namespace

Reading parseAmount(const QString &text)
{
    return _read(text, true, true);
}

Reading parseQuantity(const QString &text)
{
    return _read(text, false, false);
}

Reading parsePrice(const QString &text)
{
    return _read(text, true, false);
}

QString amountFieldText(double amount, bool blankForZero)
{
    if (amount == 0 && blankForZero)
        return {};
    // A field has its own rupee sign, so only the grouped digits are written.
    return amountText(amount);
}

QString priceFieldText(double price)
{
    if (price == std::round(price * 100.0) / 100.0 || !std::isfinite(price))
        return amountFieldText(price);
    QString text = QLocale(QLocale::English, QLocale::India).toString(price, 'f', QLocale::FloatingPointShortest);
    return text;
}

QString quantityFieldText(double quantity, bool blankForZero)
{
    if (quantity == 0 && blankForZero)
        return {};
    return qty(quantity);
}

} // namespace typedtext
