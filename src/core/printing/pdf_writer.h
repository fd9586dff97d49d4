#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

namespace printing {

// A PDF file written directly, for documents that are mostly glyphs and lines (a long ledger has thousands of
// pages): filled rectangles, stroked lines, images, and glyphs by index in the fonts Qt resolved. Coordinates
// are points from the page's top left, y down, as QPainter's are on a 72 dpi QPdfWriter.
//
// Each font face is embedded once as a TrueType Type 0 font (Identity-H, so a code is the glyph index): a
// TrueType face subset to the glyphs used, any other face (Type 1, CFF) rebuilt from the used glyphs' paths
// with quadratic curves, as QPdfWriter does. Each size of a face gets its own font resource whose
// widths are the face's advances at that size, so a run of glyphs placed side by side needs one text position
// and the glyphs between follow from the widths. A ToUnicode map from the face's own character map lets text
// be extracted; glyphs no character maps to (ligatures) are extracted from an ActualText span around them.
// Page contents are compressed in parallel when the file is finished.
class PdfWriter
{
public:
    // The page box in points (whole points, as QPdfWriter writes it).
    explicit PdfWriter(QSizeF pageSize);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Whether the font's face can be embedded: a TrueType face whose tables Qt gives, or one with glyph paths.
    bool canEmbed(const QRawFont &font);
    // Whether the face's character map reaches the glyph (false for a ligature's glyph): text extraction
    // finds such a glyph only inside an ActualText span.
    bool hasCharacter(const QRawFont &font, quint32 glyph);

    void newPage();
    void fillRect(const QRectF &rect, const QColor &color);
    // Separate straight lines of one width and colour, with square caps.
    void strokeLines(const QList<QLineF> &lines, double width, const QColor &color);
    // Glyphs of one font (canEmbed) at their baseline positions.
    void drawGlyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count,
                    const QColor &color);
    // What the glyphs drawn until endActualText() stand for, for text extraction.
    void beginActualText(const QString &text);
    void endActualText();
    void drawImage(const QRectF &rect, const QImage &image);

    // The file: every page written so far (at least one).
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace printing
