#pragma once

#include <QByteArray>

class PdfObject;
struct PdfRef;

// The standard security handler of the PDF format, for reading: RC4 of 40 to 128 bits, AES-128 (AESV2) and
// AES-256 (AESV3, revisions 5 and 6). A file opens when the empty user password opens it: a file protected by
// an owner password alone (against printing or copying) is read as every viewer reads it; one that needs a user
// password stays locked. MD5 and SHA-2 come from QCryptographicHash; RC4 and
// AES are here.
class PdfSecurity
{
public:
    // From the encryption dictionary, the first part of the trailer's /ID, and the dictionary's object number
    // (its strings are never encrypted; -1 when it is written in the trailer).
    PdfSecurity(const PdfObject &encrypt, const QByteArray &firstId, int dictionaryNumber);

    bool opened() const { return m_opened; }
    int dictionaryNumber() const { return m_dictionaryNumber; }
    bool encryptsMetadata() const { return m_encryptMetadata; }

    QByteArray decryptString(const QByteArray &data, PdfRef ref) const;
    QByteArray decryptStream(const QByteArray &data, PdfRef ref) const;

private:
    enum class Method
    {
        none,
        rc4,
        aesV2,
        aesV3,
    };
    QByteArray _objectKey(PdfRef ref, Method method) const;
    QByteArray _decrypt(const QByteArray &data, PdfRef ref, Method method) const;

    bool m_opened = false;
    int m_dictionaryNumber = -1;
    bool m_encryptMetadata = true;
    Method m_strings = Method::none;
    Method m_streams = Method::none;
    QByteArray m_key;
};

namespace pdfcrypt {

// RC4 with the given key (encrypting and decrypting are one).
QByteArray rc4(const QByteArray &key, const QByteArray &data);
// AES in cipher block chaining of a 16- or 32-byte key; the data a whole number of blocks.
QByteArray aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data);
QByteArray aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data);

} // namespace pdfcrypt
