/*
 * Turns UTF-16 text into escaped UTF-8 XML in one pass over its units. ASCII goes through a switch
 * in which the place decides how tabs and line feeds come out; the rest is paired into code points
 * and handed to the encoder. The output string is only appended to, so a caller can build a
 * document piece by piece.
 */
#include "core/export/xml_escape.h"

namespace {

// The number of bytes follows from the size of the code point: U+20AC falls in the three-byte
// range and gives E2 82 AC. Surrogates are not checked here, so the caller must have paired or
// replaced them.
void _appendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

void appendXmlEscaped(std::string &out, const QString &text, XmlPlace place)
{
    const bool attribute = place == XmlPlace::attribute;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            switch (unit) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '"':
                out.append("&quot;");
                break;
            case '\'':
                out.append("&apos;");
                break;
            case '\r':
                out.append("&#13;");
                break;
            case '\n':
                out.append(attribute ? "&#10;" : "\n");
                break;
            case '\t':
                out.append(attribute ? "&#9;" : "\t");
                break;
            default:
                if (unit >= 32)
                    out.push_back(char(unit));
            }
        } else if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(units[i + 1])) {
            _appendUtf8(out, QChar::surrogateToUcs4(unit, units[i + 1]));
            // The low half was consumed with the high one; without this step it would come round
            // again as a lone surrogate and add a U+FFFD.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            _appendUtf8(out, 0xFFFD);
        } else if (unit != 0xFFFE && unit != 0xFFFF) {
            _appendUtf8(out, unit);
        }
    }
}
