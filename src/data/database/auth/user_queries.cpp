/*
 * Reads and writes the login rows through the users table description, as thin functions over the
 * executor. Partial updates go through a changes object in which only the assigned fields reach
 * the row. The watcher reruns the same list query that direct callers use, and the owner repair
 * builds on the count and owner look-ups.
 */
#include "data/database/auth/user_queries_worker.h"

#include "core/auth/password.h"
#include "data/database/store/app_database.h"

int64_t userCount(sql::Executor &ex, const AppDatabase &)
{
    const sql::SqlValue n = ex.scalar("SELECT COUNT(*) FROM \"users\"");
    return sql::isNull(n) ? 0 : std::get<int64_t>(n);
}

std::optional<AppUser> findUserByName(sql::Executor &ex, const AppDatabase &db, const QString &username)
{
    // Stored names are already normalised, so the typed name must be too, or an exact comparison
    // would miss it.
    return db.users().selectOne(ex, "WHERE \"username\" = ?", {auth::normalizeUsername(username)});
}

std::optional<AppUser> userById(sql::Executor &ex, const AppDatabase &db, int64_t id)
{
    return db.users().byId(ex, id);
}

void touchLastLogin(sql::Executor &ex, const AppDatabase &db, int64_t userId, const QDateTime &now)
{
    UsersChanges changes;
    changes.lastLoginAt = std::optional<QDateTime>(now);
    db.users().updateById(ex, changes, userId);
}

int64_t insertUser(sql::Executor &ex, const AppDatabase &db, const UsersChanges &row)
{
    return db.users().insert(ex, row);
}

void updateUser(sql::Executor &ex, const AppDatabase &db, int64_t userId, const UsersChanges &changes)
{
    db.users().updateById(ex, changes, userId);
}

void removeUser(sql::Executor &ex, const AppDatabase &db, int64_t userId)
{
    db.users().deleteWhere(ex, "\"id\" = ?", {userId});
}

std::vector<AppUser> allUsers(sql::Executor &ex, const AppDatabase &db)
{
    return db.users().select(ex, "ORDER BY \"role\" ASC, \"username\" ASC");
}

std::vector<AppUser> ownerUsers(sql::Executor &ex, const AppDatabase &db)
{
    return db.users().select(ex, "WHERE \"role\" = 'owner' ORDER BY \"id\" ASC");
}

sql::WatchHandle watchUsers(AppDatabase &db, QObject *context,
                            std::function<void(const std::vector<AppUser> &)> onUsers,
                            std::function<void(std::exception_ptr)> onError)
{
    // The reader runs again after later writes, so it keeps a pointer to the database, which must
    // outlive the watch.
    const AppDatabase *source = &db;
    return db.watch<std::vector<AppUser>>(
        context, [source](sql::Executor &ex) { return allUsers(ex, *source); }, std::move(onUsers), std::move(onError));
}

std::optional<QString> restoreMissingOwner(sql::Executor &ex, const AppDatabase &db)
{
    // Disabled owners count as owners here, so a company whose only owner is disabled is left
    // alone.
    if (userCount(ex, db) == 0 || !ownerUsers(ex, db).empty())
        return std::nullopt;
    // The lowest id is taken as the oldest login: with ids 3, 5 and 8 and no owner, login 3 is
    // promoted.
    const std::vector<AppUser> oldest = db.users().select(ex, "ORDER BY \"id\" ASC LIMIT 1");
    if (oldest.empty())
        return std::nullopt;
    UsersChanges changes;
    changes.role = QStringLiteral("owner");
    // Activated along with the role, since a disabled login may be the one promoted.
    changes.active = true;
    db.users().updateById(ex, changes, oldest.front().id);
    return oldest.front().username;
}
