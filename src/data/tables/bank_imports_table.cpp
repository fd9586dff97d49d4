/*
 * Maps the bank_imports table to BankImport: one row per imported statement, with its account,
 * file name, column map and dates. The transactions are kept in bank_txns, whose import_id
 * cascades, so deleting an import row deletes its transactions too.
 */
#include "data/tables/bank_imports_table.h"

using sql::OnDelete;

const sql::TableSpec<BankImport, BankImportsChanges> &BankImportsTable::description()
{
    static const auto spec = [] {
        using R = BankImport;
        using C = BankImportsChanges;
        sql::TableSpec<R, C> t("bank_imports", "BankImport", "BankImportsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // No delete action is named, so the default of refersTo applies, unlike the cascade that
        // bank_txns names for its import.
        t.col(&R::accountId, &C::accountId, "account_id").refersTo("accounts");
        t.col(&R::fileName, &C::fileName, "file_name");
        t.col(&R::columnMap, &C::columnMap, "column_map").defaultText("");
        t.col(&R::headerSignature, &C::headerSignature, "header_signature").defaultText("");
        t.col(&R::fromDate, &C::fromDate, "from_date");
        t.col(&R::toDate, &C::toDate, "to_date");
        // A stored number, not one derived from bank_txns: it stays 0 unless the writer sets it,
        // and does not follow later changes to those rows.
        t.col(&R::rowCount, &C::rowCount, "row_count").defaultInt(0);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

BankImportsTable::BankImportsTable(const void *database, std::string alias)
    : sql::Table<BankImport, BankImportsChanges>(description(), database, std::move(alias))
{
}

std::string BankImport::toString() const { return BankImportsTable::description().recordText(*this); }
size_t BankImport::hash() const { return BankImportsTable::description().recordHash(*this); }
std::string BankImportsChanges::toString() const { return BankImportsTable::description().changesText(*this); }
