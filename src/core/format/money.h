#pragma once

#include <cmath>

// Money is a double rounded to paise at each step the rules name, halves away from zero. Where it is
// applied is part of the result: moving or merging one rounding step changes figures by a paisa. Every
// amount in the books goes through this one function.
inline double r2(double x)
{
    return std::round(x * 100.0) / 100.0;
}
