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

// The text of every text-bearing content stream in file order, a line break at each line-moving operator and
// at each Tm that places the text at another y (a Tm along the same line writes a space).
QString extractPdfText(const QByteArray &bytes, const PdfLimits &limits = {});

// Per content stream, its text runs grouped into rows by y (top first) and ordered by x within a row.
QString extractPdfTextByPosition(const QByteArray &bytes, const PdfLimits &limits = {});

// The positioned words of each text-bearing content stream; the outer index is the page number from 0.
QList<QList<PositionedWord>> extractPdfWordsByPage(const QByteArray &bytes, const PdfLimits &limits = {});
