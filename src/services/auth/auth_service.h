#pragma once

#include "core/auth/records.h"
#include "core/auth/user_role.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;

namespace auth {

class CurrentUser;
class DeviceKey;

// Beside `session_user_id` and `session_expires`: the hash that binds the remembered sign-in to the computer
// that wrote it (DeviceKey). Without a matching one nothing is restored.
inline constexpr const char *kSessionHashKey = "session_hash";

enum class LoginFailure
{
    unknownUser,
    wrongPassword,
    disabled
};

// The outcome of a sign-in: the signed-in user or the reason it failed, never both.
struct LoginResult
{
    std::optional<AppUser> user{};
    std::optional<LoginFailure> failure{};

    bool succeeded() const { return user.has_value(); }
    static LoginResult success(AppUser u) { return {.user = std::move(u), .failure = std::nullopt}; }
    static LoginResult failed(LoginFailure f) { return {.user = std::nullopt, .failure = f}; }
};

// A sentence the user can act on, or nothing when the operation succeeded.
using AuthMessage = std::optional<QString>;

// Signs people in and out of one company's books, remembers a sign-in for 30 days, and administers
// the logins under the last-owner rule. Each operation runs off the window's thread (database work on
// the connection's worker, hashing on a pool thread) and finishes on this object's thread, where it
// sets the signed-in user; database failures reach the caller through the returned future.
class AuthService : public QObject
{
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;
    static constexpr qint64 kSessionSecs = 30LL * 24 * 3600;

    // `keyFolder` holds this computer's sign-in key (DeviceKey); empty means the user's configuration folder.
    AuthService(AppDatabase &db, CurrentUser &currentUser, Now now = &QDateTime::currentDateTime,
                QString keyFolder = {}, QObject *parent = nullptr);

    CurrentUser &currentUser() const { return m_currentUser; }
    AppDatabase &database() const { return m_db; }
    QDateTime now() const { return m_now(); }
    const QString &keyFolder() const { return m_keyFolder; }

    QFuture<LoginResult> signIn(const QString &username, const QString &password, bool remember);
    QFuture<void> signOut();
    // `settings` as the gate read them: session_user_id, session_expires and session_hash. Only a sign-in
    // remembered on this computer (its hash made with this computer's key) is restored.
    QFuture<std::optional<AppUser>> restoreSession(const QMap<QString, QString> &settings);

    QFuture<AuthMessage> createFirstOwner(const QString &displayName, const QString &password, const QString &username);
    QFuture<AuthMessage> createUser(const QString &displayName, const QString &password, UserRole role,
                                    const QString &username);
    QFuture<AuthMessage> updateProfile(const AppUser &user, const QString &displayName, UserRole role);
    QFuture<AuthMessage> setActive(const AppUser &user, bool active);
    QFuture<AuthMessage> deleteUser(const AppUser &user);
    QFuture<AuthMessage> changePassword(const QString &currentPassword, const QString &newPassword, const AppUser &user,
                                        bool requireCurrent = true);

    struct UserChange;

signals:
    // A sign-in (or the first owner, who is always remembered) asked to be kept on this computer and could not
    // be: the user is signed in all the same, and `sentence` says why the password will be asked for next time.
    void signInNotKept(const QString &sentence);

private:
    template <class T> QFuture<T> finish(QFuture<std::pair<T, UserChange>> work);
    void apply(const UserChange &change);
    std::optional<int64_t> signedInId() const;

    AppDatabase &m_db;
    CurrentUser &m_currentUser;
    Now m_now;
    QString m_keyFolder;
};

} // namespace auth
