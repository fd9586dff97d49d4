#pragma once

#include "data/database/auth/auth_queries.h"

#include "data/tables/users_table.h"

// The executor forms of auth_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

namespace auth {
void writeAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key, const QString &value);
std::optional<QString> readAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key);

// In one transaction: remembers `userId` until `expires`, or forgets the remembered sign-in when none.
void writeSession(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> userId, const QDateTime &expires);

// A reset request is a record only: the key is checked against the code the open screen holds.
void recordResetRequest(sql::Executor &ex, const AppDatabase &db, const QString &nonce, const QDateTime &at);
ResetState readResetState(sql::Executor &ex, const AppDatabase &db);
// In one transaction: forgets the request, re-enables the chosen login and, when `makeOwner`, makes it owner.
void completeReset(sql::Executor &ex, const AppDatabase &db, int64_t userId, bool makeOwner);
} // namespace auth
