/*
 * Checks a password reset offline: the key typed back must equal a shortened HMAC-SHA256 of the
 * reset code under a secret read from disk. The code joins the installation identifier to a random
 * nonce, and ResetConfig::load supplies that identifier and the optional secret. Codes and typed
 * keys both pass through normalizeResetText, so separators and case make no difference. Nothing
 * here remembers a nonce or its time; the caller keeps both.
 */
#include "core/auth/reset_key.h"

#include "core/auth/password.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

namespace auth {

namespace {

constexpr char kNonceAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// Counts 24 letters and 8 digits without the string's closing zero byte. It bounds the random
// index, so it must change with the alphabet.
constexpr int kNonceAlphabetSize = 32;
constexpr int kSecretKeyLength = 35;
constexpr int kSecretPrefixLength = 6;
constexpr int kInstallationIdLength = 10;

QString _randomFromAlphabet(int length)
{
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(kNonceAlphabet[QRandomGenerator::system()->bounded(kNonceAlphabetSize)]);
    return out;
}

bool _isPrintableAscii(const QByteArray &text)
{
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

bool _isLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

bool _readableByOthers(const QFile &file)
{
#ifdef Q_OS_UNIX
    return file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
#else
    // NTFS rights are not reported here; the per-user configuration folder is private by default.
    Q_UNUSED(file);
    return false;
#endif
}

} // namespace

QString generateResetNonce()
{
    return _randomFromAlphabet(4);
}

QString resetCode(const QString &installationId, const QString &nonce)
{
    return installationId.toUpper() + QLatin1Char('-') + nonce.toUpper();
}

QString normalizeResetText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (_isLetterOrDigit(c))
            out += c.toUpper();
    }
    return out;
}

QString resetKeyFor(const ResetSecret &secret, const QString &code)
{
    // The dash that resetCode puts in is dropped here, so a code passed without it gives the same
    // key.
    const QByteArray message = secret.prefix + normalizeResetText(code).toUtf8();
    const QString hex = QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, secret.key, QCryptographicHash::Sha256).toHex().toUpper());
    return QStringLiteral("RST-%1-%2-%3").arg(hex.mid(0, 4), hex.mid(4, 4), hex.mid(8, 4));
}

bool isValidResetKey(const ResetSecret &secret, const QString &code, const QString &typedKey)
{
    // A full key normalizes to 15 characters, RST and 12 hex digits. Only ASCII is left by now, so
    // toLatin1 loses nothing.
    const QByteArray typed = normalizeResetText(typedKey).toLatin1();
    if (typed.isEmpty())
        return false;
    return constantTimeEquals(typed, normalizeResetText(resetKeyFor(secret, code)).toLatin1());
}

bool isResetCodeFresh(const QDateTime &requestedAt, const QDateTime &now)
{
    // The limit is 172,800,000 ms, and a code exactly that old is already stale.
    return requestedAt.msecsTo(now) < kResetCodeLifetimeSecs * 1000;
}

std::optional<ResetSecret> loadResetSecret(const QString &filePath)
{
    QFile file(filePath);
    if (!file.exists() || _readableByOthers(file) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    ResetSecret secret;
    secret.key = doc.object().value(QLatin1String("resetKey")).toString().toUtf8();
    secret.prefix = doc.object().value(QLatin1String("resetPrefix")).toString().toUtf8();
    if (secret.key.size() != kSecretKeyLength || secret.prefix.size() != kSecretPrefixLength ||
        !_isPrintableAscii(secret.key) || !_isPrintableAscii(secret.prefix))
        return std::nullopt;
    return secret;
}

ResetConfig ResetConfig::load(const QString &configDir)
{
    ResetConfig config;
    QDir dir(configDir);
    QFile idFile(dir.filePath(QStringLiteral("installation_id")));
    if (idFile.open(QIODevice::ReadOnly))
        config.installationId = normalizeResetText(QString::fromLatin1(idFile.readAll()));
    // A missing, unreadable or blank file leads to a new identifier. If saving it fails, it serves
    // this load only and the next load draws another.
    if (config.installationId.isEmpty()) {
        config.installationId = _randomFromAlphabet(kInstallationIdLength);
        dir.mkpath(QStringLiteral("."));
        // QSaveFile replaces the target only on commit, so an interrupted write leaves no
        // half-written identifier.
        QSaveFile out(idFile.fileName());
        if (out.open(QIODevice::WriteOnly)) {
            out.write(config.installationId.toLatin1());
            out.commit();
        }
    }
    config.secret = loadResetSecret(dir.filePath(QStringLiteral("password_reset.json")));
    return config;
}

} // namespace auth
