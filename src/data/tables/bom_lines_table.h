#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

// The columns of a bill of materials' lines, which its outputs have too: an item and its quantity in one bill.
template <class R, class C> void addBomItemColumns(sql::TableSpec<R, C> &t)
{
    t.col(&R::id, &C::id, "id").autoIncrementKey();
    t.col(&R::bomId, &C::bomId, "bom_id").refersTo("bill_of_materials", sql::OnDelete::cascade);
    t.col(&R::itemId, &C::itemId, "item_id").refersTo("items");
    t.col(&R::qty, &C::qty, "qty");
}

class BomLinesTable : public sql::Table<BomLine, BomLinesChanges>
{
public:
    explicit BomLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BomLine, BomLinesChanges> &description();
};
