/*
 * Proves that the stored debit and credit totals per account and day agree with the journal lines
 * they are summed from. A fixture fills a temporary company with generated books; the tests then
 * change the journal in many ways, roll a write back, damage the file from outside or kill the
 * process in mid-write, and compare again. The reports are checked the same way, against sums
 * taken straight from the journal lines. The comparison always recomputes from the journal, so it
 * holds for whatever amounts the generator produces.
 */
#include "data/database/store/kept/day_totals.h"

#include "core/accounting/posting.h"
#include "core/format/money.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/accounting/journal_queries_worker.h"
#include "data/database/accounting/ledger_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/reports/statement_queries_worker.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/column.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace day_totals_test {

using testsupport::TempDatabase;

namespace {

// The plain reading every figure must equal: each account's gross sums of the lines dated in [from, to).
std::map<int64_t, std::pair<double, double>> plainSums(sql::Executor &ex, int64_t from, int64_t to)
{
    std::map<int64_t, std::pair<double, double>> sums;
    // The start is included and the end is not. Sums are rounded because adding many doubles
    // leaves tiny remainders that would spoil an exact comparison. An account without lines in the
    // period gets no entry in the map, which callers have to read as zero.
    ex.forEachRow("SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit) FROM journal_lines jl JOIN journal_entries je "
                  "ON je.id = jl.entry_id WHERE je.date >= ? AND je.date < ? GROUP BY jl.account_id",
                  {from, to}, [&](sql::Statement &st) { sums[st.int64(0)] = {r2(st.real(1)), r2(st.real(2))}; });
    return sums;
}

// Amounts are printed in whole paise, as they are compared, so a difference of 0.01 shows as 1.
std::string mismatchText(const std::vector<DayTotalsMismatch> &mismatches)
{
    std::string text;
    for (const DayTotalsMismatch &m : mismatches)
        text += "account " + std::to_string(m.accountId) + " day " + std::to_string(m.day) + " stored " +
                std::to_string(m.storedDebitPaise) + "/" + std::to_string(m.storedCreditPaise) + " journal " +
                std::to_string(m.journalDebitPaise) + "/" + std::to_string(m.journalCreditPaise) + "\n";
    return text;
}

// Two separate conditions: the figures match the journal, and the kept set also counts as current.
// Right figures with a stale mark would fail the second.
void expectTotalsEqualJournal(sql::Executor &ex, const std::string &after)
{
    const auto mismatches = compareDayTotals(ex);
    EXPECT_TRUE(mismatches.empty()) << "after " << after << ":\n" << mismatchText(mismatches);
    EXPECT_TRUE(keptSetCurrent(ex, dayTotalsSet())) << "after " << after;
}

// GoogleTest builds a new fixture for each test, so every test starts from its own file and its
// own books, and damage done in one cannot reach another.
class DayTotals : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests pick vouchers by fixed positions up to index 40 and parties at index 1, so the
        // generated books must stay larger than that.
        books = run([&](sql::Executor &ex) {
            return fillSyntheticBooks(ex, db(), {.vouchers = 400, .parties = 12, .items = 8});
        });
    }
    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    TempDatabase t;
    SyntheticBooks books;
};

} // namespace

// Every way the journal is written keeps the totals equal to it in the same statement: posting, re-posting a
// changed voucher, cancelling, deleting (the entry cascades), deleting a party (its opening and vouchers
// cascade), manual entries written, replaced and deleted, an entry moved to another day, a line changed in
// place, and the ledger rebuilt.
TEST_F(DayTotals, EveryJournalWriteKeepsThemEqual)
{
    testsupport::FakeClock clock;
    run([&](sql::Executor &ex) { expectTotalsEqualJournal(ex, "generating the books"); });
    // The two accounts are just the lowest and the highest id in the chart. The manual entry needs
    // two different accounts and does not depend on what they are.
    const int64_t bankId = run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT MIN(id) FROM accounts")); });
    const int64_t otherId = run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT MAX(id) FROM accounts")); });
    // Shared by the three manual-entry steps: posting sets it, replacing overwrites it with the id
    // it gets back, and deleting uses the last value.
    int64_t manualId = 0;
    // The steps run in this order on the same books and build on each other, hence a vector. The
    // manual entry has to be posted before it is replaced, and replaced before it is deleted.
    const std::vector<std::pair<std::string, std::function<void(sql::Executor &)>>> writes = {
        {"re-posting a changed voucher",
         [&](sql::Executor &ex) {
             const int64_t id = books.voucherIds[10];
             // Dates are in seconds, so this moves the voucher three days and seven seconds on.
             // Its amounts must leave the old day and arrive, changed, on the new one.
             ex.execute("UPDATE vouchers SET total = total + 10.55, amount_paid = 0, date = date + 3 * 86400 + 7 "
                        "WHERE id = ?",
                        {id});
             postVoucher(ex, db(), id);
         }},
        {"cancelling", [&](sql::Executor &ex) { cancelVoucher(ex, db(), clock, {}, "wrong", books.voucherIds[20]); }},
        {"deleting a voucher", [&](sql::Executor &ex) { deleteVoucher(ex, db(), books.voucherIds[30]); }},
        {"re-posting a party's opening",
         [&](sql::Executor &ex) {
             ex.execute("UPDATE parties SET opening_balance = opening_balance + 77.7 WHERE id = ?", {books.partyIds[1]});
             postPartyOpening(ex, db(), books.partyIds[1]);
         }},
        {"a manual entry",
         [&](sql::Executor &ex) {
             // One second before midnight, while the replacement below is dated exactly at
             // midnight. The two lie a second apart but on different days, which tests the edge
             // where one day's totals end and the next begin.
             manualId = postManualJournal(ex, db(), QDateTime(QDate(2024, 6, 3), QTime(23, 59, 59)), std::nullopt,
                                          {{.accountId = bankId, .debit = 1234.56}, {.accountId = otherId, .credit = 1234.56}});
         }},
        {"replacing the manual entry",
         [&](sql::Executor &ex) {
             // Debit and credit change sides and the amount drops to a single paisa, so a leftover
             // of the 1234.56 or a lost smallest unit would show.
             manualId = replaceManualJournal(ex, db(), manualId, QDateTime(QDate(2024, 6, 4), QTime(0, 0)), std::nullopt,
                                             {{.accountId = bankId, .credit = 0.01}, {.accountId = otherId, .debit = 0.01}});
         }},
        {"moving an entry to another day",
         [&](sql::Executor &ex) {
             // Plain SQL with no posting function called: the totals must follow from the
             // statement itself. The lines are not touched, yet their amounts belong to another
             // day once the entry's date moves.
             ex.execute("UPDATE journal_entries SET date = date - 40 * 86400 WHERE id = (SELECT MAX(id) - 5 FROM "
                        "journal_entries)");
         }},
        {"changing a line in place",
         [&](sql::Executor &ex) {
             // Amount and account change in one statement, so the old account must lose the old
             // debit and the other account gain the old debit plus 99.99. The entry no longer
             // balances, which does not matter to totals kept per account.
             ex.execute("UPDATE journal_lines SET debit = debit + 99.99, account_id = ? WHERE id = (SELECT MIN(id) + 7 "
                        "FROM journal_lines WHERE debit > 0)",
                        {otherId});
         }},
        {"deleting one line", [&](sql::Executor &ex) { ex.execute("DELETE FROM journal_lines WHERE id = (SELECT MAX(id) FROM journal_lines)"); }},
        {"deleting the manual entry", [&](sql::Executor &ex) { deleteManualJournal(ex, db(), manualId); }},
        {"rebuilding the ledger", [&](sql::Executor &ex) { rebuildLedger(ex, db()); }},
        {"re-posting after the rebuild",
         [&](sql::Executor &ex) {
             ex.execute("UPDATE vouchers SET total = total + 1 WHERE id = ?", {books.voucherIds[40]});
             postVoucher(ex, db(), books.voucherIds[40]);
         }},
    };
    for (const auto &[name, write] : writes) {
        // The check runs in the same callback as the write, straight after it, so totals put right
        // at some later time would not pass. Checking after each step also lets the message name
        // the write that broke them.
        run([&](sql::Executor &ex) {
            write(ex);
            expectTotalsEqualJournal(ex, name);
        });
    }
}

// A rolled-back write takes its totals with it.
TEST_F(DayTotals, ARolledBackWriteLeavesThemAsTheyWere)
{
    run([&](sql::Executor &ex) {
        // Both writes are carried out before the throw, so there is something to undo. The
        // exception has to come out of the transaction call again for the expectation to hold.
        EXPECT_THROW(sql::transaction(ex,
                                      [&] {
                                          postVoucher(ex, db(), books.voucherIds[5]);
                                          deleteVoucher(ex, db(), books.voucherIds[6]);
                                          throw std::runtime_error("stop");
                                      }),
                     std::runtime_error);
        // The comparison is with the journal as it stands after the rollback; totals that still
        // held the re-posted or deleted amounts would differ from it.
        expectTotalsEqualJournal(ex, "a rollback");
    });
}

// The statements and a ledger's balances read from the totals equal the plain sums of the journal lines, for
// periods that start and end at midnight, inside a day, within one day, and before or after the books.
TEST_F(DayTotals, FiguresEqualThePlainJournalForManyPeriods)
{
    run([&](sql::Executor &ex) {
        const auto span = ex.selectOne("SELECT MIN(date), MAX(date) FROM journal_entries");
        const int64_t first = std::get<int64_t>(span->at(0)), last = std::get<int64_t>(span->at(1));
        // The start of the day that holds the middle of the books, used to build periods that
        // begin or end exactly on a day's edge.
        const int64_t midDay = dayStartSeconds(dayOfSeconds((first + last) / 2));
        // Ends are exclusive, hence last + 1 to take in the last entry. Whole days can come from
        // the stored totals, but a period such as midDay + 3600 to midDay + 7200 lies inside one
        // day and needs the lines themselves. The equal pair is an empty period, and two others
        // end before or start after every entry.
        const std::vector<std::pair<int64_t, int64_t>> periods = {
            {first, last + 1},
            {first - 86400 * 30, first},
            {dayStartSeconds(dayOfSeconds(first)), dayStartSeconds(dayOfSeconds(last) + 1)},
            {midDay, midDay + 86400},
            {midDay + 3600, midDay + 7200},
            {midDay - 86400 * 31 + 5000, midDay + 13 * 3600},
            {first + (last - first) / 3, last - (last - first) / 4},
            {midDay, midDay},
            {last + 1, last + 86400 * 10},
        };
        const auto accounts = ex.select("SELECT id, type, system_key FROM accounts");
        for (const auto &[from, to] : periods) {
            SCOPED_TRACE("period " + std::to_string(from) + " to " + std::to_string(to));
            // The huge negative start means no lower limit. The trial balance and ledger balances
            // run from the beginning of the books and are held against this map, while profit and
            // loss and GST cover only the period and use the next one.
            const auto before = plainSums(ex, INT64_MIN / 2, to);
            const auto within = plainSums(ex, from, to);

            for (const TrialBalanceRow &row : trialBalance(ex, db(), sql::fromEpochSeconds(to))) {
                // An account that has not moved is missing from the plain sums, so it is expected
                // at zero on both sides.
                const auto plain = before.count(row.accountId) ? before.at(row.accountId) : std::pair{0.0, 0.0};
                EXPECT_EQ(r2(row.debit), plain.first) << "trial balance, account " << row.accountId;
                EXPECT_EQ(r2(row.credit), plain.second) << "trial balance, account " << row.accountId;
                // The balance is signed, debit less credit: debits of 500 and credits of 620 give
                // -120.
                EXPECT_EQ(r2(accountBalanceBefore(ex, row.accountId, sql::fromEpochSeconds(to))),
                          r2(plain.first - plain.second))
                    << "ledger balance, account " << row.accountId;
            }

            const ProfitAndLoss pl = profitAndLoss(ex, db(), sql::fromEpochSeconds(from), sql::fromEpochSeconds(to),
                                                   0.0);
            // Income and expense rows go into one map by account id. Comparing whole maps later
            // catches a missing or surplus row as well as a wrong amount.
            std::map<int64_t, double> plRows;
            for (const PlRow &r : pl.income)
                plRows[r.accountId] = r2(r.amount);
            for (const PlRow &r : pl.expenses)
                plRows[r.accountId] = r2(r.amount);
            std::map<int64_t, double> plainPl;
            double output = 0, input = 0;
            for (const sql::Row &a : accounts) {
                const int64_t id = std::get<int64_t>(a.at(0));
                const QString type = a.textValue("type");
                const auto moved = within.find(id);
                if (moved == within.end())
                    continue;
                const auto [dr, cr] = moved->second;
                // Income counts as credit less debit and expense as debit less credit, so both are
                // normally positive: income with 500 credited and 20 debited gives 480. Accounts
                // whose sides cancel out are left out, so the report must not list them either.
                if ((type == "income" || type == "expense") && dr != cr)
                    plainPl[id] = r2(type == "income" ? cr - dr : dr - cr);
                const QString key = a.textValue("system_key");
                // Tax on sales builds up on the credit side and tax on purchases on the debit
                // side, so the signs are opposite. The central, state and integrated parts are
                // compared as one sum for each direction.
                if (key.startsWith("output_"))
                    output += cr - dr;
                if (key.startsWith("input_"))
                    input += dr - cr;
            }
            EXPECT_EQ(plRows, plainPl);
            const GstLiability gst = gstLiability(ex, db(), sql::fromEpochSeconds(from), sql::fromEpochSeconds(to));
            EXPECT_EQ(r2(gst.outputCgst + gst.outputSgst + gst.outputIgst), r2(output));
            EXPECT_EQ(r2(gst.inputCgst + gst.inputSgst + gst.inputIgst), r2(input));
        }
    });
}

// Totals written by another program (or none at all: an earlier file) are found stale on opening and rebuilt
// once.
TEST_F(DayTotals, StaleOrMissingTotalsAreRebuiltOnOpening)
{
    // The cases run one after another on the same file, each starting from the totals rebuilt
    // after the one before. In the first, last_insert_rowid() ties the line to the entry inserted
    // just ahead of it, so the order of the two inserts matters.
    const std::vector<std::pair<std::string, const char *>> damages = {
        {"an entry written without the totals",
         "INSERT INTO journal_entries (date, narration) VALUES (1717200000, 'x'); "
         "INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (last_insert_rowid(), "
         "(SELECT MIN(id) FROM accounts), 500, 0)"},
        {"an entry deleted without the totals", "DELETE FROM journal_entries WHERE id = (SELECT MIN(id) FROM journal_entries)"},
        {"the tables missing", "DROP TABLE aux_account_day_totals; DROP TABLE aux_day_totals_stamp"},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        {
            // The braces close this connection before the company is opened again.
            sql::Connection raw(t.path()); // a program that does not keep the totals
            raw.runSync([&](sql::Executor &ex) {
                // SQLite leaves foreign keys off unless a connection turns them on. Without this,
                // deleting an entry would leave its lines behind instead of cascading to them.
                ex.execute("PRAGMA foreign_keys = ON");
                ex.executeScript(damage);
                // Shows that the damage is noticed before reopening, so the good result afterwards
                // is the work of the rebuild. With the tables dropped the answer must still be
                // false and not an error.
                EXPECT_FALSE(keptSetCurrent(ex, dayTotalsSet()));
            });
        }
        t.reopen();
        run([&](sql::Executor &ex) { expectTotalsEqualJournal(ex, name); });
    }
}

namespace {

struct KillPoint
{
    // Also chooses the work done: names starting with "Posting" or "Edit" take those branches in
    // writeAndDie, and any other name rebuilds the ledger. It becomes part of the test's name as
    // well, so it must be unique and made of letters and digits.
    const char *name;
    const char *prefix; // the statement the process dies before
    // Counted from one, over the statements that start with the prefix.
    int occurrence;
};

// The prefixes must match the beginning of the SQL text exactly, quotes included. An occurrence of
// 2 for the journal lines dies with one line written and the next still to come; 600 needs books
// large enough for the rebuild to write that many.
const KillPoint kKillPoints[] = {
    {"PostingAfterTheFirstLine", "INSERT INTO \"journal_lines\"", 2},
    {"PostingAtTheCommit", "COMMIT", 2}, // the first ends the old entry's delete
    {"EditAfterTheOldEntryWentAway", "INSERT INTO \"journal_entries\"", 1},
    {"RebuildHalfway", "INSERT INTO \"journal_lines\"", 600},
    {"RebuildAtTheTotals", "INSERT INTO aux_account_day_totals", 1},
    {"RebuildAtTheCommit", "COMMIT", 1},
};

// The write each point interrupts, on a company opened from path.
void writeAndDie(const QString &path, const KillPoint &point)
{
    auto db = AppDatabase::open(path);
    const std::string name = point.name;
    // Set after opening, so statements run while the company opens are not counted. The lambda is
    // mutable because it keeps its own count between calls.
    db->connection().setStatementObserver(
        [prefix = std::string(point.prefix), n = point.occurrence, seen = 0](const std::string &s) mutable {
            // Searching backwards from position 0 is a starts-with test. Leaving by _exit runs no
            // destructors, so the connection gets no chance to roll back or close, much like a
            // real kill.
            if (s.rfind(prefix, 0) == 0 && ++seen == n)
                _exit(9);
        });
    db->runSync([&](sql::Executor &ex) {
        // The highest voucher that has a journal entry, so there is an entry to remove and the
        // posting has lines to write.
        const int64_t voucher = std::get<int64_t>(
            ex.scalar("SELECT MAX(voucher_id) FROM journal_entries WHERE voucher_id IS NOT NULL"));
        // The old entry goes first, in a statement of its own, so the posting that follows starts
        // with none. The edit branch leaves it in place, and re-posting has to replace it.
        if (name.rfind("Posting", 0) == 0) {
            ex.execute("DELETE FROM journal_entries WHERE voucher_id = ?", {voucher});
            postVoucher(ex, *db, voucher);
        } else if (name.rfind("Edit", 0) == 0) {
            ex.execute("UPDATE vouchers SET total = total + 5 WHERE id = ?", {voucher});
            postVoucher(ex, *db, voucher);
        } else {
            rebuildLedger(ex, *db);
        }
    });
    // Reached only when the kill point never came up, for instance because the SQL text changed.
    // The exit code is then 0 and not the expected 9, so the test fails instead of passing without
    // a kill.
    _exit(0);
}

} // namespace

class KilledDuringAJournalWrite : public ::testing::TestWithParam<KillPoint>
{
};

// A process killed in the middle of a posting, an edit or a rebuild leaves totals that equal the journal: they
// were written in the journal's own transaction, which the next opening rolls back whole.
TEST_P(KilledDuringAJournalWrite, LeavesTotalsEqualToTheJournal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child is this test run again in a new process: it finds the books through the environment.
    constexpr const char *kFolderVariable = "VARNELO_TEST_KILL_FOLDER";
    // Filled in the parent alone, which thereby owns the folder and removes it at the end; the
    // child merely borrows the path.
    std::optional<QTemporaryDir> own;
    QString folder = qEnvironmentVariable(kFolderVariable);
    const bool child = !folder.isEmpty();
    if (!child) {
        own.emplace();
        folder = own->path();
        qputenv(kFolderVariable, folder.toUtf8());
    }
    const QString path = folder + "/company/varnelo.sqlite";
    if (!child) {
        // The books are written and closed before the child starts, so the child finds a complete
        // company and no other connection on it.
        auto db = AppDatabase::open(path);
        db->runSync([&](sql::Executor &ex) { fillSyntheticBooks(ex, *db, {.vouchers = 200, .parties = 8, .items = 6}); });
        db->close();
    }
    EXPECT_EXIT(writeAndDie(path, GetParam()), ::testing::ExitedWithCode(9), "");
    // All kill points may run in one process. If the variable stayed set, the next one would take
    // itself for the child, skip making its books and look in a folder already removed.
    qunsetenv(kFolderVariable);

    // A plain connection on purpose: opening through AppDatabase rebuilds stale totals and would
    // hide the very mismatch this looks for.
    sql::Connection raw(path); // rolls the killed transaction back
    raw.runSync([](sql::Executor &ex) { expectTotalsEqualJournal(ex, "the kill"); });
}

INSTANTIATE_TEST_SUITE_P(DayTotals, KilledDuringAJournalWrite, ::testing::ValuesIn(kKillPoints),
                         [](const ::testing::TestParamInfo<KillPoint> &p) { return std::string(p.param.name); });

} // namespace day_totals_test
