/*
 * Checks password hashing from key derivation up to the stored text, and the rules that passwords
 * and user IDs must meet. A stored text has four parts split by '$': the tag, the iteration count,
 * the salt and the key, the last two in Base64. The vector tests build such texts by hand to
 * measure verifyPassword against known results; other tests go round trip from hashPassword into
 * verifyPassword.
 */
#include "core/auth/password.h"

#include <gtest/gtest.h>

namespace password_test {

using namespace auth;

namespace {

// The expected key also sets the length to derive: 80 hex digits in keyHex ask for 40 bytes, which
// takes two SHA-256 blocks of 32 bytes with the second cut to 8.
struct Vector
{
    const char *name;
    QByteArray password;
    QByteArray salt;
    int iterations;
    const char *keyHex;
};

// Builds the text without hashPassword, which picks its own salt. The count is filled in first,
// then salt and key go in together.
QString _stored(const Vector &v)
{
    return QStringLiteral("pbkdf2_sha256$%1$%2$%3")
        .arg(v.iterations)
        .arg(QString::fromLatin1(v.salt.toBase64()), QString::fromLatin1(QByteArray::fromHex(v.keyHex).toBase64()));
}

// The 100-byte password exceeds the 64-byte block of SHA-256, so HMAC must hash it down before
// use.
const Vector kVectors[] = {
    {"OneRound", "password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
    {"Rounds4096", "password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    {"TwoBlocks40Bytes", "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    {"TwoFullBlocks", "passwd", "salt", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30b"
     "d509112041d3a19783"},
    {"KeyLongerThanBlock", QByteArray(100, 'x'), "salt", 2,
     "d43a18cd77bafc1a4b0c6025dbbf29c7e6d67acce6ad02a736d4a3003b6a3c26"},
};

class KnownVectors : public testing::TestWithParam<Vector>
{
};

} // namespace

TEST_P(KnownVectors, DeriveAndVerify)
{
    const Vector &v = GetParam();
    const QByteArray expected = QByteArray::fromHex(v.keyHex);
    EXPECT_EQ(pbkdf2Sha256(v.password, v.salt, v.iterations, int(expected.size())).toHex(), expected.toHex());
    EXPECT_TRUE(verifyPassword(QString::fromUtf8(v.password), _stored(v)));
    EXPECT_FALSE(verifyPassword(QString::fromUtf8(v.password) + "!", _stored(v)));
}

INSTANTIATE_TEST_SUITE_P(Pbkdf2HmacSha256, KnownVectors, testing::ValuesIn(kVectors),
                         [](const testing::TestParamInfo<Vector> &p) { return std::string(p.param.name); });

TEST(PasswordHash, FormatAndFreshSalt)
{
    const QString a = hashPassword("s3cret pass");
    const QString b = hashPassword("s3cret pass");
    // 13 for the tag, 5 for 20000, 24 for the salt, 44 for the key and 3 separators make 89. In
    // Base64, 24 characters hold 16 bytes and 44 hold 32.
    EXPECT_EQ(a.size(), 89);
    EXPECT_TRUE(a.startsWith("pbkdf2_sha256$20000$"));
    const QStringList parts = a.split('$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[2].size(), 24);
    EXPECT_EQ(parts[3].size(), 44);
    // A new salt for each call makes equal passwords store differently, yet both verify because
    // the salt is read back from the text.
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword("s3cret pass", a));
    EXPECT_TRUE(verifyPassword("s3cret pass", b));
    EXPECT_FALSE(verifyPassword("S3cret pass", a)) << "passwords are case-sensitive";
}

TEST(PasswordHash, CountTravelsInTheText)
{
    const QString stored = hashPassword("abcd", 1000);
    EXPECT_TRUE(stored.startsWith("pbkdf2_sha256$1000$"));
    EXPECT_TRUE(verifyPassword("abcd", stored));
}

TEST(PasswordHash, UsedExactlyAsTypedFromUtf8)
{
    const QString spaced = hashPassword(" ab ", 10);
    EXPECT_TRUE(verifyPassword(" ab ", spaced));
    EXPECT_FALSE(verifyPassword("ab", spaced));
    // Derived independently from the UTF-8 bytes of the Devanagari text.
    EXPECT_TRUE(
        verifyPassword(QStringLiteral("पासवर्ड"),
                       "pbkdf2_sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$9l5RUxyoMBZqZq0SbWBCyNeDAUcTUstKjXagbnS4peY="));
}

// The cases built from p alter a text that does verify, so the alteration alone can explain the
// refusal. 4294967301 is 2^32 + 5: cut to 32 bits it would become 5, the true count, and match.
TEST(PasswordHash, MalformedStoredTextsNeverMatchNorThrow)
{
    const QString good = hashPassword("abcd", 5);
    const QStringList p = good.split('$');
    const std::pair<const char *, QString> cases[] = {
        {"three parts", p[0] + "$" + p[1] + "$" + p[2]},
        {"five parts", good + "$x"},
        {"other tag", "pbkdf2_sha1$" + p[1] + "$" + p[2] + "$" + p[3]},
        {"zero rounds", p[0] + "$0$" + p[2] + "$" + p[3]},
        {"negative rounds", p[0] + "$-1$" + p[2] + "$" + p[3]},
        {"text rounds", p[0] + "$many$" + p[2] + "$" + p[3]},
        // A true hash of "abcd": only the bound on the rounds refuses it, before any hashing is done.
        {"rounds over a million",
         "pbkdf2_sha256$1000001$MDEyMzQ1Njc4OWFiY2RlZg==$BA1PTN+oKfE1uQTTGS3PufkUCAq5W1c4rOKCb+TaJ+4="},
        {"rounds past int", p[0] + "$4294967301$" + p[2] + "$" + p[3]},
        {"bad salt", p[0] + "$5$***$" + p[3]},
        {"bad key", p[0] + "$5$" + p[2] + "$%%%%"},
        {"non-Latin key", p[0] + "$5$" + p[2] + QStringLiteral("$ключ")},
        {"empty key", p[0] + "$5$" + p[2] + "$"},
        {"empty text", ""},
    };
    EXPECT_TRUE(verifyPassword("abcd", good));
    for (const auto &[name, stored] : cases) {
        // Starts as true so that a throw, which leaves it unassigned, also fails the check below.
        bool result = true;
        EXPECT_NO_THROW(result = verifyPassword("abcd", stored)) << name;
        EXPECT_FALSE(result) << name;
    }
}

TEST(PasswordHash, ConstantTimeEquals)
{
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("xbc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
}

// Length is judged before blankness and counts spaces: the empty text gets the length message,
// four spaces get the blank one, and " ab " passes with four characters.
TEST(CredentialRules, Passwords)
{
    const std::pair<QString, QString> cases[] = {
        {"", "Password must be at least 4 characters"},
        {"abc", "Password must be at least 4 characters"},
        {"    ", "Password cannot be blank"},
        {"\t \n ", "Password cannot be blank"},
        {" ab ", ""},
        {"abcd", ""},
    };
    for (const auto &[password, message] : cases)
        EXPECT_EQ(validatePassword(password).value_or(""), message) << password.toStdString();
}

// Surrounding blanks are dropped before the length is judged: " ab " is refused as two characters.
// The limit of 40 is inclusive, and normalizeUsername both trims and lower-cases.
TEST(CredentialRules, UserIds)
{
    const std::pair<QString, QString> cases[] = {
        {" ab ", "User ID must be at least 3 characters"},
        {QString(41, 'a'), "User ID is too long"},
        {QString(40, 'a'), ""},
        {"ram kumar", "Use only letters, numbers, dot, underscore or dash"},
        {"ram@shop", "Use only letters, numbers, dot, underscore or dash"},
        {QStringLiteral("रामू"), "Use only letters, numbers, dot, underscore or dash"},
        {"  Ram.K_2-x  ", ""},
    };
    for (const auto &[id, message] : cases)
        EXPECT_EQ(validateUsername(id).value_or(""), message) << id.toStdString();
    EXPECT_EQ(normalizeUsername("  Ram.K_2-x  "), "ram.k_2-x");
}

TEST(PasswordHash, BackgroundFormsAgree)
{
    QFuture<QString> hashed = hashPasswordInBackground("abcd");
    // result() waits for the background work, so the stored text is complete before it is
    // verified.
    const QString stored = hashed.result();
    EXPECT_TRUE(verifyPasswordInBackground({.password = "abcd", .storedHash = stored}).result());
    EXPECT_FALSE(verifyPasswordInBackground({.password = "abce", .storedHash = stored}).result());
}

} // namespace password_test
