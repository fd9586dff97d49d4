// The bank store on generated books, each beside the plainest SQL for the same rows in the same run:
// - a 10,000-line statement import: the CSV read and parsed, the duplicate test against the account's
//   fingerprints, the statement and its lines written in one transaction and 50 rules applied; against the
//   same read and parse with a plain insert of the same rows in one transaction;
// - the duplicate test of such an import against the 200,000 lines of the bank account, counted per
//   fingerprint; against the fingerprints read into a set and each line looked up;
// - the first page (100 lines) of the reconcile list of an account holding 200,000 lines, labels included;
//   against a plain SELECT of the same rows with a LIMIT;
// - posting one line (number, voucher, line update in one transaction, then the journal entry); against plain
//   SQL writing the same rows and the same entry in one transaction.
// The number of vouchers comes from VARNELO_BENCH_VOUCHERS (default 100,000). The kept books are copied (into
// $TMPDIR) and the copy gets, before measuring, 200,000 statement lines on the bank account (one statement,
// the first 20,000 given an expense ledger) and 50 rules, written plainly in one transaction.
#include "synthetic_books.h"

#include "core/import/statements/bank_statement_parser.h"
#include "core/import/tables/table_reader.h"
#include "data/database/bank/bank_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <memory>

namespace bank_bench {

constexpr int kLines = 200000;
constexpr int kMatched = 20000;
constexpr int kPage = 100;
constexpr int kStatementLines = 10000;

constexpr const char *kPlainPage = "SELECT * FROM bank_txns WHERE account_id = ? AND status = 'pending' "
                                   "ORDER BY date, id LIMIT ?";

int _vouchers()
{
    const char *text = std::getenv("VARNELO_BENCH_VOUCHERS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int64_t bank = 0, cash = 0, expense = 0, vouchers = 0;
    std::vector<int64_t> matchedLines;
    size_t nextLine = 0;
    int64_t plainNumber = 50000000;

    Books()
    {
        const QString copy = dir.filePath("books.sqlite");
        copySyntheticBooks({.vouchers = _vouchers(), .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        db->runSync([&](sql::Executor &ex) {
            const auto id = [&](const char *key) {
                return std::get<int64_t>(
                    ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)}));
            };
            bank = id("bank");
            cash = id("cash");
            expense = std::get<int64_t>(ex.scalar("SELECT MIN(id) FROM accounts WHERE type = 'expense'"));
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
            const QDateTime start(QDate(2024, 4, 1), QTime(0, 0));
            sql::transaction(ex, [&] {
                ex.execute("INSERT INTO bank_imports (account_id, file_name, row_count) VALUES (?, 'kept.csv', ?)",
                           {bank, int64_t(kLines)});
                const int64_t import = ex.lastInsertRowId();
                for (int i = 0; i < kLines; ++i) {
                    const QString narration = QStringLiteral("UPI/%1/PAYEE %2").arg(i).arg(i % 997);
                    const double amount = (i % 3 == 0 ? 1.0 : -1.0) * (100 + i % 5000);
                    const int64_t date = sql::toEpochSeconds(start.addDays(i / 600));
                    ex.execute("INSERT INTO bank_txns (import_id, account_id, date, narration, amount, fingerprint, "
                               "account_head_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
                               {import, bank, date, narration, amount, narration,
                                i < kMatched ? sql::SqlValue(expense) : sql::SqlValue()});
                    if (i < kMatched)
                        matchedLines.push_back(ex.lastInsertRowId());
                }
                for (int r = 0; r < 50; ++r)
                    ex.execute("INSERT INTO bank_rules (pattern, account_head_id) VALUES (?, ?)",
                               {QStringLiteral("RULE TEXT %1").arg(r), expense});
            });
        });
    }
};

Books &_books()
{
    static Books books;
    return books;
}

void _counters(benchmark::State &state, const Books &b)
{
    state.counters["vouchers"] = double(b.vouchers);
}

QByteArray _statement(int run)
{
    QByteArray csv = "Date,Narration,Withdrawal,Deposit,Balance\n";
    for (int i = 0; i < kStatementLines; ++i) {
        const QDate day = QDate(2024, 4, 1).addDays(i / 400);
        csv += day.toString("dd/MM/yyyy").toLatin1() + ",NEFT RUN " + QByteArray::number(run) + " LINE " +
               QByteArray::number(i) + (i % 2 ? ",120.50,," : ",,300.00,") + "\n";
    }
    return csv;
}

StatementParseResult _parse(const QByteArray &csv)
{
    const QList<TableSheet> sheets = readTableBytes(csv, "statement.csv");
    const auto layout = detectColumns(sheets.front().rows);
    return parseRows(sheets.front().rows, *layout);
}

// Each run imports a new file into the cash account; the lines it wrote are set aside between runs so the
// rules always see one statement's waiting lines.
void BM_ImportStatement(benchmark::State &state)
{
    Books &b = _books();
    int run = 0;
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray csv = _statement(++run);
        state.ResumeTiming();
        const StatementParseResult result = _parse(csv);
        const NewBankImport statement{b.cash, "statement.csv", "{}", "date|narration", result.rows};
        written = b.db->runSync([&](sql::Executor &ex) {
            return importBankStatement(ex, *b.db, statement, std::nullopt).imported;
        });
        state.PauseTiming();
        b.db->runSync([&](sql::Executor &ex) {
            ex.execute("UPDATE bank_txns SET status = 'ignored' WHERE account_id = ? AND status = 'pending'", {b.cash});
        });
        state.ResumeTiming();
    }
    _counters(state, b);
    state.counters["lines"] = double(written);
}

void BM_PlainImportStatement(benchmark::State &state)
{
    Books &b = _books();
    int run = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray csv = _statement(++run);
        state.ResumeTiming();
        const StatementParseResult result = _parse(csv);
        b.db->runSync([&](sql::Executor &ex) {
            benchmark::DoNotOptimize(ex.select(banksql::kFingerprints, {b.cash}).size());
            ex.execute("BEGIN IMMEDIATE");
            ex.execute("INSERT INTO bank_imports (account_id, file_name) VALUES (?, 'plain.csv')", {b.cash});
            const int64_t import = ex.lastInsertRowId();
            for (const BankRow &row : result.rows)
                ex.execute("INSERT INTO bank_txns (import_id, account_id, date, narration, amount, fingerprint, "
                           "status) VALUES (?, ?, ?, ?, ?, ?, 'ignored')",
                           {import, b.cash, sql::toEpochSeconds(QDateTime(row.date, QTime(0, 0))), row.narration,
                            row.amount, row.fingerprint()});
            ex.execute("COMMIT");
        });
    }
    _counters(state, b);
}

// The duplicate test of an import alone: a 10,000-line statement against the 200,000 lines of the bank
// account, counted per fingerprint; beside it the plainest form, the fingerprints read into a set and each line
// looked up.
void BM_DuplicateTest(benchmark::State &state)
{
    Books &b = _books();
    const StatementParseResult result = _parse(_statement(1));
    size_t fresh = 0;
    for (auto _ : state) {
        fresh = b.db->runSync([&](sql::Executor &ex) {
            return linesNotYetStored(result.rows, existingFingerprintCounts(ex, *b.db, b.bank)).size();
        });
    }
    _counters(state, b);
    state.counters["new"] = double(fresh);
}

void BM_PlainDuplicateTest(benchmark::State &state)
{
    Books &b = _books();
    const StatementParseResult result = _parse(_statement(1));
    size_t fresh = 0;
    for (auto _ : state) {
        fresh = b.db->runSync([&](sql::Executor &ex) {
            QSet<QString> known;
            ex.forEachRow(banksql::kFingerprints, {b.bank}, [&](sql::Statement &st) { known.insert(st.text(0)); });
            size_t n = 0;
            for (const BankRow &row : result.rows)
                n += known.contains(row.fingerprint()) ? 0 : 1;
            return n;
        });
    }
    _counters(state, b);
    state.counters["new"] = double(fresh);
}

void BM_BankTxnsFirstPage(benchmark::State &state)
{
    Books &b = _books();
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return bankTxnRows(ex, *b.db, b.bank, "pending", kPage).size(); });
    _counters(state, b);
    state.counters["shown"] = double(rows);
}

void BM_PlainBankTxnsPage(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainPage, {b.bank, int64_t(kPage)}).size()); });
    _counters(state, b);
}

void BM_PostBankTxn(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state) {
        const int64_t line = b.matchedLines.at(b.nextLine++);
        b.db->runSync([&](sql::Executor &ex) {
            if (postBankTxn(ex, *b.db, line, std::nullopt))
                throw std::runtime_error("not posted");
        });
    }
    _counters(state, b);
}

// The same rows in one transaction: the number, the voucher, the line update, the entry and its two lines.
void BM_PlainPostBankTxn(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state) {
        const int64_t line = b.matchedLines.at(b.nextLine++);
        b.db->runSync([&](sql::Executor &ex) {
            ex.execute("BEGIN IMMEDIATE");
            const auto row = ex.selectOne("SELECT date, amount, narration FROM bank_txns WHERE id = ?", {line});
            benchmark::DoNotOptimize(ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'expense'"));
            const int64_t date = std::get<int64_t>(row->at(0));
            const double amount = std::abs(row->realValue("amount"));
            ex.execute("INSERT INTO vouchers (type, number, date, total, subtotal, notes, account_id, "
                       "payment_account_id) VALUES ('expense', ?, ?, ?, ?, ?, ?, ?)",
                       {++b.plainNumber, date, amount, amount, row->textValue("narration"), b.expense, b.bank});
            const int64_t voucher = ex.lastInsertRowId();
            ex.execute("UPDATE bank_txns SET status = 'posted', voucher_id = ? WHERE id = ?", {voucher, line});
            ex.execute("INSERT INTO journal_entries (date, narration, voucher_id) VALUES (?, 'Bank', ?)", {date, voucher});
            const int64_t entry = ex.lastInsertRowId();
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, ?, 0)",
                       {entry, b.expense, amount});
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, 0, ?)",
                       {entry, b.bank, amount});
            ex.execute("COMMIT");
        });
    }
    _counters(state, b);
}

BENCHMARK(BM_ImportStatement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainImportStatement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DuplicateTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainDuplicateTest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BankTxnsFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainBankTxnsPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostBankTxn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_PlainPostBankTxn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace bank_bench
