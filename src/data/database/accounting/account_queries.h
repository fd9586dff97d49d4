#pragma once

#include "core/accounting/account_type.h"
#include "core/accounting/group_tree.h"
#include "core/accounting/records.h"
#include "core/platform/watch_handle.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class QObject;

// The chart of accounts as its screens use it: account groups and their path texts, the account lists, and
// saving and deleting a ledger account.

using GroupNode = GroupNodeOf<AccountGroup>;
using FlatGroup = FlatGroupOf<AccountGroup>;

// A path shows at most this many levels: the group itself and its nearest ancestors.
inline constexpr int kMaxGroupPathLevels = 30;

// Whether a failure of upsertAccount is the unique code of another account.
bool isDuplicateCode(const std::exception_ptr &failure);

// The same operations run on the database's worker, for screens.
[[nodiscard]] QFuture<std::vector<AccountGroup>> accountGroupsOfType(AppDatabase &db, AccountType type);
[[nodiscard]] QFuture<QString> groupPath(AppDatabase &db, int64_t groupId);
[[nodiscard]] QFuture<int64_t> upsertAccountGroup(AppDatabase &db, const QString &name, AccountType type,
                                                  std::optional<int64_t> id = std::nullopt,
                                                  std::optional<int64_t> parentId = std::nullopt);
[[nodiscard]] QFuture<std::vector<Account>> accountsOfType(AppDatabase &db, AccountType type);
[[nodiscard]] QFuture<std::vector<Account>> otherLedgerAccounts(AppDatabase &db);
[[nodiscard]] QFuture<std::optional<QString>> accountDeleteRefusal(AppDatabase &db, int64_t accountId);
[[nodiscard]] QFuture<std::optional<QString>> deleteAccount(AppDatabase &db, int64_t accountId);
// Saves and reads the account back by its id.
[[nodiscard]] QFuture<Account> upsertAccount(AppDatabase &db, AccountsChanges changes,
                                             std::optional<int64_t> id = std::nullopt);

// Watched lists: delivered to `context` now and after every write through `db` that touches what they read.
sql::WatchHandle watchAccountGroups(AppDatabase &db, QObject *context,
                                    std::function<void(const std::vector<AccountGroup> &)> onGroups,
                                    std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchAccounts(AppDatabase &db, QObject *context,
                               std::function<void(const std::vector<Account> &)> onAccounts,
                               std::function<void(std::exception_ptr)> onError = {});
// The money accounts (moneyAccounts), watched.
sql::WatchHandle watchMoneyAccounts(AppDatabase &db, QObject *context,
                                    std::function<void(const std::vector<Account> &)> onAccounts,
                                    std::function<void(std::exception_ptr)> onError = {});
