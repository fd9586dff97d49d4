/*
 * Declares the table type for AppUser rows, described by one static spec.
 */
#pragma once

#include "core/auth/records.h"
#include "data/sql/table.h"

class UsersTable : public sql::Table<AppUser, UsersChanges>
{
public:
    explicit UsersTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AppUser, UsersChanges> &description();
};
