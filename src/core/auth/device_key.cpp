#include "core/auth/device_key.h"

#include "core/auth/password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cctype>

namespace auth {

namespace {

// A kept key is its 64 hex digits, perhaps with a line end or spaces a hand edit left; a file larger than this
// is no key and is not read further.
constexpr qint64 _maxKeyFileBytes = 256;

constexpr QFileDevice::Permissions _ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions _othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;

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

QString _keyPath(const QString &configDir) { return QDir(configDir).filePath(DeviceKey::kFileName); }

// The key in the file at `path`. Only a regular file is opened (a FIFO or device put in its place would hold the
// reading thread, the company's database thread, for as long as nothing writes to it), and only a few hundred
// bytes are read. A key readable by others is kept for this user alone from now on.
std::optional<QByteArray> _readKey(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > _maxKeyFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return std::nullopt;
    const QByteArray text = file.read(_maxKeyFileBytes + 1);
    if (text.size() > _maxKeyFileBytes)
        return std::nullopt;
    const std::optional<QByteArray> key = _keyFromText(text);
    if (key && (file.permissions() & _othersMay))
        file.setPermissions(_ownerOnly);
    return key;
}

} // namespace

std::optional<DeviceKey> DeviceKey::load(const QString &configDir)
{
    if (const std::optional<QByteArray> key = _readKey(_keyPath(configDir)))
        return DeviceKey(*key);
    return std::nullopt;
}

std::optional<DeviceKey> DeviceKey::loadOrCreate(const QString &configDir)
{
    if (std::optional<DeviceKey> kept = load(configDir))
        return kept;
    if (!QDir().mkpath(configDir))
        return std::nullopt;
    const QString path = _keyPath(configDir);
    QByteArray key(kKeyBytes, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    // Written whole under a name of its own, readable and writable by this user only, then given the key's name
    // only if no other window has done so meanwhile: a rename that does not replace, so both windows end up with
    // the same key.
    QTemporaryFile written(path + QStringLiteral(".XXXXXX"));
    if (!written.open())
        return std::nullopt;
    if (!written.setPermissions(_ownerOnly) || written.write(key.toHex()) != kKeyBytes * 2 || !written.flush())
        return std::nullopt;
    const QString staged = written.fileName();
    written.setAutoRemove(false);
    written.close();
    if (QFile::rename(staged, path))
        return DeviceKey(key);
    std::optional<DeviceKey> theirs = load(configDir);
    if (!theirs) {
        // What holds the key's name is no key: damaged, cut short, empty, or not a file. It is replaced; only a
        // sign-in remembered with it is lost, and that could not be restored without it anyway.
        QFile::remove(path);
        if (QFile::rename(staged, path))
            return DeviceKey(key);
        theirs = load(configDir);
    }
    QFile::remove(staged);
    return theirs;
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
