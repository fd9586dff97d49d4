/*
 * Declares the typed table for the outputs of a bill, shaped like its lines.
 */
#pragma once

#include "core/manufacturing/records.h"
#include "data/sql/table.h"

class BomOutputsTable : public sql::Table<BomOutput, BomOutputsChanges>
{
public:
    explicit BomOutputsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BomOutput, BomOutputsChanges> &description();
};
