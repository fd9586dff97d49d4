/*
 * Declares the typed table for bank rules, sharing one column spec among its instances.
 */
#pragma once

#include "core/bank/records.h"
#include "data/sql/table.h"

class BankRulesTable : public sql::Table<BankRule, BankRulesChanges>
{
public:
    explicit BankRulesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BankRule, BankRulesChanges> &description();
};
