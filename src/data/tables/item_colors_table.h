#pragma once

#include "core/items/records.h"
#include "data/sql/table.h"

class ItemColorsTable : public sql::Table<ItemColour, ItemColorsChanges>
{
public:
    explicit ItemColorsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ItemColour, ItemColorsChanges> &description();
};
