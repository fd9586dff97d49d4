#include "services/auth/auth_service_worker.h"

#include "core/auth/device_key.h"
#include "core/auth/password.h"
#include "core/platform/future_steps.h"
#include "data/database/auth/auth_queries_worker.h"
#include "data/database/auth/user_queries_worker.h"
#include "data/database/store/app_database.h"
#include "services/auth/current_user.h"

#include <QStandardPaths>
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
    std::optional<AppUser> user{};
    int64_t userId = 0;
    // A sign-in to be remembered that this computer could not keep: the sentence that says so.
    std::optional<QString> notKept{};

    static UserChange none() { return {}; }
    static UserChange signIn(AppUser u, std::optional<QString> notKept = std::nullopt)
    {
        return {Kind::signIn, std::move(u), 0, std::move(notKept)};
    }
    static UserChange refreshIfSame(AppUser u) { return {Kind::refreshIfSame, std::move(u), 0}; }
    static UserChange signOutIfSame(int64_t id) { return {Kind::signOutIfSame, std::nullopt, id}; }
};

namespace {

QString _messageLastOwnerRole()
{
    return QStringLiteral("You cannot remove the only owner account — add another owner first");
}

QDateTime _sessionEnd(const QDateTime &now) { return now.addSecs(AuthService::kSessionSecs); }

// Remembers `userId` for 30 days from `now` when asked and this computer's key can be kept, or forgets any
// remembered sign-in. A sign-in that was to be remembered and could not be is forgotten too, and the sentence
// that tells the user so is returned. Runs on the worker: the key is a small file.
std::optional<QString> _writeSession(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> userId,
                                     const QDateTime &now, const QString &keyFolder)
{
    std::optional<QString> notKept;
    if (userId) {
        QString why;
        if (const std::optional<DeviceKey> key = DeviceKey::loadOrCreate(keyFolder, &why)) {
            rememberSignIn(ex, db, *userId, _sessionEnd(now), *key);
            return std::nullopt;
        }
        notKept = QStringLiteral("You are signed in, but this computer could not keep the sign-in: %1. Next time "
                                 "you will be asked for your password.")
                      .arg(why.isEmpty() ? QStringLiteral("its key could not be kept") : why);
    }
    forgetSignIn(ex, db);
    return notKept;
}

QString _displayNameOr(const QString &displayName, const QString &username)
{
    const QString name = displayName.trimmed();
    return name.isEmpty() ? username.trimmed() : name;
}

template <class T> QFuture<T> _ready(T value) { return QtFuture::makeReadyFuture(std::move(value)); }

// Password hashing and checking: pure work for the pool, given copies of everything it reads. It never
// sees the company's database, so a company closed while a hash runs leaves nothing behind to touch.
QFuture<QString> _hashOnPool(const QString &password)
{
    return QtConcurrent::run([password] { return hashPassword(password); });
}

QFuture<bool> _verifyOnPool(const QString &password, const QString &storedHash)
{
    return QtConcurrent::run(
        [password, storedHash] { return verifyPasswordArgs({.password = password, .storedHash = storedHash}); });
}

// The last-owner rule: an owner may not be disabled, deleted or demoted when that would leave no owner
// row at all, nor when it is active and no other owner is active (two disabled owners lock everyone out).
bool _isLastOwner(sql::Executor &ex, const AppDatabase &db, const AppUser &target)
{
    if (roleFromName(target.role) != UserRole::owner)
        return false;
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
    return userById(ex, db, user.id).value_or(user);
}

// After a change to a user, what the window must do when that user is the one signed in here.
AuthService::UserChange _selfChange(sql::Executor &ex, const AppDatabase &db, int64_t userId,
                                    std::optional<int64_t> signedInId)
{
    if (!signedInId || *signedInId != userId)
        return AuthService::UserChange::none();
    const auto fresh = userById(ex, db, userId);
    if (fresh && fresh->active)
        return AuthService::UserChange::refreshIfSame(*fresh);
    forgetSignIn(ex, db);
    return AuthService::UserChange::signOutIfSame(userId);
}

} // namespace

void rememberSignIn(sql::Executor &ex, const AppDatabase &db, int64_t userId, const QDateTime &expires,
                    const DeviceKey &key)
{
    sql::transaction(ex, [&] {
        writeSession(ex, db, userId, expires);
        // Hashed as stored, so the restore checks exactly the text it reads.
        const QString stored = readAuthSetting(ex, db, kSessionExpiresKey).value_or(QString());
        writeAuthSetting(ex, db, kSessionHashKey, key.sessionHash(userId, stored));
    });
}

void forgetSignIn(sql::Executor &ex, const AppDatabase &db)
{
    sql::transaction(ex, [&] {
        writeSession(ex, db, std::nullopt, {});
        writeAuthSetting(ex, db, kSessionHashKey, QString());
    });
}

AuthService::AuthService(AppDatabase &db, CurrentUser &currentUser, Now now, QString keyFolder, QObject *parent)
    : QObject(parent), m_db(db), m_currentUser(currentUser), m_now(std::move(now)), m_keyFolder(std::move(keyFolder))
{
    if (m_keyFolder.isEmpty())
        m_keyFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

std::optional<int64_t> AuthService::signedInId() const
{
    if (const auto &user = m_currentUser.user())
        return user->id;
    return std::nullopt;
}

template <class T> QFuture<T> AuthService::finish(QFuture<std::pair<T, UserChange>> work)
{
    return futures::next(std::move(work), this, [this](const std::pair<T, UserChange> &result) {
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
        if (change.notKept)
            emit signInNotKept(*change.notKept);
        break;
    case UserChange::Kind::refreshIfSame:
        if (signedInId() == change.user->id)
            m_currentUser.set(change.user);
        break;
    case UserChange::Kind::signOutIfSame:
        if (signedInId() == change.userId)
            m_currentUser.set(std::nullopt);
        break;
    }
}

// Each operation below is a chain of steps: database work on the connection's worker (which the database
// finishes or fails before it closes), hashing on the pool over copies, and every hop between them through
// this object's thread. When the service goes with its company, the next hop does not run.

QFuture<LoginResult> AuthService::signIn(const QString &username, const QString &password, bool remember)
{
    using Result = std::pair<LoginResult, UserChange>;
    AppDatabase *db = &m_db;
    auto found = db->run([db, username](sql::Executor &ex) { return findUserByName(ex, *db, username); });
    auto checked = futures::next(found, this, [this, db, password, remember](const std::optional<AppUser> &user) {
        if (!user)
            return _ready(Result{LoginResult::failed(LoginFailure::unknownUser), UserChange::none()});
        if (!user->active)
            return _ready(Result{LoginResult::failed(LoginFailure::disabled), UserChange::none()});
        return futures::next(
            _verifyOnPool(password, user->passwordHash), this, [this, db, user = *user, remember](bool matches) {
                if (!matches)
                    return _ready(Result{LoginResult::failed(LoginFailure::wrongPassword), UserChange::none()});
                return db->run([db, user, remember, at = m_now(), keys = m_keyFolder](sql::Executor &ex) {
                    touchLastLogin(ex, *db, user.id, at);
                    std::optional<QString> notKept =
                        _writeSession(ex, *db, remember ? std::optional<int64_t>(user.id) : std::nullopt, at, keys);
                    return Result{LoginResult::success(user), UserChange::signIn(user, std::move(notKept))};
                });
            });
    });
    return finish(checked);
}

QFuture<void> AuthService::signOut()
{
    m_currentUser.set(std::nullopt);
    AppDatabase *db = &m_db;
    return db->run([db](sql::Executor &ex) { forgetSignIn(ex, *db); });
}

QFuture<std::optional<AppUser>> AuthService::restoreSession(const QMap<QString, QString> &settings)
{
    using Result = std::pair<std::optional<AppUser>, UserChange>;
    bool ok = false;
    const int64_t id = settings.value(kSessionUserIdKey).toLongLong(&ok);
    const QString expiresText = settings.value(kSessionExpiresKey);
    const QDateTime expires = QDateTime::fromString(expiresText, Qt::ISODateWithMs);
    if (!ok || !expires.isValid())
        return _ready(std::optional<AppUser>());
    const QDateTime at = m_now();
    if (at > expires)
        return _ready(std::optional<AppUser>());
    AppDatabase *db = &m_db;
    return finish(
        db->run([db, id, expiresText, hash = settings.value(kSessionHashKey), keys = m_keyFolder](sql::Executor &ex) {
            // A sign-in remembered on another computer, or keys written by hand, restore nothing and are left as
            // they are: the computer that wrote them may still open this file.
            const std::optional<DeviceKey> key = DeviceKey::load(keys);
            if (!key || !key->made(id, expiresText, hash))
                return Result{std::nullopt, UserChange::none()};
            const auto user = userById(ex, *db, id);
            if (!user || !user->active) {
                forgetSignIn(ex, *db);
                return Result{std::nullopt, UserChange::none()};
            }
            return Result{user, UserChange::signIn(*user)};
        }));
}

QFuture<AuthMessage> AuthService::createFirstOwner(const QString &displayName, const QString &password,
                                                   const QString &username)
{
    using Result = std::pair<AuthMessage, UserChange>;
    if (auto message = validateUsername(username))
        return _ready(AuthMessage(message));
    if (auto message = validatePassword(password))
        return _ready(AuthMessage(message));
    AppDatabase *db = &m_db;
    auto written = futures::next(_hashOnPool(password), this, [this, db, displayName, username](const QString &hash) {
        return db->run([db, displayName, username, hash, at = m_now(), keys = m_keyFolder](sql::Executor &ex) {
            return sql::transaction(ex, [&] {
                // Counted inside the write: another window may have made an owner since this one looked.
                if (userCount(ex, *db) > 0)
                    return Result{QStringLiteral("An owner account already exists — sign in instead"),
                                  UserChange::none()};
                UsersChanges row =
                    UsersChanges::insert(normalizeUsername(username), _displayNameOr(displayName, username), hash);
                row.role = roleName(UserRole::owner);
                const int64_t id = insertUser(ex, *db, row);
                const AppUser inserted = *userById(ex, *db, id);
                touchLastLogin(ex, *db, id, at);
                std::optional<QString> notKept = _writeSession(ex, *db, id, at, keys);
                return Result{std::nullopt, UserChange::signIn(inserted, std::move(notKept))};
            });
        });
    });
    return finish(written);
}

QFuture<AuthMessage> AuthService::createUser(const QString &displayName, const QString &password, UserRole role,
                                             const QString &username)
{
    if (auto message = validateUsername(username))
        return _ready(AuthMessage(message));
    if (auto message = validatePassword(password))
        return _ready(AuthMessage(message));
    const QString normalized = normalizeUsername(username);
    const QString taken = QStringLiteral("That user ID is already taken");
    AppDatabase *db = &m_db;
    auto exists =
        db->run([db, normalized](sql::Executor &ex) { return findUserByName(ex, *db, normalized).has_value(); });
    return futures::next(
        exists, this, [this, db, displayName, password, role, username, normalized, taken](bool isTaken) {
            if (isTaken)
                return _ready(AuthMessage(taken));
            return futures::next(
                _hashOnPool(password), this, [db, displayName, role, username, normalized, taken](const QString &hash) {
                    return db->run([db, displayName, role, username, normalized, taken, hash](sql::Executor &ex) {
                        return sql::transaction(ex, [&]() -> AuthMessage {
                            if (findUserByName(ex, *db, normalized))
                                return taken;
                            UsersChanges row =
                                UsersChanges::insert(normalized, _displayNameOr(displayName, username), hash);
                            row.role = roleName(role);
                            insertUser(ex, *db, row);
                            return std::nullopt;
                        });
                    });
                });
        });
}

QFuture<AuthMessage> AuthService::updateProfile(const AppUser &user, const QString &displayName, UserRole role)
{
    AppDatabase *db = &m_db;
    return finish(db->run([db, user, displayName, role, self = signedInId()](sql::Executor &ex) {
        const AuthMessage message = sql::transaction(ex, [&]() -> AuthMessage {
            const bool allowed = role == UserRole::owner || !_isLastOwner(ex, *db, _fresh(ex, *db, user));
            UsersChanges changes;
            changes.displayName = displayName;
            if (allowed)
                changes.role = roleName(role);
            updateUser(ex, *db, user.id, changes);
            return allowed ? AuthMessage() : _messageLastOwnerRole();
        });
        return std::pair{message, _selfChange(ex, *db, user.id, self)};
    }));
}

QFuture<AuthMessage> AuthService::setActive(const AppUser &user, bool active)
{
    AppDatabase *db = &m_db;
    return finish(db->run([db, user, active, self = signedInId()](sql::Executor &ex) {
        const AuthMessage message = sql::transaction(ex, [&]() -> AuthMessage {
            if (!active && _isLastOwner(ex, *db, _fresh(ex, *db, user)))
                return QStringLiteral("You cannot disable the only owner account");
            UsersChanges changes;
            changes.active = active;
            updateUser(ex, *db, user.id, changes);
            return std::nullopt;
        });
        return std::pair{message, _selfChange(ex, *db, user.id, self)};
    }));
}

QFuture<AuthMessage> AuthService::deleteUser(const AppUser &user)
{
    AppDatabase *db = &m_db;
    return finish(db->run([db, user, self = signedInId()](sql::Executor &ex) {
        const AuthMessage message = sql::transaction(ex, [&]() -> AuthMessage {
            if (_isLastOwner(ex, *db, _fresh(ex, *db, user)))
                return QStringLiteral("You cannot delete the only owner account");
            removeUser(ex, *db, user.id);
            return std::nullopt;
        });
        return std::pair{message, _selfChange(ex, *db, user.id, self)};
    }));
}

QFuture<AuthMessage> AuthService::changePassword(const QString &currentPassword, const QString &newPassword,
                                                 const AppUser &user, bool requireCurrent)
{
    using Result = std::pair<AuthMessage, UserChange>;
    AppDatabase *db = &m_db;
    // Step one: the current password, checked against the stored row when asked for.
    QFuture<bool> currentOk = _ready(true);
    if (requireCurrent) {
        currentOk =
            futures::next(db->run([db, user](sql::Executor &ex) { return _fresh(ex, *db, user).passwordHash; }), this,
                          [currentPassword](const QString &stored) { return _verifyOnPool(currentPassword, stored); });
    }
    auto written = futures::next(currentOk, this, [this, db, newPassword, user](bool matches) {
        if (!matches)
            return _ready(Result{QStringLiteral("Current password is wrong"), UserChange::none()});
        if (auto message = validatePassword(newPassword))
            return _ready(Result{message, UserChange::none()});
        return futures::next(_hashOnPool(newPassword), this, [db, user](const QString &hash) {
            return db->run([db, user, hash](sql::Executor &ex) {
                UsersChanges changes;
                changes.passwordHash = hash;
                updateUser(ex, *db, user.id, changes);
                if (const auto fresh = userById(ex, *db, user.id))
                    return Result{std::nullopt, UserChange::refreshIfSame(*fresh)};
                return Result{std::nullopt, UserChange::none()};
            });
        });
    });
    return finish(written);
}

} // namespace auth
