#pragma once

// SQL text shared by the derived per-day tables (day_totals.cpp, item_day_sales.cpp, item_day_stock.cpp).

// India's clock is UTC+05:30 all year: a local day is a fixed span of stored seconds.
#define VARNELO_DAY_OF(x)                                                                                              \
    "(CASE WHEN (" x ") + 19800 >= 0 THEN ((" x ") + 19800) / 86400 ELSE ((" x ") + 19800 - 86399) / 86400 END)"
// Amounts are stored as reals holding paise; the totals add them as whole paise, so no order of adding changes a
// figure.
#define VARNELO_PAISE(x) "CAST(round((" x ") * 100) AS INTEGER)"
// The local calendar month (YYYYMM) of a stored date.
#define VARNELO_MONTH_OF(x) "CAST(strftime('%Y%m', " VARNELO_DAY_OF(x) " * 86400, 'unixepoch') AS INTEGER)"
