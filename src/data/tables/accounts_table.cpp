/*
 * Maps the accounts table to Account and AccountsChanges, with its limits, defaults, group
 * reference and unique code. One spec serves the table object and the conversions of the record,
 * so a column is described in a single place.
 */
#include "data/tables/accounts_table.h"

using sql::OnDelete;

const sql::TableSpec<Account, AccountsChanges> &AccountsTable::description()
{
    // A function-local static is built once, on the first call, even when several threads make it
    // together, and stays until the program ends; the returned reference can therefore be kept.
    static const auto spec = [] {
        using R = Account;
        using C = AccountsChanges;
        sql::TableSpec<R, C> t("accounts", "Account", "AccountsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::code, &C::code, "code").lengthBetween(1, 12);
        t.col(&R::name, &C::name, "name").lengthBetween(1, 80);
        t.col(&R::type, &C::type, "type");
        t.col(&R::groupName, &C::groupName, "group_name");
        // Only group_id is a reference, and restrict keeps a group from being deleted while
        // accounts point to it; group_name beside it is plain text that the key does not check.
        t.col(&R::groupId, &C::groupId, "group_id").refersTo("account_groups", OnDelete::restrict);
        t.col(&R::systemKey, &C::systemKey, "system_key");
        t.col(&R::openingBalance, &C::openingBalance, "opening_balance").defaultReal(0.0);
        t.col(&R::active, &C::active, "active").defaultFlag(true);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        t.col(&R::isBankAccount, &C::isBankAccount, "is_bank_account").defaultFlag(false);
        t.col(&R::bankName, &C::bankName, "bank_name");
        t.col(&R::bankAccountNo, &C::bankAccountNo, "bank_account_no");
        t.col(&R::ifscCode, &C::ifscCode, "ifsc_code");
        // No two accounts may share a code, while names may repeat. The string has to match the
        // column name given to col above.
        t.addUniqueKey({"code"});
        return t;
    }();
    return spec;
}

AccountsTable::AccountsTable(const void *database, std::string alias)
    : sql::Table<Account, AccountsChanges>(description(), database, std::move(alias))
{
}

std::string Account::toString() const { return AccountsTable::description().recordText(*this); }
size_t Account::hash() const { return AccountsTable::description().recordHash(*this); }
AccountsChanges Account::toChanges() const { return AccountsTable::description().toChanges(*this); }
std::string AccountsChanges::toString() const { return AccountsTable::description().changesText(*this); }
