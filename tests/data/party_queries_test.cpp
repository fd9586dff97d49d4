/*
 * Checks the money side of parties: balances from an opening amount and vouchers, receivables and
 * payables, unpaid sales, the journal ledger and its pages, statements, search, saving and the
 * inter-state test. A positive balance means the party owes the business, a negative one that the
 * business owes the party. The Parties fixture prepares the accounts and writes party and voucher
 * rows directly, without going through saveParty, so the ledger test adds its journal entries by
 * hand. Queries run on an executor inside run, or through overloads whose future is awaited.
 */
#include "data/database/parties/party_queries_worker.h"

#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/reports/masters_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

namespace party_queries_test {

namespace {

// Midnight by default, so a bare date is the first moment of its day; the ledger's period bounds
// depend on that.
QDateTime at(int y, int m, int d, int hh = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0));
}

// googletest builds a new fixture object for each test, so each begins with its own database and
// no parties.
class Parties : public testing::Test
{
protected:
    // Must come before the test bodies: the ledger and saving tests look for the system accounts
    // "debtors" and "creditors".
    void SetUp() override
    {
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
    }
    AppDatabase &db() { return t.db(); }
    // Hands back whatever the function returns. Exceptions thrown inside come out to the caller
    // too, which the checks for an unknown party rely on.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // Stores the opening balance as a plain field of the row; compare saveParty, which also posts
    // it to the journal. Returns the new party's id.
    int64_t party(const QString &name, double opening = 0, std::optional<QString> phone = {})
    {
        PartiesChanges c = PartiesChanges::insert(name);
        c.openingBalance = opening;
        c.phone = std::move(phone);
        return run([&](sql::Executor &ex) { return db().parties().insert(ex, c); });
    }
    // The paid amount is stored as given and not checked against the total. The number defaults to
    // 1, so vouchers in one test may share it where the number does not matter.
    int64_t voucher(int64_t partyId, const char *type, double total, double paid = 0, const QDateTime &date = at(2024, 5, 1),
                    const char *status = "active", int64_t number = 1, std::optional<QString> docNo = {})
    {
        VouchersChanges c = VouchersChanges::insert(type, number, date, total);
        c.partyId = std::optional<int64_t>(partyId);
        c.amountPaid = paid;
        c.status = QString::fromLatin1(status);
        c.docNo = std::move(docNo);
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    double balance(int64_t id) { return run([&](sql::Executor &ex) { return partyBalance(ex, db(), id); }); }

    testsupport::TempDatabase t;
};

TEST_F(Parties, EachVoucherTypeMovesTheBalanceByItsRule)
{
    struct Case
    {
        const char *type;
        double total, paid, change;
    };
    // Sales, income and purchase returns add total minus paid: 150 less 50 gives 100. Purchases,
    // expenses and sales returns subtract it: 800 less 300 gives -500. For payments the whole
    // total counts and the paid amount is ignored, so a receipt of 400 marked as paid 400 still
    // gives -400. Production and order documents change nothing.
    const Case cases[] = {
        {"sale", 1000, 500, 500},          {"sale", 1000, 1000, 0},         {"purchase", 800, 300, -500},
        {"sales_return", 200, 0, -200},   {"purchase_return", 150, 50, 100}, {"payment_in", 400, 400, -400},
        {"payment_out", 250, 0, 250},     {"income", 90, 40, 50},          {"expense", 70, 20, -50},
        {"production", 999, 0, 0},        {"quotation", 999, 0, 0},        {"sales_order", 999, 0, 0},
        {"purchase_order", 999, 0, 0},    {"delivery_challan", 999, 0, 0}, {"grn", 999, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.total));
        // A new party for each case, because the database is shared by the whole loop. The opening
        // of 100 shows that the change is added to it and does not replace it.
        const int64_t p = party(QStringLiteral("P"), 100);
        voucher(p, c.type, c.total, c.paid);
        voucher(p, c.type, 5000, 0, at(2024, 5, 2), "cancelled"); // a cancelled voucher never counts
        EXPECT_DOUBLE_EQ(balance(p), 100 + c.change);
        // The future-returning overload must give the same figure as the one on an executor.
        EXPECT_DOUBLE_EQ(testsupport::awaitFuture(partyBalance(db(), p)), 100 + c.change);
    }
}

TEST_F(Parties, OpeningAloneAndUnknownParty)
{
    EXPECT_DOUBLE_EQ(balance(party(QStringLiteral("A"), -250)), -250);
    EXPECT_DOUBLE_EQ(balance(party(QStringLiteral("B"))), 0);
    // No party has this id. An unknown party is an error here, not a balance of zero.
    EXPECT_THROW(balance(987654), std::invalid_argument);
    EXPECT_THROW(run([&](sql::Executor &ex) { return partyBalanceAsOf(ex, db(), 987654, at(2024, 1, 1)); }),
                 std::invalid_argument);
}

TEST_F(Parties, BalanceAsOfCountsOnlyVouchersStrictlyBefore)
{
    const int64_t p = party(QStringLiteral("P"), 10);
    voucher(p, "sale", 100, 0, at(2024, 5, 1, 10));
    voucher(p, "sale", 1000, 0, at(2024, 5, 2, 10));
    // Opening 10, then 100 at 10:00 on 1 May and 1000 at 10:00 on 2 May. An hour after the first
    // sale gives 110, the exact moment of the second still gives 110, and a far later date gives
    // 1110.
    const auto asOf = [&](const QDateTime &m) {
        return run([&](sql::Executor &ex) { return partyBalanceAsOf(ex, db(), p, m); });
    };
    EXPECT_DOUBLE_EQ(asOf(at(2024, 5, 1, 10)), 10);  // equal to the first voucher's date: not counted
    EXPECT_DOUBLE_EQ(asOf(at(2024, 5, 1, 11)), 110);
    EXPECT_DOUBLE_EQ(asOf(at(2024, 5, 2, 10)), 110);
    EXPECT_DOUBLE_EQ(asOf(at(2030, 1, 1)), 1110);
    // Before the first voucher the opening still counts, as it has no date to compare.
    EXPECT_DOUBLE_EQ(testsupport::awaitFuture(partyBalanceAsOf(db(), p, at(2020, 1, 1))), 10);
}

TEST_F(Parties, GroupedBalancesEqualTheSingleOnes)
{
    const int64_t a = party(QStringLiteral("A"), 50);
    const int64_t b = party(QStringLiteral("B"), -20);
    const int64_t c = party(QStringLiteral("C"));
    // A comes to 50 + (300 - 100) - 75 = 175, B to -20 - 400 = -420 since its return is cancelled,
    // and C stays at 0.
    voucher(a, "sale", 300, 100);
    voucher(a, "payment_in", 75);
    voucher(b, "purchase", 400);
    voucher(b, "sales_return", 10, 0, at(2024, 6, 1), "cancelled");
    voucher(c, "quotation", 900);
    const auto all = testsupport::awaitFuture(partyBalances(db()));
    for (int64_t id : {a, b, c}) {
        SCOPED_TRACE(id);
        const auto found = all.find(id);
        // A party absent from the grouped result is read as zero, so the query may leave out
        // parties with nothing to report.
        EXPECT_DOUBLE_EQ(found == all.end() ? 0 : found->second, balance(id));
    }
}

// Three ways of reaching a balance must agree on larger books: the grouped query, the masters
// export and the single-party query.
TEST_F(Parties, GroupedBalancesEqualTheSingleOnesOnGeneratedBooks)
{
    run([&](sql::Executor &ex) { fillSyntheticBooks(ex, db(), {.vouchers = 600, .parties = 25, .items = 10}); });
    const auto all = testsupport::awaitFuture(partyBalances(db()));
    const MastersData masters = testsupport::awaitFuture(gatherMasters(db(), bookPartyBalances()));
    // Makes sure the loop below really covers 25 parties; with an empty list it would pass without
    // checking anything.
    ASSERT_EQ(masters.parties.size(), 25u);
    for (const Party &p : masters.parties) {
        SCOPED_TRACE(p.id);
        const auto found = all.find(p.id);
        EXPECT_DOUBLE_EQ(found == all.end() ? 0 : found->second, balance(p.id));
        const auto exported = masters.balances.find(p.id);
        EXPECT_DOUBLE_EQ(exported == masters.balances.end() ? 0 : exported->second, balance(p.id));
    }
}

TEST_F(Parties, ReceivablesAndPayablesKeepOnlyWhatIsMoreThanHalfAPaisa)
{
    // These two sit exactly on the limit of 0.005 and must stay out of both lists; the next two
    // pass it by 0.0001 and must be in.
    party(QStringLiteral("Exactly"), 0.005);
    party(QStringLiteral("Minus exactly"), -0.005);
    const int64_t small = party(QStringLiteral("Small"), 0.0051);
    const int64_t owed = party(QStringLiteral("Owed small"), -0.0051);
    const int64_t big = party(QStringLiteral("Big"), 0, QStringLiteral("98765 43210"));
    voucher(big, "sale", 5000);
    const int64_t mid = party(QStringLiteral("Mid"), 300);
    const int64_t supplier = party(QStringLiteral("Supplier"));
    voucher(supplier, "purchase", 700);
    const int64_t advance = party(QStringLiteral("Advance"));
    voucher(advance, "payment_out", 40); // an advance paid to a supplier: the supplier owes it back

    // Largest first: 5000, 300, 40, 0.0051. A party without a single sale can be here, through its
    // opening balance or an advance.
    const auto in = run([&](sql::Executor &ex) { return receivables(ex, db()); });
    ASSERT_EQ(in.size(), 4u);
    EXPECT_EQ(in[0], (PartyBalanceRow{5000, big, QStringLiteral("Big"), QStringLiteral("98765 43210")}));
    EXPECT_EQ(in[1].id, mid);
    EXPECT_EQ(in[2].id, advance);
    EXPECT_EQ(in[3].id, small);
    EXPECT_DOUBLE_EQ(in[3].balance, 0.0051);

    // Payables are given as positive amounts, so a balance of -700 appears as 700, again largest
    // first.
    const auto out = run([&](sql::Executor &ex) { return payables(ex, db()); });
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].id, supplier);
    EXPECT_DOUBLE_EQ(out[0].balance, 700);
    EXPECT_EQ(out[1].id, owed);
    EXPECT_DOUBLE_EQ(out[1].balance, 0.0051);
    EXPECT_FALSE(out[1].phone);

    // The home screen's totals take every balance, however small.
    const PartyTotals totals = run([&](sql::Executor &ex) { return partyTotals(ex, db()); });
    // The 0.005 of "Exactly" is part of the total although the list leaves that party out, so the
    // total can exceed the sum of the listed rows. "Minus exactly" does the same for payables.
    EXPECT_NEAR(totals.receivable, 5000 + 300 + 40 + 0.0051 + 0.005, 1e-9);
    EXPECT_NEAR(totals.payable, 700 + 0.0051 + 0.005, 1e-9);
}

TEST_F(Parties, WatchedReceivablesFollowNewAndCancelledSales)
{
    const int64_t p = party(QStringLiteral("Ravi"));
    std::vector<std::vector<PartyBalanceRow>> seen;
    QObject context;
    // Declared after seen and context, so it is destroyed before the vector its callback writes
    // to.
    auto handle = watchReceivables(db(), &context, [&](const std::vector<PartyBalanceRow> &rows) { seen.push_back(rows); });
    // The first, empty list has to arrive before the sale is written; otherwise it might already
    // contain the sale and the later counts would not hold.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.back().empty());
    const int64_t sale = voucher(p, "sale", 1200);
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 2; }));
    ASSERT_EQ(seen.back().size(), 1u);
    EXPECT_DOUBLE_EQ(seen.back()[0].balance, 1200);
    // Changes the row with plain SQL instead of a table method; the watcher has to notice that as
    // well.
    run([&](sql::Executor &ex) {
        return ex.execute("UPDATE vouchers SET status = 'cancelled' WHERE id = ?", {sale});
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_TRUE(seen.back().empty());
}

TEST_F(Parties, UnpaidSalesAreTheActiveSalesWithADueOldestFirst)
{
    const int64_t p = party(QStringLiteral("P"));
    // Inserted before the May sale but dated after it, so the expected order can come from the
    // date alone.
    voucher(p, "sale", 500, 0, at(2024, 6, 1), "active", 2, QStringLiteral("A-2"));
    voucher(p, "sale", 300, 100, at(2024, 5, 1), "active", 1);
    voucher(p, "sale", 100.004, 100, at(2024, 4, 1), "active", 3); // 0.004 due: paid
    voucher(p, "sale", 100, 0, at(2024, 4, 2), "cancelled", 4);
    voucher(p, "sale", 100, 100, at(2024, 4, 3), "active", 5);
    voucher(p, "payment_in", 800, 0, at(2024, 7, 1)); // a separate receipt leaves every due as it was
    voucher(p, "sales_order", 100, 0, at(2024, 4, 4));

    const auto sales = testsupport::awaitFuture(unpaidSales(db(), p));
    ASSERT_EQ(sales.size(), 2u);
    // The due is what remains, 300 - 100 = 200. A sale without a typed document number reports
    // none and is known by its number, 1.
    EXPECT_EQ(sales[0], (UnpaidSale{at(2024, 5, 1), std::nullopt, 200, 1}));
    EXPECT_EQ(sales[1], (UnpaidSale{at(2024, 6, 1), QStringLiteral("A-2"), 500, 2}));
    // Unlike the balance queries, an unknown party gives an empty list and no exception.
    EXPECT_TRUE(testsupport::awaitFuture(unpaidSales(db(), 987654)).empty());
}

TEST_F(Parties, LedgerReadsThePartysJournalLines)
{
    const int64_t p = party(QStringLiteral("P"));
    // An extra account for the other side of the entries. Two of its lines also carry the party,
    // to show that the ledger follows the party across accounts.
    const int64_t suspense = run([&](sql::Executor &ex) {
        return db().accounts().insert(ex, AccountsChanges::insert("9001", "Suspense", "asset"));
    });
    const int64_t debtors = run([&](sql::Executor &ex) { return systemAccounts(ex, db()).value(QStringLiteral("debtors")); });
    // Takes the lines under test and adds one on suspense with the totals swapped, so that the
    // entry balances. For debit 500 and credit 200 the added line has debit 200 and credit 500,
    // making 700 on each side. It carries no party and so stays out of the party's ledger.
    const auto entry = [&](const QDateTime &date, std::optional<QString> narration, std::vector<Posting> lines,
                           std::optional<int64_t> voucherId = {}) {
        double dr = 0, cr = 0;
        for (const Posting &l : lines) {
            dr += l.debit;
            cr += l.credit;
        }
        lines.push_back({.accountId = suspense, .debit = cr, .credit = dr});
        run([&](sql::Executor &ex) { _writeEntry(ex, db(), date, narration, lines, {.voucherId = voucherId}); });
    };
    // Both vouchers have a total of zero; they serve only to give the entries a type and number to
    // show as a reference.
    const int64_t sale = voucher(p, "sale", 0, 0, at(2024, 4, 1), "active", 7);
    const int64_t production = voucher(p, "production", 0, 0, at(2024, 4, 1), "active", 4);

    // One hour before the period begins, so it goes into the opening balance and not into a row.
    entry(at(2024, 3, 31, 23), QStringLiteral("before"), {{.accountId = debtors, .partyId = p, .debit = 1000}});
    // At the period's first moment: a row, not part of the opening; its two party lines keep their order.
    entry(at(2024, 4, 1), QStringLiteral("Sale narration"),
          {{.accountId = debtors, .partyId = p, .debit = 500, .note = QStringLiteral("first")},
           {.accountId = suspense, .partyId = p, .credit = 200}},
          sale);
    // The note is present but empty, which differs from no note at all.
    entry(at(2024, 5, 1), std::nullopt, {{.accountId = debtors, .partyId = p, .credit = 50, .note = QString()}});
    entry(at(2024, 5, 2), std::nullopt, {{.accountId = suspense, .partyId = p, .debit = 5}}, production);
    entry(at(2024, 6, 1), std::nullopt, {{.accountId = debtors, .debit = 999}}); // another party's line: none
    // Dated at the period's end, which is excluded; with it the closing balance would be 1262, not
    // 1255.
    entry(at(2025, 4, 1), QStringLiteral("at the end"), {{.accountId = debtors, .partyId = p, .debit = 7}});

    // The balance runs from the opening: 1000 + 500 = 1500, - 200 = 1300, - 50 = 1250, + 5 = 1255.
    // Debits raise it, in keeping with the asset type.
    const AccountLedger l = testsupport::awaitFuture(partyLedger(db(), p, at(2024, 4, 1), at(2025, 4, 1)));
    // The lines come from both debtors and suspense, so no single account is named.
    EXPECT_FALSE(l.account);
    EXPECT_EQ(l.type, AccountType::asset);
    EXPECT_DOUBLE_EQ(l.openingBalance, 1000);
    ASSERT_EQ(l.rows.size(), 4u);
    EXPECT_EQ(l.rows[0].particulars, QStringLiteral("first"));
    EXPECT_EQ(l.rows[0].reference, QStringLiteral("Sale INV-7"));
    EXPECT_EQ(l.rows[0].voucherId, sale);
    EXPECT_EQ(l.rows[0].voucherType, QStringLiteral("sale"));
    EXPECT_DOUBLE_EQ(l.rows[0].balance, 1500);
    // This line has no note of its own, so the narration of its entry stands in.
    EXPECT_EQ(l.rows[1].particulars, QStringLiteral("Sale narration"));
    EXPECT_DOUBLE_EQ(l.rows[1].credit, 200);
    EXPECT_DOUBLE_EQ(l.rows[1].balance, 1300);
    EXPECT_EQ(l.rows[2].particulars, QString()); // an empty note is kept
    // An entry without a voucher reads as "Opening".
    EXPECT_EQ(l.rows[2].reference, QStringLiteral("Opening"));
    EXPECT_FALSE(l.rows[2].voucherId);
    EXPECT_EQ(l.rows[3].reference, QStringLiteral("Production #4")); // a production run reads as the run
    // With neither a note nor a narration, the reference fills the particulars.
    EXPECT_EQ(l.rows[3].particulars, QStringLiteral("Production #4"));
    EXPECT_DOUBLE_EQ(l.closingBalance, 1255);

    // Pages one after another are the whole ledger; a page that ends the period says so.
    const auto page = [&](std::optional<LedgerCursor> after, int limit) {
        return testsupport::awaitFuture(partyLedgerPage(db(), p, at(2024, 4, 1), at(2025, 4, 1), after, limit));
    };
    // Two of the four rows: the page closes at 1300, the balance after its last row, and reports
    // that more follow.
    const AccountLedger first = page(std::nullopt, 2);
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.rows, std::vector<LedgerRow>(l.rows.begin(), l.rows.begin() + 2));
    EXPECT_DOUBLE_EQ(first.closingBalance, 1300);
    const AccountLedger second = page(first.next, 2);
    EXPECT_TRUE(second.complete);
    // The carried balance must match exactly, so the pages join without recomputing from the
    // start.
    EXPECT_EQ(second.openingBalance, first.closingBalance);
    EXPECT_EQ(second.rows, std::vector<LedgerRow>(l.rows.begin() + 2, l.rows.end()));
    EXPECT_EQ(second.closingBalance, l.closingBalance);
    // A limit equal to the row count and one above it must both report a complete ledger, equal to
    // the unpaged one.
    for (int limit : {4, 5}) {
        const AccountLedger all = page(std::nullopt, limit);
        EXPECT_EQ(all, l) << limit;
    }

    // An unknown party yields an empty ledger with zero balances, not an exception.
    const AccountLedger none = testsupport::awaitFuture(partyLedger(db(), 987654, at(2024, 4, 1), at(2025, 4, 1)));
    EXPECT_TRUE(none.rows.empty());
    EXPECT_DOUBLE_EQ(none.openingBalance, 0);
    EXPECT_DOUBLE_EQ(none.closingBalance, 0);
}

TEST_F(Parties, StatementListsEveryStatusButNoOrderDocuments)
{
    const int64_t p = party(QStringLiteral("P"));
    const int64_t older = voucher(p, "sale", 100, 0, at(2024, 5, 1));
    const int64_t cancelled = voucher(p, "sale", 100, 0, at(2024, 5, 2), "cancelled");
    const int64_t sameDayFirst = voucher(p, "payment_in", 50, 0, at(2024, 5, 3));
    // Production changes no balance but does belong in the statement, unlike the five document
    // types below.
    const int64_t sameDaySecond = voucher(p, "production", 50, 0, at(2024, 5, 3));
    for (const char *type : {"quotation", "sales_order", "purchase_order", "delivery_challan", "grn"})
        voucher(p, type, 10, 0, at(2024, 5, 4));
    // Another party's sale, which must not appear.
    voucher(party(QStringLiteral("Other")), "sale", 100);
    std::vector<int64_t> ids;
    for (const Voucher &v : run([&](sql::Executor &ex) { return partyStatement(ex, db(), p); }))
        ids.push_back(v.id);
    // Newest first; on the same date the voucher inserted later comes first. The cancelled sale is
    // listed too.
    EXPECT_EQ(ids, (std::vector<int64_t>{sameDaySecond, sameDayFirst, cancelled, older}));
}

TEST_F(Parties, ListSearchesNamesAnywhereWithTheirBalances)
{
    const int64_t ramesh = party(QStringLiteral("Ramesh"), 10);
    const int64_t shri = party(QStringLiteral("SHRIRAM"));
    // Contains the letters of "ram" only with spaces between them, so that search must not find
    // it.
    party(QStringLiteral("R A M"));
    const int64_t percent = party(QStringLiteral("100% Cotton"));
    party(QStringLiteral("1000 Cotton"));
    party(QStringLiteral("apple"));
    voucher(shri, "purchase", 40);
    const auto names = [&](const QString &search) {
        QStringList out;
        for (const PartyListRow &r : run([&](sql::Executor &ex) { return partyList(ex, db(), search); }))
            out << r.party.name;
        return out;
    };
    // An empty search lists everyone, ordered by character code: "%" comes before "0", and
    // capitals before small letters, which puts "apple" last.
    EXPECT_EQ(names(QString()), (QStringList{"100% Cotton", "1000 Cotton", "R A M", "Ramesh", "SHRIRAM", "apple"}));
    // Matches inside a name and regardless of case, so SHRIRAM is found by its ending.
    EXPECT_EQ(names(QStringLiteral("ram")), (QStringList{"Ramesh", "SHRIRAM"}));
    // "%" and "_" are LIKE's wildcards: any run of characters, any one character.
    EXPECT_EQ(names(QStringLiteral("0%c")), (QStringList{"100% Cotton", "1000 Cotton"}));
    EXPECT_EQ(names(QStringLiteral("r_m")), (QStringList{"Ramesh", "SHRIRAM"}));
    // A single space is not trimmed away; it finds the names that contain one.
    EXPECT_EQ(names(QStringLiteral(" ")), (QStringList{"100% Cotton", "1000 Cotton", "R A M"}));
    // SQL in the search is compared as ordinary text and matches no name. The query after it still
    // reads the table.
    EXPECT_EQ(names(QStringLiteral("'; DROP TABLE parties; --")), QStringList());
    const auto rows = run([&](sql::Executor &ex) { return partyList(ex, db(), QStringLiteral("ram")); });
    // Checked by position, which relies on the name order: Ramesh with its opening of 10, then
    // SHRIRAM with 0 - 40.
    EXPECT_DOUBLE_EQ(rows[0].balance, 10);
    EXPECT_EQ(rows[0].party.id, ramesh);
    EXPECT_DOUBLE_EQ(rows[1].balance, -40);
    EXPECT_NE(percent, 0);
}

TEST_F(Parties, SavingPostsTheOpeningAndReadsTheRowBack)
{
    PartiesChanges values = PartiesChanges::insert(QStringLiteral("Meena Traders"));
    values.type = QStringLiteral("supplier");
    values.openingBalance = -1500;
    const Party saved = testsupport::awaitFuture(saveParty(db(), values));
    EXPECT_EQ(saved.name, QStringLiteral("Meena Traders"));
    EXPECT_DOUBLE_EQ(saved.openingBalance, -1500);
    // Net credit posted for this party on the creditors account. COALESCE turns the NULL sum of no
    // rows into 0.0, which keeps the result a double; std::get would throw on another type.
    const auto creditOnCreditors = [&] {
        return std::get<double>(run([&](sql::Executor &ex) {
            return ex.scalar("SELECT COALESCE(SUM(jl.credit - jl.debit), 0.0) FROM journal_lines jl "
                             "JOIN accounts a ON a.id = jl.account_id WHERE a.system_key = 'creditors' AND jl.party_id = ?",
                             {saved.id});
        }));
    };
    // A negative opening means the business owes the party, so -1500 is posted as a credit of
    // 1500.
    EXPECT_DOUBLE_EQ(creditOnCreditors(), 1500);
    values.openingBalance = -200;
    // Passing the id edits the row instead of adding one; the creation time stays.
    const Party edited = testsupport::awaitFuture(saveParty(db(), values, saved.id));
    EXPECT_EQ(edited.id, saved.id);
    EXPECT_EQ(edited.createdAt, saved.createdAt);
    // The new opening takes the place of the old one in the journal: 200, not 1700.
    EXPECT_DOUBLE_EQ(creditOnCreditors(), 200);
    EXPECT_EQ(testsupport::awaitFuture(allParties(db())).size(), 1u);
}

// Decides whether a supply crosses state borders by comparing the two state codes. An explicit
// code is used first, else the leading two digits of the GSTIN; with no code on either side the
// answer is no.
TEST(SupplyOfAParty, InterStateByThePartysCodesAgainstTheSellersSettings)
{
    struct Case
    {
        const char *label = "";
        std::optional<QString> sellerGstin{};
        std::optional<QString> sellerState{};
        std::optional<QString> partyGstin{};
        std::optional<QString> partyState{};
        bool interState = false;
    };
    // In the third case the seller's GSTIN says 29 but its state code says 27. The code wins, so a
    // party in 29 is in another state; going by the GSTIN would give the opposite answer. Spaces
    // around " 27 " are ignored, yet "07" and "7" differ, as they are not compared as numbers.
    const Case cases[] = {
        {"same state by code and GSTIN", "27AAAAA0000A1Z2", std::nullopt, std::nullopt, " 27 ", false},
        {"other state", std::nullopt, "27", "29BBBBB0000B1ZP", std::nullopt, true},
        {"seller state code over its GSTIN", "29AAAAA0000A1ZY", "27", std::nullopt, "29", true},
        {"party without codes", std::nullopt, "27", std::nullopt, std::nullopt, false},
        {"seller without codes", std::nullopt, std::nullopt, std::nullopt, "29", false},
        {"codes compared as text", std::nullopt, "07", std::nullopt, "7", true},
    };
    testsupport::TempDatabase t;
    AppDatabase &db = t.db();
    for (const Case &c : cases) {
        const int64_t party = t.sync([&](sql::Executor &ex) {
            // The database is shared by the cases, so a setting the case leaves out must be
            // deleted, or the previous case's value would still apply.
            for (const auto &[key, value] :
                 {std::pair{"gstin", c.sellerGstin}, std::pair{"state_code", c.sellerState}}) {
                if (value)
                    saveSetting(ex, db, key, *value);
                else
                    deleteSetting(ex, db, key);
            }
            PartiesChanges rest;
            rest.gstin = c.partyGstin;
            rest.stateCode = c.partyState;
            return db.parties().insert(ex, PartiesChanges::insert("Asha Traders", rest));
        });
        EXPECT_EQ(isInterStateParty(db, party).result(), c.interState) << c.label;
        t.sync([&](sql::Executor &ex) {
            // No party chosen counts as the same state.
            EXPECT_FALSE(isInterStateParty(ex, db, std::nullopt)) << c.label;
            // The id after the newest party's does not exist yet; it gives false and no exception.
            EXPECT_FALSE(isInterStateParty(ex, db, party + 1)) << c.label;
        });
    }
}

} // namespace

} // namespace party_queries_test
