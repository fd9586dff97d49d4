#pragma once

#include <QString>

#include <optional>

// The factor that turns a quantity typed in `unitCode` into the item's own unit. Only the item's second unit
// converts: its code matches in any letter case and its factor must be a positive number; every other choice
// (the item's own unit, an unknown unit, a missing, zero, negative or non-finite factor) counts one for one.
double unitFactorFor(const std::optional<QString> &altUnit, const std::optional<double> &altUnitFactor,
                     const QString &unitCode);
