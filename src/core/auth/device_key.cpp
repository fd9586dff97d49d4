#include "core/auth/device_key.h"

#include "core/auth/password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cctype>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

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
    if (info.isSymLink() || !info.isFile() || info.size() > _maxKeyFileBytes)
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

// Gives `from` the name `to` only when nothing holds that name, a link to nowhere included, and never writes
// through a link there. (QFile::rename would copy the file's bytes to where such a link points when the rename
// itself is refused.)
bool _renameWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without that kind of rename: a second name for the file, which is refused when the name is
    // taken, then the first name goes.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
#else
    return QFile::rename(from, to);
#endif
}

// Clears the key's name of what holds it and is no key. A folder is renamed aside under a free name, never
// deleted: it may hold the user's own files. Anything else (a damaged file, a link, a device node) is removed as
// a name only: a link goes without what it points at, a device node without its device. True when the name is
// free.
bool _setAside(const QString &path)
{
    const QFileInfo found(path);
    if (!found.isSymLink() && found.isDir()) {
        const QString aside = path + QStringLiteral(".set-aside");
        QString free = aside;
        for (int n = 2; QFileInfo(free).exists() || QFileInfo(free).isSymLink(); ++n)
            free = aside + QLatin1Char('-') + QString::number(n);
        return QDir().rename(path, free);
    }
    return QFile::remove(path) || !(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
}

} // namespace

std::optional<DeviceKey> DeviceKey::load(const QString &configDir)
{
    if (const std::optional<QByteArray> key = _readKey(_keyPath(configDir)))
        return DeviceKey(*key);
    return std::nullopt;
}

std::optional<DeviceKey> DeviceKey::loadOrCreate(const QString &configDir, QString *whyNot)
{
    if (std::optional<DeviceKey> kept = load(configDir))
        return kept;
    const auto notKept = [whyNot](const QString &why) {
        if (whyNot)
            *whyNot = why;
        return std::nullopt;
    };
    if (!QDir().mkpath(configDir) || !QFileInfo(configDir).isDir())
        return notKept(QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(configDir)));
    const QString path = _keyPath(configDir);
    QByteArray key(kKeyBytes, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    // Written whole under a name of its own, readable and writable by this user only, then given the key's name
    // only if no other window has done so meanwhile: a rename that does not replace, so both windows end up with
    // the same key.
    QTemporaryFile written(path + QStringLiteral(".XXXXXX"));
    if (!written.open() || !written.setPermissions(_ownerOnly) || written.write(key.toHex()) != kKeyBytes * 2 ||
        !written.flush())
        return notKept(QStringLiteral("the key could not be written in %1").arg(QDir::toNativeSeparators(configDir)));
    const QString staged = written.fileName();
    written.setAutoRemove(false);
    written.close();
    if (_renameWithoutReplacing(staged, path))
        return DeviceKey(key);
    std::optional<DeviceKey> theirs = load(configDir);
    if (!theirs) {
        // What holds the key's name is no key: damaged, cut short, empty, a link, a device or a folder. It is
        // replaced; only a sign-in remembered with it is lost, and that could not be restored without it anyway.
        if (!_setAside(path)) {
            QFile::remove(staged);
            return notKept(QStringLiteral("%1 is not a key file and could not be moved aside")
                               .arg(QDir::toNativeSeparators(path)));
        }
        if (_renameWithoutReplacing(staged, path))
            return DeviceKey(key);
        theirs = load(configDir);
    }
    QFile::remove(staged);
    if (!theirs)
        return notKept(QStringLiteral("the key could not be given its name in %1").arg(QDir::toNativeSeparators(configDir)));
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
