#pragma once

#include "core/import/pdf/page_rows.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Reads the text layer of a PDF through Poppler (the engine of pdftotext and of the Linux document viewers), in a
// reading process of its own (reading_process.h) that the program starts fresh for each read: the file opened
// from memory, its pages read one at a time in their order, each page's words taken with their boxes. An encrypted
// file opens when no password is needed to open it. Scanned PDFs give empty text. A word, a line and a row hold at
// most kMaxImportedCell characters (import_limits.h), cut with "…". Ligatures (ﬁ, ﬂ and the rest of U+FB00–FB06)
// come out as their letters. Nothing here raises, except ImportCancelled for a read abandoned under an
// ImportCancelScope: the reading process is ended within a fraction of a second of the flag being set, whatever
// it is busy with, and a crash of Poppler's ends it without the program.
//
// Gaps between words: one space where words stand a space apart, two where they stand a cell apart (page_rows.h),
// so that a line splits into its cells at runs of two or more spaces.

// What one read takes on at most: a larger file is not opened; pages past the count and the pages after the one
// that brings the document's text past its characters are left out. What a file makes its reader do is bounded by
// the read's own budgets: its processor time and its memory. Each limit that stops a read is said in PdfTextRead.
inline constexpr qsizetype kMaxPdfFileBytes = qsizetype(128) * 1024 * 1024;
inline constexpr int kMaxPdfPages = 20000;
inline constexpr qsizetype kMaxPdfCharacters = qsizetype(20) * 1000 * 1000;

// The limits one read works within: the defaults are the program's; tests pass smaller ones.
struct PdfLimits
{
    qsizetype maxFileBytes = kMaxPdfFileBytes;
    int maxPages = kMaxPdfPages;
    qsizetype maxCharacters = kMaxPdfCharacters;
    // The work a read may do, in seconds of processor time: workSeconds, and workSecondsPerMegabyte for each
    // megabyte of the file (opening it, repairing it), and workSecondsPerPage for each page it reads. A read past
    // it stops where it is and says how far it read. The read runs in a process of its own, whose memory for the
    // read (over what the reading program holds when it starts) is held to maxMemoryBytes.
    double workSeconds = 5;
    double workSecondsPerMegabyte = 2;
    double workSecondsPerPage = 0.25;
    qint64 maxMemoryBytes = qint64(3) * 1024 * 1024 * 1024;

    // The work a file of `bytes` may take before its first page: opening it.
    double openingSeconds(qsizetype bytes) const
    {
        return workSeconds + workSecondsPerMegabyte * double(bytes) / (1024 * 1024);
    }
};

// True when the data has more than 4 bytes and begins with "%PDF". readPdfText is more lenient: a "%PDF" within
// the first kilobyte (after a mail header, say) makes a PDF.
bool looksLikePdf(const QByteArray &bytes);

// What a PDF file turned out to be when its text was read.
enum class PdfFileState
{
    whole,            // read to its end
    empty,            // no bytes at all
    notPdf,           // does not begin as a PDF does (a picture, a document of another kind)
    locked,           // encrypted so that it needs a password to be opened
    incomplete,       // cut short: its end (or its cross-reference) is missing
    damaged,          // a part of it (a page's content, its structure) could not be read
    tooLarge,         // larger than a read takes on: not opened
    tooMuchWork,      // opening it (repairing a damaged file) takes more work than a read takes on
    tooMuchMemory,    // opening it takes more memory than a read may take (memoryLimit)
    readerNotStarted, // the reading process could not be started (readerError says why): the file is not known
    readerStopped,    // the system ended the reading process before it knew what the file is (short of memory)
};

// Where a limit stopped a read that had more to give.
enum class PdfLimit
{
    none,
    pages,      // the page count: the pages after maxPages are left out
    characters, // the document's text: the pages after the one that went past maxCharacters are left out
    work,       // the work a read may do: a page drew too much, and it and the pages after it are left out
    memory,     // the memory a read may take: a page needed more, and it and the pages after it are left out
    stopped,    // the system ended the reading process on a page: it and the pages after it are left out
};

// One reading of a PDF's text layer, in its three views, with what the reading met on the way. Callers that
// want more than one view read the file once through readPdfText.
struct PdfTextRead
{
    PdfFileState state = PdfFileState::whole;
    // Encrypted with an owner password only (no password is needed to open it): read as any viewer reads it.
    bool decrypted = false;
    // The pages of the file, and how many of them, from the first, are in the views.
    int pages = 0;
    int pagesRead = 0;
    // The limit that ended the read before its last page, if one did.
    PdfLimit stoppedBy = PdfLimit::none;
    // Pages whose content gave errors as it was read: what of them could be read is in the views.
    int damagedPages = 0;
    // For a file too large: its size, and the limit it passed.
    qsizetype tooLargeBytes = 0;
    qsizetype tooLargeLimit = 0;
    // The memory a read may take, for the words of one that needed more.
    qint64 memoryLimit = 0;
    // For a reading process that could not be started: the system's words.
    QString readerError;
    // The reading process's peak resident memory, where the read ran in one.
    qint64 readerPeakMemory = 0;
    // The pages draw text, in fonts, but no letter of it could be read: the fonts carry no map from their glyphs
    // to letters. Not a scan, though it reads as one.
    bool textWithoutLetters = false;
    // The views: extractPdfText, extractPdfTextByPosition and extractPdfWordsByPage of the same file.
    QString plain;
    QString byPosition;
    QList<QList<PositionedWord>> wordsByPage;

    // Any text at all in the views.
    bool hasText() const;
    // True when a limit left pages of the file out.
    bool readInPart() const { return stoppedBy != PdfLimit::none; }
};

// Reads the file once: what it is, and its text in the three views.
PdfTextRead readPdfText(const QByteArray &bytes, const PdfLimits &limits = {});

// Reads the file once and hands each page's words to `onPage` as the page arrives, keeping none of them: the read's
// views stay empty. For a reader that turns each page into something smaller as it comes.
PdfTextRead readPdfPages(const QByteArray &bytes, const std::function<void(QList<PositionedWord> &&)> &onPage,
                         const PdfLimits &limits = {});

// The text of every page as the line readers take it: the rows of the reading by position. (Poppler's reading
// order parts a table into its columns, and its raw order loses the gaps between cells.)
QString extractPdfText(const QByteArray &bytes, const PdfLimits &limits = {});

// Per page, its words grouped into rows by their baseline (top first) and ordered by x within a row.
QString extractPdfTextByPosition(const QByteArray &bytes, const PdfLimits &limits = {});

// The positioned words of each page; the outer index is the page number from 0.
QList<QList<PositionedWord>> extractPdfWordsByPage(const QByteArray &bytes, const PdfLimits &limits = {});
