// Reading the text of a 5,000-page PDF (a bank statement's 40 lines a page, each cell its own text object in
// Helvetica, Flate-compressed pages: about 5.8 MB) through readPdfText, beside poppler's pdftotext -layout on
// the same file. Not part of the test suite: run build/bin/pdf_text_bench by hand.
#include "core/import/pdf_text.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <chrono>

namespace pdf_text_bench {

constexpr int kPages = 5000;
constexpr int kRowsPerPage = 40;

QByteArray _compressed(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

// The statement: a page tree over the pages, a classic cross-reference table.
QByteArray _statementPdf()
{
    QList<QByteArray> objects;
    const auto add = [&](const QByteArray &body) {
        objects.append(body);
        return int(objects.size());
    };
    const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const int tree = add({});
    QByteArray kids;
    for (int page = 0; page < kPages; ++page) {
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
        const QByteArray packed = _compressed(content);
        const int stream = add("<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                               packed + "\nendstream");
        kids += QByteArray::number(add("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /Contents " +
                                       QByteArray::number(stream) + " 0 R >>")) +
                " 0 R ";
    }
    objects[tree - 1] = "<< /Type /Pages /Count " + QByteArray::number(kPages) + " /Resources << /Font << /F1 " +
                        QByteArray::number(font) + " 0 R >> >> /Kids [" + kids + "] >>";
    const int root = add("<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root " + QByteArray::number(root) +
           " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

const QByteArray &_pdf()
{
    static const QByteArray pdf = _statementPdf();
    return pdf;
}

void BM_ReadPdfText5000Pages(benchmark::State &state)
{
    qsizetype words = 0;
    for (auto _ : state) {
        const PdfTextRead read = readPdfText(_pdf());
        words = 0;
        for (const QList<PositionedWord> &page : read.wordsByPage)
            words += page.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["bytes"] = double(_pdf().size());
    state.counters["words"] = double(words);
    if (words != qsizetype(kPages) * kRowsPerPage * 6)
        state.SkipWithError("not every word was read");
}

// The plainest tool for the same file: poppler's pdftotext with its layout (process start included).
void BM_Pdftotext5000Pages(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(_pdf()) != _pdf().size()) {
        state.SkipWithError("could not write the file");
        return;
    }
    file.close();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("pdftotext failed or is not installed");
            return;
        }
        benchmark::DoNotOptimize(process.readAllStandardOutput());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_ReadPdfText5000Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Pdftotext5000Pages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace pdf_text_bench
