// The invoice form's pickers on generated books of 100,000 and 1,000,000 vouchers: the first page of a return's
// source-invoice picker (every sale, and one busy party's sales) with its party names, and the sales-return
// picker's usable amounts, each beside the plainest SQL for the same rows. Wall time: the reads run on the
// worker thread while the benchmark thread waits.
#include "synthetic_books.h"

#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/invoice_extras_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/sql/executor.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>
#include <memory>

namespace invoice_extras_bench {

// Times the picker functions of the invoice form beside plain SQL on shared generated books.
// Building a set of books also finds the busiest parties and adds credit adjustments, so that has
// to finish before a benchmark reads them; afterwards the books are only read. Both sides of a
// pair ask for the same vouchers, but the plain side just counts rows without reading their
// columns. The page limit below applies to the sale pickers on both sides, while the return
// pickers have none.
constexpr int kPage = 500;

struct Books
{
    // Must stay above db: members are destroyed in reverse order, so the database closes before
    // its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int64_t busyParty = 0;   // the party with the most sales
    int64_t returnParty = 0; // the party with the most sales returns

    // Generates the file, opens it, then prepares the data on the worker thread. runSync waits for
    // that job, so both party ids are set when the constructor returns.
    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
        db->runSync([&](sql::Executor &ex) {
            // std::get throws if the result holds anything but an integer, so the books need at
            // least one sale with a party. Among parties with equal counts, whichever comes first
            // is taken.
            busyParty = std::get<int64_t>(ex.scalar("SELECT party_id FROM vouchers WHERE type = 'sale' AND party_id "
                                                    "IS NOT NULL GROUP BY party_id ORDER BY COUNT(*) DESC LIMIT 1"));
            returnParty = std::get<int64_t>(ex.scalar("SELECT party_id FROM vouchers WHERE type = 'sales_return' AND "
                                                      "party_id IS NOT NULL GROUP BY party_id ORDER BY COUNT(*) DESC LIMIT 1"));
            // A credit applied from each of that party's returns, so the usable amounts have something to subtract.
            // (A sale carries one adjustment at most: each return takes a sale of its own.)
            std::vector<int64_t> returns;
            // The ids are collected first, so the inserts below don't run in the middle of reading
            // the table.
            ex.forEachRow("SELECT id FROM vouchers WHERE type = 'sales_return' AND party_id = ?", {returnParty},
                          [&](sql::Statement &st) { returns.push_back(st.int64(0)); });
            std::vector<int64_t> sales;
            // Fetches no more sales than there are returns, as each return uses one.
            ex.forEachRow("SELECT id FROM vouchers WHERE type = 'sale' AND party_id = ? LIMIT ?",
                          {returnParty, int64_t(returns.size())}, [&](sql::Statement &st) { sales.push_back(st.int64(0)); });
            // Pairs by position up to the shorter list: five returns and three sales give three
            // adjustments of 1, and two returns keep their full amount.
            for (size_t i = 0; i < returns.size() && i < sales.size(); ++i)
                ex.execute("INSERT INTO voucher_credit_adjustments (sale_voucher_id, return_voucher_id, amount) "
                           "VALUES (?, ?, 1)",
                           {sales[i], returns[i]});
        });
    }
};

// Builds the books for a size once and keeps them until exit. The benchmarks call it before their
// loop, so building isn't timed.
Books &_books(int vouchers)
{
    static std::map<int, std::unique_ptr<Books>> books;
    auto &b = books[vouchers];
    if (!b)
        b = std::make_unique<Books>(vouchers);
    return *b;
}

// The empty party argument asks for sales of every party.
void BM_SourcePickerEverySale(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            b.db->runSync([&](sql::Executor &ex) { return invoiceform::sourceInvoices(ex, *b.db, "sale", {}, kPage); }));
}

// The id breaks ties between equal dates, so the 500 rows chosen are always the same ones.
void BM_PlainSourceEverySale(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.db->runSync([&](sql::Executor &ex) {
            int n = 0;
            ex.forEachRow("SELECT v.*, p.name FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
                          "WHERE v.type = 'sale' ORDER BY v.date DESC, v.id DESC LIMIT ?",
                          {int64_t(kPage)}, [&](sql::Statement &) { ++n; });
            return n;
        }));
}

// The same call as for every sale, now narrowed to the party with the most sales, the heaviest
// case for one party.
void BM_SourcePickerOneParty(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.db->runSync(
            [&](sql::Executor &ex) { return invoiceform::sourceInvoices(ex, *b.db, "sale", b.busyParty, kPage); }));
}

void BM_PlainSourceOneParty(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.db->runSync([&](sql::Executor &ex) {
            int n = 0;
            ex.forEachRow("SELECT v.*, p.name FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
                          "WHERE v.party_id = ? AND v.type = 'sale' ORDER BY v.date DESC, v.id DESC LIMIT ?",
                          {b.busyParty, int64_t(kPage)}, [&](sql::Statement &) { ++n; });
            return n;
        }));
}

// Uses the party with the most returns, whose adjustments the constructor added.
void BM_ReturnPicker(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            b.db->runSync([&](sql::Executor &ex) { return outstandingSalesReturns(ex, *b.db, b.returnParty, {}); }));
}

void BM_PlainReturnPicker(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.db->runSync([&](sql::Executor &ex) {
            int n = 0;
            // The cancelled test sits in the CASE and not in WHERE, where it would drop a return
            // whose credits all went to cancelled sales. With a total of 500, 100 applied to a
            // live sale and 50 to a cancelled one, 400 is left. A return with no credits sums to
            // NULL, which COALESCE turns into 0.
            ex.forEachRow("SELECT v.id, v.total - COALESCE(SUM(CASE WHEN s.status != 'cancelled' THEN c.amount END), 0) "
                          "FROM vouchers v LEFT JOIN voucher_credit_adjustments c ON c.return_voucher_id = v.id "
                          "LEFT JOIN vouchers s ON s.id = c.sale_voucher_id WHERE v.type = 'sales_return' AND "
                          "v.party_id = ? AND v.status != 'cancelled' GROUP BY v.id ORDER BY v.date, v.id",
                          {b.returnParty}, [&](sql::Statement &) { ++n; });
            return n;
        }));
}

// Sets no iteration count, so the library picks one from real time; CPU time of the waiting thread
// would mislead it.
#define PICKER_BENCH(fn)                                                                                               \
    BENCHMARK(fn)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()

PICKER_BENCH(BM_SourcePickerEverySale);
PICKER_BENCH(BM_PlainSourceEverySale);
PICKER_BENCH(BM_SourcePickerOneParty);
PICKER_BENCH(BM_PlainSourceOneParty);
PICKER_BENCH(BM_ReturnPicker);
PICKER_BENCH(BM_PlainReturnPicker);

} // namespace invoice_extras_bench
