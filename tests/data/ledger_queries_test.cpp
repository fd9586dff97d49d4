/*
 * Checks the ledger of an account against a temporary database: opening and running balances, the
 * period's bounds, the wording of each row, and reading page by page. The fixture readies the
 * accounting tables and adds a suspense account, so that tests can post one-sided lines and have
 * the entry balanced for them. The first tests compare hand-made entries with worked figures. The
 * later ones use generated books, where no figure is known beforehand, and compare against a
 * reference instead: a plain SQL sum for the opening balance, and the unpaged ledger for the
 * pages.
 */
#include "data/database/accounting/ledger_queries_worker.h"

#include "core/format/money.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/kept/day_totals.h"
#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <functional>

namespace ledger_queries_test {

namespace {

QDateTime at(int y, int m, int d, int hh = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0));
}

class Ledger : public testing::Test
{
protected:
    // Accounting is made ready before the suspense account is inserted, and entry() needs the id
    // stored here, so no test may post before this has run.
    void SetUp() override
    {
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
        other = account("9001", "Suspense", "asset");
    }
    AppDatabase &db() { return t.db(); }
    // Hands back whatever the callable returns, which is how the insert helpers below get their
    // new row ids.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    int64_t account(const char *code, const char *name, const char *type)
    {
        return run([&](sql::Executor &ex) { return db().accounts().insert(ex, AccountsChanges::insert(code, name, type)); });
    }
    int64_t voucher(const char *type, int64_t number, std::optional<QString> notes = {})
    {
        // The voucher's date is fixed because the tests place ledger rows by the date given to
        // entry().
        VouchersChanges c = VouchersChanges::insert(type, number, at(2024, 5, 1), 0);
        c.notes = std::move(notes);
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    // One entry: each posting on `id` against the suspense account for the same amount.
    void entry(const QDateTime &date, std::vector<Posting> lines, std::optional<QString> narration = {},
               std::optional<int64_t> voucherId = {})
    {
        // Both sides are summed before the balancing line is added, then swapped: credit 1000 and
        // debit 200 on the account under test give one suspense line with debit 1000 and credit
        // 200. The vector is taken by value, so the extra line never reaches the caller.
        double dr = 0, cr = 0;
        for (const Posting &p : lines) {
            dr += p.debit;
            cr += p.credit;
        }
        lines.push_back({.accountId = other, .debit = cr, .credit = dr});
        run([&](sql::Executor &ex) { _writeEntry(ex, db(), date, narration, lines, {.voucherId = voucherId}); });
    }
    // Waits for the asynchronous query, so a test gets the finished ledger as a plain value.
    AccountLedger ledger(int64_t id, const QDateTime &from, const QDateTime &to)
    {
        return testsupport::awaitFuture(accountLedger(db(), id, from, to));
    }

    testsupport::TempDatabase t;
    // Id of the suspense account; 0 until SetUp has inserted it.
    int64_t other = 0;
};

TEST_F(Ledger, SignsFollowTheAccountsNature)
{
    // The second value is the sign applied to debit minus credit: 1 where debits raise the
    // balance, -1 where credits do.
    const std::pair<const char *, int> natures[] = {
        {"asset", 1}, {"expense", 1}, {"liability", -1}, {"equity", -1}, {"income", -1},
    };
    int code = 100;
    for (const auto &[type, s] : natures) {
        SCOPED_TRACE(type);
        // Codes run from 101 to 105, one for each nature, since all five accounts share one
        // database. The temporary byte array behind constData() lives until the whole statement
        // ends, by which time the insert has returned its id.
        const int64_t id = account(QString::number(++code).toLatin1().constData(), type, type);
        entry(at(2024, 3, 1), {{.accountId = id, .debit = 300}});          // opening: debit 300
        entry(at(2024, 4, 2), {{.accountId = id, .credit = 1000}});        // period
        entry(at(2024, 4, 3), {{.accountId = id, .debit = 200}});
        const AccountLedger l = ledger(id, at(2024, 4, 1), at(2025, 4, 1));
        ASSERT_TRUE(l.account);
        EXPECT_EQ(l.account->id, id);
        EXPECT_EQ(l.type, accountTypeFrom(QString::fromLatin1(type)));
        // For an asset the opening, first and second balances are 300, -700 and -500; for a
        // liability the same postings give -300, 700 and 500.
        EXPECT_DOUBLE_EQ(l.openingBalance, 300 * s);
        ASSERT_EQ(l.rows.size(), 2u);
        EXPECT_DOUBLE_EQ(l.rows[0].balance, (300 - 1000) * s);
        EXPECT_DOUBLE_EQ(l.rows[1].balance, (300 - 800) * s);
        EXPECT_DOUBLE_EQ(l.closingBalance, (300 - 800) * s);
    }
}

TEST_F(Ledger, ThePeriodIncludesItsStartAndExcludesItsEnd)
{
    const int64_t id = account("100", "Cash", "asset");
    const QDateTime from = at(2024, 4, 1), to = at(2025, 4, 1);
    // The amounts are distinct powers of ten, so a total shows which entries were counted: 1 falls
    // a second before the period, 10 on its start, 100 a second before its end and 1000 on the end
    // itself. Opening 1 plus 10 and 100 closes at 111.
    entry(from.addSecs(-1), {{.accountId = id, .debit = 1}});
    entry(from, {{.accountId = id, .debit = 10}});
    entry(to.addSecs(-1), {{.accountId = id, .debit = 100}});
    entry(to, {{.accountId = id, .debit = 1000}});
    const AccountLedger l = ledger(id, from, to);
    EXPECT_DOUBLE_EQ(l.openingBalance, 1);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0].date, from);
    EXPECT_EQ(l.rows[1].date, to.addSecs(-1));
    EXPECT_DOUBLE_EQ(l.closingBalance, 111);

    const AccountLedger empty = ledger(id, at(2030, 4, 1), at(2031, 4, 1));
    EXPECT_TRUE(empty.rows.empty());
    // All four entries lie before 2030, so they make up the opening, and with no rows the closing
    // equals it. A period before the first entry opens at 0.
    EXPECT_DOUBLE_EQ(empty.openingBalance, 1111);
    EXPECT_DOUBLE_EQ(empty.closingBalance, 1111);
    EXPECT_DOUBLE_EQ(ledger(id, at(2020, 4, 1), at(2021, 4, 1)).openingBalance, 0);
}

TEST_F(Ledger, ParticularsFallBackFromPartyToNoteToNarrationToLabel)
{
    const int64_t id = account("100", "Debtors", "asset");
    const int64_t party = run([&](sql::Executor &ex) { return db().parties().insert(ex, PartiesChanges::insert("Acme")); });
    // The notes match the narration of the third entry below, so that row reads the same as its
    // voucher's notes.
    const int64_t sale = voucher("sale", 12, QString("Diwali order"));
    const int64_t bare = voucher("sale", 13);
    const int64_t production = voucher("production", 4);
    const auto day = [](int d) { return at(2024, 5, d); };
    // One entry a day keeps the rows in the order of the expected table, which is matched by
    // index. Each entry drops a source of text: the first has party, note and narration and must
    // show the party, the second loses the party and shows its note, the third has the narration
    // alone.
    entry(day(1), {{.accountId = id, .partyId = party, .debit = 1, .note = QString("ignored")}}, QString("n"), sale);
    entry(day(2), {{.accountId = id, .debit = 1, .note = QString("Freight")}}, QString("n"), sale);
    entry(day(3), {{.accountId = id, .debit = 1}}, QString("Diwali order"), sale);
    entry(day(4), {{.accountId = id, .debit = 1, .note = QString("")}}, QString("narration"), bare);
    entry(day(5), {{.accountId = id, .debit = 1}}, std::nullopt, bare);
    entry(day(6), {{.accountId = id, .debit = 1}}, std::nullopt, production);
    entry(day(7), {{.accountId = id, .debit = 1}}, QString("Owner's capital"));
    entry(day(8), {{.accountId = id, .debit = 1}});

    const struct
    {
        const char *particulars;
        const char *reference;
        // Empty for an entry written without a voucher; such a row must carry neither a voucher
        // type nor a voucher id, and its reference reads "Opening".
        std::optional<const char *> type;
    } expected[] = {
        // A sale is named by the number its invoice prints.
        {"Acme", "Sale INV-12", "sale"},
        {"Freight", "Sale INV-12", "sale"},
        {"Diwali order", "Sale INV-12", "sale"},
        {"", "Sale INV-13", "sale"}, // an empty note counts as present
        {"Sale INV-13", "Sale INV-13", "sale"},
        {"Production #4", "Production #4", "production"}, // a run's labour and overheads name the run
        {"Owner's capital", "Opening", std::nullopt},
        {"Opening", "Opening", std::nullopt},
    };
    const AccountLedger l = ledger(id, at(2024, 4, 1), at(2025, 4, 1));
    ASSERT_EQ(l.rows.size(), std::size(expected));
    for (size_t i = 0; i < l.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.rows[i].particulars, QString::fromUtf8(expected[i].particulars));
        EXPECT_EQ(l.rows[i].reference, QString::fromLatin1(expected[i].reference));
        EXPECT_EQ(l.rows[i].voucherType.has_value(), expected[i].type.has_value());
        if (expected[i].type) {
            EXPECT_EQ(*l.rows[i].voucherType, QString::fromLatin1(*expected[i].type));
        }
        EXPECT_EQ(l.rows[i].voucherId.has_value(), expected[i].type.has_value());
    }
    EXPECT_EQ(l.rows[0].voucherId, sale);
}

TEST_F(Ledger, TwoLinesOfOneEntryAreTwoRowsInLineOrder)
{
    const int64_t id = account("400", "Sales", "income");
    // Both lines share one date, so only their order within the entry can separate them. Income
    // grows by credits: 1000 after the first line, 800 after the second.
    entry(at(2024, 6, 1), {{.accountId = id, .credit = 1000, .note = QString("first")},
                           {.accountId = id, .debit = 200, .note = QString("second")}});
    const AccountLedger l = ledger(id, at(2024, 4, 1), at(2025, 4, 1));
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0].particulars, "first");
    EXPECT_DOUBLE_EQ(l.rows[0].balance, 1000);
    EXPECT_DOUBLE_EQ(l.rows[1].balance, 800);
}

TEST_F(Ledger, AnUnknownAccountIsAnEmptyAssetLedger)
{
    // No account has this id. The result still comes back usable, with the account left empty, the
    // type falling to asset and a zero balance.
    const AccountLedger l = ledger(987654, at(2024, 4, 1), at(2025, 4, 1));
    EXPECT_FALSE(l.account);
    EXPECT_EQ(l.type, AccountType::asset);
    EXPECT_TRUE(l.rows.empty());
    EXPECT_DOUBLE_EQ(l.closingBalance, 0);
}

} // namespace

// The opening balance is read from the day totals and, for a date inside a day, the journal lines of that day's
// first part; it is the plain sum of the lines before the date, at midnight and between.
TEST_F(Ledger, OpeningFromTheDayTotalsGivesThePlainSum)
{
    run([&](sql::Executor &ex) { fillSyntheticBooks(ex, db(), {.vouchers = 300, .parties = 10, .items = 8}); });
    run([&](sql::Executor &ex) {
        const auto row = ex.selectOne("SELECT MIN(date), MAX(date) FROM journal_entries");
        const int64_t first = std::get<int64_t>(row->at(0)), last = std::get<int64_t>(row->at(1));
        std::vector<int64_t> accounts;
        ex.forEachRow("SELECT DISTINCT account_id FROM journal_lines", {}, [&](sql::Statement &st) {
            accounts.push_back(st.int64(0));
        });
        // Guards against a pass over too few accounts. A failed ASSERT leaves only this lambda,
        // which is why it must return nothing.
        ASSERT_GT(accounts.size(), 5u);
        const int64_t midnight = dayStartSeconds(dayOfSeconds((first + last) / 2));
        // The cuts cover both edges and the inside of the books. At first - 1 and first nothing
        // lies before the cut, last leaves out the entries of the final second, and last + 1 takes
        // in everything.
        for (int64_t cut : {first - 1, first, first + (last - first) / 5, (first + last) / 2, midnight,
                            last - (last - first) / 5, last, last + 1}) {
            for (int64_t id : accounts) {
                // The reference sums debit minus credit with a strict bound on the date and
                // without turning the sign by the account's nature, so the function under test
                // must return that same raw figure.
                const sql::SqlValue plain = ex.scalar(
                    "SELECT COALESCE(SUM(jl.debit - jl.credit), 0) FROM journal_lines jl JOIN journal_entries je "
                    "ON je.id = jl.entry_id WHERE jl.account_id = ? AND je.date < ?",
                    {id, cut});
                // With no line before the cut SUM is null and COALESCE yields the integer 0, which
                // is not held as a double; that case becomes 0.0 here.
                const double expected = std::holds_alternative<double>(plain) ? std::get<double>(plain) : 0.0;
                const double got = accountBalanceBefore(ex, id, sql::fromEpochSeconds(cut));
                // Adding the same amounts in another order can change the last bits of a double,
                // hence the tolerance.
                EXPECT_NEAR(got, expected, 1e-6) << "account " << id << " cut " << cut;
                if (cut <= first) { // nothing before: exactly nothing
                    EXPECT_EQ(got, 0.0) << "account " << id << " cut " << cut;
                }
            }
        }
    });
}

// Pages read one after another, each from the cursor the one before left, give the whole ledger: the same rows
// in the same order with the same running balances, whether the account is walked by date or read through its
// line index, whatever the page size. The first page carries the opening and the period's closing balance.
std::vector<AccountLedger> pagesOf(const std::function<AccountLedger(const std::optional<LedgerCursor> &)> &page)
{
    std::vector<AccountLedger> pages{page(std::nullopt)};
    while (!pages.back().complete) {
        // Without a cursor there is no way on, and the page cap stops a cursor that never reaches
        // the end. Either way the last page stays incomplete, which expectPagesMakeTheWhole
        // rejects.
        if (!pages.back().next || pages.size() > 10000)
            return pages; // the caller's checks fail
        pages.push_back(page(pages.back().next));
    }
    return pages;
}

// Joins the rows of the pages and compares them with the unpaged ledger, balances included and
// without tolerance. With periodClosing set, the first page must carry the period's closing
// balance if there is more than one page; a single page must not carry it and must equal the whole
// ledger.
void expectPagesMakeTheWhole(const std::vector<AccountLedger> &pages, const AccountLedger &whole, int limit,
                             bool periodClosing)
{
    ASSERT_FALSE(pages.empty());
    ASSERT_TRUE(pages.back().complete) << "limit " << limit;
    EXPECT_EQ(pages.front().openingBalance, whole.openingBalance);
    EXPECT_EQ(pages.front().account, whole.account);
    std::vector<LedgerRow> rows;
    for (size_t i = 0; i < pages.size(); ++i) {
        const AccountLedger &p = pages[i];
        if (i > 0) {
            EXPECT_EQ(p.openingBalance, pages[i - 1].closingBalance);
        }
        // An unfinished page needs at least one row, or reading would not advance. Its closing
        // balance is that of its last row, which the next page must open with.
        if (!p.complete) {
            EXPECT_FALSE(p.rows.empty());
            EXPECT_EQ(p.closingBalance, p.rows.back().balance);
        }
        rows.insert(rows.end(), p.rows.begin(), p.rows.end());
    }
    EXPECT_EQ(rows, whole.rows) << "limit " << limit;
    EXPECT_EQ(pages.back().closingBalance, whole.closingBalance) << "limit " << limit;
    if (pages.size() > 1 && periodClosing) {
        ASSERT_TRUE(pages.front().periodClosingBalance);
        // Both sides go through r2 here, whereas the running balances above must match exactly.
        EXPECT_EQ(r2(*pages.front().periodClosingBalance), r2(whole.closingBalance));
    } else {
        EXPECT_FALSE(pages.front().periodClosingBalance);
    }
    if (pages.size() == 1) {
        EXPECT_EQ(pages.front(), whole);
    }
}

TEST_F(Ledger, PagesInSequenceAreTheWholeLedger)
{
    // Ties the cursor must keep apart: two lines of one entry, two entries at the same second, and lines of the
    // account dated at the period's first moment and just before its end.
    const int64_t id = account("400", "Sales", "income");
    entry(at(2024, 3, 31, 23), {{.accountId = id, .credit = 5}});
    entry(at(2024, 4, 1), {{.accountId = id, .credit = 1000}, {.accountId = id, .debit = 200}});
    entry(at(2024, 6, 1, 10), {{.accountId = id, .credit = 30.5}});
    entry(at(2024, 6, 1, 10), {{.accountId = id, .debit = 0.25}, {.accountId = id, .credit = 7}});
    entry(at(2025, 3, 31, 23), {{.accountId = id, .credit = 1}});
    entry(at(2025, 4, 1), {{.accountId = id, .credit = 99}}); // after the period
    // From an opening of 5 the six rows run 1005, 805, 835.5, 835.25, 842.25 and 843.25. These
    // fractions are exact in binary, so exact comparison holds.
    const AccountLedger whole = ledger(id, at(2024, 4, 1), at(2025, 4, 1));
    ASSERT_EQ(whole.rows.size(), 6u);
    run([&](sql::Executor &ex) {
        // The limits break the six rows at every point, including inside an entry and between the
        // two entries of one second, and also cover a page that fits exactly and one with room to
        // spare.
        for (int64_t large : {int64_t(1), int64_t(1) << 40}) // walking the entries by date, and the line index
            for (int limit : {1, 2, 4, 5, 6, 7}) {
                const auto pages = pagesOf([&](const std::optional<LedgerCursor> &after) {
                    return accountLedgerPage(ex, db(), id, at(2024, 4, 1), at(2025, 4, 1), after, limit, large);
                });
                SCOPED_TRACE(large);
                expectPagesMakeTheWhole(pages, whole, limit, true);
                if (large == 1) {
                    // Rounded-up division: limit 4 gives 2 pages, and limit 6 gives 1, so a full
                    // page that reaches the end must already be complete. The other way of reading
                    // is not held to this count; a final empty page would pass there.
                    EXPECT_EQ(pages.size(), size_t((6 + limit - 1) / limit)) << "a page that ends the period says so";
                }
            }
        // An empty period is one complete page with the opening.
        const AccountLedger empty = accountLedgerPage(ex, db(), id, at(2024, 7, 1), at(2024, 8, 1), {}, 3, 1);
        EXPECT_TRUE(empty.complete);
        EXPECT_TRUE(empty.rows.empty());
        EXPECT_EQ(empty.openingBalance, 5 + 1000 - 200 + 30.5 - 0.25 + 7);
    });

    // The same over generated books, for the busiest account and a later part of the books.
    run([&](sql::Executor &ex) { fillSyntheticBooks(ex, db(), {.vouchers = 300, .parties = 10, .items = 8}); });
    run([&](sql::Executor &ex) {
        const auto row = ex.selectOne("SELECT MIN(date), MAX(date) FROM journal_entries");
        const QDateTime first = sql::fromEpochSeconds(std::get<int64_t>(row->at(0)));
        const QDateTime last = sql::fromEpochSeconds(std::get<int64_t>(row->at(1)));
        const int64_t busiest = std::get<int64_t>(
            ex.scalar("SELECT account_id FROM journal_lines GROUP BY account_id ORDER BY COUNT(*) DESC LIMIT 1"));
        // Starting a third of the way in leaves earlier books to the opening balance. The added
        // second brings in the last entry, since the end is excluded.
        const QDateTime from = first.addSecs(first.secsTo(last) / 3), to = last.addSecs(1);
        const AccountLedger all = accountLedger(ex, db(), busiest, from, to);
        ASSERT_GT(all.rows.size(), 30u);
        for (int64_t large : {int64_t(1), int64_t(1) << 40})
            for (int limit : {25, int(all.rows.size()), int(all.rows.size()) + 1}) {
                SCOPED_TRACE(large);
                expectPagesMakeTheWhole(pagesOf([&](const std::optional<LedgerCursor> &after) {
                                            return accountLedgerPage(ex, db(), busiest, from, to, after, limit, large);
                                        }),
                                        all, limit, true);
            }
        // By default the account is read by whichever way suits its share of the journal: the same rows.
        expectPagesMakeTheWhole(pagesOf([&](const std::optional<LedgerCursor> &after) {
                                    return accountLedgerPage(ex, db(), busiest, from, to, after, 40);
                                }),
                                all, 40, true);
    });
}

} // namespace ledger_queries_test
