// The voucher store's writes on generated books of 100,000 and 1,000,000 vouchers: one sale saved with lines and
// split payments and posted in one transaction, as the sale form saves it, one edit (rows replaced, audit row,
// posting again, one transaction), one cancellation and one delete; each beside the plainest SQL that writes the
// same rows in one transaction, in the same run; the save with the kept tables' triggers switched off, for
// what keeping them adds; and the opening's check of the kept tables, with the rebuild it leads to when it finds
// the file changed in place. Run with $TMPDIR on a disk and on a memory file system (/dev/shm) to see the commit's
// flush and the work apart. Wall time: the work runs on the database's worker thread while the benchmark thread
// waits.
#include "synthetic_books.h"

#include "core/platform/clock.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/database/store/kept/rebuild_progress.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>

namespace voucher_store_bench {

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    SyntheticBooks made;
    int64_t cash = 0, bank = 0, sales = 0, output = 0;
    int64_t number = 5000000;

    explicit Books(int vouchers)
    {
        made = copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
        db->runSync([&](sql::Executor &ex) {
            const auto id = [&](const char *key) {
                return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)}));
            };
            cash = id("cash");
            bank = id("bank");
            sales = id("sales");
            output = id("output_cgst");
        });
    }
    VouchersChanges sale()
    {
        VouchersChanges v = VouchersChanges::insert("sale", ++number, QDateTime::currentDateTime(), 2360);
        v.partyId = std::optional<int64_t>(made.partyIds.front());
        v.subtotal = 2000.0;
        v.taxAmount = 360.0;
        v.amountPaid = 2360.0;
        return v;
    }
    std::vector<VoucherLinesChanges> lines() const
    {
        std::vector<VoucherLinesChanges> out;
        for (int l = 0; l < 2; ++l) {
            VoucherLinesChanges c = VoucherLinesChanges::insert(0, made.itemIds.front(), 1, 1000, 1000, 1180);
            c.gstRate = 18.0;
            c.cgst = 90.0;
            c.sgst = 90.0;
            out.push_back(c);
        }
        return out;
    }
    // A sale saved as the sale form saves it: its number taken, the voucher, two split payments and two lines
    // written and the sale posted, in one BEGIN IMMEDIATE transaction (writeNewInvoice).
    int64_t saveSale(sql::Executor &ex)
    {
        invoiceform::NewInvoiceRows rows;
        rows.voucher = sale();
        rows.lines = lines();
        rows.payments = {{cash, 1000}, {bank, 1360}};
        return invoiceform::writeNewInvoice(ex, *db, rows);
    }
    // The same rows by plain statements in one transaction: the next number, the voucher, lines, payments, one
    // entry with its lines.
    int64_t plainSave(sql::Executor &ex)
    {
        return sql::transaction(ex, [&] {
            ex.execute("INSERT INTO vouchers (type, number, doc_no, party_id, date, subtotal, tax_amount, total, "
                       "amount_paid, status, created_at) SELECT 'sale', n, 'INV' || n, ?, strftime('%s','now'), 2000, "
                       "360, 2360, 2360, 'active', strftime('%s','now') FROM (SELECT COALESCE(MAX(number), 0) + 1 AS n "
                       "FROM vouchers WHERE type = 'sale')",
                       {made.partyIds.front()});
            const int64_t vid = ex.lastInsertRowId();
            for (int l = 0; l < 2; ++l)
                ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, gst_rate, taxable_value, cgst, "
                           "sgst, line_total) VALUES (?, ?, 1, 1000, 18, 1000, 90, 90, 1180)",
                           {vid, made.itemIds.front()});
            ex.execute("INSERT INTO voucher_payments (voucher_id, account_id, amount, sort_order) VALUES (?, ?, 1000, 0)",
                       {vid, cash});
            ex.execute("INSERT INTO voucher_payments (voucher_id, account_id, amount, sort_order) VALUES (?, ?, 1360, 1)",
                       {vid, bank});
            ex.execute("DELETE FROM journal_entries WHERE voucher_id = ?", {vid});
            ex.execute("INSERT INTO journal_entries (date, voucher_id, narration, created_at) VALUES "
                       "(strftime('%s','now'), ?, 'Sale', strftime('%s','now'))",
                       {vid});
            const int64_t entry = ex.lastInsertRowId();
            const struct { int64_t account; double dr, cr; } rows[] = {
                {cash, 1000, 0}, {bank, 1360, 0}, {sales, 0, 2000}, {output, 0, 180}, {output, 0, 180}};
            for (const auto &r : rows)
                ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, ?, ?)",
                           {entry, r.account, r.dr, r.cr});
            return vid;
        });
    }
};

// The worker thread's own processor time, which a busy machine inflates far less than the wall time: the counter
// "worker_ms" is its mean per iteration.
double _threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct WorkerTime
{
    benchmark::State &state;
    double ms = 0;
    template <typename Fn> void run(AppDatabase &db, Fn &&fn)
    {
        db.runSync([&](sql::Executor &ex) {
            const double start = _threadCpuMs();
            fn(ex);
            ms += _threadCpuMs() - start;
        });
    }
    ~WorkerTime() { state.counters["worker_ms"] = benchmark::Counter(ms / double(state.iterations())); }
};

// Which working copy a benchmark takes. The saves, edits, cancellations and deletes share one, which the
// program's own writes keep current; the save with triggers or write rules dropped spoils its copy's kept tables
// and change stamp, so it has one of its own; the opening's benchmarks each start from a fresh copy of the kept
// file, current unless the benchmark changes it.
enum class Copy
{
    writes,
    reducedWrites,
    changeCheck,
    changedFile,
    opening,
    reopenChanged,
    rebuild
};

Books &_books(int vouchers, Copy copy = Copy::writes)
{
    static std::map<std::pair<int, Copy>, std::unique_ptr<Books>> books;
    auto &b = books[{vouchers, copy}];
    if (!b)
        b = std::make_unique<Books>(vouchers);
    return *b;
}

// Whether the copy is what a benchmark of the opening says it starts from: a file last written by this program
// with every kept set current.
bool _currentKeptFile(AppDatabase &db)
{
    return db.runSync([](sql::Executor &ex) {
        if (keptFileChangedElsewhere(ex).value_or(true))
            return false;
        for (const KeptSet *set : keptSets())
            if (!keptSetCurrent(ex, *set))
                return false;
        return true;
    });
}

void BM_SaveAndPost(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    WorkerTime worker{state};
    for (auto _ : state)
        worker.run(*b.db, [&](sql::Executor &ex) { b.saveSale(ex); });
}

// The kept tables' sets of triggers, by the prefix their names share; the last drops none.
const char *const kTriggerSets[] = {"aux_", "aux_day_totals_", "aux_item_sales_", "aux_item_stock_",
                                    "aux_party_totals_", "aux_daybook_search_", "-"};
constexpr int kWriteRulesOnly = 6;

// The same save with a set of the kept tables' triggers dropped from the connection: every one of them (the day
// totals, the items' sales and stock by day, the party totals, the day book's search queue) with the write rules
// that go with them (the refusal of a connection without its triggers and the change stamp), for what keeping
// them adds to one save; one table's at a time, for its share (the change stamp stays); or the write rules alone.
// The triggers and the rules are put back afterwards as they were; the copy's kept tables then miss these sales,
// and its change stamp falls behind: the copy is this benchmark's own, which nothing else reads.
void BM_SaveAndPostWithoutTotals(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)), Copy::reducedWrites);
    const std::string prefix = kTriggerSets[state.range(1)];
    state.SetLabel(state.range(1) == 0                 ? "all"
                   : state.range(1) == kWriteRulesOnly ? "write rules"
                                                       : prefix.substr(4, prefix.size() - 5));
    std::vector<std::pair<std::string, std::string>> triggers;
    sql::WriteHooks rules;
    b.db->runSync([&](sql::Executor &ex) {
        rules = ex.writeHooks();
        sql::WriteHooks reduced = rules;
        reduced.atBegin = {}; // a connection without a set's triggers would be refused
        if (state.range(1) == 0 || state.range(1) == kWriteRulesOnly)
            reduced = {};
        ex.setWriteHooks(reduced);
        ex.forEachRow("SELECT name, sql FROM sqlite_temp_master WHERE type = 'trigger'", {}, [&](sql::Statement &st) {
            if (st.text(0).toStdString().rfind(prefix, 0) == 0)
                triggers.emplace_back(st.text(0).toStdString(), st.text(1).toStdString());
        });
        for (const auto &[name, sqlText] : triggers)
            ex.execute("DROP TRIGGER temp.\"" + name + "\"");
    });
    {
        WorkerTime worker{state};
        for (auto _ : state)
            worker.run(*b.db, [&](sql::Executor &ex) { b.saveSale(ex); });
    }
    b.db->runSync([&](sql::Executor &ex) {
        // The catalogue keeps the text without TEMP: put it back, or the trigger would land in the file.
        for (auto [name, sqlText] : triggers) {
            if (sqlText.rfind("CREATE TRIGGER", 0) == 0)
                sqlText.replace(0, 14, "CREATE TEMP TRIGGER");
            ex.executeScript(sqlText);
        }
        ex.setWriteHooks(rules);
    });
    state.counters["triggers"] = double(triggers.size());
}

void BM_PlainSave(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    WorkerTime worker{state};
    for (auto _ : state)
        worker.run(*b.db, [&](sql::Executor &ex) { b.plainSave(ex); });
}

void BM_EditVoucher(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const int64_t id = b.db->runSync([&](sql::Executor &ex) { return b.saveSale(ex); });
    const std::vector<PaymentLine> payments{{b.cash, 1200}, {b.bank, 1160}};
    int n = 0;
    for (auto _ : state) {
        nlohmann::ordered_json changes;
        changes["Notes"] = {{"old", n}, {"new", n + 1}};
        VouchersChanges v;
        v.notes = std::optional<QString>(QString::number(++n));
        b.db->runSync([&](sql::Executor &ex) {
            editVoucher(ex, *b.db, changes, {std::nullopt, "Owner"}, v, b.lines(), "Bench", id, payments);
        });
    }
}

// The edit's rows by plain statements: the row, the lines and payments replaced, the audit row, the entry again.
void BM_PlainEdit(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const int64_t id = b.db->runSync([&](sql::Executor &ex) { return b.plainSave(ex); });
    int n = 0;
    for (auto _ : state) {
        b.db->runSync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                ex.execute("UPDATE vouchers SET notes = ? WHERE id = ?", {QString::number(++n), id});
                ex.execute("DELETE FROM voucher_lines WHERE voucher_id = ?", {id});
                for (int l = 0; l < 2; ++l)
                    ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, gst_rate, taxable_value, "
                               "cgst, sgst, line_total) VALUES (?, ?, 1, 1000, 18, 1000, 90, 90, 1180)",
                               {id, b.made.itemIds.front()});
                ex.execute("DELETE FROM voucher_payments WHERE voucher_id = ?", {id});
                ex.execute("INSERT INTO voucher_payments (voucher_id, account_id, amount, sort_order) VALUES "
                           "(?, ?, 1200, 0), (?, ?, 1160, 1)",
                           {id, b.cash, id, b.bank});
                ex.execute("INSERT INTO audit_logs (voucher_id, action, user_id, user_name, reason, changes, "
                           "created_at) VALUES (?, 'edit', NULL, 'Owner', 'Bench', '{}', strftime('%s','now'))",
                           {id});
                ex.execute("DELETE FROM journal_entries WHERE voucher_id = ?", {id});
                ex.execute("INSERT INTO journal_entries (date, voucher_id, narration, created_at) VALUES "
                           "(strftime('%s','now'), ?, 'Sale', strftime('%s','now'))",
                           {id});
                const int64_t entry = ex.lastInsertRowId();
                for (const auto &[account, dr, cr] : {std::tuple{b.cash, 1200.0, 0.0}, std::tuple{b.bank, 1160.0, 0.0},
                                                      std::tuple{b.sales, 0.0, 2000.0},
                                                      std::tuple{b.output, 0.0, 360.0}})
                    ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, ?, ?)",
                               {entry, account, dr, cr});
            });
        });
    }
}

void BM_CancelVoucher(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const SystemClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t id = b.db->runSync([&](sql::Executor &ex) { return b.saveSale(ex); });
        state.ResumeTiming();
        b.db->runSync([&](sql::Executor &ex) { return cancelVoucher(ex, *b.db, clock, {std::nullopt, "Owner"}, "Bench", id); });
    }
}

void BM_PlainCancel(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t id = b.db->runSync([&](sql::Executor &ex) { return b.plainSave(ex); });
        state.ResumeTiming();
        b.db->runSync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                ex.execute("UPDATE vouchers SET status = 'cancelled', cancelled_at = strftime('%s','now'), "
                           "cancelled_by = NULL, cancel_reason = 'Bench' WHERE id = ?",
                           {id});
                ex.execute("DELETE FROM journal_entries WHERE voucher_id = ?", {id});
                ex.execute("INSERT INTO audit_logs (voucher_id, action, user_id, user_name, reason, changes, "
                           "created_at) VALUES (?, 'cancel', NULL, 'Owner', 'Bench', '{}', strftime('%s','now'))",
                           {id});
            });
        });
    }
}

void BM_DeleteVoucher(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t id = b.db->runSync([&](sql::Executor &ex) { return b.saveSale(ex); });
        state.ResumeTiming();
        b.db->runSync([&](sql::Executor &ex) { return deleteVoucher(ex, *b.db, id); });
    }
}

void BM_PlainDelete(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t id = b.db->runSync([&](sql::Executor &ex) { return b.plainSave(ex); });
        state.ResumeTiming();
        b.db->runSync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] { ex.execute("DELETE FROM vouchers WHERE id = ?", {id}); });
        });
    }
}

// The opening's check for a file changed in place by another program (the change stamp against the header's
// change counter), on a current kept file: the path of every ordinary opening, which finds nothing changed.
void BM_ChangeCheck(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)), Copy::changeCheck);
    if (!_currentKeptFile(*b.db)) {
        state.SkipWithError("the copy is not a current kept file");
        return;
    }
    bool changed = true;
    for (auto _ : state)
        changed = b.db->runSync([](sql::Executor &ex) { return keptFileChangedElsewhere(ex).value_or(true); });
    state.counters["changed"] = changed;
}

// The same check after another program committed to the file: it finds the change (the rebuild it leads to is
// BM_ReopenChangedFile).
void BM_ChangeCheckChangedFile(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)), Copy::changedFile);
    changeFromAnotherProgram(b.db->connection().path());
    bool changed = false;
    for (auto _ : state)
        changed = b.db->runSync([](sql::Executor &ex) { return keptFileChangedElsewhere(ex).value_or(true); });
    state.counters["changed"] = changed;
}

// A whole opening of a current kept file (every set's stamp checked, the triggers installed, nothing rebuilt),
// on a connection of its own.
void BM_OpenKeptTables(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)), Copy::opening);
    if (!_currentKeptFile(*b.db)) {
        state.SkipWithError("the copy is not a current kept file");
        return;
    }
    const QString path = b.db->connection().path();
    bool rebuilt = false;
    for (auto _ : state) {
        auto db = AppDatabase::open(path);
        db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
        rebuilt = rebuilt || db->rebuildProgress().percent() >= 0;
        db->close();
    }
    state.counters["rebuilt"] = rebuilt;
}

// The opening of a file another program changed while it was closed: every set rebuilt from the books, the
// window told how far it has come. "progress_reports" counts the reports it got.
void BM_ReopenChangedFile(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)), Copy::reopenChanged);
    const QString path = b.db->connection().path();
    b.db->close();
    int reports = 0;
    bool rebuilt = true;
    for (auto _ : state) {
        state.PauseTiming();
        changeFromAnotherProgram(path);
        auto db = AppDatabase::open(path);
        QObject::connect(&db->rebuildProgress(), &RebuildProgress::changed, [&reports] { ++reports; });
        state.ResumeTiming();
        db->runSync([](sql::Executor &ex) { ex.execute("SELECT 1"); });
        rebuilt = rebuilt && db->rebuildProgress().percent() >= 0;
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    state.counters["rebuilt"] = rebuilt;
    state.counters["progress_reports"] = double(reports) / double(state.iterations());
}

// What such an opening does, on a connection already open: every set rebuilt from the books, in one transaction.
void BM_RebuildKeptTables(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)), Copy::rebuild);
    for (auto _ : state)
        b.db->runSync([](sql::Executor &ex) { rebuildKeptTables(ex); });
}

#define VOUCHER_BENCH(fn)                                                                                              \
    BENCHMARK(fn)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)

VOUCHER_BENCH(BM_SaveAndPost);
BENCHMARK(BM_SaveAndPostWithoutTotals)
    ->ArgNames({"vouchers", "without"})
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(50);
VOUCHER_BENCH(BM_PlainSave);
VOUCHER_BENCH(BM_EditVoucher);
VOUCHER_BENCH(BM_PlainEdit);
VOUCHER_BENCH(BM_CancelVoucher);
VOUCHER_BENCH(BM_PlainCancel);
VOUCHER_BENCH(BM_DeleteVoucher);
VOUCHER_BENCH(BM_PlainDelete);
BENCHMARK(BM_ChangeCheck)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ChangeCheckChangedFile)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OpenKeptTables)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReopenChangedFile)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RebuildKeptTables)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace voucher_store_bench
