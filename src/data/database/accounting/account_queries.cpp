/*
 * Reads and edits the chart of accounts: the groups, their paths and the accounts in them. The
 * work is done by functions that take an sql::Executor; overloads of the same names pass them to
 * db.run and return a QFuture, and the watch functions pass a query to db.watch. An account row
 * holds its group's path as text, so renaming a group or saving an account with a group writes
 * that text again. Changes to accounts also drop the account cache.
 */
#include "data/database/accounting/account_queries_worker.h"

#include "core/accounting/system_keys.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/sql_value.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace {

// Becomes part of the text stored in accounts.group_name, so rows already written keep the old
// separator until their group is synced again.
const QString kPathSeparator = QStringLiteral(" — ");

} // namespace

std::vector<AccountGroup> accountGroupsOfType(sql::Executor &ex, const AppDatabase &db, AccountType type)
{
    return db.accountGroups().select(ex, "WHERE \"type\" = ? ORDER BY \"sort_order\", \"name\", \"id\"",
                                     {accountTypeName(type)});
}

std::vector<AccountGroup> allAccountGroups(sql::Executor &ex, const AppDatabase &db)
{
    return db.accountGroups().select(ex, "ORDER BY \"sort_order\", \"id\"");
}

// Climbs from the group through parentId and prepends each name, so the outermost group comes
// first: Petty under Cash under Assets gives "Assets — Cash — Petty". An unknown id gives an empty
// text, and a chain longer than the level limit loses its outermost names.
QString groupPath(sql::Executor &ex, const AppDatabase &db, int64_t groupId)
{
    QStringList names;
    std::unordered_set<int64_t> seen;
    std::optional<int64_t> current = groupId;
    for (int level = 0; level < kMaxGroupPathLevels && current; ++level) {
        // A parent chain that loops back on itself ends here instead of repeating names.
        if (!seen.insert(*current).second)
            break;
        const auto group = db.accountGroups().byId(ex, *current);
        if (!group)
            break;
        names.prepend(group->name);
        current = group->parentId;
    }
    return names.join(kPathSeparator);
}

int64_t upsertAccountGroup(sql::Executor &ex, const AppDatabase &db, const QString &name, AccountType type,
                           std::optional<int64_t> id, std::optional<int64_t> parentId)
{
    const QString trimmed = name.trimmed();
    // A new group has no accounts yet, so there are no path texts to rewrite. Only this branch
    // uses type and parentId; with an id the call is a rename.
    if (!id) {
        AccountGroupsChanges row = AccountGroupsChanges::insert(trimmed, accountTypeName(type));
        row.parentId = parentId;
        return db.accountGroups().insert(ex, row);
    }
    // The rename and the new path texts land together, so no account is left with the old path.
    return sql::transaction(ex, [&] {
        AccountGroupsChanges rename;
        rename.name = trimmed;
        db.accountGroups().updateById(ex, rename, *id);
        // Must follow the update: groupPath reads the names back from the table and would
        // otherwise build the old path.
        _resyncGroupNames(ex, db, *id);
        return *id;
    });
}

// Rewrites the stored path for the accounts of this group and of the groups below it, because a
// group's name stands in its descendants' paths too. The walk keeps its own stack instead of
// recursing.
void _resyncGroupNames(sql::Executor &ex, const AppDatabase &db, int64_t groupId)
{
    std::unordered_set<int64_t> visited;
    std::vector<int64_t> pending{groupId};
    while (!pending.empty()) {
        const int64_t id = pending.back();
        pending.pop_back();
        // A group reached a second time is skipped, so a loop among the parents cannot keep the
        // walk going.
        if (!visited.insert(id).second)
            continue;
        ex.execute("UPDATE \"accounts\" SET \"group_name\" = ? WHERE \"group_id\" = ?", {groupPath(ex, db, id), id});
        std::vector<int64_t> children;
        // The stack is popped from its back, so descending ids mean the child with the lowest id
        // is handled first.
        ex.forEachRow("SELECT \"id\" FROM \"account_groups\" WHERE \"parent_id\" = ? ORDER BY \"id\" DESC", {id},
                      [&](sql::Statement &st) { children.push_back(st.int64(0)); });
        pending.insert(pending.end(), children.begin(), children.end());
    }
}

// Sets no filter on "active", so inactive accounts are included, unlike in accountsOfType.
std::vector<Account> allAccounts(sql::Executor &ex, const AppDatabase &db)
{
    return db.accounts().select(ex, "ORDER BY \"code\"");
}

std::vector<Account> accountsOfType(sql::Executor &ex, const AppDatabase &db, AccountType type)
{
    return db.accounts().select(ex, "WHERE \"active\" = 1 AND \"type\" = ? ORDER BY \"code\"", {accountTypeName(type)});
}

std::vector<Account> otherLedgerAccounts(sql::Executor &ex, const AppDatabase &db)
{
    std::unordered_set<int64_t> money;
    for (const Account &a : moneyAccounts(ex, db))
        money.insert(a.id);
    std::vector<Account> kept;
    for (Account &a : db.accounts().select(
             ex, "WHERE \"active\" = 1 AND \"type\" NOT IN ('income', 'expense') ORDER BY \"code\"")) {
        // Debtors and creditors are recognised by system key, not by name, since system accounts
        // may be renamed.
        if (money.count(a.id) || a.systemKey == QLatin1String(SystemKey::debtors) ||
            a.systemKey == QLatin1String(SystemKey::creditors))
            continue;
        kept.push_back(std::move(a));
    }
    return kept;
}

namespace {

QString _hasEntriesText(const QString &name)
{
    return name + QStringLiteral(" already has entries against it. Mark it inactive instead so the history stays intact.");
}

} // namespace

// Tries the reasons in order: no such account, a system account, journal lines against it. An
// answer of nullopt is not the last word, as rows of other tables may still name the account;
// deleteAccount learns that from the database.
std::optional<QString> accountDeleteRefusal(sql::Executor &ex, const AppDatabase &db, int64_t accountId)
{
    const auto account = accountById(ex, db, accountId);
    if (!account)
        return QStringLiteral("Account not found");
    if (account->systemKey)
        return account->name +
               QStringLiteral(" is used by the app's own posting rules and cannot be deleted. You can rename it instead.");
    const auto lines = ex.scalar("SELECT COUNT(*) FROM \"journal_lines\" WHERE \"account_id\" = ?", {accountId});
    // COUNT(*) gives one integer row even when nothing matches, so the variant holds an int64_t.
    if (std::get<int64_t>(lines) > 0)
        return _hasEntriesText(account->name);
    return std::nullopt;
}

std::optional<QString> deleteAccount(sql::Executor &ex, AppDatabase &db, int64_t accountId)
{
    if (auto refusal = accountDeleteRefusal(ex, db, accountId))
        return refusal;
    try {
        // Vouchers, split payments and bank rows that name the account keep it: the database refuses the delete
        // and the savepoint leaves everything as it was.
        sql::transaction(ex, [&] { db.accounts().deleteWhere(ex, "\"id\" = ?", {accountId}); });
    } catch (const sql::SqlError &e) {
        // Only a foreign key refusal is turned into a sentence; any other SQL error goes on to the
        // caller.
        if (e.code() != SQLITE_CONSTRAINT_FOREIGNKEY)
            throw;
        const auto account = accountById(ex, db, accountId);
        return _hasEntriesText(account ? account->name : QString());
    }
    // Reached only when the delete went through; a refusal has changed nothing, so the cache may
    // stay.
    _invalidateAccountCache(db);
    return std::nullopt;
}

int64_t upsertAccount(sql::Executor &ex, AppDatabase &db, AccountsChanges changes, std::optional<int64_t> id)
{
    // The row, its path text and its opening share one transaction, so an exception while posting
    // the opening undoes the saved account as well.
    return sql::transaction(ex, [&] {
        // A given group sets the path text, whatever groupName the caller passed. When groupId is
        // absent or given as none, groupName stays as it came.
        if (changes.groupId.present() && changes.groupId.value())
            changes.groupName = std::optional<QString>(groupPath(ex, db, *changes.groupId.value()));
        int64_t savedId = 0;
        if (id) {
            db.accounts().updateById(ex, changes, *id);
            savedId = *id;
        } else {
            savedId = db.accounts().insert(ex, changes);
        }
        // Dropped before the opening is posted, so that the posting reads the chart with the row
        // just written.
        _invalidateAccountCache(db);
        postAccountOpening(ex, db, savedId);
        // Posting the opening reads the system accounts again; drop what it cached inside this transaction
        // too, so the next reader loads the committed chart.
        _invalidateAccountCache(db);
        return savedId;
    });
}

bool isDuplicateCode(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const sql::SqlError &e) {
        // Both tests are needed: the extended code says that some unique index was hit, and
        // SQLite's message names the column, as in "UNIQUE constraint failed: accounts.code". A
        // null pointer or any other exception gives false.
        return e.code() == SQLITE_CONSTRAINT_UNIQUE && QString::fromStdString(e.what()).contains(QLatin1String("code"));
    } catch (...) {
    }
    return false;
}

QFuture<std::vector<AccountGroup>> accountGroupsOfType(AppDatabase &db, AccountType type)
{
    // The work may run after this function has returned, so these overloads capture their
    // arguments by value; db is held by reference and has to outlive the work.
    return db.run([&db, type](sql::Executor &ex) { return accountGroupsOfType(ex, db, type); });
}

QFuture<QString> groupPath(AppDatabase &db, int64_t groupId)
{
    return db.run([&db, groupId](sql::Executor &ex) { return groupPath(ex, db, groupId); });
}

QFuture<int64_t> upsertAccountGroup(AppDatabase &db, const QString &name, AccountType type, std::optional<int64_t> id,
                                    std::optional<int64_t> parentId)
{
    return db.run(
        [&db, name, type, id, parentId](sql::Executor &ex) { return upsertAccountGroup(ex, db, name, type, id, parentId); });
}

QFuture<std::vector<Account>> accountsOfType(AppDatabase &db, AccountType type)
{
    return db.run([&db, type](sql::Executor &ex) { return accountsOfType(ex, db, type); });
}

QFuture<std::vector<Account>> otherLedgerAccounts(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return otherLedgerAccounts(ex, db); });
}

QFuture<std::optional<QString>> accountDeleteRefusal(AppDatabase &db, int64_t accountId)
{
    return db.run([&db, accountId](sql::Executor &ex) { return accountDeleteRefusal(ex, db, accountId); });
}

QFuture<std::optional<QString>> deleteAccount(AppDatabase &db, int64_t accountId)
{
    return db.run([&db, accountId](sql::Executor &ex) { return deleteAccount(ex, db, accountId); });
}

QFuture<Account> upsertAccount(AppDatabase &db, AccountsChanges changes, std::optional<int64_t> id)
{
    return db.run([&db, changes = std::move(changes), id](sql::Executor &ex) {
        const int64_t savedId = upsertAccount(ex, db, changes, id);
        // Read back from the table because the change set may hold only some of the columns, while
        // the caller is promised the whole row.
        const auto saved = accountById(ex, db, savedId);
        if (!saved)
            throw std::runtime_error("The account was not found after saving.");
        return *saved;
    });
}

sql::WatchHandle watchAccountGroups(AppDatabase &db, QObject *context,
                                    std::function<void(const std::vector<AccountGroup> &)> onGroups,
                                    std::function<void(std::exception_ptr)> onError)
{
    // The query holds db by reference and can run again after this call, so db has to outlive the
    // watch.
    return db.watch<std::vector<AccountGroup>>(
        context, [&db](sql::Executor &ex) { return allAccountGroups(ex, db); }, std::move(onGroups),
        std::move(onError));
}

sql::WatchHandle watchMoneyAccounts(AppDatabase &db, QObject *context,
                                    std::function<void(const std::vector<Account> &)> onAccounts,
                                    std::function<void(std::exception_ptr)> onError)
{
    // The lambda copies this pointer, not the database, so the same lifetime rule holds.
    const AppDatabase *source = &db;
    return db.watch<std::vector<Account>>(
        context, [source](sql::Executor &ex) { return moneyAccounts(ex, *source); }, std::move(onAccounts),
        std::move(onError));
}

sql::WatchHandle watchAccounts(AppDatabase &db, QObject *context,
                               std::function<void(const std::vector<Account> &)> onAccounts,
                               std::function<void(std::exception_ptr)> onError)
{
    return db.watch<std::vector<Account>>(
        context, [&db](sql::Executor &ex) { return allAccounts(ex, db); }, std::move(onAccounts), std::move(onError));
}
