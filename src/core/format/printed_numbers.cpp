#include "core/format/printed_numbers.h"

#include "core/format/money.h"

#include <QLocale>

#include <cmath>

namespace {

enum class Grouping
{
    none,
    indian,   // 12,34,567
    thousands // 1,234,567
};

// Below these magnitudes a figure is written from whole paise or thousandths, which a long long holds exactly;
// a figure beyond them (or not a number) goes through the locale, which writes the same digits more slowly. A
// ledger year prints hundreds of thousands of amounts, so the common case stays off the locale.
constexpr double _exactAmountLimit = 1.0e13;
constexpr double _exactQuantityLimit = 1.0e12;

const QLocale &_indian()
{
    static const QLocale locale(QLocale::English, QLocale::India);
    return locale;
}

const QLocale &_western()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// "-" when negative, the whole part grouped as asked, then the fraction's digits (none when `decimals` is 0).
QString _write(bool negative, unsigned long long whole, unsigned long long fraction, int decimals, Grouping grouping)
{
    char reversed[48];
    int n = 0;
    for (int i = 0; i < decimals; ++i) {
        reversed[n++] = char('0' + fraction % 10);
        fraction /= 10;
    }
    if (decimals > 0)
        reversed[n++] = '.';
    int written = 0;
    do {
        const bool comma = (grouping == Grouping::indian && (written == 3 || (written > 3 && written % 2 == 1))) ||
                           (grouping == Grouping::thousands && written > 0 && written % 3 == 0);
        if (comma)
            reversed[n++] = ',';
        reversed[n++] = char('0' + whole % 10);
        whole /= 10;
        ++written;
    } while (whole > 0);
    if (negative)
        reversed[n++] = '-';
    QString text(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        text[i] = QLatin1Char(reversed[n - 1 - i]);
    return text;
}

// A quantity at two decimals, or three when its third is not zero, from its thousandths.
QString _quantityDecimals(double quantity, Grouping grouping)
{
    if (!(std::fabs(quantity) < _exactQuantityLimit)) {
        const QLocale &locale = grouping == Grouping::indian ? _indian() : QLocale::c();
        return locale.toString(quantity, 'f', 2);
    }
    const long long thousandths = std::llround(quantity * 1000.0);
    const unsigned long long magnitude = static_cast<unsigned long long>(thousandths < 0 ? -thousandths : thousandths);
    if (magnitude % 10 != 0)
        return _write(thousandths < 0, magnitude / 1000, magnitude % 1000, 3, grouping);
    return _write(thousandths < 0, magnitude / 1000, magnitude % 1000 / 10, 2, grouping);
}

bool _whole(double quantity)
{
    return std::isfinite(quantity) && quantity == std::floor(quantity);
}

} // namespace

QString amountText(double amount)
{
    const double rounded = r2(amount);
    if (!(std::fabs(rounded) < _exactAmountLimit))
        return (rounded < 0 ? QStringLiteral("-") : QString()) + _indian().toString(std::fabs(rounded), 'f', 2);
    const unsigned long long paise = static_cast<unsigned long long>(std::llround(std::fabs(rounded) * 100.0));
    // A rounded zero has no sign, so -0.001 writes "0.00".
    return _write(rounded < 0, paise / 100, paise % 100, 2, Grouping::indian);
}

QString rupeesText(double amount) { return QStringLiteral("Rs. ") + amountText(amount); }

QString inr(double amount)
{
    const QString text = amountText(amount);
    return text.startsWith(QLatin1Char('-')) ? QStringLiteral("-₹") + text.mid(1) : QStringLiteral("₹") + text;
}

QString qty(double quantity)
{
    QString text;
    if (std::fabs(quantity) < _exactQuantityLimit) {
        const long long thousandths = std::llround(quantity * 1000.0);
        const unsigned long long magnitude =
            static_cast<unsigned long long>(thousandths < 0 ? -thousandths : thousandths);
        text = _write(thousandths < 0, magnitude / 1000, magnitude % 1000, 3, Grouping::thousands);
    } else {
        text = _western().toString(quantity, 'f', 3);
    }
    while (text.endsWith(QLatin1Char('0')) && text.contains(QLatin1Char('.')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString quantityText(double quantity) { return _quantityDecimals(quantity, Grouping::indian); }

QString compactQuantityText(double quantity)
{
    if (_whole(quantity) && std::fabs(quantity) < 1e15)
        return QString::number(static_cast<long long>(quantity));
    return quantityText(quantity);
}

QString ticketQuantityText(double quantity)
{
    if (_whole(quantity))
        return QString::number(quantity, 'f', 0);
    return _quantityDecimals(quantity, Grouping::none);
}

namespace {

// "18.50" as "18.5", "18.00" as "18", "-0.00" as "0".
QString _withoutTrailingZeros(QString text)
{
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

QString gstRateText(double rate) { return _withoutTrailingZeros(QString::number(r2(rate), 'f', 2)); }

QString gstPercentText(double rate) { return gstRateText(rate) + QLatin1Char('%'); }

QString percentText(double percent)
{
    return _withoutTrailingZeros(QString::number(std::round(percent * 1000.0) / 1000.0, 'f', 3)) + QLatin1Char('%');
}

QString wholeGstRateText(double rate) { return QString::number(std::floor(rate + 0.5), 'f', 0); }
