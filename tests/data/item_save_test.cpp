/*
 * Tests saving an item with its group, barcode, colour and size lists and variant openings as one
 * step that either happens whole or leaves nothing behind. The tests build a request, pass it to
 * saveItem and read the tables and settings back through the same executor. The request from
 * _shirt is the common start, and the tests change single fields of it to reach an edit, a barcode
 * clash or a failure.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/database/items/item_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <map>

namespace item_save_test {

using testsupport::TempDatabase;

namespace {

// The values are chosen to catch loose handling: the barcode has spaces and a small letter, "Red"
// and "red" differ only in case and must stay two colours, and one opening is 0, which must still
// produce a variant.
ItemSaveRequest _shirt()
{
    ItemSaveRequest r;
    r.row = ItemsChanges::insert("Shirt", {.unit = QString("PCS"), .gstRate = 5.0, .hasVariants = true});
    r.groupId = "g1";
    r.barcode = " i000042 ";
    r.writeVariants = true;
    r.colours = {"Red", "red"};
    r.sizes = {"M", "L"};
    r.openings = {{"Red", "M", 1500}, {"Red", "L", 2}, {"red", "M", 0}, {"red", "L", 7}};
    return r;
}

// A missing colour or size is shown as "-", so a variant without one would appear as an extra key
// and break the comparison with the expected map.
std::map<std::pair<QString, QString>, double> _openings(sql::Executor &ex, const AppDatabase &db, int64_t item)
{
    std::map<std::pair<QString, QString>, double> out;
    for (const ItemVariant &v : itemVariantsFor(ex, db, item))
        out[{v.color.value_or("-"), v.size.value_or("-")}] = v.openingStock;
    return out;
}

// Takes rows of different types, such as colours, sizes and items, as long as they have a name;
// the order of the rows is kept, so the tests check it as well.
QStringList _names(const auto &rows)
{
    QStringList out;
    for (const auto &row : rows)
        out << row.name;
    return out;
}

// The table name is joined into the SQL because SQLite cannot bind a name as a parameter; callers
// pass fixed literals.
int64_t _count(sql::Executor &ex, const char *table)
{
    return std::get<int64_t>(ex.scalar(std::string("SELECT COUNT(*) FROM ") + table));
}

} // namespace

TEST(ItemSave, WritesTheRowGroupBarcodeListsAndOpeningsAndReadsTheRowBack)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        const ItemSaveResult saved = saveItem(ex, t.db(), _shirt());
        ASSERT_TRUE(saved.item);
        EXPECT_FALSE(saved.barcodeHolder);
        const int64_t id = saved.item->id;
        EXPECT_EQ(saved.item->name, "Shirt");
        EXPECT_TRUE(saved.item->hasVariants);
        EXPECT_EQ(loadItemGroupMap(ex, t.db()).value(id), "g1");
        // The barcode typed as " i000042 " is stored without its spaces and in capitals.
        EXPECT_EQ(loadItemBarcodes(ex, t.db()).value(id), "I000042");
        EXPECT_EQ(_names(itemColorsFor(ex, t.db(), id)), QStringList({"Red", "red"}));
        EXPECT_EQ(_names(itemSizesFor(ex, t.db(), id)), QStringList({"M", "L"}));
        const std::map<std::pair<QString, QString>, double> expected{
            {{"Red", "M"}, 1500}, {{"Red", "L"}, 2}, {{"red", "M"}, 0}, {{"red", "L"}, 7}};
        EXPECT_EQ(_openings(ex, t.db(), id), expected);

        // Saved again after sales, with Red taken off the list: every opening and every variant stays.
        const int64_t sale =
            t.db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, QDateTime(QDate(2025, 5, 1), QTime()), 0));
        // The item now has a sale, so a variant dropped by the second save would be missing from
        // stock that has already moved.
        t.db().voucherLines().insert(ex, VoucherLinesChanges::insert(sale, id, 3, 1, 3, 3));
        ItemSaveRequest again = _shirt();
        again.id = id;
        again.row.name = QString("Shirt (cotton)");
        again.colours = {"red"};
        // The request leaves out the two Red openings. The expected map still holds 1500 and 2 for
        // them, so a missing entry means unchanged, not zero.
        again.openings = {{"red", "M", 0}, {"red", "L", 7}};
        ASSERT_TRUE(saveItem(ex, t.db(), again).item);
        EXPECT_EQ(_openings(ex, t.db(), id), expected);
        EXPECT_EQ(_names(itemColorsFor(ex, t.db(), id)), QStringList({"red"}));
        EXPECT_EQ(t.db().items().byId(ex, id)->name, "Shirt (cotton)");
        // Its own barcode, typed in another case, is no clash.
        again.barcode = "I000042";
        EXPECT_TRUE(saveItem(ex, t.db(), again).item);

        // Without the variant switch the stored lists stay as they are.
        ItemSaveRequest plain = again;
        // The colours are emptied as well, so the list could only survive if writeVariants being
        // off keeps it from being written.
        plain.writeVariants = false;
        plain.colours.clear();
        ASSERT_TRUE(saveItem(ex, t.db(), plain).item);
        EXPECT_EQ(_names(itemColorsFor(ex, t.db(), id)), QStringList({"red"}));
    });
}

TEST(ItemSave, ABarcodeHeldByAnotherItemWritesNothing)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        saveItem(ex, t.db(), {.row = ItemsChanges::insert("Rice"), .barcode = "RICE-1"});
        // The stored barcode text is remembered so that the refused save can be compared with it
        // character by character.
        const QString barcodesBefore = readSetting(ex, t.db(), kItemBarcodeMapKey).value_or("");

        // New or edited, in any letter case.
        ItemSaveRequest other = _shirt();
        other.barcode = " rice-1";
        ItemSaveResult result = saveItem(ex, t.db(), other);
        EXPECT_FALSE(result.item);
        EXPECT_EQ(result.barcodeHolder, "Rice");
        EXPECT_EQ(_count(ex, "items"), 1);
        EXPECT_EQ(_count(ex, "item_variants"), 0);
        // Rice was saved without a group and the refused request carries "g1", so a group setting
        // found here could only come from the refused save.
        EXPECT_FALSE(readSetting(ex, t.db(), kItemGroupMapKey));
        EXPECT_EQ(readSetting(ex, t.db(), kItemBarcodeMapKey).value_or(""), barcodesBefore);

        // A holder whose row is gone is "another item".
        setItemBarcode(ex, t.db(), 999, QString("GONE"));
        other.barcode = "gone";
        result = saveItem(ex, t.db(), other);
        EXPECT_EQ(result.barcodeHolder, "another item");
        EXPECT_EQ(_count(ex, "items"), 1);
    });
}

// The exceptions are caught inside the callback and the tables are read straight afterwards, so
// saveItem itself must have undone its writes by the time it throws.
TEST(ItemSave, AFailurePartWayLeavesNoHalfSavedItem)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        // A size longer than the table allows is refused after the row, group and barcode were written.
        ItemSaveRequest broken = _shirt();
        // The first size is valid and only the second, with 31 characters, is refused, so the
        // failure comes in the middle of the list.
        broken.sizes = {"M", QString(31, 'X')};
        EXPECT_THROW(saveItem(ex, t.db(), broken), ItemOptionListError);
        for (const char *table : {"items", "item_colors", "item_sizes", "item_variants"})
            EXPECT_EQ(_count(ex, table), 0) << table;
        EXPECT_FALSE(readSetting(ex, t.db(), kItemGroupMapKey));
        EXPECT_FALSE(readSetting(ex, t.db(), kItemBarcodeMapKey));

        // Editing an item another window deleted fails whole too.
        ItemSaveRequest gone = _shirt();
        gone.id = 77;
        EXPECT_THROW(saveItem(ex, t.db(), gone), NoSuchItemError);
        EXPECT_FALSE(readSetting(ex, t.db(), kItemGroupMapKey));
    });
}

// The items are added out of order, with Zebra tee before Kurta, so the expected lists also show
// that the result is sorted by name. Apple has no variants and stays out; nullopt, as for a new
// item, excludes none.
TEST(ItemSave, VariantItemsToCopyFromLeaveOutTheOneEdited)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        const auto add = [&](const char *name, bool variants) {
            return t.db().items().insert(ex, ItemsChanges::insert(name, {.hasVariants = variants}));
        };
        const int64_t zebra = add("Zebra tee", true);
        add("Apple", false);
        const int64_t kurta = add("Kurta", true);
        EXPECT_EQ(_names(variantItems(ex, t.db(), std::nullopt)), QStringList({"Kurta", "Zebra tee"}));
        EXPECT_EQ(_names(variantItems(ex, t.db(), kurta)), QStringList({"Zebra tee"}));
        EXPECT_EQ(_names(variantItems(ex, t.db(), zebra)), QStringList({"Kurta"}));
    });
}

} // namespace item_save_test
