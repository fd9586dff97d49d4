#pragma once

#include <QString>

#include <optional>

class AppDatabase;
namespace sql {
class Executor;
}

// The few settings keys the sign-in and reset code keep: written as insert-or-replace, read as text.
namespace auth {

inline constexpr const char *kSessionUserIdKey = "session_user_id";
inline constexpr const char *kSessionExpiresKey = "session_expires";
inline constexpr const char *kResetNonceKey = "pwd_reset_nonce";
inline constexpr const char *kResetAtKey = "pwd_reset_at";

void writeAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key, const QString &value);
std::optional<QString> readAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key);

} // namespace auth
