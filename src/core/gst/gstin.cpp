/*
 * Checks a GSTIN in three steps, length, alphabet, then check character, and reports the first
 * that fails. The position of a character in the shared alphabet is its value in the sum.
 */
#include "core/gst/gstin.h"

namespace {

constexpr int kGstinLength = 15;
const QString &_gstinAlphabet()
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return alphabet;
}

} // namespace

std::optional<QChar> gstinCheckCharacter(const QString &first14)
{
    if (first14.size() < kGstinLength - 1)
        return std::nullopt;
    const QString &alphabet = _gstinAlphabet();
    const int base = int(alphabet.size());
    int sum = 0;
    for (int i = 0; i < kGstinLength - 1; ++i) {
        const int value = int(alphabet.indexOf(first14[i]));
        if (value < 0)
            return std::nullopt;
        // Weights 1 and 2 alternate; a product is folded back into base 36 by adding its two digits.
        const int product = value * (i % 2 == 0 ? 1 : 2);
        // Z at an odd index gives 35 × 2 = 70, which is 1 × 36 + 34, so it adds 35.
        sum += product / base + product % base;
    }
    // The outer remainder turns 36 into 0 when the sum is a multiple of 36.
    return alphabet[(base - sum % base) % base];
}

std::optional<QString> gstinProblem(const QString &gstin)
{
    if (gstin.size() != kGstinLength)
        return QStringLiteral("GSTIN must be 15 characters");
    for (const QChar c : gstin)
        if (!_gstinAlphabet().contains(c))
            return QStringLiteral("GSTIN: only capital letters and digits");
    if (gstinCheckCharacter(gstin.left(kGstinLength - 1)) != gstin[kGstinLength - 1])
        return QStringLiteral("GSTIN is not valid: check it for a mistyped character");
    return std::nullopt;
}
