#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class BomLinesTable : public sql::Table<BomLine, BomLinesChanges>
{
public:
    explicit BomLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BomLine, BomLinesChanges> &description();
};
