/*
 * Declares the typed table for account groups; its column spec can be read without a table object.
 */
#pragma once

#include "core/accounting/records.h"
#include "data/sql/table.h"

class AccountGroupsTable : public sql::Table<AccountGroup, AccountGroupsChanges>
{
public:
    explicit AccountGroupsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AccountGroup, AccountGroupsChanges> &description();
};
