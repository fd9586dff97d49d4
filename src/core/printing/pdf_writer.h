#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <memory>

namespace printing {

// Text a PdfWriter wrote once, kept to be written again elsewhere on its pages (PdfWriter::beginPiece()).
class TextPiece;

// The PDF file of every document, written directly (docs/documents.md says why): filled rectangles, stroked
// lines, filled and stroked paths, images, and glyphs by index in the fonts Qt resolved. Coordinates are
// points from the page's top left, y down, as QPainter's are on a 72 dpi QPdfWriter.
//
// Each font face is embedded once as a TrueType Type 0 font (Identity-H, so a code is the glyph index): a
// TrueType face subset to the glyphs used, any other face (Type 1, CFF) rebuilt from the used glyphs' paths
// with quadratic curves, as QPdfWriter does. Each size of a face gets its own font resource whose
// widths are the face's advances at that size, so a run of glyphs placed side by side needs one text position
// and the glyphs between follow from the widths. A ToUnicode map from the face's own character map lets text
// be extracted; text whose glyphs do not read back as its characters (a conjunct, a ligature, a reordered
// vowel sign) is extracted from an ActualText span around its glyphs.
//
// A glyph that shaping made of several characters, or placed apart from its character (a conjunct, a ligature, a
// vowel sign before, over or under its letter), is shown through showCluster(): its code reads back as its
// characters in every reader, in the order they were typed and each where the one before ends, a code of its own
// where the glyph's own character map or place says otherwise. Such a code is a glyph of its own in the embedded
// program, a copy of the glyph moved to where shaping placed it, with the code's width as its advance (for readers
// that take advances from the program rather than the PDF's widths).
//
// Text that no installed font covers comes from Qt as glyphs of its stand-in "box" font, which has no face to
// embed (asking it for its family name crashes), or as glyph 0 (the face's empty "missing" glyph) of the first
// font: such glyphs, and those of any other font that cannot be embedded, are drawn as filled boxes, one per
// glyph, as text of a small Type 3 font so that an ActualText span around them still extracts the characters.
// Page contents are compressed in parallel when the file is finished.
class PdfWriter
{
public:
    // The page box in points (whole points, as QPdfWriter writes it).
    explicit PdfWriter(QSizeF pageSize);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Whether the font's face can be embedded: a TrueType face whose tables Qt gives, or one with glyph paths;
    // never Qt's stand-in box font.
    bool canEmbed(const QRawFont &font);
    // The character the face's character map gives the glyph (the lowest, when several do), or -1: a glyph no
    // character maps to (a ligature's, a conjunct's), or one of a font that cannot be embedded.
    int characterOf(const QRawFont &font, quint32 glyph);

    void newPage();
    void fillRect(const QRectF &rect, const QColor &color);
    // Separate straight lines of one width and colour, with square caps.
    void strokeLines(const QList<QLineF> &lines, double width, const QColor &color);
    // A path filled by its fill rule, or stroked with the pen's width, colour, cap and join (solid lines).
    void fillPath(const QPainterPath &path, const QColor &color);
    void strokePath(const QPainterPath &path, const QPen &pen);
    // Glyphs of one font at their baseline positions, as one text object.
    void drawGlyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count,
                    const QColor &color);
    // A text object in one colour, for glyphs of several fonts and ActualText spans among them: beginText(),
    // then any number of showGlyphs() and spans, then endText().
    void beginText(const QColor &color);
    void showGlyphs(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count);
    // Glyphs of one font that together stand for `text` (a cluster of shaping), in their order in the line, on a
    // line whose baseline is at `baseline`, the cluster reaching from `start` to `end` along it (where the next one
    // starts). They read back as the text in that order, one character a code, each code on the baseline where the
    // one before ends, while each glyph is drawn where it is placed (see the definition for how).
    void showCluster(const QRawFont &font, const quint32 *glyphs, const QPointF *positions, qsizetype count,
                     QStringView text, double baseline, double start, double end);
    // The glyph's advance in points at the font's size, as the file gives it to readers (0 for a font that cannot
    // be embedded).
    double advanceOf(const QRawFont &font, quint32 glyph);
    // Whether the glyph is drawn as a missing-glyph box (which extracts only from an ActualText span).
    bool isBox(const QRawFont &font, quint32 glyph);
    // What the glyphs shown until endActualText() stand for, for text extraction; inside a text object, so
    // that a reader places the characters where the glyphs are.
    void beginActualText(const QString &text);
    void endActualText();
    // What is shown in the open text object between beginPiece() and endPiece() (glyphs, clusters, spans), kept with
    // its places from `origin`, so that showPiece() writes the same again at another origin: a word that recurs down
    // a table is worked out once. Null when it cannot be moved (it drew missing-glyph boxes).
    void beginPiece(QPointF origin);
    std::shared_ptr<const TextPiece> endPiece();
    // Writes the piece in the open text object with its origin at `origin`; false for a piece of another writer.
    bool showPiece(const TextPiece &piece, QPointF origin);
    void endText();
    void drawImage(const QRectF &rect, const QImage &image);

    // The file: every page written so far (at least one).
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace printing
