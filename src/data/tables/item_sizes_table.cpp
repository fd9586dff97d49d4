#include "data/tables/item_sizes_table.h"

using sql::OnDelete;

const sql::TableSpec<ItemSize, ItemSizesChanges> &ItemSizesTable::description()
{
    static const auto spec = [] {
        using R = ItemSize;
        using C = ItemSizesChanges;
        sql::TableSpec<R, C> t("item_sizes", "ItemSize", "ItemSizesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::itemId, &C::itemId, "item_id").refersTo("items", OnDelete::cascade);
        t.col(&R::name, &C::name, "name").lengthBetween(1, 30);
        t.col(&R::sortOrder, &C::sortOrder, "sort_order").defaultInt(0);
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
