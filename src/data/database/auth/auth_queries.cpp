/*
 * Stores sign-in and password reset state as text rows in the settings table, all going through
 * one write and one read helper keyed by setting name. A value is cleared by writing an empty text
 * rather than by deleting its row, so a reader has to treat empty like missing. The reset runs
 * from recording a request, through reading it back with the logins it may apply to, to
 * completion, which empties the request and updates the login. The overloads taking a database
 * queue the executor forms on its worker.
 */
#include "data/database/auth/auth_queries_worker.h"

#include "core/auth/user_role.h"
#include "data/database/auth/user_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/tables/app_settings_table.h"

#include <algorithm>

namespace auth {

namespace {

// Has milliseconds but no offset, so the text reads back as local time; it parses with
// Qt::ISODateWithMs in readResetState.
const QString kStoredTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

} // namespace

void writeAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key, const QString &value)
{
    db.appSettings().upsert(ex, AppSettingsChanges::insert(key, value));
}

std::optional<QString> readAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key)
{
    const auto row = db.appSettings().selectOne(ex, "WHERE \"key\" = ?", {key});
    if (!row)
        return std::nullopt;
    return row->value;
}

void writeSession(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> userId, const QDateTime &expires)
{
    sql::transaction(ex, [&] {
        writeAuthSetting(ex, db, kSessionUserIdKey, userId ? QString::number(*userId) : QString());
        writeAuthSetting(ex, db, kSessionExpiresKey, userId ? expires.toString(kStoredTimeFormat) : QString());
    });
}

void recordResetRequest(sql::Executor &ex, const AppDatabase &db, const QString &nonce, const QDateTime &at)
{
    writeAuthSetting(ex, db, kResetNonceKey, nonce);
    writeAuthSetting(ex, db, kResetAtKey, at.toString(kStoredTimeFormat));
}

ResetState readResetState(sql::Executor &ex, const AppDatabase &db)
{
    ResetState state;
    // A missing row and an emptied one both give an invalid time here, which leaves requestedAt
    // unset.
    const QDateTime at =
        QDateTime::fromString(readAuthSetting(ex, db, kResetAtKey).value_or(QString()), Qt::ISODateWithMs);
    if (at.isValid())
        state.requestedAt = at;
    state.candidates = ownerUsers(ex, db);
    if (state.candidates.empty()) {
        // allUsers orders by role and name, so the fallback list is sorted again to keep the order
        // by id.
        state.candidates = allUsers(ex, db);
        std::sort(state.candidates.begin(), state.candidates.end(),
                  [](const AppUser &a, const AppUser &b) { return a.id < b.id; });
    }
    return state;
}

void completeReset(sql::Executor &ex, const AppDatabase &db, int64_t userId, bool makeOwner)
{
    sql::transaction(ex, [&] {
        writeAuthSetting(ex, db, kResetNonceKey, QString());
        writeAuthSetting(ex, db, kResetAtKey, QString());
        UsersChanges changes;
        // Only the fields set here are written: without makeOwner the login keeps its role.
        changes.active = true;
        if (makeOwner)
            changes.role = roleName(UserRole::owner);
        db.users().updateById(ex, changes, userId);
    });
}

QFuture<void> recordResetRequest(AppDatabase &db, const QString &nonce, const QDateTime &at)
{
    // The text and time are captured by value because the worker runs this after the call returns;
    // the database is captured by reference and must outlive the work.
    return db.run([&db, nonce, at](sql::Executor &ex) { recordResetRequest(ex, db, nonce, at); });
}

QFuture<ResetState> readResetState(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return readResetState(ex, db); });
}

QFuture<void> completeReset(AppDatabase &db, int64_t userId, bool makeOwner)
{
    return db.run([&db, userId, makeOwner](sql::Executor &ex) { completeReset(ex, db, userId, makeOwner); });
}
} // namespace auth
