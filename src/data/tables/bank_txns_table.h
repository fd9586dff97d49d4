/*
 * Declares the typed table for bank transactions, described by a single static column spec.
 */
#pragma once

#include "core/bank/records.h"
#include "data/sql/table.h"

class BankTxnsTable : public sql::Table<BankTxn, BankTxnsChanges>
{
public:
    explicit BankTxnsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BankTxn, BankTxnsChanges> &description();
};
