#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class PdfDocument;
class PdfFontCache;
class PdfObject;

// The glyphs a page shows, as a text reader needs them: their characters (through their fonts, or the text of
// an ActualText span in their place) and where each stands on the page (the text matrix within the
// transformation, the font's widths and size, character and word spacing, horizontal scaling, rise and the
// adjustments of TJ). Form XObjects are read where Do draws them, with their own resources and matrix.

// One glyph, or one piece of an ActualText span, on the page. Larger y is higher on the page.
struct PdfGlyph
{
    QString text;
    double x = 0;     // where it starts
    double y = 0;     // its baseline
    double right = 0; // where its width ends
    double em = 0;    // the text size on the page
    double space = 0; // the width of a space of its font on the page
    // What it is beside its text: a space between words, a tab (a wider gap), a line end in a string, or a
    // character that says nothing (a control character).
    enum class Kind : quint8
    {
        text,
        space,
        tab,
        lineEnd,
        blank,
    };
    Kind kind = Kind::text;
    // Line-moving operators (Td, TD, T*, ', ", ET, a Tm to another line) met since the glyph before.
    quint8 breaksBefore = 0;
};

struct PdfPageText
{
    QList<PdfGlyph> glyphs;
    quint8 trailingBreaks = 0; // line-moving operators after the last glyph
    int undecodedStrings = 0;
    int unreadableStreams = 0; // its content streams (or forms') that could not be decoded
};

// Reads pages' content for their glyphs. One reader serves one document, so each font is read once; a page
// gives at most a million glyphs and a document twenty million, the rest passed over.
class PdfContentReader
{
public:
    explicit PdfContentReader(PdfDocument *document);
    ~PdfContentReader();
    PdfContentReader(const PdfContentReader &) = delete;
    PdfContentReader &operator=(const PdfContentReader &) = delete;

    // A page of the document: its content streams joined, read with its resources.
    PdfPageText page(const PdfObject &page, const PdfObject &resources);
    // A content stream with no resources, as the file scan finds one: its fonts are unknown.
    PdfPageText stream(const QByteArray &content);

private:
    PdfDocument *m_document;
    std::unique_ptr<PdfFontCache> m_fonts;
    qsizetype m_glyphsLeft; // of the glyphs the whole document may give
};

// Of what a damaged or cut content stream decoded to (what its filters could trust), the part that reads safely:
// up to the end of the last text object before anything that is no content syntax.
QByteArray pdfSafeContentPrefix(const QByteArray &content);
