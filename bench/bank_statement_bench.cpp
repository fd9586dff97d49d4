// Reading a 10,000-line bank statement as CSV, as an XLSX workbook and as a text-layer PDF (one text object
// per cell, as banking software writes them): the reader alone, then the reader with column detection and
// row parsing (or, for the PDF, the three readings and the choice), side by side on the same bytes. The last
// benchmark groups a crafted page of a million words, one per line, by the positional reading; then a 20 MB
// PDF of one long line and a bill of one 3,000,000-cell row, each read alone and read with its parsers.
// Not part of the test suite: run build/bin/bank_statement_bench by hand.
#include "bench_pdf.h"
#include "core/export/xlsx_writer.h"
#include "core/import/statements/bank_statement_parser.h"
#include "core/import/pdf/pdf_text.h"
#include "core/import/bills/supplier_bill_parser.h"
#include "core/import/tables/table_reader.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace bank_statement_bench {

// Both the number of lines generated and the count `_checkRows` demands, so the two move together.
constexpr int kLines = 10000;

// Exactly one of `debit` and `credit` is non-zero in a generated line, and the writers take zero
// as "leave this cell blank". A `reference` of "-" stands for none.
struct Line
{
    QString date;
    QString narration;
    QString reference;
    double debit = 0;
    double credit = 0;
    double balance = 0;
};

// Everything is derived from the index, with no random source, so each run measures the same rows.
QList<Line> _statement()
{
    static const char *const payees[] = {
        "SHARMA TRADERS", "ACME INDUSTRIES PVT LTD", "GUPTA AND SONS", "SWIGGY", "BESCOM", "AMAZON PAY", "RELIANCE JIO",
        "INDIAN OIL"};
    QList<Line> lines;
    double balance = 250000;
    for (int i = 0; i < kLines; ++i) {
        Line line;
        line.date =
            QStringLiteral("%1/%2/2024").arg(1 + i % 28, 2, 10, QChar(u'0')).arg(1 + (i / 28) % 12, 2, 10, QChar(u'0'));
        const double amount = std::round((10 + (i * 7919) % 50000 + (i % 100) / 100.0) * 100) / 100;
        const bool in = i % 3 == 0;
        line.narration = QStringLiteral("%1/%2/%3/%4")
                             .arg(in ? "NEFT" : "UPI")
                             .arg(in ? "CR" : "DR")
                             .arg(i)
                             .arg(QLatin1StringView(payees[i % 8]));
        line.reference = i % 4 == 0 ? QStringLiteral("%1").arg(100000 + i) : QStringLiteral("-");
        (in ? line.credit : line.debit) = amount;
        // Rounding at each step keeps binary error from piling up over the running sum, so each
        // balance follows from the one before by the printed figures: 250000 + 10.00 = 250010.00,
        // then - 7929.01 = 242080.99.
        balance = std::round((balance + (in ? amount : -amount)) * 100) / 100;
        line.balance = balance;
        lines.append(line);
    }
    return lines;
}

// Zero becomes an empty cell, which marks the unused side of a line. Balances are formatted
// without it, since a zero balance must still be printed.
QString _money(double v)
{
    return v == 0 ? QString() : QString::number(v, 'f', 2);
}

QByteArray _csv(const QList<Line> &lines)
{
    // Two title lines and an empty one come first, so the heading is the fourth line and column
    // detection has to look past the top to find it.
    QByteArray out = "Bank statement\nAccount,000123456\n\nTxn Date,Narration,Chq/Ref No,Withdrawal Amt,Deposit "
                     "Amt,Closing Balance\n";
    for (const Line &l : lines) {
        // Nothing is quoted, so no field may hold a comma, or the cells after it would shift. The
        // first line comes out as 01/01/2024,NEFT/CR/0/SHARMA TRADERS,100000,,10.00,250010.00.
        out += (l.date + u',' + l.narration + u',' + l.reference + u',' + _money(l.debit) + u',' + _money(l.credit) +
                u',' + QString::number(l.balance, 'f', 2) + u'\n')
                   .toUtf8();
    }
    return out;
}

// The same rows as `_csv`, but with the heading as the first row and no title lines above it. The
// unused side is handed over as `std::nullopt`, not as 0.
QByteArray _xlsx(const QList<Line> &lines)
{
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(QStringLiteral("Statement"), {12, 40, 12, 14, 14, 14});
    sheet.add({t("Txn Date", true), t("Narration", true), t("Chq/Ref No", true), t("Withdrawal Amt", true),
               t("Deposit Amt", true), t("Closing Balance", true)});
    for (const Line &l : lines) {
        sheet.add({t(l.date), t(l.narration), t(l.reference), n(l.debit == 0 ? std::nullopt : std::optional(l.debit)),
                   n(l.credit == 0 ? std::nullopt : std::optional(l.credit)), n(l.balance)});
    }
    return workbook.save();
}

// One complete text object. Tm sets an absolute position, so cells do not depend on the order they
// are written in. The text goes into the PDF string unescaped and must hold no parentheses or
// backslashes. F1 has to match the font name `pdfOfPages` puts in its resources.
QByteArray _cell(double x, double y, const QString &text)
{
    return "BT /F1 8 Tf 1 0 0 1 " + QByteArray::number(x) + ' ' + QByteArray::number(y) + " Tm (" + text.toLatin1() +
           ") Tj ET\n";
}

// 50 lines a page, a header on every page, figures right-aligned in their columns.
QByteArray _pdf(const QList<Line> &lines)
{
    // The 10,000 lines make 200 pages. The last row of a page lies at 680 - 12 * 49 = 92, still
    // above the lower edge at 0.
    constexpr int perPage = 50;
    QList<QByteArray> pages;
    for (int start = 0; start < lines.size(); start += perPage) {
        QByteArray content = _cell(30, 700, "Date") + _cell(80, 700, "Narration") + _cell(260, 700, "Chq/Ref") +
                             _cell(330, 700, "Withdrawal") + _cell(420, 700, "Deposit") + _cell(510, 700, "Balance");
        for (int i = start; i < std::min<int>(start + perPage, lines.size()); ++i) {
            const Line &l = lines[i];
            const double y = 680 - 12 * (i - start);
            content += _cell(30, y, l.date) + _cell(80, y, l.narration);
            // The dash is left out here, while the CSV and the workbook carry it as text.
            if (l.reference != u"-")
                content += _cell(260, y, l.reference);
            // Takes 4.2 points for each character to find the left end from the right one: 7929.01
            // has 7 characters and starts at 372 - 29.4 = 342.6. The right edges follow from the
            // headings by the same measure, Withdrawal ending at 330 + 10 * 4.2 = 372.
            const auto figure = [&](double right, const QString &text) {
                content += _cell(right - 4.2 * double(text.size()), y, text);
            };
            if (l.debit != 0)
                figure(372, _money(l.debit));
            if (l.credit != 0)
                figure(449, _money(l.credit));
            figure(539, QString::number(l.balance, 'f', 2));
        }
        pages.append(content);
    }
    return benchpdf::pdfOfPages(pages);
}

// Built once on first use and shared by the benchmarks of all three formats, so they read the same
// rows.
const QList<Line> &_lines()
{
    static const QList<Line> lines = _statement();
    return lines;
}

// A reading that loses rows would pass for a fast one, so a wrong count turns the result into an
// error. It is called after the timed loop, on the count of the last iteration.
void _checkRows(benchmark::State &state, qsizetype rows)
{
    if (rows != kLines)
        state.SkipWithError("the statement did not read whole");
}

// The sheet reader alone, and the reader with column detection and row parsing, over one file's bytes.
void _readSheet(benchmark::State &state, const QByteArray &bytes, const QString &fileName)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readTableBytes(bytes, fileName));
    state.counters["bytes"] = double(bytes.size());
}

// The callers build the bytes before this is entered, so only reading, detection and parsing are
// timed.
void _readDetectParse(benchmark::State &state, const QByteArray &bytes, const QString &fileName)
{
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<TableSheet> sheets = readTableBytes(bytes, fileName);
        const std::optional<BankColumnMap> layout = detectColumns(sheets[0].rows);
        // An undetected layout counts as 0 rows, which `_checkRows` then reports, rather than
        // ending the benchmark here.
        rows = layout ? parseRows(sheets[0].rows, *layout).rows.size() : 0;
    }
    _checkRows(state, rows);
}

void BM_CsvRead(benchmark::State &state)
{
    _readSheet(state, _csv(_lines()), QStringLiteral("statement.csv"));
}

void BM_CsvReadDetectParse(benchmark::State &state)
{
    _readDetectParse(state, _csv(_lines()), QStringLiteral("statement.csv"));
}

void BM_XlsxRead(benchmark::State &state)
{
    _readSheet(state, _xlsx(_lines()), QStringLiteral("statement.xlsx"));
}

void BM_XlsxReadDetectParse(benchmark::State &state)
{
    _readDetectParse(state, _xlsx(_lines()), QStringLiteral("statement.xlsx"));
}

// Each extraction starts again from the file's bytes, so the time is the sum of three separate
// passes. Set beside `BM_PdfExtractReadChoose`, it shows how much of the whole is extraction.
void BM_PdfExtractThreeViews(benchmark::State &state)
{
    const QByteArray pdf = _pdf(_lines());
    for (auto _ : state) {
        benchmark::DoNotOptimize(extractPdfText(pdf));
        benchmark::DoNotOptimize(extractPdfTextByPosition(pdf));
        benchmark::DoNotOptimize(extractPdfWordsByPage(pdf));
    }
    state.counters["bytes"] = double(pdf.size());
}

// The text is extracted before the loop, so this and the next two benchmarks time the parsing
// alone, each on its own view of the same PDF.
void BM_PdfLineReadingPlainText(benchmark::State &state)
{
    const QString text = extractPdfText(_pdf(_lines()));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseStatementText(text));
}

void BM_PdfLineReadingPositionedText(benchmark::State &state)
{
    const QString text = extractPdfTextByPosition(_pdf(_lines()));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseStatementText(text));
}

void BM_PdfPositionalReading(benchmark::State &state)
{
    const QList<QList<PositionedWord>> pages = extractPdfWordsByPage(_pdf(_lines()));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseStatementPositional(pages));
}

void BM_PdfExtractReadChoose(benchmark::State &state)
{
    const QByteArray pdf = _pdf(_lines());
    qsizetype rows = 0;
    for (auto _ : state) {
        const std::optional<StatementParseResult> read = parseStatementPdf(pdf);
        // No result counts as 0 rows and so fails the check below.
        rows = read ? read->rows.size() : 0;
    }
    _checkRows(state, rows);
}

// A 20 MB page of one long line of statement-like words, one text object: the extraction alone beside the
// extraction with the three readings and the choice. Both must stay near-linear in the file's size.
QByteArray _oneLongLinePdf()
{
    QByteArray text;
    // The loop ends on size, not on a count, and overshoots the 20 MiB by less than one entry. The
    // first entry is "01/04/2024 NEFT/CR/0 1,250.00 100000.50 ".
    for (int i = 0; text.size() < 20 * 1024 * 1024; ++i)
        text += "01/04/2024 NEFT/CR/" + QByteArray::number(i) + " 1,250.00 " + QByteArray::number(100000 + i) + ".50 ";
    return benchpdf::pdfOfPages({"BT /F1 8 Tf 1 0 0 1 30 700 Tm (" + text + ") Tj ET\n"});
}

void BM_PdfOneLongLineExtractOnly(benchmark::State &state)
{
    const QByteArray pdf = _oneLongLinePdf();
    for (auto _ : state) {
        benchmark::DoNotOptimize(extractPdfText(pdf));
        benchmark::DoNotOptimize(extractPdfTextByPosition(pdf));
        benchmark::DoNotOptimize(extractPdfWordsByPage(pdf));
    }
    // This is the size of the finished file, after `pdfOfPages` has compressed the content, so it
    // is less than the 20 MiB of text the extraction has to work through.
    state.counters["bytes"] = double(pdf.size());
}

void BM_PdfOneLongLineExtractReadChoose(benchmark::State &state)
{
    const QByteArray pdf = _oneLongLinePdf();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseStatementPdf(pdf));
    state.counters["bytes"] = double(pdf.size());
}

// A supplier's bill of one row of 3,000,000 cells: the table reader alone beside the reader with the bill parser.
QByteArray _longRowBill()
{
    // Two label and value pairs open the row, then from, 12.50 and Total repeat a million times.
    // Each round takes 17 bytes, so the file is about 17 MB with a single line break at its end.
    QByteArray csv = "Invoice No,B-7,Date,05/06/2024";
    for (int i = 0; i < 3000000; ++i)
        csv += i % 3 == 0 ? ",from" : (i % 3 == 1 ? ",12.50" : ",Total");
    return csv + "\n";
}

void BM_BillLongRowReadOnly(benchmark::State &state)
{
    const QByteArray csv = _longRowBill();
    for (auto _ : state)
        benchmark::DoNotOptimize(readTableBytes(csv, QStringLiteral("bill.csv")));
    state.counters["bytes"] = double(csv.size());
}

void BM_BillLongRowReadCapture(benchmark::State &state)
{
    const QByteArray csv = _longRowBill();
    for (auto _ : state)
        benchmark::DoNotOptimize(captureFromSheets(readTableBytes(csv, QStringLiteral("bill.csv"))));
    state.counters["bytes"] = double(csv.size());
}

void BM_PositionalMillionWordPage(benchmark::State &state)
{
    // The headings lie at 1e7, beyond the highest word at 999,999 * 3 = 2,999,997, just as `_pdf`
    // sets its headings at 700 over rows from 680 down. Their edges are those of the columns in
    // `_pdf`.
    QList<PositionedWord> page = {
        {"Withdrawal", 330, 372, 1e7}, {"Deposit", 420, 449.4, 1e7}, {"Balance", 510, 539.4, 1e7}};
    // Every word has a height of its own, 3 apart, and lies left of the figure columns. The
    // heights rise, so the line farthest from the headings comes first in the list.
    for (int i = 0; i < 1000000; ++i)
        page.append(PositionedWord{QStringLiteral("w"), 80, 84.2, double(i) * 3});
    for (auto _ : state)
        benchmark::DoNotOptimize(parseStatementPositional({page}));
}

BENCHMARK(BM_CsvRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvReadDetectParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxReadDetectParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExtractThreeViews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfLineReadingPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfLineReadingPositionedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfPositionalReading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExtractReadChoose)->Unit(benchmark::kMillisecond);
// From here on the loop body runs once per run, so each time is a single sample and not an
// average; the benchmarks above leave the number of iterations to the library.
BENCHMARK(BM_PositionalMillionWordPage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfOneLongLineExtractOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfOneLongLineExtractReadChoose)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BillLongRowReadOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BillLongRowReadCapture)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace bank_statement_bench
