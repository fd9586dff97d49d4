/*
 * Checks password-reset codes and the keys that answer them. A key is derived from the code under
 * a secret loaded from a JSON file, so the tests use one fixed secret for the derivation and
 * temporary directories for the loading rules.
 */
#include "core/auth/reset_key.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace auth;

namespace {

// A made-up secret for the tests only.
const ResetSecret kTestSecret{.key = "test-only-secret-key-of-35-chars-xx", .prefix = "TPFX01"};

// Opening for writing truncates, so each call replaces the previous content. Permissions are set
// outright because the load under test depends on them. A failed assertion here leaves only this
// helper, not the calling test.
void _writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    f.setPermissions(permissions);
}

} // namespace

TEST(ResetKey, NonceAlphabetAndCodeShape)
{
    // I, O, 0 and 1 are left out of the alphabet. The nonce is random, so 500 draws make a stray
    // character likely to show.
    const QRegularExpression nonceShape("^[A-HJ-NP-Z2-9]{4}$");
    for (int i = 0; i < 500; ++i) {
        const QString nonce = generateResetNonce();
        ASSERT_TRUE(nonceShape.match(nonce).hasMatch()) << nonce.toStdString();
    }
    EXPECT_EQ(resetCode("ab12cd", "x2yz"), "AB12CD-X2YZ");
}

TEST(ResetKey, KeyIsHmacOfPrefixAndNormalisedCode)
{
    ASSERT_EQ(kTestSecret.key.size(), 35);
    // The expected key is computed here independently: the prefix and the code, upper-cased and
    // without its separator, go through HMAC-SHA256, and the first 12 hex digits form three groups
    // of four.
    const QByteArray mac =
        QMessageAuthenticationCode::hash("TPLH34GR64GAN2BD", kTestSecret.key, QCryptographicHash::Sha256)
            .toHex()
            .toUpper();
    const QString expected = QStringLiteral("RST-%1-%2-%3").arg(mac.mid(0, 4), mac.mid(4, 4), mac.mid(8, 4));
    EXPECT_EQ(resetKeyFor(kTestSecret, "AB12CD-X2YZ"), expected);
    EXPECT_EQ(resetKeyFor(kTestSecret, "ab12cd x2yz"), expected);
}

TEST(ResetKey, TypedKeyForms)
{
    const QString code = "AB12CD-X2YZ";
    const QString key = resetKeyFor(kTestSecret, code);
    // Skips the four characters of "RST-", leaving the 12 digits. The cases then show that letter
    // case, blanks and dashes do not matter, while the RST itself is required.
    const QString digits = key.mid(4).remove('-');
    const std::pair<QString, bool> cases[] = {
        {key, true},
        {key.toLower(), true},
        {"RST" + digits, true},
        {" rst " + digits.left(6) + " " + digits.mid(6) + " ", true},
        {digits, false},
        {"", false},
        {"---", false},
        {"RST-0000-0000-0000", false},
    };
    for (const auto &[typed, valid] : cases)
        EXPECT_EQ(isValidResetKey(kTestSecret, code, typed), valid) << typed.toStdString();
    EXPECT_FALSE(isValidResetKey(kTestSecret, "AB12CD-X2YA", key)) << "a key belongs to its code";
    ResetSecret other = kTestSecret;
    other.prefix = "OTHER1";
    EXPECT_FALSE(isValidResetKey(other, code, key));
}

// The limit is exclusive: an age of 172,799 seconds is fresh, 172,800 is not.
TEST(ResetKey, FreshForLessThan48Hours)
{
    const QDateTime at(QDate(2025, 3, 1), QTime(10, 0));
    EXPECT_TRUE(isResetCodeFresh(at, at));
    EXPECT_TRUE(isResetCodeFresh(at, at.addSecs(48 * 3600 - 1)));
    EXPECT_FALSE(isResetCodeFresh(at, at.addSecs(48 * 3600)));
    EXPECT_TRUE(isResetCodeFresh(at, at.addDays(-5))) << "a request in the future counts as fresh";
}

TEST(ResetConfig, SecretFileRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("password_reset.json");
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_FALSE(loadResetSecret(path).has_value()) << "missing";

    _writeFile(path, R"({"resetKey": "test-only-secret-key-of-35-chars-xx", "resetPrefix": "TPFX01"})", owner);
    const auto secret = loadResetSecret(path);
    ASSERT_TRUE(secret.has_value());
    EXPECT_EQ(secret->key, kTestSecret.key);
    EXPECT_EQ(secret->prefix, kTestSecret.prefix);

    _writeFile(path, R"({"resetKey": "too short", "resetPrefix": "TPFX01"})", owner);
    EXPECT_FALSE(loadResetSecret(path).has_value()) << "wrong length";
    _writeFile(path, "not json", owner);
    EXPECT_FALSE(loadResetSecret(path).has_value()) << "malformed";
#ifdef Q_OS_UNIX
    // The content is the same as in the accepted file, so only the permissions can cause the
    // refusal.
    _writeFile(path, R"({"resetKey": "test-only-secret-key-of-35-chars-xx", "resetPrefix": "TPFX01"})",
               owner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    EXPECT_FALSE(loadResetSecret(path).has_value()) << "readable by others";
#endif
}

TEST(ResetConfig, InstallationIdIsStable)
{
    QTemporaryDir dir;
    const ResetConfig first = ResetConfig::load(dir.filePath("config"));
    EXPECT_TRUE(QRegularExpression("^[A-Z0-9]{10}$").match(first.installationId).hasMatch());
    EXPECT_FALSE(first.secret.has_value());
    // The second load uses the same path and must find the ID that the first one stored.
    EXPECT_EQ(ResetConfig::load(dir.filePath("config")).installationId, first.installationId);
}
