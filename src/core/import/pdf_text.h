#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads the text layer of a PDF without a PDF library: streams are found by scanning the raw bytes, their
// filters applied (Flate, ASCII85, ASCIIHex, in the order the dictionary lists them), font programs, images,
// metadata and character maps set aside, and the text-showing operators of the rest read. Text is placed as
// the format places it (the text matrix, reset by each BT, within the transformation set by cm, q and Q).
// Fonts, encodings and the page tree are not interpreted: string bytes are taken as Latin-1 and each
// text-bearing content stream stands for one page. Scanned PDFs give empty text. A string, a text run and a
// line of text hold at most kMaxImportedCell characters (import_limits.h), cut with "…". Nothing here raises,
// except ImportCancelled for a read abandoned under an ImportCancelScope.

// One word of a content stream at its position on the page; larger y is higher on the page.
struct PositionedWord
{
    QString text;
    double left = 0;
    double right = 0; // estimated: left + 4.2 per character
    double y = 0;

    bool operator==(const PositionedWord &) const = default;
};

// What one file's Flate streams may inflate to, each and together; a stream over either is left out.
inline constexpr qsizetype kMaxPdfStreamBytes = qsizetype(256) * 1024 * 1024;
inline constexpr qsizetype kMaxPdfTotalBytes = qsizetype(512) * 1024 * 1024;

// The limits one read works within: the defaults are the program's; tests pass smaller ones.
struct PdfLimits
{
    qsizetype maxStreamBytes = kMaxPdfStreamBytes;
    qsizetype maxTotalBytes = kMaxPdfTotalBytes;
};

// True when the data has more than 4 bytes and begins with "%PDF".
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

// The text of every text-bearing content stream in file order, a line break at each line-moving operator and
// at each Tm that places the text at another y (a Tm along the same line writes a space).
QString extractPdfText(const QByteArray &bytes, const PdfLimits &limits = {});

// Per content stream, its text runs grouped into rows by y (top first) and ordered by x within a row.
QString extractPdfTextByPosition(const QByteArray &bytes, const PdfLimits &limits = {});

// The positioned words of each text-bearing content stream; the outer index is the page number from 0.
QList<QList<PositionedWord>> extractPdfWordsByPage(const QByteArray &bytes, const PdfLimits &limits = {});
