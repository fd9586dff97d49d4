/*
 * Turns typed text into doubles and back. Reading checks the whole shape of the text before
 * converting it; writing keeps just enough digits to restore the same double.
 */
#include "core/format/number_text.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

std::optional<double> readNumber(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // "1e999" fits the pattern but overflows a double, so it gives none.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double readNumberOr0(const QString &text)
{
    return readNumber(text).value_or(0.0);
}

QString roundTripText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QString::number(value);
    // The test for "e" keeps 1e+05, the shortest form of 100000, from becoming "1e+05.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf")) &&
        !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

QString quantityFieldText(double value)
{
    return value == 0.0 ? QString() : roundTripText(value);
}
