/*
 * Turns the fonts of a PDF into tables that translate the bytes of a shown string into characters,
 * widths and word-space marks. PdfFontCache hands out fonts and calls PdfFont::load on a miss;
 * load parses the character maps with PdfCMap, settles glyph names and widths, and leaves a font
 * that is handed out as const. PdfFont::codes then cuts a string into codes and looks each one up,
 * by one of three paths: unknown font, simple font with a 256-entry table, or composite font with
 * a code map. A PdfCMap must be parsed before it is queried, because its lookups search ranges
 * that parse sorts at its end. Widths are stored as fractions of the text size, so 500 thousandths
 * becomes 0.5. Limits on entries, tables and search steps keep the work on damaged or huge input
 * bounded.
 */
#include "core/import/pdf_fonts.h"

#include "core/import/import_cancel.h"
#include "core/import/pdf_font_tables.h"
#include "core/import/pdf_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using namespace pdffonttables;

// Entries one character map may hold (a full two-byte map written code by code is 65,536).
constexpr qsizetype kMaxCMapEntries = 200000;
// Identifiers one font's width array may describe one by one.
constexpr qsizetype kMaxWidthEntries = 200000;
// The width of a glyph nothing measures, in thousandths of the text size.
constexpr double kDefaultWidth = 500;

// Binary search in kGlyphNames, giving the index that also selects a glyph's entry in the
// kStandardWidths tables, or -1 for a name not listed. It relies on the table being in the byte
// order strcmp uses; an entry out of order could make its neighbours unreachable.
int _glyphIndex(QByteArrayView name)
{
    // The view need not end in a zero byte, which strcmp needs, so the name is copied into a
    // QByteArray first.
    const QByteArray key = name.toByteArray();
    int low = 0;
    int high = kGlyphNameCount - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = std::strcmp(kGlyphNames[mid].name, key.constData());
        if (order == 0)
            return mid;
        if (order < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

// The emptiness test matters because all_of answers true for an empty range.
bool _allHex(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

// Appends one code point as UTF-16. Values above 0x10FFFF and the surrogates D800 to DFFF append
// nothing, so callers have to check for an empty result. A point from 0x10000 up needs two units:
// U+1F600 becomes D83D DE00.
void _appendCodePoint(QString &out, uint point)
{
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return;
    if (point >= 0x10000) {
        out += QChar::highSurrogate(point);
        out += QChar::lowSurrogate(point);
    } else {
        out += QChar(char16_t(point));
    }
}

// UTF-16BE bytes as text (a lone surrogate is dropped).
QString _utf16(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t((quint8(bytes[i]) << 8) | quint8(bytes[i + 1]));
        out += QChar(unit);
    }
    // An odd last byte counts as a whole character, so a map that writes a target as the single
    // byte <41> still gives "A".
    if (bytes.size() % 2 == 1)
        out += QChar(char16_t(quint8(bytes.back())));
    return out;
}

// Splits text into whole code points, joining a surrogate pair into one. PdfCMap::text adds an
// offset to the last point of a range, and that sum is right beyond U+FFFF only when the pair has
// been joined. An unpaired surrogate is passed on as its own value, which _appendCodePoint later
// refuses.
QList<uint> _codePoints(const QString &text)
{
    QList<uint> points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.append(c.unicode());
        }
    }
    return points;
}

// Reads a code big-endian, so the bytes 81 40 give 0x8140. Bytes after the fourth are ignored,
// which keeps the value within 32 bits; the number of bytes is lost here and has to travel beside
// the code.
quint32 _codeOf(const QByteArray &bytes)
{
    quint32 code = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), 4); ++i)
        code = (code << 8) | quint8(bytes[i]);
    return code;
}

// A character identifier of a width array, held within the identifiers a font may have.
quint32 _cid(const PdfObject &value)
{
    return quint32(pdfsyntax::clampedInteger(value.numberValue(0), 0, 0x7FFFFFFF));
}

// Puts the code's length above its 32 bits, so codes with equal values but different lengths stay
// apart: <41> gets the key 0x100000041 and <0041> gets 0x200000041.
quint64 _key(quint32 code, int length)
{
    return (quint64(length) << 32) | code;
}

// A name outside these four gives null, which PdfFont::load takes as no base encoding stated and
// goes on to its other sources.
const short *_baseEncoding(QByteArrayView name)
{
    if (name == "WinAnsiEncoding")
        return kWinAnsiEncoding;
    if (name == "MacRomanEncoding")
        return kMacRomanEncoding;
    if (name == "StandardEncoding")
        return kStandardEncoding;
    if (name == "PDFDocEncoding")
        return kPdfDocEncoding;
    return nullptr;
}

// The font's name without the tag of a subset ("BAAAAA+DejaVuSans" → "DejaVuSans").
QByteArray _withoutSubsetTag(const QByteArray &name, bool *subset = nullptr)
{
    // The tag is exactly six capitals and a plus sign, and something must follow it, hence more
    // than seven bytes. "ABCDEF+" alone is therefore returned whole and not reported as a subset.
    const bool tagged = name.size() > 7 && name[6] == '+' &&
                        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
    if (subset)
        *subset = tagged;
    return tagged ? name.sliced(7) : name;
}

// Which standard face a font name stands for: a standard font's own name or a metric twin's (Arial,
// Times New Roman, Liberation, Nimbus). -1 for Courier and its twins (600 for every glyph); nothing otherwise.
std::optional<int> _standardFace(const QByteArray &baseFont)
{
    // Matching is by substring of the lowercased name, so style suffixes need no parsing:
    // "Arial-BoldMT" gives helveticaBold and "TimesNewRomanPS-BoldItalicMT" gives timesBoldItalic.
    // The italic flag plays no part for the Helvetica family, whose oblique faces share the
    // upright widths.
    const QByteArray name = _withoutSubsetTag(baseFont).toLower();
    const bool bold = name.contains("bold") || name.contains("black") || name.contains("heavy");
    const bool italic = name.contains("italic") || name.contains("oblique");
    if (name.contains("courier") || name.contains("nimbusmono") || name.contains("liberationmono") ||
        name.contains("cousine"))
        return -1;
    if (name.contains("times") || name.contains("nimbusroman") || name.contains("liberationserif") ||
        name.contains("tinos"))
        return bold ? (italic ? timesBoldItalic : timesBold) : (italic ? timesItalic : timesRoman);
    if (name.contains("helvetica") || name.contains("arial") || name.contains("nimbussans") ||
        name.contains("liberationsans") || name.contains("arimo"))
        return bold ? helveticaBold : helvetica;
    return std::nullopt;
}

// The encoding a Type 1 font program carries ("dup 65 /A put" in its clear text), by glyph name.
std::optional<std::vector<QByteArray>> _type1Encoding(const QByteArray &program)
{
    const qsizetype at = program.indexOf("/Encoding");
    if (at < 0)
        return std::nullopt;
    // The search for entries is held to 64 KiB from the /Encoding key, which bounds the work when
    // the end of the array is not recognised.
    const QByteArrayView rest = QByteArrayView(program).sliced(at, std::min<qsizetype>(program.size() - at, 65536));
    // A program that names StandardEncoding right after the key lists no entries of its own.
    // Nothing is returned, and the caller picks a base encoding by its own rules.
    if (rest.sliced(0, std::min<qsizetype>(rest.size(), 40)).contains("StandardEncoding"))
        return std::nullopt;
    std::vector<QByteArray> names(256);
    bool any = false;
    PdfLexer lexer(rest);
    QList<PdfLexer::Token> window;
    // Slides a window of four tokens over the text and records a name whenever the window reads
    // dup, number, name, put. The tokens between entries, such as the loop that first fills the
    // array, never match this shape and are passed over.
    for (PdfLexer::Token token = lexer.next(); token.type != PdfLexer::Type::end; token = lexer.next()) {
        // "def" and "readonly" end the array only once an entry has been found; before that they
        // may belong to the lines that set the array up, and stopping there would lose the whole
        // encoding.
        if (token.type == PdfLexer::Type::keyword && (token.text == "readonly" || token.text == "def") && any)
            break;
        if (token.type == PdfLexer::Type::keyword && token.text == "eexec")
            break;
        window.append(token);
        if (window.size() > 4)
            window.removeFirst();
        if (window.size() == 4 && window[0].type == PdfLexer::Type::keyword && window[0].text == "dup" &&
            window[1].type == PdfLexer::Type::number && window[2].type == PdfLexer::Type::name &&
            window[3].type == PdfLexer::Type::keyword && window[3].text == "put") {
            // Clamping to -1 and 256 keeps both kinds of outlier just outside the valid range, so
            // the conversion to int cannot overflow and the next test rejects them.
            const int code = int(pdfsyntax::clampedInteger(window[1].number, -1, 256));
            if (code >= 0 && code < 256) {
                names[size_t(code)] = window[2].text;
                any = true;
            }
        }
    }
    if (!any)
        return std::nullopt;
    return names;
}

// The characters a TrueType program's own character maps give its codes, for a font a file gives no encoding
// or map: each code to its glyph through the program's symbol (3,0) or Macintosh (1,0) map, and the glyph back
// to a character through its Unicode map (3,1 or 0,x). Codes it cannot follow so say nothing.
class _TrueTypeMaps
{
public:
    // Finds the cmap table in the font's table directory, whose records are 16 bytes each from
    // byte 12, with the table's offset 8 bytes into the record. The program is held by reference,
    // so the byte array must outlive this object.
    explicit _TrueTypeMaps(const QByteArray &program) : m_data(program)
    {
        const quint32 tables = _u16(4);
        for (quint32 k = 0; k < tables && k < 64; ++k) {
            const qsizetype record = 12 + 16 * qsizetype(k);
            // The start is capped at the data's size, so a record past the end gives an empty view
            // that matches nothing instead of an invalid slice.
            if (QByteArrayView(m_data).sliced(std::min(record, m_data.size())).startsWith("cmap"))
                m_cmap = _u32(record + 8);
        }
    }

    // Joins two maps, code to glyph and glyph to character. If the symbol map sends 0xF041 to
    // glyph 36 and the Unicode map sends U+0041 to glyph 36, code 0x41 reads "A". Nothing is
    // returned when either half is absent or when no code gets a character.
    std::optional<std::array<QString, 256>> codeTexts() const
    {
        if (m_cmap <= 0)
            return std::nullopt;
        qsizetype symbol = -1, mac = -1, unicode = -1;
        const quint32 count = _u16(m_cmap + 2);
        for (quint32 k = 0; k < count && k < 64; ++k) {
            const qsizetype record = m_cmap + 4 + 8 * qsizetype(k);
            const quint32 platform = _u16(record);
            const quint32 encoding = _u16(record + 2);
            // Subtable offsets count from the start of the cmap table, not from the start of the
            // file.
            const qsizetype at = m_cmap + qsizetype(_u32(record + 4));
            if (platform == 3 && encoding == 0)
                symbol = at;
            else if (platform == 1 && encoding == 0)
                mac = at;
            else if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
                unicode = at;
        }
        if (unicode < 0 || (symbol < 0 && mac < 0))
            return std::nullopt;
        // The Unicode map turned round: glyph to its first character.
        QHash<quint32, uint> textOf;
        // Glyph 0 stands for a missing glyph and must not gain a character. When several
        // characters share a glyph the first one walked is kept, so with U+0020 ahead of U+00A0
        // their common glyph reads as an ordinary space.
        _walk(unicode, [&](uint character, quint32 glyph) {
            if (glyph != 0 && !textOf.contains(glyph))
                textOf.insert(glyph, character);
        });
        QHash<uint, quint32> symbolGlyphs;
        QHash<uint, quint32> macGlyphs;
        if (symbol >= 0)
            _walk(symbol, [&](uint code, quint32 glyph) { symbolGlyphs.insert(code, glyph); });
        if (mac >= 0)
            _walk(mac, [&](uint code, quint32 glyph) { macGlyphs.insert(code, glyph); });
        std::array<QString, 256> texts;
        bool any = false;
        for (uint code = 0; code < 256; ++code) {
            quint32 glyph = 0;
            // Symbol maps commonly place their codes in a private-use block such as F000 to F0FF,
            // so code 0x41 is tried as F041, F141, F241 and then plain 0041. The first nonzero
            // glyph is taken, and the Macintosh map is asked only when all four fail.
            for (uint base : {0xF000u, 0xF100u, 0xF200u, 0u}) {
                if (!glyph)
                    glyph = symbolGlyphs.value(base + code);
            }
            if (!glyph)
                glyph = macGlyphs.value(code);
            if (const auto it = textOf.constFind(glyph); glyph && it != textOf.cend()) {
                _appendCodePoint(texts[code], *it);
                any = any || !texts[code].isEmpty();
            }
        }
        if (!any)
            return std::nullopt;
        return texts;
    }

private:
    // Big-endian read that gives 0 for any position outside the data. The table walks lean on
    // this: on a truncated program they read zeros instead of running past the end.
    quint32 _u16(qsizetype at) const
    {
        return at >= 0 && at + 2 <= m_data.size() ? (quint32(quint8(m_data[at])) << 8) | quint8(m_data[at + 1]) : 0;
    }
    quint32 _u32(qsizetype at) const { return (_u16(at) << 16) | _u16(at + 2); }

    // Every (character, glyph) pair of one subtable: formats 0, 4, 6 and 12, at most 200,000 of them.
    template <class Each> void _walk(qsizetype at, Each each) const
    {
        // The budget is shared by all segments or groups of a subtable, so overlapping or enormous
        // ranges in a damaged font cannot multiply the work.
        qsizetype budget = 200000;
        switch (_u16(at)) {
        case 0:
            for (uint c = 0; c < 256; ++c)
                each(c, at + 6 + c < m_data.size() ? quint8(m_data[at + 6 + c]) : 0);
            break;
        case 4: {
            const quint32 segments = _u16(at + 6) / 2;
            const qsizetype ends = at + 14;
            // The two extra bytes are a padding word that format 4 places between the end codes
            // and the start codes.
            const qsizetype starts = ends + 2 * segments + 2;
            const qsizetype deltas = starts + 2 * segments;
            const qsizetype offsets = deltas + 2 * segments;
            for (quint32 k = 0; k < segments; ++k) {
                const quint32 start = _u16(starts + 2 * k);
                const quint32 end = _u16(ends + 2 * k);
                const quint32 delta = _u16(deltas + 2 * k);
                const quint32 rangeOffset = _u16(offsets + 2 * k);
                // Stopping at 0xFFFF leaves out the closing segment that format 4 requires, which
                // maps no real character.
                for (quint32 c = start; c <= end && c != 0xFFFF && budget-- > 0; ++c) {
                    quint32 glyph = 0;
                    if (rangeOffset == 0) {
                        // The sum wraps at 16 bits, which is how a delta lowers a code: 0x41 plus
                        // 0xFFE3 is 0x10024, and the mask leaves glyph 0x24.
                        glyph = (c + delta) & 0xFFFF;
                    } else {
                        // A nonzero range offset counts from the position of its own entry in the
                        // offset array, so the address starts at that entry. The delta is added
                        // only to a nonzero result, which lets glyph 0 keep its meaning of
                        // missing.
                        glyph = _u16(offsets + 2 * k + rangeOffset + 2 * (c - start));
                        if (glyph)
                            glyph = (glyph + delta) & 0xFFFF;
                    }
                    each(c, glyph);
                }
            }
            break;
        }
        case 6: {
            const quint32 first = _u16(at + 6);
            const quint32 count = _u16(at + 8);
            for (quint32 k = 0; k < count && budget-- > 0; ++k)
                each(first + k, _u16(at + 10 + 2 * k));
            break;
        }
        case 12: {
            const quint32 groups = _u32(at + 12);
            for (quint32 k = 0; k < groups && k < 65536; ++k) {
                const qsizetype group = at + 16 + 12 * qsizetype(k);
                const quint32 first = _u32(group);
                const quint32 last = _u32(group + 4);
                const quint32 glyph = _u32(group + 8);
                // Characters in a group take consecutive glyphs: with first 0x1F600 and glyph 50,
                // 0x1F602 gets glyph 52. The 0x10FFFF bound also ends the loop when a damaged
                // group gives 0xFFFFFFFF as its last character, where c could never exceed it.
                for (quint32 c = first; c <= last && c <= 0x10FFFF && budget-- > 0; ++c)
                    each(c, glyph + (c - first));
            }
            break;
        }
        default:
            break;
        }
    }

    const QByteArray &m_data;
    qsizetype m_cmap = -1;
};

} // namespace

namespace pdffonts {

// Gives the characters a glyph name stands for, trying the table, then the "uni" and "u"
// hexadecimal forms, then the name without its suffix, then its parts at underscores. The
// recursion is shallow, since the text before the first dot holds no dot and the split parts hold
// no underscore.
std::optional<QString> glyphText(QByteArrayView name)
{
    if (name.isEmpty())
        return std::nullopt;
    const int index = _glyphIndex(name);
    if (index >= 0)
        return QString(QChar(kGlyphNames[index].unicode));
    // Digits are read in groups of four, one character each: "uni00410042" gives "AB". Groups that
    // name surrogates add nothing, and if no character is left the name falls through to the later
    // forms.
    if (name.size() >= 7 && name.startsWith("uni") && (name.size() - 3) % 4 == 0 && _allHex(name.sliced(3))) {
        QString out;
        for (qsizetype i = 3; i < name.size(); i += 4)
            _appendCodePoint(out, name.sliced(i, 4).toByteArray().toUInt(nullptr, 16));
        if (!out.isEmpty())
            return out;
    }
    // This form is one code point of four to six digits, so it reaches beyond U+FFFF: "u1F600"
    // gives a single character stored as a surrogate pair.
    if (name.size() >= 5 && name.size() <= 7 && name.startsWith('u') && _allHex(name.sliced(1))) {
        QString out;
        _appendCodePoint(out, name.sliced(1).toByteArray().toUInt(nullptr, 16));
        if (!out.isEmpty())
            return out;
    }
    // A suffix marks a variant of the same character, so "a.sc" reads as "a". Requiring a dot
    // after the first byte keeps ".notdef" from being cut to an empty name. Suffixes go before
    // underscores are split, so "f_i.alt" becomes "f_i" and then "fi".
    if (const qsizetype dot = name.indexOf('.'); dot > 0)
        return glyphText(name.first(dot));
    if (name.contains('_')) {
        QString out;
        for (const QByteArray &part : name.toByteArray().split('_')) {
            // One part without a meaning fails the whole ligature, so a partly understood name
            // does not give partial text. An empty part, as in "f__i", fails it too.
            const std::optional<QString> piece = glyphText(part);
            if (!piece)
                return std::nullopt;
            out += *piece;
        }
        return out;
    }
    return std::nullopt;
}

} // namespace pdffonts

// ---------------------------------------------------------------------------------------------------------
// Character maps

PdfCMap PdfCMap::identity(bool vertical)
{
    // Two-byte codes from 0000 to FFFF that are their own identifiers. The m_identity flag makes
    // cid() return the code unchanged, so no ranges are stored.
    PdfCMap map;
    map.m_identity = true;
    map.m_vertical = vertical;
    map.m_codeSpace.push_back({{0, 0, 0, 0}, {0xFF, 0xFF, 0, 0}, 2});
    return map;
}

void PdfCMap::_addRange(Range range)
{
    m_ranges.push_back(std::move(range));
}

// Reads a character map program by gathering operands until the current section has a full entry,
// two or three objects depending on the section. With toUnicode set, the bf sections are stored as
// text; without it, the cid sections are stored as identifiers. Entries of the other kind are read
// and dropped. Results add to what the map already holds.
void PdfCMap::parse(QByteArrayView program, bool toUnicode)
{
    using Type = PdfLexer::Type;
    PdfLexer lexer(program);
    lexer.setMaxStringBytes(512);
    enum class Section
    {
        none,
        codeSpace,
        bfchar,
        bfrange,
        cidchar,
        cidrange,
    };
    Section section = Section::none;
    QList<PdfObject> operands;
    qsizetype nextCheck = 0;
    while (m_entries < kMaxCMapEntries) {
        // Cancellation is checked about every 64 KiB of program text rather than at every token.
        if (lexer.pos() >= nextCheck) {
            checkImportCancelled();
            nextCheck = lexer.pos() + 65536;
        }
        const qsizetype at = lexer.pos();
        const PdfLexer::Token token = lexer.next();
        if (token.type == Type::end)
            break;
        if (token.type == Type::keyword) {
            const QByteArray &word = token.text;
            if (word == "begincodespacerange")
                section = Section::codeSpace;
            else if (word == "beginbfchar")
                section = Section::bfchar;
            else if (word == "beginbfrange")
                section = Section::bfrange;
            else if (word == "begincidchar")
                section = Section::cidchar;
            else if (word == "begincidrange")
                section = Section::cidrange;
            else if (word.startsWith("end"))
                section = Section::none;
            else if (word == "usecmap" && !operands.isEmpty() && operands.last().isName()) {
                const QByteArray &used = operands.last().bytes();
                if (used == "Identity-H" || used == "Identity-V") {
                    m_identity = true;
                    m_vertical = used.endsWith("-V");
                    // The two-byte code space is added only when none has been declared so far, so
                    // it does not compete with ranges the program has already given.
                    if (m_codeSpace.empty())
                        m_codeSpace.push_back({{0, 0, 0, 0}, {0xFF, 0xFF, 0, 0}, 2});
                }
            } else if (word == "def" && operands.size() >= 2 && operands[operands.size() - 2].isName("WMode")) {
                m_vertical = operands.last().intValue(0) == 1;
            }
            operands.clear();
            continue;
        }
        // The token was read only to see whether it is a keyword. Going back lets parseObject read
        // the whole object, which matters for arrays in bfrange, where the first token is just the
        // opening bracket.
        lexer.seek(at);
        std::optional<PdfObject> value = pdfsyntax::parseObject(lexer, false);
        if (!value) {
            // If the parser failed without moving, one token is skipped; otherwise the loop would
            // meet the same bytes forever.
            if (lexer.pos() == at)
                lexer.next();
            continue;
        }
        operands.append(std::move(*value));
        switch (section) {
        case Section::none:
            // Outside a section only the last one or two operands are of use, to usecmap and to
            // the WMode definition, so older ones are let go and stray data cannot pile up.
            if (operands.size() > 8)
                operands.removeFirst();
            break;
        case Section::codeSpace:
            if (operands.size() == 2) {
                const QByteArray low = operands[0].bytes();
                const QByteArray high = operands[1].bytes();
                // Both ends must have the same length of one to four bytes, because CodeRange
                // keeps four bytes per end and is compared byte by byte.
                if (low.size() == high.size() && low.size() >= 1 && low.size() <= 4 && m_codeSpace.size() < 256) {
                    CodeRange range{{0, 0, 0, 0}, {0, 0, 0, 0}, int(low.size())};
                    for (qsizetype k = 0; k < low.size(); ++k) {
                        range.low[k] = quint8(low[k]);
                        range.high[k] = quint8(high[k]);
                    }
                    m_codeSpace.push_back(range);
                }
                operands.clear();
            }
            break;
        case Section::bfchar:
            if (operands.size() == 2) {
                const QByteArray source = operands[0].bytes();
                if (toUnicode && source.size() >= 1 && source.size() <= 4) {
                    QString text;
                    if (operands[1].isString())
                        text = _utf16(operands[1].bytes());
                    else if (operands[1].isName())
                        text = pdffonts::glyphText(operands[1].bytes()).value_or(QString());
                    const quint32 code = _codeOf(source);
                    // The first code that maps to exactly one space is remembered, so
                    // PdfFont::load can measure the font's space even when it is not code 32.
                    if (text == QStringLiteral(" ") && !m_space)
                        m_space = std::make_pair(code, int(source.size()));
                    // An entry with an empty target is stored as well. text() then answers with an
                    // empty string, which counts as decoded, rather than with nothing.
                    m_singles.insert(_key(code, int(source.size())), text);
                    ++m_entries;
                }
                operands.clear();
            }
            break;
        case Section::bfrange:
            if (operands.size() == 3) {
                const QByteArray low = operands[0].bytes();
                const QByteArray high = operands[1].bytes();
                if (toUnicode && low.size() >= 1 && low.size() <= 4 && low.size() == high.size() &&
                    _codeOf(low) <= _codeOf(high)) {
                    Range range;
                    range.low = _codeOf(low);
                    range.high = _codeOf(high);
                    range.length = int(low.size());
                    // With an array, each code of the range has its own text: <01> <03> [<0041>
                    // <0061> <0030>] gives "A", "a" and "0". Each item counts as an entry, so long
                    // arrays use up the map's limit too.
                    if (operands[2].isArray()) {
                        for (const PdfObject &item : operands[2].items()) {
                            if (range.texts.size() >= 65536)
                                break;
                            range.texts.append(_utf16(item.bytes()));
                        }
                        m_entries += range.texts.size();
                    } else {
                        // With a single string, its last code point rises along the range and any
                        // earlier ones stay fixed: <10> <12> <0041> gives "A", "B" and "C". Only
                        // the start is stored, so the range costs one entry however wide it is.
                        range.start = _codePoints(_utf16(operands[2].bytes()));
                        ++m_entries;
                    }
                    if (!range.start.isEmpty() || !range.texts.isEmpty())
                        _addRange(std::move(range));
                }
                operands.clear();
            }
            break;
        case Section::cidchar:
            if (operands.size() == 2) {
                const QByteArray source = operands[0].bytes();
                if (!toUnicode && source.size() >= 1 && source.size() <= 4 && operands[1].isNumber()) {
                    m_cids.insert(_key(_codeOf(source), int(source.size())), quint32(operands[1].intValue(0)));
                    ++m_entries;
                }
                operands.clear();
            }
            break;
        case Section::cidrange:
            if (operands.size() == 3) {
                const QByteArray low = operands[0].bytes();
                const QByteArray high = operands[1].bytes();
                if (!toUnicode && low.size() >= 1 && low.size() <= 4 && low.size() == high.size() &&
                    _codeOf(low) <= _codeOf(high) && operands[2].isNumber()) {
                    Range range;
                    range.low = _codeOf(low);
                    range.high = _codeOf(high);
                    range.length = int(low.size());
                    // Only the first identifier is stored and cid() adds the distance from the low
                    // end: with <0020> <007E> 1, code 0x0041 gives 1 + 0x21, which is 34. A
                    // negative start is raised to 0 before the conversion to unsigned.
                    range.cid = quint32(std::max(0, operands[2].intValue(0)));
                    _addRange(std::move(range));
                    ++m_entries;
                }
                operands.clear();
            }
            break;
        }
    }
    // text() and cid() search by low end and need this order. The sort is stable so that ranges
    // with the same low end stay as written; the lookups walk backwards and thus meet the later
    // one first.
    std::stable_sort(m_ranges.begin(), m_ranges.end(), [](const Range &a, const Range &b) { return a.low < b.low; });
    if (!m_space) {
        for (const Range &range : m_ranges) {
            // When no single entry gave a space, a range whose one-character start reaches 0x20
            // may hold it. For codes 01 to 5F starting at U+001E, the space lies 0x20 - 0x1E = 2
            // codes on, at 03.
            if (range.start.size() == 1 && range.start[0] <= 0x20 &&
                range.start[0] + (range.high - range.low) >= 0x20) {
                m_space = std::make_pair(range.low + (0x20 - range.start[0]), range.length);
                break;
            }
        }
    }
}

// Tells how many bytes the next code takes, trying short lengths before long ones. Without any
// code space the answer is one byte. The result is at least 1, which PdfFont::codes needs in order
// to move forward.
int PdfCMap::codeLength(const char *bytes, qsizetype available) const
{
    if (m_codeSpace.empty())
        return 1;
    for (int length = 1; length <= 4 && length <= available; ++length) {
        for (const CodeRange &range : m_codeSpace) {
            if (range.length != length)
                continue;
            bool inside = true;
            for (int k = 0; k < length && inside; ++k) {
                const quint8 b = quint8(bytes[k]);
                // Each byte is held against its own bounds; the code is not compared as one
                // number. In a range from 8140 to 9FFC the bytes 82 30 are outside, although
                // 0x8230 lies between the ends, because 30 is below 40.
                inside = b >= range.low[k] && b <= range.high[k];
            }
            if (inside)
                return length;
        }
    }
    // A code outside every range: as long as the shortest range whose first byte admits it, else one byte.
    int shortest = 4;
    // The minimum is taken over all ranges, so with only two-byte ranges an unmatched code takes
    // two bytes, or one when a single byte is left.
    for (const CodeRange &range : m_codeSpace)
        shortest = std::min(shortest, range.length);
    return int(std::min<qsizetype>(shortest, std::max<qsizetype>(available, 1)));
}

// Single entries win over ranges. Nothing means the map does not know the code, while an empty
// string means it maps the code to no text; callers fall back only in the first case.
std::optional<QString> PdfCMap::text(quint32 code, int length) const
{
    if (const auto it = m_singles.constFind(_key(code, length)); it != m_singles.cend())
        return *it;
    // The last range that starts at or before the code (ranges seldom overlap; where they do, the later
    // written one of those starting at the same code is taken).
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), code,
                               [](quint32 c, const Range &range) { return c < range.low; });
    // The search steps back at most eight ranges, past ones with another code length or an end
    // before the code. This finds moderately overlapping ranges without turning a lookup into a
    // scan of the whole map.
    for (int tries = 0; it != m_ranges.begin() && tries < 8; ++tries) {
        --it;
        if (it->length != length || code > it->high)
            continue;
        const quint32 offset = code - it->low;
        if (!it->texts.isEmpty()) {
            if (offset < quint32(it->texts.size()))
                return it->texts[offset];
            continue;
        }
        QString out;
        for (qsizetype k = 0; k < it->start.size(); ++k)
            _appendCodePoint(out, k + 1 == it->start.size() ? it->start[k] + offset : it->start[k]);
        return out;
    }
    return std::nullopt;
}

// The order is identity, single entries, then ranges found as in text(). Nothing means the map has
// no identifier for the code, and PdfFont::codes then uses the font's default width.
std::optional<quint32> PdfCMap::cid(quint32 code, int length) const
{
    if (m_identity)
        return code;
    if (const auto it = m_cids.constFind(_key(code, length)); it != m_cids.cend())
        return *it;
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), code,
                               [](quint32 c, const Range &range) { return c < range.low; });
    for (int tries = 0; it != m_ranges.begin() && tries < 8; ++tries) {
        --it;
        if (it->length == length && code <= it->high)
            return it->cid + (code - it->low);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// Fonts

std::shared_ptr<const PdfFont> PdfFont::unknown()
{
    // One shared instance serves as the font of text whose font cannot be read. Its m_unknown flag
    // sends codes() down a path that needs no tables.
    static const std::shared_ptr<const PdfFont> font = [] {
        auto f = std::make_shared<PdfFont>();
        f->m_unknown = true;
        return f;
    }();
    return font;
}

// Looks only at the last range that starts at or before the identifier; m_widths must therefore be
// sorted by first identifier. A range either has one width for all or a list with one per
// identifier, and an identifier outside it gets the default width.
double PdfFont::_cidWidth(quint32 cid) const
{
    auto it = std::upper_bound(m_widths.begin(), m_widths.end(), cid,
                               [](quint32 c, const WidthRange &range) { return c < range.first; });
    if (it != m_widths.begin()) {
        --it;
        if (cid <= it->last) {
            if (it->each.empty())
                return it->width;
            const quint32 k = cid - it->first;
            if (k < it->each.size())
                return it->each[k];
        }
    }
    return m_defaultWidth;
}

// Builds a font from its dictionary, with a value that is no dictionary giving the unknown font.
// The ToUnicode map is read first because both kinds of font use it; then a Type0 font gets a code
// map and width ranges, and the others get a table of 256 ready entries.
std::shared_ptr<const PdfFont> PdfFont::load(PdfDocument &document, const PdfObject &dictionary)
{
    if (!dictionary.isDictionary())
        return unknown();
    auto font = std::make_shared<PdfFont>();
    const PdfObject subtype = document.get(dictionary, "Subtype");

    const PdfObject toUnicodeStream = document.get(dictionary, "ToUnicode");
    if (toUnicodeStream.isStream()) {
        const PdfStreamData data = document.streamData(toUnicodeStream);
        // A stream that did not decode fully is still used for the bytes it gave, since part of a
        // map is better than none.
        if (data.status == PdfStreamData::Status::ok || !data.bytes.isEmpty()) {
            auto map = std::make_shared<PdfCMap>();
            map->parse(data.bytes, true);
            if (!map->empty())
                font->m_toUnicode = std::move(map);
        }
    }

    if (subtype.isName("Type0")) {
        font->m_composite = true;
        const PdfObject encoding = document.get(dictionary, "Encoding");
        if (encoding.isName()) {
            const QByteArray &name = encoding.bytes();
            if (name == "Identity-H" || name == "Identity-V") {
                font->m_encoding = PdfCMap::identity(name.endsWith("-V"));
            } else {
                // In these encodings the bytes of a string are UTF-16 themselves, so codes() can
                // read the text from them without a map.
                font->m_ucs2 = name.contains("UCS2") || name.contains("UTF16");
                font->m_vertical = name.endsWith("-V");
                if (!font->m_ucs2) {
                    // Another predefined map (Shift-JIS, EUC…): one byte below 0x80, two above, read only through
                    // a ToUnicode map.
                    font->m_encoding.parse("1 begincodespacerange <00> <7F> endcodespacerange "
                                           "1 begincodespacerange <8000> <FFFF> endcodespacerange",
                                           false);
                }
            }
        } else if (encoding.isStream()) {
            const PdfStreamData data = document.streamData(encoding);
            font->m_encoding.parse(data.bytes, false);
            if (document.get(encoding, "WMode").intValue(0) == 1)
                font->m_vertical = true;
            const PdfObject used = document.get(encoding, "UseCMap");
            if (used.isName("Identity-H") || used.isName("Identity-V")) {
                PdfCMap identity = PdfCMap::identity(used.isName("Identity-V"));
                if (font->m_encoding.empty())
                    font->m_encoding = identity;
            }
        } else {
            font->m_encoding = PdfCMap::identity(false);
        }
        // Vertical writing may come from the encoding's name, the stream's WMode entry or the map
        // itself, so the three are joined once the encoding is settled.
        font->m_vertical = font->m_vertical || font->m_encoding.vertical();

        const PdfObject descendants = document.get(dictionary, "DescendantFonts");
        const PdfObject cidFont = descendants.isArray() && !descendants.items().empty()
                                      ? document.resolve(descendants.items().front())
                                      : PdfObject();
        const PdfObject dw = document.get(cidFont, "DW");
        // Without a DW entry the default is 1000 thousandths, a full text size per character.
        font->m_defaultWidth = (dw.isNumber() ? dw.numberValue() : 1000) / 1000;
        const PdfObject w = document.get(cidFont, "W");
        qsizetype described = 0;
        const PdfArray &items = w.items();
        // The array mixes two forms. In [3 [250 300] 10 20 500], identifiers 3 and 4 get 0.25 and
        // 0.3, and 10 to 20 get 0.5 each. The step is two items after a list and three after a
        // span; once an item fits neither form the place of the next entry is unknown, so reading
        // stops with what it has.
        for (size_t k = 0; k < items.size() && described < kMaxWidthEntries;) {
            const PdfObject first = document.resolve(items[k]);
            if (!first.isNumber() || first.numberValue() < 0)
                break;
            const PdfObject second = k + 1 < items.size() ? document.resolve(items[k + 1]) : PdfObject();
            if (second.isArray()) {
                WidthRange range{_cid(first), 0, 0, {}};
                for (const PdfObject &each : second.items()) {
                    if (described++ >= kMaxWidthEntries)
                        break;
                    range.each.push_back(document.resolve(each).numberValue(0) / 1000);
                }
                if (!range.each.empty()) {
                    // Adding in 64 bits keeps the last identifier from wrapping below the first.
                    range.last = std::min<quint64>(quint64(range.first) + range.each.size() - 1, 0xFFFFFFFFu);
                    font->m_widths.push_back(std::move(range));
                }
                k += 2;
            } else if (second.isNumber() && k + 2 < items.size()) {
                const double width = document.resolve(items[k + 2]).numberValue(0) / 1000;
                if (second.numberValue() >= first.numberValue())
                    font->m_widths.push_back({_cid(first), _cid(second), width, {}});
                ++described;
                k += 3;
            } else {
                break;
            }
        }
        // _cidWidth needs this order, and files may list their entries in another. For equal first
        // identifiers the later entry stays last and is the one found.
        std::stable_sort(font->m_widths.begin(), font->m_widths.end(),
                         [](const WidthRange &a, const WidthRange &b) { return a.first < b.first; });
        if (font->m_toUnicode) {
            if (const auto space = font->m_toUnicode->spaceCode()) {
                // The space is known as a code of the text map, while widths go by identifier, so
                // it passes through the encoding first. For the UTF-16 encodings the code itself
                // is used as the identifier.
                const std::optional<quint32> cid = font->m_ucs2 ? std::optional<quint32>(space->first)
                                                                : font->m_encoding.cid(space->first, space->second);
                if (cid)
                    font->m_spaceWidth = font->_cidWidth(*cid);
            }
        }
        // A quarter of the text size stands in when no positive width for the space was found.
        if (font->m_spaceWidth <= 0)
            font->m_spaceWidth = 0.25;
        return font;
    }

    // A simple font: 256 one-byte codes.
    const bool type3 = subtype.isName("Type3");
    bool subset = false;
    const QByteArray baseFont = _withoutSubsetTag(document.get(dictionary, "BaseFont").bytes(), &subset);
    const PdfObject descriptor = document.get(dictionary, "FontDescriptor");
    const int flags = document.get(descriptor, "Flags").intValue(0);
    // Flag 4 marks a symbolic font and flag 32 a nonsymbolic one. A font that sets both is treated
    // as not symbolic.
    const bool symbolic = (flags & 4) != 0 && (flags & 32) == 0;
    const PdfObject type1Program = document.get(descriptor, "FontFile");
    const bool embedded = type1Program.isStream() || document.get(descriptor, "FontFile2").isStream() ||
                          document.get(descriptor, "FontFile3").isStream();
    // Standard widths are considered only for fonts without an embedded program. An inner value of
    // -1 means Courier, which is different from no face at all.
    const std::optional<int> face = embedded ? std::nullopt : _standardFace(baseFont);
    const bool standardSymbol = !embedded && (baseFont == "Symbol" || baseFont == "ZapfDingbats");

    // The glyph names of the codes: the base encoding, then the differences.
    std::vector<QByteArray> names(256);
    const PdfObject encoding = document.get(dictionary, "Encoding");
    const short *base = nullptr;
    bool haveBase = false;
    if (encoding.isName())
        base = _baseEncoding(encoding.bytes());
    else if (encoding.isDictionary())
        base = _baseEncoding(document.get(encoding, "BaseEncoding").bytes());
    // A base encoding named in the file comes before the one inside a Type 1 program. When the
    // program supplies the names, base stays null but haveBase is set, so the default encodings
    // further down do not overwrite them.
    if (base) {
        haveBase = true;
    } else if (type1Program.isStream() && subtype.isName("Type1")) {
        const PdfStreamData program = document.streamData(type1Program);
        if (const auto builtIn = _type1Encoding(program.bytes)) {
            names = *builtIn;
            haveBase = true;
        }
    }
    // A TrueType program embedded with no encoding or map to say what its codes are: its own character maps.
    std::optional<std::array<QString, 256>> programTexts;
    const PdfObject trueTypeProgram = document.get(descriptor, "FontFile2");
    // The program's own maps are consulted only if nothing else explains the codes: no base
    // encoding, no ToUnicode map, no encoding dictionary, and a font that is a subset or symbolic.
    // Other TrueType fonts get WinAnsiEncoding below.
    if (!haveBase && !font->m_toUnicode && !encoding.isDictionary() && subtype.isName("TrueType") &&
        trueTypeProgram.isStream() && (subset || symbolic)) {
        const PdfStreamData program = document.streamData(trueTypeProgram);
        if (program.status == PdfStreamData::Status::ok)
            programTexts = _TrueTypeMaps(program.bytes).codeTexts();
    }
    // Type 3 fonts, Symbol and ZapfDingbats get no default here, since Latin names would give
    // their codes wrong characters.
    if (!haveBase && !type3 && !standardSymbol) {
        if (subtype.isName("TrueType")) {
            // A TrueType font without an encoding: its codes are its own when it is a subset or symbolic.
            if (!subset && !symbolic)
                base = kWinAnsiEncoding;
        } else if (!symbolic || face) {
            if (!(subset && embedded && symbolic))
                base = kStandardEncoding;
        }
    }
    if (base) {
        for (int code = 0; code < 256; ++code) {
            if (base[code] >= 0)
                names[size_t(code)] = kGlyphNames[base[code]].name;
        }
    }
    if (encoding.isDictionary()) {
        // A number sets the code and each name after it takes the next one: [65 /A /B 97 /a] names
        // 65, 66 and 97. Names before the first number are ignored because code starts at -1. This
        // runs after the base encoding, so its names replace those.
        int code = -1;
        for (const PdfObject &item : document.get(encoding, "Differences").items()) {
            const PdfObject value = document.resolve(item);
            if (value.isNumber()) {
                code = value.intValue(-1);
            } else if (value.isName() && code >= 0 && code < 256) {
                names[size_t(code)] = value.bytes();
                ++code;
            }
        }
    }

    // Widths.
    const PdfObject widths = document.get(dictionary, "Widths");
    const int firstChar = document.get(dictionary, "FirstChar").intValue(0);
    const PdfObject missing = document.get(descriptor, "MissingWidth");
    const PdfObject average = document.get(descriptor, "AvgWidth");
    double scale = 0.001;
    if (type3) {
        const PdfObject matrix = document.get(dictionary, "FontMatrix");
        // Type 3 widths are in the font's own glyph units, and the first element of its matrix
        // turns them into fractions of the text size.
        if (matrix.items().size() == 6)
            scale = document.resolve(matrix.items()[0]).numberValue(0.001);
    }
    double fallbackWidth = missing.isNumber() && missing.numberValue() > 0   ? missing.numberValue()
                           : average.isNumber() && average.numberValue() > 0 ? average.numberValue()
                                                                             : kDefaultWidth;
    if (face && *face < 0)
        fallbackWidth = 600;
    font->m_simple.resize(256);
    for (int code = 0; code < 256; ++code) {
        SimpleCode &c = font->m_simple[size_t(code)];
        const QByteArray &name = names[size_t(code)];
        std::optional<QString> text;
        if (font->m_toUnicode)
            text = font->m_toUnicode->text(quint32(code), 1);
        if (!text && !name.isEmpty())
            text = pdffonts::glyphText(name);
        if (!text && programTexts && !(*programTexts)[size_t(code)].isEmpty())
            text = (*programTexts)[size_t(code)];
        c.decoded = text.has_value();
        c.text = text.value_or(QString());
        double width = fallbackWidth;
        if (widths.isArray()) {
            // The array starts at FirstChar: with FirstChar 32, code 65 reads item 33. Codes
            // outside it get MissingWidth, or 0 when that is not given, while an item that is not
            // a number gets the fallback width.
            const qsizetype index = qsizetype(code) - firstChar;
            if (index >= 0 && index < qsizetype(widths.items().size()))
                width = document.resolve(widths.items()[size_t(index)]).numberValue(fallbackWidth);
            else
                width = missing.isNumber() ? missing.numberValue() : 0;
        } else if (face) {
            if (*face < 0) {
                width = 600;
            } else {
                // The tables of the standard faces go by glyph, not by code, so the width follows
                // the name after the Differences have been applied. A width of 0 marks a glyph the
                // face lacks and gives the fallback.
                const int glyph = name.isEmpty() ? -1 : _glyphIndex(name);
                const int measured = glyph >= 0 ? kStandardWidths[*face][glyph] : 0;
                width = measured > 0 ? measured : fallbackWidth;
            }
        }
        c.width = width * scale;
    }
    // Code 32 supplies the space width if it really reads as a space. Otherwise the code that the
    // ToUnicode map gives for a space is used, provided it fits the 256-entry table.
    const SimpleCode &space = font->m_simple[32];
    if (space.text == QStringLiteral(" ") && space.width > 0) {
        font->m_spaceWidth = space.width;
    } else if (font->m_toUnicode && font->m_toUnicode->spaceCode() && font->m_toUnicode->spaceCode()->first < 256) {
        font->m_spaceWidth = font->m_simple[font->m_toUnicode->spaceCode()->first].width;
    }
    if (font->m_spaceWidth <= 0)
        font->m_spaceWidth = 0.25;
    return font;
}

std::vector<PdfFont::Code> PdfFont::codes(const QByteArray &bytes, bool hex, qsizetype maxCodes) const
{
    std::vector<Code> out;
    codes(bytes, hex, maxCodes, out);
    return out;
}

// Cuts a string into at most maxCodes codes and fills out, which is cleared first, so a caller can
// reuse one vector for many strings.
void PdfFont::codes(const QByteArray &bytes, bool hex, qsizetype maxCodes, std::vector<Code> &out) const
{
    out.clear();
    const qsizetype n = bytes.size();
    if (m_unknown) {
        // Every group of four hex digits starting with 00: two-byte codes; zero bytes of other hex strings are
        // left out.
        bool twoByte = hex && n >= 4 && n % 2 == 0;
        for (qsizetype i = 0; twoByte && i < n; i += 2)
            twoByte = bytes[i] == 0;
        out.reserve(size_t(std::min(n, maxCodes)));
        for (qsizetype i = 0; i < n && qsizetype(out.size()) < maxCodes; i += twoByte ? 2 : 1) {
            const quint8 b = quint8(bytes[twoByte ? i + 1 : i]);
            if (hex && !twoByte && b == 0)
                continue;
            Code code;
            code.code = b;
            code.length = twoByte ? 2 : 1;
            code.text = QString(QChar(char16_t(b)));
            code.width = 0; // placed by the fixed estimate
            // Word spacing applies to the one-byte code 32 alone, so a two-byte 0020 does not
            // count. The composite path below keeps the same rule.
            code.wordSpace = !twoByte && b == 32;
            out.push_back(std::move(code));
        }
        return;
    }
    if (!m_composite) {
        out.reserve(size_t(std::min(n, maxCodes)));
        for (qsizetype i = 0; i < n && qsizetype(out.size()) < maxCodes; ++i) {
            const quint8 b = quint8(bytes[i]);
            const SimpleCode &simple = m_simple[b];
            Code code;
            code.code = b;
            code.text = simple.text;
            code.width = simple.width;
            code.decoded = simple.decoded;
            code.wordSpace = b == 32;
            out.push_back(std::move(code));
        }
        return;
    }
    for (qsizetype i = 0; i < n && qsizetype(out.size()) < maxCodes;) {
        int length = 2;
        if (m_ucs2) {
            const quint8 high = quint8(bytes[i]);
            // A high surrogate takes the following two bytes with it, so the pair becomes one
            // code. If fewer than four bytes are left it is read as two.
            length = high >= 0xD8 && high <= 0xDB && i + 4 <= n ? 4 : 2;
        } else {
            length = m_encoding.codeLength(bytes.constData() + i, n - i);
        }
        // A string may end in the middle of a code. The length is cut to the bytes left, which
        // keeps the reads below within the string.
        length = int(std::min<qsizetype>(length, n - i));
        Code code;
        code.length = length;
        for (int k = 0; k < length; ++k)
            code.code = (code.code << 8) | quint8(bytes[i + k]);
        std::optional<QString> text;
        if (m_toUnicode) {
            text = m_toUnicode->text(code.code, length);
            // Some maps write the codes of a two-byte font with one byte, so 0041 is looked up a
            // second time as <41>.
            if (!text && length == 2 && code.code < 256)
                text = m_toUnicode->text(code.code, 1);
        }
        if (!text && m_ucs2)
            text = _utf16(bytes.sliced(i, length));
        code.decoded = text.has_value();
        code.text = text.value_or(QString());
        const std::optional<quint32> cid = m_ucs2 ? std::nullopt : m_encoding.cid(code.code, length);
        // In the UTF-16 encodings identifiers are not worked out, so their codes get the default
        // width.
        code.width = cid ? _cidWidth(*cid) : m_defaultWidth;
        code.wordSpace = length == 1 && code.code == 32;
        out.push_back(std::move(code));
        i += length;
    }
}

// Returns the font for a value, loading it on first use. References are kept by object number and
// direct values by their identity pointer; a value with neither is loaded on each call.
std::shared_ptr<const PdfFont> PdfFontCache::font(const PdfObject &value)
{
    if (value.isReference()) {
        if (const auto it = m_byObject.constFind(value.ref().number); it != m_byObject.cend())
            return *it;
        std::shared_ptr<const PdfFont> font = PdfFont::load(m_document, m_document.resolve(value));
        // At 4096 fonts the table stops growing. Later fonts still work but are loaded again
        // whenever they are asked for.
        if (m_byObject.size() < 4096)
            m_byObject.insert(value.ref().number, font);
        return font;
    }
    if (const void *key = value.identity()) {
        if (const auto it = m_inPlace.constFind(key); it != m_inPlace.cend())
            return it->second;
        std::shared_ptr<const PdfFont> font = PdfFont::load(m_document, value);
        if (m_inPlace.size() < 4096)
            m_inPlace.insert(key, {value, font});
        return font;
    }
    return PdfFont::load(m_document, value);
}
