/*
 * Opens an encrypted PDF with the empty user password and decrypts its strings and streams. The
 * PdfSecurity constructor reads the encryption dictionary, picks one method for strings and one
 * for streams, derives the file key and sets m_opened only once that key has been checked against
 * the U entry. decryptString and decryptStream then go through _decrypt, which makes a key for the
 * object and hands the data to RC4 or to AES in CBC mode. While the file is not opened they return
 * their input unchanged, so a caller has to look at opened() to tell plain data from data still
 * encrypted.
 */
#include "core/import/pdf_crypt.h"

#include "core/import/pdf_objects.h"

#include <QCryptographicHash>

#include <array>

namespace {

// The padding of passwords (revisions 2 to 4).
const unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                    0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                    0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The result has 32 bytes whatever comes in: a longer password is cut, a shorter one is filled up
// from the start of kPadding. A 5-byte password is followed by 27 padding bytes, and an empty one
// gives the whole of kPadding.
QByteArray _padded(const QByteArray &password)
{
    QByteArray out = password.left(32);
    out.append(reinterpret_cast<const char *>(kPadding), 32 - out.size());
    return out;
}

QByteArray _md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// Lowest byte first whatever the machine's own byte order, since the bytes go into a hash:
// 0xFFFFFFFC becomes FC FF FF FF.
QByteArray _le32(quint32 value)
{
    QByteArray out(4, '\0');
    for (int k = 0; k < 4; ++k)
        out[k] = char((value >> (8 * k)) & 0xFF);
    return out;
}

// AES (FIPS 197): the tables are worked out once from the field's arithmetic.
struct _AesTables
{
    std::array<quint8, 256> sbox{};
    std::array<quint8, 256> inverse{};

    _AesTables()
    {
        // Multiplying by 3 walks p through all 255 non-zero values of the field while q is divided
        // by 3, so q stays the inverse of p and no search is needed. The first step gives p = 3
        // and q = 0xF6, and the rotations and the 0x63 turn that into sbox[3] = 0x7B.
        quint8 p = 1;
        quint8 q = 1;
        const auto rotl = [](quint8 x, int shift) { return quint8((x << shift) | (x >> (8 - shift))); };
        do {
            p = quint8(p ^ (p << 1) ^ ((p & 0x80) ? 0x1B : 0)); // p times 3
            q ^= quint8(q << 1);                                // q divided by 3
            q ^= quint8(q << 2);
            q ^= quint8(q << 4);
            if (q & 0x80)
                q ^= 0x09;
            const quint8 x = q ^ rotl(q, 1) ^ rotl(q, 2) ^ rotl(q, 3) ^ rotl(q, 4);
            sbox[p] = x ^ 0x63;
        } while (p != 1);
        // Zero has no inverse and p never reaches it, so its entry is set by hand. This has to
        // come before the loop below, which turns the finished table round.
        sbox[0] = 0x63;
        for (int i = 0; i < 256; ++i)
            inverse[sbox[size_t(i)]] = quint8(i);
    }
};

// Built at the first call and shared afterwards; the language runs the initialisation of a local
// static once even if several threads arrive together.
const _AesTables &_aes()
{
    static const _AesTables tables;
    return tables;
}

// Doubling in the field of AES: a bit shifted out of the top is folded back in with 0x1B. 0x57
// gives 0xAE, and 0xAE gives 0x47.
quint8 _times2(quint8 x)
{
    return quint8((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Adds up the doublings of x that the bits of y select, with exclusive or as the addition. For 3
// times 14 (binary 1110) that is 6 ^ 12 ^ 24 = 18.
quint8 _multiply(quint8 x, quint8 y)
{
    quint8 out = 0;
    while (y) {
        if (y & 1)
            out ^= x;
        x = _times2(x);
        y >>= 1;
    }
    return out;
}

// AES on one 16-byte block, changed in place. The block is held column by column, with row r of
// column c at s[r + 4 * c]. The key must have 16 or 32 bytes, which both CBC functions check
// beforehand; with fewer than 4 bytes nk would be 0 and the remainder by nk undefined.
class _Aes
{
public:
    explicit _Aes(const QByteArray &key)
    {
        const _AesTables &t = _aes();
        const int nk = int(key.size() / 4);
        // A 16-byte key has nk = 4, which gives 10 rounds and 44 words; a 32-byte key has nk = 8,
        // which gives 14 rounds and 60 words. There is one round key more than there are rounds,
        // because one is added before the first.
        m_rounds = nk + 6;
        const int words = 4 * (m_rounds + 1);
        m_keys.resize(size_t(words) * 4);
        for (int i = 0; i < nk * 4; ++i)
            m_keys[size_t(i)] = quint8(key[i]);
        quint8 rcon = 1;
        // Each new word is the word nk places back combined with the word just before it, which is
        // first rotated, substituted and mixed with rcon wherever i is a multiple of nk. The words
        // must be made in order, as each builds on earlier ones.
        for (int i = nk; i < words; ++i) {
            quint8 temp[4];
            for (int k = 0; k < 4; ++k)
                temp[k] = m_keys[size_t((i - 1) * 4 + k)];
            if (i % nk == 0) {
                const quint8 first = temp[0];
                temp[0] = quint8(t.sbox[temp[1]] ^ rcon);
                temp[1] = t.sbox[temp[2]];
                temp[2] = t.sbox[temp[3]];
                temp[3] = t.sbox[first];
                rcon = _times2(rcon);
            } else if (nk > 6 && i % nk == 4) {
                // Only keys longer than 24 bytes get this extra substitution, halfway between two
                // multiples of nk.
                for (quint8 &b : temp)
                    b = t.sbox[b];
            }
            for (int k = 0; k < 4; ++k)
                m_keys[size_t(i * 4 + k)] = m_keys[size_t((i - nk) * 4 + k)] ^ temp[k];
        }
    }

    void encrypt(quint8 *s) const
    {
        const _AesTables &t = _aes();
        _addKey(s, 0);
        for (int round = 1; round <= m_rounds; ++round) {
            for (int k = 0; k < 16; ++k)
                s[k] = t.sbox[s[k]];
            _shiftRows(s);
            if (round != m_rounds) {
                for (int c = 0; c < 4; ++c) {
                    quint8 *a = s + 4 * c;
                    // The four old values are copied first because every output byte of the column
                    // needs all of them. Three times a value is written as its double combined
                    // with itself.
                    const quint8 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
                    a[0] = quint8(_times2(a0) ^ _times2(a1) ^ a1 ^ a2 ^ a3);
                    a[1] = quint8(a0 ^ _times2(a1) ^ _times2(a2) ^ a2 ^ a3);
                    a[2] = quint8(a0 ^ a1 ^ _times2(a2) ^ _times2(a3) ^ a3);
                    a[3] = quint8(_times2(a0) ^ a0 ^ a1 ^ a2 ^ _times2(a3));
                }
            }
            _addKey(s, round);
        }
    }

    // Undoes encrypt from the last round key back to the first. The columns are unmixed after the
    // round key is added, and not at round 0, because encrypt leaves the mixing out of its last
    // round.
    void decrypt(quint8 *s) const
    {
        const _AesTables &t = _aes();
        _addKey(s, m_rounds);
        for (int round = m_rounds - 1; round >= 0; --round) {
            _inverseShiftRows(s);
            for (int k = 0; k < 16; ++k)
                s[k] = t.inverse[s[k]];
            _addKey(s, round);
            if (round != 0) {
                for (int c = 0; c < 4; ++c) {
                    quint8 *a = s + 4 * c;
                    const quint8 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
                    a[0] = _multiply(a0, 14) ^ _multiply(a1, 11) ^ _multiply(a2, 13) ^ _multiply(a3, 9);
                    a[1] = _multiply(a0, 9) ^ _multiply(a1, 14) ^ _multiply(a2, 11) ^ _multiply(a3, 13);
                    a[2] = _multiply(a0, 13) ^ _multiply(a1, 9) ^ _multiply(a2, 14) ^ _multiply(a3, 11);
                    a[3] = _multiply(a0, 11) ^ _multiply(a1, 13) ^ _multiply(a2, 9) ^ _multiply(a3, 14);
                }
            }
        }
    }

private:
    void _addKey(quint8 *s, int round) const
    {
        for (int k = 0; k < 16; ++k)
            s[k] ^= m_keys[size_t(round * 16 + k)];
    }
    // Row r moves r columns to the left, wrapping round: s[5] goes to place 1. It works through a
    // copy, since writing in place would overwrite bytes still to be read.
    static void _shiftRows(quint8 *s)
    {
        quint8 out[16];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                out[r + 4 * c] = s[r + 4 * ((c + r) % 4)];
        }
        std::copy(out, out + 16, s);
    }
    // The same index rule with the two sides exchanged, so that s[1] goes back to place 5.
    static void _inverseShiftRows(quint8 *s)
    {
        quint8 out[16];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                out[r + 4 * ((c + r) % 4)] = s[r + 4 * c];
        }
        std::copy(out, out + 16, s);
    }

    int m_rounds = 10;
    std::vector<quint8> m_keys;
};

// The hash of revision 6 (ISO 32000-2, algorithm 2.B); revision 5 is its first SHA-256 alone.
QByteArray _hash2B(const QByteArray &password, const QByteArray &salt, const QByteArray &userData, bool revision6)
{
    QByteArray k = QCryptographicHash::hash(password + salt + userData, QCryptographicHash::Sha256);
    if (!revision6)
        return k;
    for (int round = 0;; ++round) {
        const QByteArray once = password + k + userData;
        // The 64 repetitions also make the length a multiple of 16, so aesCbcEncrypt drops
        // nothing. k has at least 32 bytes in every round, enough for both the key and the
        // initialisation vector taken from it.
        const QByteArray k1 = once.repeated(64);
        const QByteArray e = pdfcrypt::aesCbcEncrypt(k.left(16), k.mid(16, 16), k1);
        // The rule asks for the first 16 bytes as one big number modulo 3. As 256 leaves 1 when
        // divided by 3, the sum of the bytes leaves the same remainder.
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += quint8(e[i]);
        const QCryptographicHash::Algorithm algorithms[] = {QCryptographicHash::Sha256, QCryptographicHash::Sha384,
                                                            QCryptographicHash::Sha512};
        k = QCryptographicHash::hash(e, algorithms[sum % 3]);
        // At least 64 rounds are run. After the 64th (round = 63) the loop ends if the last byte
        // of e is at most 32, after the 65th if it is at most 33, and so on.
        if (round >= 63 && quint8(e[e.size() - 1]) <= round + 1 - 32)
            break;
        if (round > 2000)
            break; // never met: the rule above ends it within a few rounds past 64
    }
    return k.left(32);
}

} // namespace

namespace pdfcrypt {

QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    // An empty key would make the remainder in the key setup a division by zero.
    if (key.isEmpty())
        return data;
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[size_t(i)] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[size_t(i)] + quint8(key[i % key.size()])) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    int i = 0;
    int j = 0;
    for (qsizetype k = 0; k < data.size(); ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[size_t(i)]) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
        out[k] = char(quint8(data[k]) ^ s[size_t((s[size_t(i)] + s[size_t(j)]) & 0xFF)]);
    }
    return out;
}

// A key of 24 bytes is refused like any other wrong size, with an empty result. Bytes past the
// last whole block are dropped: 40 bytes in give 32 out.
QByteArray aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    if ((key.size() != 16 && key.size() != 32) || iv.size() != 16)
        return {};
    const _Aes aes(key);
    QByteArray out(data.size() - data.size() % 16, Qt::Uninitialized);
    // Holds the vector at first and then the last encrypted block, which the next plain block is
    // combined with before it is encrypted.
    quint8 chain[16];
    std::copy(iv.constData(), iv.constData() + 16, chain);
    for (qsizetype at = 0; at + 16 <= data.size(); at += 16) {
        for (int k = 0; k < 16; ++k)
            chain[k] ^= quint8(data[at + k]);
        aes.encrypt(chain);
        std::copy(chain, chain + 16, out.data() + at);
    }
    return out;
}

QByteArray aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    if ((key.size() != 16 && key.size() != 32) || iv.size() != 16)
        return {};
    const _Aes aes(key);
    QByteArray out(data.size() - data.size() % 16, Qt::Uninitialized);
    quint8 previous[16];
    std::copy(iv.constData(), iv.constData() + 16, previous);
    for (qsizetype at = 0; at + 16 <= data.size(); at += 16) {
        quint8 block[16];
        std::copy(data.constData() + at, data.constData() + at + 16, block);
        // decrypt overwrites the block, yet the next round needs the encrypted bytes, so they are
        // kept aside.
        quint8 cipher[16];
        std::copy(block, block + 16, cipher);
        aes.decrypt(block);
        for (int k = 0; k < 16; ++k)
            out[at + k] = char(block[k] ^ previous[k]);
        std::copy(cipher, cipher + 16, previous);
    }
    return out;
}

} // namespace pdfcrypt

PdfSecurity::PdfSecurity(const PdfObject &encrypt, const QByteArray &firstId, int dictionaryNumber)
    : m_dictionaryNumber(dictionaryNumber)
{
    if (!encrypt.get("Filter").isName("Standard"))
        return; // a public-key or other handler: no password of ours opens it
    const int v = encrypt.get("V").intValue(0);
    const int r = encrypt.get("R").intValue(0);
    const QByteArray o = encrypt.get("O").bytes();
    const QByteArray u = encrypt.get("U").bytes();
    // The permissions, a signed 32-bit number some writers give as its unsigned value.
    const quint32 p = quint32(pdfsyntax::clampedInteger(encrypt.get("P").numberValue(0), -0x80000000LL, 0xFFFFFFFFLL));
    m_encryptMetadata = !encrypt.get("EncryptMetadata").isNull() ? encrypt.get("EncryptMetadata").boolValue() : true;

    // Before V 4 there are no named crypt filters and everything is RC4. From 4 on, the name is
    // looked up in CF and its CFM decides; a missing name, Identity or an unknown CFM leaves the
    // data as it is.
    const auto methodOf = [&](const PdfObject &filterName) {
        if (v < 4)
            return Method::rc4;
        if (!filterName.isName() || filterName.isName("Identity"))
            return Method::none;
        const PdfObject cf = encrypt.get("CF").get(filterName.bytes());
        const PdfObject cfm = cf.get("CFM");
        if (cfm.isName("V2"))
            return Method::rc4;
        if (cfm.isName("AESV2"))
            return Method::aesV2;
        if (cfm.isName("AESV3"))
            return Method::aesV3;
        return Method::none;
    };
    m_strings = methodOf(encrypt.get("StrF"));
    m_streams = methodOf(encrypt.get("StmF"));

    if (r >= 5) {
        // Revisions 5 and 6: the file key is kept encrypted under a hash of the password.
        if (u.size() < 48 || o.size() < 48)
            return;
        const bool revision6 = r >= 6;
        const QByteArray password;
        const QByteArray ue = encrypt.get("UE").bytes();
        const QByteArray zeroIv(16, '\0');
        // U is a 32-byte hash, an 8-byte salt for checking the password and an 8-byte salt for the
        // key. The first salt proves the password; only then does the hash with the second decrypt
        // UE into the file key. If the check fails m_key stays empty and the file stays locked.
        if (_hash2B(password, u.mid(32, 8), {}, revision6) == u.left(32) && ue.size() >= 32)
            m_key = pdfcrypt::aesCbcDecrypt(_hash2B(password, u.mid(40, 8), {}, revision6), zeroIv, ue.left(32));
        m_opened = m_key.size() == 32;
        return;
    }

    // Revisions 2 to 4: the key is a hash of the padded password, the owner entry, the permissions and the ID.
    const int length = v == 1 ? 5 : std::clamp(encrypt.get("Length").intValue(40) / 8, 5, 16);
    // The key length in bytes: revision 2 is fixed at 5, later ones follow Length, so 128 bits
    // give 16 and a missing Length gives 5.
    const int n = r == 2 ? 5 : length;
    const auto keyFor = [&](const QByteArray &password) {
        // The order of the parts is fixed by the format, and a change in any of them gives another
        // key. The four 0xFF bytes are added only from revision 4 on, when the metadata is left
        // unencrypted.
        QByteArray key = _md5(_padded(password) + o.left(32) + _le32(p) + firstId +
                              (r >= 4 && !m_encryptMetadata ? QByteArray(4, '\xFF') : QByteArray()));
        if (r >= 3) {
            for (int k = 0; k < 50; ++k)
                key = _md5(key.left(n));
        }
        return key.left(n);
    };
    // Rebuilds the U entry from the key and compares. From revision 3 on, RC4 runs 20 times, once
    // with the key itself and then with each key byte combined with 1 to 19; only 16 bytes are
    // compared, as the rest of U is filler there.
    const auto opensAsUser = [&](const QByteArray &key) {
        if (r == 2)
            return pdfcrypt::rc4(key, _padded({})) == u.left(32);
        QByteArray check = pdfcrypt::rc4(key, _md5(_padded({}) + firstId));
        for (int i = 1; i <= 19; ++i) {
            QByteArray round = key;
            for (char &c : round)
                c = char(c ^ i);
            check = pdfcrypt::rc4(round, check);
        }
        return check.left(16) == u.left(16);
    };
    const QByteArray key = keyFor({});
    if (opensAsUser(key)) {
        m_key = key;
        m_opened = true;
    }
}

// Mixes the object's number (three bytes) and generation (two bytes), lowest byte first, into the
// file key, so that equal data in two objects encrypts differently. Object 300 of generation 0
// adds 2C 01 00 00 00. AESV3 uses the file key as it is.
QByteArray PdfSecurity::_objectKey(PdfRef ref, Method method) const
{
    if (method == Method::aesV3)
        return m_key;
    QByteArray seed = m_key;
    seed += char(ref.number & 0xFF);
    seed += char((ref.number >> 8) & 0xFF);
    seed += char((ref.number >> 16) & 0xFF);
    seed += char(ref.generation & 0xFF);
    seed += char((ref.generation >> 8) & 0xFF);
    if (method == Method::aesV2)
        seed += "sAlT";
    // A 5-byte file key gives 10 bytes; a 16-byte one would give 21 and is held at 16, the length
    // of an MD5 hash.
    return _md5(seed).left(std::min<qsizetype>(m_key.size() + 5, 16));
}

QByteArray PdfSecurity::_decrypt(const QByteArray &data, PdfRef ref, Method method) const
{
    if (!m_opened || method == Method::none)
        return data;
    const QByteArray key = _objectKey(ref, method);
    if (method == Method::rc4)
        return pdfcrypt::rc4(key, data);
    // AES: the first block is the initialisation vector; the last block ends in its padding.
    if (data.size() < 32 || data.size() % 16 != 0)
        return data.size() < 16 ? QByteArray() : pdfcrypt::aesCbcDecrypt(key, data.left(16), data.mid(16));
    QByteArray plain = pdfcrypt::aesCbcDecrypt(key, data.left(16), data.mid(16));
    // The last byte tells how many bytes to remove, from 1 to 16. Any other value is not padding,
    // and the text is then kept whole.
    const int pad = plain.isEmpty() ? 0 : quint8(plain.back());
    if (pad >= 1 && pad <= 16 && pad <= plain.size())
        plain.chop(pad);
    return plain;
}

QByteArray PdfSecurity::decryptString(const QByteArray &data, PdfRef ref) const
{
    return _decrypt(data, ref, m_strings);
}

QByteArray PdfSecurity::decryptStream(const QByteArray &data, PdfRef ref) const
{
    return _decrypt(data, ref, m_streams);
}
