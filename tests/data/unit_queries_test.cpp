/*
 * Checks the unit queries against a temporary database: seeding, list order, the map from unit
 * code to UQC, duplicate codes, refused deletes and the watched lists. Each test makes its own
 * TempDatabase, so nothing carries over, and seeds the units before it relies on them. Most calls
 * run inside t.sync, which hands over the executor the plain query functions take. The last test
 * instead uses the overloads that return a future, and waits for the watch callbacks to report
 * what was written.
 */
#include "core/inventory/default_units.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/tables/items_table.h"
#include "data/tables/units_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace unit_queries_test {

using testsupport::TempDatabase;

namespace {

// Keeps only the codes, in list order, so that one comparison checks both which units came back
// and their order.
QStringList _codes(const std::vector<Unit> &units)
{
    QStringList codes;
    for (const Unit &u : units)
        codes << u.code;
    return codes;
}

// Hands the exception back as a pointer, so that a test can both classify it and rethrow it. Null
// means that f threw nothing.
std::exception_ptr _failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

TEST(Units, SeededOnceAndAgainOnlyWhenAllAreGone)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        // Seeds the units too: the 27 rows are there without a call to ensureUnits.
        ensureAccountingReady(ex, db);
        const auto units = unitsInOrder(ex, db);
        ASSERT_EQ(units.size(), 27u);
        for (size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i].code, QString::fromLatin1(defaultUnits()[i].code));
            // A seed's sort order is its position in defaultUnits(), so moving an entry there
            // changes the order users see.
            EXPECT_EQ(units[i].sortOrder, int64_t(i));
            EXPECT_TRUE(units[i].active);
        }
        EXPECT_EQ(units[6].code, "LTR");
        EXPECT_EQ(units[6].uqc, "LTR-LITRES");

        // A second opening adds nothing, even with units missing.
        ASSERT_EQ(deleteUnit(ex, db, units[0].id), std::nullopt);
        // With 26 rows left the table is not empty, so the deleted unit stays deleted.
        ensureUnits(ex, db);
        EXPECT_EQ(unitsInOrder(ex, db).size(), 26u);

        // The loop walks a list read before the first delete, so the deletes do not disturb it.
        for (const Unit &u : unitsInOrder(ex, db))
            ASSERT_EQ(deleteUnit(ex, db, u.id), std::nullopt);
        ensureUnits(ex, db);
        EXPECT_EQ(_codes(unitsInOrder(ex, db)).first(), "PCS");
        EXPECT_EQ(unitsInOrder(ex, db).size(), 27u);
    });
}

TEST(Units, OrderActiveOnlyAndTheUqcMap)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        ensureUnits(ex, db);
        // User units take sort order 100 and list after the seeds, ties by code.
        const int64_t zed = upsertUnit(ex, db, UnitsChanges::insert("ZED", "Zeds"));
        // Written after ZED but expected before it, which tells order by code from order of
        // insertion.
        upsertUnit(ex, db, UnitsChanges::insert("ABC", "Abcs", {.uqc = QString("NOS-NUMBERS")}));
        const auto all = _codes(unitsInOrder(ex, db));
        // There are 27 seeds and 2 user units. Skipping 25 leaves the last two seeds, then the
        // user units.
        EXPECT_EQ(all.mid(25), (QStringList{"HRS", "OTH", "ABC", "ZED"}));

        // Only active is set. The codes survive the update, as the map further down still finds KG
        // and ZED.
        UnitsChanges off;
        off.active = false;
        EXPECT_EQ(upsertUnit(ex, db, off, zed), zed);
        const auto kg = *db.units().selectOne(ex, "WHERE code = 'KG'");
        upsertUnit(ex, db, off, kg.id);
        const auto active = _codes(activeUnits(ex, db));
        // 29 units less ZED and KG, one user unit and one seed.
        EXPECT_EQ(active.size(), 27);
        EXPECT_FALSE(active.contains("ZED"));
        EXPECT_FALSE(active.contains("KG"));
        EXPECT_EQ(_codes(unitsInOrder(ex, db, true)), active);

        // Switched-off units answer too, looked up by the upper-cased code.
        const auto uqc = uqcByUnitCode(ex, db);
        EXPECT_EQ(uqc.size(), 29);
        EXPECT_EQ(uqc.value("KG"), "KGS-KILOGRAMS");
        // ZED was inserted without a UQC and reads as OTH-OTHERS, whereas ABC keeps the one it was
        // given.
        EXPECT_EQ(uqc.value("ZED"), "OTH-OTHERS");
        EXPECT_EQ(uqc.value("ABC"), "NOS-NUMBERS");
        EXPECT_EQ(uqc.value("HRS"), "OTH-OTHERS");

        // An update with a missing id is not reported.
        EXPECT_EQ(upsertUnit(ex, db, off, 9999), 9999);
    });
}

TEST(Units, ADuplicateCodeIsTheOnlyClashAndLengthIsChecked)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        ensureUnits(ex, db);
        const auto clash = _failureOf([&] { upsertUnit(ex, db, UnitsChanges::insert("KG", "Kilos again")); });
        ASSERT_TRUE(clash);
        EXPECT_TRUE(isDuplicateUnitCode(clash));
        const auto tooLong = _failureOf([&] { upsertUnit(ex, db, UnitsChanges::insert("ABCDEFGHIJK", "Long")); });
        // Must stop the test here: rethrowing a null exception pointer below would be undefined.
        ASSERT_TRUE(tooLong);
        EXPECT_FALSE(isDuplicateUnitCode(tooLong));
        EXPECT_THROW(std::rethrow_exception(tooLong), sql::InvalidDataError);
        // The code is short and new, so the 41-character name is what fails, and that too must not
        // pass for a duplicate.
        EXPECT_FALSE(isDuplicateUnitCode(_failureOf([&] {
            upsertUnit(ex, db, UnitsChanges::insert("NEW", QString(41, 'n')));
        })));
        // Renaming a seed to another seed's code clashes too.
        const auto box = *db.units().selectOne(ex, "WHERE code = 'BOX'");
        UnitsChanges rename;
        // With only the code set and an id passed, this is an update, so the clash comes from
        // changing a row and not from adding one.
        rename.code = QString("CTN");
        EXPECT_TRUE(isDuplicateUnitCode(_failureOf([&] { upsertUnit(ex, db, rename, box.id); })));
        // Still the 27 seeds: none of the four failed writes left a row behind.
        EXPECT_EQ(unitsInOrder(ex, db).size(), 27u);
    });
}

TEST(Units, DeleteIsRefusedOnlyWhileAnItemCountsInTheUnit)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        ensureUnits(ex, db);
        // Dereferences the result unchecked, so the code must be one that is still stored.
        const auto unit = [&](const char *code) { return *db.units().selectOne(ex, "WHERE code = ?", {QString(code)}); };
        // Written as pcs and Pcs, yet both count towards PCS below: items are matched to a unit
        // whatever the case.
        db.items().insert(ex, ItemsChanges::insert("Kurta", {.unit = QString("pcs")}));
        db.items().insert(ex, ItemsChanges::insert("Dupatta", {.unit = QString("Pcs")}));
        // A second unit does not count.
        db.items().insert(ex, ItemsChanges::insert("Cloth", {.unit = QString("MTR"), .altUnit = QString("BOX")}));

        EXPECT_EQ(deleteUnit(ex, db, unit("PCS").id),
                  QString("PCS is used by 2 item(s). Switch it off instead so those bills still read correctly."));
        EXPECT_EQ(deleteUnit(ex, db, unit("MTR").id),
                  QString("MTR is used by 1 item(s). Switch it off instead so those bills still read correctly."));
        EXPECT_EQ(deleteUnit(ex, db, unit("BOX").id), std::nullopt);

        // A unit only past voucher lines name can go.
        const int64_t voucher = db.vouchers().insert(ex, VouchersChanges::insert("sale", 1, QDateTime::currentDateTime(), 10));
        const int64_t item = db.items().insert(ex, ItemsChanges::insert("Bangle", {.unit = QString("NOS")}));
        db.voucherLines().insert(ex, VoucherLinesChanges::insert(voucher, item, 1, 10, 10, 10, {.unitCode = QString("DOZ")}));
        EXPECT_EQ(deleteUnit(ex, db, unit("DOZ").id), std::nullopt);

        EXPECT_EQ(deleteUnit(ex, db, 9999), QString("Unit not found"));
        // 27 less BOX and DOZ. The refused deletes and the unknown id removed nothing.
        EXPECT_EQ(unitsInOrder(ex, db).size(), 25u);
    });
}

TEST(Units, TheWatchedListFollowsWrites)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) { ensureUnits(ex, db); });
    QObject context;
    std::vector<QStringList> all, active;
    auto h1 = watchUnits(db, &context, false, [&](const std::vector<Unit> &u) { all.push_back(_codes(u)); });
    auto h2 = watchUnits(db, &context, true, [&](const std::vector<Unit> &u) { active.push_back(_codes(u)); });
    // Each list must have arrived once before the write. Otherwise back() below could be called on
    // an empty vector.
    ASSERT_TRUE(testsupport::waitUntil([&] { return all.size() == 1 && active.size() == 1; }));

    // Inserted switched off, so that only the list of all units may show it.
    const int64_t id = testsupport::awaitFuture(upsertUnit(db, UnitsChanges::insert("ROLL", "Rolls", {.active = false})));
    ASSERT_TRUE(testsupport::waitUntil([&] { return all.back().contains("ROLL"); }));
    EXPECT_FALSE(active.back().contains("ROLL"));
    EXPECT_EQ(testsupport::awaitFuture(deleteUnit(db, id)), std::nullopt);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !all.back().contains("ROLL"); }));
}

} // namespace unit_queries_test
