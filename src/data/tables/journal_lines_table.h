/*
 * Declares the journal line table type, which passes its static description to the base.
 */
#pragma once

#include "core/accounting/records.h"
#include "data/sql/table.h"

class JournalLinesTable : public sql::Table<JournalLine, JournalLinesChanges>
{
public:
    explicit JournalLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JournalLine, JournalLinesChanges> &description();
};
