#pragma once

#include "core/items/records.h"
#include "data/sql/table.h"

// The columns of an item's colours, which its sizes have too: a name of at most `longestName` characters, in the
// item's own order.
template <class R, class C> void addItemOptionColumns(sql::TableSpec<R, C> &t, int longestName)
{
    t.col(&R::id, &C::id, "id").autoIncrementKey();
    t.col(&R::itemId, &C::itemId, "item_id").refersTo("items", sql::OnDelete::cascade);
    t.col(&R::name, &C::name, "name").lengthBetween(1, longestName);
    t.col(&R::sortOrder, &C::sortOrder, "sort_order").defaultInt(0);
}

class ItemColorsTable : public sql::Table<ItemColour, ItemColorsChanges>
{
public:
    explicit ItemColorsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ItemColour, ItemColorsChanges> &description();
};
