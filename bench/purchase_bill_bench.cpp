// The purchase form taking a long bill's rows after "Use this", offscreen, in the program's look, on a company
// window's navigator as the program opens it. Every row of the bill names an item the books do not have yet, so
// every row makes one: the most a bill asks of the form.
// - BM_PurchaseTakesBill/<lines>: a bill capture that answers at once with that many rows (2,500; 25,000 as a
//   300-page bill has; 200,000 as a 5,000-page one). From the click on "Upload supplier bill" to the lines shown
//   and painted (`show_ms`) with the longest frozen frame meanwhile (`longest_frame_ms`); the resident memory the
//   filled form holds (`held_mb`), the same once the heap has given back what was freed (`live_mb`), and the peak
//   meanwhile (`peak_growth_mb`); a line's quantity edited, from the editor's answer to the form painted again
//   (`edit_ms`, `edit_frame_ms`); the purchase saved, from the click on the save button to the invoice preview on
//   top (`save_ms`, `save_frame_ms`), and on to the preview's document drawn, another screen's work (`preview_ms`,
//   `preview_frame_ms`; -1 when not drawn within two minutes). Then in a second window, Cancel clicked as soon as
//   the form says it is adding the lines: from the click to the books answering a read again (`cancel_free_ms`;
//   -1 when the lines came before the form said so) and the items left written (`left_items`).
//   Beside them, the same work done the plainest way: the items found and made alone on the worker
//   (`items_alone_ms`) and by plain SQL (`plain_items_ms`), the form's totals worked out alone (`totals_ms`), the
//   rows' two texts shown in a bare QListView (`plain_show_ms`), and the purchase's rows written by plain SQL in
//   one transaction (`plain_save_ms`).
// Not part of the test suite: run build/bin/purchase_bill_bench by hand (an optimised tree, docs/testing.md).
#include "bench_bill_rows.h"
#include "bench_look.h"
#include "bench_window.h"
#include "frame_probe.h"
#include "paint_watch.h"
#include "process_memory.h"
#include "app/navigator.h"
#include "core/import/bills/bill_capture_result.h"
#include "core/import/bills/supplier_bill_parser.h"
#include "core/platform/supplier_bill_capture.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/invoice_extras_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/parties_table.h"
#include "features/common/pdf_preview_page.h"
#include "features/vouchers/voucher_form_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

namespace purchase_bill_bench {

QApplication &_app()
{
    return programLookApplication("purchase_bill_bench");
}

const QString kSupplierGstin = QStringLiteral("24AATFR7712G1ZX");
constexpr qint64 kPreviewWait = qint64(120) * 1000 * 1000 * 1000;

// A hardware wholesaler's bill of `rows` item rows, each naming an item of its own.
std::vector<CapturedLine> _rows(int rows)
{
    std::vector<CapturedLine> out;
    out.reserve(size_t(rows));
    for (int n = 0; n < rows; ++n)
        out.push_back(benchbill::billRow(n));
    return out;
}

// The capture as the review hands it back after "Use this": at once, with the bill's rows.
class CannedCapture : public SupplierBillCapture
{
public:
    QFuture<std::optional<BillCaptureResult>> capture(QWidget *, const BillReadContext &) override
    {
        return QtFuture::makeReadyFuture(std::optional<BillCaptureResult>(result));
    }
    BillCaptureResult result;
};

// Books ready for a purchase: the chart, the seller's state, the tip seen, and the bill's supplier by its GSTIN.
void _prepareBooks(AppDatabase &db)
{
    db.runSync([&](sql::Executor &ex) {
        ensureAccountingReady(ex, db);
        saveSetting(ex, db, "state_code", "24");
        saveSetting(ex, db, "tip_seen_new_purchase", "1");
        PartiesChanges supplier = PartiesChanges::insert("Mehta Hardware Mart");
        supplier.type = QStringLiteral("supplier");
        supplier.stateCode = std::optional<QString>("24");
        supplier.gstin = std::optional<QString>(kSupplierGstin);
        db.parties().insert(ex, supplier);
    });
}

// A company window whose navigator holds a new purchase form that reads its bill from `capture`.
struct FormWindow
{
    FormWindow(std::shared_ptr<SupplierBillCapture> capture, std::function<void(VoucherFormDialogs &)> adjust)
        : bench(dir.filePath(QStringLiteral("books.sqlite")))
    {
        _prepareBooks(bench.scope.database());
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new QStackedWidget(&window);
        layout->addWidget(stack);
        nav = std::make_unique<Navigator>(bench.scope, stack);
        stack->addWidget(new QWidget);
        VoucherFormDialogs dialogs;
        dialogs.billCapture = std::move(capture);
        adjust(dialogs);
        auto page = std::make_shared<QWidget *>(nullptr);
        form = new VoucherFormScreen(
            bench.scope, *nav, QStringLiteral("purchase"), std::nullopt, std::nullopt,
            [this, page] { nav->close(*page); }, dialogs);
        *page = form;
        nav->push(form);
        window.resize(1366, 768);
        window.show();
    }
    ~FormWindow() { nav->closeAll(); }

    template <class W> W *find(const char *name) const { return form ? form->findChild<W *>(name) : nullptr; }

    QTemporaryDir dir;
    BenchWindow bench;
    QWidget window;
    std::unique_ptr<Navigator> nav;
    QPointer<VoucherFormScreen> form;
};

double _ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The items of `rows` found and made the plainest way: the names read once, each missing one inserted.
void _plainItems(sql::Executor &ex, const std::vector<CapturedLine> &rows)
{
    sql::transaction(ex, [&] {
        QHash<QString, int64_t> ids;
        ex.forEachRow("SELECT id, name FROM items", {},
                      [&](sql::Statement &st) { ids.insert(st.text(1).trimmed().toLower(), st.int64(0)); });
        for (const CapturedLine &l : rows) {
            const QString key = l.description.trimmed().toLower();
            if (ids.contains(key))
                continue;
            ex.execute("INSERT INTO items (name, unit, gst_rate, purchase_price) VALUES (?, ?, ?, ?)",
                       {l.description.trimmed(), l.unit.toUpper(), l.gstRate, l.rate});
            ids.insert(key, ex.lastInsertRowId());
        }
    });
}

// The purchase's rows written the plainest way in one transaction: the voucher and a line a row.
void _plainSave(sql::Executor &ex, const std::vector<CapturedLine> &rows)
{
    sql::transaction(ex, [&] {
        QHash<QString, int64_t> ids;
        ex.forEachRow("SELECT id, name FROM items", {},
                      [&](sql::Statement &st) { ids.insert(st.text(1), st.int64(0)); });
        ex.execute("INSERT INTO vouchers (type, number, party_id, date, subtotal, tax_amount, total, amount_paid, "
                   "status, created_at) VALUES ('purchase', 1, 1, strftime('%s','now'), 0, 0, 0, 0, 'active', "
                   "strftime('%s','now'))");
        const int64_t voucher = ex.lastInsertRowId();
        for (const CapturedLine &l : rows) {
            const double taxable = l.qty * l.rate;
            const double tax = taxable * l.gstRate / 100;
            ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, gst_rate, taxable_value, igst, "
                       "line_total, unit_code, unit_factor, base_qty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
                       {voucher, ids.value(l.description), l.qty, l.rate, l.gstRate, taxable, tax, taxable + tax,
                        l.unit, l.qty});
        }
    });
}

// The rows' title and second line in a bare list, shown and painted: what showing them costs at the least.
double _plainShowMs(const std::vector<CapturedLine> &rows)
{
    QElapsedTimer clock;
    clock.start();
    QStringList texts;
    texts.reserve(qsizetype(rows.size()));
    for (const CapturedLine &l : rows)
        texts << l.description + QLatin1Char('\n') + QString::number(l.qty) + QLatin1Char(' ') + l.unit +
                     QStringLiteral(" × ") + QString::number(l.rate, 'f', 2);
    QStringListModel model(texts);
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(720, 600);
    bool painted = false;
    struct Watch : QObject
    {
        bool *painted;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                *painted = true;
            return false;
        }
    } watch;
    watch.painted = &painted;
    view.viewport()->installEventFilter(&watch);
    view.show();
    FrameProbe probe;
    probe.runUntil([&] { return painted; });
    return _ms(clock.nsecsElapsed());
}

void BM_PurchaseTakesBill(benchmark::State &state)
{
    _app();
    const int count = int(state.range(0));
    QTemporaryDir files;
    QFile pdf(files.filePath(QStringLiteral("bill.pdf")));
    pdf.open(QIODevice::WriteOnly);
    pdf.write(QByteArray(1 << 20, 'x'));
    pdf.close();
    auto capture = std::make_shared<CannedCapture>();
    capture->result.file = PickedFile{pdf.fileName(), QStringLiteral("bill.pdf"), {}, 1 << 20};
    capture->result.invoiceNo = QStringLiteral("MH/1101");
    capture->result.billDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    capture->result.gstin = kSupplierGstin;
    capture->result.supplierName = QStringLiteral("Mehta Hardware Mart");
    capture->result.lines = _rows(count);
    const std::vector<CapturedLine> &rows = capture->result.lines;

    for (auto _ : state) {
        // The editor's answer: the first line's quantity typed as 9.
        const auto edit = [](VoucherFormDialogs &d) {
            d.editLine = [](QWidget *, const FormLine &line, const StockBadge &, bool,
                            std::function<void(const std::optional<LineEditor> &)> done) {
                LineEditor e = LineEditor::open(line);
                e.qtyText = QStringLiteral("9");
                done(e);
            };
        };
        FormWindow w(capture, edit);
        FrameProbe probe;
        probe.runUntil([&] { return w.find<QPushButton>("uploadBillButton")->isVisible(); });
        QElapsedTimer clock;
        clock.start();
        const auto filled = [&] {
            return w.form && w.form->form().lines.size() == rows.size() && w.form->form().party;
        };
        PaintWatch<VoucherFormScreen> painted(clock, filled);

        const double before = processCurrentMb();
        resetProcessPeak();
        const double peakBefore = processPeakMb();
        probe.restart();
        const qint64 click = clock.nsecsElapsed();
        w.find<QPushButton>("uploadBillButton")->click();
        state.counters["longest_frame_ms"] = probe.runUntil([&] { return painted.at > 0; });
        state.counters["show_ms"] = _ms(painted.at - click);
        state.SetIterationTime(_ms(painted.at - click) / 1e3);
        state.counters["held_mb"] = processCurrentMb() - before;
        state.counters["peak_growth_mb"] = processPeakMb() - peakBefore;
        // What the filled form itself holds, once the heap has given back what was freed.
        malloc_trim(0);
        state.counters["live_mb"] = processCurrentMb() - before;

        QElapsedTimer totals;
        totals.start();
        benchmark::DoNotOptimize(w.form->form().compute(w.bench.scope.settings()));
        state.counters["totals_ms"] = _ms(totals.nsecsElapsed());

        painted.arm([&] { return w.form->form().lines.front().qty == 9; });
        probe.restart();
        const qint64 editAt = clock.nsecsElapsed();
        w.form->editLine(0);
        state.counters["edit_frame_ms"] = probe.runUntil([&] { return painted.at > 0; });
        state.counters["edit_ms"] = _ms(painted.at - editAt);

        probe.restart();
        const qint64 saveAt = clock.nsecsElapsed();
        w.find<QPushButton>("saveButton")->click();
        state.counters["save_frame_ms"] = probe.runUntil([&] { return !w.form || w.nav->top() != w.form.data(); });
        state.counters["save_ms"] = _ms(clock.nsecsElapsed() - saveAt);
        // The invoice preview's document drawn, another screen's work: at most kPreviewWait is waited for it.
        bool built = false;
        if (auto *preview = w.nav->top()->findChild<DocumentPreview *>())
            QObject::connect(preview, &DocumentPreview::built, [&built] { built = true; });
        const qint64 previewAt = clock.nsecsElapsed();
        probe.restart();
        state.counters["preview_frame_ms"] =
            probe.runUntil([&] { return built || clock.nsecsElapsed() - previewAt > kPreviewWait; });
        state.counters["preview_ms"] = built ? _ms(clock.nsecsElapsed() - saveAt) : -1;
    }

    // Cancel while the items are being made, once the form says so: from the click to the books free again (a
    // read answered), and what was written (nothing, `left_items`).
    {
        FormWindow w(capture, [](VoucherFormDialogs &) {});
        FrameProbe probe;
        probe.runUntil([&] { return w.find<QPushButton>("uploadBillButton")->isVisible(); });
        w.find<QPushButton>("uploadBillButton")->click();
        auto *card = w.find<QWidget>("billLinesCard");
        probe.runUntil([&] { return card->isVisible() || !w.form->form().lines.empty(); });
        if (card->isVisible()) {
            QElapsedTimer clock;
            clock.start();
            w.find<QPushButton>("cancelBillLinesButton")->click();
            AppDatabase &db = w.bench.scope.database();
            auto items =
                db.run([](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM items")); });
            probe.runUntil([&] { return items.isFinished(); });
            state.counters["cancel_free_ms"] = _ms(clock.nsecsElapsed());
            state.counters["left_items"] = double(items.result());
        } else {
            state.counters["cancel_free_ms"] = -1;
        }
    }

    // The plainest ways, each on fresh books.
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.filePath(QStringLiteral("alone.sqlite")));
        _prepareBooks(*db);
        QElapsedTimer clock;
        clock.start();
        db->runSync([&](sql::Executor &ex) { return invoiceform::itemsForBillLines(ex, *db, rows).created; });
        state.counters["items_alone_ms"] = _ms(clock.nsecsElapsed());
    }
    {
        QTemporaryDir dir;
        auto db = AppDatabase::open(dir.filePath(QStringLiteral("plain.sqlite")));
        _prepareBooks(*db);
        QElapsedTimer clock;
        clock.start();
        db->runSync([&](sql::Executor &ex) { _plainItems(ex, rows); });
        state.counters["plain_items_ms"] = _ms(clock.nsecsElapsed());
        clock.restart();
        db->runSync([&](sql::Executor &ex) { _plainSave(ex, rows); });
        state.counters["plain_save_ms"] = _ms(clock.nsecsElapsed());
    }
    state.counters["plain_show_ms"] = _plainShowMs(rows);
    state.counters["lines"] = double(rows.size());
}

BENCHMARK(BM_PurchaseTakesBill)
    ->Arg(2500)
    ->Arg(25000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace purchase_bill_bench
