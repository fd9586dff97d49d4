#include "data/tables/item_colors_table.h"

using sql::OnDelete;

const sql::TableSpec<ItemColour, ItemColorsChanges> &ItemColorsTable::description()
{
    static const auto spec = [] {
        using R = ItemColour;
        using C = ItemColorsChanges;
        sql::TableSpec<R, C> t("item_colors", "ItemColour", "ItemColorsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::itemId, &C::itemId, "item_id").refersTo("items", OnDelete::cascade);
        t.col(&R::name, &C::name, "name").lengthBetween(1, 60);
        t.col(&R::sortOrder, &C::sortOrder, "sort_order").defaultInt(0);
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
