/*
 * Declares the production line table type, handing the shared description to the generic base
 * class.
 */
#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class ProductionLinesTable : public sql::Table<ProductionLine, ProductionLinesChanges>
{
public:
    explicit ProductionLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ProductionLine, ProductionLinesChanges> &description();
};
