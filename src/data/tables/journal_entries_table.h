/*
 * Declares the journal entry table type over the generic base, with its mapping in description().
 */
#pragma once

#include "core/accounting/records.h"
#include "data/sql/table.h"

class JournalEntriesTable : public sql::Table<JournalEntry, JournalEntriesChanges>
{
public:
    explicit JournalEntriesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JournalEntry, JournalEntriesChanges> &description();
};
