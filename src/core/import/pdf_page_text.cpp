/*
 * Runs a page's content streams as a small text-only interpreter and gives glyphs placed on the
 * page, with the line moves between them. page() joins the content parts, cutting damaged ones
 * back to a usable prefix, and run() then collects operands and hands each operator to _execute().
 * Shown strings go through _show() and _emit() to _push(), which appends the glyphs. Forms call
 * run() again on the same interpreter, so they share its output, pending breaks and limits.
 * finish() has to follow the outermost run(), or open spans and trailing breaks are lost. One
 * reader's glyph budget is shared by all its calls.
 */
#include "core/import/pdf_page_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/pdf_fonts.h"
#include "core/import/pdf_objects.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Saved graphics states kept (deeper nesting than any real page keeps the innermost).
constexpr int kMaxSavedStates = 64;
// Form XObjects: how deep they may draw each other, and how many one page may draw.
constexpr int kMaxFormDepth = 12;
constexpr int kMaxFormsPerPage = 4096;
// Operands kept for the next operator (none needs more than a few).
constexpr qsizetype kMaxOperands = 64;
// Codes one string may show: past the longest text a string may give, the rest is passed over.
constexpr qsizetype kMaxCodesPerString = kMaxImportedCell + 1;
// The width the reader gives each character of a font it does not know, on the page.
constexpr double kUnknownCharWidth = 4.2;
// Glyphs one page, and one document, may give: past them the rest is passed over, so that a file of any size
// costs a bounded memory (a dense statement page has a few thousand).
constexpr qsizetype kMaxGlyphsPerPage = 1000000;
// Counted down in m_glyphsLeft over the life of one PdfContentReader, not per call.
constexpr qsizetype kMaxGlyphsPerDocument = 20000000;
// The text size taken when a page shows text without setting one.
constexpr double kAssumedTextSize = 12;
// A line placed by Tm within this of the line before stays on it.
constexpr double kSameLineY = 2;

// A PDF matrix [a b c d e f]: a point (x, y) goes to (a x + c y + e, b x + d y + f).
struct _Matrix
{
    // The defaults are the identity, so _Matrix() is what BT resets to.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix followed by `then`: this × then in the format's row-vector convention.
    _Matrix times(const _Matrix &then) const
    {
        // The order matters: moving by (10, 0) and then scaling by 2 gives e = 20, while scaling
        // first and then moving gives e = 10.
        return {a * then.a + b * then.c, a * then.b + b * then.d,          c * then.a + d * then.c,
                c * then.b + d * then.d, e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
    std::pair<double, double> apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    // The length a unit step along x has after the matrix, so turned text keeps its scale: a = 0,
    // b = 12 gives 12.
    double xScale() const { return std::hypot(a, b); }
    double yScale() const { return std::hypot(c, d); }
};

_Matrix _translation(double x, double y)
{
    return {1, 0, 0, 1, x, y};
}

// The text settings that q and Q save and bring back. The text and line matrices are not among
// them: the interpreter holds those apart, so Q leaves them alone.
struct _TextState
{
    double charSpacing = 0;
    double wordSpacing = 0;
    // A factor, not the percentage of the operator: "80 Tz" is stored as 0.8.
    double scale = 1;
    double leading = 0;
    double size = 0;
    double rise = 0;
    // Null until a Tf names a font; _show() then takes PdfFont::unknown().
    std::shared_ptr<const PdfFont> font;
};

struct _GraphicsState
{
    _Matrix ctm;
    _TextState text;
};

// A marked-content sequence; one with /ActualText shows its text in place of its glyphs.
struct _Span
{
    // Set only for the outermost open span with /ActualText; spans without it are kept too, so
    // that each EMC closes the right one.
    bool actual = false;
    QString text;
    // Whether a glyph was met inside. Until then the place below holds nothing, and _endSpan() has
    // to work one out.
    bool any = false;
    // Position, size and space width come from the first glyph inside; right grows to the furthest
    // glyph end.
    double x = 0, y = 0, right = 0, em = 0, space = 0;
    // The line moves pending when the first glyph came, kept for the span's own text.
    quint8 breaks = 0;
};

// True for a non-empty text made of spaces alone. Tabs and line ends are not among them, which
// lets _kindOf() tell them apart afterwards.
bool _isSpaceText(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == u' ' || c.unicode() == 0xA0 || c.unicode() == 0x202F || c.unicode() == 0x3000 ||
               (c.unicode() >= 0x2000 && c.unicode() <= 0x200A);
    });
}

// The operators the reader acts on.
enum class _Op
{
    // What _opOf() gives for a word not in its table, such as a painting operator; _execute() does
    // nothing for it, and run() still clears its operands.
    other,
    showText,       // Tj
    showArray,      // TJ
    nextLineShow,   // '
    spacedShow,     // "
    moveLine,       // Td
    moveLineLead,   // TD
    nextLine,       // T*
    textMatrix,     // Tm
    beginText,      // BT
    endText,        // ET
    font,           // Tf
    charSpacing,    // Tc
    wordSpacing,    // Tw
    scale,          // Tz
    leading,        // TL
    rise,           // Ts
    save,           // q
    restore,        // Q
    transform,      // cm
    drawObject,     // Do
    beginMarked,    // BDC
    beginMarkedTag, // BMC
    endMarked,      // EMC
};

_Op _opOf(const QByteArray &word)
{
    static const QHash<QByteArray, _Op> ops{
        {"Tj", _Op::showText},     {"TJ", _Op::showArray},       {"'", _Op::nextLineShow}, {"\"", _Op::spacedShow},
        {"Td", _Op::moveLine},     {"TD", _Op::moveLineLead},    {"T*", _Op::nextLine},    {"Tm", _Op::textMatrix},
        {"BT", _Op::beginText},    {"ET", _Op::endText},         {"Tf", _Op::font},        {"Tc", _Op::charSpacing},
        {"Tw", _Op::wordSpacing},  {"Tz", _Op::scale},           {"TL", _Op::leading},     {"Ts", _Op::rise},
        {"q", _Op::save},          {"Q", _Op::restore},          {"cm", _Op::transform},   {"Do", _Op::drawObject},
        {"BDC", _Op::beginMarked}, {"BMC", _Op::beginMarkedTag}, {"EMC", _Op::endMarked},
    };
    return ops.value(word, _Op::other);
}

// The order of the tests decides: the last one would also take spaces, tabs and line ends as
// blank, so these are picked out first. "\t" is a tab, "\t\t" is blank, and "\r\n" is a line end.
PdfGlyph::Kind _kindOf(QStringView text)
{
    if (text.size() == 1) {
        const char16_t c = text[0].unicode();
        if (c > 0x20 && c < 0x7F)
            return PdfGlyph::Kind::text; // the common case, at once
    }
    if (_isSpaceText(text))
        return PdfGlyph::Kind::space;
    if (text == u"\t")
        return PdfGlyph::Kind::tab;
    if (text.contains(u'\n') || text.contains(u'\r'))
        return PdfGlyph::Kind::lineEnd;
    if (std::all_of(text.begin(), text.end(),
                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace(); }))
        return PdfGlyph::Kind::blank;
    return PdfGlyph::Kind::text;
}

// Every word pdfSafeContentPrefix() accepts as content syntax, wider than what _opOf() acts on.
// true, false and null are here because the lexer gives them as keywords.
const QSet<QByteArray> &_operators()
{
    static const QSet<QByteArray> known{
        "b",  "B",  "b*",  "B*",  "BDC", "BI", "BMC", "BT", "BX", "c",    "cm",    "CS",   "cs", "d",  "d0", "d1",
        "Do", "DP", "EI",  "EMC", "ET",  "EX", "f",   "F",  "f*", "G",    "g",     "gs",   "h",  "i",  "ID", "j",
        "J",  "K",  "k",   "l",   "m",   "M",  "MP",  "n",  "q",  "Q",    "re",    "RG",   "rg", "ri", "s",  "S",
        "SC", "sc", "SCN", "scn", "sh",  "T*", "Tc",  "Td", "TD", "Tf",   "Tj",    "TJ",   "TL", "Tm", "Tr", "Ts",
        "Tw", "Tz", "v",   "w",   "W",   "W*", "y",   "'",  "\"", "true", "false", "null",
    };
    return known;
}

// Past an inline image's data: from just after its "ID" to just after the "EI" that ends it.
qsizetype _afterInlineImage(QByteArrayView content, qsizetype from)
{
    qsizetype at = from + 1; // the one white-space byte after ID
    while (true) {
        const qsizetype ei = content.indexOf("EI", at);
        // Without an end mark the rest of the content counts as image data.
        if (ei < 0)
            return content.size();
        // The bytes "EI" may turn up by chance inside binary data, so they count only as a word of
        // their own: white space before, and white space, a delimiter or the end of the content
        // after.
        const bool before = ei == 0 || pdfsyntax::isSpace(content[ei - 1]);
        const bool after =
            ei + 2 >= content.size() || pdfsyntax::isSpace(content[ei + 2]) || pdfsyntax::isDelimiter(content[ei + 2]);
        if (before && after)
            return ei + 2;
        at = ei + 2;
    }
}

// Holds the graphics state, the text matrices and the pending line moves while content runs.
// m_breaks joins the parts: operators that move the line raise it, and the next glyph, or the
// first one inside an ActualText span, takes it and sets it back to 0.
class _Interpreter
{
public:
    // Both pointers may be null, as in stream(): fonts are then all unknown and no form is drawn.
    _Interpreter(PdfDocument *document, PdfFontCache *fonts, PdfPageText &out, qsizetype maxGlyphs)
        : m_document(document), m_fonts(fonts), m_out(out), m_maxGlyphs(maxGlyphs)
    {
    }

    // Reads tokens until the end, stacking values as operands until a keyword uses them up.
    // `depth` is 0 for the page and one more for each form drawn inside another.
    void run(const QByteArray &content, const PdfObject &resources, int depth)
    {
        using Type = PdfLexer::Type;
        PdfLexer lexer(content);
        // A character code takes at most four bytes, so a string cut at this length still holds
        // more codes than _show() will ask for.
        lexer.setMaxStringBytes(kMaxCodesPerString * 4 + 16);
        std::vector<PdfObject> operands;
        qsizetype nextCheck = 0;
        while (true) {
            // The cancel check comes once per 64 KiB of content rather than at each token.
            if (lexer.pos() >= nextCheck) {
                checkImportCancelled();
                nextCheck = lexer.pos() + (qsizetype(1) << 16);
            }
            const qsizetype at = lexer.pos();
            const PdfLexer::Token token = lexer.next();
            if (token.type == Type::end)
                break;
            // The oldest operand goes first, because operators look for theirs counting from the
            // end.
            if (operands.size() >= size_t(kMaxOperands))
                operands.erase(operands.begin());
            switch (token.type) {
            case Type::keyword:
                // The lexer gives these three as keywords, but they are values: taking them for
                // operators would clear the operands already collected.
                if (token.text == "true" || token.text == "false" || token.text == "null") {
                    operands.push_back(token.text == "null" ? PdfObject() : PdfObject::boolean(token.text == "true"));
                } else if (token.text == "BI") {
                    // The image's dictionary is not parsed: reading jumps to the first "ID" after
                    // BI and then past the data, whose bytes would otherwise be read as tokens.
                    const qsizetype id = content.indexOf("ID", lexer.pos());
                    lexer.seek(id < 0 ? content.size() : _afterInlineImage(content, id + 2));
                    operands.clear();
                } else {
                    _execute(token.text, operands, resources, depth);
                    operands.clear();
                }
                break;
            case Type::number:
                operands.push_back(PdfObject::number(token.number, token.integer));
                break;
            case Type::string:
                operands.push_back(PdfObject::string(token.text, false));
                break;
            case Type::hexString:
                // A literal string that runs to the end is different: it is still pushed as an
                // operand.
                if (token.unclosed)
                    return; // an unclosed hex string ends the reading of the stream
                operands.push_back(PdfObject::string(token.text, true));
                break;
            case Type::name:
                operands.push_back(PdfObject::name(token.text));
                break;
            case Type::arrayOpen:
            case Type::dictOpen: {
                // parseObject() has to see the opening bracket itself, so the lexer goes back to
                // before it.
                lexer.seek(at);
                std::optional<PdfObject> value = pdfsyntax::parseObject(lexer, false);
                // Makes sure that each round moves forward; a parse that consumed nothing would
                // otherwise meet the same bracket forever.
                if (lexer.pos() <= at)
                    lexer.seek(at + 1);
                if (value)
                    operands.push_back(std::move(*value));
                break;
            }
            case Type::arrayClose:
            // A closing bracket with no opening one is passed over, and the operands before it
            // stay.
            case Type::dictClose:
            case Type::end:
                break;
            }
        }
    }

    // The spans are closed before the breaks are read, since a span's text may take the pending
    // breaks for itself.
    void finish()
    {
        // A span left open at the end of the page still says its text.
        while (!m_spans.empty())
            _endSpan();
        m_out.trailingBreaks = quint8(std::min<int>(m_breaks, 2));
    }

private:
    // The operand counted from the end, 1 being the last: for "10 20 Td", 2 gives 10 and 1 gives
    // 20. Nothing when there are too few or it is no number.
    std::optional<double> _number(const std::vector<PdfObject> &operands, size_t fromEnd) const
    {
        if (operands.size() < fromEnd)
            return std::nullopt;
        const PdfObject &o = operands[operands.size() - fromEnd];
        if (!o.isNumber())
            return std::nullopt;
        return o.numberValue();
    }

    // The last six operands as a matrix, or nothing at all if one is missing or no number, so that
    // a broken Tm or cm leaves the old matrix in place.
    std::optional<_Matrix> _matrix(const std::vector<PdfObject> &operands) const
    {
        double v[6];
        for (size_t k = 0; k < 6; ++k) {
            const std::optional<double> n = _number(operands, 6 - k);
            if (!n)
                return std::nullopt;
            v[k] = *n;
        }
        return _Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    }

    // Counts line moves since the last glyph and stops at 2, which therefore stands for two or
    // more.
    void _break()
    {
        if (m_breaks < 2)
            ++m_breaks;
    }

    // Moves from the start of the current line, not from where its text ended, and in the line's
    // own units: with a line matrix of [12 0 0 12 72 700], a move by (0, -1) lands at (72, 688).
    void _moveLine(double tx, double ty)
    {
        m_line = _translation(tx, ty).times(m_line);
        m_text = m_line;
    }

    void _execute(const QByteArray &word, const std::vector<PdfObject> &operands, const PdfObject &resources, int depth)
    {
        _TextState &ts = m_state.text;
        const _Op op = _opOf(word);
        if (op == _Op::showText || op == _Op::nextLineShow) {
            if (op == _Op::nextLineShow) {
                // The line moves before the string is shown, so the glyphs stand on the new line
                // and its first one carries the break.
                _moveLine(0, -ts.leading);
                _break();
            }
            for (const PdfObject &o : operands) {
                if (o.isString())
                    _show(o);
            }
        } else if (op == _Op::showArray) {
            // Numbers between the strings shift the text position without counting as a line move.
            // A string standing outside an array is shown as well.
            for (const PdfObject &o : operands) {
                if (o.isString()) {
                    _show(o);
                    continue;
                }
                for (const PdfObject &item : o.items()) {
                    if (item.isString())
                        _show(item);
                    else if (item.isNumber())
                        _adjust(item.numberValue());
                }
            }
        } else if (op == _Op::spacedShow) {
            // The operands are word spacing, character spacing and the string. The spacings change
            // only when both are numbers; the line move and the string do not depend on them.
            if (operands.size() >= 3 && _number(operands, 3) && _number(operands, 2)) {
                ts.wordSpacing = *_number(operands, 3);
                ts.charSpacing = *_number(operands, 2);
            }
            _moveLine(0, -ts.leading);
            _break();
            if (!operands.empty() && operands.back().isString())
                _show(operands.back());
        } else if (op == _Op::moveLine || op == _Op::moveLineLead) {
            // Counted before the operands are looked at, so a Td that cannot be read, or one that
            // only moves sideways, is a break too.
            _break();
            const std::optional<double> tx = _number(operands, 2);
            const std::optional<double> ty = _number(operands, 1);
            if (tx && ty) {
                _moveLine(*tx, *ty);
                // "0 -14 TD" sets the leading to 14, and a later T* then moves by -14 again.
                if (op == _Op::moveLineLead)
                    ts.leading = -*ty;
            }
        } else if (op == _Op::nextLine) {
            _break();
            _moveLine(0, -ts.leading);
        } else if (op == _Op::textMatrix) {
            if (const std::optional<_Matrix> m = _matrix(operands)) {
                // Both heights are taken on the page, through the current transformation, so that
                // the tolerance means the same at any scale. From 700 to 701.5 stays on the line;
                // 690 is a new one.
                const double before = m_line.times(m_state.ctm).f;
                const double after = m->times(m_state.ctm).f;
                // Written as a negation so that a height that is not a number counts as a break.
                if (!(std::abs(after - before) <= kSameLineY))
                    _break();
                m_line = *m;
                m_text = *m;
            }
        } else if (op == _Op::beginText) {
            // BT itself adds no break; ET adds the one between two text objects.
            m_line = _Matrix();
            m_text = _Matrix();
            m_inText = true;
        } else if (op == _Op::endText) {
            _break();
            m_inText = false;
        } else if (op == _Op::font) {
            // The name is looked up in the resources of the content being run, the form's or the
            // page's. When only a size can be read, the font stays as it was.
            if (operands.size() >= 2 && operands[operands.size() - 2].isName() && operands.back().isNumber()) {
                ts.size = operands.back().numberValue();
                ts.font = _font(resources, operands[operands.size() - 2].bytes());
            } else if (const std::optional<double> size = _number(operands, 1)) {
                ts.size = *size;
            }
        } else if (op == _Op::charSpacing) {
            if (const auto v = _number(operands, 1))
                ts.charSpacing = *v;
        } else if (op == _Op::wordSpacing) {
            if (const auto v = _number(operands, 1))
                ts.wordSpacing = *v;
        } else if (op == _Op::scale) {
            if (const auto v = _number(operands, 1))
                ts.scale = *v / 100;
        } else if (op == _Op::leading) {
            if (const auto v = _number(operands, 1))
                ts.leading = *v;
        } else if (op == _Op::rise) {
            if (const auto v = _number(operands, 1))
                ts.rise = *v;
        } else if (op == _Op::save) {
            if (m_saved.size() < kMaxSavedStates)
                m_saved.push_back(m_state);
        } else if (op == _Op::restore) {
            // A Q with nothing saved is ignored. Inside a form the stack starts empty, so it
            // cannot reach the caller's states.
            if (!m_saved.empty()) {
                m_state = m_saved.back();
                m_saved.pop_back();
            }
        } else if (op == _Op::transform) {
            // The new matrix goes in front: it maps into the space that was current before it.
            if (const std::optional<_Matrix> m = _matrix(operands))
                m_state.ctm = m->times(m_state.ctm);
        } else if (op == _Op::drawObject) {
            if (!operands.empty() && operands.back().isName())
                _drawForm(resources, operands.back().bytes(), depth);
        } else if (op == _Op::beginMarked || op == _Op::beginMarkedTag) {
            _Span span;
            // Inside an open ActualText span further ones are not looked for: the outer text
            // already stands for everything within.
            if (op == _Op::beginMarked && operands.size() >= 2 && m_actual < 0) {
                // The properties inline, or named in the resources' /Properties.
                PdfObject properties = operands.back();
                if (properties.isName() && m_document)
                    properties = m_document->get(m_document->get(resources, "Properties"), properties.bytes());
                const PdfObject actual =
                    m_document ? m_document->get(properties, "ActualText") : properties.get("ActualText");
                if (actual.isString()) {
                    span.actual = true;
                    span.text = pdfsyntax::textString(actual.bytes());
                }
            }
            if (m_spans.size() < 256) {
                // The index the span is about to get, so it is set before the push; _endSpan()
                // compares against it.
                if (span.actual)
                    m_actual = int(m_spans.size());
                m_spans.push_back(std::move(span));
            }
        } else if (op == _Op::endMarked) {
            if (!m_spans.empty())
                _endSpan();
        }
    }

    // Never null: a missing document, entry or dictionary gives the unknown font, so that the text
    // still takes up room. The cache gets the value as written, reference included; the resolved
    // copy only serves the check.
    std::shared_ptr<const PdfFont> _font(const PdfObject &resources, const QByteArray &name)
    {
        if (!m_document || !m_fonts)
            return PdfFont::unknown();
        const PdfObject fonts = m_document->get(resources, "Font");
        const PdfObject &value = fonts.get(name);
        if (value.isNull())
            return PdfFont::unknown();
        const PdfObject dict = m_document->resolve(value);
        if (!dict.isDictionary())
            return PdfFont::unknown();
        return m_fonts->font(value);
    }

    // A TJ number is in thousandths of the text size and is subtracted: -250 at size 12 moves 3
    // units on. Horizontal scaling applies only along x.
    void _adjust(double amount)
    {
        const _TextState &ts = m_state.text;
        const double shift = -amount / 1000 * ts.size;
        if (ts.font && ts.font->vertical())
            m_text = _translation(0, shift).times(m_text);
        else
            m_text = _translation(shift * ts.scale, 0).times(m_text);
    }

    // Places each code of a string and moves the text matrix past it. Widths are in text space,
    // while what goes to _emit() is on the page.
    void _show(const PdfObject &string)
    {
        const _TextState &ts = m_state.text;
        const std::shared_ptr<const PdfFont> font = ts.font ? ts.font : PdfFont::unknown();
        font->codes(string.bytes(), string.isHexString(), kMaxCodesPerString, m_codes);
        // The string's glyphs move the text matrix along its own x (or, written vertically, y) axis only: the
        // place of each is the string's start moved by the advances before it.
        const _Matrix m = m_text.times(m_state.ctm);
        const bool unknown = font->isUnknown();
        const bool vertical = font->vertical() && !unknown;
        const double sx = m.xScale();
        // The size as it appears on the page: size 1 under a matrix scaled by 12 gives the same 12
        // as size 12 under an unscaled one. A negative size, which mirrors the text, counts by its
        // amount.
        double em = std::abs(ts.size) * m.yScale();
        double space = font->spaceWidth() * std::abs(ts.size * ts.scale) * sx;
        // Divided by the scale so that the width comes out at 4.2 on the page: at a scale of 2 it
        // is 2.1 here.
        const double unknownWidth = sx > 0 ? kUnknownCharWidth / sx : kUnknownCharWidth;
        if (unknown) {
            if (!(em > 0))
                em = kAssumedTextSize;
            space = kUnknownCharWidth;
        }
        double penX = 0;
        double penY = 0;
        bool undecoded = false;
        for (const PdfFont::Code &code : m_codes) {
            // Word spacing goes only to the codes the font marks for it.
            const double spacing = ts.charSpacing + (code.wordSpace ? ts.wordSpacing : 0);
            // Spacing is left out, so that a glyph ends at its own edge: width 0.5 at size 10 with
            // character spacing 1 ends at 5, and the next glyph starts at 6.
            const double width = unknown ? unknownWidth : code.width * ts.size * ts.scale;
            const auto [x, y] = m.apply(penX, penY + ts.rise);
            const double endX = m.apply(penX + width, penY + ts.rise).first;
            if (m_actual >= 0)
                _emit(code.text, x, y, endX, em, space); // inside an ActualText span only its place counts
            else if (!code.decoded)
                undecoded = true;
            else if (!code.text.isEmpty())
                _emit(code.text, x, y, endX, em, space);
            // Vertical text goes down one text size per code, whatever the code's width.
            if (vertical)
                penY += -ts.size + spacing;
            else if (unknown)
                penX += width + spacing * ts.scale;
            else
                penX += (code.width * ts.size + spacing) * ts.scale;
        }
        // The next string or TJ number goes on from here.
        m_text = _translation(penX, penY).times(m_text);
        // One per string, however many of its codes had no text.
        if (undecoded)
            ++m_out.undecodedStrings;
    }

    // Either puts a glyph out at once or, inside an ActualText span, only lets it mark the span's
    // place; the text given is then dropped.
    void _emit(const QString &text, double x, double y, double right, double em, double space)
    {
        if (m_actual >= 0) {
            _Span &span = m_spans[size_t(m_actual)];
            if (!span.any) {
                span.any = true;
                span.x = x;
                span.y = y;
                span.em = em;
                span.space = space;
                span.breaks = m_breaks;
                m_breaks = 0;
            }
            span.right = std::max(span.right, right);
            return;
        }
        _push(text, x, y, right, em, space);
    }

    // One glyph's text, or one span's, on the page: a text of characters and white space together (a code
    // mapped to two words, a span of several) is parted into its words and gaps, each at its share of the width.
    void _push(const QString &text, double x, double y, double right, double em, double space)
    {
        // A glyph dropped here leaves m_breaks as it is, so the next one that is kept still starts
        // its line.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(right) || text.isEmpty() ||
            m_out.glyphs.size() >= m_maxGlyphs)
            return;
        const auto blank = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || isImportSpace(c); };
        const qsizetype n = text.size();
        // Only a text holding both kinds is parted; one of a single kind goes out whole.
        const bool mixed =
            n > 1 && std::any_of(text.begin(), text.end(), blank) && !std::all_of(text.begin(), text.end(), blank);
        // Each character gets an equal share: "AB CD" from 100 to 150 gives 10 each, so "AB" runs
        // 100 to 120, the gap 120 to 130 and "CD" 130 to 150.
        const double per = (right - x) / double(n);
        for (qsizetype i = 0; i < n;) {
            qsizetype j = mixed ? i + 1 : n;
            while (j < n && blank(text[j]) == blank(text[i]))
                ++j;
            PdfGlyph glyph;
            glyph.text = mixed ? text.sliced(i, j - i) : text;
            glyph.kind = mixed && !blank(text[i]) ? PdfGlyph::Kind::text : _kindOf(glyph.text);
            glyph.x = mixed ? x + per * double(i) : x;
            glyph.right = mixed ? x + per * double(j) : right;
            glyph.y = y;
            glyph.em = em;
            glyph.space = space;
            // Only the first piece carries the breaks; the reset makes the others follow on the
            // same line.
            glyph.breaksBefore = m_breaks;
            m_breaks = 0;
            m_out.glyphs.append(std::move(glyph));
            i = j;
        }
    }

    // Closes the innermost span. After the pop the stack's size equals that span's old index,
    // which shows whether it is the one in m_actual; other spans give nothing.
    void _endSpan()
    {
        _Span span = std::move(m_spans.back());
        m_spans.pop_back();
        if (!span.actual || int(m_spans.size()) != m_actual)
            return;
        m_actual = -1;
        // An empty /ActualText thus hides the glyphs it encloses.
        if (span.text.isEmpty())
            return;
        if (!span.any) {
            // A span around no glyph (a picture, a drawn sign): its text where the text would go next.
            const _Matrix m = m_inText ? m_text.times(m_state.ctm) : m_state.ctm;
            const auto [x, y] = m.apply(0, 0);
            span.x = span.right = x;
            span.y = y;
            span.em = std::abs(m_state.text.size) * m.yScale();
            if (!(span.em > 0))
                span.em = kAssumedTextSize;
            // With no glyph to go by, a quarter of the size is taken for a space: 3 at size 12.
            span.space = span.em / 4;
            span.breaks = m_breaks;
            m_breaks = 0;
        }
        // Its words at their share of the span's width, so that a span of several words keeps their gaps.
        const quint8 inside = m_breaks; // line moves inside the span come after its text
        // _push() takes its breaks from m_breaks, so the span's own are put there for the call,
        // and those met inside are put back for the next glyph.
        m_breaks = span.breaks;
        _push(span.text, span.x, span.y, span.right, span.em, span.space);
        m_breaks = inside;
    }

    // Runs a form's content in place, so its glyphs come in drawing order among the page's, then
    // puts back the state the caller had. Images and other XObjects are passed over.
    void _drawForm(const PdfObject &resources, const QByteArray &name, int depth)
    {
        if (!m_document || depth >= kMaxFormDepth || m_forms >= kMaxFormsPerPage)
            return;
        const PdfObject &value = m_document->get(resources, "XObject").get(name);
        const PdfObject form = m_document->resolve(value);
        if (!form.isStream() || !form.get("Subtype").isName("Form"))
            return;
        const int number = value.isReference() ? value.ref().number : -1;
        if (number >= 0 && m_drawing.contains(number))
            return; // a form that draws itself
        // Counted before decoding, so forms that turn out unreadable use up the limit too.
        ++m_forms;
        const PdfStreamData data = m_document->streamData(form);
        QByteArray content;
        if (data.status == PdfStreamData::Status::ok) {
            content = data.bytes;
        } else if (data.status == PdfStreamData::Status::damaged || data.status == PdfStreamData::Status::cut) {
            ++m_out.unreadableStreams;
            content = pdfSafeContentPrefix(data.bytes);
        } else {
            // Nothing has been changed yet at this point, so there is no state to put back.
            return;
        }
        const _GraphicsState saved = m_state;
        const _Matrix line = m_line;
        const _Matrix text = m_text;
        const bool inText = m_inText;
        // The form gets an empty stack of its own, so that an unmatched Q in it cannot pop what
        // the page saved.
        const std::vector<_GraphicsState> savedStack = m_saved;
        m_saved.clear();
        const PdfObject matrix = m_document->get(form, "Matrix");
        if (matrix.items().size() == 6) {
            double v[6];
            // An item that is no number takes the identity's value: 1 in the first and fourth
            // place, 0 elsewhere.
            for (size_t k = 0; k < 6; ++k)
                v[k] = m_document->resolve(matrix.items()[k]).numberValue(k == 0 || k == 3 ? 1 : 0);
            // The form's matrix leads from its space into that of the content drawing it, so it
            // goes in front of the current one.
            m_state.ctm = _Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}.times(m_state.ctm);
        }
        const PdfObject own = m_document->get(form, "Resources");
        // Marked only while it runs: the same form may be drawn again later, just not from within
        // itself.
        if (number >= 0)
            m_drawing.insert(number);
        // A form without resources of its own uses those of the content that draws it.
        run(content, own.isDictionary() ? own : resources, depth + 1);
        if (number >= 0)
            m_drawing.remove(number);
        // m_breaks is not put back: line moves made in the form still count for the glyph after
        // it.
        m_state = saved;
        m_saved = savedStack;
        m_line = line;
        m_text = text;
        m_inText = inText;
    }

    PdfDocument *m_document;
    PdfFontCache *m_fonts;
    PdfPageText &m_out;
    qsizetype m_maxGlyphs;
    _GraphicsState m_state;
    std::vector<_GraphicsState> m_saved;
    // Where the current line starts, which Td, TD and T* move from.
    _Matrix m_line;
    // Where the next glyph goes; it runs ahead of m_line as strings are shown, and each line move
    // sets the two equal again.
    _Matrix m_text;
    bool m_inText = false;
    quint8 m_breaks = 0;
    std::vector<_Span> m_spans;
    // The index in m_spans of the open ActualText span, -1 when there is none.
    int m_actual = -1;
    std::vector<PdfFont::Code> m_codes; // the codes of the string being shown, kept to spare allocations
    int m_forms = 0;
    // The object numbers of the forms being run now, from the outermost to the innermost.
    QSet<int> m_drawing;
};

} // namespace

// The document is not owned and has to outlive the reader. The font cache lives as long as the
// reader, so pages share it.
PdfContentReader::PdfContentReader(PdfDocument *document)
    : m_document(document), m_fonts(document ? std::make_unique<PdfFontCache>(*document) : nullptr),
      m_glyphsLeft(kMaxGlyphsPerDocument)
{
}

PdfContentReader::~PdfContentReader() = default;

// Needs a reader made with a document; stream() is the one that works without.
PdfPageText PdfContentReader::page(const PdfObject &page, const PdfObject &resources)
{
    PdfPageText out;
    QByteArray content;
    const PdfObject &contents = page.get("Contents");
    PdfArray parts;
    // /Contents may be one stream or an array of them. A single one is passed on as written, so
    // that the loop can still tell a reference to a missing object from a value that is no stream.
    const PdfObject resolved = m_document->resolve(contents);
    if (resolved.isArray())
        parts = resolved.items();
    else if (!contents.isNull())
        parts.push_back(contents);
    // All parts are joined and run once, so fonts, matrices and open text objects carry over from
    // one part to the next.
    for (const PdfObject &part : parts) {
        checkImportCancelled();
        const PdfObject stream = m_document->resolve(part);
        if (!stream.isStream()) {
            if (part.isReference())
                ++out.unreadableStreams; // a part the file no longer holds
            continue;
        }
        const PdfStreamData data = m_document->streamData(stream);
        switch (data.status) {
        case PdfStreamData::Status::ok:
            content += data.bytes;
            break;
        case PdfStreamData::Status::damaged:
            ++out.unreadableStreams;
            content += pdfSafeContentPrefix(data.bytes);
            break;
        case PdfStreamData::Status::cut:
            ++out.unreadableStreams;
            content += pdfSafeContentPrefix(data.bytes);
            break;
        case PdfStreamData::Status::unsupported:
            ++out.unreadableStreams;
            break;
        // Adds no bytes and, unlike the other failures, is not counted as unreadable.
        case PdfStreamData::Status::overLimit:
            break;
        }
        // Keeps the last word of one part from running into the first of the next: "Q" and "q"
        // would otherwise read as "Qq".
        content += '\n';
    }
    // A rough guess of one glyph per six bytes, held to 65536; more glyphs than that only make the
    // list grow.
    out.glyphs.reserve(std::min<qsizetype>(content.size() / 6, qsizetype(1) << 16));
    _Interpreter interpreter(m_document, m_fonts.get(), out, std::min(kMaxGlyphsPerPage, m_glyphsLeft));
    interpreter.run(content, resources, 0);
    interpreter.finish();
    // What this page gave is no longer there for later ones; once the budget is used up, further
    // pages run but give no glyphs.
    m_glyphsLeft -= out.glyphs.size();
    return out;
}

// Reads content on its own, with no document: each font is unknown, forms are skipped, and an
// /ActualText is found only when its properties are written inline.
PdfPageText PdfContentReader::stream(const QByteArray &content)
{
    PdfPageText out;
    _Interpreter interpreter(nullptr, nullptr, out, std::min(kMaxGlyphsPerPage, m_glyphsLeft));
    interpreter.run(content, PdfObject(), 0);
    interpreter.finish();
    m_glyphsLeft -= out.glyphs.size();
    return out;
}

// Keeps content up to the last ET before the first sign of damage, so that no text object is left
// half read. In "BT (a) Tj ET BT (b) Tj x9" the unknown word x9 stops the reading and "BT (a) Tj
// ET" is kept. With no ET the result is empty.
QByteArray pdfSafeContentPrefix(const QByteArray &content)
{
    using Type = PdfLexer::Type;
    const qsizetype limit = content.size();
    PdfLexer lexer(content);
    // Only the strings' ends matter here, so none of their bytes are kept.
    lexer.setMaxStringBytes(0);
    qsizetype kept = 0;
    while (true) {
        const PdfLexer::Token token = lexer.next();
        if (token.type == Type::end || lexer.pos() > limit || token.unclosed)
            break;
        if (token.type == Type::keyword) {
            if (!_operators().contains(token.text))
                break; // no content syntax: the damage starts here
            if (token.text == "ET")
                kept = lexer.pos();
            else if (token.text == "BI") {
                // Image data has to be jumped over, or its bytes would look like damage.
                const qsizetype id = content.indexOf("ID", lexer.pos());
                if (id < 0)
                    break;
                lexer.seek(_afterInlineImage(content, id + 2));
            }
        }
    }
    return content.left(kept);
}
