#include "core/import/import_readers.h"

#include "core/import/import_cancel.h"
#include "core/import/import_text.h"
#include "core/import/pdf/pdf_text.h"
#include "core/import/tables/table_reader.h"
#include "core/import/tables/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Which files a reader takes.

bool _isPdf(const ImportFile &file)
{
    return file.extension() == QLatin1String("pdf") || looksLikePdf(file.bytes);
}

bool _hasXlsName(const ImportFile &file)
{
    return file.extension() == QLatin1String("xls");
}

// A legacy workbook is an OLE compound file; a bank's "Excel" download that is text named .xls is read as text.
bool _isLegacyWorkbook(const ImportFile &file)
{
    return _hasXlsName(file) && file.bytes.startsWith("\xD0\xCF\x11\xE0");
}

bool _hasTextName(const ImportFile &file)
{
    const QString extension = file.extension();
    return extension == QLatin1String("csv") || extension == QLatin1String("txt") || extension == QLatin1String("tsv");
}

bool _anyFile(const ImportFile &)
{
    return true;
}

// Bank statements.

const QString kStatementXlsText =
    QStringLiteral("The old .xls format cannot be read. Open it and use \"Save as\" \u2192 .xlsx or .csv.");
const QString kNoRowsText = QStringLiteral("That file has no rows in it.");
const QString kScanText = QStringLiteral("This PDF has no text in it \u2014 it is a scan. Download the statement as "
                                         "CSV or Excel from net banking instead.");
const QString kNoPdfLinesText =
    QStringLiteral("No transaction lines were recognised in that PDF. Bank PDF layouts vary a lot; a CSV or Excel "
                   "download imports reliably.");
const QString kEmptyPdfText = QStringLiteral("That file is empty \u2014 nothing was saved in it. Download the "
                                             "statement again from net banking and choose the new file.");
const QString kNotPdfText = QStringLiteral("That file is named .pdf but is not a PDF. Download the statement again, "
                                           "or choose its CSV or Excel download.");
const QString kLockedPdfText =
    QStringLiteral("This PDF is locked with a password. Open it with its password in a PDF viewer and save a copy "
                   "without one (Print \u2192 Save as PDF), or download the statement as CSV or Excel from net "
                   "banking.");
const QString kCutPdfNothingText =
    QStringLiteral("This PDF is cut short \u2014 its download or copy did not finish, and no line could be read "
                   "from the part that is there. Download the statement again.");
const QString kDamagedPdfNothingText =
    QStringLiteral("This PDF is damaged and no line could be read from it. Download the statement again, or "
                   "choose its CSV or Excel download.");
// Why a PDF is too large to read, with the size seen and the limit it passed.
QString _tooLargePdfReason(const PdfTextRead &pdf)
{
    const auto megabytes = [](qsizetype bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1); };
    return QStringLiteral("the file is %1 MB, more than the %2 MB a read takes on")
        .arg(megabytes(pdf.tooLargeBytes), QString::number(pdf.tooLargeLimit / (1024 * 1024)));
}

// The memory a read may take, in words: "3 GB", "512 MB".
QString _memoryLimitWords(const PdfTextRead &pdf)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    return pdf.memoryLimit >= 1024 * kMegabyte && pdf.memoryLimit % (1024 * kMegabyte) == 0
               ? QStringLiteral("%1 GB").arg(pdf.memoryLimit / (1024 * kMegabyte))
               : QStringLiteral("%1 MB").arg((pdf.memoryLimit + kMegabyte - 1) / kMegabyte);
}

// Why the reading process read nothing of the file, where it did not end as a read does: "could not start the PDF
// reader: …", "reading this PDF needs more memory than …", or the system stopped it. Empty for other states.
QString _readerPdfReason(const PdfTextRead &pdf)
{
    switch (pdf.state) {
    case PdfFileState::readerNotStarted:
        return QStringLiteral("could not start the PDF reader: %1").arg(pdf.readerError);
    case PdfFileState::tooMuchMemory:
        return QStringLiteral("reading this PDF needs more memory than the %1 a read may take")
            .arg(_memoryLimitWords(pdf));
    case PdfFileState::readerStopped:
        return QStringLiteral("the system stopped the PDF reader before it finished (the computer may be short of "
                              "memory)");
    default:
        return {};
    }
}

// True when the read ended on a page because of its budgets or the system, not because of the file's length.
bool _stoppedWhileReading(const PdfTextRead &pdf)
{
    return pdf.stoppedBy == PdfLimit::work || pdf.stoppedBy == PdfLimit::memory || pdf.stoppedBy == PdfLimit::stopped;
}

QString _tooLargePdfText(const PdfTextRead &pdf)
{
    return QStringLiteral("This PDF is too large to read: %1. Download a shorter period, or choose the statement's "
                          "CSV or Excel download.")
        .arg(_tooLargePdfReason(pdf));
}

const QString kNoLettersPdfText =
    QStringLiteral("This PDF draws its text in a font that carries no letters, so its text cannot be read (copying it "
                   "from a PDF viewer gives the same). Download the statement as CSV or Excel from net banking "
                   "instead.");
const QString kTooMuchWorkPdfText =
    QStringLiteral("This PDF is damaged, and repairing it to open it takes more work than a read takes on, so no "
                   "line could be read from it. Download the statement again, or choose its CSV or Excel download.");

// How far a read stopped by its budgets went, in words: "read 3 of 40 pages: the rest draws too much to read".
QString _stoppedPdfWords(const PdfTextRead &text)
{
    const QString read = QStringLiteral("read %1 of %2 pages: ").arg(text.pagesRead).arg(text.pages);
    switch (text.stoppedBy) {
    case PdfLimit::memory:
        return read +
               QStringLiteral("the rest needs more memory than the %1 a read may take").arg(_memoryLimitWords(text));
    case PdfLimit::stopped:
        return read + QStringLiteral("the system stopped the PDF reader there (the computer may be short of memory)");
    default:
        return read + QStringLiteral("the rest draws too much to read");
    }
}

QString _cutPdfNotice(qsizetype lines)
{
    return QStringLiteral("This PDF is cut short \u2014 its download or copy did not finish. ") +
           QString::number(lines) +
           QStringLiteral(" line(s) were read from the part that is there; the rest of the statement is missing. "
                          "Download it again to import every line.");
}

QString _damagedPdfNotice(qsizetype lines)
{
    return QStringLiteral("Part of this PDF is damaged and could not be read. ") + QString::number(lines) +
           QStringLiteral(" line(s) were read from the rest; lines may be missing where it is damaged. Download the "
                          "statement again to import every line.");
}

// A read a limit stopped: how far it went, and that the lines after it were left out.
QString _partPdfNotice(const PdfTextRead &text, qsizetype lines)
{
    if (_stoppedWhileReading(text))
        return QStringLiteral("This PDF was %1, giving %2 line(s); the lines after them are left out. Download the "
                              "statement again, or choose its CSV or Excel download.")
            .arg(_stoppedPdfWords(text))
            .arg(lines);
    return QStringLiteral("This PDF has %1 pages and is too long to read whole: only its first %2 page(s) were read, "
                          "giving %3 line(s); the lines after them are left out. Import the statement in shorter "
                          "periods to bring in every line.")
        .arg(text.pages)
        .arg(text.pagesRead)
        .arg(lines);
}

QString _cutRowNotice(qsizetype row)
{
    return QStringLiteral("The file ends in the middle of row ") + QString::number(row) +
           QStringLiteral(", so that row is left out: the file looks cut short. Download the statement again to "
                          "import every line.");
}

QString _unendedRowNotice(qsizetype row)
{
    return QStringLiteral("The file ends in row ") + QString::number(row) +
           QStringLiteral(" without a line end, and the figures of that row do not follow the balance before it: "
                          "the file may be cut short, so that row is left out. Download the statement again to "
                          "import every line.");
}

QString _shortFigureNotice(qsizetype row)
{
    return QStringLiteral("The file ends in row ") + QString::number(row) +
           QStringLiteral(" without a line end, and the last figure of that row is written shorter than every other "
                          "figure of its column: the file may be cut short, so that row is left out. Download the "
                          "statement again to import every line.");
}

// Whether the last row's last cell is a figure of the layout's written without the paise every other figure of its
// column has ("12" where the rest read "1250.00"), as a download cut inside an unquoted last cell leaves it: with or
// without a balance to tell by.
bool _lastFigureShort(const QList<QStringList> &rows, const BankColumnMap &layout)
{
    if (rows.size() < 2)
        return false;
    const QStringList &last = rows.last();
    qsizetype column = last.size() - 1;
    while (column >= 0 && last[column].trimmed().isEmpty())
        --column;
    if (column < 0 || !parseAmount(last[column]) ||
        (column != layout.debit && column != layout.credit && column != layout.amount && column != layout.balance))
        return false;
    static const QRegularExpression paise(QStringLiteral("\\.\\d{2}(?!\\d)"));
    int figures = 0;
    for (qsizetype r = std::max(0, layout.headerRow + 1); r + 1 < rows.size(); ++r) {
        if (column >= rows[r].size() || !parseAmount(rows[r][column]))
            continue;
        if (!paise.match(rows[r][column]).hasMatch())
            return false;
        ++figures;
    }
    return figures > 0 && !paise.match(last[column]).hasMatch();
}

// Whether the line read from a row goes against the running balance or stands beside a break in it.
bool _breaksTheChain(const StatementParseResult &result, int row)
{
    if (result.againstBalance.contains(row))
        return true;
    return std::any_of(result.balanceBreaks.begin(), result.balanceBreaks.end(), [&](const BalanceBreak &b) {
        return (b.above.number == row && b.above.amount) || (b.below.number == row && b.below.amount);
    });
}

StatementRead _errorRead(const QString &error)
{
    StatementRead read;
    read.error = error;
    return read;
}

// A PDF is read once; what it turned out to be decides the sentence when no line could be read, and the notice
// said with the lines when only part of it could.
StatementRead _pdfStatement(const ImportFile &file)
{
    StatementRead read;
    read.fromPdf = true;
    const PdfTextRead text = readPdfText(file.bytes);
    switch (text.state) {
    case PdfFileState::empty:
        read.error = kEmptyPdfText;
        return read;
    case PdfFileState::notPdf:
        read.error = kNotPdfText;
        return read;
    case PdfFileState::locked:
        read.error = kLockedPdfText;
        return read;
    case PdfFileState::tooLarge:
        read.error = _tooLargePdfText(text);
        return read;
    case PdfFileState::tooMuchWork:
        read.error = kTooMuchWorkPdfText;
        return read;
    case PdfFileState::readerNotStarted:
    case PdfFileState::tooMuchMemory:
    case PdfFileState::readerStopped:
        read.error = QStringLiteral("This PDF could not be read: %1. Try again, or choose the statement's CSV or "
                                    "Excel download.")
                         .arg(_readerPdfReason(text));
        return read;
    default:
        break;
    }
    const bool cut = text.state == PdfFileState::incomplete;
    const bool damaged = text.state == PdfFileState::damaged || text.damagedPages > 0;
    if (text.hasText())
        read.parsed = parseStatementPdf(text);
    if (!read.parsed) {
        if (_stoppedWhileReading(text) && !text.hasText()) {
            read.error = QStringLiteral("No line could be read from this PDF: it was %1. Download the statement "
                                        "again, or choose its CSV or Excel download.")
                             .arg(_stoppedPdfWords(text));
            return read;
        }
        if (text.textWithoutLetters && !text.hasText()) {
            read.error = kNoLettersPdfText;
            return read;
        }
        read.error = cut               ? kCutPdfNothingText
                     : damaged         ? kDamagedPdfNothingText
                     : !text.hasText() ? kScanText
                                       : kNoPdfLinesText;
        return read;
    }
    QStringList notices;
    if (text.readInPart())
        notices << _partPdfNotice(text, read.parsed->rows.size());
    if (cut)
        notices << _cutPdfNotice(read.parsed->rows.size());
    else if (damaged)
        notices << _damagedPdfNotice(read.parsed->rows.size());
    if (!notices.isEmpty())
        read.notice = notices.join(u' ');
    return read;
}

StatementRead _legacyStatement(const ImportFile &)
{
    return _errorRead(kStatementXlsText);
}

// A workbook's date cells read as dates before any other test: their day numbers written as the dates they are
// (in ISO form), so that no number in the date column is taken for a count or a figure.
void _writeDates(TableSheet &sheet)
{
    for (auto it = sheet.dateCells.cbegin(); it != sheet.dateCells.cend(); ++it) {
        QStringList &row = sheet.rows[it.key()];
        for (int column : it.value()) {
            bool ok = false;
            const double serial = row[column].toDouble(&ok);
            if (const std::optional<QDate> date = ok ? excelSerialToDate(serial) : std::nullopt)
                row[column] = date->toString(Qt::ISODate);
        }
    }
}

StatementRead _tableStatement(const ImportFile &file)
{
    StatementRead read;
    bool unended = false; // the last row read ends the file without a line end
    try {
        for (TableSheet &sheet : readTableBytes(file.bytes, file.name)) {
            if (sheet.isEmpty())
                continue;
            _writeDates(sheet);
            // A last row the end of the file cuts off is left out, and said by its number.
            if (sheet.lastRowCut) {
                sheet.rows.removeLast();
                read.notice = _cutRowNotice(read.rows.size() + sheet.rows.size() + 1);
            }
            unended = sheet.lastRowUnended;
            read.rows.append(sheet.rows);
        }
    } catch (const TableReadException &e) {
        return _errorRead(e.message);
    }
    if (read.rows.isEmpty())
        return _errorRead(kNoRowsText);
    read.detected = detectColumns(read.rows);
    if (!read.detected || !read.detected->isUsable())
        return read;
    read.parsed = parseRows(read.rows, *read.detected);
    // A last row without a line end whose figures do not follow the balance may be cut inside its last cell
    // ("1,25" of 1,250.00): it is left out, and said.
    const int last = int(read.rows.size());
    if (unended && !read.notice && _breaksTheChain(*read.parsed, last)) {
        read.rows.removeLast();
        read.parsed = parseRows(read.rows, *read.detected);
        read.notice = _unendedRowNotice(last);
    } else if (unended && !read.notice && _lastFigureShort(read.rows, *read.detected)) {
        read.rows.removeLast();
        read.parsed = parseRows(read.rows, *read.detected);
        read.notice = _shortFigureNotice(last);
    }
    return read;
}

const std::array<ImportReader<StatementRead>, 3> kStatementReaders{{
    {"PDF statement with a text layer", _isPdf, _pdfStatement},
    {"Old binary Excel workbook (.xls), refused", _isLegacyWorkbook, _legacyStatement},
    {"Table: XLSX/XLSM workbook, CSV, TSV or other delimited text", _anyFile, _tableStatement},
}};

// GST return workbooks.

const QString kGstXlsText =
    QStringLiteral("The old .xls format cannot be read. Open it in Excel and use \"Save as\" \u2192 .xlsx.");
const QString kGstCsvText = QStringLiteral("GSTR-1/2A exports come as .xlsx from the GST portal \u2014 a .csv here is "
                                           "unexpected. Choose the original .xlsx file.");

GstReturnRead _gstError(const QString &error)
{
    GstReturnRead read;
    read.error = error;
    return read;
}

GstReturnRead _legacyGstReturn(const ImportFile &)
{
    return _gstError(kGstXlsText);
}

GstReturnRead _textGstReturn(const ImportFile &)
{
    return _gstError(kGstCsvText);
}

GstReturnRead _workbookGstReturn(const ImportFile &file)
{
    try {
        const gstimport::GstParseResult result =
            gstimport::parseGstReturnWorkbook(readTableBytes(file.bytes, file.name));
        if (!result.rows.isEmpty())
            return GstReturnRead{std::nullopt, result};
        if (result.missingKeyRows > 0 || result.badDateRows > 0)
            return _gstError(QStringLiteral("Found the \"") + result.sheetName +
                             QStringLiteral("\" sheet but every row in it was skipped (missing GSTIN/invoice number, "
                                            "or a date that could not be read). It may be an empty period's file."));
        return _gstError(QStringLiteral("The \"") + result.sheetName +
                         QStringLiteral("\" sheet has no invoice rows in it."));
    } catch (const gstimport::GstParseException &e) {
        return _gstError(e.message);
    } catch (const TableReadException &e) {
        return _gstError(e.message);
    }
}

const std::array<ImportReader<GstReturnRead>, 3> kGstReturnReaders{{
    {"Old Excel workbook (.xls), refused by its name", _hasXlsName, _legacyGstReturn, true},
    {"Delimited text (.csv, .txt, .tsv), refused by its name", _hasTextName, _textGstReturn, true},
    {"XLSX/XLSM workbook with a B2B sheet (any other file goes to the table reader)", _anyFile, _workbookGstReturn},
}};

// Supplier bills.

// The way out every notice ends with: the file is attached all the same.
const QString kBillWayOut = QStringLiteral("The file will still be attached to the bill; the figures need typing in.");

QString _billNotice(const QString &what)
{
    return what + QLatin1Char(' ') + kBillWayOut;
}

const QString kBillScanText = _billNotice(QStringLiteral("This PDF has no text in it \u2014 it is a scan or a photo."));
const QString kBillEmptyText = _billNotice(QStringLiteral("This file is empty: there is nothing in it to read."));

// A bill that could not be read is the empty bill with the sentence why; the file is still attached.
template <class Read> BillRead _billOrNotice(const Read &readBill)
{
    BillRead read;
    try {
        read = readBill();
    } catch (const ImportCancelled &) {
        throw;
    } catch (const TableReadException &e) {
        read = BillRead{CapturedBill{}, e.message};
    } catch (const std::exception &e) {
        read = BillRead{CapturedBill{}, QStringLiteral("That file could not be read (") + QString::fromUtf8(e.what()) +
                                            QStringLiteral("). It will still be attached.")};
    }
    return read;
}

bool _isEmptyFile(const ImportFile &file)
{
    return file.bytes.isEmpty();
}

// A picture by its first bytes, whatever its name: the kind of picture, or nothing.
const char *_pictureKind(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "PNG";
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "JPEG";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "GIF";
    if (bytes.startsWith("BM") && bytes.size() > 14 && bytes.at(6) == 0 && bytes.at(7) == 0)
        return "BMP";
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return "TIFF";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "WebP";
    if (bytes.mid(4, 4) == "ftyp" && (bytes.mid(8, 4) == "heic" || bytes.mid(8, 4) == "heix" ||
                                      bytes.mid(8, 4) == "mif1" || bytes.mid(8, 4) == "avif"))
        return "HEIC";
    return nullptr;
}

bool _isPicture(const ImportFile &file)
{
    return _pictureKind(file.bytes) != nullptr;
}

BillRead _pictureBill(const ImportFile &file, const BillReadContext &)
{
    return {CapturedBill{},
            QStringLiteral("This file is a picture (%1), not a document with text in it: type the figures in "
                           "from it. The file will still be attached to the bill.")
                .arg(QLatin1String(_pictureKind(file.bytes)))};
}

BillRead _emptyBillRead(const ImportFile &, const BillReadContext &)
{
    return {CapturedBill{}, kBillEmptyText};
}

// What a PDF that gave no text is, in words.
QString _pdfNotice(const PdfTextRead &pdf)
{
    switch (pdf.state) {
    case PdfFileState::empty:
        return kBillEmptyText;
    case PdfFileState::notPdf:
        return _billNotice(QStringLiteral("This file is named as a PDF but is not one, so it cannot be read."));
    case PdfFileState::locked:
        return _billNotice(QStringLiteral("This PDF is locked with a password, so its text cannot be read."));
    case PdfFileState::incomplete:
        return _billNotice(QStringLiteral("This PDF is cut short \u2014 its end is missing, as when a download "
                                          "stops part way \u2014 and no text could be read from it."));
    case PdfFileState::damaged:
        return _billNotice(QStringLiteral("This PDF is damaged and no text could be read from it."));
    case PdfFileState::tooLarge:
        return _billNotice(QStringLiteral("This PDF is too large to read: %1.").arg(_tooLargePdfReason(pdf)));
    case PdfFileState::tooMuchWork:
        return _billNotice(QStringLiteral("This PDF is damaged, and repairing it to open it takes more work than a "
                                          "read takes on, so no text could be read from it."));
    case PdfFileState::readerNotStarted:
    case PdfFileState::tooMuchMemory:
    case PdfFileState::readerStopped:
        return _billNotice(QStringLiteral("This PDF could not be read: %1.").arg(_readerPdfReason(pdf)));
    case PdfFileState::whole:
        break;
    }
    if (_stoppedWhileReading(pdf))
        return _billNotice(
            QStringLiteral("No text could be read from this PDF: it was %1.").arg(_stoppedPdfWords(pdf)));
    if (pdf.textWithoutLetters)
        return _billNotice(QStringLiteral("This PDF draws its text in a font that carries no letters, so its text "
                                          "cannot be read: type the figures in from it."));
    return kBillScanText;
}

// What was left out of a PDF read in part, one sentence each, for the review to point out.
QStringList _pdfProblems(const PdfTextRead &pdf)
{
    QStringList problems;
    if (pdf.state == PdfFileState::incomplete)
        problems << QStringLiteral("This PDF is cut short, so its last part may be missing; check the figures "
                                   "against the bill.");
    // A file cut short has its last page cut: the cut says it.
    if (pdf.state != PdfFileState::incomplete && (pdf.damagedPages > 0 || pdf.state == PdfFileState::damaged))
        problems << QStringLiteral("Part of this PDF is damaged and could not be read%1; check the figures against "
                                   "the bill.")
                        .arg(pdf.damagedPages == 0   ? QString()
                             : pdf.damagedPages == 1 ? QStringLiteral(" (on 1 page)")
                                                     : QStringLiteral(" (on %1 pages)").arg(pdf.damagedPages));
    if (_stoppedWhileReading(pdf))
        problems << QStringLiteral("This PDF was %1, so the rest of the bill is missing; check the figures against "
                                   "the bill.")
                        .arg(_stoppedPdfWords(pdf));
    else if (pdf.readInPart())
        problems << QStringLiteral("This PDF is too long to read whole: only its first %1 of %2 pages were read, so "
                                   "the rest of the bill is missing; check the figures against the bill.")
                        .arg(pdf.pagesRead)
                        .arg(pdf.pages);
    return problems;
}

BillRead _pdfBill(const ImportFile &file, const BillReadContext &context)
{
    return _billOrNotice([&] {
        // Each page becomes the bill's rows as it arrives, and its words go.
        PdfBillPages pages;
        const PdfTextRead pdf =
            readPdfPages(file.bytes, [&pages](QList<PositionedWord> &&words) { pages.addPage(words); });
        BillRead read;
        read.bill = pages.capture(context);
        if (trimmedImportText(read.bill.rawText).isEmpty()) {
            read.bill = CapturedBill{};
            read.notice = _pdfNotice(pdf);
        } else {
            read.bill.problems += _pdfProblems(pdf);
        }
        return read;
    });
}

BillRead _tableBill(const ImportFile &file, const BillReadContext &context)
{
    return _billOrNotice([&] {
        return BillRead{captureFromSheets(readTableBytes(file.bytes, file.name), context), std::nullopt};
    });
}

// A bill saved as plain text is read as text lines, whose columns are tabs and runs of spaces: its amounts'
// thousands commas are no column breaks.
bool _hasTextBillName(const ImportFile &file)
{
    return file.extension() == QLatin1String("txt");
}

BillRead _textBill(const ImportFile &file, const BillReadContext &context)
{
    return _billOrNotice([&] {
        return BillRead{captureFromText(decodeImportedText(file.bytes), context), std::nullopt};
    });
}

BillRead _legacyBill(const ImportFile &, const BillReadContext &)
{
    return {CapturedBill{},
            QStringLiteral("The old .xls format cannot be read. Save it as .xlsx or .csv and try again.")};
}

const std::array<ImportReader<BillRead, BillReadContext>, 6> kBillReaders{{
    {"Old Excel workbook (.xls), refused by its name", _hasXlsName, _legacyBill, true},
    {"An empty file, said to be empty", _isEmptyFile, _emptyBillRead},
    {"A picture (PNG, JPEG, GIF, BMP, TIFF, WebP, HEIC), to type the figures from", _isPicture, _pictureBill},
    {"PDF bill with a text layer", _isPdf, _pdfBill},
    {"Plain-text bill (.txt), read as lines", _hasTextBillName, _textBill},
    {"Table: XLSX/XLSM workbook, CSV, TSV or other delimited text", _anyFile, _tableBill},
}};

} // namespace

QString ImportFile::extension() const
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

ImportReaders<StatementRead> statementReaders()
{
    return kStatementReaders;
}

ImportReaders<GstReturnRead> gstReturnReaders()
{
    return kGstReturnReaders;
}

ImportReaders<BillRead, BillReadContext> billReaders()
{
    return kBillReaders;
}

StatementRead readStatement(const ImportFile &file)
{
    return readImport(statementReaders(), file);
}

GstReturnRead readGstReturn(const ImportFile &file)
{
    return readImport(gstReturnReaders(), file);
}

BillRead readBill(const ImportFile &file, const BillReadContext &context)
{
    return readImport(billReaders(), file, context);
}
