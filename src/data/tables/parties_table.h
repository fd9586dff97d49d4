/*
 * Declares the table type for parties, backed by one static column description.
 */
#pragma once

#include "core/parties/records.h"
#include "data/sql/table.h"

class PartiesTable : public sql::Table<Party, PartiesChanges>
{
public:
    explicit PartiesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Party, PartiesChanges> &description();
};
