/*
 * Checks that the stock figures kept by day and by month equal the voucher and production lines
 * they are summed from, after ordinary writes, a rollback, damage from outside and a killed
 * process. Two checks carry the tests: expectStockEqualLines compares the stored figures and their
 * stamp with the lines, and expectValuesEqualPlain compares the stock value read from them with a
 * walk over the lines. The fixture fills a temporary database with synthetic books, and the listed
 * writes change it one after another, so a write starts from what the earlier ones left. The kill
 * cases fill smaller books of their own.
 */
#include "data/database/store/kept/item_day_stock.h"

#include "core/format/money.h"
#include "data/database/items/stock_queries_worker.h"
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

namespace item_day_stock_test {

using testsupport::TempDatabase;

namespace {

// Both halves are needed: the figures can match the lines while their stamp is out of date, and
// the next opening would then rebuild them for nothing. `after` names the step in the failure
// message, since many steps share this check.
void expectStockEqualLines(sql::Executor &ex, const std::string &after)
{
    const std::vector<ItemDayStockMismatch> mismatches = compareItemDayStock(ex);
    std::string text;
    // The line counts are printed beside the quantities because lines of +2 and -2 sum to 0, the
    // same as no lines at all, and only the counts tell the two apart.
    for (const ItemDayStockMismatch &m : mismatches)
        text += "item " + std::to_string(m.itemId) + (m.month ? " month " : " day ") + std::to_string(m.day) +
                " stored " + std::to_string(m.storedQty) + " in " + std::to_string(m.storedLines) + ", lines " +
                std::to_string(m.linesQty) + " in " + std::to_string(m.linesLines) + "\n";
    EXPECT_TRUE(mismatches.empty()) << "after " << after << ":\n" << text;
    EXPECT_TRUE(keptSetCurrent(ex, itemDayStockSet())) << "after " << after;
}

// The stock value before `date` as the plain walk over every line gives it.
double plainStockValue(sql::Executor &ex, const QDate &date)
{
    double total = 0.0;
    // The bound is the start of `date`, so vouchers of that day stay out. The running total is
    // rounded inside the loop, which changes the result: adding 0.004 three times gives 0 this
    // way, but 0.01 when only the final 0.012 is rounded. The tests compare exactly, so
    // stockValueAsOf has to arrive at the same double.
    ex.forEachRow(stocksql::kStockValueRows, {sql::toEpochSeconds(date.startOfDay())},
                  [&](sql::Statement &st) { total = r2(total + itemStockValue(st.real(0), st.real(1))); });
    return total;
}

// The first voucher of `type` (not cancelled, with lines) past `after`.
int64_t firstOf(sql::Executor &ex, const char *type, int64_t after = 0)
{
    // MIN over no rows gives NULL, which std::get<int64_t> refuses, so a missing voucher stops the
    // test here and no write runs against a wrong id. A larger `after` steers a write to a voucher
    // further into the books.
    return std::get<int64_t>(
        ex.scalar("SELECT MIN(v.id) FROM vouchers v WHERE v.type = ? AND v.status != 'cancelled' AND v.id > ? AND "
                  "EXISTS (SELECT 1 FROM voucher_lines l WHERE l.voucher_id = v.id)",
                  {QString::fromLatin1(type), after}));
}

// The first production run (not cancelled, with lines) past `after`.
int64_t firstRun(sql::Executor &ex, int64_t after = 0)
{
    // The lines of a run are looked up in production_lines, which firstOf does not read.
    return std::get<int64_t>(
        ex.scalar("SELECT MIN(v.id) FROM vouchers v WHERE v.type = 'production' AND v.status != 'cancelled' AND "
                  "v.id > ? AND EXISTS (SELECT 1 FROM production_lines p WHERE p.voucher_id = v.id)",
                  {after}));
}

// The date of the voucher, or of the next one when it was deleted (the generated books date vouchers in id order).
QDate dateOf(sql::Executor &ex, int64_t voucher)
{
    // If voucher 12 was deleted and 13 exists, this gives the date of 13. The last voucher of the
    // books must not be the deleted one: no id is left to find then, the date is NULL and std::get
    // throws.
    return sql::fromEpochSeconds(std::get<int64_t>(ex.scalar(
                                     "SELECT date FROM vouchers WHERE id = (SELECT MIN(id) FROM vouchers WHERE id >= ?)",
                                     {voucher})))
        .date();
}

// Generated books with what the generator leaves out of stock: purchase prices in paise, openings of items and
// variants, and quantities with fractions of a unit.
class ItemDayStock : public testing::Test
{
protected:
    void SetUp() override
    {
        books = run([&](sql::Executor &ex) {
            SyntheticBooks made = fillSyntheticBooks(ex, db(), {.vouchers = 500, .parties = 12, .items = 9});
            // Prices and openings differ by id: item 3 costs 26.86 and opens with 7.5, while ids
            // divisible by 4 open with 0. The odd paise make a difference in rounding visible in
            // the value.
            ex.execute("UPDATE items SET purchase_price = 17.35 + id * 3.17, opening_stock = (id % 4) * 2.5");
            // Both variants belong to the first item, so its opening is spread over its own row
            // and two variants that together add 4.75 - 1.5 = 3.25.
            ex.execute("INSERT INTO item_variants (item_id, color, opening_stock) VALUES (?, 'Red', 4.75), "
                       "(?, 'Blue', -1.5)",
                       {made.itemIds[0], made.itemIds[0]});
            ex.execute("UPDATE voucher_lines SET base_qty = qty * 0.35 WHERE id % 7 = 0");
            ex.execute("UPDATE voucher_lines SET qty = qty + 0.125 WHERE id % 5 = 0");
            // Production runs: each makes one item and most use another, one is cancelled.
            ex.execute("INSERT INTO production_lines (voucher_id, item_id, role, qty) SELECT id, ?, 'output', "
                       "2.5 + id % 3 FROM vouchers WHERE type = 'production'",
                       {made.itemIds[1]});
            // Runs whose id divides by 4 get no input here, so runs that only produce are covered
            // as well.
            ex.execute("INSERT INTO production_lines (voucher_id, item_id, role, qty) SELECT id, ?, 'input', 1.25 "
                       "FROM vouchers WHERE type = 'production' AND id % 4 != 0",
                       {made.itemIds[2]});
            // The status changes after the lines were inserted, so quantities that already counted
            // have to leave the figures again.
            ex.execute("UPDATE vouchers SET status = 'cancelled' WHERE id = (SELECT MAX(id) FROM vouchers WHERE "
                       "type = 'production')");
            return made;
        });
    }
    AppDatabase &db() { return t.db(); }
    // Hands back whatever the callback returns: SetUp receives the books this way, and the tests
    // pass callbacks that return nothing.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // stockValueAsOf equals the plain walk on the dates given, the first days of every month of the books and
    // the days either side of them.
    void expectValuesEqualPlain(sql::Executor &ex, std::vector<QDate> dates, const std::string &after)
    {
        // March 2025 to May 2026 is 15 months with four dates each, so 60 dates join those passed
        // in. For April 2025 they are 31 March and 1, 2 and 10 April. They sit where whole months
        // give way to single days, so a day counted twice or dropped at that edge changes the
        // value.
        for (QDate month(2025, 3, 1); month <= QDate(2026, 5, 1); month = month.addMonths(1))
            for (const int shift : {-1, 0, 1, 9})
                dates.push_back(month.addDays(shift));
        for (const QDate &date : dates) {
            const double plain = plainStockValue(ex, date);
            // The doubles are compared with no tolerance, and EXPECT lets the remaining dates run
            // after a mismatch, so one failure shows how far the difference reaches.
            EXPECT_EQ(stockValueAsOf(ex, db(), date), plain) << "after " << after << ", before " << qPrintable(date.toString(Qt::ISODate));
        }
    }

    TempDatabase t;
    SyntheticBooks books;
};

} // namespace

// Every way a line moves stock or stops moving it keeps the figures equal to the lines in the same statement, and
// the value read from them equal to the plain walk to the paisa.
TEST_F(ItemDayStock, EveryWriteThatMovesStockKeepsThemEqual)
{
    testsupport::FakeClock clock;
    run([&](sql::Executor &ex) {
        expectStockEqualLines(ex, "generating the books");
        expectValuesEqualPlain(ex, {}, "generating the books");
    });
    // Each write names the voucher it changed, so the value is also compared on the days around it.
    const std::vector<std::pair<std::string, std::function<int64_t(sql::Executor &)>>> writes = {
        {"cancelling a sale",
         [&](sql::Executor &ex) {
             // The id is read before the write because firstOf skips cancelled vouchers and would
             // find a different sale afterwards.
             const int64_t v = firstOf(ex, "sale");
             cancelVoucher(ex, db(), clock, {}, "wrong", v);
             return v;
         }},
        {"deleting a purchase",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "purchase");
             deleteVoucher(ex, db(), v);
             return v;
         }},
        {"deleting a sales return",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "sales_return");
             deleteVoucher(ex, db(), v);
             return v;
         }},
        {"moving a purchase return to another month (and to the minute before midnight)",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "purchase_return");
             // 19800 seconds are 5 h 30 min, so the remainder is the time passed since midnight at
             // that offset. Taking it and 60 seconds away gives 23:59 of the day before, and 41
             // days are then added: 1 May 10:00 becomes 30 April 23:59 and ends as 10 June 23:59.
             // The last minute must still count on 10 June, not on the 11th.
             ex.execute("UPDATE vouchers SET date = date - (date + 19800) % 86400 - 60 + 41 * 86400 WHERE id = ?",
                        {v});
             return v;
         }},
        {"a purchase line's quantity, base quantity and item changed in place",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "purchase", 40);
             // Changing the item together with both quantities means the old amount has to leave
             // one item and the new amount has to reach another, in a single statement.
             ex.execute("UPDATE voucher_lines SET qty = qty + 1.5, base_qty = 3.25, item_id = ? WHERE id = "
                        "(SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {books.itemIds[1], v});
             return v;
         }},
        {"a sale line's variant changed, then its quantity",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "sale", 50);
             // The item is set along with the variant because the variants made in SetUp belong to
             // the first item.
             ex.execute("UPDATE voucher_lines SET item_id = ?, item_variant_id = (SELECT MIN(id) FROM item_variants) "
                        "WHERE id = (SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {books.itemIds[0], v});
             // With base_qty NULL the line has to count by its qty of 7.2, whatever base quantity
             // it held before.
             ex.execute("UPDATE voucher_lines SET item_variant_id = (SELECT MAX(id) FROM item_variants), qty = 7.2, "
                        "base_qty = NULL WHERE id = (SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {v});
             return v;
         }},
        {"a line added to a purchase",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "purchase", 60);
             // The quantities 2 and 24 are far apart on purpose, so a figure that added qty where
             // base_qty is set would be off by 22.
             ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, description, qty, base_qty, rate, "
                        "taxable_value, line_total) VALUES (?, ?, 'Packing', 2, 24, 45.5, 91, 91)",
                        {v, books.itemIds[2]});
             return v;
         }},
        {"a line moved from a sale to a purchase",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "sale", 70);
             // The line changes direction as well as date: a quantity of 3 that lowered the stock
             // by 3 now raises it by 3, on the day of the purchase. The returned id is the sale's,
             // so the extra dates lie around the day the line left.
             ex.execute("UPDATE voucher_lines SET voucher_id = (SELECT MAX(id) FROM vouchers WHERE type = 'purchase') "
                        "WHERE id = (SELECT MAX(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {v});
             return v;
         }},
        {"one line of a sale deleted",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "sale", 80);
             ex.execute("DELETE FROM voucher_lines WHERE id = (SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {v});
             return v;
         }},
        {"a quotation's line changed, then deleted (lines of a voucher that moves no stock)",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "quotation");
             // The line changes item and quantity while its voucher moves no stock, so neither the
             // old nor the new item may gain or lose anything, and the delete that follows must
             // not subtract what was never added.
             ex.execute("UPDATE voucher_lines SET qty = qty + 4, item_id = ? WHERE id = "
                        "(SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {books.itemIds[3], v});
             ex.execute("DELETE FROM voucher_lines WHERE id = (SELECT MIN(id) FROM voucher_lines WHERE voucher_id = ?)",
                        {v});
             return v;
         }},
        {"a sale's lines replaced, as an edit saves them",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "sale", 90);
             // The transaction keeps the delete and the insert together, so the sale is not left
             // without lines if a statement between them fails.
             sql::transaction(ex, [&] {
                 ex.execute("CREATE TEMP TABLE kept AS SELECT * FROM voucher_lines WHERE voucher_id = ?", {v});
                 ex.execute("DELETE FROM voucher_lines WHERE voucher_id = ?", {v});
                 // A table made with CREATE TABLE AS has no primary key or NOT NULL rule, so its
                 // id can be cleared; the insert then gives the copies fresh ids and does not
                 // clash with old ones. A qty of 3 comes back as 6.5. SELECT * works because the
                 // copy has the same columns in the same order.
                 ex.execute("UPDATE kept SET id = NULL, qty = qty * 2 + 0.5");
                 ex.execute("INSERT INTO voucher_lines SELECT * FROM kept");
                 ex.execute("DROP TABLE kept");
             });
             return v;
         }},
        {"a cancelled sale made active again",
         [&](sql::Executor &ex) {
             // At least one cancelled sale is there because the first write of this list made one,
             // so moving or removing that entry can leave nothing to find here.
             const int64_t v = std::get<int64_t>(
                 ex.scalar("SELECT MIN(id) FROM vouchers WHERE status = 'cancelled' AND type = 'sale'"));
             ex.execute("UPDATE vouchers SET status = 'active' WHERE id = ?", {v});
             return v;
         }},
        {"a purchase turned into a purchase return",
         [&](sql::Executor &ex) {
             const int64_t v = firstOf(ex, "purchase", 100);
             // Only the voucher row is written, yet its lines turn from stock coming in to stock
             // going out: a line of 5 shifts the balance by 10.
             ex.execute("UPDATE vouchers SET type = 'purchase_return' WHERE id = ?", {v});
             return v;
         }},
        {"a quotation turned into a sale, and a sale into a quotation",
         [&](sql::Executor &ex) {
             // The first change brings in lines that did not count before and the second drops
             // lines that did, both without touching voucher_lines.
             const int64_t quote = firstOf(ex, "quotation");
             ex.execute("UPDATE vouchers SET type = 'sale' WHERE id = ?", {quote});
             ex.execute("UPDATE vouchers SET type = 'quotation' WHERE id = ?", {firstOf(ex, "sale", 110)});
             return quote;
         }},
        {"a production run cancelled, the next one deleted",
         [&](sql::Executor &ex) {
             const int64_t v = firstRun(ex);
             cancelVoucher(ex, db(), clock, {}, "wrong", v);
             // Passing v makes the search start behind the run just cancelled, so the two calls
             // work on different runs.
             deleteVoucher(ex, db(), firstRun(ex, v));
             return v;
         }},
        {"a production run moved to another month, then a cancelled one made active again",
         [&](sql::Executor &ex) {
             const int64_t v = firstRun(ex, 30);
             // 35 days is longer than any month, so the run leaves its month whatever day it was
             // on, and both the old and the new month have to change.
             ex.execute("UPDATE vouchers SET date = date + 35 * 86400 WHERE id = ?", {v});
             ex.execute("UPDATE vouchers SET status = 'active' WHERE id = (SELECT MIN(id) FROM vouchers WHERE "
                        "type = 'production' AND status = 'cancelled')");
             return v;
         }},
        {"a production line's role, quantity and item changed, one added, one deleted",
         [&](sql::Executor &ex) {
             const int64_t v = firstRun(ex, 60);
             // SetUp inserts the outputs before the inputs, so among its lines the lowest id is
             // the output. Turning it into an input flips its sign while its quantity and item
             // change too.
             ex.execute("UPDATE production_lines SET role = 'input', qty = qty + 0.75, item_id = ? WHERE id = "
                        "(SELECT MIN(id) FROM production_lines WHERE voucher_id = ?)",
                        {books.itemIds[3], v});
             ex.execute("INSERT INTO production_lines (voucher_id, item_id, role, qty) VALUES (?, ?, 'output', 6)",
                        {v, books.itemIds[4]});
             // The delete is aimed at the next run, which leaves the line just added to this one
             // in place.
             ex.execute("DELETE FROM production_lines WHERE id = (SELECT MAX(id) FROM production_lines WHERE "
                        "voucher_id = ?)",
                        {firstRun(ex, v)});
             return v;
         }},
        {"the items' stock rebuilt",
         [&](sql::Executor &ex) {
             // Rebuilding figures that are already right must give the same figures and a current
             // stamp.
             rebuildKeptSet(ex, itemDayStockSet());
             return firstOf(ex, "sale");
         }},
    };
    for (const auto &[name, write] : writes) {
        run([&](sql::Executor &ex) {
            const int64_t voucher = write(ex);
            expectStockEqualLines(ex, name);
            // The date is read after the write, so a moved voucher is checked around its new day.
            // For one dated 5 May, the value before 5 May leaves it out and the value before 6 May
            // includes it, which catches a figure stored on a neighbouring day.
            const QDate day = dateOf(ex, voucher);
            expectValuesEqualPlain(ex, {day, day.addDays(1), day.addDays(2)}, name);
        });
    }
    // A rolled-back write takes its figures with it.
    run([&](sql::Executor &ex) {
        // The exception is raised after the delete has run, so the figures have already changed
        // when the transaction is undone. Lines and figures must both return, or the comparison
        // below finds a difference.
        EXPECT_THROW(sql::transaction(ex,
                                      [&] {
                                          deleteVoucher(ex, db(), firstOf(ex, "purchase"));
                                          throw std::runtime_error("stop");
                                      }),
                     std::runtime_error);
        expectStockEqualLines(ex, "a rollback");
    });
}

// The value read from the kept figures equals the plain walk over every line, to the paisa, for every day of the
// books and beyond them, whatever the purchase prices and the openings (which are read as they are now).
TEST_F(ItemDayStock, TheValueEqualsThePlainWalkOnEveryDay)
{
    run([&](sql::Executor &ex) {
        // The second round changes prices and openings but no line. A purchase price of 20 becomes
        // 27.51, and the value has to follow at once although nothing in the day and month figures
        // has a reason to change.
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                ex.execute("UPDATE items SET purchase_price = purchase_price * 1.37 + 0.11, opening_stock = "
                           "opening_stock - 3.3 WHERE id % 2 = 0");
                ex.execute("UPDATE item_variants SET opening_stock = opening_stock + 2.25");
            }
            double last = 0;
            for (QDate day(2025, 3, 25); day <= QDate(2026, 4, 10); day = day.addDays(1)) {
                const double plain = plainStockValue(ex, day);
                // ASSERT leaves the callback at the first wrong day, which keeps one fault from
                // being reported for up to 382 days in a round.
                ASSERT_EQ(stockValueAsOf(ex, db(), day), plain)
                    << "round " << round << ", before " << qPrintable(day.toString(Qt::ISODate));
                last = plain;
            }
            // Not a vacuous comparison: before the books the openings alone, after them a different figure.
            EXPECT_EQ(stockValueAsOf(ex, db(), QDate(2025, 3, 1)), openingStockValue(ex, db()));
            EXPECT_NE(last, openingStockValue(ex, db()));
        }
    });
}

// Figures written by another program (or none: an earlier file) are found stale on opening and rebuilt once.
TEST_F(ItemDayStock, StaleOrMissingFiguresAreRebuiltOnOpening)
{
    // The scripts run in this order on one file, and the opening after each must repair it before
    // the next begins. The last one adds 1 to the stored quantities, so a file accepted as it
    // stands would fail the comparison with the lines.
    const std::vector<std::pair<std::string, const char *>> damages = {
        {"a purchase line written without them",
         "INSERT INTO voucher_lines (voucher_id, item_id, description, qty, rate, taxable_value, line_total) "
         "SELECT MIN(id), (SELECT MIN(id) FROM items), 'x', 2, 10, 20, 20 FROM vouchers WHERE type = 'purchase' AND "
         "status != 'cancelled'"},
        {"a purchase cancelled without them",
         "UPDATE vouchers SET status = 'cancelled' WHERE id = (SELECT MAX(id) FROM vouchers WHERE type = 'purchase' "
         "AND status != 'cancelled' AND id IN (SELECT voucher_id FROM voucher_lines)); "
         "DELETE FROM journal_entries WHERE voucher_id = (SELECT MAX(id) FROM vouchers WHERE status = 'cancelled')"},
        {"the tables missing",
         "DROP TABLE aux_item_day_stock; DROP TABLE aux_item_month_stock; DROP TABLE aux_item_day_stock_stamp"},
        {"the month table missing", "DROP TABLE aux_item_month_stock"},
        {"a production line written without them",
         "INSERT INTO production_lines (voucher_id, item_id, role, qty) SELECT MIN(id), (SELECT MIN(id) FROM items), "
         "'output', 4 FROM vouchers WHERE type = 'production' AND status != 'cancelled'"},
        // A file kept by an earlier program, whose figures left production out: its stamp has no production
        // columns, though every count it has still matches.
        {"figures and a stamp of an earlier shape",
         "DROP TABLE aux_item_day_stock_stamp; "
         "CREATE TABLE aux_item_day_stock_stamp (id INTEGER PRIMARY KEY CHECK (id = 1), lines INTEGER NOT NULL, "
         "last_line_id INTEGER NOT NULL, entries INTEGER NOT NULL, last_entry_id INTEGER NOT NULL); "
         "INSERT INTO aux_item_day_stock_stamp SELECT 1, (SELECT COUNT(*) FROM voucher_lines), "
         "(SELECT seq FROM sqlite_sequence WHERE name = 'voucher_lines'), (SELECT COUNT(*) FROM journal_entries), "
         "(SELECT seq FROM sqlite_sequence WHERE name = 'journal_entries'); "
         "UPDATE aux_item_day_stock SET qty = qty + 1; UPDATE aux_item_month_stock SET qty = qty + 1"},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        {
            // The inner block closes this connection before the database is opened again.
            sql::Connection raw(t.path()); // a program that does not keep them
            raw.runSync([&](sql::Executor &ex) {
                // SQLite leaves foreign keys off on a new connection unless told otherwise, so the
                // scripts would run without those checks.
                ex.execute("PRAGMA foreign_keys = ON");
                ex.executeScript(damage);
                // Shows that the damage is noticed before the repair. Without it, a script that
                // changed nothing would let the checks after reopening pass for no reason.
                EXPECT_FALSE(keptSetCurrent(ex, itemDayStockSet()));
            });
        }
        t.reopen();
        run([&](sql::Executor &ex) {
            expectStockEqualLines(ex, name);
            expectValuesEqualPlain(ex, {}, name);
        });
    }
}

namespace {

using StockKillPoint = testsupport::KillPoint;

// writeStock picks the write from the start of the name: PurchaseEdit, Cancel, or anything else
// for a rebuild. A new case must therefore keep one of these beginnings, and its statement text
// has to occur in the write that the name selects.
const StockKillPoint kStockKillPoints[] = {
    {"PurchaseEditAfterTheOldLinesWentAway", "INSERT INTO voucher_lines", 2},
    {"PurchaseEditAtTheCommit", "COMMIT", 1},
    {"CancelBeforeTheJournalGoes", "DELETE FROM \"journal_entries\"", 1},
    {"CancelAtTheCommit", "COMMIT", 1},
    {"RebuildAtTheFigures", "INSERT INTO aux_item_month_stock", 1},
    {"RebuildAtTheStamp", "INSERT OR REPLACE INTO aux_item_day_stock_stamp", 1},
};

// The write a kill case interrupts, by its name.
void writeStock(sql::Executor &ex, AppDatabase &db, const std::string &name)
{
    testsupport::FakeClock clock;
    // The purchase is looked up for a rebuild too, so the books need at least one purchase in all
    // the cases.
    const int64_t purchase = firstOf(ex, "purchase");
    if (name.rfind("PurchaseEdit", 0) == 0) {
        sql::transaction(ex, [&] {
            ex.execute("CREATE TEMP TABLE kept AS SELECT * FROM voucher_lines WHERE voucher_id = ?", {purchase});
            ex.execute("DELETE FROM voucher_lines WHERE voucher_id = ?", {purchase});
            ex.execute("UPDATE kept SET id = NULL, qty = qty + 1.25");
            // Three rounds of inserts give the case with the number 2 a second insert to stop at,
            // when the old lines are gone and only part of the new ones are written.
            for (int i = 0; i < 3; ++i)
                ex.execute("INSERT INTO voucher_lines SELECT * FROM kept");
            // 40 days carry the purchase into another month, so the edit touches the figures of
            // two months before it commits.
            ex.execute("UPDATE vouchers SET date = date + 40 * 86400 WHERE id = ?", {purchase});
        });
    } else if (name.rfind("Cancel", 0) == 0) {
        cancelVoucher(ex, db, clock, {}, "wrong", purchase);
    } else {
        rebuildKeptSet(ex, itemDayStockSet());
    }
}

} // namespace

class KilledDuringAStockWrite : public ::testing::TestWithParam<StockKillPoint>
{
};

// A process killed in the middle of a purchase's edit, its cancelling or a rebuild leaves figures that equal the
// voucher lines: they were written in the same transaction, which the next opening rolls back whole.
TEST_P(KilledDuringAStockWrite, LeavesFiguresEqualToTheLines)
{
    // The callbacks fill the books, run the write and check what is left. The case name is copied
    // into the second one as a string, so the write does not depend on GetParam when it runs.
    testsupport::expectKilledWriteLeaves(
        "VARNELO_TEST_STOCK_KILL_FOLDER", GetParam(),
        [](sql::Executor &ex, AppDatabase &db) { fillSyntheticBooks(ex, db, {.vouchers = 150, .parties = 6, .items = 5}); },
        [name = std::string(GetParam().name)](sql::Executor &ex, AppDatabase &db) { writeStock(ex, db, name); },
        [](sql::Executor &ex) { expectStockEqualLines(ex, "the kill"); });
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to
// differ, so the names in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(ItemDayStock, KilledDuringAStockWrite, ::testing::ValuesIn(kStockKillPoints),
                         [](const ::testing::TestParamInfo<StockKillPoint> &p) { return std::string(p.param.name); });

} // namespace item_day_stock_test
