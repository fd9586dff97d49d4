/*
 * Maps the account_groups table to AccountGroup and its changes type. The column spec is built on
 * the first call of description(); the constructor hands it to the base table, and the record's
 * text, hash and changes are worked out from the same spec, so they know only the fields
 * registered there.
 */
#include "data/tables/account_groups_table.h"

using sql::OnDelete;

const sql::TableSpec<AccountGroup, AccountGroupsChanges> &AccountGroupsTable::description()
{
    static const auto spec = [] {
        using R = AccountGroup;
        using C = AccountGroupsChanges;
        sql::TableSpec<R, C> t("account_groups", "AccountGroup", "AccountGroupsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::name, &C::name, "name").lengthBetween(1, 80);
        t.col(&R::type, &C::type, "type");
        // Groups form a tree within this one table. With restrict, a group that still has child
        // groups cannot be deleted; the children must be moved or removed first.
        t.col(&R::parentId, &C::parentId, "parent_id").refersTo("account_groups", OnDelete::restrict);
        t.col(&R::sortOrder, &C::sortOrder, "sort_order").defaultInt(100);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

AccountGroupsTable::AccountGroupsTable(const void *database, std::string alias)
    : sql::Table<AccountGroup, AccountGroupsChanges>(description(), database, std::move(alias))
{
}

std::string AccountGroup::toString() const { return AccountGroupsTable::description().recordText(*this); }
size_t AccountGroup::hash() const { return AccountGroupsTable::description().recordHash(*this); }
AccountGroupsChanges AccountGroup::toChanges() const
{
    return AccountGroupsTable::description().toChanges(*this);
}
std::string AccountGroupsChanges::toString() const { return AccountGroupsTable::description().changesText(*this); }
