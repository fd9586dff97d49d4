// The day book and the money forms on generated books (100,000 and 1,000,000 vouchers), each beside the
// plainest SQL for the same rows in the same run:
// - the day book's first page (100 rows) for all types, one type, one financial year, a common search text,
//   a text that matches nothing, and searches of two characters (too short for the search index: they look at
//   no more than 20 vouchers per row asked for), against one plain join with the same conditions and a LIMIT
//   (the plain search lower-cases with SQLite's ASCII LOWER and LIKE, which gives the same rows on these books,
//   and reads every voucher to find that a text matches nothing);
// - the same searches while another connection holds the write lock, with vouchers noted for the search index
//   that it has not taken in (the search reads them plainly and does not wait for the lock);
// - a window near the end of the books, started from a key, against the plain OFFSET that reaches it;
// - one payment and one expense saved and posted (number taken, row written and posted in one transaction),
//   against plain SQL writing the same voucher and journal entry.
// The kept books are copied into $TMPDIR (/dev/shm keeps the disk's flush out of the write figures).
#include "synthetic_books.h"

#include "core/accounting/financial_year.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/daybook_queries_worker.h"
#include "data/database/vouchers/money_voucher_queries_worker.h"
#include "data/sql/column.h"
#include "data/sql/connection.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <future>
#include <map>
#include <memory>

namespace daybook_bench {

constexpr int kPage = 100;

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    SyntheticBooks made;
    int64_t vouchers = 0;
    int64_t cash = 0, debtors = 0, rent = 0, inputCgst = 0, inputSgst = 0;
    int64_t party = 0;
    int64_t plainNumber = 50000000;
    DaybookKey nearEnd{};
    int64_t rowsBeforeEnd = 0;

    explicit Books(int count)
    {
        const QString copy = dir.filePath("books.sqlite");
        made = copySyntheticBooks({.vouchers = count, .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        db->runSync([&](sql::Executor &ex) {
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
            const auto id = [&](const char *key) {
                return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)}));
            };
            cash = id("cash");
            debtors = id("debtors");
            inputCgst = id("input_cgst");
            inputSgst = id("input_sgst");
            rent = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE name = 'Rent'"));
            party = made.partyIds.front();
            // A window a page from the end of all types.
            const auto all = std::get<int64_t>(ex.scalar(
                "SELECT COUNT(*) FROM vouchers WHERE type NOT IN ('purchase_order', 'grn', 'quotation', "
                "'sales_order', 'delivery_challan')"));
            rowsBeforeEnd = all - kPage;
            const sql::Row row = *ex.selectOne(
                "SELECT date, id FROM vouchers WHERE type NOT IN ('purchase_order', 'grn', 'quotation', "
                "'sales_order', 'delivery_challan') ORDER BY date DESC, id DESC LIMIT 1 OFFSET ?",
                {rowsBeforeEnd});
            nearEnd = {row.intValue("date"), row.intValue("id")};
        });
    }
};

Books &_books(int count)
{
    static std::map<int, std::unique_ptr<Books>> books;
    auto &slot = books[count];
    if (!slot)
        slot = std::make_unique<Books>(count);
    return *slot;
}

enum Case { allTypes, oneType, oneYear, search, searchNothing, shortSearch, shortNothing };

DaybookFilter _filter(int c)
{
    DaybookFilter f;
    const DateRange year = financialYearStarting(2025);
    switch (c) {
    case oneType: f.type = QString("sale"); break;
    case oneYear: f.from = year.from; f.to = year.to; break;
    case search: f.search = foldSearchText("Party 12"); break;
    case searchNothing: f.search = foldSearchText("no such text"); break;
    case shortSearch: f.search = foldSearchText("12"); break;
    case shortNothing: f.search = foldSearchText("zq"); break;
    default: break;
    }
    return f;
}

// The same rows as the filter gives, written as plainly as SQL allows.
std::pair<std::string, sql::SqlArgs> _plain(int c)
{
    std::string where = "v.type NOT IN ('purchase_order', 'grn', 'quotation', 'sales_order', 'delivery_challan')";
    sql::SqlArgs args;
    const DateRange year = financialYearStarting(2025);
    switch (c) {
    case oneType: where = "v.type = ?"; args.push_back(QString("sale")); break;
    case oneYear:
        where += " AND v.date >= ? AND v.date < ?";
        args.push_back(sql::toEpochSeconds(year.from));
        args.push_back(sql::toEpochSeconds(year.to));
        break;
    case search:
    case searchNothing:
    case shortSearch:
    case shortNothing: {
        where += " AND lower(coalesce(v.notes, '') || ' ' || coalesce(v.doc_no, '') || ' ' || v.number || ' ' || "
                 "coalesce(p.name, '')) LIKE ?";
        const char *const texts[] = {"%party 12%", "%no such text%", "%12%", "%zq%"};
        args.push_back(QString(texts[c - search]));
        break;
    }
    default: break;
    }
    args.push_back(int64_t(kPage));
    return {"SELECT v.*, p.name, a.name FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN accounts "
            "a ON a.id = v.payment_account_id WHERE " + where + " ORDER BY v.date DESC, v.id DESC LIMIT ?",
            args};
}

void _counters(benchmark::State &state, const Books &b, size_t rows)
{
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["rows"] = double(rows);
}

void BM_DaybookFirstPage(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const DaybookFilter f = _filter(int(state.range(1)));
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return daybookRows(ex, *b.db, f, std::nullopt, kPage).size(); });
    _counters(state, b, rows);
}

void BM_PlainFirstPage(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const auto [text, args] = _plain(int(state.range(1)));
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return ex.select(text, args).size(); });
    _counters(state, b, rows);
}

void BM_DaybookWindowNearEnd(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return daybookRows(ex, *b.db, {}, b.nearEnd, kPage).size(); });
    _counters(state, b, rows);
}

void BM_PlainOffsetNearEnd(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) {
            return ex.select("SELECT v.*, p.name, a.name FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
                             "LEFT JOIN accounts a ON a.id = v.payment_account_id WHERE v.type NOT IN "
                             "('purchase_order', 'grn', 'quotation', 'sales_order', 'delivery_challan') ORDER BY "
                             "v.date DESC, v.id DESC LIMIT ? OFFSET ?",
                             {int64_t(kPage), b.rowsBeforeEnd})
                .size();
        });
    _counters(state, b, rows);
}

void BM_SavePaymentAndPost(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    VouchersChanges row = VouchersChanges::insert("payment_in", 0, QDateTime::currentDateTime(), 1500.0);
    row.partyId = std::optional<int64_t>(b.party);
    row.paymentAccountId = std::optional<int64_t>(b.cash);
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(saveMoneyVoucher(ex, *b.db, row)); });
    _counters(state, b, 1);
}

void BM_SaveExpenseAndPost(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    VouchersChanges row = VouchersChanges::insert("expense", 0, QDateTime::currentDateTime(), 118.0);
    row.subtotal = 100.0;
    row.taxAmount = 18.0;
    row.amountPaid = 118.0;
    row.accountId = std::optional<int64_t>(b.rent);
    row.paymentAccountId = std::optional<int64_t>(b.cash);
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(saveMoneyVoucher(ex, *b.db, row)); });
    _counters(state, b, 1);
}

// The payment's rows in one transaction: its number, the voucher, the entry and its two lines.
void BM_PlainPaymentWrite(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        b.db->runSync([&](sql::Executor &ex) {
            ex.execute("BEGIN IMMEDIATE");
            benchmark::DoNotOptimize(ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'payment_in'"));
            const int64_t date = sql::toEpochSeconds(QDateTime::currentDateTime());
            ex.execute("INSERT INTO vouchers (type, number, date, total, party_id, payment_account_id) "
                       "VALUES ('payment_in', ?, ?, 1500, ?, ?)",
                       {++b.plainNumber, date, b.party, b.cash});
            const int64_t id = ex.lastInsertRowId();
            ex.execute("INSERT INTO journal_entries (date, narration, voucher_id) VALUES (?, 'Receipt', ?)", {date, id});
            const int64_t entry = ex.lastInsertRowId();
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, 1500, 0)",
                       {entry, b.cash});
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, party_id, debit, credit) VALUES (?, ?, ?, 0, 1500)",
                       {entry, b.debtors, b.party});
            ex.execute("COMMIT");
        });
    }
    _counters(state, b, 1);
}

// Resident memory of the process in kB (Linux).
double _rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble();
    return 0;
}

// Every window from the top to the end of the books, as scrolling to the end reads them; the window replaces
// the one before, so memory stays what one window needs.
void BM_DaybookWalkToEnd(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    size_t windows = 0;
    double growth = 0;
    for (auto _ : state) {
        const double before = _rssKb();
        std::optional<DaybookKey> start;
        std::vector<DaybookRow> rows;
        windows = 0;
        do {
            rows = b.db->runSync([&](sql::Executor &ex) { return daybookRows(ex, *b.db, {}, start, 300); });
            ++windows;
            if (rows.size() > 100)
                start = rows[100].key();
        } while (rows.size() == 300);
        growth = _rssKb() - before;
    }
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["windows"] = double(windows);
    state.counters["rss_growth_kB"] = growth;
}

// Another window (its own connection) holding the write lock: a transaction that has written and not committed,
// as a long save, import or rebuild holds it.
class LockHeld
{
public:
    explicit LockHeld(const QString &path) : m_other(path)
    {
        std::promise<void> holding;
        m_held = m_other.run([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                ex.execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('other_window', '1')");
                holding.set_value();
                m_release.get_future().wait();
            });
        });
        holding.get_future().wait();
    }
    ~LockHeld()
    {
        m_release.set_value();
        m_held.waitForFinished();
        m_other.close();
    }

private:
    sql::Connection m_other;
    std::promise<void> m_release;
    QFuture<void> m_held;
};

// A search's first page while another window holds the write lock. 600 vouchers are noted for the search index
// first: more than a search takes in by itself, so it tries to, finds the lock taken and reads them plainly. A
// later search takes them in.
void BM_SearchWhileLockHeld(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const DaybookFilter f = _filter(int(state.range(1)));
    b.db->runSync([&](sql::Executor &ex) {
        ex.execute("INSERT OR IGNORE INTO aux_daybook_search_queue (voucher_id) SELECT id FROM vouchers "
                   "ORDER BY id DESC LIMIT 600");
    });
    size_t rows = 0;
    {
        LockHeld other(b.db->connection().path());
        for (auto _ : state)
            rows = b.db->runSync([&](sql::Executor &ex) { return daybookRows(ex, *b.db, f, std::nullopt, kPage).size(); });
    }
    _counters(state, b, rows);
}

void _sizes(benchmark::internal::Benchmark *bench, bool cases)
{
    for (int count : {100000, 1000000}) {
        if (!cases) {
            bench->Args({count});
            continue;
        }
        for (int c : {allTypes, oneType, oneYear, search, searchNothing, shortSearch, shortNothing})
            bench->Args({count, c});
    }
}

BENCHMARK(BM_DaybookFirstPage)->Apply([](auto *b) { _sizes(b, true); })->ArgNames({"vouchers", "case"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFirstPage)->Apply([](auto *b) { _sizes(b, true); })->ArgNames({"vouchers", "case"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchWhileLockHeld)
    ->ArgsProduct({{100000, 1000000}, {search, searchNothing, shortSearch, shortNothing}})
    ->ArgNames({"vouchers", "case"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DaybookWindowNearEnd)->Apply([](auto *b) { _sizes(b, false); })->ArgNames({"vouchers"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainOffsetNearEnd)->Apply([](auto *b) { _sizes(b, false); })->ArgNames({"vouchers"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DaybookWalkToEnd)->Apply([](auto *b) { _sizes(b, false); })->ArgNames({"vouchers"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SavePaymentAndPost)->Apply([](auto *b) { _sizes(b, false); })->ArgNames({"vouchers"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveExpenseAndPost)->Apply([](auto *b) { _sizes(b, false); })->ArgNames({"vouchers"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPaymentWrite)->Apply([](auto *b) { _sizes(b, false); })->ArgNames({"vouchers"})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace daybook_bench
