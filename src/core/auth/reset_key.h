#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Owner password reset without e-mail: the installation shows a reset code, support computes the reset
// key from it with a secret HMAC key, and the typed key is checked here. The secret is configuration of
// the installation, never part of the program; without it a reset cannot be done on this computer.
namespace auth {

struct ResetSecret
{
    QByteArray key{};    // 35 printable ASCII characters
    QByteArray prefix{}; // 6 printable ASCII characters, mixed in before the code
};

// A request lives this long from the moment stored with it.
inline constexpr qint64 kResetCodeLifetimeSecs = 48 * 3600;

// 4 characters from A–Z and 2–9 without I, O, 0 and 1, drawn from the secure random source.
QString generateResetNonce();
QString resetCode(const QString &installationId, const QString &nonce);
// "RST-XXXX-XXXX-XXXX".
QString resetKeyFor(const ResetSecret &secret, const QString &code);
// Case, dashes and spaces do not matter; the letters RST must be typed. Compared in constant time.
bool isValidResetKey(const ResetSecret &secret, const QString &code, const QString &typedKey);
// Less than 48 hours old; a moment in the future counts as fresh.
bool isResetCodeFresh(const QDateTime &requestedAt, const QDateTime &now);
// Only the ASCII letters and digits, upper-cased.
QString normalizeResetText(const QString &text);

// Reads the secret from a JSON file {"resetKey": …, "resetPrefix": …}. Gives nothing when the file is
// missing, malformed, of the wrong lengths, or (where the file system says so) readable by others.
std::optional<ResetSecret> loadResetSecret(const QString &filePath);

// The reset settings of this installation: its stable identifier and, when provisioned, the secret.
struct ResetConfig
{
    QString installationId{};
    std::optional<ResetSecret> secret{};

    // The identifier is kept in "installation_id" in the folder (made on first use); the secret is read
    // from "password_reset.json" there.
    static ResetConfig load(const QString &configDir);
};

} // namespace auth
