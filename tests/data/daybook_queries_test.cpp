// The money forms' write and reads, and the day book's window: order, filters, search and keyset paging.
#include "data/database/vouchers/daybook_queries_worker.h"

#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/vouchers/money_voucher_queries_worker.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace daybook_queries_test {

namespace {

using testsupport::TempDatabase;

// Mid-morning unless an hour is given, so vouchers of one date share the same moment by default.
QDateTime at(int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// Gives each test a new company with its accounts set up and one party, and saves money vouchers
// the way the forms do, through saveMoneyVoucher. The day book tests below build on the same
// fixture.
class MoneyVouchers : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            // Saving a money voucher posts it to the journal, so the accounts have to exist before
            // any test saves one.
            ensureAccountingReady(ex, db());
            partyId = db().parties().insert(ex, PartiesChanges::insert("Asha Traders", {}));
        });
    }
    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }
    // Type, date and total replace whatever rest holds for them. The fixture's party is filled in
    // only when the caller left partyId unset; a caller who sets it to nullopt has set it, and
    // gets a voucher without a party.
    SavedMoneyVoucher save(const QString &type, const QDateTime &date, double total, VouchersChanges rest = {})
    {
        rest.type = type;
        rest.date = date;
        rest.total = total;
        if (!rest.partyId.present())
            rest.partyId = std::optional<int64_t>(partyId);
        return run([&](sql::Executor &ex) { return saveMoneyVoucher(ex, db(), rest); });
    }
    std::vector<QString> names(const std::vector<Account> &accounts)
    {
        std::vector<QString> out;
        for (const Account &a : accounts)
            out.push_back(a.name);
        return out;
    }
    // The journal lines of a voucher as "account name: debit/credit".
    std::vector<QString> postings(int64_t voucherId)
    {
        // Ordered by line id, so the expected lists also fix the order in which the lines were
        // written.
        return run([&](sql::Executor &ex) {
            std::vector<QString> out;
            for (const sql::Row &r : ex.select("SELECT a.name AS n, l.debit AS d, l.credit AS c FROM journal_lines l "
                                               "JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON "
                                               "a.id = l.account_id WHERE e.voucher_id = ? ORDER BY l.id",
                                               {voucherId}))
                out.push_back(r.textValue("n") + ": " + QString::number(r.realValue("d"), 'f', 2) + "/" +
                              QString::number(r.realValue("c"), 'f', 2));
            return out;
        });
    }

    TempDatabase t;
    int64_t partyId = 0;
};

TEST_F(MoneyVouchers, NumberedByTypeWithoutYearlyRestartAndPosted)
{
    const SavedMoneyVoucher first = save("payment_in", at(2025, 3, 30), 100);
    EXPECT_EQ(first.number, 1);
    // Each type counts for itself, so the first payment_out, expense and income are all number 1
    // beside the receipt with that number.
    EXPECT_EQ(save("payment_out", at(2025, 3, 30), 50).number, 1);
    EXPECT_EQ(save("expense", at(2025, 3, 30), 10, {.accountId = std::nullopt}).number, 1);
    EXPECT_EQ(save("income", at(2025, 3, 30), 10).number, 1);
    // A cancelled voucher keeps its number; a new financial year does not restart the count.
    run([&](sql::Executor &ex) { ASSERT_TRUE(cancelVoucher(ex, db(), testsupport::FakeClock(), {}, "x", first.id)); });
    // The receipt before it is dated 30 March and cancelled, this one 2 April. A yearly restart or
    // a freed number would both give 1 here.
    EXPECT_EQ(save("payment_in", at(2025, 4, 2), 100).number, 2);
    // Without a money account a receipt goes to cash, against the party's debtors.
    EXPECT_EQ(postings(first.id + 4), (std::vector<QString>{"Cash in Hand: 100.00/0.00", "Sundry Debtors: 0.00/100.00"}));

    // Deleting the highest number frees it.
    const SavedMoneyVoucher third = save("payment_in", at(2025, 4, 3), 100);
    EXPECT_EQ(third.number, 3);
    run([&](sql::Executor &ex) { deleteVoucher(ex, db(), third.id); });
    // Number 3 went with the deleted voucher and the highest left is 2, so the next is 3 again. A
    // cancelled voucher, unlike a deleted one, still counts.
    EXPECT_EQ(save("payment_in", at(2025, 4, 4), 100).number, 3);
}

TEST_F(MoneyVouchers, ExpenseWhosePartsExceedTheTotalBooksTheRoundOff)
{
    // Takes the first expense account by code that has no system key, so the test does not rest on
    // one account's name.
    const int64_t rent = run([&](sql::Executor &ex) {
        return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE type = 'expense' AND system_key IS NULL "
                                           "ORDER BY code LIMIT 1"));
    });
    const QString head = run([&](sql::Executor &ex) { return accountById(ex, db(), rent)->name; });
    // The parts come to 78.13 + 21.88 = 100.01 against a total of 100, so 0.01 is credited to
    // Round Off. The tax splits evenly into 10.94 and 10.94, and both sides of the entry reach
    // 100.01.
    const SavedMoneyVoucher saved =
        save("expense", at(2025, 6, 1), 100,
             {.partyId = std::nullopt, .subtotal = 78.13, .taxAmount = 21.88, .amountPaid = 100.0,
              .accountId = std::optional<int64_t>(rent)});
    EXPECT_EQ(postings(saved.id),
              (std::vector<QString>{head + ": 78.13/0.00", "Input CGST: 10.94/0.00", "Input SGST: 10.94/0.00",
                                    "Round Off: 0.00/0.01", "Cash in Hand: 0.00/100.00"}));
}

TEST_F(MoneyVouchers, HeadsAndLedgerAccountsOfAFreshChart)
{
    // The flag picks the kind of head: true gives the income heads and false the expense heads.
    const auto [income, expense, ledgers, money] = run([&](sql::Executor &ex) {
        return std::tuple{expenseHeads(ex, db(), true), expenseHeads(ex, db(), false), paymentLedgerAccounts(ex, db()),
                          moneyAccounts(ex, db())};
    });
    // The return accounts are posted by returns, never chosen as a head.
    EXPECT_EQ(names(income), (std::vector<QString>{"Other Income", "Discount Received"}));
    // Only the ends of this list and a few names in it are fixed, so a further head in the middle
    // does not break the test.
    const std::vector<QString> heads = names(expense);
    EXPECT_EQ(heads.front(), "Freight & Transport");
    EXPECT_EQ(heads.back(), "Miscellaneous Expenses");
    for (const char *name : {"Direct Labour (Manufacturing)", "Factory Overheads"})
        EXPECT_NE(std::find(heads.begin(), heads.end(), QString(name)), heads.end()) << name;
    for (const char *name : {"Purchases", "Purchase Return"})
        EXPECT_EQ(std::find(heads.begin(), heads.end(), QString(name)), heads.end()) << name;
    // Debtors, creditors and the money accounts must not be offered as ledger accounts. An account
    // without a system key holds nullopt, which differs from both keys and passes.
    for (const Account &a : ledgers) {
        EXPECT_NE(a.systemKey, std::optional<QString>("debtors"));
        EXPECT_NE(a.systemKey, std::optional<QString>("creditors"));
        for (const Account &m : money)
            EXPECT_NE(a.id, m.id) << a.name.toStdString();
    }
    EXPECT_TRUE(std::is_sorted(ledgers.begin(), ledgers.end(),
                               [](const Account &a, const Account &b) { return a.name < b.name; }));
}

// ---- the day book

class Daybook : public MoneyVouchers
{
protected:
    // Inserts the row directly, with no numbering and no posting to the journal. Numbers are
    // therefore the test's own choice, and the same one may be used for different types.
    int64_t add(const char *type, const QDateTime &date, int64_t number, VouchersChanges rest = {})
    {
        return run([&](sql::Executor &ex) {
            return db().vouchers().insert(ex, VouchersChanges::insert(type, number, date, 10.0, rest));
        });
    }
    // The limit defaults to far more rows than these tests add, so without a start the whole
    // filtered list comes back.
    std::vector<int64_t> ids(const DaybookFilter &f, std::optional<DaybookKey> start = {}, int limit = 1000)
    {
        return run([&](sql::Executor &ex) {
            std::vector<int64_t> out;
            for (const DaybookRow &r : daybookRows(ex, db(), f, start, limit))
                out.push_back(r.voucher.id);
            return out;
        });
    }
};

TEST_F(Daybook, NewestFirstWithoutOrderDocumentsAndFilteredInSql)
{
    const int64_t a = add("sale", at(2025, 6, 1), 1);
    const int64_t b = add("payment_in", at(2025, 6, 1), 1);          // same moment: the higher id first
    const int64_t c = add("expense", at(2025, 5, 31, 23), 1);
    // The quotation and the challan are dated after a, b and c, so if they were not left out they
    // would stand ahead of them in the list.
    add("quotation", at(2025, 6, 2), 1);
    add("delivery_challan", at(2025, 6, 2), 1);
    // A cancelled voucher still belongs in the day book: this one is the newest and is expected
    // first.
    const int64_t d = add("production", at(2025, 7, 1), 1, {.status = QString("cancelled")});
    EXPECT_EQ(ids({}), (std::vector<int64_t>{d, b, a, c}));
    EXPECT_EQ(ids({.type = QString("sale")}), (std::vector<int64_t>{a}));
    // The period runs from midnight to the next midnight. It leaves out c, dated 23:00 the evening
    // before, and d in July.
    EXPECT_EQ(ids({.from = at(2025, 6, 1, 0), .to = at(2025, 6, 2, 0)}), (std::vector<int64_t>{b, a}));
}

TEST_F(Daybook, SearchAnyCaseOverNotesNumbersDocumentNumbersAndParties)
{
    const int64_t rent = add("expense", at(2025, 6, 1), 5, {.notes = std::optional<QString>("Office Rent")});
    const int64_t twelve = add("sale", at(2025, 6, 2), 12);
    const int64_t n112 = add("sale", at(2025, 6, 3), 112);
    const int64_t n120 = add("sale", at(2025, 6, 4), 120);
    const int64_t doc = add("purchase", at(2025, 6, 5), 7, {.docNo = std::optional<QString>("B/312")});
    // This voucher has number 8 and no notes, so a search for "12" can reach it only through the
    // party's name.
    const int64_t party = run([&](sql::Executor &ex) {
        const int64_t p = db().parties().insert(ex, PartiesChanges::insert("ÉCOLE 12 Stores", {}));
        return db().vouchers().insert(ex, VouchersChanges::insert("sale", 8, at(2025, 6, 6), 1.0,
                                                                    {.partyId = std::optional<int64_t>(p)}));
    });
    add("sale", at(2025, 6, 7), 3, {.notes = std::optional<QString>("cash 50% off")});
    // Capitals and the spaces around the word make no difference: " RENT " finds "Office Rent".
    EXPECT_EQ(ids({.search = foldSearchText(" RENT ")}), (std::vector<int64_t>{rent}));
    // Matches inside a number as well as at its start: 12, 112 and 120 are found, along with
    // document number B/312 and the party named with 12. The result is newest first, not ordered
    // by how well a row matches.
    EXPECT_EQ(ids({.search = foldSearchText("12")}), (std::vector<int64_t>{party, doc, n120, n112, twelve}));
    // Lower-cased by Unicode's rules on both sides, not only ASCII.
    EXPECT_EQ(ids({.search = foldSearchText("école")}), (std::vector<int64_t>{party}));
    // The text is matched as it is: "%" and "_" are no wildcards.
    EXPECT_EQ(ids({.search = foldSearchText("0%")}).size(), 1u);
    // As a wildcard, "o_f" would match both "Office" and "off", so an empty result shows the
    // underscore is taken literally.
    EXPECT_TRUE(ids({.search = foldSearchText("o_f")}).empty());
}

TEST_F(Daybook, KeysetWindowsJoinUpWithoutGapsOrRepeats)
{
    std::vector<int64_t> all;
    for (int i = 0; i < 23; ++i)
        add(i % 2 ? "sale" : "expense", at(2025, 6, 1 + i / 5), i + 1); // several rows share each moment
    // Read in one go as the reference that the joined windows must reproduce exactly.
    all = ids({});
    ASSERT_EQ(all.size(), 23u);
    std::vector<int64_t> paged;
    std::optional<DaybookKey> start;
    while (true) {
        // With 23 rows the windows cover positions 0-5, 5-10, 10-15, 15-20 and 20-22. Leaving out
        // the shared row adds 6 + 5 + 5 + 5 + 2 = 23.
        const auto rows = run([&](sql::Executor &ex) { return daybookRows(ex, db(), {}, start, 6); });
        // Each window starts at the row it is given, so windows overlap by one row.
        for (size_t i = start ? 1 : 0; i < rows.size(); ++i)
            paged.push_back(rows[i].voucher.id);
        // A window that is not full has reached the end. If the last row happened to fill a
        // window, one more would return just that row, add nothing and stop the loop.
        if (rows.size() < 6)
            break;
        // The key has to tell apart rows of the same moment. Five vouchers share each date here,
        // so windows break in the middle of such a group, where a date alone would repeat or skip
        // rows.
        start = rows.back().key();
    }
    EXPECT_EQ(paged, all);

    const auto keyOf = [&](size_t index) {
        return run([&](sql::Executor &ex) { return daybookRows(ex, db(), {}, std::nullopt, 100)[index].key(); });
    };
    run([&](sql::Executor &ex) {
        // Counting up four from position 10 gives position 6. Position 3 has only three rows above
        // it, so there is no key to give.
        EXPECT_EQ(daybookKeyAbove(ex, db(), {}, keyOf(10), 4), keyOf(6));
        EXPECT_EQ(daybookKeyAbove(ex, db(), {}, keyOf(3), 4), std::nullopt) << "fewer above: start at the top";
    });
}

// A search of one or two characters, too short for the search index, looks at no more than twenty vouchers per
// row asked for from where its window starts, and says where it stopped, so the next window reads on from there;
// a window that fills up, or reaches the oldest voucher, stopped nowhere.
TEST_F(Daybook, AShortSearchLooksAtABoundedNumberOfVouchers)
{
    std::vector<int64_t> newestFirst;
    // One voucher a minute, 130 in all. Only the oldest and the newest carry the searched note,
    // which leaves 128 vouchers without a match between them, more than a window of five rows may
    // look at.
    for (int i = 0; i < 130; ++i) {
        VouchersChanges rest;
        if (i == 0 || i == 129)
            rest.notes = std::optional<QString>(QStringLiteral("ZQ"));
        // Putting each new id at the front keeps the newest at index 0 and the oldest at index
        // 129.
        newestFirst.insert(newestFirst.begin(), add("sale", at(2025, 6, 1).addSecs(60 * i), i + 1, rest));
    }
    const auto window = [&](const QString &search, std::optional<DaybookKey> start, int limit) {
        return run([&](sql::Executor &ex) { return daybookWindow(ex, db(), {.search = search}, start, limit); });
    };
    // A key is the voucher's date as stored, together with its id.
    const auto keyOf = [&](int64_t id) {
        return run([&](sql::Executor &ex) {
            return DaybookKey{std::get<int64_t>(ex.scalar("SELECT date FROM vouchers WHERE id = ?", {id})), id};
        });
    };

    // Five rows allow 5 * 20 = 100 vouchers, indexes 0 to 99. That covers the newest match but not
    // the oldest, so the search stops at index 99 and reports it.
    const DaybookWindow first = window("zq", std::nullopt, 5); // at most 100 vouchers
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(first.rows[0].voucher.id, newestFirst.front());
    EXPECT_EQ(first.searchedTo, keyOf(newestFirst[99]));
    // Reading on from index 99 leaves 31 vouchers, well within the hundred allowed, so this window
    // finds the other match and comes to the end.
    const DaybookWindow next = window("zq", first.searchedTo, 5);
    ASSERT_EQ(next.rows.size(), 1u);
    EXPECT_EQ(next.rows[0].voucher.id, newestFirst.back());
    EXPECT_EQ(next.searchedTo, std::nullopt) << "the oldest voucher was reached";
    // Seven rows allow 140 vouchers, more than the 130 there are, so a single window finds both
    // matches.
    EXPECT_EQ(window("zq", std::nullopt, 7).rows.size(), 2u);
    // The newest numbers, 130 downwards, all contain a 1. The window fills with the first five and
    // has no stopping place to report.
    const DaybookWindow dense = window("1", std::nullopt, 5);
    EXPECT_EQ(dense.rows.size(), 5u);
    EXPECT_EQ(dense.searchedTo, std::nullopt);

    // From index 129 the twenty vouchers above end at index 109. None of them matches, so the key
    // returned is where the search stopped and not a match.
    run([&](sql::Executor &ex) {
        // Upwards the same: from the oldest, one row above is looked for among twenty vouchers.
        EXPECT_EQ(daybookKeyAbove(ex, db(), {.search = "zq"}, keyOf(newestFirst.back()), 1), keyOf(newestFirst[109]));
        // From index 10 only ten vouchers lie above, within the twenty allowed, so the search gets
        // to the newest one, which matches.
        EXPECT_EQ(daybookKeyAbove(ex, db(), {.search = "zq"}, keyOf(newestFirst[10]), 1), keyOf(newestFirst.front()));
    });
}

TEST_F(Daybook, FirstPageOfAllTypesWalksTheDateIndex)
{
    const QString plan = run([&](sql::Executor &ex) {
        QString statement;
        // Catches the SQL the day book really sends, recognised by a name it contains, so the plan
        // examined is that of the real query and not of a copy kept here.
        ex.setStatementObserver([&](const std::string &s) {
            if (s.find("daybook_party_name") != std::string::npos)
                statement = QString::fromStdString(s);
        });
        daybookRows(ex, db(), {}, std::nullopt, 50);
        // Taken off before the EXPLAIN below, whose text contains the same name and would be
        // caught in its turn.
        ex.setStatementObserver({});
        QString details;
        // The caught statement still has its placeholder, so the limit of 50 is bound again. A
        // filter that added placeholders would need its values here too.
        for (const sql::Row &row : ex.select("EXPLAIN QUERY PLAN " + statement.toStdString(), {int64_t(50)}))
            details += row.textValue("detail") + "; ";
        return details;
    });
    EXPECT_TRUE(plan.contains("aux_vouchers_date")) << plan.toStdString();
    // SQLite reports a separate sorting step as a TEMP B-TREE. Its absence means the rows come off
    // the index already in order, so the first fifty can be had without sorting all vouchers.
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();

    // Other reads of the vouchers by date (stock before a date, the ledger rebuild's walk) keep their plans.
    for (const char *other : {"SELECT l.item_id FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id "
                              "WHERE v.status IS NOT 'cancelled' AND v.date < 1",
                              "SELECT id FROM vouchers ORDER BY date, id"}) {
        // These statements have no placeholders and are explained as they stand. Their plans must
        // not name the day book's index, so a change to that index which draws them to it fails
        // here.
        const QString otherPlan = run([&](sql::Executor &ex) {
            QString details;
            for (const sql::Row &row : ex.select(std::string("EXPLAIN QUERY PLAN ") + other))
                details += row.textValue("detail") + "; ";
            return details;
        });
        EXPECT_FALSE(otherPlan.contains("aux_vouchers_date")) << other << ": " << otherPlan.toStdString();
    }
}

} // namespace

} // namespace daybook_queries_test
