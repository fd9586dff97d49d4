#pragma once

#include "core/auth/records.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

class AppDatabase;

// What sign-in and the owner password reset keep in the company's settings: the remembered session and the
// latest reset request, each written as insert-or-replace and read as text.
namespace auth {

inline constexpr const char *kSessionUserIdKey = "session_user_id";
inline constexpr const char *kSessionExpiresKey = "session_expires";
inline constexpr const char *kResetNonceKey = "pwd_reset_nonce";
inline constexpr const char *kResetAtKey = "pwd_reset_at";

struct ResetState
{
    // When the latest code was asked for; nothing when none is pending or the stored text is not a time.
    std::optional<QDateTime> requestedAt{};
    // The owners, disabled ones included, in order of id; every login when the books have no owner.
    std::vector<AppUser> candidates{};
};

// The operations on the database's worker, for screens (each described with its executor form in
// auth_queries_worker.h).
[[nodiscard]] QFuture<void> recordResetRequest(AppDatabase &db, const QString &nonce, const QDateTime &at);
[[nodiscard]] QFuture<ResetState> readResetState(AppDatabase &db);
[[nodiscard]] QFuture<void> completeReset(AppDatabase &db, int64_t userId, bool makeOwner);
} // namespace auth
