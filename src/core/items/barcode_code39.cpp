#include "core/items/barcode_code39.h"

#include <QList>

#include <cstdint>
#include <optional>

namespace {

// The standard nine-element patterns, first element in the highest bit: bars at positions 1, 3, 5, 7, 9 and
// spaces between them; a set bit is a wide element, three in each pattern.
std::optional<uint16_t> _pattern(char32_t c)
{
    static constexpr uint16_t digits[10] = {0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064};
    static constexpr uint16_t letters[26] = {0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C,
                                             0x01C, 0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106,
                                             0x046, 0x016, 0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0};
    if (c >= U'0' && c <= U'9')
        return digits[c - U'0'];
    if (c >= U'A' && c <= U'Z')
        return letters[c - U'A'];
    switch (c) {
    case U'-':
        return 0x085;
    case U'.':
        return 0x184;
    case U' ':
        return 0x0C4;
    case U'*':
        return 0x094;
    default:
        return std::nullopt;
    }
}

} // namespace

bool isCode39Encodable(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper.isEmpty())
        return false;
    // Whole code points, so half of a surrogate pair is never taken for a character of its own.
    for (const char32_t c : upper.toUcs4()) {
        if (c == U'*' || !_pattern(c))
            return false;
    }
    return true;
}

std::vector<BarcodeElement> code39Elements(const QString &text)
{
    if (!isCode39Encodable(text))
        return {};
    const QString symbol = QLatin1Char('*') + text.toUpper() + QLatin1Char('*');
    std::vector<BarcodeElement> elements;
    elements.reserve(static_cast<size_t>(symbol.size()) * 10);
    for (qsizetype i = 0; i < symbol.size(); ++i) {
        if (i > 0)
            elements.push_back({false, false});
        const uint16_t pattern = *_pattern(symbol.at(i).unicode());
        for (int position = 0; position < 9; ++position)
            elements.push_back({position % 2 == 0, ((pattern >> (8 - position)) & 1) != 0});
    }
    return elements;
}
