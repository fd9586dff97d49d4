#include "core/import/pdf_page_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/pdf_fonts.h"
#include "core/import/pdf_objects.h"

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
// The text size taken when a page shows text without setting one.
constexpr double kAssumedTextSize = 12;
// A line placed by Tm within this of the line before stays on it.
constexpr double kSameLineY = 2;

// A PDF matrix [a b c d e f]: a point (x, y) goes to (a x + c y + e, b x + d y + f).
struct _Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix followed by `then`: this × then in the format's row-vector convention.
    _Matrix times(const _Matrix &then) const
    {
        return {a * then.a + b * then.c, a * then.b + b * then.d,          c * then.a + d * then.c,
                c * then.b + d * then.d, e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
    std::pair<double, double> apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    double xScale() const { return std::hypot(a, b); }
    double yScale() const { return std::hypot(c, d); }
};

_Matrix _translation(double x, double y)
{
    return {1, 0, 0, 1, x, y};
}

struct _TextState
{
    double charSpacing = 0;
    double wordSpacing = 0;
    double scale = 1;
    double leading = 0;
    double size = 0;
    double rise = 0;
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
    bool actual = false;
    QString text;
    bool any = false;
    double x = 0, y = 0, right = 0, em = 0, space = 0;
    quint8 breaks = 0;
};

bool _isSpaceText(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == u' ' || c.unicode() == 0xA0 || c.unicode() == 0x202F || c.unicode() == 0x3000 ||
               (c.unicode() >= 0x2000 && c.unicode() <= 0x200A);
    });
}

PdfGlyph::Kind _kindOf(QStringView text)
{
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
        if (ei < 0)
            return content.size();
        const bool before = ei == 0 || pdfsyntax::isSpace(content[ei - 1]);
        const bool after =
            ei + 2 >= content.size() || pdfsyntax::isSpace(content[ei + 2]) || pdfsyntax::isDelimiter(content[ei + 2]);
        if (before && after)
            return ei + 2;
        at = ei + 2;
    }
}

class _Interpreter
{
public:
    _Interpreter(PdfDocument *document, PdfFontCache *fonts, PdfPageText &out)
        : m_document(document), m_fonts(fonts), m_out(out)
    {
    }

    void run(const QByteArray &content, const PdfObject &resources, int depth)
    {
        using Type = PdfLexer::Type;
        PdfLexer lexer(content);
        lexer.setMaxStringBytes(kMaxCodesPerString * 4 + 16);
        std::vector<PdfObject> operands;
        qsizetype nextCheck = 0;
        while (true) {
            if (lexer.pos() >= nextCheck) {
                checkImportCancelled();
                nextCheck = lexer.pos() + (qsizetype(1) << 16);
            }
            const qsizetype at = lexer.pos();
            const PdfLexer::Token token = lexer.next();
            if (token.type == Type::end)
                break;
            if (operands.size() >= size_t(kMaxOperands))
                operands.erase(operands.begin());
            switch (token.type) {
            case Type::keyword:
                if (token.text == "true" || token.text == "false" || token.text == "null") {
                    operands.push_back(token.text == "null" ? PdfObject() : PdfObject::boolean(token.text == "true"));
                } else if (token.text == "BI") {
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
                if (token.unclosed)
                    return; // an unclosed hex string ends the reading of the stream
                operands.push_back(PdfObject::string(token.text, true));
                break;
            case Type::name:
                operands.push_back(PdfObject::name(token.text));
                break;
            case Type::arrayOpen:
            case Type::dictOpen: {
                lexer.seek(at);
                std::optional<PdfObject> value = pdfsyntax::parseObject(lexer, false);
                if (lexer.pos() <= at)
                    lexer.seek(at + 1);
                if (value)
                    operands.push_back(std::move(*value));
                break;
            }
            case Type::arrayClose:
            case Type::dictClose:
            case Type::end:
                break;
            }
        }
    }

    void finish()
    {
        // A span left open at the end of the page still says its text.
        while (!m_spans.empty())
            _endSpan();
        m_out.trailingBreaks = quint8(std::min<int>(m_breaks, 2));
    }

private:
    std::optional<double> _number(const std::vector<PdfObject> &operands, size_t fromEnd) const
    {
        if (operands.size() < fromEnd)
            return std::nullopt;
        const PdfObject &o = operands[operands.size() - fromEnd];
        if (!o.isNumber())
            return std::nullopt;
        return o.numberValue();
    }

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

    void _break()
    {
        if (m_breaks < 2)
            ++m_breaks;
    }

    void _moveLine(double tx, double ty)
    {
        m_line = _translation(tx, ty).times(m_line);
        m_text = m_line;
    }

    void _execute(const QByteArray &op, const std::vector<PdfObject> &operands, const PdfObject &resources, int depth)
    {
        _TextState &ts = m_state.text;
        if (op == "Tj" || op == "'") {
            if (op == "'") {
                _moveLine(0, -ts.leading);
                _break();
            }
            for (const PdfObject &o : operands) {
                if (o.isString())
                    _show(o);
            }
        } else if (op == "TJ") {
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
        } else if (op == "\"") {
            if (operands.size() >= 3 && _number(operands, 3) && _number(operands, 2)) {
                ts.wordSpacing = *_number(operands, 3);
                ts.charSpacing = *_number(operands, 2);
            }
            _moveLine(0, -ts.leading);
            _break();
            if (!operands.empty() && operands.back().isString())
                _show(operands.back());
        } else if (op == "Td" || op == "TD") {
            _break();
            const std::optional<double> tx = _number(operands, 2);
            const std::optional<double> ty = _number(operands, 1);
            if (tx && ty) {
                _moveLine(*tx, *ty);
                if (op == "TD")
                    ts.leading = -*ty;
            }
        } else if (op == "T*") {
            _break();
            _moveLine(0, -ts.leading);
        } else if (op == "Tm") {
            if (const std::optional<_Matrix> m = _matrix(operands)) {
                const double before = m_line.times(m_state.ctm).f;
                const double after = m->times(m_state.ctm).f;
                if (!(std::abs(after - before) <= kSameLineY))
                    _break();
                m_line = *m;
                m_text = *m;
            }
        } else if (op == "BT") {
            m_line = _Matrix();
            m_text = _Matrix();
            m_inText = true;
        } else if (op == "ET") {
            _break();
            m_inText = false;
        } else if (op == "Tf") {
            if (operands.size() >= 2 && operands[operands.size() - 2].isName() && operands.back().isNumber()) {
                ts.size = operands.back().numberValue();
                ts.font = _font(resources, operands[operands.size() - 2].bytes());
            } else if (const std::optional<double> size = _number(operands, 1)) {
                ts.size = *size;
            }
        } else if (op == "Tc") {
            if (const auto v = _number(operands, 1))
                ts.charSpacing = *v;
        } else if (op == "Tw") {
            if (const auto v = _number(operands, 1))
                ts.wordSpacing = *v;
        } else if (op == "Tz") {
            if (const auto v = _number(operands, 1))
                ts.scale = *v / 100;
        } else if (op == "TL") {
            if (const auto v = _number(operands, 1))
                ts.leading = *v;
        } else if (op == "Ts") {
            if (const auto v = _number(operands, 1))
                ts.rise = *v;
        } else if (op == "q") {
            if (m_saved.size() < kMaxSavedStates)
                m_saved.push_back(m_state);
        } else if (op == "Q") {
            if (!m_saved.empty()) {
                m_state = m_saved.back();
                m_saved.pop_back();
            }
        } else if (op == "cm") {
            if (const std::optional<_Matrix> m = _matrix(operands))
                m_state.ctm = m->times(m_state.ctm);
        } else if (op == "Do") {
            if (!operands.empty() && operands.back().isName())
                _drawForm(resources, operands.back().bytes(), depth);
        } else if (op == "BDC" || op == "BMC") {
            _Span span;
            if (op == "BDC" && operands.size() >= 2 && m_actual < 0) {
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
                if (span.actual)
                    m_actual = int(m_spans.size());
                m_spans.push_back(std::move(span));
            }
        } else if (op == "EMC") {
            if (!m_spans.empty())
                _endSpan();
        }
    }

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

    void _adjust(double amount)
    {
        const _TextState &ts = m_state.text;
        const double shift = -amount / 1000 * ts.size;
        if (ts.font && ts.font->vertical())
            m_text = _translation(0, shift).times(m_text);
        else
            m_text = _translation(shift * ts.scale, 0).times(m_text);
    }

    void _show(const PdfObject &string)
    {
        const _TextState &ts = m_state.text;
        const std::shared_ptr<const PdfFont> font = ts.font ? ts.font : PdfFont::unknown();
        const std::vector<PdfFont::Code> codes = font->codes(string.bytes(), string.isHexString(), kMaxCodesPerString);
        bool undecoded = false;
        for (const PdfFont::Code &code : codes) {
            const _Matrix m = m_text.times(m_state.ctm);
            const double spacing = ts.charSpacing + (code.wordSpace ? ts.wordSpacing : 0);
            double advance = 0;
            double width = 0;
            double em = std::abs(ts.size) * m.yScale();
            double space = 0;
            if (font->isUnknown()) {
                const double sx = m.xScale();
                width = sx > 0 ? kUnknownCharWidth / sx : kUnknownCharWidth;
                advance = width + spacing * ts.scale;
                if (!(em > 0))
                    em = kAssumedTextSize;
                space = kUnknownCharWidth;
            } else {
                width = code.width * ts.size * ts.scale;
                advance = font->vertical() ? 0 : (code.width * ts.size + spacing) * ts.scale;
                space = font->spaceWidth() * std::abs(ts.size * ts.scale) * m.xScale();
            }
            const auto [x, y] = m.apply(0, ts.rise);
            const auto [endX, endY] = m.apply(width, ts.rise);
            (void)endY;
            if (m_actual >= 0)
                _emit(code.text, x, y, endX, em, space); // inside an ActualText span only its place counts
            else if (!code.decoded)
                undecoded = true;
            else if (!code.text.isEmpty())
                _emit(code.text, x, y, endX, em, space);
            if (font->vertical() && !font->isUnknown())
                m_text = _translation(0, -ts.size + spacing).times(m_text);
            else
                m_text = _translation(advance, 0).times(m_text);
        }
        if (undecoded)
            ++m_out.undecodedStrings;
    }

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
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(right))
            return;
        PdfGlyph glyph;
        glyph.text = text;
        glyph.kind = _kindOf(text);
        glyph.x = x;
        glyph.y = y;
        glyph.right = right;
        glyph.em = em;
        glyph.space = space;
        glyph.breaksBefore = m_breaks;
        m_breaks = 0;
        m_out.glyphs.append(std::move(glyph));
    }

    void _endSpan()
    {
        _Span span = std::move(m_spans.back());
        m_spans.pop_back();
        if (!span.actual || int(m_spans.size()) != m_actual)
            return;
        m_actual = -1;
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
            span.space = span.em / 4;
            span.breaks = m_breaks;
            m_breaks = 0;
        }
        // Its words at their share of the span's width, so that a span of several words keeps their gaps.
        const qsizetype n = span.text.size();
        const double per = n > 0 ? (span.right - span.x) / double(n) : 0;
        qsizetype i = 0;
        bool first = true;
        while (i < n) {
            qsizetype j = i + 1;
            const bool blank = span.text[i].isSpace();
            while (j < n && span.text[j].isSpace() == blank)
                ++j;
            PdfGlyph glyph;
            glyph.text = span.text.sliced(i, j - i);
            glyph.kind = blank ? _kindOf(glyph.text) : PdfGlyph::Kind::text;
            glyph.x = span.x + per * double(i);
            glyph.right = span.x + per * double(j);
            glyph.y = span.y;
            glyph.em = span.em;
            glyph.space = span.space;
            glyph.breaksBefore = first ? span.breaks : 0;
            first = false;
            if (std::isfinite(glyph.x) && std::isfinite(glyph.y) && std::isfinite(glyph.right))
                m_out.glyphs.append(std::move(glyph));
            i = j;
        }
    }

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
        ++m_forms;
        const PdfStreamData data = m_document->streamData(form);
        QByteArray content;
        if (data.status == PdfStreamData::Status::ok) {
            content = data.bytes;
        } else if (data.status == PdfStreamData::Status::damaged || data.status == PdfStreamData::Status::cut) {
            ++m_out.unreadableStreams;
            content = pdfSafeContentPrefix(data.bytes, data.status == PdfStreamData::Status::damaged ? 512 : 0);
        } else {
            return;
        }
        const _GraphicsState saved = m_state;
        const _Matrix line = m_line;
        const _Matrix text = m_text;
        const bool inText = m_inText;
        const std::vector<_GraphicsState> savedStack = m_saved;
        m_saved.clear();
        const PdfObject matrix = m_document->get(form, "Matrix");
        if (matrix.items().size() == 6) {
            double v[6];
            for (size_t k = 0; k < 6; ++k)
                v[k] = m_document->resolve(matrix.items()[k]).numberValue(k == 0 || k == 3 ? 1 : 0);
            m_state.ctm = _Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}.times(m_state.ctm);
        }
        const PdfObject own = m_document->get(form, "Resources");
        if (number >= 0)
            m_drawing.insert(number);
        run(content, own.isDictionary() ? own : resources, depth + 1);
        if (number >= 0)
            m_drawing.remove(number);
        m_state = saved;
        m_saved = savedStack;
        m_line = line;
        m_text = text;
        m_inText = inText;
    }

    PdfDocument *m_document;
    PdfFontCache *m_fonts;
    PdfPageText &m_out;
    _GraphicsState m_state;
    std::vector<_GraphicsState> m_saved;
    _Matrix m_line;
    _Matrix m_text;
    bool m_inText = false;
    quint8 m_breaks = 0;
    std::vector<_Span> m_spans;
    int m_actual = -1;
    int m_forms = 0;
    QSet<int> m_drawing;
};

} // namespace

PdfContentReader::PdfContentReader(PdfDocument *document)
    : m_document(document), m_fonts(document ? std::make_unique<PdfFontCache>(*document) : nullptr)
{
}

PdfContentReader::~PdfContentReader() = default;

PdfPageText PdfContentReader::page(const PdfObject &page, const PdfObject &resources)
{
    PdfPageText out;
    QByteArray content;
    const PdfObject &contents = page.get("Contents");
    PdfArray parts;
    const PdfObject resolved = m_document->resolve(contents);
    if (resolved.isArray())
        parts = resolved.items();
    else if (!contents.isNull())
        parts.push_back(contents);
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
            content += pdfSafeContentPrefix(data.bytes, 512);
            break;
        case PdfStreamData::Status::cut:
            ++out.unreadableStreams;
            content += pdfSafeContentPrefix(data.bytes, 0);
            break;
        case PdfStreamData::Status::unsupported:
            ++out.unreadableStreams;
            break;
        case PdfStreamData::Status::overLimit:
            break;
        }
        content += '\n';
    }
    _Interpreter interpreter(m_document, m_fonts.get(), out);
    interpreter.run(content, resources, 0);
    interpreter.finish();
    return out;
}

PdfPageText PdfContentReader::stream(const QByteArray &content)
{
    PdfPageText out;
    _Interpreter interpreter(nullptr, nullptr, out);
    interpreter.run(content, PdfObject(), 0);
    interpreter.finish();
    return out;
}

QByteArray pdfSafeContentPrefix(const QByteArray &content, qsizetype margin)
{
    using Type = PdfLexer::Type;
    const qsizetype limit = std::max<qsizetype>(0, content.size() - margin);
    PdfLexer lexer(content);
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
                const qsizetype id = content.indexOf("ID", lexer.pos());
                if (id < 0)
                    break;
                lexer.seek(_afterInlineImage(content, id + 2));
            }
        }
    }
    return content.left(kept);
}
