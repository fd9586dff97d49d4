#pragma once

// The tables room: bytes of a delimited text, ZIP or XLSX file come in; sheets of cells and the values parsed
// from them (amounts, dates, numbers) go out. table_reader reads the sheets, zip_reader and zlib_inflate open a
// workbook's archive, value_parsers reads a cell's text as a value.

#include "core/import/tables/zip_reader.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The one entry point through which importers read tables: delimited text (comma, tab, semicolon or pipe),
// XLSX/XLSM workbooks, and the markup banks' servers write under a workbook's name (an HTML table, an XML
// Spreadsheet 2003), each into sheets of trimmed text cells. Nothing is interpreted here: numbers and booleans stay
// as the file writes them, and so do dates but for an XML spreadsheet's, whose cells say they are dates (written
// in ISO form); an XLSX's date-formatted cells are noted beside their day numbers. PDFs are not recognised;
// callers test looksLikePdf first.

struct TableSheet
{
    QString name;            // "Sheet1" for delimited text; the workbook's sheet name otherwise
    QList<QStringList> rows; // in file order; rows may differ in length
    // Delimited text only: the file ends inside the last row (inside a quoted cell, or without a line end in a
    // row shorter than the one before it), so that row is cut off. The row is still in `rows`.
    bool lastRowCut = false;
    // Delimited text only: the file ends without a line end after a last row as long as the one before it, which
    // may yet be cut inside its last cell (told only by what the cell should hold).
    bool lastRowUnended = false;
    // XLSX workbooks only: the cells whose style writes their number as a date (the number is its day count), by
    // row index: their columns.
    QHash<qsizetype, QList<int>> dateCells{};

    // True when every cell of every row is empty (a sheet without rows is empty).
    bool isEmpty() const;
};

// A file the reader cannot take; message is the sentence shown to the user.
class TableReadException : public std::exception
{
public:
    explicit TableReadException(QString sentence);
    const char *what() const noexcept override;

    QString message;

private:
    QByteArray m_what;
};

// Workbook cells are never placed beyond this column (XFD); cells further right are ignored.
inline constexpr int kMaxWorkbookColumns = 16384;
// Cells one workbook may unfold into (padding cells included, an empty row counting as one) before the read
// is refused: a few kilobytes of cells at XFD would otherwise ask for gigabytes of empty cells.
inline constexpr qint64 kMaxWorkbookCells = 5'000'000;

// How much of each markup stretch of a workbook's parts is kept while they are inflated: a cell's text past
// it is never held, whatever the part's size. Above the longest cell text kept (kMaxImportedCell) written
// with the longest character references.
inline constexpr qsizetype kMaxWorkbookMarkupRun = 64 * 1024;

// What reading one workbook may take: its package's inflated parts and the cells they unfold into. The
// defaults are the program's; tests pass smaller ones.
struct WorkbookLimits
{
    ZipLimits zip{.maxMarkupRun = kMaxWorkbookMarkupRun};
    qint64 maxCells = kMaxWorkbookCells;
};

// Every cell, of a workbook or of delimited text, holds at most kMaxImportedCell characters: a longer one is
// cut with "…" (import_limits.h), and costs no more than that. Sheet names are cut to kMaxImportedName.

// Reads a file by its first bytes and its name (as shown to the user): a ZIP package (or a name ending in .xlsx
// or .xlsm) as a workbook; a legacy binary workbook (an OLE compound file, or bytes that are no text under a name
// ending in .xls) is refused; any other file is decoded as decodeImportedText decodes it and read as what it is: an
// XML Spreadsheet 2003, a web page's tables (each a sheet, "Table 1" on), or delimited text. Raises
// TableReadException for an old .xls file, a damaged workbook package, a workbook without sheets and a workbook
// too large to read (its parts inflating past the limits, or more cells than can be held); other failures inside
// a workbook (a damaged part, an impossible character reference) pass as std::runtime_error. Delimited text never
// fails.
QList<TableSheet> readTableBytes(const QByteArray &bytes, const QString &fileName,
                                const WorkbookLimits &limits = {});

// A text file's characters: UTF-16 (little- or big-endian) after its byte-order mark, as spreadsheet programs
// save "Unicode text", or without one where its zero bytes tell it (every second byte zero, on one side);
// otherwise strict UTF-8 after an optional byte-order mark, and Latin-1 when the bytes are not UTF-8. The mark
// itself is never part of the text.
QString decodeImportedText(const QByteArray &bytes);

// The rows of a delimited text, cells trimmed. Its delimiter (comma, tab, semicolon or pipe) is the one that parts a
// heading row and the rows under it alike: of each candidate's runs of lines parted into the same number of cells, the
// run with the most lines holding figures (money or dates), then the longest, so that title lines above the heading
// do not decide it however many of another candidate they hold; a comma inside a figure grouped with commas parts
// nothing. LF, CR LF and a lone CR each end a row (inside a quoted cell they are part of it).
QList<QStringList> parseDelimited(const QString &text);

// parseDelimited's rows, and whether the text's end cuts off its last row (TableSheet::lastRowCut).
struct DelimitedRows
{
    QList<QStringList> rows;
    bool lastRowCut = false;
    bool lastRowUnended = false; // TableSheet::lastRowUnended
};
DelimitedRows readDelimited(const QString &text);

// The sheets of an XLSX/XLSM package, in the order of their part numbers. A sheet without a name in the
// workbook part, or with an empty one, is called "Sheet" and its position from 1.
QList<TableSheet> readXlsx(const QByteArray &bytes, const WorkbookLimits &limits = {});

// A spreadsheet day number (1 to 80000) as a calendar date; the time of day is dropped and the 1900
// leap-year quirk is not corrected. Anything else gives nothing.
std::optional<QDate> excelSerialToDate(double serial);

