// The trial balance PDF of a 200-account chart (plain and grouped) and the balance sheet PDF of the same
// accounts, drawn from figures already read: milliseconds per page, beside the bare PDF writer drawing the same
// cells as one text block per row (the floor any table layout stands on).
#include "bench_app.h"
#include "core/format/printed_numbers.h"
#include "core/printing/flow_layout.h"
#include "services/export/statement_pdf.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace statement_pdf_bench {

// Made-up account figures are rendered to PDF in memory, and the time per page is set beside a
// bare QPdfWriter loop over the same rows. The figures depend only on the account index, so every
// run draws identical content. The two renderer benchmarks count pages in the finished bytes,
// while the bare loop counts its own page breaks; all three report through the same counters. Each
// one calls _app first, because Qt needs a QGuiApplication before it can draw text with fonts.
QGuiApplication &_app()
{
    return benchApplication<QGuiApplication>("statement_pdf_bench");
}

std::vector<TrialBalanceRow> _rows(int accounts)
{
    static const AccountType types[] = {AccountType::asset, AccountType::liability, AccountType::equity,
                                        AccountType::income, AccountType::expense};
    static const char *groups[] = {"Current Assets", "Current Liabilities", "Capital", "Direct Incomes",
                                   "Indirect Expenses"};
    std::vector<TrialBalanceRow> rows;
    for (int i = 0; i < accounts; ++i) {
        TrialBalanceRow r;
        r.accountId = i + 1;
        r.code = QString::number(1000 + i);
        r.name = QStringLiteral("Account number %1 of the chart").arg(i);
        r.type = types[i % 5];
        // The remainders by 5 and by 7 together give 35 different groups, so 200 accounts put five
        // or six in each. Index 35 is the first to return to the group of index 0.
        r.groupName = QString::fromLatin1(groups[i % 5]) + QString::number(i % 7);
        r.debit = 1234.5 * (i + 1);
        // Only every third account has a credit: index 3 gets a debit of 4938 and a credit of
        // 1368.75, index 4 a debit alone.
        r.credit = i % 3 ? 0 : 456.25 * i;
        rows.push_back(r);
    }
    return rows;
}

BalanceSheet _sheet(const std::vector<TrialBalanceRow> &rows)
{
    BalanceSheet s;
    for (const TrialBalanceRow &r : rows) {
        // The amount is debit minus credit whatever the type, so index 3 gives 3569.25. Income and
        // expense rows match no branch below and are dropped, which leaves 120 of 200 accounts, 40
        // in each list.
        const PlRow row{r.accountId, r.name, r.groupName, r.debit - r.credit};
        if (r.type == AccountType::asset)
            s.assets.push_back(row);
        else if (r.type == AccountType::liability)
            s.liabilities.push_back(row);
        else if (r.type == AccountType::equity)
            s.equity.push_back(row);
    }
    return s;
}

int _pages(const QByteArray &pdf)
{
    // The lookahead rejects "/Type /Pages", the page tree node, which would otherwise be counted
    // as a page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

// With STATEMENT_PDF_DIR set, each benchmark's last file is written there (name.pdf), to look at or compare.
void _keep(const char *name, const QByteArray &pdf)
{
    const QString dir = qEnvironmentVariable("STATEMENT_PDF_DIR");
    if (dir.isEmpty())
        return;
    // The directory must already exist, since QFile does not create it; if the file cannot be
    // opened, nothing is written and the benchmark carries on.
    QFile file(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".pdf"));
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

void _report(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    // The rate flag divides by the elapsed seconds and the invert flag flips the result. Ten
    // iterations of 4 pages in 2 s give 0.04 / 2 = 0.02, inverted to 50 ms per page. The floor of
    // 1 keeps a count of zero pages from making the value zero.
    state.counters["ms_per_page"] = benchmark::Counter(
        double(state.iterations()) * std::max(1, pages) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TrialBalancePdf(benchmark::State &state)
{
    _app();
    const auto rows = _rows(int(state.range(0)));
    const bool grouped = state.range(1) != 0;
    int pages = 0;
    // Lives outside the loop so that the last rendering is still there to be kept afterwards.
    QByteArray pdf;
    for (auto _ : state) {
        pdf = renderTrialBalancePdf(QDate(2025, 3, 31), "Sharma Traders", {}, grouped, rows);
        pages = _pages(pdf);
        benchmark::DoNotOptimize(pdf.data());
    }
    _keep(grouped ? "trial_balance_grouped" : "trial_balance", pdf);
    _report(state, pages);
}
// The product yields two runs, 200 accounts plain and 200 grouped; the second argument is read as
// range(1).
BENCHMARK(BM_TrialBalancePdf)->ArgsProduct({{200}, {0, 1}})->ArgNames({"accounts", "grouped"})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BalanceSheetPdf(benchmark::State &state)
{
    _app();
    const BalanceSheet sheet = _sheet(_rows(int(state.range(0))));
    int pages = 0;
    QByteArray pdf;
    for (auto _ : state) {
        pdf = renderBalanceSheetPdf(QDate(2025, 3, 31), sheet, "Sharma Traders", {});
        pages = _pages(pdf);
        benchmark::DoNotOptimize(pdf.data());
    }
    _keep("balance_sheet", pdf);
    _report(state, pages);
}
BENCHMARK(BM_BalanceSheetPdf)->Arg(200)->ArgName("accounts")->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same rows written straight with QPdfWriter, one line of text each, 60 rows a page.
void BM_PlainPdfWriter(benchmark::State &state)
{
    _app();
    const auto rows = _rows(int(state.range(0)));
    int pages = 0;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block ends the painter and then the writer, which completes the document
            // in the buffer before bytes is used below.
            QPdfWriter writer(&buffer);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // At 72 dots per inch one painter unit is one point, so the 13-unit row step matches
            // the 9-point font.
            writer.setResolution(72);
            QPainter painter(&writer);
            painter.setFont(QFont(QStringLiteral("Nimbus Sans"), 9));
            int y = 40;
            pages = 1;
            for (const TrialBalanceRow &r : rows) {
                // Checked before drawing, so a new page is started only when a row is waiting for
                // it. Rows run from y = 40 to 794, which is 59 to a page, and 200 rows take 4
                // pages.
                if (y > 800) {
                    writer.newPage();
                    y = 40;
                    ++pages;
                }
                painter.drawText(28, y, r.code + QLatin1Char(' ') + r.name + QLatin1Char(' ') +
                                            amountText(r.debit) + QLatin1Char(' ') + amountText(r.credit));
                y += 13;
            }
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    _report(state, pages);
}
BENCHMARK(BM_PlainPdfWriter)->Arg(200)->ArgName("accounts")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace statement_pdf_bench
