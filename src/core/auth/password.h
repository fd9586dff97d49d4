#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

// Password hash texts ("pbkdf2_sha256$<rounds>$<salt>$<key>", PBKDF2-HMAC-SHA256) and the rules for
// acceptable passwords and user IDs. Pure functions apart from the secure random salt; a hash or a
// check costs tens of milliseconds, so screens reach them through the background forms below.
namespace auth {

inline constexpr int kDefaultIterations = 20000;
inline constexpr const char *kHashScheme = "pbkdf2_sha256";
// A stored hash asking for more rounds than this is malformed: a tampered row must not tie a worker up.
inline constexpr int kMaxIterations = 1000000;

// What a background check needs: the password as typed and the stored hash text.
struct PasswordCheck
{
    QString password{};
    QString storedHash{};
};

QString hashPassword(const QString &password, int iterations = kDefaultIterations);
// False for a wrong password and for any malformed stored text; never throws.
bool verifyPassword(const QString &password, const QString &storedHash);
bool verifyPasswordArgs(const PasswordCheck &check);

// Each runs as one self-contained task on a short-lived pool thread.
QFuture<QString> hashPasswordInBackground(const QString &password);
QFuture<bool> verifyPasswordInBackground(const PasswordCheck &check);

std::optional<QString> validatePassword(const QString &password);
std::optional<QString> validateUsername(const QString &username);
QString normalizeUsername(const QString &username);

// PBKDF2 (RFC 8018) with HMAC-SHA256; exposed for its known-answer tests.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength);
// Equal-length comparison whose time does not depend on where the bytes differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace auth
