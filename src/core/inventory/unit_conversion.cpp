/*
 * Picks the multiplier for a typed unit through guards that each fall back to 1.0.
 */
#include "core/inventory/unit_conversion.h"

#include <cmath>

double unitFactorFor(const std::optional<QString> &altUnit, const std::optional<double> &altUnitFactor,
                     const QString &unitCode)
{
    if (!altUnit || altUnit->isEmpty())
        return 1.0;
    if (altUnit->toUpper() != unitCode.toUpper())
        return 1.0;
    // NaN would slip past the `<= 0.0` test alone, so finiteness is checked too.
    if (!altUnitFactor || !std::isfinite(*altUnitFactor) || *altUnitFactor <= 0.0)
        return 1.0;
    return *altUnitFactor;
}
