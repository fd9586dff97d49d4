/*
 * Checks the dashboard figures and the party search against a temporary database file. The tests
 * write parties and vouchers through the table objects, then read the totals back once by query or
 * repeatedly through a watch that delivers again after a commit. Where a watch is used, its first
 * delivery is awaited before the next write, so that a later delivery can be put down to that
 * write. The two-window test opens one file over several connections, because it is about how one
 * connection learns of another's commits.
 */
#include "data/database/parties/party_queries_worker.h"

#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace dashboard_totals_test {

namespace {

QDateTime at(int d, int hh)
{
    return QDateTime(QDate(2025, 6, d), QTime(hh, 0));
}

TEST(DashboardTotals, TodaysSalesAndThePartiesBalances)
{
    testsupport::TempDatabase t;
    AppDatabase &db = t.db();
    const auto party = [&](const char *name, double opening) {
        return t.sync([&](sql::Executor &ex) {
            return db.parties().insert(ex, PartiesChanges::insert(name, {.openingBalance = opening}));
        });
    };
    // One running number serves all voucher types here, so no two vouchers of this test share a
    // number whatever their type.
    int64_t number = 0;
    const auto voucher = [&](const char *type, std::optional<int64_t> partyId, double total, double paid,
                             const QDateTime &date, const char *status = "active") {
        t.sync([&](sql::Executor &ex) {
            db.vouchers().insert(ex, VouchersChanges::insert(type, ++number, date, total,
                                                               {.partyId = partyId, .amountPaid = paid,
                                                                .status = QString(status)}));
        });
    };
    // A negative opening is money the company owes, so "Owed" alone makes up the payable of 250.
    // "Settled" opens with 100 receivable, which the payment_in of 100 below brings to zero.
    const int64_t owes = party("Owes", 0), owed = party("Owed", -250), settled = party("Settled", 100);
    voucher("sale", owes, 1000, 400, at(10, 9));            // today: 1,000 of sales, 600 owed
    voucher("sale", std::nullopt, 300, 300, at(10, 18));    // walk-in, today
    voucher("sale", owes, 5000, 0, at(10, 12), "cancelled"); // cancelled: nothing
    voucher("sale", owes, 700, 700, at(11, 9));             // dated tomorrow: not today's sale
    voucher("sale", owes, 50, 50, at(9, 23));               // yesterday
    voucher("payment_in", settled, 100, 0, at(9, 10));      // settles the opening
    // These documents must move neither sales nor balances. Each carries 999 against "Owed" and is
    // dated today, so counting even one of them would change the totals expected below.
    for (const char *doc : {"quotation", "sales_order", "delivery_challan", "grn", "production"})
        voucher(doc, owed, 999, 0, at(10, 10));
    const DashboardTotals totals = t.sync([&](sql::Executor &ex) {
        return dashboardTotals(ex, db, QDate(2025, 6, 10).startOfDay(), QDate(2025, 6, 11).startOfDay());
    });
    // Receivable is 1000 - 400 = 600 from "Owes", whose sales of yesterday and tomorrow are fully
    // paid and add nothing. Today's sales are 1000 + 300 = 1300, counted at their totals and not
    // at what was paid.
    EXPECT_EQ(totals, (DashboardTotals{.payable = 250, .receivable = 600, .todaySales = 1300}));

    // Watched: a new sale re-delivers.
    QObject context;
    // Declared before the watch, as the callback writes into it by reference: locals are destroyed
    // in reverse order, so the vector outlives the handle.
    std::vector<DashboardTotals> seen;
    const sql::WatchHandle watch = watchDashboardTotals(db, &context, QDate(2025, 6, 10),
                                                        [&](const DashboardTotals &d) { seen.push_back(d); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), totals);
    // Unpaid and dated today, so both figures rise by 200: receivable from 600 to 800 and sales
    // from 1300 to 1500.
    voucher("sale", owes, 200, 0, at(10, 20));
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), (DashboardTotals{.payable = 250, .receivable = 800, .todaySales = 1500}));
}

// Two windows of one company are two connections to its file: a sale saved in the second shows in the first's
// watched Sales Today without anything written there, and neither takes the other's commits for another
// program's (which would rebuild the totals at the next opening). A commit by another program is noticed too.
TEST(DashboardTotals, AnotherWindowsSaleShowsInTheWatchedFigures)
{
    testsupport::TempDatabase first;
    first.db().connection().setOutsideCommitPoll(20);
    const std::unique_ptr<AppDatabase> second = AppDatabase::open(first.path());
    // Hour 0 makes this midnight, so the watched period runs from today up to the next midnight.
    const QDateTime today = at(10, 0);
    QObject context;
    std::vector<double> seen;
    const sql::WatchHandle watch = watchSalesTotal(
        first.db(), &context, today, today.addDays(1), [&](double total) { seen.push_back(total); }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), 0.0);

    second->runSync([&](sql::Executor &ex) {
        second->vouchers().insert(ex, VouchersChanges::insert("sale", 1, at(10, 11), 1180, {.amountPaid = 1180}));
    });
    // Waits for the value and not for a number of deliveries, since this test does not fix how
    // many deliveries one commit causes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.empty() && seen.back() == 1180.0; }));
    // Now the watching window writes for itself: 1180 + 20 = 1200 shows that both connections'
    // sales are in the one sum.
    first.sync([&](sql::Executor &ex) {
        first.db().vouchers().insert(ex, VouchersChanges::insert("sale", 2, at(10, 12), 20, {.amountPaid = 20}));
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.back() == 1200.0; }));
    // Asked of both connections after each has written, so each has a commit of the other's to
    // judge.
    for (AppDatabase *db : {&first.db(), second.get()})
        EXPECT_EQ(db->runSync([](sql::Executor &ex) { return keptFileChangedElsewhere(ex); }), false);

    // Another program's commit: the watch reads again (what it reads is its own business), and the change stamp
    // sees the program.
    const size_t before = seen.size();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(first.path().toUtf8().constData(), &other), SQLITE_OK);
    // A bare SQLite handle stands for the other program, as it goes round AppDatabase altogether.
    // Only the notes change, so the total stays 1200 and the number of deliveries is what has to
    // grow.
    EXPECT_EQ(sqlite3_exec(other, "UPDATE vouchers SET notes = 'seen elsewhere'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() > before; }));
    EXPECT_EQ(first.sync([](sql::Executor &ex) { return keptFileChangedElsewhere(ex); }), true);
    second->close();
}

TEST(PartySearch, LikePatternWithWildcardsBoundAsAValue)
{
    testsupport::TempDatabase t;
    AppDatabase &db = t.db();
    for (const char *name : {"Ram Traders", "Shriram Stores", "axb", "Quote's \"Shop\"", "Back\\slash", "Other"})
        t.sync([&](sql::Executor &ex) { return db.parties().insert(ex, PartiesChanges::insert(name)); });
    // Returns the names in the order the search gives them, so the list comparisons below check
    // the order too.
    const auto names = [&](const QString &q) {
        QStringList out;
        for (const Party &p : t.sync([&](sql::Executor &ex) { return searchParties(ex, db, q); }))
            out << p.name;
        return out;
    };
    EXPECT_EQ(names("ram"), (QStringList{"Ram Traders", "Shriram Stores"}));
    // The underscore keeps its LIKE meaning of any one character, which is why "a_b" finds "axb".
    EXPECT_EQ(names("a_b"), QStringList{"axb"});
    EXPECT_EQ(names("'s \""), QStringList{"Quote's \"Shop\""});
    // Without an ESCAPE clause LIKE takes a backslash as an ordinary character, so it matches
    // itself.
    EXPECT_EQ(names("k\\s"), QStringList{"Back\\slash"});
    EXPECT_EQ(names("x'); DROP TABLE parties; --"), QStringList{});
    // "%" matches every name. Finding all six also shows that the quoted text in the search before
    // was treated as a value and the table is still there.
    EXPECT_EQ(names("%").size(), 6);
}

} // namespace

} // namespace dashboard_totals_test
