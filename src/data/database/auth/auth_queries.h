#pragma once

#include "data/tables/users_table.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// What sign-in and the owner password reset keep in the company's settings: the remembered session and the
// latest reset request, each written as insert-or-replace and read as text.
namespace auth {

inline constexpr const char *kSessionUserIdKey = "session_user_id";
inline constexpr const char *kSessionExpiresKey = "session_expires";
inline constexpr const char *kResetNonceKey = "pwd_reset_nonce";
inline constexpr const char *kResetAtKey = "pwd_reset_at";

void writeAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key, const QString &value);
std::optional<QString> readAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key);

// In one transaction: remembers `userId` until `expires`, or forgets the remembered sign-in when none.
void writeSession(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> userId, const QDateTime &expires);

struct ResetState
{
    // When the latest code was asked for; nothing when none is pending or the stored text is not a time.
    std::optional<QDateTime> requestedAt{};
    // The owners, disabled ones included, in order of id; every login when the books have no owner.
    std::vector<AppUser> candidates{};
};

// A reset request is a record only: the key is checked against the code the open screen holds.
void recordResetRequest(sql::Executor &ex, const AppDatabase &db, const QString &nonce, const QDateTime &at);
ResetState readResetState(sql::Executor &ex, const AppDatabase &db);
// In one transaction: forgets the request, re-enables the chosen login and, when `makeOwner`, makes it owner.
void completeReset(sql::Executor &ex, const AppDatabase &db, int64_t userId, bool makeOwner);

// The same operations run on the database's worker, for screens.
[[nodiscard]] QFuture<void> recordResetRequest(AppDatabase &db, const QString &nonce, const QDateTime &at);
[[nodiscard]] QFuture<ResetState> readResetState(AppDatabase &db);
[[nodiscard]] QFuture<void> completeReset(AppDatabase &db, int64_t userId, bool makeOwner);

} // namespace auth
