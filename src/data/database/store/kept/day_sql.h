#pragma once

// SQL text shared by the kept figures (kept_tables.h) and the reads that sum paise as they do.

// India's clock is UTC+05:30 all year: a local day is a fixed span of stored seconds.
#define VARNELO_DAY_OF(x)                                                                                              \
    "(CASE WHEN (" x ") + 19800 >= 0 THEN ((" x ") + 19800) / 86400 ELSE ((" x ") + 19800 - 86399) / 86400 END)"
// Amounts are stored as reals holding paise; the totals add them as whole paise, so no order of adding changes a
// figure. An amount of ₹9.2 × 10^16 or more has no 64-bit paise: rather than clip it, the statement fails with
// SQLite's own "integer overflow" (sql::TotalTooLarge), which the absolute value of the lowest integer raises.
#define VARNELO_PAISE(x)                                                                                               \
    "(CASE WHEN abs(" x ") >= 92000000000000000.0 THEN abs(-9223372036854775807 - 1) "                                \
    "ELSE CAST(round((" x ") * 100) AS INTEGER) END)"
// The same amount as the kept totals hold it once it is in them. An amount past 64-bit paise never gets in through
// a window (the statement that would add it fails), but another program may have written one: the totals leave it
// out (as 0) when they are made from the books, so taking it out again takes out 0, and its voucher can still be
// corrected or deleted. The opening names such entries with the screens that list them (entriesLeftOutOfTotals), and
// the trial balance says which it leaves out.
#define VARNELO_KEPT_PAISE(x)                                                                                          \
    "(CASE WHEN abs(" x ") >= 92000000000000000.0 THEN 0 ELSE CAST(round((" x ") * 100) AS INTEGER) END)"
// Whether an amount is one the kept totals leave out.
#define VARNELO_PAST_PAISE(x) "abs(" x ") >= 92000000000000000.0"
// A kept total after adding to it or taking from it, in a trigger: SQLite turns an integer sum past 64 bits into
// a real, which the write refuses whole (sql::TotalTooLarge's sentence) instead of storing a clipped figure.
#define VARNELO_KEPT_TOTAL(e)                                                                                          \
    "(CASE WHEN typeof(" e ") = 'real' THEN RAISE(ABORT, 'The amounts are too large for the books'' totals.') "      \
    "ELSE " e " END)"
// The local calendar month (YYYYMM) of a stored date.
#define VARNELO_MONTH_OF(x) "CAST(strftime('%Y%m', " VARNELO_DAY_OF(x) " * 86400, 'unixepoch') AS INTEGER)"
