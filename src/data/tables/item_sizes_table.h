/*
 * Declares the typed table for item sizes, whose columns match those of item colours.
 */
#pragma once

#include "core/items/records.h"
#include "data/sql/table.h"

class ItemSizesTable : public sql::Table<ItemSize, ItemSizesChanges>
{
public:
    explicit ItemSizesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ItemSize, ItemSizesChanges> &description();
};
