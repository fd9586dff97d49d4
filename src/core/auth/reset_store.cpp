/*
 * Keeps the pending owner reset in the auth settings and applies its outcome to the user row. A
 * request is recorded first, readResetState then gives its time and the logins to choose from, and
 * completeReset ends it for the chosen id. The new password is not written here.
 */
#include "core/auth/reset_store.h"

#include "core/auth/auth_settings.h"
#include "core/auth/user_role.h"
#include "data/database/app_database.h"
#include "data/database/user_queries.h"

#include <algorithm>

namespace auth {

namespace {

// The text carries no zone, so it is read back as local time.
const QString kResetTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

} // namespace

void recordResetRequest(sql::Executor &ex, const AppDatabase &db, const QString &nonce, const QDateTime &at)
{
    writeAuthSetting(ex, db, kResetNonceKey, nonce);
    writeAuthSetting(ex, db, kResetAtKey, at.toString(kResetTimeFormat));
}

ResetState readResetState(sql::Executor &ex, const AppDatabase &db)
{
    ResetState state;
    const QDateTime at =
        QDateTime::fromString(readAuthSetting(ex, db, kResetAtKey).value_or(QString()), Qt::ISODateWithMs);
    if (at.isValid())
        state.requestedAt = at;
    state.candidates = ownerUsers(ex, db);
    if (state.candidates.empty()) {
        state.candidates = allUsers(ex, db);
        std::sort(state.candidates.begin(), state.candidates.end(),
                  [](const AppUser &a, const AppUser &b) { return a.id < b.id; });
    }
    return state;
}

void completeReset(sql::Executor &ex, const AppDatabase &db, int64_t userId, bool makeOwner)
{
    // One transaction keeps the request from being forgotten while the login stays disabled, or
    // the reverse.
    sql::transaction(ex, [&] {
        writeAuthSetting(ex, db, kResetNonceKey, QString());
        writeAuthSetting(ex, db, kResetAtKey, QString());
        UsersCompanion changes;
        changes.active = true;
        if (makeOwner)
            changes.role = roleName(UserRole::owner);
        db.users().updateById(ex, changes, userId);
    });
}

} // namespace auth
