// The bill capture of the purchase form over a long bill, offscreen, in the program's look, on a company window's
// navigator as the purchase form opens it:
// - BM_OpenCaptureScreen/<rows>: a reader that hands over a bill of that many item rows made in memory (5 as the
//   screen's own cost, 200,000 as a 5,000-page bill has); from the read's end to the review screen shown and
//   painted (`show_ms`), the longest frozen frame from the capture's start until then (`longest_frame_ms`), the
//   resident memory the open screen holds (`held_mb`) and the peak meanwhile (`peak_growth_mb`), "Clear all" from
//   the click to the rows painted again (`toggle_ms`), and the screen closed until it is gone (`close_ms`).
// - BM_CaptureLongPdf/<pages>: a bill PDF of that many pages of 84 item rows through the program's own reader:
//   from the capture to the screen painted (`total_ms`), the read's share (`read_ms`, the reading process and the
//   parse), the read's end to the screen painted (`show_ms`) and the longest frame throughout.
// - BM_CancelLongPdf/<pages>: the same read, with Cancel clicked at moments spread over it: from each click to
//   the caller's answer with the caller back on top (`cancel_max_ms`) and to the read's thread ended
//   (`read_end_max_ms`); `missed` counts clicks that came after the screen had opened.
// Not part of the test suite: run build/bin/bill_capture_bench by hand (an optimised tree, docs/testing.md).
#include "bench_app.h"
#include "bench_bill_rows.h"
#include "bench_look.h"
#include "bench_pdf.h"
#include "bench_window.h"
#include "frame_probe.h"
#include "paint_watch.h"
#include "process_memory.h"
#include "app/navigator.h"
#include "features/vouchers/bill_capture_screen.h"
#include "services/import/import_files.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace bill_capture_bench {

using namespace benchbill;

QApplication &_app()
{
    return programLookApplication("bill_capture_bench");
}

// A read bill of `rows` item rows, every fiftieth one whose figures do not check, with the text read from it.
CapturedBill _bill(int rows)
{
    CapturedBill bill;
    bill.invoiceNo = {QStringLiteral("MH/1101"), Confidence::high};
    bill.date = {QDate(2025, 3, 12), Confidence::high};
    bill.supplierName = {QStringLiteral("Mehta Hardware Mart"), Confidence::high};
    bill.gstin = {QStringLiteral("24AATFR7712G1ZX"), Confidence::high};
    QString text = QStringLiteral("TAX INVOICE\nMehta Hardware Mart\nInvoice No: MH/1101  Date: 12/03/2025\n");
    double taxable = 0;
    for (int n = 0; n < rows; ++n) {
        CapturedLine line = billRow(n);
        line.figuresAgree = n % 50 != 49;
        taxable += line.qty * line.rate;
        text += QString::number(n + 1) + QLatin1Char(' ') + line.description + QStringLiteral(" 8302 ") +
                QString::number(line.qty) + QLatin1Char(' ') + line.unit + QLatin1Char(' ') +
                QString::number(line.rate, 'f', 2) + QLatin1Char(' ') + QString::number(line.gstRate) +
                QLatin1Char(' ') + QString::number(line.qty * line.rate, 'f', 2) + QLatin1Char('\n');
        bill.lines.push_back(line);
    }
    bill.taxable = {std::round(taxable * 100) / 100, Confidence::high};
    bill.rawText = text;
    return bill;
}

// A bill PDF of `pages` pages of 84 item rows (#, description, HSN, quantity, unit, rate, GST %, amount) under
// the table's heading, the seller and the number on the first page, the totals on a page of their own.
QByteArray _billPdf(int pages)
{
    constexpr int rowsPerPage = 84;
    const char *headings[] = {"#", "Description", "HSN", "Qty", "Unit", "Rate", "GST %", "Amount"};
    const int columns[] = {30, 55, 300, 345, 380, 420, 475, 520};
    const auto cell = [](int x, int y, const QByteArray &text) {
        return "BT /F1 7 Tf 1 0 0 1 " + QByteArray::number(x) + " " + QByteArray::number(y) + " Tm (" + text +
               ") Tj ET\n";
    };
    QList<QByteArray> contents;
    qint64 taxablePaise = 0;
    qint64 taxPaise = 0;
    for (int page = 0; page < pages; ++page) {
        QByteArray content;
        if (page == 0)
            content += "BT /F1 14 Tf 1 0 0 1 30 815 Tm (Mehta Hardware Mart) Tj ET\n" +
                       cell(30, 803, "GSTIN 24AATFR7712G1ZX   TAX INVOICE   Invoice No: MH/1101   Date: 12/03/2025");
        for (int k = 0; k < 8; ++k)
            content += cell(columns[k], 790, headings[k]);
        for (int row = 0; row < rowsPerPage; ++row) {
            const int n = page * rowsPerPage + row;
            const int k = n % kItemKinds;
            const int qty = n % 7 + 1;
            const qint64 amount = qint64(qty) * kRatePaise[k];
            taxablePaise += amount;
            taxPaise += (amount * kGst[k] + 50) / 100;
            const int y = 779 - 9 * row;
            const QByteArray cells[] = {QByteArray::number(n + 1),
                                        QByteArray(kItems[k]).left(40) + " lot " + QByteArray::number(n / 10 + 1),
                                        "8302",
                                        QByteArray::number(qty),
                                        kUnits[k],
                                        QByteArray::number(kRatePaise[k] / 100.0, 'f', 2),
                                        QByteArray::number(kGst[k]),
                                        QByteArray::number(amount / 100.0, 'f', 2)};
            for (int c = 0; c < 8; ++c)
                content += cell(columns[c], y, cells[c]);
        }
        contents.append(content);
    }
    const auto money = [](qint64 paise) { return QByteArray::number(paise / 100.0, 'f', 2); };
    contents.append(cell(380, 760, "Taxable value") + cell(500, 760, money(taxablePaise)) + cell(380, 748, "IGST") +
                    cell(500, 748, money(taxPaise)) + cell(380, 736, "Grand Total") +
                    cell(500, 736, money(taxablePaise + taxPaise)));
    return benchpdf::pdfOfPages(contents);
}

// A company window whose navigator holds a caller page, as the purchase form stands when it asks for a bill.
struct CaptureWindow
{
    CaptureWindow() : bench(dir.filePath(QStringLiteral("books.sqlite")))
    {
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new QStackedWidget(&window);
        layout->addWidget(stack);
        nav = std::make_unique<Navigator>(bench.scope, stack);
        stack->addWidget(new QWidget);
        caller = new QWidget;
        nav->push(caller);
        window.resize(1366, 768);
        window.show();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    BenchWindow bench;
    QWidget window;
    std::unique_ptr<Navigator> nav;
    QWidget *caller = nullptr;
};

double _ms(qint64 ns)
{
    return double(ns) / 1e6;
}

void BM_OpenCaptureScreen(benchmark::State &state)
{
    _app();
    const auto bill = std::make_shared<const CapturedBill>(_bill(int(state.range(0))));
    for (auto _ : state) {
        CaptureWindow w;
        const PickedFile picked{w.dir.filePath(QStringLiteral("bill.pdf")), QStringLiteral("bill.pdf"), {}, 1 << 20};
        QElapsedTimer clock;
        std::atomic<qint64> readEnded{0};
        FileBillCapture capture(
            *w.nav, [&](QWidget *, const QString &) { return std::optional<PickedFile>(picked); }, {},
            [&](const PickedFile &, const BillReadContext &) {
                BillRead read{*bill, std::nullopt};
                readEnded = clock.nsecsElapsed();
                return read;
            });
        const double before = processCurrentMb();
        resetProcessPeak();
        const double peakBefore = processPeakMb();
        PaintWatch<BillCaptureScreen> painted(clock);
        clock.start();
        FrameProbe probe;
        auto answer = capture.capture(w.caller, {});
        const double longest = probe.runUntil([&] { return painted.at > 0; });
        const qint64 shown = painted.at;
        state.counters["show_ms"] = _ms(shown - readEnded);
        state.counters["longest_frame_ms"] = longest;
        state.counters["held_mb"] = processCurrentMb() - before;
        state.counters["peak_growth_mb"] = processPeakMb() - peakBefore;

        QPointer<QWidget> screen = w.nav->top();
        auto *toggle = screen->findChild<QPushButton *>(QStringLiteral("billCaptureToggleLines"));
        painted.arm();
        qint64 start = clock.nsecsElapsed();
        toggle->click();
        probe.runUntil([&] { return painted.at > 0; });
        state.counters["toggle_ms"] = _ms(painted.at - start);

        start = clock.nsecsElapsed();
        w.nav->close(screen);
        probe.runUntil([&] { return screen.isNull() && answer.isFinished(); });
        state.counters["close_ms"] = _ms(clock.nsecsElapsed() - start);
        state.SetIterationTime(_ms(shown) / 1e3);
    }
    state.counters["rows"] = double(bill->lines.size());
}

// The PDF written where the capture reads it.
struct PdfOnDisk
{
    explicit PdfOnDisk(int pages)
    {
        QFile out(dir.filePath(QStringLiteral("bill.pdf")));
        out.open(QIODevice::WriteOnly);
        out.write(_billPdf(pages));
        out.close();
        picked = *pickFileAtPath(out.fileName());
    }
    QTemporaryDir dir;
    PickedFile picked;
};

void BM_CaptureLongPdf(benchmark::State &state)
{
    _app();
    const PdfOnDisk pdf(int(state.range(0)));
    for (auto _ : state) {
        CaptureWindow w;
        QElapsedTimer clock;
        std::atomic<qint64> readEnded{0};
        std::atomic<qsizetype> rows{0};
        FileBillCapture capture(
            *w.nav, [&](QWidget *, const QString &) { return std::optional<PickedFile>(pdf.picked); }, {},
            [&](const PickedFile &f, const BillReadContext &c) {
                BillRead read = readBillFile(f, c);
                rows = qsizetype(read.bill.lines.size());
                readEnded = clock.nsecsElapsed();
                return read;
            });
        PaintWatch<BillCaptureScreen> painted(clock);
        clock.start();
        FrameProbe probe;
        auto answer = capture.capture(w.caller, {});
        const double longest = probe.runUntil([&] { return painted.at > 0; });
        state.counters["total_ms"] = _ms(painted.at);
        state.counters["read_ms"] = _ms(readEnded);
        state.counters["show_ms"] = _ms(painted.at - readEnded);
        state.counters["longest_frame_ms"] = longest;
        state.counters["rows"] = double(rows);
        state.SetIterationTime(_ms(painted.at) / 1e3);
        QPointer<QWidget> screen = w.nav->top();
        w.nav->close(screen);
        probe.runUntil([&] { return screen.isNull() && answer.isFinished(); });
    }
}

void BM_CancelLongPdf(benchmark::State &state)
{
    _app();
    const PdfOnDisk pdf(int(state.range(0)));
    const auto chooser = [&](QWidget *, const QString &) { return std::optional<PickedFile>(pdf.picked); };
    // How long the read takes uncancelled, to spread the clicks over.
    QElapsedTimer whole;
    whole.start();
    readBillFile(pdf.picked, {});
    const qint64 readNs = whole.nsecsElapsed();
    for (auto _ : state) {
        double cancelMax = 0;
        double endMax = 0;
        int missed = 0;
        for (int tenth = 1; tenth <= 10; ++tenth) {
            CaptureWindow w;
            FileBillCapture capture(*w.nav, chooser);
            QElapsedTimer clock;
            clock.start();
            FrameProbe probe;
            auto answer = capture.capture(w.caller, {});
            const qint64 due = readNs * tenth / 11;
            probe.runUntil([&] { return clock.nsecsElapsed() >= due; });
            auto *cancel = w.nav->top()->findChild<QPushButton *>(QStringLiteral("cancelReadingButton"));
            if (!cancel) {
                ++missed;
                w.nav->close(w.nav->top());
                probe.runUntil([&] { return answer.isFinished(); });
                continue;
            }
            const qint64 click = clock.nsecsElapsed();
            cancel->click();
            probe.runUntil([&] { return answer.isFinished() && w.nav->top() == w.caller; });
            cancelMax = std::max(cancelMax, _ms(clock.nsecsElapsed() - click));
            QThreadPool::globalInstance()->waitForDone();
            endMax = std::max(endMax, _ms(clock.nsecsElapsed() - click));
        }
        state.counters["cancel_max_ms"] = cancelMax;
        state.counters["read_end_max_ms"] = endMax;
        state.counters["missed"] = missed;
        state.counters["read_alone_ms"] = _ms(readNs);
    }
}

BENCHMARK(BM_OpenCaptureScreen)
    ->Arg(5)
    ->Arg(2500)
    ->Arg(25000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_CaptureLongPdf)->Arg(300)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CancelLongPdf)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace bill_capture_bench
