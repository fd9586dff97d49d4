/*
 * Declares the table type for return lines, whose two parent references are set in the static
 * description.
 */
#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class JobWorkReturnLinesTable : public sql::Table<JobWorkReturnLine, JobWorkReturnLinesChanges>
{
public:
    explicit JobWorkReturnLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkReturnLine, JobWorkReturnLinesChanges> &description();
};
