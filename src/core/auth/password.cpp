/*
 * Turns passwords into self-describing hash texts, checks passwords against them, and vets new
 * passwords and user IDs. hashPassword records the rounds and salt beside the key, and
 * verifyPassword derives again with those recorded values, so changing the default rounds leaves
 * existing hashes usable. The validators return nullopt for acceptable input and otherwise a
 * message for the user.
 */
#include "core/auth/password.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace auth {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kDigestBytes = 32;

std::optional<QByteArray> _decodeBase64(const QString &text)
{
    // Characters outside Latin-1 become '?', which is not Base64 either.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength)
{
    QByteArray out;
    if (iterations < 1 || keyLength < 1)
        return out;
    out.reserve(keyLength);
    // One MAC object keeps the key schedule; reset() only restarts the message.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // Rounds up to whole digests: 32 bytes need (32 + 31) / 32 = 1 block, 40 bytes need 2, whose
    // 64 bytes are cut back to 40 at the end.
    const int blocks = (keyLength + kDigestBytes - 1) / kDigestBytes;
    for (int i = 1; i <= blocks; ++i) {
        // The block number goes in as four bytes, highest first: block 1 is 00 00 00 01.
        const char counter[4] = {char((i >> 24) & 0xff), char((i >> 16) & 0xff), char((i >> 8) & 0xff), char(i & 0xff)};
        mac.reset();
        mac.addData(salt);
        mac.addData(counter, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        // Starts at 1 because the salted MAC above was the first round; with one iteration this
        // loop does not run.
        for (int r = 1; r < iterations; ++r) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int b = 0; b < kDigestBytes; ++b)
                t[b] = char(t[b] ^ u[b]);
        }
        out.append(t);
    }
    out.truncate(keyLength);
    return out;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length with no early exit; one differing bit leaves
    // diff non-zero.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString hashPassword(const QString &password, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations, kKeyBytes);
    // Base64 contains no '$', so verifyPassword can split the text into exactly four parts. The
    // 16-byte salt takes 24 characters and the 32-byte key 44.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kHashScheme), QString::number(iterations), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(key.toBase64()));
}

bool verifyPassword(const QString &password, const QString &storedHash)
{
    const QStringList parts = storedHash.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(kHashScheme))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = _decodeBase64(parts[2]);
    const auto expected = _decodeBase64(parts[3]);
    // An empty key must be refused here: the derivation for length 0 is empty too, and the two
    // would compare equal for every password.
    if (!salt || !expected || expected->isEmpty())
        return false;
    // The stored key's own length sets how much is derived, so it need not be kKeyBytes.
    const QByteArray derived = pbkdf2Sha256(password.toUtf8(), *salt, iterations, int(expected->size()));
    if (derived.size() != expected->size())
        return false;
    return constantTimeEquals(derived, *expected);
}

bool verifyPasswordArgs(const PasswordCheck &check)
{
    return verifyPassword(check.password, check.storedHash);
}

QFuture<QString> hashPasswordInBackground(const QString &password)
{
    // The password is captured by value, since the caller's string may be gone before the task
    // runs.
    return QtConcurrent::run([password] { return hashPassword(password); });
}

QFuture<bool> verifyPasswordInBackground(const PasswordCheck &check)
{
    return QtConcurrent::run([check] { return verifyPasswordArgs(check); });
}

std::optional<QString> validatePassword(const QString &password)
{
    if (password.size() < 4)
        return QStringLiteral("Password must be at least 4 characters");
    // Four spaces pass the length test and are caught here. Spaces around other characters stay
    // part of the password.
    if (password.trimmed().isEmpty())
        return QStringLiteral("Password cannot be blank");
    return std::nullopt;
}

std::optional<QString> validateUsername(const QString &username)
{
    // Trimmed as normalizeUsername does, so the checks see the length that is stored: " ab "
    // counts as 2 and is refused.
    const QString id = username.trimmed();
    if (id.size() < 3)
        return QStringLiteral("User ID must be at least 3 characters");
    if (id.size() > 40)
        return QStringLiteral("User ID is too long");
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                             u == '_' || u == '-';
        if (!allowed)
            return QStringLiteral("Use only letters, numbers, dot, underscore or dash");
    }
    return std::nullopt;
}

QString normalizeUsername(const QString &username)
{
    return username.trimmed().toLower();
}

} // namespace auth
