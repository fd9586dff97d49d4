/*
 * Checks that the stored sales figures by item and day, and by item and month, agree with the sale
 * lines they are summed from. The fixture's tests fill a temporary database with synthetic books,
 * change them through the application's functions or by plain SQL, and then compare the figures
 * with the lines. The profit test looks at the reading side instead, setting profitSnapshot
 * against a plain query over the same windows. The last two groups cover figures damaged through a
 * separate connection and writes that are killed halfway, both of which depend on what happens
 * when the database is next opened.
 */
#include "data/database/store/kept/item_day_sales.h"

#include "core/format/money.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/store/kept/day_totals.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/column.h"
#include "support/fake_clock.h"
#include "support/killed_write.h"
#include "support/temp_database.h"
#include "synthetic_books.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace item_day_sales_test {

using testsupport::TempDatabase;

namespace {

// Makes two separate checks: the figures match the lines, and the set counts as current. Both are
// EXPECTs, so a failure doesn't stop a caller's remaining cases; the text then gives stored value,
// quantity and line count beside those of the lines for each mismatch.
void expectSalesEqualLines(sql::Executor &ex, const std::string &after)
{
    const std::vector<ItemDaySalesMismatch> mismatches = compareItemDaySales(ex);
    std::string text;
    for (const ItemDaySalesMismatch &m : mismatches)
        text += "item " + std::to_string(m.itemId) + " day " + std::to_string(m.day) + " stored " +
                std::to_string(m.storedTaxablePaise) + "p/" + std::to_string(m.storedQty) + " in " +
                std::to_string(m.storedLines) + ", lines " + std::to_string(m.linesTaxablePaise) + "p/" +
                std::to_string(m.linesQty) + " in " + std::to_string(m.linesLines) + "\n";
    EXPECT_TRUE(mismatches.empty()) << "after " << after << ":\n" << text;
    EXPECT_TRUE(keptSetCurrent(ex, itemDaySalesSet())) << "after " << after;
}

// The text in extra goes straight after the WHERE conditions, so it has to begin with AND and may
// use the alias v. The answer depends on the state at the call: once a sale is cancelled or
// deleted, the next call gives a later one. With no sale left MIN yields NULL, and std::get throws
// instead of returning an id.
int64_t firstSale(sql::Executor &ex, const char *extra = "")
{
    return std::get<int64_t>(ex.scalar(std::string("SELECT MIN(v.id) FROM vouchers v WHERE v.type = 'sale' AND "
                                                   "v.status != 'cancelled' AND EXISTS (SELECT 1 FROM voucher_lines l "
                                                   "WHERE l.voucher_id = v.id) ") +
                                       extra));
}

// GoogleTest builds a new fixture for each test, so each starts from newly filled books and no
// damage carries over to another test. Within one test the changes add up.
class ItemDaySales : public testing::Test
{
protected:
    void SetUp() override
    {
        books = run([&](sql::Executor &ex) {
            return fillSyntheticBooks(ex, db(), {.vouchers = 500, .parties = 12, .items = 9});
        });
    }
    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    TempDatabase t;
    SyntheticBooks books;
};

} // namespace

// Every way a sale's lines count or stop counting keeps the figures equal to the lines in the same statement.
TEST_F(ItemDaySales, EveryWriteOfASaleKeepsThemEqual)
{
    testsupport::FakeClock clock;
    run([&](sql::Executor &ex) { expectSalesEqualLines(ex, "generating the books"); });
    // The order matters, since the cases run one after another on the same books. The higher id
    // floors in the line cases steer them towards sales other than those already cancelled,
    // deleted or moved.
    const std::vector<std::pair<std::string, std::function<void(sql::Executor &)>>> writes = {
        {"cancelling a sale",
         [&](sql::Executor &ex) { cancelVoucher(ex, db(), clock, {}, "wrong", firstSale(ex)); }},
        {"deleting a sale", [&](sql::Executor &ex) { deleteVoucher(ex, db(), firstSale(ex)); }},
        {"moving a sale to another month (and to the minute before midnight)",
         [&](sql::Executor &ex) {
             // Adding 19800 seconds (5 h 30 min) before the remainder counts the seconds since
             // local midnight. A sale at 10:00 local time loses 36000 to reach midnight, then 60
             // more to reach 23:59 of the day before, then 35 days. As no month is longer than 31
             // days, it always lands in another month, and a day cut at UTC midnight would
             // misplace it.
             ex.execute("UPDATE vouchers SET date = date - (date + 19800) % 86400 - 60 - 35 * 86400 WHERE id = ?",
                        {firstSale(ex)});
         }},
        {"a line's quantity, value and item changed in place",
         [&](sql::Executor &ex) {
             // Quantity, value and item change in one statement, so when the line had another
             // item, the old item's figure must lose the old amounts while the new item's gains
             // the new ones.
             ex.execute("UPDATE voucher_lines SET qty = qty + 1.5, base_qty = 3.25, taxable_value = taxable_value + "
                        "10.05, item_id = ? WHERE id = (SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {books.itemIds[1], firstSale(ex, "AND v.id > 50")});
         }},
        {"a line added to a sale",
         [&](sql::Executor &ex) {
             ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, description, qty, rate, taxable_value, "
                        "line_total) VALUES (?, ?, 'Packing', 1, 45.5, 45.5, 45.5)",
                        {firstSale(ex, "AND v.id > 60"), books.itemIds[2]});
         }},
        {"a line moved to another voucher",
         [&](sql::Executor &ex) {
             // The target is a purchase, so the line must leave the sales figures altogether, not
             // just shift to another day.
             ex.execute("UPDATE voucher_lines SET voucher_id = (SELECT MAX(id) FROM vouchers WHERE type = 'purchase') "
                        "WHERE id = (SELECT MAX(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {firstSale(ex, "AND v.id > 70")});
         }},
        {"one line deleted",
         [&](sql::Executor &ex) {
             ex.execute("DELETE FROM voucher_lines WHERE id = (SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {firstSale(ex, "AND v.id > 80")});
         }},
        {"a cancelled sale made active again and a purchase turned into a sale",
         [&](sql::Executor &ex) {
             // Neither update touches a line: the figures have to follow from the voucher's status
             // and type alone. The first case has cancelled a sale, so there is one to bring back
             // even if the generated books hold none.
             ex.execute("UPDATE vouchers SET status = 'active' WHERE id = (SELECT MIN(id) FROM vouchers WHERE "
                        "status = 'cancelled' AND type = 'sale')");
             // Only a purchase with lines will do, because turning an empty one into a sale would
             // change no figure.
             ex.execute("UPDATE vouchers SET type = 'sale' WHERE id = (SELECT MIN(id) FROM vouchers WHERE "
                        "type = 'purchase' AND id IN (SELECT voucher_id FROM voucher_lines))");
         }},
        {"the items' sales rebuilt", [&](sql::Executor &ex) { rebuildKeptSet(ex, itemDaySalesSet()); }},
    };
    for (const auto &[name, write] : writes) {
        run([&](sql::Executor &ex) {
            write(ex);
            expectSalesEqualLines(ex, name);
        });
    }
    // A rolled-back write takes its figures with it.
    run([&](sql::Executor &ex) {
        // The exception has to leave the transaction's callback for the delete to be undone, and
        // EXPECT_THROW then catches it so that the comparison can still run.
        EXPECT_THROW(sql::transaction(ex,
                                      [&] {
                                          deleteVoucher(ex, db(), firstSale(ex));
                                          throw std::runtime_error("stop");
                                      }),
                     std::runtime_error);
        expectSalesEqualLines(ex, "a rollback");
    });
}

// The profit snapshot read through the items' sales by day equals the plain walk over the sale lines, to the
// paisa, for windows at midnight, inside a day, within one day, empty, and before or after the books; after an
// item's purchase price changes, too (the cost is at the present price).
TEST_F(ItemDaySales, TheProfitSnapshotEqualsThePlainSaleLines)
{
    run([&](sql::Executor &ex) {
        const auto span = ex.selectOne("SELECT MIN(date), MAX(date) FROM vouchers WHERE type = 'sale'");
        const int64_t first = std::get<int64_t>(span->at(0)), last = std::get<int64_t>(span->at(1));
        const int64_t midDay = dayStartSeconds(dayOfSeconds((first + last) / 2));
        // Calendar months: whole ones read from the month table, the days around them from the day table.
        const QDate midDate = sql::fromEpochSeconds(midDay).date();
        const QDateTime monthStart(QDate(midDate.year(), midDate.month(), 1), QTime(0, 0));
        const int64_t month = sql::toEpochSeconds(monthStart);
        // Ends are written as exclusive: last + 1 takes in the last sale. If the middle month is
        // July, the first window is July to September, all whole months. The second runs from
        // 23:50 on 27 June to 00:05 on 10 September, so two whole months have ragged days at both
        // ends. The third, from 2 July up to the start of 31 July, holds no whole month, and the
        // fourth crosses a month boundary without one.
        const std::vector<std::pair<int64_t, int64_t>> periods = {
            {month, sql::toEpochSeconds(monthStart.addMonths(3))},
            {month - 86400 * 3 - 600, sql::toEpochSeconds(monthStart.addMonths(2)) + 86400 * 9 + 300},
            {month + 86400, sql::toEpochSeconds(monthStart.addMonths(1)) - 86400},
            {month - 86400 * 2, month + 86400 * 2},
            {first, last + 1},
            {dayStartSeconds(dayOfSeconds(first)), dayStartSeconds(dayOfSeconds(last) + 1)},
            {midDay, midDay + 86400},
            {midDay + 3600, midDay + 9 * 3600},
            {midDay - 86400 * 31 + 5000, midDay + 13 * 3600},
            {first + (last - first) / 3, last - (last - first) / 4},
            {midDay, midDay},
            {first - 86400 * 30, first},
            {last + 1, last + 86400 * 10},
        };
        for (int round = 0; round < 2; ++round) {
            // Only even item ids change price, so a cost remembered from the first round would no
            // longer agree. The factors also leave fractions of a paisa: 99.99 becomes 137.0963.
            if (round == 1)
                ex.execute("UPDATE items SET purchase_price = purchase_price * 1.37 + 0.11 WHERE id % 2 = 0");
            for (const auto &[from, to] : periods) {
                SCOPED_TRACE("round " + std::to_string(round) + ", period " + std::to_string(from) + " to " +
                             std::to_string(to));
                const auto plain = ex.selectOne(kpisql::kProfitSnapshot, {from, to});
                const ProfitSnapshot s =
                    profitSnapshot(ex, db(), sql::fromEpochSeconds(from), sql::fromEpochSeconds(to));
                // Both sides are rounded before comparing, since doubles summed in a different
                // grouping can differ in their last bits.
                EXPECT_EQ(r2(s.revenue), r2(plain->realValue("revenue")));
                EXPECT_EQ(r2(s.cogs), r2(plain->realValue("cogs")));
            }
        }
        // Not a vacuous comparison: the books' year has sales and cost.
        const ProfitSnapshot year = profitSnapshot(ex, db(), sql::fromEpochSeconds(first),
                                                               sql::fromEpochSeconds(last + 1));
        EXPECT_GT(year.revenue, 0);
        EXPECT_GT(year.cogs, 0);
    });
}

// Figures written by another program (or none: an earlier file) are found stale on opening and rebuilt once.
TEST_F(ItemDaySales, StaleOrMissingFiguresAreRebuiltOnOpening)
{
    // The last case drops the month table but leaves the day table and the stamp, so the stamp by
    // itself must not be enough to count the set as current.
    const std::vector<std::pair<std::string, const char *>> damages = {
        {"a sale line written without them",
         "INSERT INTO voucher_lines (voucher_id, item_id, description, qty, rate, taxable_value, line_total) "
         "SELECT MIN(id), (SELECT MIN(id) FROM items), 'x', 2, 10, 20, 20 FROM vouchers WHERE type = 'sale' AND status != 'cancelled'"},
        {"a sale cancelled without them",
         "UPDATE vouchers SET status = 'cancelled' WHERE id = (SELECT MAX(id) FROM vouchers WHERE type = 'sale' AND "
         "status != 'cancelled' AND id IN (SELECT voucher_id FROM voucher_lines)); "
         "DELETE FROM journal_entries WHERE voucher_id = (SELECT MAX(id) FROM vouchers WHERE status = 'cancelled')"},
        {"the tables missing",
         "DROP TABLE aux_item_day_sales; DROP TABLE aux_item_month_sales; DROP TABLE aux_item_day_sales_stamp"},
        {"the month table missing", "DROP TABLE aux_item_month_sales"},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        {
            // The inner block closes this connection before the database is reopened below.
            sql::Connection raw(t.path()); // a program that does not keep them
            raw.runSync([&](sql::Executor &ex) {
                ex.execute("PRAGMA foreign_keys = ON");
                ex.executeScript(damage);
                // Shows that the damage is noticed before reopening, so the agreement checked
                // afterwards comes from the rebuild and not from damage that changed nothing.
                EXPECT_FALSE(keptSetCurrent(ex, itemDaySalesSet()));
            });
        }
        t.reopen();
        run([&](sql::Executor &ex) { expectSalesEqualLines(ex, name); });
    }
}

namespace {

using SalesKillPoint = testsupport::KillPoint;

// The start of each name selects the write in writeSales, and the whole name becomes part of the
// test's name, so it must be unique and made of letters and digits. The statement text has to stay
// in step with the SQL which that write sends; the edit, for one, inserts into voucher_lines three
// times.
const SalesKillPoint kSalesKillPoints[] = {
    {"SaleEditAfterTheOldLinesWentAway", "INSERT INTO voucher_lines", 2},
    {"CancelBeforeTheJournalGoes", "DELETE FROM \"journal_entries\"", 1},
    {"CancelAtTheCommit", "COMMIT", 1},
    {"RebuildAtTheFigures", "INSERT INTO aux_item_day_sales", 1},
    {"RebuildAtTheStamp", "INSERT OR REPLACE INTO aux_item_day_sales_stamp", 1},
};

// The write a kill case interrupts, by its name.
void writeSales(sql::Executor &ex, AppDatabase &db, const std::string &name)
{
    testsupport::FakeClock clock;
    const int64_t sale = firstSale(ex);
    // A search with rfind from position 0 can only match at the start, so this is a prefix test. A
    // name with neither prefix falls through to the rebuild.
    if (name.rfind("SaleEdit", 0) == 0) {
        sql::transaction(ex, [&] {
            // The copy must be taken before the delete. A table made by CREATE TABLE AS has no
            // primary key, which is what lets id be set to NULL below.
            ex.execute("CREATE TEMP TABLE kept AS SELECT * FROM voucher_lines WHERE voucher_id = ?", {sale});
            ex.execute("DELETE FROM voucher_lines WHERE voucher_id = ?", {sale});
            // With a NULL id SQLite gives each inserted row a new one; keeping the old ids would
            // make the second insert collide with the first.
            ex.execute("UPDATE kept SET id = NULL, qty = qty + 1, taxable_value = taxable_value + 1");
            // A sale of two lines ends with six, each with quantity and value raised by 1, so a
            // half-finished edit differs clearly from both the old and the new state.
            for (int i = 0; i < 3; ++i)
                ex.execute("INSERT INTO voucher_lines SELECT * FROM kept");
        });
    } else if (name.rfind("Cancel", 0) == 0) {
        cancelVoucher(ex, db, clock, {}, "wrong", sale);
    } else {
        rebuildKeptSet(ex, itemDaySalesSet());
    }
}

} // namespace

class KilledDuringASaleWrite : public ::testing::TestWithParam<SalesKillPoint>
{
};

// A process killed in the middle of a sale's edit, its cancelling or a rebuild leaves figures that equal the
// sale lines: they were written in the same transaction, which the next opening rolls back whole.
TEST_P(KilledDuringASaleWrite, LeavesFiguresEqualToTheLines)
{
    // The three callbacks fill the books, perform the write to be interrupted and check what is
    // left. The name is copied into a string that the second callback owns.
    testsupport::expectKilledWriteLeaves(
        "VARNELO_TEST_SALES_KILL_FOLDER", GetParam(),
        [](sql::Executor &ex, AppDatabase &db) { fillSyntheticBooks(ex, db, {.vouchers = 150, .parties = 6, .items = 5}); },
        [name = std::string(GetParam().name)](sql::Executor &ex, AppDatabase &db) { writeSales(ex, db, name); },
        [](sql::Executor &ex) { expectSalesEqualLines(ex, "the kill"); });
}

INSTANTIATE_TEST_SUITE_P(ItemDaySales, KilledDuringASaleWrite, ::testing::ValuesIn(kSalesKillPoints),
                         [](const ::testing::TestParamInfo<SalesKillPoint> &p) { return std::string(p.param.name); });

} // namespace item_day_sales_test
