/*
 * Runs account operations in the background and reports each outcome through a future. Work that
 * may alter who is signed in here returns its result paired with a UserChange; finish() brings the
 * pair back to the service's thread, where apply() updates the shared CurrentUser. signOut()
 * differs by clearing that user at once. Workers capture the database pointer and copies of their
 * inputs, not the service, so the database must outlive them. Where an operation yields an
 * AuthMessage, an empty one means success and text says why it was refused. The remembered session
 * is a user id and an expiry, which _writeSession stores together.
 */
#include "core/auth/auth_service.h"

#include "core/auth/auth_settings.h"
#include "core/auth/current_user.h"
#include "core/auth/password.h"
#include "data/database/app_database.h"
#include "data/database/user_queries.h"

#include <QtConcurrent/QtConcurrentRun>

namespace auth {

// What an operation does to the signed-in user once it is back on the service's thread.
struct AuthService::UserChange
{
    enum class Kind
    {
        none,
        signIn,
        refreshIfSame,
        signOutIfSame
    };
    Kind kind = Kind::none;
    // Set for signIn and refreshIfSame, while userId is set for signOutIfSame alone. apply()
    // dereferences the user of a refresh without checking it, so build values through the
    // functions below.
    std::optional<AppUser> user{};
    int64_t userId = 0;

    static UserChange none() { return {}; }
    static UserChange signIn(AppUser u) { return {Kind::signIn, std::move(u), 0}; }
    static UserChange refreshIfSame(AppUser u) { return {Kind::refreshIfSame, std::move(u), 0}; }
    static UserChange signOutIfSame(int64_t id) { return {Kind::signOutIfSame, std::nullopt, id}; }
};

namespace {

// Keeps the milliseconds and the ISO layout that restoreSession parses with Qt::ISODateWithMs;
// change the two together.
const QString kSessionTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");

QString _messageLastOwnerRole()
{
    return QStringLiteral("You cannot remove the only owner account — add another owner first");
}

// Both settings change in one transaction, so an id is not left beside another session's expiry.
// Without a user the rows are blanked rather than deleted, and restoreSession then finds no number
// to parse.
void _writeSession(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> userId, const QDateTime &now)
{
    sql::transaction(ex, [&] {
        writeAuthSetting(ex, db, kSessionUserIdKey, userId ? QString::number(*userId) : QString());
        writeAuthSetting(ex, db, kSessionExpiresKey,
                         userId ? now.addSecs(AuthService::kSessionSecs).toString(kSessionTimeFormat) : QString());
    });
}

// A name of only spaces counts as missing: "  " with username " Asha " gives "Asha". The fallback
// is trimmed but keeps its capitals, unlike the normalized username stored beside it.
QString _displayNameOr(const QString &displayName, const QString &username)
{
    const QString name = displayName.trimmed();
    return name.isEmpty() ? username.trimmed() : name;
}

// The last-owner rule: an owner may not be disabled, deleted or demoted when that would leave no owner
// row at all, nor when it is active and no other owner is active (two disabled owners lock everyone out).
bool _isLastOwner(sql::Executor &ex, const AppDatabase &db, const AppUser &target)
{
    if (roleFromName(target.role) != UserRole::owner)
        return false;
    // Owners are counted whether active or not. With A active and B disabled, A is protected
    // because no other owner is active, while B may still be removed because A remains.
    const auto owners = ownerUsers(ex, db);
    if (owners.size() <= 1)
        return true;
    if (!target.active)
        return false;
    for (const AppUser &other : owners) {
        if (other.id != target.id && other.active)
            return false;
    }
    return true;
}

// The stored row when it is still there: another window may have changed it since the caller read it.
AppUser _fresh(sql::Executor &ex, const AppDatabase &db, const AppUser &user)
{
    // If the row has gone, the caller's copy stands in, so the owner check still has a role and an
    // active flag to judge.
    return userById(ex, db, user.id).value_or(user);
}

// After a change to a user, what the window must do when that user is the one signed in here.
AuthService::UserChange _selfChange(sql::Executor &ex, const AppDatabase &db, int64_t userId,
                                    std::optional<int64_t> signedInId, const QDateTime &now)
{
    // Another person's row changed, or nobody was signed in when the operation was requested, so
    // the session and the current user stay as they are.
    if (!signedInId || *signedInId != userId)
        return AuthService::UserChange::none();
    const auto fresh = userById(ex, db, userId);
    if (fresh && fresh->active)
        return AuthService::UserChange::refreshIfSame(*fresh);
    // The signed-in user's row is now deleted or disabled. Clearing the stored session as well
    // keeps it from outliving the sign-out that apply() performs.
    _writeSession(ex, db, std::nullopt, now);
    return AuthService::UserChange::signOutIfSame(userId);
}

} // namespace

AuthService::AuthService(AppDatabase &db, CurrentUser &currentUser, Now now, QObject *parent)
    : QObject(parent), m_db(db), m_currentUser(currentUser), m_now(std::move(now))
{
}

std::optional<int64_t> AuthService::signedInId() const
{
    if (const auto &user = m_currentUser.user())
        return user->id;
    return std::nullopt;
}

// Passing this as the context makes the continuation run on the service's thread, the one place
// where workers' results may touch m_currentUser. The change is applied before the result is
// handed on, so whoever waits on the returned future already sees the new user.
template <class T> QFuture<T> AuthService::finish(QFuture<std::pair<T, UserChange>> work)
{
    return work.then(this, [this](const std::pair<T, UserChange> &result) {
        apply(result.second);
        return result.first;
    });
}

void AuthService::apply(const UserChange &change)
{
    switch (change.kind) {
    case UserChange::Kind::none:
        break;
    case UserChange::Kind::signIn:
        m_currentUser.set(change.user);
        break;
    case UserChange::Kind::refreshIfSame:
        // Compared now rather than when the work began, since the user may have signed out or
        // switched meanwhile. An empty signedInId() equals no id, so a late refresh cannot sign
        // anybody back in.
        if (signedInId() == change.user->id)
            m_currentUser.set(change.user);
        break;
    case UserChange::Kind::signOutIfSame:
        if (signedInId() == change.userId)
            m_currentUser.set(std::nullopt);
        break;
    }
}

QFuture<LoginResult> AuthService::signIn(const QString &username, const QString &password, bool remember)
{
    AppDatabase *db = &m_db;
    // The task runs on a pool thread and enters the database only through the short runSync calls,
    // so the slow password check between them does not occupy a database callback.
    return finish(QtConcurrent::run([db, now = m_now, username, password, remember]() {
        using Result = std::pair<LoginResult, UserChange>;
        const auto user = db->runSync([&](sql::Executor &ex) { return findUserByName(ex, *db, username); });
        if (!user)
            return Result{LoginResult::failed(LoginFailure::unknownUser), UserChange::none()};
        if (!user->active)
            return Result{LoginResult::failed(LoginFailure::disabled), UserChange::none()};
        if (!verifyPasswordArgs({.password = password, .storedHash = user->passwordHash}))
            return Result{LoginResult::failed(LoginFailure::wrongPassword), UserChange::none()};
        db->runSync([&](sql::Executor &ex) {
            const QDateTime at = now();
            touchLastLogin(ex, *db, user->id, at);
            // Signing in without remember writes an empty session, which also wipes one remembered
            // earlier, perhaps for a different user.
            _writeSession(ex, *db, remember ? std::optional<int64_t>(user->id) : std::nullopt, at);
        });
        return Result{LoginResult::success(*user), UserChange::signIn(*user)};
    }));
}

QFuture<void> AuthService::signOut()
{
    // The user is cleared before the write is queued, so the window is signed out immediately; the
    // future only tells when the stored session has been cleared too.
    m_currentUser.set(std::nullopt);
    AppDatabase *db = &m_db;
    return db->run([db, now = m_now](sql::Executor &ex) { _writeSession(ex, *db, std::nullopt, now()); });
}

QFuture<std::optional<AppUser>> AuthService::restoreSession(const QMap<QString, QString> &settings)
{
    AppDatabase *db = &m_db;
    const QString idText = settings.value(kSessionUserIdKey);
    const QString expiresText = settings.value(kSessionExpiresKey);
    return finish(QtConcurrent::run([db, now = m_now, idText, expiresText]() {
        using Result = std::pair<std::optional<AppUser>, UserChange>;
        bool ok = false;
        // A missing setting reads as empty text, which fails the number check, so "nothing
        // remembered" and "malformed" both end as no user, without a database call.
        const int64_t id = idText.toLongLong(&ok);
        const QDateTime expires = QDateTime::fromString(expiresText, Qt::ISODateWithMs);
        if (!ok || !expires.isValid())
            return Result{std::nullopt, UserChange::none()};
        const QDateTime at = now();
        // A session is still accepted at the exact moment of expiry. Restoring does not rewrite
        // the expiry, so it keeps running from the sign-in that set it.
        if (at > expires)
            return Result{std::nullopt, UserChange::none()};
        return db->runSync([&](sql::Executor &ex) {
            const auto user = userById(ex, *db, id);
            if (!user || !user->active) {
                // The remembered user was deleted or disabled since, so the session is cleared and
                // later starts do not look the id up again.
                _writeSession(ex, *db, std::nullopt, at);
                return Result{std::nullopt, UserChange::none()};
            }
            return Result{user, UserChange::signIn(*user)};
        });
    }));
}

QFuture<AuthMessage> AuthService::createFirstOwner(const QString &displayName, const QString &password,
                                                   const QString &username)
{
    AppDatabase *db = &m_db;
    return finish(QtConcurrent::run([db, now = m_now, displayName, password, username]() {
        using Result = std::pair<AuthMessage, UserChange>;
        if (auto message = validateUsername(username))
            return Result{message, UserChange::none()};
        if (auto message = validatePassword(password))
            return Result{message, UserChange::none()};
        // Hashed before the transaction opens, because the many rounds would otherwise hold it
        // open.
        const QString hash = hashPassword(password);
        return db->runSync([&](sql::Executor &ex) {
            return sql::transaction(ex, [&] {
                // Counted inside the write: another window may have made an owner since this one looked.
                if (userCount(ex, *db) > 0)
                    return Result{QStringLiteral("An owner account already exists — sign in instead"),
                                  UserChange::none()};
                UsersCompanion row =
                    UsersCompanion::insert(normalizeUsername(username), _displayNameOr(displayName, username), hash);
                row.role = roleName(UserRole::owner);
                const int64_t id = db->users().insert(ex, row);
                // Dereferenced unchecked because the row was inserted just above in the same
                // transaction. It is read back to obtain the complete row, with its id and any
                // column defaults.
                const AppUser inserted = *userById(ex, *db, id);
                const QDateTime at = now();
                touchLastLogin(ex, *db, id, at);
                // The first owner is always remembered, with no choice as in signIn. This opens a
                // transaction inside the current one, so sql::transaction has to allow nesting.
                _writeSession(ex, *db, id, at);
                return Result{std::nullopt, UserChange::signIn(inserted)};
            });
        });
    }));
}

QFuture<AuthMessage> AuthService::createUser(const QString &displayName, const QString &password, UserRole role,
                                             const QString &username)
{
    AppDatabase *db = &m_db;
    // Does not go through finish(): adding a user never changes who is signed in here.
    return QtConcurrent::run([db, displayName, password, role, username]() -> AuthMessage {
        if (auto message = validateUsername(username))
            return message;
        if (auto message = validatePassword(password))
            return message;
        const QString normalized = normalizeUsername(username);
        const QString taken = QStringLiteral("That user ID is already taken");
        // An early look that spares the cost of hashing when the name is taken. It does not settle
        // the matter, as another window may take the name during the hashing, so the transaction
        // below checks again.
        if (db->runSync([&](sql::Executor &ex) { return findUserByName(ex, *db, normalized).has_value(); }))
            return taken;
        const QString hash = hashPassword(password);
        return db->runSync([&](sql::Executor &ex) {
            return sql::transaction(ex, [&]() -> AuthMessage {
                if (findUserByName(ex, *db, normalized))
                    return taken;
                UsersCompanion row = UsersCompanion::insert(normalized, _displayNameOr(displayName, username), hash);
                row.role = roleName(role);
                db->users().insert(ex, row);
                return std::nullopt;
            });
        });
    });
}

QFuture<AuthMessage> AuthService::updateProfile(const AppUser &user, const QString &displayName, UserRole role)
{
    AppDatabase *db = &m_db;
    // signedInId() is evaluated here, on the calling thread, while the lambda is being built; the
    // worker must not read m_currentUser itself.
    return finish(db->run([db, now = m_now, user, displayName, role, self = signedInId()](sql::Executor &ex) {
        const AuthMessage message = sql::transaction(ex, [&]() -> AuthMessage {
            // Keeping or granting the owner role needs no check; only a change to another role can
            // cost the last owner. The check shares the transaction with the update, so the owners
            // it counted are those the update meets.
            const bool allowed = role == UserRole::owner || !_isLastOwner(ex, *db, _fresh(ex, *db, user));
            UsersCompanion changes;
            changes.displayName = displayName;
            // A refused role change still saves the display name: only the role is left out of the
            // update, and the message is returned afterwards.
            if (allowed)
                changes.role = roleName(role);
            db->users().updateById(ex, changes, user.id);
            return allowed ? AuthMessage() : _messageLastOwnerRole();
        });
        return std::pair{message, _selfChange(ex, *db, user.id, self, now())};
    }));
}

QFuture<AuthMessage> AuthService::setActive(const AppUser &user, bool active)
{
    AppDatabase *db = &m_db;
    return finish(db->run([db, now = m_now, user, active, self = signedInId()](sql::Executor &ex) {
        const AuthMessage message = sql::transaction(ex, [&]() -> AuthMessage {
            // Only disabling is guarded; enabling an account cannot reduce the number of active
            // owners.
            if (!active && _isLastOwner(ex, *db, _fresh(ex, *db, user)))
                return QStringLiteral("You cannot disable the only owner account");
            UsersCompanion changes;
            changes.active = active;
            db->users().updateById(ex, changes, user.id);
            return std::nullopt;
        });
        return std::pair{message, _selfChange(ex, *db, user.id, self, now())};
    }));
}

QFuture<AuthMessage> AuthService::deleteUser(const AppUser &user)
{
    AppDatabase *db = &m_db;
    return finish(db->run([db, now = m_now, user, self = signedInId()](sql::Executor &ex) {
        const AuthMessage message = sql::transaction(ex, [&]() -> AuthMessage {
            if (_isLastOwner(ex, *db, _fresh(ex, *db, user)))
                return QStringLiteral("You cannot delete the only owner account");
            db->users().deleteWhere(ex, "\"id\" = ?", {user.id});
            return std::nullopt;
        });
        // For a user who deletes their own account, _selfChange finds no row, clears the session
        // and asks for a sign-out.
        return std::pair{message, _selfChange(ex, *db, user.id, self, now())};
    }));
}

QFuture<AuthMessage> AuthService::changePassword(const QString &currentPassword, const QString &newPassword,
                                                 const AppUser &user, bool requireCurrent)
{
    AppDatabase *db = &m_db;
    return finish(QtConcurrent::run([db, currentPassword, newPassword, user, requireCurrent]() {
        using Result = std::pair<AuthMessage, UserChange>;
        if (requireCurrent) {
            // The hash is read again, as the caller's copy may predate a password change made in
            // another window.
            const AppUser fresh = db->runSync([&](sql::Executor &ex) { return _fresh(ex, *db, user); });
            if (!verifyPasswordArgs({.password = currentPassword, .storedHash = fresh.passwordHash}))
                return Result{QStringLiteral("Current password is wrong"), UserChange::none()};
        }
        if (auto message = validatePassword(newPassword))
            return Result{message, UserChange::none()};
        const QString hash = hashPassword(newPassword);
        return db->runSync([&](sql::Executor &ex) {
            UsersCompanion changes;
            changes.passwordHash = hash;
            db->users().updateById(ex, changes, user.id);
            // Hands the new row to the window so that CurrentUser does not go on holding the old
            // hash. apply() ignores it when the changed user is not the one signed in.
            if (const auto fresh = userById(ex, *db, user.id))
                return Result{std::nullopt, UserChange::refreshIfSame(*fresh)};
            return Result{std::nullopt, UserChange::none()};
        });
    }));
}

} // namespace auth
