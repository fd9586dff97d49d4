#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Tolerant readers for the amounts, dates and GSTINs of imported documents. Each gives nothing (not zero)
// for a text it cannot read, so callers can tell an empty or foreign cell from a zero. None of them raises.

// An amount as banks and bills write it: Indian or western grouping, a decimal comma, brackets or a minus at
// either end for negative, a Cr/Dr suffix, and Rs/INR/₹ anywhere. A Cr suffix makes the value not negative;
// a Dr suffix leaves the sign alone.
std::optional<double> parseAmount(const QString &text);

// The cells of an amount a delimited file split at its thousands commas, written without quotes
// ("1,23,456.00" read as "1", "23", "456.00"), told so that a reader may join them again with their commas: the head
// is one to three digits, perhaps after a minus; each piece after it is three digits, the last perhaps with its
// one or two decimals, or two digits (Indian grouping) before the last.
bool isGroupedFigureHead(const QString &text);
bool isGroupedFigurePiece(const QString &text, bool last);

// A date in ISO form, day-month name-year ("31 Oct 2026", "31st October, 2026", "31/Oct/2026", "31 Oct'26"),
// month name-day-year ("Feb 17, 2026"), numeric day/month/year or yyyymmdd. When both numeric readings are
// possible, dayFirst settles the order; two-digit years below 70 are in 2000s.
std::optional<QDate> parseDateFlexible(const QString &text, bool dayFirst = true);

// The first GSTIN-shaped run of 15 characters standing between word boundaries, upper-cased. No checksum.
std::optional<QString> findGstin(const QString &text);
