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

// The one pattern of a currency mark written before a figure, for every reader of amounts to build into its own
// patterns: the rupee sign, or "Rs", "Rs." or "INR" in any case where no letter runs into them ("TRADERS 500.00"
// keeps its "RS"), with at most one space after it. A regular expression's source (a non-capturing group).
const QString &currencyMarkPattern();

// The one pattern of a figure's whole part grouped with commas as money is written: the Indian way (1,23,45,678) or
// the western way (12,345,678). A regular expression's source (a non-capturing group), for every reader of amounts
// to build into its own patterns, with "|\\d+" beside it where a figure may stand without grouping; a figure cut
// inside its groups ("1,2345") or written with a decimal comma does not match it whole.
const QString &groupedFigurePattern();

// Whether the digits and commas of a figure's text are grouped as groupedFigurePattern writes money, or not grouped
// at all: the digits from the first to the last, the rest of the text (a mark, a sign, the paise) aside.
bool isGroupedAsMoney(QStringView text);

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
