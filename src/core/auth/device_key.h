#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The secret that binds a remembered sign-in to one computer and one user account on it: 32 bytes from the
// secure random source, kept as hex in "sign_in_key" in the user's configuration folder (readable by that
// user only). A company file keeps only a keyed hash of the remembered sign-in made with it, so the file
// alone (copied, restored on another computer, or with its settings written by hand) signs nobody in.
namespace auth {

class DeviceKey
{
public:
    static constexpr int kKeyBytes = 32;
    static inline const QString kFileName = QStringLiteral("sign_in_key");

    // The key kept in `configDir`; none when there is none or it is unreadable or malformed. Only a regular file
    // of a few hundred bytes at most is read, never one reached through a link; a key others could read is made
    // this user's alone.
    static std::optional<DeviceKey> load(const QString &configDir);
    // The key kept in `configDir`, made and kept first (readable and writable by this user only) when there is
    // none or what is kept is no key; none when it cannot be kept, and then `whyNot` (when given) says why, as
    // a clause ("… could not be moved aside"). What holds the key's name and is no key is replaced: a file, a
    // link (never written through) or a device node goes; a folder, which may hold the user's own files, is
    // renamed aside as "sign_in_key.set-aside" (numbered when that name is taken). Two windows making it at once
    // agree on one: the second takes the first one's.
    static std::optional<DeviceKey> loadOrCreate(const QString &configDir, QString *whyNot = nullptr);

    // The hash kept beside a remembered sign-in: HMAC-SHA256 over the user's id and the stored expiry text.
    QString sessionHash(int64_t userId, const QString &expires) const;
    // Whether `storedHash` is this key's hash of exactly that user and expiry; compared in constant time.
    bool made(int64_t userId, const QString &expires, const QString &storedHash) const;

private:
    explicit DeviceKey(QByteArray key) : m_key(std::move(key)) {}

    QByteArray m_key;
};

} // namespace auth
