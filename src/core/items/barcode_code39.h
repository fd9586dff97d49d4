#pragma once

#include <QString>

#include <vector>

// One element of a Code 39 symbol: a bar or a space, narrow or wide.
struct BarcodeElement
{
    bool bar = false;
    bool wide = false;
    bool operator==(const BarcodeElement &) const = default;
};

// Whether the text can be printed as Code 39 here: after upper-casing it is not empty and every character is
// a digit, a capital A-Z, a hyphen, a full stop or a space. The asterisk (start and stop) and the four symbols
// $ / + % are refused. Leading and trailing spaces count; callers trim first.
bool isCode39Encodable(const QString &text);

// The elements of the whole symbol "*TEXT*" (upper-cased, no check character): nine per character with one
// narrow space between characters, so n characters give 10n - 1 elements. Empty when not encodable.
std::vector<BarcodeElement> code39Elements(const QString &text);
