#pragma once

#include <QString>

#include <optional>

// A GSTIN is 15 characters from 0-9 and A-Z; the last is a check character computed from the first 14,
// so a mistyped or swapped character is caught before it reaches an invoice or a return.

// The check character the first 14 characters call for; none when they are fewer or not all from 0-9, A-Z.
std::optional<QChar> gstinCheckCharacter(const QString &first14);

// Why `gstin` (trimmed, upper-cased by the caller) is not a GSTIN, as the field's message; none when it is.
std::optional<QString> gstinProblem(const QString &gstin);
