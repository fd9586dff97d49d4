#pragma once

#include "core/printing/line_shaper.h"
#include "core/printing/pdf_writer.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QRectF>
#include <QStringView>
#include <QTextLayout>

#include <vector>

class QPaintDevice;

namespace printing {

struct TextStyle;

// The line shaper of the style in the document renderPdf() is writing, made once for the document; null outside
// one, or on another device than measuringDevice().
LineShaper *documentShaper(const TextStyle &style, const QPaintDevice *device);

// Whether the character is of an Indian script (Devanagari to Malayalam), whose words read back whole only when each
// glyph stands where the one before it ends.
bool indianScript(char32_t c);

// What the flow layout's blocks draw with: their shapes, glyphs, laid-out texts and images handed to the
// document's PdfWriter, in points from the page's top left.
class Canvas
{
public:
    explicit Canvas(PdfWriter &writer) : m_writer(writer) {}

    void fillRect(const QRectF &rect, const QColor &color) { m_writer.fillRect(rect, color); }
    // Separate straight lines in the pen's width, colour and cap.
    void drawLines(const QList<QLineF> &lines, const QPen &pen);
    // Glyphs of one font at their baseline positions.
    void drawGlyphs(const QRawFont &font, const QList<quint32> &glyphs, const QList<QPointF> &positions,
                    const QColor &color);
    // A laid-out text whose format ranges carry the colours. A part of a line whose glyphs read back as its
    // characters is drawn as it is; any other is drawn cluster by cluster (drawShaped()).
    void drawText(const QTextLayout &layout, QPointF topLeft);
    // A shaped line with its layout origin at `origin`: each cluster whose glyphs read back as its characters as
    // it is, any other (a conjunct, a ligature, a reordered vowel sign) with codes that read back as its text,
    // and characters no font has as missing-glyph boxes inside an ActualText span of their characters.
    void drawShaped(const ShapedLine &line, QPointF origin, const QColor &color);
    // Glyphs and shaped lines of one colour in one text object, in the order they are read: beginText(), any number
    // of showGlyphs() and showShaped(), then endText().
    void beginText(const QColor &color) { m_writer.beginText(color); }
    void showGlyphs(const QRawFont &font, const QList<quint32> &glyphs, const QList<QPointF> &positions)
    {
        m_writer.showGlyphs(font, glyphs.constData(), positions.constData(), glyphs.size());
    }
    void showShaped(const ShapedLine &line, QPointF origin);
    // A line a LineShaper keeps (a word, a text that does not split into words) as showShaped() shows it: worked out
    // the first time, then the same output again wherever it recurs (PdfWriter pieces).
    void showKept(const ShapedLine &line, QPointF origin);
    // Glyphs of a word one a character (of `fonts`), the first at `origin` on the baseline: as they are when each
    // reads back as its character, else as showShaped() shows them.
    void showCharacterGlyphs(const std::vector<QRawFont> &fonts, const ShapedLine::Glyph *glyphs, qsizetype count,
                             QStringView text, QPointF origin);
    void endText() { m_writer.endText(); }
    // Scaled into the rectangle.
    void drawImage(const QRectF &rect, const QImage &image) { m_writer.drawImage(rect, image); }
    // No fill when the colour is transparent, no outline when the pen is Qt::NoPen.
    void drawPath(const QPainterPath &path, const QColor &fill, const QPen &pen);

private:
    bool _readsAs(const QList<QGlyphRun> &runs, QStringView chars);
    void _showRuns(const QList<QGlyphRun> &runs, QPointF topLeft, const QColor &color);
    void _showClusters(const ShapedLine &line, QPointF origin);

    ShapedLine m_characters; // the last word showCharacterGlyphs() showed as shaped

    PdfWriter &m_writer;
};

class Block;

// A text block (text()) laid out at the width and drawn with its lines one even step apart, its middle line on
// `baseline` (an even count of lines half a step either side of it), from `x`: a table cell's wrapped lines stand
// from its row's one baseline. False, and nothing drawn, for any other block.
bool paintTextAbout(const Block &block, Canvas &canvas, const QPaintDevice *device, double x, double baseline,
                    double width);

} // namespace printing
