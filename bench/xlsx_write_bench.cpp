// Saving a register-like workbook of 100,000 rows × 8 cells, beside python3-openpyxl writing the same rows in
// write-only mode. The openpyxl figure is the time its own script measures around appending and saving (the
// interpreter's start-up is left out) and is reported as manual time.
#include "core/export/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace xlsx_write_bench {

constexpr int _rowCount = 100000;

// Scales to hundredths, rounds halves away from zero and scales back: 0.9675 becomes 96.75, then
// 97, then 0.97.
double _r2(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// Every cell follows from the row index alone, so each run builds the same rows. The formulas are
// repeated in _openpyxlScript, so a change here needs the same change there or the two benchmarks
// stop writing the same data. For i = 30 the row is 03-02-2024, INV-31, Party 30 & Sons, taxable
// 308.00, tax 27.72 twice and total 363.44.
Workbook _registerWorkbook(int rowCount)
{
    Workbook workbook;
    Sheet &sheet = workbook.addSheet(QStringLiteral("Sales register"), {12, 14, 30, 18, 14, 12, 12, 14});
    sheet.add({t("Date", true), t("Invoice", true), t("Party", true), t("GSTIN", true), t("Taxable", true),
               t("CGST", true), t("SGST", true), t("Total", true)});
    for (int i = 0; i < rowCount; ++i) {
        // Runs from 0.5 to 10240.25 and starts again every 1000 rows.
        const double taxable = (i % 1000) * 10.25 + 0.5;
        const double tax = _r2(taxable * 0.09);
        // The day stays within 1 to 28, so the date exists in every month; the month moves on
        // every 28 rows. The ampersand in the party name has to be escaped in the sheet's XML.
        sheet.add({t(QStringLiteral("%1-%2-2024")
                         .arg(1 + i % 28, 2, 10, QChar(u'0'))
                         .arg(1 + (i / 28) % 12, 2, 10, QChar(u'0'))),
                   t(QStringLiteral("INV-%1").arg(i + 1)), t(QStringLiteral("Party %1 & Sons").arg(i % 500)),
                   t(QStringLiteral("27ABCDE%1F1Z5").arg(i % 10000, 4, 10, QChar(u'0'))), n(taxable), n(tax), n(tax),
                   n(_r2(taxable + 2 * tax))});
    }
    return workbook;
}

// Takes the row count and output path as arguments. The elapsed seconds must stay the only thing
// printed, since BM_OpenpyxlWriteOnly parses the whole standard output as one number.
constexpr auto _openpyxlScript = R"PY(
import sys, time
from openpyxl import Workbook
rows, path = int(sys.argv[1]), sys.argv[2]
start = time.perf_counter()
wb = Workbook(write_only=True)
ws = wb.create_sheet("Sales register")
for i, w in enumerate([12, 14, 30, 18, 14, 12, 12, 14]):
    ws.column_dimensions[chr(65 + i)].width = w
ws.freeze_panes = "A2"
ws.append(["Date", "Invoice", "Party", "GSTIN", "Taxable", "CGST", "SGST", "Total"])
for i in range(rows):
    taxable = (i % 1000) * 10.25 + 0.5
    tax = round(taxable * 0.09, 2)
    ws.append(["%02d-%02d-2024" % (1 + i % 28, 1 + (i // 28) % 12), "INV-%d" % (i + 1),
               "Party %d & Sons" % (i % 500), "27ABCDE%04dF1Z5" % (i % 10000), taxable, tax, tax,
               round(taxable + 2 * tax, 2)])
wb.save(path)
print(time.perf_counter() - start)
)PY";

// The first python3 that can import openpyxl: the one on the PATH, else the system's.
QString _pythonWithOpenpyxl()
{
    QStringList candidates{QStandardPaths::findExecutable(QStringLiteral("python3")),
                           QStringLiteral("/usr/bin/python3")};
    for (const QString &python : candidates) {
        if (python.isEmpty() || !QFile::exists(python))
            continue;
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // A python that fails to start or hangs for a minute fails the wait, and a crashed one
        // fails the exit status; a missing module shows in the exit code.
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return {};
}

void BM_XlsxSave(benchmark::State &state)
{
    // Built before the loop, so only save() is timed.
    Workbook workbook = _registerWorkbook(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray file = workbook.save();
        bytes = file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    state.counters["file_bytes"] = double(bytes);
    // The rate multiplies the cells of one save by the iterations and divides by the elapsed time:
    // 100,000 rows give 800,000 cells, so a 400 ms save reads as 2,000,000 per second. The header
    // row is not counted.
    state.counters["cells_per_s"] =
        benchmark::Counter(double(state.range(0)) * 8, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_XlsxSave)->Arg(_rowCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// Building the rows and saving them: the same work the openpyxl script does.
void BM_XlsxBuildAndSave(benchmark::State &state)
{
    for (auto _ : state) {
        Workbook workbook = _registerWorkbook(int(state.range(0)));
        const QByteArray file = workbook.save();
        benchmark::DoNotOptimize(file.constData());
    }
}
BENCHMARK(BM_XlsxBuildAndSave)->Arg(_rowCount)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenpyxlWriteOnly(benchmark::State &state)
{
    const QString python = _pythonWithOpenpyxl();
    if (python.isEmpty()) {
        state.SkipWithError("no python3 with openpyxl");
        return;
    }
    // Holds the script and the workbook, and deletes both when the function returns, so the file
    // size has to be read before then.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("write_only.py"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(_openpyxlScript) < 0) {
        state.SkipWithError("cannot write the script");
        return;
    }
    // Flushes the buffered script to disk before python reads it.
    file.close();
    for (auto _ : state) {
        QProcess process;
        process.start(python, {script, QString::number(state.range(0)), dir.filePath(QStringLiteral("out.xlsx"))});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError(process.readAllStandardError().constData());
            return;
        }
        // Google Benchmark expects seconds here, which is what the script prints.
        state.SetIterationTime(process.readAllStandardOutput().trimmed().toDouble());
    }
    state.counters["file_bytes"] = double(QFile(dir.filePath(QStringLiteral("out.xlsx"))).size());
}
BENCHMARK(BM_OpenpyxlWriteOnly)->Arg(_rowCount)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace xlsx_write_bench
