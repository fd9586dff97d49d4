/*
 * Declares the table type for job work returns, taking its column mapping from the static
 * description.
 */
#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class JobWorkReturnsTable : public sql::Table<JobWorkReturn, JobWorkReturnsChanges>
{
public:
    explicit JobWorkReturnsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkReturn, JobWorkReturnsChanges> &description();
};
