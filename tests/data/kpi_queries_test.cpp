/*
 * Checks the figures an owner reads off the books: open bills by age, profit, cash position,
 * collection, dead stock, top items and customers, and daily sales. Rows are written straight to
 * the tables through small helpers, then the query under test runs at a fixed clock or over a
 * stated window and its result is compared with sums worked out by hand. Bills and journal entries
 * are written separately, a bill never posting itself, so a test decides which of the two sources
 * a figure can come from. Setup that a later read depends on, such as the opening date setting
 * before a party is posted, has to keep its order.
 */
#include "data/database/reports/kpi_queries_worker.h"

#include "core/accounting/posting.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace kpi_queries_test {

namespace {

// Builds the moment in local time, midnight when no time is given. Window ends and expected day
// points are compared with values made here, so a bill given a bare date sits exactly on a day
// boundary.
QDateTime at(int y, int m, int d, int hh = 0, int mm = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm));
}

// Googletest builds a new fixture object for each test, so no test sees another's rows. Within one
// test the rows pile up, which is why tests that loop over cases filter by party or by voucher id.
class Kpi : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests name ledger accounts by system key (cash, sales, creditors) without creating
        // them, so the accounting setup has to run before any entry is written.
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
    }
    AppDatabase &db() { return t.db(); }
    // Hands back whatever the callable returns, once it has run against the database. Helpers that
    // need another helper's id call it first and pass the id in, so no run starts inside another.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    int64_t party(const QString &name, const char *type = "customer", std::optional<QString> gstin = {})
    {
        PartiesChanges c = PartiesChanges::insert(name);
        c.type = QString::fromLatin1(type);
        c.gstin = std::move(gstin);
        return run([&](sql::Executor &ex) { return db().parties().insert(ex, c); });
    }
    // Callers fill this with designated initializers, which C++ requires in declaration order:
    // moving a field breaks their calls. The defaults describe an active, unpaid walk-in sale
    // dated 52 days before kNow, so a test spells out just what it departs from.
    struct V
    {
        const char *type = "sale";
        double total = 0;
        double paid = 0;
        QDateTime date = at(2025, 4, 10, 10);
        std::optional<int64_t> party{};
        const char *status = "active";
        int64_t number = 1;
        std::optional<QString> docNo{};
        std::optional<int64_t> source{};
    };
    // Writes the voucher row alone: no lines, no journal entry. A test that needs cost or stock
    // adds lines itself, and one that needs ledger balances writes entries itself.
    int64_t voucher(const V &v)
    {
        VouchersChanges c = VouchersChanges::insert(QString::fromLatin1(v.type), v.number, v.date, v.total);
        c.partyId = v.party;
        c.amountPaid = v.paid;
        c.status = QString::fromLatin1(v.status);
        c.docNo = v.docNo;
        c.sourceVoucherId = v.source;
        return run([&](sql::Executor &ex) { return db().vouchers().insert(ex, c); });
    }
    int64_t item(const QString &name, double purchasePrice, double openingStock = 0)
    {
        ItemsChanges c = ItemsChanges::insert(name);
        c.purchasePrice = purchasePrice;
        c.openingStock = openingStock;
        return run([&](sql::Executor &ex) { return db().items().insert(ex, c); });
    }
    // The unit price is stored as 0 and the taxable value is given directly, so revenue figures
    // must come from the taxable value. When baseQty is set, cost and stock go by it instead of
    // qty; left empty, qty counts.
    void line(int64_t voucherId, int64_t itemId, double qty, double taxable, std::optional<double> baseQty = {})
    {
        VoucherLinesChanges c = VoucherLinesChanges::insert(voucherId, itemId, qty, 0, taxable, taxable);
        c.baseQty = baseQty;
        run([&](sql::Executor &ex) { return db().voucherLines().insert(ex, c); });
    }
    // Goes to the journal without a voucher behind it. The postings given here balance, debits
    // equal to credits, and pick their account by id or by system key.
    void entry(const QDateTime &date, std::vector<Posting> postings)
    {
        run([&](sql::Executor &ex) { _writeEntry(ex, db(), date, QString("test"), postings); });
    }
    int64_t expenseAccount(const char *code, const char *name)
    {
        return run([&](sql::Executor &ex) {
            return db().accounts().insert(ex, AccountsChanges::insert(code, name, "expense"));
        });
    }
    std::vector<AgeingRow> receivable(const QDateTime &now)
    {
        return run([&](sql::Executor &ex) { return receivableAgeingRows(ex, db(), now); });
    }
    // An empty result means the schedule has no row for the bill, which is different from a due of
    // 0: a settled bill is expected to be absent, not listed at zero.
    std::optional<double> dueOf(int64_t voucherId, const QDateTime &now)
    {
        for (const AgeingRow &r : receivable(now)) {
            if (r.voucherId == voucherId)
                return r.due;
        }
        return std::nullopt;
    }
    template <class F> auto q(F f) { return run([&](sql::Executor &ex) { return f(ex, db()); }); }

    testsupport::TempDatabase t;
};

// The clock is passed to the queries instead of being read from the machine, so ages and buckets
// come out the same on whatever day the tests run.
const QDateTime kNow = at(2025, 6, 1, 10);

TEST_F(Kpi, AgeingDueSetsOffUnrefundedReturnsAndDropsSettledBills)
{
    // All cases share one customer and their bills stay in the database, so each check looks up
    // its own sale by id. The two cases settled beyond their total stand last, after every case
    // that expects an amount.
    const int64_t p = party("Asha");
    struct Case
    {
        const char *name;
        double total, paid;
        double returnTotal, returnPaid;
        const char *returnStatus;
        std::optional<double> due;
    };
    // Due is the total less what was paid, less the part of an active return not yet refunded:
    // 1000 - 600 - (300 - 0) = 100, and with the return refunded 1000 - 600 - (300 - 300) = 400. A
    // cancelled return takes nothing off. Paying 999.996 leaves 0.004, under half a paisa, which
    // counts as settled.
    const Case cases[] = {
        {"unrefunded return", 1000, 600, 300, 0, "active", 100},
        {"refunded return", 1000, 600, 300, 300, "active", 400},
        {"cancelled return", 1000, 600, 300, 0, "cancelled", 400},
        {"no return", 1000, 0, 0, 0, "active", 1000},
        {"999.996 paid", 1000, 999.996, 0, 0, "active", std::nullopt},
        {"overpaid", 1000, 1200, 0, 0, "active", std::nullopt},
        {"returned beyond its total", 1000, 0, 1100, 0, "active", std::nullopt},
    };
    int64_t number = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The return is tied to this bill through its source id, which is what sets it against
        // this sale in particular. Sales and returns draw from the same counter, so numbers do not
        // repeat within the test.
        const int64_t sale = voucher({.total = c.total, .paid = c.paid, .party = p, .number = number++});
        if (c.returnTotal > 0)
            voucher({.type = "sales_return", .total = c.returnTotal, .paid = c.returnPaid, .party = p,
                     .status = c.returnStatus, .number = number++, .source = sale});
        const std::optional<double> due = dueOf(sale, kNow);
        // Has to stop the test on a mismatch: past this line a present due means the expected one
        // is present too, so both can be dereferenced.
        ASSERT_EQ(due.has_value(), c.due.has_value());
        if (due) {
            EXPECT_NEAR(*due, *c.due, 1e-9);
        }
        // The invoice form reads the same figure for one bill.
        const auto single = q([&](sql::Executor &ex, AppDatabase &d) { return invoiceOutstanding(ex, d, sale, kNow); });
        // Compares whether there is a due at all; the single-bill read also answers with no value
        // for a settled bill.
        EXPECT_EQ(single.has_value(), due.has_value());
    }
}

TEST_F(Kpi, AgeingLeavesOutWalkInFutureCancelledAndOtherTypes)
{
    const int64_t p = party("Asha");
    voucher({.total = 500});                                                  // walk-in
    voucher({.total = 500, .date = kNow.addSecs(60), .party = p});            // dated ahead
    voucher({.total = 500, .party = p, .status = "cancelled"});               // cancelled
    const int64_t supplier = party("Bharat", "supplier");
    voucher({.type = "purchase", .total = 700, .party = supplier});           // payable, not receivable
    // One second before the clock, against the bill 60 seconds after it that is left out. Its
    // number is distinct because the reference is checked: without a stored document number it
    // reads as # and the number.
    const int64_t kept = voucher({.total = 250, .date = kNow.addSecs(-1), .party = p, .number = 12});
    const auto rows = receivable(kNow);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].voucherId, kept);
    EXPECT_EQ(rows[0].reference, "#12");
    EXPECT_EQ(rows[0].partyName, "Asha");
    EXPECT_EQ(rows[0].partyId, p);

    // The purchase missing from the receivables turns up here with its full 700, and none of the
    // sales do.
    const auto payable = q([](sql::Executor &ex, AppDatabase &d) { return payableAgeingRows(ex, d, kNow); });
    ASSERT_EQ(payable.size(), 1u);
    EXPECT_DOUBLE_EQ(payable[0].due, 700);
}

TEST_F(Kpi, AgeingAppliesAPartysCreditsToItsOldestBillsFirst)
{
    // Two bills of one customer, 1,000 in April and 600 in May, and what else the party's account holds.
    struct Case
    {
        const char *name;
        double opening; // above zero: the customer owed this before the books
        const char *creditType; // a voucher on the other side, not tied to a bill
        double credit;
        // The order is part of the expectation: the rows are compared as a list, so a right amount
        // on the wrong bill, or bills out of age order, fails.
        std::vector<std::pair<QString, double>> receivable; // reference and due, oldest first
        double payable;
    };
    // A credit runs down the bills by age. The receipt of 1,300 clears the 1,000 of April and
    // takes 300 off May, leaving 300; the one of 2,000 clears both, 1,600 in all, and the 400 left
    // over appears on the payable side. An opening advance of 500 is used the same way, and an
    // opening debt stands as a row of its own ahead of the bills.
    const Case cases[] = {
        {"receipt smaller than the oldest bill", 0, "payment_in", 400, {{"#1", 600}, {"#2", 600}}, 0},
        {"receipt equal to the oldest bill", 0, "payment_in", 1000, {{"#2", 600}}, 0},
        {"receipt larger than the oldest bill", 0, "payment_in", 1300, {{"#2", 300}}, 0},
        {"receipt beyond both bills: an advance", 0, "payment_in", 2000, {}, 400},
        {"opening balance owed by the customer", 500, nullptr, 0, {{"Opening balance", 500}, {"#1", 1000}, {"#2", 600}}, 0},
        {"opening advance from the customer", -500, nullptr, 0, {{"#1", 500}, {"#2", 600}}, 0},
        {"credit note without a bill", 0, "sales_return", 300, {{"#1", 700}, {"#2", 600}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Inserted directly because the shared helper sets no opening balance. The opening is not
        // posted either, so the schedule and the balance must both take it from the party's row.
        const int64_t p = run([&](sql::Executor &ex) {
            PartiesChanges row = PartiesChanges::insert(QString::fromUtf8(c.name));
            row.type = QString("customer");
            row.openingBalance = c.opening;
            return db().parties().insert(ex, row);
        });
        voucher({.total = 1000, .date = at(2025, 4, 1, 10), .party = p, .number = 1});
        voucher({.total = 600, .date = at(2025, 5, 1, 10), .party = p, .number = 2});
        // The opening cases carry a null type and add no voucher. The others are dated after both
        // bills and have no source, so nothing but age decides which bill they reduce.
        if (c.creditType)
            voucher({.type = c.creditType, .total = c.credit, .date = at(2025, 5, 20, 10), .party = p, .number = 3});
        std::vector<AgeingRow> rows;
        // Parties of the earlier cases are still in the database with their open bills, so the
        // rows are narrowed to this case's party.
        for (const AgeingRow &r : receivable(kNow)) {
            if (r.partyId == p)
                rows.push_back(r);
        }
        std::vector<std::pair<QString, double>> got;
        double total = 0;
        for (const AgeingRow &r : rows) {
            got.emplace_back(r.reference, r.due);
            total += r.due;
        }
        EXPECT_EQ(got, c.receivable);
        double payable = 0;
        for (const AgeingRow &r : q([](sql::Executor &ex, AppDatabase &d) { return payableAgeingRows(ex, d, kNow); })) {
            if (r.partyId == p)
                payable += r.due;
        }
        EXPECT_DOUBLE_EQ(payable, c.payable);
        // Each schedule adds up to the party's balance on its side, and the stored bills are as they were.
        const double balance = q([&](sql::Executor &ex, AppDatabase &d) { return partyBalance(ex, d, p); });
        // A balance above zero is owed by the customer and one below zero is owed to them, so one
        // side is expected to be 0. For the receipt of 2,000 the balance is 1,600 - 2,000 = -400:
        // nothing receivable, 400 payable.
        EXPECT_DOUBLE_EQ(total, std::max(balance, 0.0));
        EXPECT_DOUBLE_EQ(payable, std::max(-balance, 0.0));
        // Setting credits against bills happens in the read alone, so the stored amounts paid must
        // still add up to 0. TOTAL is used because in SQLite it gives a floating-point result,
        // which std::get<double> needs.
        EXPECT_EQ(run([&](sql::Executor &ex) {
                      return std::get<double>(ex.scalar("SELECT TOTAL(amount_paid) FROM vouchers WHERE party_id = ?", {p}));
                  }),
                  0.0);
    }
}

// An opening balance is as old as the party's ledger says: its opening entry's date (the profile's opening date
// when it was posted), not the day the party was entered nor its first bill; the buckets follow.
TEST_F(Kpi, AgeingDatesAnOpeningAsItsLedgerDoes)
{
    // The day of entry is set apart from the opening date on purpose: a schedule that went by the
    // day of entry would put these openings in the youngest bucket and fail.
    const auto customer = [&](const char *name, double opening, const QDateTime &entered, bool post) {
        return run([&](sql::Executor &ex) {
            PartiesChanges row = PartiesChanges::insert(QString::fromLatin1(name));
            row.type = QString("customer");
            row.openingBalance = opening;
            row.createdAt = entered;
            const int64_t id = db().parties().insert(ex, row);
            if (post)
                postPartyOpening(ex, db(), id);
            return id;
        });
    };
    const auto openingDate = [&](const char *iso) {
        run([&](sql::Executor &ex) { saveSetting(ex, db(), "opening_balance_date", iso); });
    };
    // Posted while the profile's opening date was 10 Feb: its ledger shows that day until the ledger is rebuilt.
    openingDate("2025-02-10T00:00:00.000");
    // The order of these steps matters. This opening is posted under 10 Feb, and the setting moves
    // to 1 March right after; the expected date stays 10 Feb because it comes from the entry
    // already written, not from the setting at the time of the read.
    const int64_t earlier = customer("Earlier", 700, at(2025, 5, 31, 12), true);
    openingDate("2025-03-01T00:00:00.000");
    // Entered two days before now, after its opening date, with a bill in May.
    const int64_t late = customer("Late", 5000, at(2025, 5, 30, 12), true);
    voucher({.total = 600, .date = at(2025, 5, 1, 10), .party = late, .number = 1});
    // Never posted (as a party written straight to its table): dated as posting would date it.
    const int64_t unposted = customer("Unposted", 40, at(2025, 5, 31, 12), false);

    // A voucher id of 0 marks the row of an opening balance, which has no bill behind it; this
    // keeps the May bill out of the map.
    std::map<int64_t, QDateTime> openings;
    for (const AgeingRow &r : receivable(kNow))
        if (r.voucherId == 0)
            openings[r.partyId] = r.date;
    EXPECT_EQ(openings, (std::map<int64_t, QDateTime>{
                            {late, at(2025, 3, 1)}, {earlier, at(2025, 2, 10)}, {unposted, at(2025, 3, 1)}}));
    // 0-30: nothing; 31-60: the May bill; 61-90: none; 90+: the three openings.
    const auto buckets = testsupport::awaitFuture(receivableAgeing(db(), kNow));
    // At 1 June the May bill is exactly 31 days old, the first day of the second bucket. The
    // openings are 92 days old (1 March) and 111 days old (10 Feb), so 5000 + 700 + 40 = 5740
    // falls in the last one.
    ASSERT_EQ(buckets.size(), 4u);
    EXPECT_EQ(buckets[0].count, 0);
    EXPECT_DOUBLE_EQ(buckets[1].amount, 600);
    EXPECT_EQ(buckets[2].count, 0);
    EXPECT_DOUBLE_EQ(buckets[3].amount, 5740);
    EXPECT_EQ(buckets[3].count, 3);
}

// Now is the whole of its second: a bill saved in the second of the read is in it, one a second later is not.
TEST_F(Kpi, AgeingAtNowCountsTheCurrentSecond)
{
    const int64_t p = party("Asha");
    // A quarter of a second into the second of the first bill. The cut-off lies between that whole
    // second and the next, so the bill at kNow is in and the one a second later is out.
    const QDateTime now = kNow.addMSecs(250);
    const int64_t same = voucher({.total = 100, .date = kNow, .party = p, .number = 1});
    voucher({.total = 300, .date = kNow.addSecs(1), .party = p, .number = 2});
    EXPECT_EQ(dueOf(same, now), 100);
    EXPECT_EQ(receivable(now).size(), 1u);
    EXPECT_EQ(q([&](sql::Executor &ex, AppDatabase &d) { return openDues(ex, d, "sale", now); }).count(same), 1u);
    // The sales register leaves unpaid what the ageing does, and each bill once: the bill of now's second through
    // the ageing, the later one by its own amount paid.
    const gst_returns::RegisterSummary summary = q([&](sql::Executor &ex, AppDatabase &d) {
        return gst_returns::registerSummary(ex, d, kNow.addDays(-1), kNow.addDays(1), "sale", now);
    });
    // The bill of 100 comes from the ageing, and the 300 of the next second from its total less
    // the nothing paid on it. Dropping the later bill would give 100, and counting the first by
    // both routes 500.
    EXPECT_DOUBLE_EQ(summary.unpaid, 400);
}

TEST_F(Kpi, AgeingReferencePrefersTheStoredDocumentNumber)
{
    const int64_t p = party("Asha");
    // The stored document number wins over the voucher number, so 7 appears nowhere in the
    // reference.
    voucher({.total = 10, .party = p, .number = 7, .docNo = QString("A/12")});
    voucher({.total = 10, .party = p, .number = 8, .docNo = QString("")});
    auto rows = receivable(kNow);
    // Both bills have the same date, so the test puts them in an order of its own instead of
    // leaning on the query's. The # character sorts before letters, which puts #8 first.
    std::sort(rows.begin(), rows.end(), [](const AgeingRow &a, const AgeingRow &b) { return a.reference < b.reference; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].reference, "#8");
    EXPECT_EQ(rows[1].reference, "A/12");
}

TEST_F(Kpi, ReceivableAgeingBucketsTheRowsAtTheClock)
{
    const int64_t p = party("Asha");
    // With the default limits, 5 days falls in the first bucket and 45 days in the second. The
    // limits 10, 20 and 30 passed at the end push the 45-day bill past the last of them, into the
    // open-ended fourth bucket.
    voucher({.total = 100, .date = kNow.addDays(-5), .party = p});
    voucher({.total = 300, .date = kNow.addDays(-45), .party = p});
    const auto buckets = testsupport::awaitFuture(receivableAgeing(db(), kNow));
    ASSERT_EQ(buckets.size(), 4u);
    EXPECT_DOUBLE_EQ(buckets[0].amount, 100);
    EXPECT_DOUBLE_EQ(buckets[1].amount, 300);
    EXPECT_EQ(testsupport::awaitFuture(receivableAgeing(db(), kNow, {10, 20, 30}))[3].count, 1);
}

// ---- business indicators

TEST_F(Kpi, ProfitSnapshotOfAWindow)
{
    // The purchase prices give the cost of goods sold: 10 shirts at 60 and 20 caps at 10 make 800.
    // No purchase voucher is needed for it.
    const int64_t shirt = item("Shirt", 60), cap = item("Cap", 10);
    const int64_t sale = voucher({.total = 1180, .date = at(2025, 4, 10)});
    line(sale, shirt, 10, 1000);          // cost 600
    line(sale, cap, 2, 100, 20.0);        // base quantity 20: cost 200
    const int64_t cancelled = voucher({.total = 999, .date = at(2025, 4, 11), .status = "cancelled"});
    line(cancelled, shirt, 100, 9999);
    // Dated exactly at the window's end, which is outside: the end is exclusive, and counting this
    // bill would add 9999 to revenue.
    const int64_t outside = voucher({.total = 999, .date = at(2025, 5, 1)});
    line(outside, shirt, 100, 9999);
    const int64_t rent = expenseAccount("6100", "Rent");
    entry(at(2025, 4, 5), {{.accountId = rent, .debit = 300}, {.systemKey = QString("cash"), .credit = 300}});
    // Purchases stay out of running expenses because the goods are already counted through cost of
    // goods sold; including this entry would raise the figure by 5000.
    entry(at(2025, 4, 6), {{.systemKey = QString("purchases"), .debit = 5000}, {.systemKey = QString("cash"), .credit = 5000}});
    entry(at(2025, 4, 7), {{.systemKey = QString("cash"), .debit = 50}, {.systemKey = QString("purchase_return"), .credit = 50}});
    entry(at(2025, 4, 8), {{.systemKey = QString("cash"), .debit = 70}, {.systemKey = QString("round_off"), .credit = 70}});
    entry(at(2025, 5, 2), {{.accountId = rent, .debit = 999}, {.systemKey = QString("cash"), .credit = 999}});

    const ProfitSnapshot s =
        q([](sql::Executor &ex, AppDatabase &d) { return profitSnapshot(ex, d, at(2025, 4, 1), at(2025, 5, 1)); });
    // Revenue is the taxable value of the lines, 1000 + 100, not the voucher's total of 1180. Net
    // profit below is then 1100 - 800 - 250 = 50.
    EXPECT_DOUBLE_EQ(s.revenue, 1100);
    EXPECT_DOUBLE_EQ(s.cogs, 800);
    EXPECT_DOUBLE_EQ(s.opex, 250); // rent less the purchase return's credit; purchases and income left out
    EXPECT_DOUBLE_EQ(s.netProfit(), 50);
    EXPECT_NEAR(s.grossMarginPct(), 300.0 / 1100 * 100, 1e-9);

    // A window without sales: only the running expenses.
    const ProfitSnapshot empty =
        q([](sql::Executor &ex, AppDatabase &d) { return profitSnapshot(ex, d, at(2025, 5, 2), at(2025, 5, 3)); });
    // The sale of 1 May lies before this window, so revenue and cost are 0 and the rent of 2 May
    // is left. With no revenue to divide by, both margins are defined as 0.
    EXPECT_EQ(empty, (ProfitSnapshot{0, 0, 999}));
    EXPECT_EQ(empty.grossMarginPct(), 0);
    EXPECT_EQ(empty.netMarginPct(), 0);
    EXPECT_EQ(empty.netProfit(), -999);

    // The running expenses come from the day totals for whole days and from the journal for a window's part of
    // a day: windows at midnight, inside a day and of one second give the plain sums.
    const std::vector<std::tuple<QDateTime, QDateTime, double>> windows = {
        {at(2025, 4, 1), at(2025, 5, 1), 250},
        {at(2025, 5, 2), at(2025, 5, 3), 999},
        {at(2026, 1, 1), at(2026, 2, 1), 0},
        {at(2025, 4, 5).addSecs(1), at(2025, 5, 3), 949},
        {at(2025, 4, 5), at(2025, 4, 5).addSecs(1), 300},
        {at(2025, 4, 4).addSecs(3600), at(2025, 4, 7).addSecs(7200), 250},
    };
    for (const auto &[from, to, expected] : windows) {
        const ProfitSnapshot w =
            q([&](sql::Executor &ex, AppDatabase &d) { return profitSnapshot(ex, d, from, to); });
        EXPECT_DOUBLE_EQ(w.opex, expected) << from.toString(Qt::ISODate).toStdString() << " to "
                                           << to.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(Kpi, TopItemsAndTheMarginFloor)
{
    // Prices of 0 make the first two items pure profit, a margin of 100 percent. Big earns 1000 -
    // 10 × 90 = 100, a margin of 10 percent, which is the second number in its row.
    const int64_t a = item("Just under", 0), b = item("Floor", 0), c = item("Big", 90);
    const int64_t sale = voucher({.total = 0, .date = at(2025, 4, 10)});
    line(sale, a, 1, 499.99);
    line(sale, b, 1, 500.00);
    line(sale, c, 10, 1000);
    // If cancelled lines counted, this one would put the first item at the top by profit and lift
    // it over the floor for the margin list.
    const int64_t cancelled = voucher({.total = 0, .date = at(2025, 4, 10), .status = "cancelled"});
    line(cancelled, a, 1, 100000);
    const auto byProfit =
        q([](sql::Executor &ex, AppDatabase &d) { return topItemsByProfit(ex, d, at(2025, 4, 1), at(2025, 5, 1)); });
    ASSERT_EQ(byProfit.size(), 3u);
    EXPECT_EQ(byProfit[0], (NamedAmount{"Floor", 500, 100}));
    EXPECT_EQ(byProfit[1].name, "Just under");
    EXPECT_EQ(byProfit[2], (NamedAmount{"Big", 100, 10}));
    const auto byMargin =
        q([](sql::Executor &ex, AppDatabase &d) { return topItemsByMargin(ex, d, at(2025, 4, 1), at(2025, 5, 1)); });
    // The margin list takes items with at least 500 of sales: 500.00 is in and 499.99 is out,
    // though both have the same margin. The profit list above has no such floor.
    ASSERT_EQ(byMargin.size(), 2u);
    EXPECT_EQ(byMargin[0].name, "Floor");
    EXPECT_EQ(byMargin[1].name, "Big");
}

TEST_F(Kpi, CashPositionAndWorkingCapital)
{
    // Books without entries give a position of zeros, not a missing value.
    EXPECT_EQ(q([](sql::Executor &ex, AppDatabase &d) { return cashPosition(ex, d); }), CashPosition{});
    entry(at(2025, 4, 1), {{.systemKey = QString("cash"), .debit = 1000}, {.systemKey = QString("capital"), .credit = 1000}});
    entry(at(2025, 4, 2), {{.systemKey = QString("bank"), .debit = 400}, {.systemKey = QString("cash"), .credit = 100},
                           {.systemKey = QString("capital"), .credit = 300}});
    // Dated years after the other entries and still expected in the debtors figure: the position
    // takes no date and adds up the whole journal.
    entry(at(2030, 1, 1), {{.systemKey = QString("debtors"), .debit = 250}, {.systemKey = QString("sales"), .credit = 250}});
    entry(at(2025, 4, 3), {{.systemKey = QString("purchases"), .debit = 5000}, {.systemKey = QString("creditors"), .credit = 5000}});
    // A bank ledger added by the user counts in the bank figure; another current asset does not.
    const int64_t hdfc = run([&](sql::Executor &ex) {
        AccountsChanges row = AccountsChanges::insert("1105", "HDFC Current A/c", "asset");
        row.isBankAccount = true;
        return db().accounts().insert(ex, row);
    });
    const int64_t deposit = run([&](sql::Executor &ex) {
        return db().accounts().insert(ex, AccountsChanges::insert("1106", "Rent deposit", "asset"));
    });
    entry(at(2025, 4, 4), {{.accountId = hdfc, .debit = 3000}, {.systemKey = QString("capital"), .credit = 3000}});
    entry(at(2025, 4, 4), {{.accountId = deposit, .debit = 700}, {.systemKey = QString("cash"), .credit = 700}});
    const CashPosition p = q([](sql::Executor &ex, AppDatabase &d) { return cashPosition(ex, d); });
    // Cash is 1000 - 100 - 700 = 200, and bank is 400 in the built-in account plus 3000 in the
    // added one. The rent deposit is an asset without the bank flag, so its 700 leaves cash and
    // enters no figure here.
    EXPECT_EQ(p, (CashPosition{200, 3400, 250, 5000}));
    EXPECT_DOUBLE_EQ(p.workingCapital(), 200 + 3400 + 250 - 5000);

    // Without an account keyed "creditors" the figure is 0.
    run([&](sql::Executor &ex) {
        ex.execute("UPDATE accounts SET system_key = NULL WHERE system_key = 'creditors'");
    });
    EXPECT_EQ(q([](sql::Executor &ex, AppDatabase &d) { return cashPosition(ex, d); }).creditors, 0);
}

TEST_F(Kpi, CollectionRateAndDaysSalesOutstanding)
{
    const auto rate = [&](const QDateTime &from, const QDateTime &to) {
        return q([&](sql::Executor &ex, AppDatabase &d) { return collectionRate(ex, d, from, to); });
    };
    const auto dso = [&](const QDateTime &from, const QDateTime &to) {
        return q([&](sql::Executor &ex, AppDatabase &d) { return daysSalesOutstanding(ex, d, from, to); });
    };
    // Without sales in the window there is nothing to divide by, so both answer with no value,
    // which a screen can tell apart from a rate of 0.
    EXPECT_FALSE(rate(at(2025, 4, 1), at(2025, 5, 1)));
    EXPECT_FALSE(dso(at(2025, 4, 1), at(2025, 5, 1)));
    voucher({.total = 1000, .paid = 250, .date = at(2025, 4, 10)});
    voucher({.total = 29000, .paid = 7250, .date = at(2025, 4, 11), .party = party("Asha")});
    voucher({.total = 5000, .paid = 5000, .date = at(2025, 4, 12), .status = "cancelled"});
    // The sale without a party is collected in full, whatever it was stored with: (1000 + 7250) / 30000.
    EXPECT_DOUBLE_EQ(*rate(at(2025, 4, 1), at(2025, 5, 1)), 27.5);
    // Gives debtors a balance of 15000 in the journal, half of the 30000 the sale vouchers add up
    // to. The two sources differ on purpose: the expected days divide the journal's balance by the
    // vouchers' sales per day.
    entry(at(2025, 4, 10), {{.systemKey = QString("debtors"), .debit = 15000}, {.systemKey = QString("sales"), .credit = 15000}});
    struct Case
    {
        QDateTime from, to;
        double expected;
    };
    // First case: 30000 over 30 days is 1000 a day, and 15000 / 1000 = 15. The second window holds
    // the sale of 1000 alone and lasts 23 hours, taken as a full day. The third would spread sales
    // over 25 years without the limit; at 3650 days it gives 1825.
    const Case cases[] = {
        {at(2025, 4, 1), at(2025, 5, 1), 15},                  // 30 days
        {at(2025, 4, 10), at(2025, 4, 10, 23), 15000 / 1000.0}, // under a day counts as one
        {at(2000, 1, 1), at(2025, 5, 1), 15000 / (30000.0 / 3650)}, // more than 3650 days counts as 3650
    };
    for (const Case &c : cases)
        EXPECT_NEAR(*dso(c.from, c.to), c.expected, 1e-9) << c.from.toString().toStdString();
}

TEST_F(Kpi, DeadStockCandidates)
{
    // An item is dead when it has stock above zero and no active sale since the given day. Idle
    // holds 3 + 20 = 23, worth 230. Empty stays at 0 because its purchase was cancelled, Negative
    // ends at 1 - 2 = -1, and Sold moved on 20 May, so none of those three is listed.
    const int64_t idle = item("Idle", 10, 3);
    const int64_t sold = item("Sold", 10, 50);
    const int64_t empty = item("Empty", 10, 0);
    const int64_t negative = item("Negative", 10, 1);
    const int64_t old = item("Sold long ago", 5, 10);
    const int64_t sale = voucher({.total = 0, .date = at(2025, 5, 20)});
    line(sale, sold, 1, 10);
    // Before the cut-off of 1 May, so this sale lowers stock without making its items moving: 10 -
    // 4 = 6 are left, worth 30.
    const int64_t oldSale = voucher({.total = 0, .date = at(2025, 1, 1)});
    line(oldSale, old, 4, 10);
    line(oldSale, negative, 2, 10);
    const int64_t cancelledPurchase = voucher({.type = "purchase", .total = 0, .date = at(2025, 2, 1), .status = "cancelled"});
    line(cancelledPurchase, empty, 100, 100);
    const int64_t purchase = voucher({.type = "purchase", .total = 0, .date = at(2025, 2, 1)});
    line(purchase, idle, 2, 10, 20.0); // 20 in the base unit
    // A cancelled sale after `since` does not make an item moving.
    const int64_t cancelledSale = voucher({.total = 0, .date = at(2025, 5, 25), .status = "cancelled"});
    line(cancelledSale, idle, 1, 10);

    const auto dead = q([](sql::Executor &ex, AppDatabase &d) { return deadStock(ex, d, at(2025, 5, 1)); });
    ASSERT_EQ(dead.size(), 2u);
    // Rows come with the highest value first; the first number is stock at purchase price and the
    // second the stock itself.
    EXPECT_EQ(dead[0], (NamedAmount{"Idle", 230, 23}));
    EXPECT_EQ(dead[1], (NamedAmount{"Sold long ago", 30, 6}));
}

// Dead stock counts stock as the items list does, by the one movement rule: an item made only by production runs
// is dead when unsold, an input used by runs holds what the runs left, and a variant's opening stock counts.
TEST_F(Kpi, DeadStockCountsProductionAndVariantOpenings)
{
    const int64_t made = item("Made", 40);
    const int64_t input = item("Input", 10, 10);
    const int64_t kurta = item("Kurta", 25);
    // Produced and then sold after the cut-off: 9 - 1 = 8 remain in stock, yet the recent sale
    // keeps it off the list.
    const int64_t sold = item("Sold", 1, 0);
    run([&](sql::Executor &ex) {
        // The item itself opens with no stock, so the 6 expected for it can come from nowhere but
        // its two variants, 4 + 2.
        for (const double opening : {4.0, 2.0}) {
            ItemVariantsChanges c;
            c.openingStock = opening;
            db().itemVariants().insert(ex, ItemVariantsChanges::insert(kurta, c));
        }
    });
    // The voucher is created first because the lines refer to its id. Output lines add to stock
    // and input lines take from it, as long as the voucher is active.
    const auto production = [&](const char *status, std::vector<std::tuple<int64_t, const char *, double>> lines) {
        const int64_t v = voucher({.type = "production", .total = 0, .date = at(2025, 2, 1), .status = status});
        run([&](sql::Executor &ex) {
            for (const auto &[itemId, role, qty] : lines)
                db().productionLines().insert(ex, ProductionLinesChanges::insert(v, itemId, role, qty));
        });
    };
    production("active", {{made, "output", 5}, {input, "input", 3}, {sold, "output", 9}});
    production("cancelled", {{made, "output", 100}, {input, "input", 100}});
    line(voucher({.total = 0, .date = at(2025, 5, 20)}), sold, 1, 10);

    const auto dead = q([](sql::Executor &ex, AppDatabase &d) { return deadStock(ex, d, at(2025, 5, 1)); });
    // Made is 5 × 40 = 200, Kurta 6 × 25 = 150 and Input (10 - 3) × 10 = 70. The cancelled run of
    // 100 must change none of them.
    EXPECT_EQ(dead, (std::vector<NamedAmount>{{"Made", 200, 5}, {"Kurta", 150, 6}, {"Input", 70, 7}}));
    // The same stock and value as the items list's.
    const auto stock = q([](sql::Executor &ex, AppDatabase &d) { return stockSummary(ex, d); });
    for (const NamedAmount &d : dead) {
        const auto row = std::find_if(stock.begin(), stock.end(), [&](const auto &r) { return r.name == d.name; });
        // Stops before the iterator is dereferenced, since an item missing from the stock summary
        // would leave it at the end.
        ASSERT_NE(row, stock.end());
        EXPECT_EQ(d.secondary, row->stock) << d.name.toStdString();
    }
}

TEST_F(Kpi, WalkInSalesCountEverywhereButCustomersAndGstin)
{
    // Ravi alone has a GSTIN. The bills without one are Asha's two and Blank's one, hence 3 below;
    // the walk-in sale is not counted as missing it, having no party to hold one.
    const int64_t asha = party("Asha"), ravi = party("Ravi", "customer", QString("27ABCDE1234F1Z0")),
                  blank = party("Blank");
    voucher({.total = 700, .paid = 700, .date = at(2025, 4, 2)}); // walk-in
    voucher({.total = 300, .date = at(2025, 4, 3), .party = asha});
    voucher({.total = 200, .date = at(2025, 4, 3, 12), .party = asha});
    voucher({.total = 900, .date = at(2025, 4, 4), .party = ravi});
    voucher({.total = 50, .date = at(2025, 4, 4), .party = blank});
    voucher({.total = 8000, .date = at(2025, 4, 4), .party = ravi, .status = "cancelled"});
    const QDateTime from = at(2025, 4, 1), to = at(2025, 5, 1);
    // 700 + 300 + 200 + 900 + 50 = 2150, the walk-in sale included and the cancelled 8000 not.
    EXPECT_DOUBLE_EQ(q([&](sql::Executor &ex, AppDatabase &d) { return salesTotal(ex, d, from, to); }), 2150);
    EXPECT_EQ(q([&](sql::Executor &ex, AppDatabase &d) { return invoicesMissingGstin(ex, d, from, to); }), 3);
    const auto customers = q([&](sql::Executor &ex, AppDatabase &d) { return topCustomers(ex, d, from, to); });
    // The walk-in 700 would rank second if it were listed as a customer. The second number of each
    // row is the count of bills, so Ravi shows 1 despite the cancelled one.
    ASSERT_EQ(customers.size(), 3u);
    EXPECT_EQ(customers[0], (NamedAmount{"Ravi", 900, 1}));
    EXPECT_EQ(customers[1], (NamedAmount{"Asha", 500, 2}));
    EXPECT_EQ(customers[2], (NamedAmount{"Blank", 50, 1}));
}

TEST_F(Kpi, DailySalesWalksCalendarDays)
{
    voucher({.total = 5, .date = at(2025, 2, 28, 9)});  // before `from`'s time of day: never read
    voucher({.total = 10, .date = at(2025, 2, 28, 11)});
    voucher({.total = 20, .date = at(2025, 3, 2, 23, 59)});
    voucher({.total = 22, .date = at(2025, 3, 2, 8)});
    voucher({.total = 99, .date = at(2025, 3, 2, 9), .status = "cancelled"});
    voucher({.total = 40, .date = at(2025, 3, 3)});     // the day of `to`
    // The start cuts by time of day, so the sale at 9 on 28 February is out and the one at 11 is
    // in. The point for that day is still dated at its midnight.
    const auto days = q([](sql::Executor &ex, AppDatabase &d) {
        return dailySales(ex, d, at(2025, 2, 28, 10), at(2025, 3, 3));
    });
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0], (DayPoint{at(2025, 2, 28), 10, 1}));
    // A day without sales gets a point of zeros, so a chart has no gaps. The next day adds 20 and
    // 22 whatever order they were entered in, and leaves out the cancelled 99.
    EXPECT_EQ(days[1], (DayPoint{at(2025, 3, 1), 0, 0}));
    EXPECT_EQ(days[2], (DayPoint{at(2025, 3, 2), 42, 2}));
    // `to` later in its day: that day is still not a point, and its sales are left out.
    EXPECT_EQ(q([](sql::Executor &ex, AppDatabase &d) { return dailySales(ex, d, at(2025, 3, 2), at(2025, 3, 3, 12)); }).size(),
              1u);
    // Start and end on the same day give no point at all, since the day of the end is never one.
    EXPECT_TRUE(q([](sql::Executor &ex, AppDatabase &d) { return dailySales(ex, d, at(2025, 3, 3, 9), at(2025, 3, 3, 18)); }).empty());
    // The home screen's week: seven points ending today.
    const QDateTime midnight = at(2025, 3, 3);
    // The end is tomorrow's midnight because the day of the end gets no point: passing today's
    // would drop today and leave six. Counting back 6 days from 3 March gives 25 February as the
    // first.
    const auto week = testsupport::awaitFuture(dailySales(db(), midnight.addDays(-6), midnight.addDays(1)));
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week.front().date, at(2025, 2, 25));
    EXPECT_EQ(week.back(), (DayPoint{at(2025, 3, 3), 40, 1}));
}

} // namespace

} // namespace kpi_queries_test
