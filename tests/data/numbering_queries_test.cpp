/*
 * Checks how the next voucher number is worked out from the stored rows: one above the highest of
 * its type, raised to a start number, and optionally counted within the financial year of a given
 * date. Tests seed a fresh database with addVoucher and compare the counters before and after
 * changes. The rules come from rule, built by hand, or from numberingFor, which reads them out of
 * settings. Asking for a number reserves nothing, so the read and the insert have to share one
 * write transaction, as in takeSaleNumber; the last test drives that from two connections to the
 * same database.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace numbering_queries_test {

using testsupport::TempDatabase;

namespace {

// Without a time zone argument QDateTime means local time, so the year-boundary cases below are
// about local midnight. The default of noon keeps dates given by day alone clear of both edges of
// a financial year.
QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Stores the number exactly as given, without consulting the counter, so tests can leave gaps or
// jump ahead. The returned value is the row's id, which the deletion test uses to remove chosen
// vouchers.
int64_t addVoucher(sql::Executor &ex, const AppDatabase &db, const QString &type, int64_t number, const QDateTime &date,
                   const QString &status = QStringLiteral("active"))
{
    VouchersChanges rest;
    rest.status = status;
    return db.vouchers().insert(ex, VouchersChanges::insert(type, number, date, 0.0, rest));
}

// Fields not set here, such as the mode and the prefix, keep the defaults of InvoiceNumbering.
InvoiceNumbering rule(int64_t startNumber, bool fyReset = false)
{
    InvoiceNumbering numbering;
    numbering.startNumber = startNumber;
    numbering.fyReset = fyReset;
    return numbering;
}

// Takes the next sale number and writes the sale in one write transaction, as a saving form does.
int64_t takeSaleNumber(sql::Executor &ex, const AppDatabase &db, const QDateTime &date)
{
    // The read and the insert must not be split: two connections could then both see 5 as the
    // highest and both store 6. The lambda's return value becomes the result of the transaction.
    return sql::transaction(ex, [&] {
        const int64_t number = nextSaleNumber(ex, db, rule(1), date);
        addVoucher(ex, db, "sale", number, date);
        return number;
    });
}

TEST(VoucherNumbers, NextIsAboveTheHighestOfItsTypeButNeverBelowTheStart)
{
    struct Case
    {
        // Numbers of the sales present before asking, in insertion order, which need not be
        // ascending.
        std::vector<int64_t> sales{};
        int64_t start = 0;
        int64_t next = 0;
    };
    // With 3, 57 and 12 stored the highest is 57, so start 1 gives 58: neither the count nor the
    // last insert matters. Start 100 wins over 57, start 58 coincides with the next number, and
    // start 0 has no effect.
    const Case cases[] = {
        {{}, 1, 1}, {{}, 100, 100}, {{3, 57, 12}, 1, 58}, {{57}, 100, 100}, {{57}, 58, 58}, {{57}, 0, 58},
    };
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        // Other types never move the sales counter, nor the sales counter theirs.
        addVoucher(ex, db, "sales_return", 900, at(2025, 6, 1));
        addVoucher(ex, db, "purchase", 500, at(2025, 6, 1));
        for (const Case &c : cases) {
            // Removes just the previous case's sales; the return numbered 900 and the purchase
            // numbered 500 stay to show that they do not leak into the sales counter.
            db.vouchers().deleteWhere(ex, "\"type\" = 'sale'");
            for (int64_t number : c.sales)
                addVoucher(ex, db, "sale", number, at(2025, 6, 1));
            // The sale-specific function and the general one must agree for sales.
            EXPECT_EQ(nextSaleNumber(ex, db, rule(c.start), at(2025, 6, 2)), c.next) << c.start;
            EXPECT_EQ(nextNumberForType(ex, db, "sale", rule(c.start), at(2025, 6, 2)), c.next) << c.start;
            // The highest purchase stays 500, and no start in the table exceeds 501, so 501 is
            // expected whatever sales exist.
            EXPECT_EQ(nextNumberForType(ex, db, "purchase", rule(c.start), at(2025, 6, 2)),
                      std::max<int64_t>(501, c.start));
        }
    });
}

TEST(VoucherNumbers, YearlyResetCountsWithinTheFinancialYearOfTheDate)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    struct Case
    {
        bool reset = false;
        int64_t start = 0;
        QDateTime date{};
        int64_t next = 0;
    };
    // The year 2025-26 begins with 1 at local midnight of 1 April and ends at 300 in the last second of March.
    const Case cases[] = {
        {true, 1, at(2025, 4, 1, 0, 0, 0), 301},   {true, 1, at(2026, 3, 31, 23, 59, 59), 301},
        {true, 1, at(2026, 4, 1, 0, 0, 0), 1},     {true, 5, at(2026, 4, 1, 10), 5},
        {true, 1, at(2025, 3, 31, 23, 59, 59), 1}, {false, 1, at(2026, 4, 1, 0, 0, 0), 301},
        {false, 400, at(2026, 4, 1), 400},
    };
    t.sync([&](sql::Executor &ex) {
        // Sits on the very first moment of the year, while sale 300 below sits in its last second,
        // so an off-by-one at either boundary would change the results.
        addVoucher(ex, db, "sale", 1, at(2025, 4, 1, 0, 0, 0));
        addVoucher(ex, db, "sale", 150, at(2025, 10, 1));
        addVoucher(ex, db, "sale", 300, at(2026, 3, 31, 23, 59, 59));
        addVoucher(ex, db, "purchase", 40, at(2026, 3, 31));
        for (const Case &c : cases) {
            const QString label = c.date.toString(Qt::ISODate) + (c.reset ? " reset" : " no reset");
            EXPECT_EQ(nextSaleNumber(ex, db, rule(c.start, c.reset), c.date), c.next) << label.toStdString();
            EXPECT_EQ(nextNumberForType(ex, db, "sale", rule(c.start, c.reset), c.date), c.next) << label.toStdString();
        }

        // The first sale of the new year starts it at 1; the old year's counter is untouched by it.
        addVoucher(ex, db, "sale", 1, at(2026, 4, 1, 0, 0, 0));
        EXPECT_EQ(nextSaleNumber(ex, db, rule(1, true), at(2026, 4, 2)), 2);
        // The year follows the date passed in, not the newest voucher: a sale back-dated to March
        // 2026 continues the old year after 300.
        EXPECT_EQ(nextSaleNumber(ex, db, rule(1, true), at(2026, 3, 1)), 301);

        // Another type resets by its own keys.
        const InvoiceNumbering purchases = numberingFor("purchase", {{"purchase_fy_reset", "1"}});
        EXPECT_EQ(nextNumberForType(ex, db, "purchase", purchases, at(2026, 4, 1, 0, 0, 0)), 1);
        // Purchase 40 is dated in this same financial year, so the count goes on from it.
        EXPECT_EQ(nextNumberForType(ex, db, "purchase", purchases, at(2026, 3, 31)), 41);
    });
}

// The counter is derived from existing rows. A cancelled voucher keeps its row and so its number,
// while a deleted row is gone, and its number comes back if it was the highest.
TEST(VoucherNumbers, CancelledNumbersCountAndDeletedOnesAreGivenAgain)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        addVoucher(ex, db, "sale", 1, at(2025, 5, 1));
        addVoucher(ex, db, "sale", 2, at(2025, 5, 1));
        const int64_t third = addVoucher(ex, db, "sale", 3, at(2025, 5, 2), "cancelled");
        const int64_t payment = addVoucher(ex, db, "payment_in", 1, at(2025, 5, 2), "cancelled");

        EXPECT_EQ(nextSaleNumber(ex, db, rule(1), at(2025, 5, 3)), 4);
        EXPECT_EQ(nextVoucherNumber(ex, db, "payment_in"), 2);

        // Removes the top number of each type. Sales fall back to a highest of 2, so 3 is next;
        // payment_in has no rows left and begins at 1 again.
        db.vouchers().deleteWhere(ex, "\"id\" IN (?, ?)", {third, payment});
        EXPECT_EQ(nextSaleNumber(ex, db, rule(1), at(2025, 5, 3)), 3);
        EXPECT_EQ(nextVoucherNumber(ex, db, "payment_in"), 1);
    });
}

TEST(VoucherNumbers, ManualModeKeepsTheCounterAndATypedNumberMovesIt)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        // The spaces around the value are deliberate: the mode must still be read as manual.
        saveSetting(ex, db, "invoice_numbering_mode", " manual ");
        saveSetting(ex, db, "invoice_start_number", "10");
        // Settings are turned into rules once here, and the same rules serve the whole test.
        const InvoiceNumbering numbering = numberingFor("sale", readSettingsMap(ex, db));
        ASSERT_EQ(numbering.mode, NumberingMode::manual);
        // Manual mode does not switch the counter off; with no sales yet it offers the start
        // number.
        EXPECT_EQ(nextSaleNumber(ex, db, numbering, at(2025, 5, 1)), 10);

        // A typed document number is stored with the number it ends in; one without digits takes the counter.
        for (const QString &typed : {QStringLiteral("A/25/0500"), QStringLiteral("CASH-BILL")}) {
            // Read afresh for each document: 10 for the first, then 501 once the typed one is
            // stored as 500.
            const int64_t counter = nextSaleNumber(ex, db, numbering, at(2025, 5, 1));
            VouchersChanges rest;
            rest.docNo = std::optional<QString>(typed);
            // "A/25/0500" ends in 0500, stored as 500 with the leading zero lost. "CASH-BILL" has
            // no trailing number, so value_or falls back to the counter, 501.
            db.vouchers().insert(ex, VouchersChanges::insert("sale", trailingNumber(typed).value_or(counter),
                                                               at(2025, 5, 1), 0.0, rest));
        }
        // Ordering by id gives the rows in the order they were inserted, so index 0 is the typed
        // number.
        const auto stored = db.vouchers().select(ex, "ORDER BY \"id\"");
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].number, 500);
        EXPECT_EQ(stored[1].number, 501);
        // The typed document number is printed as it stands, without the prefix or the stored 501.
        EXPECT_EQ(printedDocNo(stored[1].number, numbering.prefix, stored[1].docNo), QStringLiteral("CASH-BILL"));
        EXPECT_EQ(nextSaleNumber(ex, db, numbering, at(2025, 5, 1)), 502);
    });
}

// nextVoucherNumber takes no rules and no date. Neither the start number of 100 nor the yearly
// reset saved below affects it, and a payment from an earlier financial year still counts: 4 gives
// 5.
TEST(VoucherNumbers, PlainCounterIgnoresDatesStartNumbersAndOtherTypes)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        EXPECT_EQ(nextVoucherNumber(ex, db, "payment_in"), 1);
        saveSetting(ex, db, "payment_in_start_number", "100");
        saveSetting(ex, db, "payment_in_fy_reset", "1");
        addVoucher(ex, db, "payment_in", 4, at(2024, 5, 1));
        addVoucher(ex, db, "payment_out", 70, at(2025, 5, 1));
        addVoucher(ex, db, "sale", 90, at(2025, 5, 1));
        EXPECT_EQ(nextVoucherNumber(ex, db, "payment_in"), 5);
        EXPECT_EQ(nextVoucherNumber(ex, db, "expense"), 1);
    });
    // The overload without an executor returns a future, and result() blocks until it is ready.
    EXPECT_EQ(nextVoucherNumber(db, "payment_out").result(), 71);
}

// One more than the largest int64_t cannot be represented, so the counter must throw instead of
// wrapping to a negative number. With yearly reset the huge number lies outside the new year and
// does no harm there.
TEST(VoucherNumbers, TheLargestStoredNumberLeavesNoNextNumber)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        // A number typed in manual mode can be this large.
        addVoucher(ex, db, "sale", std::numeric_limits<int64_t>::max(), at(2025, 5, 1));
        addVoucher(ex, db, "income", std::numeric_limits<int64_t>::max(), at(2025, 5, 1));
        EXPECT_THROW(nextSaleNumber(ex, db, rule(1), at(2025, 5, 2)), std::overflow_error);
        EXPECT_THROW(nextNumberForType(ex, db, "sale", rule(1), at(2025, 5, 2)), std::overflow_error);
        EXPECT_THROW(nextVoucherNumber(ex, db, "income"), std::overflow_error);
        // A new year with reset on starts afresh.
        EXPECT_EQ(nextSaleNumber(ex, db, rule(1, true), at(2026, 5, 2)), 1);
    });
}

// Two windows on one company: while one holds its saving transaction between reading the next number and
// writing its voucher, the other's transaction waits and then reads the number after it.
TEST(VoucherNumbers, TwoConnectionsTakingNumbersInWriteTransactionsNeverShareOne)
{
    TempDatabase t;
    AppDatabase &first = t.db();
    first.runSync([](sql::Executor &) {});
    std::unique_ptr<AppDatabase> second = AppDatabase::open(t.path());
    const QDateTime day = at(2025, 7, 1);

    // Two signals in opposite directions: the first task reports that it has read its number, and
    // the test tells it when it may go on to write.
    std::promise<void> firstHasNumber;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The task captures locals by reference, so its result has to be collected before this
    // function returns.
    QFuture<int64_t> held = first.run([&](sql::Executor &ex) {
        return sql::transaction(ex, [&] {
            const int64_t number = nextSaleNumber(ex, first, rule(1), day);
            firstHasNumber.set_value();
            released.wait();
            addVoucher(ex, first, "sale", number, day);
            return number;
        });
    });
    // Without this wait the second connection might begin first and take number 1, and the overlap
    // under test would not happen.
    firstHasNumber.get_future().wait();
    QFuture<int64_t> waiting = second->run([&](sql::Executor &ex) { return takeSaleNumber(ex, *second, day); });
    // The second cannot take a number while the first holds its transaction open.
    EXPECT_FALSE(testsupport::waitUntil([&] { return waiting.isFinished(); }, 300));
    // Lets the first write 1 and commit; the second can then read 1 as the highest and take 2.
    release.set_value();
    EXPECT_EQ(held.result(), 1);
    EXPECT_EQ(waiting.result(), 2);

    // Many at once from both sides.
    std::vector<QFuture<int64_t>> taken;
    // Thirty rounds with one task for each connection make 60 sales on top of the two already
    // stored.
    for (int i = 0; i < 30; ++i) {
        taken.push_back(first.run([&](sql::Executor &ex) { return takeSaleNumber(ex, first, day); }));
        taken.push_back(second->run([&](sql::Executor &ex) { return takeSaleNumber(ex, *second, day); }));
    }
    std::set<int64_t> numbers{1, 2};
    // result() waits for each task, and insert reports false in second if the number was taken
    // before.
    for (QFuture<int64_t> &future : taken)
        EXPECT_TRUE(numbers.insert(future.result()).second);
    // 62 distinct numbers counted from 1 with a highest of 62 leave no gap as well as no
    // duplicate.
    EXPECT_EQ(numbers.size(), 62u);
    EXPECT_EQ(*numbers.rbegin(), 62);
    // Every future has been collected by now, so no task still refers to the second connection.
    second->close();
}

} // namespace

} // namespace numbering_queries_test
