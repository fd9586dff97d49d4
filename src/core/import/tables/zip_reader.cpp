#include "core/import/tables/zip_reader.h"

#include "core/import/tables/zlib_inflate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

constexpr qint64 _eocdSize = 22;
constexpr qint64 _maxCommentLength = 65535;
constexpr qint64 _centralHeaderSize = 46;
constexpr qint64 _localHeaderSize = 30;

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

quint64 _u64(const QByteArray &b, qint64 at)
{
    return quint64(_u32(b, at)) | quint64(_u32(b, at + 4)) << 32;
}

bool _signatureAt(const QByteArray &b, qint64 at, quint32 signature)
{
    return _u32(b, at) == signature;
}

constexpr quint32 _zip64Marker32 = 0xFFFFFFFF;
constexpr quint32 _zip64Marker16 = 0xFFFF;

// A field past the end of the data, or too large to be an offset into it: beyond any entry.
constexpr qint64 _beyond = std::numeric_limits<qint64>::max() / 4;

qint64 _bounded(quint64 value)
{
    return value > quint64(_beyond) ? _beyond : qint64(value);
}

// The sizes and offset that a central header's ZIP64 extra field (tag 1) gives in place of its 32-bit fields
// holding the marker: uncompressed size, compressed size, local header offset, in that order, each present only
// for a field that holds the marker.
void _readZip64Extra(const QByteArray &bytes, qint64 extraStart, qint64 extraLength, qint64 &declaredSize,
                     qint64 &compressedSize, qint64 &localOffset)
{
    qint64 at = extraStart;
    const qint64 end = extraStart + extraLength;
    while (at + 4 <= end) {
        const quint32 tag = _u16(bytes, at);
        const qint64 size = _u16(bytes, at + 2);
        const qint64 data = at + 4;
        if (data + size > end)
            return;
        if (tag == 1) {
            qint64 field = data;
            for (qint64 *value : {&declaredSize, &compressedSize, &localOffset}) {
                if (*value != _zip64Marker32)
                    continue;
                if (field + 8 > data + size)
                    return;
                *value = _bounded(_u64(bytes, field));
                field += 8;
            }
            return;
        }
        at = data + size;
    }
}

// The offset of the end-of-central-directory record, scanning back from the end over the longest
// possible archive comment, or -1.
qint64 _findEocd(const QByteArray &bytes)
{
    const qint64 length = bytes.size();
    if (length < _eocdSize)
        return -1;
    const qint64 lowest = std::max<qint64>(0, length - _eocdSize - _maxCommentLength);
    for (qint64 at = length - _eocdSize; at >= lowest; --at) {
        if (_signatureAt(bytes, at, 0x06054B50))
            return at;
    }
    return -1;
}

} // namespace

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
    qint64 recordCount = _u16(bytes, eocd + 10);
    qint64 p = _u32(bytes, eocd + 16);
    // A ZIP64 archive keeps its counts and directory offset in its own end record, found through the locator
    // just before the classic one.
    if ((recordCount == _zip64Marker16 || p == _zip64Marker32) && eocd >= 20 && _signatureAt(bytes, eocd - 20, 0x07064B50)) {
        const qint64 record = _bounded(_u64(bytes, eocd - 20 + 8));
        if (record + 56 <= length && _signatureAt(bytes, record, 0x06064B50)) {
            recordCount = _bounded(_u64(bytes, record + 32));
            p = _bounded(_u64(bytes, record + 48));
        }
    }
    qsizetype total = 0;
    QList<ZipEntry> entries;
    for (qint64 i = 0; i < recordCount && p + _centralHeaderSize <= length; ++i) {
        if (!_signatureAt(bytes, p, 0x02014B50))
            break;
        const quint32 method = _u16(bytes, p + 10);
        qint64 compressedSize = _u32(bytes, p + 20);
        qint64 declaredSize = _u32(bytes, p + 24);
        const qint64 nameLength = _u16(bytes, p + 28);
        const qint64 extraLength = _u16(bytes, p + 30);
        const qint64 commentLength = _u16(bytes, p + 32);
        qint64 localOffset = _u32(bytes, p + 42);
        if (p + _centralHeaderSize + nameLength > length)
            throw std::runtime_error("The archive's directory runs past the end of the file.");
        const QString name = QString::fromUtf8(bytes.constData() + p + _centralHeaderSize, nameLength);
        if (compressedSize == _zip64Marker32 || declaredSize == _zip64Marker32 || localOffset == _zip64Marker32) {
            const qint64 extraStart = p + _centralHeaderSize + nameLength;
            _readZip64Extra(bytes, extraStart, std::min(extraLength, length - extraStart), declaredSize,
                            compressedSize, localOffset);
            // An entry whose ZIP64 sizes cannot be read, or that needs more than its limit, is too large to read:
            // it is not passed over as if the archive did not hold it.
            if (compressedSize == _zip64Marker32 || declaredSize == _zip64Marker32 || localOffset == _zip64Marker32 ||
                declaredSize > limits.maxEntryBytes)
                throw ZipLimitException();
        }
        p += _centralHeaderSize + nameLength + extraLength + commentLength;

        if (name.endsWith(u'/') || localOffset + _localHeaderSize > length)
            continue;
        const qint64 dataStart =
            localOffset + _localHeaderSize + _u16(bytes, localOffset + 26) + _u16(bytes, localOffset + 28);
        if (dataStart + compressedSize > length)
            continue;
        const QByteArrayView data(bytes.constData() + dataStart, compressedSize);

        const qsizetype allowed = std::min(limits.maxEntryBytes, limits.maxTotalBytes - total);
        const qsizetype maxRun = name.endsWith(u".xml", Qt::CaseInsensitive) ? limits.maxMarkupRun : 0;
        ZipEntry entry{name, {}};
        qsizetype inflatedSize = 0;
        if (method == 0) {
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
