#pragma once

#include "data/database/auth/user_queries.h"

#include "data/sql/watch_hub.h"
#include "data/tables/users_table.h"

// The executor forms of user_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

int64_t userCount(sql::Executor &ex, const AppDatabase &db);
std::optional<AppUser> findUserByName(sql::Executor &ex, const AppDatabase &db, const QString &username);
std::optional<AppUser> userById(sql::Executor &ex, const AppDatabase &db, int64_t id);
void touchLastLogin(sql::Executor &ex, const AppDatabase &db, int64_t userId, const QDateTime &now);
// Writes a new login as given (the caller has normalised and checked it) and returns its id.
int64_t insertUser(sql::Executor &ex, const AppDatabase &db, const UsersChanges &row);
// Writes the fields set in `changes` to one login; an id no row has changes nothing.
void updateUser(sql::Executor &ex, const AppDatabase &db, int64_t userId, const UsersChanges &changes);
void removeUser(sql::Executor &ex, const AppDatabase &db, int64_t userId);
// Ordered by the stored role name, then by user ID (so cashiers, owners, viewers).
std::vector<AppUser> allUsers(sql::Executor &ex, const AppDatabase &db);
// Rows whose stored role is "owner", disabled ones included, in order of id.
std::vector<AppUser> ownerUsers(sql::Executor &ex, const AppDatabase &db);

// Makes the oldest login an active owner when users exist but none has the role "owner" (a company damaged
// by hand or by an old version). Returns the user ID it promoted, or none when nothing needed doing.
std::optional<QString> restoreMissingOwner(sql::Executor &ex, const AppDatabase &db);
