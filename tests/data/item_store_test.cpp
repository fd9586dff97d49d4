/*
 * Checks how items keep their variants, size and colour lists, groups and barcodes, and when an
 * item may be deleted. Variants, sizes and colours are rows reached through an item id, while
 * groups, the item-to-group map and the barcode map are JSON text under setting keys, so some
 * checks read that raw text as well as the loaded value. Each test opens its own temporary
 * database and mostly works inside one sync callback, where later steps build on the rows left by
 * earlier ones. The watch test instead uses the calls that return futures and waits for
 * deliveries.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/database/items/item_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/tables/bill_of_materials_table.h"
#include "data/tables/item_colors_table.h"
#include "data/tables/item_sizes_table.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace item_store_test {

using testsupport::TempDatabase;

namespace {

// Pairs each name with its stored position, so a test sees gaps in the numbering as well as the
// order.
std::vector<std::pair<QString, int64_t>> _sizes(sql::Executor &ex, const AppDatabase &db, int64_t item)
{
    std::vector<std::pair<QString, int64_t>> out;
    for (const ItemSize &s : itemSizesFor(ex, db, item))
        out.emplace_back(s.name, s.sortOrder);
    return out;
}

QString _setting(sql::Executor &ex, const AppDatabase &db, const char *key)
{
    return readSetting(ex, db, key).value_or("<none>");
}

} // namespace

// Text is trimmed before the lookup and a blank counts as no value, so several spellings lead to
// one row. The ids returned show whether a call found a row or made one.
TEST(ItemVariants, FoundByTrimmedColourAndSizeWithNoneForBlank)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const int64_t item = db.items().insert(ex, ItemsChanges::insert("Kurta"));
        const int64_t red = findOrCreateItemVariant(ex, db, item, QString("  Red "), QString("   "));
        const auto row = *db.itemVariants().byId(ex, red);
        EXPECT_EQ(row.color, QString("Red"));
        // Three spaces trim to nothing and are stored as NULL, not as an empty string.
        EXPECT_EQ(row.size, std::nullopt);
        EXPECT_EQ(row.openingStock, 0.0);
        // The unique key lets two rows with a NULL size in; the lookup is what keeps one.
        EXPECT_EQ(findOrCreateItemVariant(ex, db, item, QString("Red"), std::nullopt), red);
        EXPECT_EQ(findOrCreateItemVariant(ex, db, item, QString("Red"), QString("")), red);
        // Matching is case-sensitive: "red" is a different colour from "Red" and gets its own row.
        EXPECT_NE(findOrCreateItemVariant(ex, db, item, QString("red"), std::nullopt), red);
        const int64_t plain = findOrCreateItemVariant(ex, db, item, std::nullopt, std::nullopt);
        // Two blanks mean the same as two missing values, so this finds the row with neither
        // colour nor size.
        EXPECT_EQ(findOrCreateItemVariant(ex, db, item, QString(" "), QString(" ")), plain);
        const int64_t redM = findOrCreateItemVariant(ex, db, item, QString("Red"), QString("M"));
        // The four are Red without size, red without size, the plain one, and Red in M; the
        // repeated calls added nothing.
        EXPECT_EQ(itemVariantsFor(ex, db, item).size(), 4u);

        // The stray spaces are trimmed here too, so both calls reach the row made above as Red and
        // M.
        setItemVariantOpeningStock(ex, db, item, QString("Red "), QString(" M"), 12);
        setItemVariantOpeningStock(ex, db, item, QString("Red"), QString("M"), 5); // replaces, not adds
        EXPECT_EQ(db.itemVariants().byId(ex, redM)->openingStock, 5.0);
        setItemVariantOpeningStock(ex, db, item, QString("Blue"), QString("XL"), 3); // made on the way
        EXPECT_EQ(itemVariantsFor(ex, db, item).size(), 5u);
        // The count was taken before this lookup. A row newly made here would have an opening
        // stock of 0, so reading 3 shows the existing one was found.
        EXPECT_EQ(db.itemVariants().byId(ex, findOrCreateItemVariant(ex, db, item, QString("Blue"), QString("XL")))
                      ->openingStock,
                  3.0);
    });
}

// Setting a list replaces the previous one as a whole. A stored position is the index in the list
// passed in, counted before blanks are dropped.
TEST(ItemSizesAndColours, ListsKeepPositionsAndALongNameKeepsTheOldList)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const int64_t item = db.items().insert(ex, ItemsChanges::insert("Kurta"));
        const int64_t other = db.items().insert(ex, ItemsChanges::insert("Cap"));
        setItemSizes(ex, db, other, {"Free"});
        // The variant is made before the item has any size list, so a variant's size need not be
        // one of the listed sizes.
        const int64_t variant = findOrCreateItemVariant(ex, db, item, std::nullopt, QString("XL"));

        // The blank at index 1 is skipped but still uses up its position, giving 0, 2 and 3. The
        // repeated S is kept as a second row.
        setItemSizes(ex, db, item, {"S", " ", "M", "S"});
        EXPECT_EQ(_sizes(ex, db, item), (std::vector<std::pair<QString, int64_t>>{{"S", 0}, {"M", 2}, {"S", 3}}));
        setItemSizes(ex, db, item, {" XL ", "", "L"});
        EXPECT_EQ(_sizes(ex, db, item), (std::vector<std::pair<QString, int64_t>>{{"XL", 0}, {"L", 2}}));

        // A 31-character size refuses the whole list before anything is deleted.
        EXPECT_THROW(setItemSizes(ex, db, item, {"S", QString(31, 'x')}), ItemOptionListError);
        EXPECT_EQ(_sizes(ex, db, item), (std::vector<std::pair<QString, int64_t>>{{"XL", 0}, {"L", 2}}));
        // Thirty characters is the longest size accepted; the limit is inclusive.
        setItemSizes(ex, db, item, {QString(30, 'x')});
        EXPECT_EQ(_sizes(ex, db, item).front().first.size(), 30);

        // Removing a size leaves its variants; other items keep their lists.
        setItemSizes(ex, db, item, {});
        EXPECT_TRUE(itemSizesFor(ex, db, item).empty());
        EXPECT_TRUE(db.itemVariants().byId(ex, variant).has_value());
        EXPECT_EQ(_sizes(ex, db, other).size(), 1u);

        // Colours follow the same rules: the blank leaves a gap at 1, " Blue" is trimmed, and the
        // second Red stays.
        setItemColors(ex, db, item, {"Red", "", " Blue", "Red"});
        std::vector<std::pair<QString, int64_t>> colours;
        for (const ItemColour &c : itemColorsFor(ex, db, item))
            colours.emplace_back(c.name, c.sortOrder);
        EXPECT_EQ(colours, (std::vector<std::pair<QString, int64_t>>{{"Red", 0}, {"Blue", 2}, {"Red", 3}}));
        // Caught by hand because the message is checked too. The 60-character name is within the
        // limit, so the 61-character one after it causes the refusal.
        try {
            setItemColors(ex, db, item, {QString(60, 'c'), QString(61, 'c')});
            ADD_FAILURE() << "a 61-character colour was accepted";
        } catch (const ItemOptionListError &e) {
            EXPECT_TRUE(QString(e.what()).startsWith("Colour: 60 characters at most")) << e.what();
        }
        // The three earlier colours remain, so the acceptable first name of the refused list was
        // not stored either.
        EXPECT_EQ(itemColorsFor(ex, db, item).size(), 3u);
    });
}

TEST(ItemGroups, CreateRenameDeleteAndTheMap)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    // A fixed time makes the generated group ids predictable.
    testsupport::FakeClock clock(QDateTime(QDate(2025, 4, 1), QTime(10, 0), Qt::UTC));
    t.sync([&](sql::Executor &ex) {
        const QString shirts = upsertItemGroup(ex, db, clock, std::nullopt, "Shirts");
        // The id is the clock's time in microseconds: 1743501600 seconds for 10:00 UTC on 1 April
        // 2025, followed by six digits. Advancing 5 ms therefore adds 5000 to the next id.
        EXPECT_EQ(shirts, "1743501600000000");
        clock.advanceMs(5);
        const QString sarees = upsertItemGroup(ex, db, clock, std::nullopt, "Sarees");
        clock.advanceMs(5);
        // The id passed in is not kept: the new group takes its id from the clock, now 10 ms on,
        // hence the ending 010000.
        const QString caps = upsertItemGroup(ex, db, clock, QString("gone"), "Caps"); // an unknown id makes a new one
        EXPECT_EQ(caps, "1743501600010000");
        // A known id renames in place: the id is returned unchanged and the group stays first in
        // the list.
        EXPECT_EQ(upsertItemGroup(ex, db, clock, shirts, "Shirts & Tops"), shirts);
        EXPECT_EQ(loadItemGroups(ex, db),
                  (std::vector<ItemGroup>{{shirts, "Shirts & Tops"}, {sarees, "Sarees"}, {caps, "Caps"}}));
        EXPECT_EQ(_setting(ex, db, "item_groups_json"),
                  R"([{"id":"1743501600000000","name":"Shirts & Tops"},{"id":"1743501600005000","name":"Sarees"},)"
                  R"({"id":"1743501600010000","name":"Caps"}])");

        // The item ids are deliberately out of numeric order, so the stored text below shows that
        // entries keep the order in which they were added.
        setItemGroup(ex, db, 7, sarees);
        setItemGroup(ex, db, 3, shirts);
        setItemGroup(ex, db, 9, sarees);
        setItemGroup(ex, db, 5, sarees);
        setItemGroup(ex, db, 7, caps); // keeps its place
        EXPECT_EQ(_setting(ex, db, "item_group_map_json"),
                  QString(R"({"7":"%1","3":"%2","9":"%3","5":"%3"})").arg(caps, shirts, sarees));
        // Clearing and setting no group both take an entry out; the second call finds nothing left
        // to remove and does no harm.
        clearItemGroupFor(ex, db, 3);
        setItemGroup(ex, db, 3, std::nullopt);
        EXPECT_EQ(loadItemGroupMap(ex, db), (ItemIdMap{{7, caps}, {9, sarees}, {5, sarees}}));

        // Deleting a group removes it and the entries of its items.
        deleteItemGroup(ex, db, sarees);
        EXPECT_EQ(loadItemGroups(ex, db), (std::vector<ItemGroup>{{shirts, "Shirts & Tops"}, {caps, "Caps"}}));
        // Items 9 and 5 were in the deleted group and lose their entries, while item 7 had already
        // moved to another group.
        EXPECT_EQ(loadItemGroupMap(ex, db), (ItemIdMap{{7, caps}}));
    });
}

TEST(ItemGroups, AnUnreadableValueReadsEmptyAndTheNextChangeReplacesIt)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    testsupport::FakeClock clock;
    t.sync([&](sql::Executor &ex) {
        // One entry without an id makes the whole list unreadable, so the good entry before it is
        // not returned either.
        saveSetting(ex, db, "item_groups_json", R"([{"id":"1","name":"Good"},{"name":"No id"}])");
        // Valid JSON, but an array where the map needs an object.
        saveSetting(ex, db, "item_group_map_json", "[1,2]");
        EXPECT_TRUE(loadItemGroups(ex, db).empty());
        EXPECT_TRUE(loadItemGroupMap(ex, db).isEmpty());
        // Taking out an item that has no entry writes nothing.
        clearItemGroupFor(ex, db, 1);
        EXPECT_EQ(_setting(ex, db, "item_group_map_json"), "[1,2]");
        const QString id = upsertItemGroup(ex, db, clock, std::nullopt, "Fresh");
        // The new list holds just the new group; nothing is salvaged from the unreadable text, not
        // even "Good".
        EXPECT_EQ(loadItemGroups(ex, db), (std::vector<ItemGroup>{{id, "Fresh"}}));
        setItemGroup(ex, db, 1, id);
        EXPECT_EQ(loadItemGroupMap(ex, db), (ItemIdMap{{1, id}}));
    });
}

// Codes are trimmed and upper-cased when stored, and the code looked up is treated the same way,
// so case and surrounding whitespace do not matter.
TEST(ItemBarcodes, StoredNormalisedAndFoundInStoredOrder)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        setItemBarcode(ex, db, 4, QString("  abc-12 "));
        EXPECT_EQ(_setting(ex, db, "item_barcode_map_json"), R"({"4":"ABC-12"})");
        EXPECT_EQ(barcodeOwner(ex, db, "abc-12"), 4);
        EXPECT_EQ(barcodeOwner(ex, db, " ABC-12\t"), 4);
        EXPECT_EQ(barcodeOwner(ex, db, "ABC-13"), std::nullopt);
        // A blank code has no owner, so an empty scan cannot match an item.
        EXPECT_EQ(barcodeOwner(ex, db, "  "), std::nullopt);

        // Two items holding one code by other means: the first stored wins.
        saveSetting(ex, db, "item_barcode_map_json", R"({"9":"X1","2":"X1","x":"X1"})");
        // Item 9 wins over item 2 because its entry comes first in the text, not because of its
        // number.
        EXPECT_EQ(barcodeOwner(ex, db, "x1"), 9);

        setItemBarcode(ex, db, 9, QString("   "));
        // A blank barcode removes the item's entry, which lets the next holder of the same code be
        // found.
        EXPECT_EQ(barcodeOwner(ex, db, "X1"), 2);
        setItemBarcode(ex, db, 2, std::nullopt);
        EXPECT_EQ(barcodeOwner(ex, db, "X1"), std::nullopt);
        // The entry whose key "x" is not a number has gone as well: it did not survive the map
        // being read and written back.
        EXPECT_EQ(_setting(ex, db, "item_barcode_map_json"), "{}");
    });
}

// Each watcher delivers the current value first and then a new one after writes that change it.
TEST(ItemBarcodes, TheWatchedValuesFollowWrites)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    testsupport::FakeClock clock;
    QObject context;
    std::vector<ItemIdMap> barcodes, groupMaps;
    std::vector<std::vector<ItemGroup>> groups;
    auto h1 = watchItemBarcodes(db, &context, [&](const ItemIdMap &m) { barcodes.push_back(m); });
    auto h2 = watchItemGroupMap(db, &context, [&](const ItemIdMap &m) { groupMaps.push_back(m); });
    auto h3 = watchItemGroups(db, &context, [&](const std::vector<ItemGroup> &g) { groups.push_back(g); });
    // The first deliveries must have arrived before back() is used, since calling it on an empty
    // vector is undefined.
    ASSERT_TRUE(testsupport::waitUntil([&] { return barcodes.size() == 1 && groupMaps.size() == 1 && groups.size() == 1; }));
    EXPECT_TRUE(barcodes.back().isEmpty());

    // Each write is awaited before the next one; the group's id is needed for the map entry that
    // follows.
    testsupport::awaitFuture(setItemBarcode(db, 3, QString("k1")));
    const QString id = testsupport::awaitFuture(upsertItemGroup(db, clock, std::nullopt, "Caps"));
    testsupport::awaitFuture(setItemGroup(db, 3, id));
    // Waits for the latest values rather than a number of deliveries, so extra or merged
    // notifications do not break the test.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return barcodes.back() == ItemIdMap{{3, "K1"}} && groups.back().size() == 1 &&
               groupMaps.back() == ItemIdMap{{3, id}};
    }));
    EXPECT_EQ(testsupport::awaitFuture(barcodeOwner(db, "K1")), 3);
}

// A refusal comes back as a message for the user, and nullopt means the item was deleted.
TEST(DeleteItem, RefusedWhileAnyLineNamesItAndClearsItsEntriesOtherwise)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    testsupport::FakeClock clock;
    t.sync([&](sql::Executor &ex) {
        const int64_t kurta = db.items().insert(ex, ItemsChanges::insert("Kurta"));
        const int64_t cap = db.items().insert(ex, ItemsChanges::insert("Cap"));
        const QString group = upsertItemGroup(ex, db, clock, std::nullopt, "Wear");
        // Both items get a group and a barcode, so the deletion of one can be seen to leave the
        // other's entries alone.
        for (const int64_t item : {kurta, cap}) {
            setItemGroup(ex, db, item, group);
            setItemBarcode(ex, db, item, QString("B%1").arg(item));
        }
        // Its only line is on a cancelled quotation: still refused, and the maps stay.
        const int64_t quote = db.vouchers().insert(
            ex, VouchersChanges::insert("quotation", 1, QDateTime::currentDateTime(), 0, {.status = QString("cancelled")}));
        db.voucherLines().insert(ex, VoucherLinesChanges::insert(quote, kurta, 1, 1, 1, 1));
        db.voucherLines().insert(ex, VoucherLinesChanges::insert(quote, kurta, 2, 1, 2, 2));
        EXPECT_EQ(deleteItem(ex, db, kurta),
                  QString("Kurta appears on 2 bill(s), so it cannot be deleted — those invoices would stop reading "
                          "correctly. Edit it instead, or set its stock to zero if you have stopped selling it."));
        EXPECT_TRUE(db.items().byId(ex, kurta).has_value());
        EXPECT_EQ(loadItemGroupMap(ex, db).size(), 2u);

        // Its colours, sizes and variants go with it; its group and barcode entries are cleared.
        setItemSizes(ex, db, cap, {"Free"});
        setItemColors(ex, db, cap, {"Red"});
        findOrCreateItemVariant(ex, db, cap, QString("Red"), QString("Free"));
        EXPECT_EQ(deleteItem(ex, db, cap), std::nullopt);
        EXPECT_FALSE(db.items().byId(ex, cap).has_value());
        EXPECT_TRUE(itemSizesFor(ex, db, cap).empty());
        EXPECT_TRUE(itemColorsFor(ex, db, cap).empty());
        EXPECT_TRUE(itemVariantsFor(ex, db, cap).empty());
        EXPECT_EQ(loadItemGroupMap(ex, db), (ItemIdMap{{kurta, group}}));
        EXPECT_EQ(loadItemBarcodes(ex, db), (ItemIdMap{{kurta, QString("B%1").arg(kurta)}}));

        // Deleting the same id again is answered with a message, not an exception.
        EXPECT_EQ(deleteItem(ex, db, cap), QString("That item no longer exists"));
    });
}

// A use in a recipe is not turned into a message: the database's own error reaches the caller.
TEST(DeleteItem, ARecipesItemFailsWithTheDatabaseErrorAndChangesNothing)
{
    TempDatabase t;
    const AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        const int64_t dye = db.items().insert(ex, ItemsChanges::insert("Dye"));
        db.billOfMaterials().insert(ex, BillOfMaterialsChanges::insert("Dyeing", dye));
        setItemBarcode(ex, db, dye, QString("DYE"));
        setItemSizes(ex, db, dye, {"1 kg"});
        // The exception is caught inside the sync callback, so the reads after it see what
        // deleteItem itself left behind, without help from an outer rollback.
        EXPECT_THROW(deleteItem(ex, db, dye), sql::SqlError);
        EXPECT_TRUE(db.items().byId(ex, dye).has_value());
        EXPECT_EQ(itemSizesFor(ex, db, dye).size(), 1u);
        EXPECT_EQ(loadItemBarcodes(ex, db), (ItemIdMap{{dye, "DYE"}}));
    });
}

} // namespace item_store_test
