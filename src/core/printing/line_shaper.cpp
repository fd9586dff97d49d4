#include "core/printing/line_shaper.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <cmath>

namespace printing {

namespace {

struct Shaped
{
    QList<QGlyphRun> runs;
    int64_t width64 = 0;
    double ascent = 0;
    double descent = 0;
    double height = 0;
    bool oneLine = false;
};

// The text laid out as one line that counts its trailing spaces, as the table cells' lines are laid out
// otherwise (same font, no wrapping within the width).
Shaped _shape(const QString &text, const QFont &font)
{
    Shaped s;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1.0e6);
        line.setPosition(QPointF(0, 0));
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (!line.isValid() || more)
        return s;
    s.oneLine = true;
    s.width64 = std::llround(line.naturalTextWidth() * 64.0);
    s.ascent = line.ascent();
    s.descent = line.descent();
    s.height = line.height();
    s.runs = layout.glyphRuns();
    return s;
}

// Characters that shaping can move, join, reorder or break on are never plain.
bool _mayBePlain(char16_t c)
{
    const QChar q(c);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || q.isSurrogate())
        return false;
    if (q.isSpace() && c != u' ')
        return false;
    switch (q.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
        return false;
    default:
        break;
    }
    switch (q.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
    case QChar::DirNSM:
    case QChar::DirBN:
        return false;
    default:
        return true;
    }
}

} // namespace

LineShaper::LineShaper(const QFont &font) : m_font(font), m_glyphs(0x10000), m_asciiPairs(128 * 128, 0)
{
    const Shaped digit = _shape(QStringLiteral("0"), m_font);
    if (!digit.oneLine || digit.runs.size() != 1 || digit.runs.front().glyphIndexes().size() != 1)
        return;
    m_raw = digit.runs.front().rawFont();
    m_ascent = digit.ascent;
    m_descent = digit.descent;
    m_lineHeight = digit.height;
    m_usable = m_raw.isValid();
}

const LineShaper::Glyph &LineShaper::_glyph(char16_t c)
{
    Glyph &g = m_glyphs[c];
    if (g.state != 0)
        return g;
    g.state = -1;
    if (!m_usable || !_mayBePlain(c))
        return g;
    const Shaped s = _shape(QString(QChar(c)), m_font);
    if (!s.oneLine || s.runs.size() != 1 || s.runs.front().rawFont() != m_raw || s.ascent != m_ascent ||
        s.descent != m_descent || s.height != m_lineHeight)
        return g;
    const QGlyphRun &run = s.runs.front();
    if (run.glyphIndexes().size() != 1 || run.positions().front().x() != 0)
        return g;
    g.index = run.glyphIndexes().front();
    g.advance64 = int32_t(s.width64);
    g.state = 1;
    return g;
}

bool LineShaper::_plainPair(char16_t a, char16_t b)
{
    const auto decide = [&] {
        const Glyph &ga = _glyph(a);
        const Glyph &gb = _glyph(b);
        const QChar pair[] = {QChar(a), QChar(b)};
        const Shaped s = _shape(QString(pair, 2), m_font);
        if (!s.oneLine || s.runs.size() != 1 || s.runs.front().rawFont() != m_raw)
            return false;
        const QGlyphRun &run = s.runs.front();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        return indexes.size() == 2 && indexes[0] == ga.index && indexes[1] == gb.index &&
               std::llround((positions[1].x() - positions[0].x()) * 64.0) == ga.advance64 &&
               s.width64 == int64_t(ga.advance64) + gb.advance64;
    };
    if (a < 128 && b < 128) {
        int8_t &known = m_asciiPairs[size_t(a) * 128 + b];
        if (known == 0)
            known = decide() ? 1 : -1;
        return known > 0;
    }
    const uint32_t key = (uint32_t(a) << 16) | b;
    const auto found = m_otherPairs.find(key);
    if (found != m_otherPairs.end())
        return found->second;
    return m_otherPairs.emplace(key, decide()).first->second;
}

int64_t LineShaper::width64(QStringView text)
{
    // A trailing space counts in QTextLayout's natural width but not where it aligns the line: left to it.
    if (!m_usable || text.isEmpty() || text.back() == u' ')
        return notPlain;
    int64_t sum = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const Glyph &g = _glyph(c);
        if (g.state < 0)
            return notPlain;
        if (i > 0 && !_plainPair(previous, c))
            return notPlain;
        sum += g.advance64;
        previous = c;
    }
    return sum;
}

void LineShaper::appendGlyphs(QStringView text, QPointF origin, QList<quint32> &glyphs, QList<QPointF> &positions) const
{
    int64_t x64 = 0;
    for (const QChar c : text) {
        const Glyph &g = m_glyphs[c.unicode()];
        glyphs.append(g.index);
        positions.append(QPointF(origin.x() + double(x64) / 64.0, origin.y()));
        x64 += g.advance64;
    }
}

} // namespace printing
