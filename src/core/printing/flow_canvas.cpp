#include "core/printing/flow_canvas.h"

#include <QGlyphRun>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace printing {

namespace {

// How far (points) a glyph may stand from where the one before it ends and still be where a reader expects it: the
// 1/64 point QTextLayout places glyphs to (its places add advances rounded to it).
constexpr double kInPlace = 1.0 / 64;

} // namespace

// Characters of the Indian scripts (Devanagari to Malayalam), whose words read back whole only when each glyph stands
// where the one before it ends.
bool indianScript(char32_t c)
{
    return c >= 0x0900 && c < 0x0D80;
}

void Canvas::drawLines(const QList<QLineF> &lines, const QPen &pen)
{
    if (pen.capStyle() == Qt::SquareCap) {
        m_writer.strokeLines(lines, pen.widthF(), pen.color());
        return;
    }
    QPainterPath path;
    for (const QLineF &line : lines) {
        path.moveTo(line.p1());
        path.lineTo(line.p2());
    }
    m_writer.strokePath(path, pen);
}

void Canvas::drawGlyphs(const QRawFont &font, const QList<quint32> &glyphs, const QList<QPointF> &positions,
                        const QColor &color)
{
    m_writer.drawGlyphs(font, glyphs.constData(), positions.constData(), glyphs.size(), color);
}

// Each line's part of each format range as glyph runs, line by line and in reading order: drawn as they are when
// they read back as its characters, else cluster by cluster. A line's runs come from the line itself, in the order
// they stand in it (the layout's own list gathers each font's glyphs of every line into one run).
void Canvas::drawText(const QTextLayout &layout, QPointF topLeft)
{
    const QString text = layout.text();
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        for (const QTextLayout::FormatRange &range : layout.formats()) {
            const int from = std::max(range.start, line.textStart());
            const int to = std::min(range.start + range.length, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const QBrush brush = range.format.foreground();
            const QColor color = brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
            const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
            if (_readsAs(runs, QStringView(text).mid(from, to - from)))
                _showRuns(runs, topLeft, color);
            else
                drawShaped(shapedLine(layout, from, to - from), topLeft, color);
        }
    }
}

// Whether the runs' glyphs, in order, are the characters one for one (a line separator has none), all on the
// line's baseline, and each glyph of an Indian script where the one before it ends.
bool Canvas::_readsAs(const QList<QGlyphRun> &runs, QStringView chars)
{
    qsizetype at = 0;
    std::optional<double> baseline; // the first glyph's
    std::optional<double> pen;      // where the glyph before ends
    std::optional<double> before;   // where the glyph before stands, when it is of an Indian script
    for (const QGlyphRun &run : runs) {
        const QList<QPointF> positions = run.positions();
        for (const QPointF &p : positions) {
            if (!baseline)
                baseline = p.y();
            if (p.y() != *baseline)
                return false;
        }
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const quint32 glyph = glyphs[i];
            while (at < chars.size() && chars[at] == QChar::LineSeparator)
                ++at;
            if (at == chars.size() || m_writer.characterOf(font, glyph) != chars[at].unicode())
                return false;
            const bool indian = indianScript(chars[at].unicode());
            if (indian) {
                if (pen && i < positions.size() && std::fabs(positions[i].x() - *pen) > kInPlace)
                    return false;
            }
            // Nothing stands before a glyph of an Indian script that comes earlier (a sign placed a little past the
            // word's end, before the space after it), where a reader that sorts by place would read it later.
            if (before && i < positions.size() && positions[i].x() < *before)
                return false;
            pen = i < positions.size() ? std::optional<double>(positions[i].x() + m_writer.advanceOf(font, glyph))
                                       : std::nullopt;
            before = indian && i < positions.size() ? std::optional<double>(positions[i].x()) : std::nullopt;
            ++at;
        }
    }
    while (at < chars.size() && chars[at] == QChar::LineSeparator)
        ++at;
    return at == chars.size();
}

// The runs as one text object.
void Canvas::_showRuns(const QList<QGlyphRun> &runs, QPointF topLeft, const QColor &color)
{
    if (runs.isEmpty() || color.alpha() == 0)
        return;
    m_writer.beginText(color);
    QList<QPointF> positions;
    for (const QGlyphRun &run : runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        positions = run.positions();
        for (QPointF &p : positions)
            p += topLeft;
        m_writer.showGlyphs(run.rawFont(), indexes.constData(), positions.constData(), indexes.size());
    }
    m_writer.endText();
}

void Canvas::drawShaped(const ShapedLine &line, QPointF origin, const QColor &color)
{
    if (line.glyphs.empty() || color.alpha() == 0)
        return;
    m_writer.beginText(color);
    _showClusters(line, origin);
    m_writer.endText();
}

void Canvas::showShaped(const ShapedLine &line, QPointF origin)
{
    if (!line.glyphs.empty())
        _showClusters(line, origin);
}

void Canvas::showKept(const ShapedLine &line, QPointF origin)
{
    if (line.glyphs.empty())
        return;
    if (line.piece && m_writer.showPiece(*line.piece, origin))
        return;
    if (!line.kept) {
        _showClusters(line, origin);
        return;
    }
    m_writer.beginPiece(origin);
    _showClusters(line, origin);
    line.piece = m_writer.endPiece();
}

void Canvas::showCharacterGlyphs(const std::vector<QRawFont> &fonts, const ShapedLine::Glyph *glyphs, qsizetype count,
                                 QStringView text, QPointF origin)
{
    if (count == 0)
        return;
    bool reads = count == text.size();
    for (qsizetype i = 0; i < count && reads; ++i) {
        const QRawFont &font = fonts[size_t(glyphs[i].font)];
        reads = !indianScript(text[i].unicode()) && !m_writer.isBox(font, glyphs[i].index) &&
                m_writer.characterOf(font, glyphs[i].index) == text[i].unicode();
    }
    if (reads) {
        QVarLengthArray<quint32, 16> indexes;
        QVarLengthArray<QPointF, 16> positions;
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0 && glyphs[i].font != glyphs[i - 1].font) {
                m_writer.showGlyphs(fonts[size_t(glyphs[i - 1].font)], indexes.constData(), positions.constData(),
                                    indexes.size());
                indexes.clear();
                positions.clear();
            }
            indexes.append(glyphs[i].index);
            positions.append(glyphs[i].at + origin);
        }
        m_writer.showGlyphs(fonts[size_t(glyphs[count - 1].font)], indexes.constData(), positions.constData(),
                            indexes.size());
        return;
    }
    ShapedLine &line = m_characters;
    line.fonts = fonts;
    line.glyphs.assign(glyphs, glyphs + count);
    line.clusters.clear();
    for (qsizetype i = 0; i < count; ++i)
        line.clusters.push_back({text.mid(i, 1).toString(), int(i), int(i) + 1});
    _showClusters(line, origin);
}

// Glyphs that read back go to the writer a font's run at a time. A word (clusters between blanks) with a cluster
// that does not read back (a conjunct, a reordered vowel sign, a box), or whose glyphs of an Indian script do not
// stand each where the one before ends (a vowel sign drawn over, under or before its letter, a reph), is an
// ActualText span of its text, for the readers that honour it; inside it each cluster's codes read back as its text,
// in the order typed and one after another (PdfWriter::showCluster()), for the readers that do not.
void Canvas::_showClusters(const ShapedLine &line, QPointF origin)
{
    QVarLengthArray<quint32, 64> indexes;
    QVarLengthArray<QPointF, 64> positions;
    int font = -1;
    const auto flush = [&] {
        if (!indexes.isEmpty())
            m_writer.showGlyphs(line.fonts[size_t(font)], indexes.constData(), positions.constData(), indexes.size());
        indexes.clear();
        positions.clear();
    };
    const auto add = [&](const ShapedLine::Glyph &g) {
        if (g.font != font)
            flush();
        font = g.font;
        indexes.append(g.index);
        positions.append(g.at + origin);
    };
    const auto rawOf = [&](const ShapedLine::Glyph &g) -> const QRawFont & { return line.fonts[size_t(g.font)]; };
    // The line's baseline is its first glyph's: a glyph shaping placed above or below it is shown by a code of its
    // own on the baseline (PdfWriter::showCluster()).
    const double baseline = line.glyphs.front().at.y();
    const auto boxed = [&](const ShapedLine::Cluster &c) {
        for (int g = c.first; g < c.last; ++g) {
            if (m_writer.isBox(rawOf(line.glyphs[size_t(g)]), line.glyphs[size_t(g)].index))
                return true;
        }
        return false;
    };
    const auto readsBack = [&](const ShapedLine::Cluster &c) {
        for (int g = c.first; g < c.last; ++g) {
            if (line.glyphs[size_t(g)].at.y() != baseline)
                return false;
        }
        int g = c.first;
        for (qsizetype i = 0; i < c.text.size(); ++i, ++g) {
            char32_t ch = c.text[i].unicode();
            if (c.text[i].isHighSurrogate() && i + 1 < c.text.size() && c.text[i + 1].isLowSurrogate()) {
                ch = QChar::surrogateToUcs4(c.text[i], c.text[i + 1]);
                ++i;
            }
            if (g == c.last || m_writer.characterOf(rawOf(line.glyphs[size_t(g)]), line.glyphs[size_t(g)].index) != int(ch))
                return false;
        }
        return g == c.last;
    };
    const auto blank = [](const ShapedLine::Cluster &c) {
        return std::all_of(c.text.begin(), c.text.end(), [](QChar ch) { return ch.isSpace(); });
    };
    const auto endOf = [&](const ShapedLine::Glyph &g) {
        return g.at.x() + m_writer.advanceOf(rawOf(g), g.index);
    };
    for (size_t k = 0; k < line.clusters.size();) {
        if (blank(line.clusters[k])) {
            // A space of the stand-in font draws nothing: the gap reads as a space.
            if (!boxed(line.clusters[k])) {
                for (int g = line.clusters[k].first; g < line.clusters[k].last; ++g)
                    add(line.glyphs[size_t(g)]);
            }
            ++k;
            continue;
        }
        size_t end = k + 1;
        while (end < line.clusters.size() && !blank(line.clusters[end]))
            ++end;
        const int firstGlyph = line.clusters[k].first, lastGlyph = line.clusters[end - 1].last;
        QVarLengthArray<uint8_t, 32> plain;
        bool allPlain = true, indian = false;
        for (size_t c = k; c < end; ++c) {
            plain.push_back(!boxed(line.clusters[c]) && readsBack(line.clusters[c]));
            allPlain = allPlain && plain.back();
            indian = indian || std::any_of(line.clusters[c].text.begin(), line.clusters[c].text.end(),
                                           [](QChar ch) { return indianScript(ch.unicode()); });
        }
        // Where each glyph's advance ends, asked once a word.
        QVarLengthArray<double, 32> ends;
        if (indian || !allPlain) {
            for (int g = firstGlyph; g < lastGlyph; ++g)
                ends.push_back(endOf(line.glyphs[size_t(g)]));
        }
        const auto endAt = [&](int g) { return ends[g - firstGlyph]; };
        // The word ends where the space after it starts: no glyph of it may stand further on (a sign shaping placed
        // a 1/64 point past its letter's advance), or a reader that sorts by place reads the space first.
        const double limit = end < line.clusters.size() ? line.glyphs[size_t(line.clusters[end].first)].at.x()
                                                        : std::numeric_limits<double>::infinity();
        // Glyphs of an Indian script each where the one before ends: a reader sees the word's characters in their
        // order and without a gap.
        for (int g = firstGlyph + 1; g < lastGlyph && allPlain && indian; ++g)
            allPlain = std::fabs(line.glyphs[size_t(g)].at.x() - endAt(g - 1)) <= kInPlace;
        for (int g = firstGlyph; g < lastGlyph && allPlain && indian; ++g)
            allPlain = line.glyphs[size_t(g)].at.x() <= limit;
        if (allPlain) {
            for (int g = firstGlyph; g < lastGlyph; ++g)
                add(line.glyphs[size_t(g)]);
            k = end;
            continue;
        }
        QString actual;
        for (size_t c = k; c < end; ++c)
            actual += line.clusters[c].text;
        // Where each cluster's codes start along the line, one after another: at its leftmost glyph, or where the
        // cluster before starts when that is further; the last cluster's end where the word's furthest advance
        // reaches.
        QVarLengthArray<double, 32> bounds;
        for (size_t c = k; c < end; ++c) {
            double left = line.glyphs[size_t(line.clusters[c].first)].at.x();
            for (int g = line.clusters[c].first; g < line.clusters[c].last; ++g)
                left = std::min(left, line.glyphs[size_t(g)].at.x());
            bounds.push_back(bounds.isEmpty() ? left : std::max(bounds.back(), left));
        }
        double right = bounds.back();
        for (int g = firstGlyph; g < lastGlyph; ++g)
            right = std::max(right, endAt(g));
        // Its codes end where its advance ends, the last one no further than the space after it.
        right = std::min(right, limit);
        for (double &bound : bounds)
            bound = std::min(bound, right);
        bounds.push_back(right);
        flush();
        m_writer.beginActualText(actual);
        for (size_t c = k; c < end; ++c) {
            const ShapedLine::Cluster &cluster = line.clusters[c];
            const int from = cluster.first, to = cluster.last;
            // A box, or a cluster that reads back with its glyphs one after another from where its codes start to
            // where the next cluster's do, is shown as it is.
            bool asItIs = boxed(cluster);
            if (plain[qsizetype(c - k)]) {
                double pen = bounds[qsizetype(c - k)];
                const double next = bounds[qsizetype(c - k) + 1];
                int g = from;
                for (; g != to && std::fabs(line.glyphs[size_t(g)].at.x() - pen) <= kInPlace &&
                       line.glyphs[size_t(g)].at.x() <= next;
                     ++g)
                    pen = endAt(g);
                asItIs = g == to && std::fabs(pen - next) <= kInPlace;
            }
            if (asItIs) {
                for (int g = from; g != to; ++g)
                    add(line.glyphs[size_t(g)]);
                continue;
            }
            // The cluster's text goes with its first font's glyphs; glyphs of another font after them read as theirs.
            flush();
            const int clusterFont = line.glyphs[size_t(from)].font;
            int g = from;
            for (; g != to && line.glyphs[size_t(g)].font == clusterFont; ++g) {
                indexes.append(line.glyphs[size_t(g)].index);
                positions.append(line.glyphs[size_t(g)].at + origin);
            }
            m_writer.showCluster(line.fonts[size_t(clusterFont)], indexes.constData(), positions.constData(),
                                 indexes.size(), cluster.text, baseline + origin.y(), bounds[qsizetype(c - k)] + origin.x(),
                                 bounds[qsizetype(c - k) + 1] + origin.x());
            indexes.clear();
            positions.clear();
            for (; g != to; ++g)
                add(line.glyphs[size_t(g)]);
        }
        flush();
        m_writer.endActualText();
        k = end;
    }
    flush();
}

void Canvas::drawPath(const QPainterPath &path, const QColor &fill, const QPen &pen)
{
    m_writer.fillPath(path, fill);
    m_writer.strokePath(path, pen);
}

} // namespace printing
