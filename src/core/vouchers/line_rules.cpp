/*
 * Checks the figures of a goods line and of a bill discount, and words the refusals. Each check
 * returns the first problem it meets, or nullopt when there is none; the two variant functions
 * only build a message and leave the test to the caller.
 */
#include "core/vouchers/line_rules.h"

#include "core/format/money.h"

#include <cmath>

std::optional<QString> lineValueProblem(double qty, double rate, double discountPct)
{
    const QString limit = QString::fromUtf8(kMaxAmountText);
    // Finiteness is tested before the ranges, because NaN compares false with everything and would
    // slip past them.
    if (!std::isfinite(qty))
        return QStringLiteral("Quantity must be a number");
    if (qty < 0)
        return QStringLiteral("Quantity cannot be negative");
    // 0.0004 rounds to 0 thousandths and is refused; 0.0006 rounds to 1 and passes.
    if (std::round(qty * 1000.0) == 0)
        return QStringLiteral("Quantity must be more than 0");
    if (!std::isfinite(rate))
        return QStringLiteral("Price must be a number");
    if (rate < 0)
        return QStringLiteral("Price cannot be negative");
    if (rate > kMaxAmount)
        return QStringLiteral("Price: %1 at most").arg(limit);
    if (!std::isfinite(discountPct))
        return QStringLiteral("Discount must be a number");
    if (discountPct < 0 || discountPct > 100)
        return QStringLiteral("Discount must be from 0 to 100%");
    // Taken before the line's discount; a product that overflows to infinity is caught here too.
    if (qty * rate > kMaxAmount)
        return QStringLiteral("Amount: %1 at most").arg(limit);
    return std::nullopt;
}

std::optional<QString> invoiceDiscountProblem(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("Discount must be a number");
    if (value > kMaxAmount)
        return QStringLiteral("Discount: %1 at most").arg(QString::fromUtf8(kMaxAmountText));
    return std::nullopt;
}

QString chooseVariantText(const QString &itemName)
{
    return QStringLiteral("Choose a size and colour for %1").arg(itemName);
}

QString foreignVariantText(const QString &itemName)
{
    return QStringLiteral("That size and colour is not one of %1's").arg(itemName);
}
