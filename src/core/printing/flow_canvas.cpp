#include "core/printing/flow_canvas.h"

#include <QGlyphRun>

#include <algorithm>

namespace printing {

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

// Each line's part of each format range as glyph runs. A part whose glyphs read back as its characters is
// drawn as it is; in any other (a conjunct, a ligature, a reordered vowel sign, a character no font has),
// each word and each run of spaces whose glyphs do not is wrapped in an ActualText span of its characters.
void Canvas::drawText(const QTextLayout &layout, QPointF topLeft)
{
    const QString text = layout.text();
    for (const QTextLayout::FormatRange &range : layout.formats()) {
        const QBrush brush = range.format.foreground();
        const QColor color = brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine line = layout.lineAt(l);
            const int from = std::max(range.start, line.textStart());
            const int to = std::min(range.start + range.length, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const QList<QGlyphRun> runs = layout.glyphRuns(from, to - from);
            if (_readsAs(runs, QStringView(text).mid(from, to - from))) {
                _show(runs, topLeft, color, {});
                continue;
            }
            // Words and runs of spaces: each word's glyphs are its own (shaping never joins across a space).
            for (int start = from; start < to;) {
                int end = start + 1;
                while (end < to && text[end].isSpace() == text[start].isSpace())
                    ++end;
                const QList<QGlyphRun> part = layout.glyphRuns(start, end - start);
                const QStringView chars = QStringView(text).mid(start, end - start);
                _show(part, topLeft, color, _readsAs(part, chars) ? QString() : chars.toString());
                start = end;
            }
        }
    }
}

// Whether the runs' glyphs, in order, are the characters one for one (a line separator has none).
bool Canvas::_readsAs(const QList<QGlyphRun> &runs, QStringView chars)
{
    qsizetype at = 0;
    for (const QGlyphRun &run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            while (at < chars.size() && chars[at] == QChar::LineSeparator)
                ++at;
            if (at == chars.size() || m_writer.characterOf(run.rawFont(), glyph) != chars[at].unicode())
                return false;
            ++at;
        }
    }
    while (at < chars.size() && chars[at] == QChar::LineSeparator)
        ++at;
    return at == chars.size();
}

// The runs as one text object; with `actual` (not empty, not a line separator alone) inside an ActualText
// span whose glyphs begin with the leftmost and end with the one reaching furthest right, as a reader takes
// the span's box from its first glyph's start to its last one's end.
void Canvas::_show(const QList<QGlyphRun> &runs, QPointF topLeft, const QColor &color, QString actual)
{
    if (runs.isEmpty() || color.alpha() == 0)
        return;
    actual.remove(QChar::LineSeparator);
    struct Placed
    {
        qsizetype run;
        quint32 glyph;
        QPointF at;
        double end;
    };
    std::vector<Placed> glyphs;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QList<quint32> indexes = runs[r].glyphIndexes();
        const QList<QPointF> positions = runs[r].positions();
        const QList<QPointF> advances = actual.isEmpty() ? QList<QPointF>() :
                                        runs[r].rawFont().advancesForGlyphIndexes(indexes);
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QPointF at = positions[i] + topLeft;
            glyphs.push_back({r, indexes[i], at, at.x() + advances.value(i).x()});
        }
    }
    if (glyphs.empty())
        return;
    if (!actual.isEmpty() && glyphs.size() > 1) {
        const auto first = std::min_element(glyphs.begin(), glyphs.end(),
                                            [](const Placed &a, const Placed &b) { return a.at.x() < b.at.x(); });
        std::rotate(glyphs.begin(), first, first + 1);
        const auto last = std::max_element(glyphs.begin() + 1, glyphs.end(),
                                           [](const Placed &a, const Placed &b) { return a.end < b.end; });
        std::rotate(last, last + 1, glyphs.end());
    }
    m_writer.beginText(color);
    if (!actual.isEmpty())
        m_writer.beginActualText(actual);
    // Consecutive glyphs of one run go to the writer together.
    QList<quint32> indexes;
    QList<QPointF> positions;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        indexes.append(glyphs[i].glyph);
        positions.append(glyphs[i].at);
        if (i + 1 == glyphs.size() || glyphs[i + 1].run != glyphs[i].run) {
            m_writer.showGlyphs(runs[glyphs[i].run].rawFont(), indexes.constData(), positions.constData(),
                                indexes.size());
            indexes.clear();
            positions.clear();
        }
    }
    if (!actual.isEmpty())
        m_writer.endActualText();
    m_writer.endText();
}

void Canvas::drawPath(const QPainterPath &path, const QColor &fill, const QPen &pen)
{
    m_writer.fillPath(path, fill);
    m_writer.strokePath(path, pen);
}

} // namespace printing
