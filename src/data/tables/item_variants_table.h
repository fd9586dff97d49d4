/*
 * Binds ItemVariant and its change set to the generic table type, with one static description
 * behind both.
 */
#pragma once

#include "core/items/records.h"
#include "data/sql/table.h"

class ItemVariantsTable : public sql::Table<ItemVariant, ItemVariantsChanges>
{
public:
    explicit ItemVariantsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ItemVariant, ItemVariantsChanges> &description();
};
