/*
 * Maps the item_colors table to ItemColour, with the columns that item sizes share; a colour is
 * deleted along with its item.
 */
#include "data/tables/item_colors_table.h"

const sql::TableSpec<ItemColour, ItemColorsChanges> &ItemColorsTable::description()
{
    static const auto spec = [] {
        using R = ItemColour;
        using C = ItemColorsChanges;
        sql::TableSpec<R, C> t("item_colors", "ItemColour", "ItemColorsChanges");
        // The limit is the one thing that differs from sizes: a colour name may have 1 to 60
        // characters, a size name 30 at most.
        addItemOptionColumns(t, 60);
        return t;
    }();
    return spec;
}

ItemColorsTable::ItemColorsTable(const void *database, std::string alias)
    : sql::Table<ItemColour, ItemColorsChanges>(description(), database, std::move(alias))
{
}

std::string ItemColour::toString() const { return ItemColorsTable::description().recordText(*this); }
size_t ItemColour::hash() const { return ItemColorsTable::description().recordHash(*this); }
std::string ItemColorsChanges::toString() const { return ItemColorsTable::description().changesText(*this); }
