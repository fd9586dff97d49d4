#pragma once

#include <cmath>

// Money is a double rounded to paise at each step the rules name, halves away from zero. Where it is
// applied is part of the result: moving or merging one rounding step changes figures by a paisa. Every
// amount in the books goes through this one function.
inline double r2(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// The largest amount a price, a line or a whole voucher may hold: ₹10,00,00,00,000, which is 10^12 paise, far
// below the 2^53 past which a double no longer holds every paisa, with room for the sums of reports.
inline constexpr double kMaxAmount = 10'000'000'000.0;
// The limit as messages quote it.
inline constexpr const char *kMaxAmountText = "₹10,00,00,00,000";
