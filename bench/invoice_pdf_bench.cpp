// The invoice PDF of a 10-line and of a 200-line sale in each layout, on a copy of generated books of 100,000
// and 1,000,000 vouchers, beside the plainest read of the same lines. Reports milliseconds per page and the
// statements the loading ran (one joined read for the lines, not one per line).
#include "bench_app.h"
#include "synthetic_books.h"

#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "services/invoice/invoice_pdf.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>

namespace invoice_pdf_bench {

// Times building an invoice PDF for chosen sizes of books, sale and layout. Each benchmark asks
// _books for a prepared database, finds its added sale by line count and loops over that sale, so
// copying and inserting stay outside the timed loops. BM_InvoicePdf also compares a statement
// counter before and after each build, which works because the counter is shared with an observer
// set on the database's executor.
QGuiApplication &_app()
{
    return benchApplication<QGuiApplication>("invoice_pdf_bench");
}

// A copy of the generated books with two added sales of 10 and 200 lines over the generated items.
struct Books
{
    // Declared before db so that it is destroyed after it: the database closes before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::map<int, int64_t> saleOfLines;
    std::atomic<int> statements{0};

    explicit Books(int vouchers)
    {
        const SyntheticBooks made =
            copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
        db->runSync([&](sql::Executor &ex) {
            for (int lines : {10, 200}) {
                // The amounts agree with the lines below: 10 lines give subtotal 1000, tax 180 and
                // total 1180, from lines of 100 plus 9 and 9 tax.
                VouchersChanges v = VouchersChanges::insert("sale", 900000 + lines, QDateTime::currentDateTime(),
                                                                118.0 * lines);
                v.partyId = made.partyIds.front();
                v.subtotal = 100.0 * lines;
                v.taxAmount = 18.0 * lines;
                const int64_t id = db->vouchers().insert(ex, v);
                for (int i = 0; i < lines; ++i) {
                    VoucherLinesChanges l = VoucherLinesChanges::insert(
                        id, made.itemIds[size_t(i) % made.itemIds.size()], 1, 100, 100, 118);
                    l.gstRate = 18.0;
                    l.cgst = 9.0;
                    l.sgst = 9.0;
                    db->voucherLines().insert(ex, l);
                }
                saleOfLines[lines] = id;
            }
            // Set after the inserts, so they are not counted. The observer holds this pointer, so
            // a Books must stay at one address while its database is in use.
            ex.setStatementObserver([this](const std::string &) { ++statements; });
        });
    }
};

Books &_books(int vouchers)
{
    // Kept for the whole process, because the library may call a benchmark function several times
    // while choosing its iteration count.
    static std::map<int, std::unique_ptr<Books>> opened;
    auto &slot = opened[vouchers];
    if (!slot)
        slot = std::make_unique<Books>(vouchers);
    return *slot;
}

int _pages(const QByteArray &pdf)
{
    // The last class keeps the page tree's /Pages node out of the count; it needs one more
    // character after /Page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

void BM_InvoicePdf(benchmark::State &state)
{
    _app();
    const int vouchers = int(state.range(0));
    const int lines = int(state.range(1));
    const InvoiceTemplate layout = InvoiceTemplate::all()[size_t(state.range(2))];
    Books &books = _books(vouchers);
    SettingsMap settings = books.db->runSync([&](sql::Executor &ex) { return readSettingsMap(ex, *books.db); });
    // Changes only this local map, so the layout differs between runs without writing to the
    // database.
    settings.insert("invoice_template", layout.id());
    const int64_t id = books.saleOfLines.at(lines);
    int pages = 0;
    int statementsRun = 0;
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int before = books.statements;
        QFuture<QByteArray> future = buildInvoicePdf(*books.db, settings, id, InvoicePageOrientation::automatic);
        // Blocks until the PDF is finished, so the counter read next includes the whole build.
        const QByteArray pdf = future.result();
        statementsRun = books.statements - before;
        pages = _pages(pdf);
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf.data());
    }
    state.SetLabel(layout.id().toStdString());
    state.counters["pages"] = pages;
    state.counters["statements"] = statementsRun;
    // For example, 1000 ms over 50 iterations of a 4-page PDF gives 5 ms per page; with no page
    // found it reports 0 instead of dividing by zero.
    state.counters["ms_per_page"] = pages > 0 ? totalMs / (double(state.iterations()) * pages) : 0;
}

// The plainest read of the same lines, for scale.
void BM_PlainLinesRead(benchmark::State &state)
{
    Books &books = _books(int(state.range(0)));
    const int64_t id = books.saleOfLines.at(int(state.range(1)));
    for (auto _ : state) {
        const auto rows = books.db->runSync([&](sql::Executor &ex) {
            return ex.select("SELECT * FROM voucher_lines WHERE voucher_id = ?", {id});
        });
        benchmark::DoNotOptimize(rows.size());
    }
}

void _shapes(benchmark::internal::Benchmark *b)
{
    // Gives 16 runs. The order must match range(0) to range(2), and the line counts must be ones
    // Books inserted, or at() throws.
    for (int vouchers : {100000, 1000000})
        for (int lines : {10, 200})
            for (int layout = 0; layout < 4; ++layout)
                b->Args({vouchers, lines, layout});
}

BENCHMARK(BM_InvoicePdf)->Apply(_shapes)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLinesRead)
    ->Args({100000, 10})->Args({100000, 200})->Args({1000000, 10})->Args({1000000, 200})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace invoice_pdf_bench
