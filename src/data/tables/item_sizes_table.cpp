/*
 * Maps the item_sizes table to ItemSize through the column template in the header of the colours
 * table, so a change to that template alters both tables.
 */
#include "data/tables/item_sizes_table.h"

#include "data/tables/item_colors_table.h"

const sql::TableSpec<ItemSize, ItemSizesChanges> &ItemSizesTable::description()
{
    static const auto spec = [] {
        using R = ItemSize;
        using C = ItemSizesChanges;
        sql::TableSpec<R, C> t("item_sizes", "ItemSize", "ItemSizesChanges");
        // A size name has 1 to 30 characters: the template sets the lower limit, this argument the
        // upper one.
        addItemOptionColumns(t, 30);
        return t;
    }();
    return spec;
}

ItemSizesTable::ItemSizesTable(const void *database, std::string alias)
    : sql::Table<ItemSize, ItemSizesChanges>(description(), database, std::move(alias))
{
}

std::string ItemSize::toString() const { return ItemSizesTable::description().recordText(*this); }
size_t ItemSize::hash() const { return ItemSizesTable::description().recordHash(*this); }
std::string ItemSizesChanges::toString() const { return ItemSizesTable::description().changesText(*this); }
