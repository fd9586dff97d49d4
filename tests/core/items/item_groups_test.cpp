/*
 * Checks the JSON forms of item groups and of the maps from item id to text, along with barcode
 * normalising. The two forms treat bad input differently: one malformed group empties the whole
 * list, while a map skips the bad member and keeps the rest. Both keep their order when written,
 * so the encoded text can be compared exactly.
 */
#include "core/items/item_barcodes.h"
#include "core/items/item_groups.h"

#include <gtest/gtest.h>

namespace item_groups_test {

TEST(ItemGroupsJson, WrittenCompactlyInListOrderAndReadBack)
{
    const std::vector<ItemGroup> groups{{"1733900000000001", "Shirts"}, {"1733900000000002", "Dupattas & Stoles"}};
    const QString text = encodeItemGroups(groups);
    EXPECT_EQ(text, R"([{"id":"1733900000000001","name":"Shirts"},{"id":"1733900000000002","name":"Dupattas & Stoles"}])");
    EXPECT_EQ(decodeItemGroups(text), groups);
    EXPECT_EQ(encodeItemGroups({}), "[]");
}

TEST(ItemGroupsJson, AnyMalformedShapeReadsAsNoGroupsAtAll)
{
    // Most of these are bad in one place only; the sixth text also holds a good group, which must
    // be lost as well.
    const std::optional<QString> empties[] = {
        std::nullopt,
        QString(),
        QString("   "),
        QString("not json"),
        QString(R"({"id":"1","name":"A"})"),
        QString(R"([{"id":"1","name":"Good"},{"name":"No id"}])"),
        QString(R"([{"id":1,"name":"Numeric id"}])"),
        QString(R"([{"id":"1","name":5}])"),
        QString(R"([{"id":"1","name":"A"},"text"])"),
        QString(R"([{"id":"1","name":"A"})"),
    };
    for (const auto &text : empties)
        EXPECT_TRUE(decodeItemGroups(text).empty()) << text.value_or("<none>").toStdString();

    // A null or missing name reads as an empty name; other members are ignored.
    EXPECT_EQ(decodeItemGroups(QString(R"([{"id":"7","name":null},{"id":"8","colour":"red"}])")),
              (std::vector<ItemGroup>{{"7", ""}, {"8", ""}}));
}

TEST(ItemGroupsJson, RenamingKeepsTheId)
{
    // Items refer to a group by its id, so a new name must leave it unchanged.
    const ItemGroup group{"42", "Old"};
    EXPECT_EQ(group.copyWith("New"), (ItemGroup{"42", "New"}));
}

TEST(ItemIdMapJson, MembersKeepTheOrderItemsWereFirstGiven)
{
    ItemIdMap map;
    map.set(12, "g1");
    map.set(3, "g2");
    map.set(12, "g3"); // keeps its place
    map.set(40, "g1");
    EXPECT_EQ(encodeItemGroupMap(map), R"({"12":"g3","3":"g2","40":"g1"})");
    EXPECT_EQ(decodeItemGroupMap(encodeItemGroupMap(map)), map);
    EXPECT_TRUE(map.remove(3));
    EXPECT_FALSE(map.remove(3));
    // The map now holds 12, 40 and 5 in that order; removing g1 takes out 40 and 5, hence the
    // count of 2.
    map.set(5, "g1");
    EXPECT_EQ(map.removeValue("g1"), 2u);
    EXPECT_EQ(encodeItemGroupMap(map), R"({"12":"g3"})");
    EXPECT_EQ(encodeItemGroupMap({}), "{}");
}

TEST(ItemIdMapJson, MembersThatAreNotAnItemAndATextAreSkipped)
{
    // One member whose name is not a number, one whose value is a number, one good entry.
    EXPECT_EQ(decodeItemGroupMap(QString(R"({"abc":"g1","5":7,"9":"g2"})")), (ItemIdMap{{9, "g2"}}));
    // A key must be a whole number with at most one sign: +4 reads as 4 and -2 stays negative,
    // while +-3, 1.5, 12x and the empty key are skipped.
    EXPECT_EQ(decodeItemGroupMap(QString(R"({"1.5":"a","":"b","+4":"c","-2":"d","+-3":"e","12x":"f"})")),
              (ItemIdMap{{4, "c"}, {-2, "d"}}));
    for (const char *text : {"[]", R"(["9","g"])", "not json", "", " ", "null", "17"})
        EXPECT_TRUE(decodeItemGroupMap(QString(text)).isEmpty()) << text;
    EXPECT_TRUE(decodeItemGroupMap(std::nullopt).isEmpty());
    // The barcode map is read by the same rule.
    EXPECT_EQ(decodeItemBarcodeMap(QString(R"({"abc":"X","5":7,"9":"ABC-1"})")), (ItemIdMap{{9, "ABC-1"}}));
}

TEST(Barcodes, NormalisedByTrimmingAndUpperCasing)
{
    // Only the ends are trimmed, tabs included; the dash inside stays.
    EXPECT_EQ(normalizeBarcode("  abc-12x \t"), "ABC-12X");
    EXPECT_EQ(normalizeBarcode("   "), "");
    EXPECT_EQ(normalizeBarcode("I000042"), "I000042");
}

} // namespace item_groups_test
