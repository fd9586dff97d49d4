#pragma once

#include "data/database/accounting/account_queries.h"
#include "data/sql/watch_hub.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"

class AppDatabase;
namespace sql {
class Executor;
}

// The groups of one type, by sort order and then name (as stored text).
std::vector<AccountGroup> accountGroupsOfType(sql::Executor &ex, const AppDatabase &db, AccountType type);
// Every group of every type, by sort order.
std::vector<AccountGroup> allAccountGroups(sql::Executor &ex, const AppDatabase &db);
// The names from the group's top-level ancestor down to the group, joined by " — "; at most 30 levels, the
// upper ones left out. Empty for an id that names no group; a walk that meets a group twice stops there.
QString groupPath(sql::Executor &ex, const AppDatabase &db, int64_t groupId);
// Adds a group (no id) under `parentId` or at the top level, or renames the group `id` (its parent and type
// stay) and rewrites the path text of every account under it. The name is stored trimmed. Gives the id.
// Throws sql::InvalidDataError for a name the table refuses (empty, or longer than 80 characters).
int64_t upsertAccountGroup(sql::Executor &ex, const AppDatabase &db, const QString &name, AccountType type,
                           std::optional<int64_t> id = std::nullopt, std::optional<int64_t> parentId = std::nullopt);
// Rewrites the group text of the accounts (active or not) filed under a group and, depth first, under each of
// its sub-groups. Each group is visited once, so stored data with a cycle of parents still ends.
void _resyncGroupNames(sql::Executor &ex, const AppDatabase &db, int64_t groupId);

// Every account, active or not, by code (compared as text).
std::vector<Account> allAccounts(sql::Executor &ex, const AppDatabase &db);
// The active accounts of one type, by code.
std::vector<Account> accountsOfType(sql::Executor &ex, const AppDatabase &db, AccountType type);
// The active accounts, by code, that are neither money accounts, nor the debtors or creditors account, nor of
// type income or expense: the other ledgers a bank statement line can go to.
std::vector<Account> otherLedgerAccounts(sql::Executor &ex, const AppDatabase &db);
// Why an account may not be deleted ("Account not found", a system account, an account with journal lines),
// or none when nothing in the chart forbids it; lets a screen refuse before asking.
std::optional<QString> accountDeleteRefusal(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
// Deletes an unused account that carries no system key. Gives none on success, else the sentence that says
// why not; a refused delete changes nothing.
std::optional<QString> deleteAccount(sql::Executor &ex, AppDatabase &db, int64_t accountId);
// Inserts (no id) or updates the present columns of one account, in one transaction: the group text becomes
// the path of a group id that is set, the cached system-key map is dropped, and the opening entry is posted
// again. Gives the id. Throws sql::SqlError (a unique code already taken) or sql::InvalidDataError.
int64_t upsertAccount(sql::Executor &ex, AppDatabase &db, AccountsChanges changes,
                      std::optional<int64_t> id = std::nullopt);
