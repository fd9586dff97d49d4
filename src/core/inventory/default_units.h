#pragma once

#include <vector>

// One unit every new company starts with: its short code, full name and GST unit code (UQC).
struct SeedUnit
{
    const char *code = "";
    const char *name = "";
    const char *uqc = "";
};

// The 27 default units in list order; a unit's place in the list is its sort order.
const std::vector<SeedUnit> &defaultUnits();
