/*
 * Declares the table type for challan lines; the static description supplies its columns to the
 * base class.
 */
#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class JobWorkChallanLinesTable : public sql::Table<JobWorkChallanLine, JobWorkChallanLinesChanges>
{
public:
    explicit JobWorkChallanLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkChallanLine, JobWorkChallanLinesChanges> &description();
};
