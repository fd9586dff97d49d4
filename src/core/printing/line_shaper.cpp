#include "core/printing/line_shaper.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMutex>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>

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

// The line the table cells' text is laid out as (same font, no wrapping within the width, trailing spaces
// counted); false when the text makes more than one line.
bool _layOut(QTextLayout &layout)
{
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
    return line.isValid() && !more;
}

// A character shaping leaves alone: drawn by one glyph of its own, in the order of the text.
bool _simple(QChar c)
{
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format || c == QChar::LineSeparator)
        return false;
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return true;
    default:
        return false;
    }
}

// The text laid out as one line that counts its trailing spaces, as the table cells' lines are laid out
// otherwise (same font, no wrapping within the width).
Shaped _shape(const QString &text, const QFont &font)
{
    Shaped s;
    QTextLayout layout(text, font);
    if (!_layOut(layout))
        return s;
    const QTextLine line = layout.lineAt(0);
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

namespace {

// What the program learnt of each font's characters, by the font (its families, its description and the face
// and size its text is drawn in).
QMutex g_learntMutex;

} // namespace

// Copies what `from` knows into `to` (which may know nothing yet).
void LineShaper::_copy(const Learnt &from, Learnt &to)
{
    to.glyphs.resize(0x100);
    to.asciiPairs.resize(128 * 128, 0);
    for (size_t p = 0; p < from.glyphs.size(); ++p) {
        if (!from.glyphs[p])
            continue;
        std::unique_ptr<std::array<Glyph, 256>> &page = to.glyphs[p];
        if (!page)
            page = std::make_unique<std::array<Glyph, 256>>();
        for (size_t i = 0; i < 256; ++i) {
            if ((*from.glyphs[p])[i].state != 0)
                (*page)[i] = (*from.glyphs[p])[i];
        }
    }
    for (size_t i = 0; i < from.asciiPairs.size(); ++i) {
        if (from.asciiPairs[i] != 0)
            to.asciiPairs[i] = from.asciiPairs[i];
    }
    to.otherPairs.insert(from.otherPairs.begin(), from.otherPairs.end());
    to.widestOverhang64 = std::max(to.widestOverhang64, from.widestOverhang64);
}

std::map<QString, LineShaper::Learnt> &LineShaper::_learntFonts()
{
    static std::map<QString, LineShaper::Learnt> fonts;
    return fonts;
}

LineShaper::LineShaper(const QFont &font) : m_font(font)
{
    m_learnt.glyphs.resize(0x100);
    m_learnt.asciiPairs.assign(128 * 128, 0);
    const Shaped digit = _shape(QStringLiteral("0"), m_font);
    if (!digit.oneLine || digit.runs.size() != 1 || digit.runs.front().glyphIndexes().size() != 1)
        return;
    m_raw = digit.runs.front().rawFont();
    m_ascent = digit.ascent;
    m_descent = digit.descent;
    m_lineHeight = digit.height;
    m_usable = m_raw.isValid();
    if (!m_usable)
        return;
    m_key = m_font.families().join(QLatin1Char('\n')) + QLatin1Char('\n') + m_font.toString() + QLatin1Char('\n') +
            QString::number(int(m_font.hintingPreference())) + QLatin1Char('\n') + m_raw.familyName() +
            QLatin1Char('\n') + m_raw.styleName() + QLatin1Char('\n') + QString::number(m_raw.pixelSize()) +
            QLatin1Char('\n') + QString::number(m_raw.weight()) + QLatin1Char('\n') +
            QString::number(int(m_raw.style()));
    const QMutexLocker lock(&g_learntMutex);
    if (const auto found = _learntFonts().find(m_key); found != _learntFonts().end())
        _copy(found->second, m_learnt);
}

LineShaper::~LineShaper()
{
    if (!m_learning || m_key.isEmpty())
        return;
    const QMutexLocker lock(&g_learntMutex);
    _copy(m_learnt, _learntFonts()[m_key]);
}

LineShaper::Glyph &LineShaper::_slot(char16_t c)
{
    std::unique_ptr<std::array<Glyph, 256>> &page = m_learnt.glyphs[c >> 8];
    if (!page)
        page = std::make_unique<std::array<Glyph, 256>>();
    return (*page)[c & 0xff];
}

const LineShaper::Glyph &LineShaper::_known(char16_t c) const
{
    static const Glyph unknown;
    const std::unique_ptr<std::array<Glyph, 256>> &page = m_learnt.glyphs[c >> 8];
    return page ? (*page)[c & 0xff] : unknown;
}

const LineShaper::Glyph &LineShaper::_glyph(char16_t c)
{
    Glyph &g = _slot(c);
    if (g.state != 0)
        return g;
    m_learning = true;
    g.state = -1;
    if (!m_usable || !_mayBePlain(c))
        return g;
    const Shaped s = _shape(QString(QChar(c)), m_font);
    if (!s.oneLine || s.runs.size() != 1 || s.runs.front().rawFont() != m_raw || s.ascent != m_ascent ||
        s.descent != m_descent || s.height != m_lineHeight)
        return g;
    const QGlyphRun &run = s.runs.front();
    // Glyph 0 is the face's missing glyph: a character no font has is drawn as a box, and extracted from a span.
    if (run.glyphIndexes().size() != 1 || run.glyphIndexes().front() == 0 || run.positions().front().x() != 0)
        return g;
    g.index = run.glyphIndexes().front();
    g.advance64 = int32_t(s.width64);
    // QTextLayout's own measure of the ink past the advance: the glyph's right bearing, when it is negative.
    const double bearing = QFontMetricsF(m_font).rightBearing(QChar(c));
    g.overhang64 = bearing < 0 ? int32_t(std::ceil(-bearing * 64.0)) : 0;
    m_learnt.widestOverhang64 = std::max(m_learnt.widestOverhang64, g.overhang64);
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
        int8_t &known = m_learnt.asciiPairs[size_t(a) * 128 + b];
        if (known == 0) {
            m_learning = true;
            known = decide() ? 1 : -1;
        }
        return known > 0;
    }
    const uint32_t key = (uint32_t(a) << 16) | b;
    const auto found = m_learnt.otherPairs.find(key);
    if (found != m_learnt.otherPairs.end())
        return found->second;
    m_learning = true;
    return m_learnt.otherPairs.emplace(key, decide()).first->second;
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

bool LineShaper::fitsIn(QStringView text, int64_t width64, double width) const
{
    const int64_t room = int64_t(std::floor(std::max(1.0, width) * 64.0));
    // No glyph's ink reaches further past the line's end than the widest overhang of any.
    if (width64 + m_learnt.widestOverhang64 <= room)
        return true;
    int64_t x = 0;
    for (const QChar c : text) {
        const Glyph &g = _known(c.unicode());
        x += g.advance64;
        if (x + g.overhang64 > room)
            return false;
    }
    return true;
}

void LineShaper::appendGlyphs(QStringView text, QPointF origin, QList<quint32> &glyphs, QList<QPointF> &positions) const
{
    int64_t x64 = 0;
    for (const QChar c : text) {
        const Glyph &g = _known(c.unicode());
        glyphs.append(g.index);
        positions.append(QPointF(origin.x() + double(x64) / 64.0, origin.y()));
        x64 += g.advance64;
    }
}

} // namespace printing

namespace printing {

ShapedLine shapedLine(const QTextLayout &layout, int from, int length)
{
    ShapedLine out;
    const auto fontOf = [&](const QRawFont &font) {
        for (size_t i = 0; i < out.fonts.size(); ++i) {
            if (out.fonts[i] == font)
                return int(i);
        }
        out.fonts.push_back(font);
        return int(out.fonts.size()) - 1;
    };
    // The glyphs in line order: each run's in its order, the runs from left to right.
    QList<QGlyphRun> runs = layout.glyphRuns(from, length);
    std::stable_sort(runs.begin(), runs.end(), [](const QGlyphRun &a, const QGlyphRun &b) {
        const double ax = a.positions().isEmpty() ? 0 : a.positions().front().x();
        const double bx = b.positions().isEmpty() ? 0 : b.positions().front().x();
        return ax < bx;
    });
    std::vector<ShapedLine::Glyph> all;
    for (const QGlyphRun &run : runs) {
        const int font = fontOf(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            all.push_back({font, indexes[i], positions[i]});
    }
    const QString text = layout.text().mid(from, length);
    if (all.empty())
        return out;

    // Characters shaping left alone are one glyph each, left to right.
    if (qsizetype(all.size()) == text.size() && std::all_of(text.begin(), text.end(), _simple)) {
        std::stable_sort(all.begin(), all.end(),
                         [](const ShapedLine::Glyph &a, const ShapedLine::Glyph &b) { return a.at.x() < b.at.x(); });
        out.glyphs = std::move(all);
        for (qsizetype i = 0; i < text.size(); ++i)
            out.clusters.push_back({text.mid(i, 1), int(i), int(i) + 1});
        return out;
    }

    // Any other: a character and the glyphs QTextLayout gives for it alone are of one cluster (for a character
    // inside a cluster that is the cluster's first glyph, for its last character all of them), and so is
    // whatever shares a glyph with them. Nodes: the characters, then the glyphs.
    const int chars = int(text.size());
    std::vector<int> parent(size_t(chars) + all.size());
    std::iota(parent.begin(), parent.end(), 0);
    const std::function<int(int)> root = [&](int n) {
        while (parent[size_t(n)] != n)
            n = parent[size_t(n)] = parent[size_t(parent[size_t(n)])];
        return n;
    };
    for (int c = 0; c < chars; ++c) {
        for (const QGlyphRun &run : layout.glyphRuns(from + c, 1)) {
            const int font = fontOf(run.rawFont());
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                for (size_t g = 0; g < all.size(); ++g) {
                    if (all[g].font == font && all[g].index == indexes[i] && all[g].at == positions[i])
                        parent[size_t(root(chars + int(g)))] = root(c);
                }
            }
        }
    }
    // The clusters in the order of their first glyphs; a glyph no character claimed is a cluster without text.
    std::vector<int> clusterOf(parent.size(), -1);
    for (size_t g = 0; g < all.size(); ++g) {
        const int r = root(chars + int(g));
        if (clusterOf[size_t(r)] < 0) {
            clusterOf[size_t(r)] = int(out.clusters.size());
            out.clusters.emplace_back();
        }
    }
    for (int c = 0; c < chars; ++c) {
        const int cluster = clusterOf[size_t(root(c))];
        if (cluster >= 0)
            out.clusters[size_t(cluster)].text += text[c];
    }
    std::vector<std::vector<int>> members(out.clusters.size());
    for (size_t g = 0; g < all.size(); ++g)
        members[size_t(clusterOf[size_t(root(chars + int(g)))])].push_back(int(g));
    for (size_t k = 0; k < out.clusters.size(); ++k) {
        out.clusters[k].first = int(out.glyphs.size());
        for (const int g : members[k])
            out.glyphs.push_back(all[size_t(g)]);
        out.clusters[k].last = int(out.glyphs.size());
    }
    return out;
}

const ShapedLine *LineShaper::shaped(const QString &text)
{
    if (const auto found = m_shaped.find(text); found != m_shaped.end())
        return found->second.get();
    std::unique_ptr<ShapedLine> line;
    const bool broken = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (!text.isEmpty() && text.back() != u' ' && !broken) {
        QTextLayout layout(text, m_font);
        if (_layOut(layout)) {
            const QTextLine only = layout.lineAt(0);
            line = std::make_unique<ShapedLine>(shapedLine(layout, 0, int(text.size())));
            line->width64 = std::llround(only.naturalTextWidth() * 64.0);
            line->height = only.height();
            line->ascent = only.ascent();
        }
    }
    return m_shaped.emplace(text, std::move(line)).first->second.get();
}

} // namespace printing
