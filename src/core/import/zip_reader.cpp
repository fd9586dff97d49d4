/*
 * Reads a ZIP archive from memory by walking its central directory. readZip finds the end record
 * with _findEocd, takes the entry count and directory offset from it, then steps from one central
 * header to the next. Each header leads to a local header, whose lengths locate the entry's data,
 * and that data is copied or inflated into a ZipEntry. A running total shrinks what later entries
 * may still use. Some unusable entries are skipped, while damaged deflate data or an exceeded
 * limit ends the whole read with an exception.
 */
#include "core/import/zip_reader.h"

#include "core/import/zlib_inflate.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr qint64 _eocdSize = 22;
constexpr qint64 _maxCommentLength = 65535;
constexpr qint64 _centralHeaderSize = 46;
constexpr qint64 _localHeaderSize = 30;

// Builds the little-endian value byte by byte, so neither alignment nor host byte order matters.
// No bounds are checked: the caller must know that the bytes from `at` lie inside the data.
quint32 _u16(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8;
}

quint32 _u32(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

bool _signatureAt(const QByteArray &b, qint64 at, quint32 signature)
{
    return _u32(b, at) == signature;
}

// The offset of the end-of-central-directory record, scanning back from the end over the longest
// possible archive comment, or -1.
qint64 _findEocd(const QByteArray &bytes)
{
    const qint64 length = bytes.size();
    if (length < _eocdSize)
        return -1;
    // For 100,000 bytes the scan runs from 99,978 down to 34,443 (100,000 - 22 - 65,535); a
    // shorter archive is scanned to its start.
    const qint64 lowest = std::max<qint64>(0, length - _eocdSize - _maxCommentLength);
    for (qint64 at = length - _eocdSize; at >= lowest; --at) {
        if (_signatureAt(bytes, at, 0x06054B50))
            return at;
    }
    return -1;
}

} // namespace

// m_what is built from message, so message must stay declared first. Holding the bytes as a member
// keeps the pointer from what() valid as long as the exception.
ZipFormatException::ZipFormatException()
    : message(QStringLiteral("Not a zip file (no end-of-archive record)")), m_what(message.toUtf8())
{
}

const char *ZipFormatException::what() const noexcept
{
    return m_what.constData();
}

ZipLimitException::ZipLimitException() : std::runtime_error("The archive holds more data than can be read.") {}

QList<ZipEntry> readZip(const QByteArray &bytes, const ZipLimits &limits)
{
    const qint64 eocd = _findEocd(bytes);
    if (eocd < 0)
        throw ZipFormatException();

    const qint64 length = bytes.size();
    // These reads stay in bounds because _findEocd only returns offsets with 22 bytes after them.
    const quint32 recordCount = _u16(bytes, eocd + 10);
    qint64 p = _u32(bytes, eocd + 16);
    qsizetype total = 0;
    QList<ZipEntry> entries;
    for (quint32 i = 0; i < recordCount && p + _centralHeaderSize <= length; ++i) {
        if (!_signatureAt(bytes, p, 0x02014B50))
            break;
        const quint32 method = _u16(bytes, p + 10);
        const qint64 compressedSize = _u32(bytes, p + 20);
        const qint64 declaredSize = _u32(bytes, p + 24);
        const qint64 nameLength = _u16(bytes, p + 28);
        const qint64 extraLength = _u16(bytes, p + 30);
        const qint64 commentLength = _u16(bytes, p + 32);
        const qint64 localOffset = _u32(bytes, p + 42);
        if (p + _centralHeaderSize + nameLength > length)
            throw std::runtime_error("The archive's directory runs past the end of the file.");
        const QString name = QString::fromUtf8(bytes.constData() + p + _centralHeaderSize, nameLength);
        // Advanced before any `continue` below, so a skipped entry still moves the walk to the
        // next header.
        p += _centralHeaderSize + nameLength + extraLength + commentLength;

        if (name.endsWith(u'/') || localOffset + _localHeaderSize > length)
            continue;
        // The name and extra lengths are read again from the local header, as its extra field can
        // differ from the central one. A header at 0 with a 9-byte name and no extra field puts
        // the data at 39.
        const qint64 dataStart =
            localOffset + _localHeaderSize + _u16(bytes, localOffset + 26) + _u16(bytes, localOffset + 28);
        if (dataStart + compressedSize > length)
            continue;
        const QByteArrayView data(bytes.constData() + dataStart, compressedSize);

        // After 400 MiB of a 512 MiB total, an entry may use only 112 MiB, even if its own limit
        // is 256 MiB.
        const qsizetype allowed = std::min(limits.maxEntryBytes, limits.maxTotalBytes - total);
        const qsizetype maxRun = name.endsWith(u".xml", Qt::CaseInsensitive) ? limits.maxMarkupRun : 0;
        ZipEntry entry{name, {}};
        qsizetype inflatedSize = 0;
        if (method == 0) {
            // Stored data never passes through the inflater, so its size is checked against the
            // limit here.
            if (data.size() > allowed)
                throw ZipLimitException();
            MarkupRunCap(maxRun).keep(data, entry.bytes);
            inflatedSize = data.size();
        } else if (method == 8) {
            InflateResult inflated = inflateBytes(data, DeflateWrapping::Raw, allowed, declaredSize, maxRun);
            if (inflated.status == InflateStatus::OverLimit)
                throw ZipLimitException();
            if (inflated.status != InflateStatus::Ok)
                throw std::runtime_error("A compressed part of the archive is damaged.");
            entry.bytes = std::move(inflated.bytes);
            // What was dropped counts too: the limits bound the work of a read, not only what it keeps.
            inflatedSize = inflated.inflatedSize;
        } else {
            continue;
        }
        total += inflatedSize;
        entries.append(std::move(entry));
    }
    return entries;
}
