#include "core/gst/amount_in_words.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdio>

namespace {

const std::array<const char *, 20> _units{
    "",    "One",    "Two",    "Three",    "Four",     "Five",    "Six",     "Seven",     "Eight",    "Nine",
    "Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const std::array<const char *, 8> _tens{"Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

QString _twoDigitWords(int n)
{
    if (n < 20)
        return QString::fromLatin1(_units[n]);
    QString words = QString::fromLatin1(_tens[n / 10 - 2]);
    if (n % 10 != 0)
        words += QLatin1Char(' ') + QString::fromLatin1(_units[n % 10]);
    return words;
}

QString _threeDigitWords(int n)
{
    QStringList parts;
    if (n / 100 != 0)
        parts << QString::fromLatin1(_units[n / 100]) + QStringLiteral(" Hundred");
    if (n % 100 != 0)
        parts << _twoDigitWords(n % 100);
    return parts.join(QLatin1Char(' '));
}

// Removes the last `count` digits from the text and gives their value.
int _takeLast(QString &digits, qsizetype count)
{
    const QString tail = digits.right(count);
    digits.chop(tail.size());
    return tail.isEmpty() ? 0 : tail.toInt();
}

// Works on decimal digits rather than a machine integer so that no amount, however large, overflows:
// everything above the last seven digits is a count of crores, spelt by the same rule.
QString _indianWords(QString digits)
{
    const qsizetype firstNonZero = digits.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    if (firstNonZero < 0)
        return QStringLiteral("Zero");
    digits.remove(0, firstNonZero);

    const int hundreds = _takeLast(digits, 3);
    const int thousands = _takeLast(digits, 2);
    const int lakhs = _takeLast(digits, 2);

    QStringList parts;
    if (!digits.isEmpty())
        parts << _indianWords(digits) + QStringLiteral(" Crore");
    if (lakhs != 0)
        parts << _twoDigitWords(lakhs) + QStringLiteral(" Lakh");
    if (thousands != 0)
        parts << _twoDigitWords(thousands) + QStringLiteral(" Thousand");
    if (hundreds != 0)
        parts << _threeDigitWords(hundreds);
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString amountInWords(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("Rupees Zero Only");

    const double size = std::fabs(amount);
    double rupees = std::floor(size);
    double paise = std::round((size - rupees) * 100);
    if (paise >= 100) {
        rupees += 1;
        paise = 0;
    }

    // Exact decimal digits of a whole number held in a double (at most 309 of them).
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", rupees);

    QString text = QStringLiteral("Rupees ");
    if (amount < 0 && (rupees > 0 || paise > 0))
        text += QStringLiteral("Minus ");
    text += _indianWords(QString::fromLatin1(buffer));
    if (paise > 0)
        text += QStringLiteral(" and ") + _twoDigitWords(static_cast<int>(paise)) + QStringLiteral(" Paise");
    text += QStringLiteral(" Only");
    return text;
}
