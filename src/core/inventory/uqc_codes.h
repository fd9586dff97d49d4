#pragma once

#include <QStringList>

// The GST unit codes (UQC) a unit can carry, each stored whole as the code, a hyphen and the description
// ("PCS-PIECES"): 45 entries in alphabetical order with "OTH-OTHERS" last. Every seed unit's code is here.
const QStringList &uqcCodes();

// The code a unit carries when none is chosen.
inline constexpr const char *kDefaultUqc = "OTH-OTHERS";
