/*
 * Words the refusal of an oversized amount: the number form makes text of its value and passes it
 * to the text form.
 */
#include "core/import/import_limits.h"

#include "core/format/format.h"
#include "core/import/import_text.h"

#include <algorithm>
#include <cmath>

namespace {

// How much of an amount a row error quotes.
constexpr qsizetype kQuotedAmountChars = 40;

} // namespace

QString amountTooLargeText(const QString &amount)
{
    // Trimmed before the cut, so that blanks around the amount use up none of the quoted
    // characters.
    return QStringLiteral("Amount too large: ") + cutImportedText(trimImportText(amount), kQuotedAmountChars) +
           QStringLiteral(" (") + QString::fromUtf8(kMaxAmountText) + QStringLiteral(" at most)");
}

QString amountTooLargeText(double amount)
{
    return amountTooLargeText(std::isfinite(amount) ? inr(amount) : QStringLiteral("not a finite number"));
}
