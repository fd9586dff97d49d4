/*
 * Exercises the invoice series store against a temporary database, where all series live as one
 * JSON array in a single settings value. Tests write that value directly with the settings
 * functions, call the series functions, then check either the parsed series or the raw text. The
 * overloads taking an executor run inside the sync block and return plain values, while those
 * taking only the database return futures that a test waits on before it looks further. A fake
 * clock fixes the time from which new ids are made, so they can be predicted.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/series_queries_worker.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace series_queries_test {

using testsupport::FakeClock;
using testsupport::TempDatabase;

namespace {

// The tests plant and read raw text under this key, so it has to equal the key the store itself
// uses; otherwise the planted lists would never be loaded.
const QString seriesKey = QStringLiteral("invoice_series_json");

// Spacing and key order matter here: one test compares the stored text exactly after an
// allocation, and others build variants by replacing substrings, which would silently change
// nothing if the text no longer matched.
const QString twoSeries = QStringLiteral(
    "[{\"id\":\"11\",\"name\":\"Counter\",\"prefix\":\"C\",\"nextNumber\":7,\"active\":true,\"voucherType\":\"sale\"},"
    "{\"id\":\"12\",\"name\":\"Old\",\"prefix\":\"\",\"nextNumber\":3,\"active\":false,\"voucherType\":\"purchase\"}]");

// New series ids are the clock's time in microseconds, so a clock at 5 ms after the epoch gives
// "5000".
QString micros(const FakeClock &clock)
{
    return QString::number(clock.now().toMSecsSinceEpoch() * 1000);
}

TEST(InvoiceSeriesStore, LoadsTheStoredListOrNothing)
{
    struct Case
    {
        std::optional<QString> stored{};
        std::vector<QString> ids{};
    };
    // A fractional nextNumber such as 12.7 still loads, but one entry without an id empties the
    // whole list, even though the entry with id 5 beside it is complete.
    const Case cases[] = {
        {std::nullopt, {}},
        {QStringLiteral("  "), {}},
        {QStringLiteral("[]"), {}},
        {twoSeries, {"11", "12"}},
        {QStringLiteral(" [{\"id\":\"5\",\"nextNumber\":12.7}] "), {"5"}},
        {QStringLiteral("[{\"id\":\"5\"},{\"name\":\"no id\"}]"), {}},
    };
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        for (const Case &c : cases) {
            const std::string label = c.stored.value_or("(none)").toStdString();
            // The cases share one database, so a case with no stored value has to delete what the
            // previous case left.
            if (c.stored)
                saveSetting(ex, db, seriesKey, *c.stored);
            else
                deleteSetting(ex, db, seriesKey);
            std::vector<QString> ids;
            for (const InvoiceSeries &series : loadInvoiceSeries(ex, db))
                ids.push_back(series.id);
            EXPECT_EQ(ids, c.ids) << label;
            EXPECT_EQ(invoiceSeriesById(ex, db, "5").has_value(), c.ids == std::vector<QString>{"5"}) << label;
        }
        deleteSetting(ex, db, seriesKey);
        // Allocating with no setting gives no number and must not create the setting as a side
        // effect.
        EXPECT_EQ(allocateInvoiceSeriesNumber(ex, db, "11"), std::nullopt);
        EXPECT_EQ(readSetting(ex, db, seriesKey), std::nullopt);
    });

    saveSetting(db, seriesKey, twoSeries).waitForFinished();
    const std::optional<InvoiceSeries> old = invoiceSeriesById(db, "12").result();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->voucherType, QStringLiteral("purchase"));
    EXPECT_FALSE(old->active);
    // With an empty prefix the number stands alone, without the dash seen in "C-7".
    EXPECT_EQ(old->format(3), QStringLiteral("3"));
}

TEST(InvoiceSeriesStore, AllocationAdvancesOnlyItsSeriesAndRollsBackWithTheCaller)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        saveSetting(ex, db, seriesKey, twoSeries);
        EXPECT_EQ(allocateInvoiceSeriesNumber(ex, db, "11"), 7);
        EXPECT_EQ(allocateInvoiceSeriesNumber(ex, db, "11"), 8);
        // Two allocations hand out 7 and 8 and leave 9 as the next number. Comparing the whole
        // text shows that the other series, the key order and the spacing are untouched. The copy
        // is needed because replace edits the string in place.
        EXPECT_EQ(readSetting(ex, db, seriesKey), QString(twoSeries).replace("\"nextNumber\":7", "\"nextNumber\":9"));

        const QString before = *readSetting(ex, db, seriesKey);
        EXPECT_EQ(allocateInvoiceSeriesNumber(ex, db, "99"), std::nullopt);
        EXPECT_EQ(readSetting(ex, db, seriesKey), before);

        // A voucher save that fails after taking a series number gives the number back.
        EXPECT_THROW(sql::transaction(ex,
                                      [&] {
                                          EXPECT_EQ(allocateInvoiceSeriesNumber(ex, db, "11"), 9);
                                          throw std::runtime_error("voucher not written");
                                      }),
                     std::runtime_error);
        // Allocation inside the transaction had moved the next number to 10; the exception undoes
        // that write, so 9 is free again and the next call hands it out.
        EXPECT_EQ(invoiceSeriesById(ex, db, "11")->nextNumber, 9);
    });
    EXPECT_EQ(allocateInvoiceSeriesNumber(db, "11").result(), 9);
}

TEST(InvoiceSeriesStore, UpsertChangesOrAddsAndDeleteRemoves)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    FakeClock clock;
    t.sync([&](sql::Executor &ex) {
        // The first series on a company with no setting.
        EXPECT_EQ(upsertInvoiceSeries(ex, db, clock, std::nullopt, "Counter", 7, "C", "sale"), micros(clock));
        // The clock stands still throughout this block, so this is also the id that the next added
        // series will try first.
        const QString first = micros(clock);

        // Overwriting the list drops the series just added, which frees its clock-based id for
        // "Shop" below.
        saveSetting(ex, db, seriesKey, twoSeries);
        // A change keeps the id, the place and the active flag.
        EXPECT_EQ(upsertInvoiceSeries(ex, db, clock, QString("12"), "Returns", 40, "R", "sales_return"), "12");
        // An id no longer in the list, and no id at the same instant, each add a series with an id of its own.
        const QString added = upsertInvoiceSeries(ex, db, clock, QString("77"), "Shop", 1, "S", "sale");
        // "Shop" already holds the id for this instant, so this one has to get a different id.
        const QString again = upsertInvoiceSeries(ex, db, clock, std::nullopt, "Shop 2", 1, "", "sale");
        EXPECT_EQ(added, first);
        EXPECT_NE(again, added);

        const std::vector<InvoiceSeries> list = loadInvoiceSeries(ex, db);
        // This must stop the test on failure, since the lines below index up to list[3].
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[1].id, "12");
        EXPECT_EQ(list[1].name, "Returns");
        EXPECT_EQ(list[1].prefix, "R");
        EXPECT_EQ(list[1].nextNumber, 40);
        EXPECT_EQ(list[1].voucherType, "sales_return");
        EXPECT_FALSE(list[1].active);
        EXPECT_EQ(list[2].id, added);
        EXPECT_TRUE(list[2].active);
        EXPECT_EQ(list[3].id, again);

        deleteInvoiceSeries(ex, db, "11");
        // Deleting an unknown id is accepted and changes nothing.
        deleteInvoiceSeries(ex, db, "nothing");
        std::vector<QString> ids;
        for (const InvoiceSeries &series : loadInvoiceSeries(ex, db))
            ids.push_back(series.id);
        EXPECT_EQ(ids, (std::vector<QString>{"12", added, again}));
    });

    // From a screen, the id is the clock's time when the call is made.
    clock.advanceMs(5);
    // Taken before the clock moves on. If the id were read from the clock only when the queued
    // work ran, it could be 1000000 higher and the check would fail.
    const QString expected = micros(clock);
    QFuture<QString> added = upsertInvoiceSeries(db, clock, std::nullopt, "Later", 1, "L", "sale");
    clock.advanceMs(1000);
    EXPECT_EQ(added.result(), expected);
    deleteInvoiceSeries(db, expected).waitForFinished();
    EXPECT_EQ(loadInvoiceSeries(db).result().size(), 3u);
}

// A list that cannot be read would be replaced by what the change alone knows, losing every series; a damaged
// list must not stop a sale either, so allocation gives no series and the voucher uses its type's counter.
TEST(InvoiceSeriesStore, ChangesRefuseAStoredListThatCannotBeReadAndAllocationFallsBack)
{
    // In the last two texts only the second entry is damaged, by a missing id or by a number
    // stored as a string; the list is still refused as a whole, even for a change to the intact
    // series 11.
    const QString unreadable[] = {
        "not json",
        "{\"id\":\"11\"}",
        QString(twoSeries).replace("\"id\":\"12\",", ""),
        QString(twoSeries).replace("\"nextNumber\":3", "\"nextNumber\":\"3\""),
    };
    TempDatabase t;
    AppDatabase &db = t.db();
    FakeClock clock;
    t.sync([&](sql::Executor &ex) {
        for (const QString &stored : unreadable) {
            saveSetting(ex, db, seriesKey, stored);
            const std::string label = stored.toStdString();
            EXPECT_THROW(upsertInvoiceSeries(ex, db, clock, std::nullopt, "New", 1, "N", "sale"),
                         InvoiceSeriesUnreadableError)
                << label;
            EXPECT_THROW(upsertInvoiceSeries(ex, db, clock, QString("11"), "New", 1, "N", "sale"),
                         InvoiceSeriesUnreadableError)
                << label;
            EXPECT_THROW(deleteInvoiceSeries(ex, db, "11"), InvoiceSeriesUnreadableError) << label;
            // Starts with a value so that the check for nullopt passes only if the call really
            // returned it.
            std::optional<std::int64_t> number = 1;
            EXPECT_NO_THROW(number = allocateInvoiceSeriesNumber(ex, db, "11")) << label;
            EXPECT_EQ(number, std::nullopt) << label;
            EXPECT_EQ(readSetting(ex, db, seriesKey), stored) << label;
            // Loading doesn't throw for a damaged list but returns an empty one, so an empty
            // result alone does not prove that no series are stored.
            EXPECT_TRUE(loadInvoiceSeries(ex, db).empty()) << label;
        }
        // Blank text and an empty list are simply no series.
        for (const char *empty : {"", " \n", "[]"}) {
            saveSetting(ex, db, seriesKey, empty);
            EXPECT_NO_THROW(deleteInvoiceSeries(ex, db, "11")) << empty;
        }
    });

    // From a screen the refusal arrives as the future's error, with a sentence the user can read.
    saveSetting(db, seriesKey, "not json").waitForFinished();
    try {
        // Waiting on the future rethrows the stored exception here, so the failure line is reached
        // only if the delete went through.
        deleteInvoiceSeries(db, "11").waitForFinished();
        ADD_FAILURE() << "the delete was not refused";
    } catch (const InvoiceSeriesUnreadableError &error) {
        EXPECT_STREQ(error.what(), "The saved numbering series cannot be read, so they were left unchanged.");
    }

    // Inside a saving transaction the fallback keeps the transaction alive and commits nothing of its own.
    t.sync([&](sql::Executor &ex) {
        sql::transaction(ex, [&] {
            EXPECT_EQ(allocateInvoiceSeriesNumber(ex, db, "11"), std::nullopt);
            saveSetting(ex, db, "other_key", "saved with the voucher");
        });
    });
    // Reads in a separate block after the transaction has ended, so it sees what was committed:
    // the damaged text as it was, and the caller's own write.
    t.sync([&](sql::Executor &ex) {
        EXPECT_EQ(readSetting(ex, db, seriesKey), QString("not json"));
        EXPECT_EQ(readSetting(ex, db, "other_key"), QString("saved with the voucher"));
    });
}

TEST(InvoiceSeriesStore, TheWatchedListFollowsTheSettingsTable)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    FakeClock clock;
    QObject context;
    // The callback appends here by reference, so this is declared before the handle and therefore
    // outlives it.
    std::vector<std::vector<InvoiceSeries>> lists;
    auto handle =
        watchInvoiceSeries(db, &context, [&](const std::vector<InvoiceSeries> &list) { lists.push_back(list); });
    // The first list arrives without any change being made. The assertion also protects the calls
    // to back() below, which need at least one element.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lists.size() == 1; }));
    EXPECT_TRUE(lists.back().empty());

    const QString id = upsertInvoiceSeries(db, clock, std::nullopt, "Counter", 7, "C", "sale").result();
    // Waits for the content rather than for a number of deliveries, so a repeated notification
    // does no harm.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !lists.back().empty(); }));
    EXPECT_EQ(lists.back().front().id, id);
    EXPECT_EQ(lists.back().front().format(7), "C-7");

    // Removes the setting directly, bypassing the series functions, and the watcher must still
    // deliver an empty list.
    deleteSetting(db, seriesKey).waitForFinished();
    ASSERT_TRUE(testsupport::waitUntil([&] { return lists.back().empty(); }));
}

} // namespace

} // namespace series_queries_test
