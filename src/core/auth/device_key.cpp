#include "core/auth/device_key.h"

#include "core/auth/password.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cctype>

namespace auth {

namespace {

std::optional<QByteArray> _keyFromText(const QByteArray &text)
{
    const QByteArray hex = text.trimmed();
    if (hex.size() != DeviceKey::kKeyBytes * 2)
        return std::nullopt;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex);
}

} // namespace

std::optional<DeviceKey> DeviceKey::load(const QString &configDir)
{
    QFile file(QDir(configDir).filePath(kFileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QByteArray> key = _keyFromText(file.read(kKeyBytes * 4));
    if (!key)
        return std::nullopt;
    return DeviceKey(*key);
}

std::optional<DeviceKey> DeviceKey::loadOrCreate(const QString &configDir)
{
    if (std::optional<DeviceKey> kept = load(configDir))
        return kept;
    if (!QDir().mkpath(configDir))
        return std::nullopt;
    QByteArray key(kKeyBytes, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    // Written whole under a name of its own, then given the key's name only if no other window has done so
    // meanwhile: a rename that does not replace, so both windows end up with the same key.
    QTemporaryFile written(QDir(configDir).filePath(kFileName + QStringLiteral(".XXXXXX")));
    if (!written.open())
        return std::nullopt;
    written.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (written.write(key.toHex()) != kKeyBytes * 2 || !written.flush())
        return std::nullopt;
    written.close();
    if (written.rename(QDir(configDir).filePath(kFileName))) {
        written.setAutoRemove(false);
        return DeviceKey(key);
    }
    return load(configDir);
}

QString DeviceKey::sessionHash(int64_t userId, const QString &expires) const
{
    const QByteArray message = "remembered-sign-in\n" + QByteArray::number(qint64(userId)) + '\n' + expires.toUtf8();
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256).toHex());
}

bool DeviceKey::made(int64_t userId, const QString &expires, const QString &storedHash) const
{
    const QByteArray expected = sessionHash(userId, expires).toLatin1();
    const QByteArray stored = storedHash.trimmed().toLower().toLatin1();
    return stored.size() == expected.size() && constantTimeEquals(stored, expected);
}

} // namespace auth
