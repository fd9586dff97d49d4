/*
 * Declares the table type for units, with its columns given by description().
 */
#pragma once

#include "core/items/records.h"
#include "data/sql/table.h"

class UnitsTable : public sql::Table<Unit, UnitsChanges>
{
public:
    explicit UnitsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Unit, UnitsChanges> &description();
};
