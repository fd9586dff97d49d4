// Quotations, orders and challans on generated books, each beside the plainest SQL for the same rows in the
// same run:
// - the first page (50 rows) of each order list with every row's status (the types of its active children in
//   one grouped query), against the plain join of the same rows with a LIMIT and no status;
// - a new sales order of 20 lines numbered inside its write transaction, against plain SQL writing the same
//   rows in one transaction.
// The number of vouchers comes from VARNELO_BENCH_VOUCHERS (default 100,000). The kept books are copied (into
// $TMPDIR) and the copy gets a delivery challan for every second sales order and an order made from every
// fourth quotation, before measuring.
#include "synthetic_books.h"

#include "core/invoice/numbering.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/document_queries_worker.h"
#include "data/sql/column.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace document_bench {

// Both page benchmarks bind this same limit, so their times compare pages of equal length.
constexpr int kPage = 50;

// Binds the voucher type first and the row limit second. Ordering by id after date settles ties,
// so vouchers sharing a date come out in a fixed order.
constexpr const char *kPlainPage =
    "SELECT v.id, v.number, v.doc_no, v.date, v.party_id, p.name, v.total, v.status, v.source_voucher_id "
    "FROM vouchers v JOIN parties p ON p.id = v.party_id WHERE v.type = ? ORDER BY v.date DESC, v.id DESC LIMIT ?";

// Text that atoi reads as zero or below falls back to the default, as does an unset variable:
// "5000" gives 5000, while "abc", "0" and "-5" give 100000.
int _vouchers()
{
    const char *text = std::getenv("VARNELO_BENCH_VOUCHERS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

// The members' order matters: db is declared after dir, so it is destroyed first and the database
// is closed before its temporary directory is removed.
struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    SyntheticBooks made;
    int64_t vouchers = 0;
    int64_t documents = 0;
    int64_t party = 0;
    // Incremented before each use, so the first plain order is numbered 100000001, far from the
    // low numbers a book of the default size needs.
    int64_t plainNumber = 100000000;

    Books()
    {
        const QString copy = dir.filePath("books.sqlite");
        made = copySyntheticBooks({.vouchers = _vouchers(), .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        party = made.partyIds.front();
        db->runSync([&](sql::Executor &ex) {
            // One transaction holds the whole preparation, which spares a commit for each of the
            // many inserts.
            sql::transaction(ex, [&] {
                // Every fourth quotation accepted: a sales order names it.
                ex.execute("UPDATE vouchers SET source_voucher_id = (SELECT q.id FROM vouchers q WHERE q.type = "
                           "'quotation' AND q.id < vouchers.id ORDER BY q.id DESC LIMIT 1) "
                           "WHERE type = 'sales_order' AND id % 4 = 0");
                // A challan for every second sales order, with the order's lines.
                std::vector<std::pair<int64_t, int64_t>> orders;
                // Odd ids are taken here and multiples of four above, so no order gets both a
                // quotation and a challan. The orders are gathered before the loop below inserts
                // into the table being read.
                for (const sql::Row &row : ex.select("SELECT id, date, party_id FROM vouchers WHERE type = "
                                                     "'sales_order' AND id % 2 = 1 ORDER BY id"))
                    orders.emplace_back(row.intValue("id"), row.intValue("date"));
                int64_t number = 0;
                for (const auto &[order, date] : orders) {
                    // A braced list is evaluated left to right, so the increment comes before the
                    // second use: the first challan gets number 1 and doc_no DC-1. Its date is
                    // 3600 seconds after the order's, and source_voucher_id points back to that
                    // order.
                    ex.execute("INSERT INTO vouchers (type, number, doc_no, date, party_id, total, source_voucher_id) "
                               "SELECT 'delivery_challan', ?, 'DC-' || ?, ?, party_id, total, id FROM vouchers "
                               "WHERE id = ?",
                               {++number, number, date + 3600, order});
                    // Read before the lines are inserted, because those inserts change the last
                    // row id.
                    const int64_t challan = ex.lastInsertRowId();
                    ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, taxable_value, line_total) "
                               "SELECT ?, item_id, qty, rate, taxable_value, taxable_value FROM voucher_lines "
                               "WHERE voucher_id = ?",
                               {challan, order});
                }
            });
            // Counted after the transaction so that the new challans are included. Orders written
            // later by the benchmarks do not change these figures.
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
            documents = std::get<int64_t>(ex.scalar(
                "SELECT COUNT(*) FROM vouchers WHERE type IN ('quotation', 'sales_order', 'delivery_challan')"));
        });
    }

    // The quantities run from 2 to 21 at a rate of 100. The first line has a taxable value of 200,
    // 18 each of CGST and SGST, and a total of 236.
    std::vector<DocumentLine> twentyLines() const
    {
        std::vector<DocumentLine> lines;
        for (int k = 0; k < 20; ++k) {
            DocumentLine l;
            // Takes the first 20 items unchecked, so the books must hold at least that many; the
            // constructor asks for 500.
            l.itemId = made.itemIds[static_cast<size_t>(k)];
            l.qty = 2 + k;
            l.rate = 100;
            l.gstRate = 18;
            l.taxableValue = l.qty * 100;
            // Half of the 18% rate goes to each of the two taxes.
            l.cgst = l.sgst = l.taxableValue * 0.09;
            l.lineTotal = l.taxableValue * 1.18;
            l.unitCode = QStringLiteral("PCS");
            l.unitFactor = 1.0;
            l.baseQty = l.qty;
            lines.push_back(l);
        }
        return lines;
    }
};

// The books are built on the first call and shared by every benchmark here. Each benchmark calls
// this before its loop, which keeps the preparation out of the measured time. Rows written by one
// benchmark remain for those that run after it.
Books &_books()
{
    static Books books;
    return books;
}

void _counters(benchmark::State &state, const Books &b)
{
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["documents"] = double(b.documents);
}

// Indexed by the benchmark argument, so a type added here also needs the DenseRange of both page
// benchmarks widened.
const char *const kTypes[] = {"quotation", "sales_order", "delivery_challan"};

void BM_DocumentListFirstPage(benchmark::State &state)
{
    Books &b = _books();
    const QString type = QString::fromLatin1(kTypes[state.range(0)]);
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return documentList(ex, *b.db, type, kPage).size(); });
    _counters(state, b);
    state.counters["shown"] = double(rows);
}

void BM_PlainDocumentPage(benchmark::State &state)
{
    Books &b = _books();
    const QString type = QString::fromLatin1(kTypes[state.range(0)]);
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainPage, {type, int64_t(kPage)}).size()); });
    _counters(state, b);
}

// Lines, numbering and header are prepared once, outside the loop. Each iteration leaves another
// order behind, so the books grow during the run.
void BM_CreateSalesOrder20Lines(benchmark::State &state)
{
    Books &b = _books();
    const std::vector<DocumentLine> lines = b.twentyLines();
    const InvoiceNumbering numbering = numberingFor("sales_order", {});
    DocumentHeader header;
    header.date = QDateTime::currentDateTime();
    header.partyId = b.party;
    header.subtotal = 4100;
    header.taxAmount = 738;
    header.total = 4838;
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) {
            benchmark::DoNotOptimize(createNumberedDocument(ex, *b.db, "sales_order", numbering, header, lines).id);
        });
    _counters(state, b);
}

void BM_PlainSalesOrderWrite(benchmark::State &state)
{
    Books &b = _books();
    const std::vector<DocumentLine> lines = b.twentyLines();
    const int64_t date = sql::toEpochSeconds(QDateTime::currentDateTime());
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) {
            // Takes SQLite's write lock at once, so the read of the highest number and the inserts
            // fall under the same lock.
            ex.execute("BEGIN IMMEDIATE");
            // The result is discarded: this only adds the cost of looking up the highest number,
            // while the number written comes from plainNumber.
            benchmark::DoNotOptimize(ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'sales_order'"));
            ex.execute("INSERT INTO vouchers (type, number, doc_no, date, party_id, subtotal, tax_amount, total) "
                       "VALUES ('sales_order', ?, 'SO', ?, ?, 4100, 738, 4838)",
                       {++b.plainNumber, date, b.party});
            // Kept before the loop, since each line inserted replaces the last row id.
            const int64_t id = ex.lastInsertRowId();
            for (const DocumentLine &l : lines)
                ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, gst_rate, taxable_value, cgst, "
                           "sgst, line_total, unit_code, unit_factor, base_qty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "'PCS', 1, ?)",
                           {id, l.itemId, l.qty, l.rate, l.gstRate, l.taxableValue, l.cgst, l.sgst, l.lineTotal,
                            l.qty});
            // The commit lies inside the measured loop, so its cost counts for each order.
            ex.execute("COMMIT");
        });
    _counters(state, b);
}

// DenseRange includes both ends, giving one run for each of the three types. Real time is used
// because the benchmark thread waits while the database worker does the work, which its own CPU
// time would miss.
BENCHMARK(BM_DocumentListFirstPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDocumentPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateSalesOrder20Lines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSalesOrderWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace document_bench
