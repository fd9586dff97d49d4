#pragma once

#include <QString>

#include <optional>

// Numbers typed into the manufacturing and job-work forms, and stored numbers put back into their fields.

// A decimal number with an optional sign, decimal point and exponent, spaces around it ignored ("  2.5 ",
// "-3", "1e3"); anything else (grouping commas, a currency sign, text, an empty field) gives none.
std::optional<double> readNumber(const QString &text);
// readNumber, or 0 when the text is no number.
double readNumberOr0(const QString &text);
// The shortest decimal text that reads back as the same number, a whole number with ".0" (2 gives "2.0",
// 2.5 gives "2.5").
QString roundTripText(double value);
// A quantity put into a row's field: empty for 0, else roundTripText.
QString quantityFieldText(double value);
