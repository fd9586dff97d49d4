// Reading the text of a bank statement's PDF (40 lines a page, each cell its own text object in Helvetica,
// Flate-compressed pages: about 5.8 MB for 5,000 pages) of 5,000 and of 50 pages, and of a one-page bill, through
// readPdfText, each beside `pdftotext -bbox` (the same engine's word boxes, its process start included) on the
// same file in the same run. Not part of the test suite: run build/bin/pdf_text_bench by hand, with
// /usr/bin/time -v and --benchmark_filter for one benchmark's peak memory.
#include "bench_pdf.h"
#include "core/import/pdf/pdf_text.h"
#include "core/import/import_readers.h"
#include "core/import/pdf/reading_process.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

namespace pdf_text_bench {

constexpr int kRowsPerPage = 40;

// A statement of the given pages.
QByteArray _statementPdf(int pages)
{
    QList<QByteArray> contents;
    for (int page = 0; page < pages; ++page) {
        QByteArray content;
        for (int row = 0; row < kRowsPerPage; ++row) {
            const int n = page * kRowsPerPage + row;
            const QByteArray y = QByteArray::number(780 - 18 * row);
            content += "BT /F1 9 Tf 1 0 0 1 40 " + y + " Tm (" + QByteArray::number(n % 28 + 1).rightJustified(2, '0') +
                       "/04/2024) Tj ET\nBT /F1 9 Tf 1 0 0 1 100 " + y + " Tm (NEFT-ACME TRADERS " +
                       QByteArray::number(n) + ") Tj ET\nBT /F1 9 Tf 1 0 0 1 380 " + y + " Tm (" +
                       QByteArray::number(n % 900 + 100) + ".00) Tj ET\nBT /F1 9 Tf 1 0 0 1 480 " + y + " Tm (" +
                       QByteArray::number(n * 7 % 100000) + ".50) Tj ET\n";
        }
        contents.append(content);
    }
    return benchpdf::pdfOfPages(contents);
}

// A one-page bill: the seller, the buyer, a table of 12 items with their tax, the totals.
QByteArray _billPdf()
{
    QByteArray content =
        "BT /F1 14 Tf 1 0 0 1 40 800 Tm (Mehta Hardware Mart) Tj ET\n"
        "BT /F1 9 Tf 1 0 0 1 40 786 Tm (GSTIN 24AATFR7712G1ZX  Invoice No: MH/1101  Date: 12/03/2025) "
        "Tj ET\nBT /F1 9 Tf 1 0 0 1 40 772 Tm (Bill to: Sharma Kirana Stores, GSTIN 24ABCDE1234F1Z5) Tj "
        "ET\n";
    const char *headings[] = {"Item", "HSN", "Qty", "Rate", "GST %", "Amount"};
    const int columns[] = {40, 250, 320, 370, 440, 500};
    for (int k = 0; k < 6; ++k)
        content += "BT /F1 9 Tf 1 0 0 1 " + QByteArray::number(columns[k]) + " 740 Tm (" + headings[k] + ") Tj ET\n";
    for (int row = 0; row < 12; ++row) {
        const QByteArray y = QByteArray::number(724 - 14 * row);
        const QByteArray cells[] = {"Brass hinge " + QByteArray::number(row + 1) + " in",
                                    "8302",
                                    QByteArray::number(row + 2),
                                    QByteArray::number(45 + row) + ".00",
                                    "18",
                                    QByteArray::number((row + 2) * (45 + row)) + ".00"};
        for (int k = 0; k < 6; ++k)
            content +=
                "BT /F1 9 Tf 1 0 0 1 " + QByteArray::number(columns[k]) + " " + y + " Tm (" + cells[k] + ") Tj ET\n";
    }
    content += "BT /F1 9 Tf 1 0 0 1 370 520 Tm (Taxable value) Tj 1 0 0 1 500 520 Tm (7,410.00) Tj ET\n"
               "BT /F1 9 Tf 1 0 0 1 370 506 Tm (IGST 18%) Tj 1 0 0 1 500 506 Tm (1,333.80) Tj ET\n"
               "BT /F1 10 Tf 1 0 0 1 370 490 Tm (Grand Total) Tj 1 0 0 1 500 490 Tm (8,743.80) Tj ET\n";
    return benchpdf::pdfOfPages({content});
}

// A bill of `pages` pages of 40 item lines each under the table's heading, its totals on the last.
QByteArray _longBillPdf(int pages)
{
    QList<QByteArray> contents;
    const char *headings[] = {"Item", "HSN", "Qty", "Rate", "GST %", "Amount"};
    const int columns[] = {40, 250, 320, 370, 440, 500};
    for (int page = 0; page < pages; ++page) {
        QByteArray content;
        if (page == 0)
            content += "BT /F1 14 Tf 1 0 0 1 40 800 Tm (Mehta Hardware Mart) Tj ET\n"
                       "BT /F1 9 Tf 1 0 0 1 40 786 Tm (GSTIN 24AATFR7712G1ZX  Invoice No: MH/1101  Date: "
                       "12/03/2025) Tj ET\n";
        for (int k = 0; k < 6; ++k)
            content +=
                "BT /F1 9 Tf 1 0 0 1 " + QByteArray::number(columns[k]) + " 760 Tm (" + headings[k] + ") Tj ET\n";
        for (int row = 0; row < kRowsPerPage; ++row) {
            const int n = page * kRowsPerPage + row;
            const QByteArray y = QByteArray::number(744 - 17 * row);
            const QByteArray cells[] = {
                "Brass hinge " + QByteArray::number(n + 1), "8302", "2", "45.00", "18", "90.00"};
            for (int k = 0; k < 6; ++k)
                content += "BT /F1 9 Tf 1 0 0 1 " + QByteArray::number(columns[k]) + " " + y + " Tm (" + cells[k] +
                           ") Tj ET\n";
        }
        contents.append(content);
    }
    const QByteArray total = QByteArray::number(pages * kRowsPerPage * 90) + ".00";
    contents.last() += "BT /F1 10 Tf 1 0 0 1 370 40 Tm (Taxable value) Tj 1 0 0 1 500 40 Tm (" + total + ") Tj ET\n";
    return benchpdf::pdfOfPages(contents);
}

long _peakKb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

const QByteArray &_pdf(int which)
{
    // Each made when first asked for: a run of one benchmark holds only its own file.
    if (which == 5000) {
        static const QByteArray statement5000 = _statementPdf(5000);
        return statement5000;
    }
    if (which == 50) {
        static const QByteArray statement50 = _statementPdf(50);
        return statement50;
    }
    static const QByteArray bill = _billPdf();
    return bill;
}

// The file's words through readPdfText: 5,000 or 50 statement pages, or (0) the bill. The reading program is
// started before the clock runs, as a program that has read a file before has it.
void BM_ReadPdfText(benchmark::State &state)
{
    const QByteArray &pdf = _pdf(int(state.range(0)));
    readPdfText(_pdf(0));
    qsizetype words = 0;
    qint64 readerPeak = 0;
    for (auto _ : state) {
        const PdfTextRead read = readPdfText(pdf);
        words = 0;
        for (const QList<PositionedWord> &page : read.wordsByPage)
            words += page.size();
        readerPeak = std::max(readerPeak, read.readerPeakMemory);
        benchmark::DoNotOptimize(read);
    }
    state.counters["bytes"] = double(pdf.size());
    state.counters["words"] = double(words);
    state.counters["reading_peak_mb"] = double(readerPeak) / (1024 * 1024);
    if (state.range(0) > 0 && words != state.range(0) * kRowsPerPage * 6)
        state.SkipWithError("not every word was read");
}

// The same file's word boxes through poppler's pdftotext -bbox, written to a temporary file each time as a
// reader would be given it (process start included).
void BM_PdftotextBbox(benchmark::State &state)
{
    const QByteArray &pdf = _pdf(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
            state.SkipWithError("could not write the file");
            return;
        }
        file.close();
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("pdftotext failed or is not installed");
            return;
        }
        benchmark::DoNotOptimize(process.readAllStandardOutput());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The one-page bill read by a reading program started for it: the first read of a program's life.
void BM_FirstReadPdfText(benchmark::State &state)
{
    const QByteArray &pdf = _pdf(0);
    for (auto _ : state) {
        state.PauseTiming();
        setReadingProgram({}); // ends the reading program: the read starts it again
        state.ResumeTiming();
        benchmark::DoNotOptimize(readPdfText(pdf));
    }
}

// The same read with Poppler run in the reading thread itself, as before reads had a process of their own: the
// difference is what the process costs.
void BM_ReadPdfTextInThisProcess(benchmark::State &state)
{
    setReadsInThisProcess(true);
    BM_ReadPdfText(state);
    setReadsInThisProcess(false);
}

// A 5,000-page bill of 200,000 item lines captured as the bill capture screen reads it (readBill): the program's
// peak memory, which keeps the words and the captured bill (the reading process's is BM_ReadPdfText's).
void BM_CaptureLongBill(benchmark::State &state)
{
    const QByteArray pdf = _longBillPdf(int(state.range(0)));
    qsizetype lines = 0;
    for (auto _ : state) {
        const BillRead read = readBill(ImportFile{pdf, QStringLiteral("bill.pdf")});
        lines = qsizetype(read.bill.lines.size());
        benchmark::DoNotOptimize(read);
    }
    state.counters["lines"] = double(lines);
    state.counters["peak_mb"] = double(_peakKb(RUSAGE_SELF)) / 1024;
}

// The same bill's pages read and dropped as they come (readPdfPages): the read's share of the capture.
void BM_ReadLongBill(benchmark::State &state)
{
    const QByteArray pdf = _longBillPdf(int(state.range(0)));
    readPdfText(_pdf(0));
    qsizetype words = 0;
    for (auto _ : state) {
        words = 0;
        const PdfTextRead read = readPdfPages(pdf, [&words](QList<PositionedWord> &&page) { words += page.size(); });
        state.counters["reading_peak_mb"] = double(read.readerPeakMemory) / (1024 * 1024);
    }
    state.counters["words"] = double(words);
}

BENCHMARK(BM_ReadLongBill)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CaptureLongBill)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReadPdfText)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PdftotextBbox)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReadPdfText)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ReadPdfTextInThisProcess)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_PdftotextBbox)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_ReadPdfText)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_FirstReadPdfText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ReadPdfTextInThisProcess)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_PdftotextBbox)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace pdf_text_bench
