/*
 * Gives Item rows a table type whose column layout comes from the static description().
 */
#pragma once

#include "core/items/records.h"
#include "data/sql/table.h"

class ItemsTable : public sql::Table<Item, ItemsChanges>
{
public:
    explicit ItemsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Item, ItemsChanges> &description();
};
