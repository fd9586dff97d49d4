/*
 * Declares the typed table for bank imports, whose spec is reached through a static method.
 */
#pragma once

#include "core/bank/records.h"
#include "data/sql/table.h"

class BankImportsTable : public sql::Table<BankImport, BankImportsChanges>
{
public:
    explicit BankImportsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BankImport, BankImportsChanges> &description();
};
