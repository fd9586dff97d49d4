/*
 * Connects JobWorkChallan and its change set to the generic table, using one shared static
 * description.
 */
#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class JobWorkChallansTable : public sql::Table<JobWorkChallan, JobWorkChallansChanges>
{
public:
    explicit JobWorkChallansTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkChallan, JobWorkChallansChanges> &description();
};
