// Reading a 50,000-row bank statement workbook and the same rows as CSV through readTableBytes, against
// python3-openpyxl in read-only mode on the same workbook, printed side by side; the ratio compares the
// median of the same number of runs on both sides. The files are written
// once per run by a Python script (openpyxl for the workbook, the csv module for the text) in a temporary
// folder. Not part of the test suite: run build/bin/import_read_bench by hand.
#include "core/import/tables/table_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace import_read_bench {

constexpr int kRows = 50000;

// Writes statement.xlsx and statement.csv (argv[1] is the folder, argv[2] the row count), or times
// openpyxl reading the workbook (argv[1] "time", argv[2] the workbook, argv[3] the repetitions).
const char *const kPythonScript = R"PY(
import csv, datetime, io, os, random, sys, time

def generate(folder, count):
    import openpyxl
    rnd = random.Random(20240401)
    payees = ["SHARMA TRADERS", "ACME INDUSTRIES PVT LTD", "GUPTA & SONS", "SWIGGY", "BESCOM", "AMAZON PAY",
              "RELIANCE JIO", "HDFC CREDIT CARD", "KIRAN KIRANA STORE", "INDIAN OIL"]
    header = ["Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"]
    rows = []
    balance = 250000.0
    day = datetime.datetime(2023, 4, 1)
    for i in range(count):
        day += datetime.timedelta(minutes=rnd.randint(5, 600))
        payee = rnd.choice(payees)
        ref = "%012d" % rnd.randrange(10 ** 11, 10 ** 12)
        amount = round(rnd.uniform(10, 50000), 2)
        credit = rnd.random() < 0.35
        balance = round(balance + amount if credit else balance - amount, 2)
        mode = rnd.choice(["UPI", "NEFT", "IMPS", "POS"])
        narration = "%s/%s/%s/%s/%d" % (mode, "CR" if credit else "DR", ref, payee, i)
        rows.append([day.replace(hour=0, minute=0), narration, ref, day.date(),
                     None if credit else amount, amount if credit else None, balance])
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Statement")
    ws.append(header)
    for row in rows:
        ws.append(row)
    wb.save(os.path.join(folder, "statement.xlsx"))
    with open(os.path.join(folder, "statement.csv"), "w", newline="", encoding="utf-8") as f:
        out = csv.writer(f)
        out.writerow(header)
        for r in rows:
            out.writerow([r[0].strftime("%d/%m/%Y"), r[1], r[2], r[3].strftime("%d/%m/%Y"),
                          "" if r[4] is None else "%.2f" % r[4], "" if r[5] is None else "%.2f" % r[5],
                          "%.2f" % r[6]])

def time_openpyxl(path, repetitions):
    import openpyxl, statistics
    times = []
    cells = 0
    for i in range(repetitions + 1):
        start = time.perf_counter()
        with open(path, "rb") as f:
            data = io.BytesIO(f.read())
        wb = openpyxl.load_workbook(data, read_only=True)
        sheets = []
        for ws in wb.worksheets:
            sheets.append([list(row) for row in ws.iter_rows(values_only=True)])
        wb.close()
        elapsed = time.perf_counter() - start
        cells = sum(len(r) for s in sheets for r in s)
        if i > 0:  # the first run warms the caches, as it does on our side
            times.append(elapsed)
    print("%.6f %d %s" % (statistics.median(times), cells, openpyxl.__version__))

if sys.argv[1] == "time":
    time_openpyxl(sys.argv[2], int(sys.argv[3]))
else:
    generate(sys.argv[1], int(sys.argv[2]))
)PY";

QString g_python;
QString g_script;
QString g_xlsxPath;
QString g_csvPath;

// The first Python 3 that has openpyxl: the system one first, since a user's own may lack it.
QString findPython()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

QByteArray runPython(const QStringList &arguments)
{
    QProcess python;
    python.start(g_python, QStringList{g_script} + arguments);
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "python failed: %s\n", python.readAllStandardError().constData());
        std::exit(1);
    }
    return python.readAllStandardOutput();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

void readAndCount(benchmark::State &state, const QString &path, const QString &name)
{
    qsizetype cells = 0;
    for (auto _ : state) {
        const QList<TableSheet> sheets = readTableBytes(readFile(path), name);
        cells = 0;
        for (const TableSheet &sheet : sheets) {
            for (const QStringList &row : sheet.rows)
                cells += row.size();
        }
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = double(cells);
}

void BM_ReadXlsx(benchmark::State &state)
{
    readAndCount(state, g_xlsxPath, QStringLiteral("statement.xlsx"));
}

void BM_ReadCsv(benchmark::State &state)
{
    readAndCount(state, g_csvPath, QStringLiteral("statement.csv"));
}

constexpr int kRuns = 7;

double medianMillis(const QString &path, const QString &name)
{
    std::vector<double> times;
    for (int i = 0; i <= kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const QList<TableSheet> sheets = readTableBytes(readFile(path), name);
        benchmark::DoNotOptimize(sheets.size());
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        if (i > 0)
            times.push_back(elapsed.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The console output as usual, and each benchmark's real time per iteration kept for the comparison.
class KeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration)
                millis[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> millis;
};

} // namespace import_read_bench

int main(int argc, char **argv)
{
    using namespace import_read_bench;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    g_python = findPython();
    if (g_python.isEmpty()) {
        std::fprintf(stderr, "python3 with openpyxl is needed (Debian: apt install python3-openpyxl)\n");
        return 1;
    }
    QTemporaryDir folder;
    g_script = folder.filePath(QStringLiteral("import_bench.py"));
    QFile script(g_script);
    if (!script.open(QIODevice::WriteOnly) || script.write(kPythonScript) < 0)
        return 1;
    script.close();
    g_xlsxPath = folder.filePath(QStringLiteral("statement.xlsx"));
    g_csvPath = folder.filePath(QStringLiteral("statement.csv"));
    std::printf("Writing %d rows with openpyxl...\n", kRows);
    runPython({folder.path(), QString::number(kRows)});
    const qint64 xlsxSize = QFile(g_xlsxPath).size();
    const qint64 csvSize = QFile(g_csvPath).size();

    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (reporter.millis["BM_ReadXlsx"] <= 0 || reporter.millis["BM_ReadCsv"] <= 0) // filtered out
        return 0;

    // The comparison takes the same statistic on both sides: the median of kRuns wall times after one
    // warming run, each from reading the file's bytes to having every row of every sheet in memory.
    std::printf("Timing both readers (median of %d runs after one warming run)...\n", kRuns);
    const QList<QByteArray> fields =
        runPython({QStringLiteral("time"), g_xlsxPath, QString::number(kRuns)}).trimmed().split(' ');
    const double openpyxlMs = fields.value(0).toDouble() * 1000.0;
    const double xlsxMs = medianMillis(g_xlsxPath, QStringLiteral("statement.xlsx"));
    const double csvMs = medianMillis(g_csvPath, QStringLiteral("statement.csv"));

    std::printf("\n%d rows x 7 columns (%s cells as read by openpyxl); workbook %lld KiB, CSV %lld KiB\n", kRows,
                fields.value(1).constData(), xlsxSize / 1024, csvSize / 1024);
    std::printf("%-38s %12s %14s\n", "reader", "time (ms)", "vs openpyxl");
    std::printf("%-38s %12.1f %13.1fx\n", "readTableBytes, XLSX", xlsxMs, openpyxlMs / xlsxMs);
    std::printf("%-38s %12.1f %13.1fx\n", "readTableBytes, CSV (same rows)", csvMs, openpyxlMs / csvMs);
    std::printf("%-38s %12.1f %13.1fx\n",
                qPrintable(QStringLiteral("openpyxl %1 read-only, XLSX").arg(QString::fromLatin1(fields.value(2)))),
                openpyxlMs, 1.0);
    return 0;
}
