#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the text layer of a PDF without a PDF library. The file's objects are read through its
// cross-reference (or, when that is missing, wrong or cut off, by scanning the bytes for its objects), its pages
// taken in the order of the page tree, and each page's content read with its resources: every string decoded
// through its font (the font's ToUnicode map, else its encoding and glyph names; codes a font gives no text for
// are left out and counted, never shown as codes), every glyph placed by its font's widths, the text size and
// spacing, the text matrix and the transformation, Form XObjects where they are drawn, and ActualText spans in
// place of their glyphs. An encrypted file opens when the empty password opens it. A file whose pages cannot be
// found is read as before: each text-bearing stream stands for a page, its strings taken as Latin-1 and each
// character 4.2 units wide. Scanned PDFs give empty text. A word, a line and a row hold at most
// kMaxImportedCell characters (import_limits.h), cut with "…". Nothing here raises, except ImportCancelled for
// a read abandoned under an ImportCancelScope.
//
// Gaps between words: one space where words stand a space apart, two where they stand a cell apart (a run of
// spaces or a tab in a string, or a gap of more than about one and a half spaces), so that a line splits into
// its cells at runs of two or more spaces.

// One word of a page at its position on the page (in the page's default units, larger y higher); a word
// ends at a space or a gap wider than a part of its text size.
struct PositionedWord
{
    QString text;
    double left = 0;
    double right = 0; // where its last glyph's width ends
    double y = 0;     // its baseline

    bool operator==(const PositionedWord &) const = default;
};

// What one file's streams may decode to, each and together; a stream over either is left out.
inline constexpr qsizetype kMaxPdfStreamBytes = qsizetype(256) * 1024 * 1024;
inline constexpr qsizetype kMaxPdfTotalBytes = qsizetype(512) * 1024 * 1024;

// The limits one read works within: the defaults are the program's; tests pass smaller ones.
struct PdfLimits
{
    qsizetype maxStreamBytes = kMaxPdfStreamBytes;
    qsizetype maxTotalBytes = kMaxPdfTotalBytes;
};

// True when the data has more than 4 bytes and begins with "%PDF". readPdfText is more lenient: a "%PDF" within
// the first kilobyte (after a mail header, say) makes a PDF.
bool looksLikePdf(const QByteArray &bytes);

// What a PDF file turned out to be when its text was read.
enum class PdfFileState
{
    whole,      // read to its end
    empty,      // no bytes at all
    notPdf,     // does not begin as a PDF does (a picture, a document of another kind)
    locked,     // encrypted so that it needs a password to be opened
    incomplete, // cut short: its end (or its cross-reference) is missing
    damaged,    // a part of it (a page's stream, its structure) could not be read
};

// One reading of a PDF's text layer, in its three views, with what the reading met on the way. Callers that
// want more than one view read the file once through readPdfText.
struct PdfTextRead
{
    PdfFileState state = PdfFileState::whole;
    // Encrypted with an owner password only (no password is needed to open it): read as any viewer reads it.
    bool decrypted = false;
    // Page content streams whose data could not be decoded; they are left out of the views.
    int unreadableStreams = 0;
    // Strings left out because their font's codes could not be turned into text.
    int undecodedStrings = 0;
    // The views: extractPdfText, extractPdfTextByPosition and extractPdfWordsByPage of the same file.
    QString plain;
    QString byPosition;
    QList<QList<PositionedWord>> wordsByPage;

    // Any text at all in the views.
    bool hasText() const;
};

// Reads the file once: what it is, and its text in the three views.
PdfTextRead readPdfText(const QByteArray &bytes, const PdfLimits &limits = {});

// The text of every page in the order its content shows it, a line break at each line-moving operator and at
// each Tm that places the text at another line.
QString extractPdfText(const QByteArray &bytes, const PdfLimits &limits = {});

// Per page, its words grouped into rows by their baseline (top first) and ordered by x within a row.
QString extractPdfTextByPosition(const QByteArray &bytes, const PdfLimits &limits = {});

// The positioned words of each page; the outer index is the page number from 0.
QList<QList<PositionedWord>> extractPdfWordsByPage(const QByteArray &bytes, const PdfLimits &limits = {});
