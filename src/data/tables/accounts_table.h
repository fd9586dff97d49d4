/*
 * Declares the typed table for accounts, built over one spec shared by all its instances.
 */
#pragma once

#include "core/accounting/records.h"
#include "data/sql/table.h"

class AccountsTable : public sql::Table<Account, AccountsChanges>
{
public:
    explicit AccountsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Account, AccountsChanges> &description();
};
