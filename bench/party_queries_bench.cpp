// The party queries over 10,000 parties and 1,000,000 vouchers, beside the plainest SQL for the same rows. The
// books are the kept generated ones of 1,000,000 vouchers over 2,000 parties, with 8,000 more parties (each with
// an opening balance, posted as the party form posts it) added to the copy, so the vouchers stay on the busier
// 2,000 and every list still carries 10,000 parties. Measured: the party list with every balance, the receivables and the payables (each one grouped query
// over the voucher table), and the ledger of the party with the most journal lines (one SUM for the opening and
// one SELECT of the year's lines). Cold runs reopen the connection first (SQLite's page cache empty); warm runs
// follow the same query.
#include "synthetic_books.h"

#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"
#include "data/tables/parties_table.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace party_queries_bench {

const SyntheticBooksOptions kShape{.vouchers = 1000000, .parties = 2000, .items = 500};
// The total after topping up, not the number added: with 2,000 generated parties, 8,000 are
// inserted.
constexpr int kParties = 10000;

// The database copy that the benchmarks share, with the figures they report about it. The
// directory is declared before the connection, so on destruction the connection goes first and the
// directory is removed after it.
struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int64_t busiest = 0;
    int64_t busiestLines = 0;
    int64_t parties = 0;
    int64_t vouchers = 0;

    Books()
    {
        // The copy has to be in place before the connection opens, since reopen() opens the same
        // path.
        const SyntheticBooks made = copySyntheticBooks(kShape, path());
        reopen();
        db->runSync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                // Numbering continues from the count of generated parties, so 2,000 of them give i
                // from 2000 to 9999. If there were already kParties or more, nothing would be
                // added.
                for (int i = int(made.partyIds.size()); i < kParties; ++i) {
                    PartiesChanges c = PartiesChanges::insert(QStringLiteral("Bench Party %1").arg(i, 5, 10, QLatin1Char('0')));
                    c.phone = std::optional<QString>(QStringLiteral("98%1").arg(10000000 + i));
                    // Spreads the openings over whole amounts from -1000 to 1000, so the added
                    // parties reach both the receivables and the payables. For i = 2000, 74000 %
                    // 2001 is 1964, which gives 964.
                    c.openingBalance = double((i * 37) % 2001 - 1000);
                    c.type = QString::fromLatin1(i % 3 ? "customer" : "supplier");
                    // The opening is posted in the same transaction as its party's insert, so the
                    // two are committed together.
                    postPartyOpening(ex, *db, db->parties().insert(ex, c));
                }
            });
        });
        // Runs after the insert transaction has ended, so the counts include the added parties and
        // the lines posted for them. The first query must find at least one line with a party,
        // because its row is read without a check.
        db->runSync([&](sql::Executor &ex) {
            const auto row = ex.selectOne("SELECT party_id, COUNT(*) AS n FROM journal_lines WHERE party_id IS NOT "
                                          "NULL GROUP BY party_id ORDER BY n DESC LIMIT 1");
            busiest = std::get<int64_t>(row->at(0));
            busiestLines = std::get<int64_t>(row->at(1));
            parties = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM parties"));
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
        });
    }
    QString path() const { return dir.filePath("books.sqlite"); }
    void reopen()
    {
        // The old connection is closed before the new one opens. That gives cold runs an empty
        // SQLite page cache, while the file and its rows stay as they were.
        if (db)
            db->close();
        db = AppDatabase::open(path());
    }
};

// Builds the books on first use and keeps them for the rest of the process, so the copy and the
// added parties are paid for once. A reference stays valid across reopen(), which replaces only
// the connection inside.
Books &_books()
{
    static std::unique_ptr<Books> books;
    if (!books)
        books = std::make_unique<Books>();
    return *books;
}

// A voucher's signed effect on its party's balance, positive when the party owes more. A sale of
// 1000 with 400 paid gives 600, and a payment_in of 600 then gives -600. It is a macro so that it
// joins the neighbouring string literals, and it needs the vouchers table under the alias v. A
// party without vouchers has a NULL type and falls to ELSE 0.
#define PLAIN_CONTRIBUTION                                                                                            \
    "CASE v.type WHEN 'sale' THEN v.total - v.amount_paid WHEN 'purchase' THEN v.amount_paid - v.total "             \
    "WHEN 'sales_return' THEN v.amount_paid - v.total WHEN 'purchase_return' THEN v.total - v.amount_paid "           \
    "WHEN 'payment_in' THEN -v.total WHEN 'payment_out' THEN v.total WHEN 'income' THEN v.total - v.amount_paid "     \
    "WHEN 'expense' THEN v.amount_paid - v.total ELSE 0 END"

// The plainest single statements for the same rows.
constexpr const char *kPlainList =
    "SELECT p.id, p.name, p.phone, p.gstin, p.address, p.state_code, p.type, p.opening_balance, p.created_at, "
    "p.opening_balance + COALESCE(SUM(" PLAIN_CONTRIBUTION "), 0) FROM parties p "
    "LEFT JOIN vouchers v ON v.party_id = p.id AND v.status <> 'cancelled' GROUP BY p.id ORDER BY p.name, p.id";
// The cancelled test sits in the join condition, not in a WHERE, so a party with no live voucher
// still keeps its row and its opening balance. The 0.005 threshold drops balances under half a
// paisa left by floating-point sums.
constexpr const char *kPlainReceivables =
    "SELECT p.opening_balance + COALESCE(SUM(" PLAIN_CONTRIBUTION "), 0) AS b, p.id, p.name, p.phone FROM parties p "
    "LEFT JOIN vouchers v ON v.party_id = p.id AND v.status <> 'cancelled' GROUP BY p.id HAVING b > 0.005 "
    "ORDER BY b DESC";
// The balance is negated, so a party at -250 is listed as 250 and the same threshold and
// descending order work for amounts owed to parties.
constexpr const char *kPlainPayables =
    "SELECT -(p.opening_balance + COALESCE(SUM(" PLAIN_CONTRIBUTION "), 0)) AS b, p.id, p.name, p.phone FROM parties p "
    "LEFT JOIN vouchers v ON v.party_id = p.id AND v.status <> 'cancelled' GROUP BY p.id HAVING b > 0.005 "
    "ORDER BY b DESC";
// Debits less credits on the party's lines dated before the bound date. With no such lines SUM
// gives NULL, which _run turns into 0.
constexpr const char *kPlainOpening = "SELECT SUM(jl.debit - jl.credit) FROM journal_lines jl "
                                      "JOIN journal_entries je ON je.id = jl.entry_id "
                                      "WHERE jl.party_id = ? AND je.date < ?";
// The date range includes its start and excludes its end. The left join keeps journal lines whose
// entry has no voucher, and the two ids settle the order of lines with equal dates.
constexpr const char *kPlainLines =
    "SELECT je.date, jl.debit, jl.credit, jl.note, je.narration, je.voucher_id, v.type, v.number "
    "FROM journal_lines jl JOIN journal_entries je ON je.id = jl.entry_id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "WHERE jl.party_id = ? AND je.date >= ? AND je.date < ? ORDER BY je.date, je.id, jl.id";

const QDateTime kFrom(QDate(2025, 4, 1), QTime(0, 0));
const QDateTime kTo(QDate(2026, 4, 1), QTime(0, 0));

enum class Work { list, receivables, payables, ledger };

// Reads every column of every row, as a screen would take them.
double _plainRows(sql::Executor &ex, const char *sqlText, const sql::SqlArgs &args, benchmark::State &state)
{
    // The text sizes are added up and returned so that reading each non-null column has a result
    // the benchmark uses.
    double sink = 0;
    size_t rows = 0;
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        ++rows;
        for (int i = 0; i < st.columnCount(); ++i)
            if (!st.isNull(i))
                sink += st.text(i).size();
    });
    state.counters["rows"] = double(rows);
    return sink;
}

// Runs one query as a job on the database's worker. runSync returns only when the job has
// finished, so the job can safely write to the caller's state. The result goes to DoNotOptimize in
// the callers, and the row counter lets the two versions of a query be checked against each other.
double _run(Books &b, Work work, bool plain, benchmark::State &state)
{
    return b.db->runSync([&](sql::Executor &ex) -> double {
        switch (work) {
        case Work::list:
            if (plain)
                return _plainRows(ex, kPlainList, {}, state);
            state.counters["rows"] = double(partyList(ex, *b.db).size());
            return 0;
        case Work::receivables:
            if (plain)
                return _plainRows(ex, kPlainReceivables, {}, state);
            state.counters["rows"] = double(receivables(ex, *b.db).size());
            return 0;
        case Work::payables:
            if (plain)
                return _plainRows(ex, kPlainPayables, {}, state);
            state.counters["rows"] = double(payables(ex, *b.db).size());
            return 0;
        case Work::ledger:
            if (plain) {
                const int64_t from = sql::toEpochSeconds(kFrom);
                // The opening and the lines are two statements in one job, matching the opening
                // and rows that partyLedger covers for the same party and dates.
                const sql::SqlValue opening = ex.scalar(kPlainOpening, {b.busiest, from});
                return (std::holds_alternative<double>(opening) ? std::get<double>(opening) : 0) +
                       _plainRows(ex, kPlainLines, {b.busiest, from, sql::toEpochSeconds(kTo)}, state);
            }
            const AccountLedger l = partyLedger(ex, *b.db, b.busiest, kFrom, kTo);
            state.counters["rows"] = double(l.rows.size());
            return l.closingBalance;
        }
        return 0;
    });
}

void _shape(benchmark::State &state, const Books &b)
{
    state.counters["parties"] = double(b.parties);
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["busiestLines"] = double(b.busiestLines);
}

void BM_Cold(benchmark::State &state, Work work, bool plain)
{
    Books &b = _books();
    _shape(state, b);
    for (auto _ : state) {
        state.PauseTiming();
        // Only the connection's own cache is emptied by this. Pages of the file that the operating
        // system holds in memory can remain, so a cold run is not necessarily a read from disk.
        b.reopen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(_run(b, work, plain, state));
    }
}

void BM_Warm(benchmark::State &state, Work work, bool plain)
{
    Books &b = _books();
    _shape(state, b);
    // This run comes before the timed loop, so it fills the page cache without being counted.
    benchmark::DoNotOptimize(_run(b, work, plain, state));
    for (auto _ : state)
        benchmark::DoNotOptimize(_run(b, work, plain, state));
}

// The initializer registers the benchmarks while the program's globals are set up, before main
// runs them. Two kinds, four queries and two versions give 16 names, such as Cold/PartyList/ours
// and Warm/Payables/plain. Registration does not build the books; the first benchmark that runs
// does.
const bool kRegistered = [] {
    const std::pair<const char *, Work> works[] = {{"PartyList", Work::list},
                                                   {"Receivables", Work::receivables},
                                                   {"Payables", Work::payables},
                                                   {"BusiestPartyLedger", Work::ledger}};
    for (const auto &[kind, fn] : {std::pair{"Cold", &BM_Cold}, std::pair{"Warm", &BM_Warm}})
        for (const auto &[name, work] : works)
            for (bool plain : {false, true})
                benchmark::RegisterBenchmark((std::string(kind) + "/" + name + (plain ? "/plain" : "/ours")).c_str(),
                                             fn, work, plain)
                    ->Iterations(5)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace party_queries_bench
