/*
 * Declares the typed table for the heads of bills of materials; lines and outputs have their own
 * tables.
 */
#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class BillOfMaterialsTable : public sql::Table<BillOfMaterial, BillOfMaterialsChanges>
{
public:
    explicit BillOfMaterialsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BillOfMaterial, BillOfMaterialsChanges> &description();
};
