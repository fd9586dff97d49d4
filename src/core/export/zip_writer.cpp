#include "core/export/zip_writer.h"

#include <QSaveFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr quint32 _localHeaderSignature = 0x04034b50;
constexpr quint32 _centralHeaderSignature = 0x02014b50;
constexpr quint32 _endOfDirectorySignature = 0x06054b50;
constexpr int _localHeaderSize = 30;
constexpr int _centralHeaderSize = 46;
constexpr quint16 _versionNeeded = 20; // deflate
// Made by Unix (3) so that unzip applies the permissions in the external attributes.
constexpr quint16 _versionMadeBy = (3 << 8) | 20;
constexpr quint16 _flagUtf8Name = 0x0800;
constexpr quint16 _methodDeflate = 8;
// A regular file (S_IFREG) with permissions rw-r--r--, in the high half as Unix tools expect.
constexpr quint32 _externalAttributes = (0100644u) << 16;
constexpr qint64 _maxField32 = 0xFFFFFFFFll;

void _put16(char *at, quint16 v)
{
    at[0] = char(v & 0xFF);
    at[1] = char(v >> 8);
}

void _put32(char *at, quint32 v)
{
    at[0] = char(v & 0xFF);
    at[1] = char((v >> 8) & 0xFF);
    at[2] = char((v >> 16) & 0xFF);
    at[3] = char(v >> 24);
}

// The 26 bytes the local header and the central directory header share, in the same order: from the version
// needed to the extra field's length (no extra field).
void _putEntryFields(char *at, quint16 dosTime, quint16 dosDate, quint32 crc, quint32 compressedSize, quint32 size,
                     quint16 nameSize)
{
    _put16(at, _versionNeeded);
    _put16(at + 2, _flagUtf8Name);
    _put16(at + 4, _methodDeflate);
    _put16(at + 6, dosTime);
    _put16(at + 8, dosDate);
    _put32(at + 10, crc);
    _put32(at + 14, compressedSize);
    _put32(at + 18, size);
    _put16(at + 22, nameSize);
    _put16(at + 24, 0);
}

// Grows the buffer geometrically so that many entries do not copy the archive over and over.
void _ensureCapacity(QByteArray &buffer, qint64 needed)
{
    if (needed > buffer.capacity())
        buffer.reserve(std::max<qint64>(needed, buffer.capacity() * 2));
}

// The DOS stamp has a two-second resolution and covers 1980 to 2107; a moment outside is clamped to the range.
std::pair<quint16, quint16> _dosStamp(const QDateTime &moment)
{
    const QDateTime local = moment.isValid() ? moment.toLocalTime() : QDateTime::currentDateTime();
    QDate date = local.date();
    QTime time = local.time();
    if (date.year() < 1980) {
        date = QDate(1980, 1, 1);
        time = QTime(0, 0);
    } else if (date.year() > 2107) {
        date = QDate(2107, 12, 31);
        time = QTime(23, 59, 58);
    }
    const auto dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    const auto dosDate = quint16(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
    return {dosTime, dosDate};
}

} // namespace

ZipWriter::ZipWriter(const QDateTime &modified)
{
    std::tie(m_dosTime, m_dosDate) = _dosStamp(modified);
}

void ZipWriter::add(const QString &name, QByteArrayView data)
{
    const QByteArray utf8Name = name.toUtf8();
    if (utf8Name.size() > 0xFFFF)
        throw std::length_error("ZIP entry name is longer than 65535 bytes");
    if (data.size() >= _maxField32)
        throw std::length_error("ZIP entry is 4 GiB or larger");
    if (m_entryCount >= 0xFFFF)
        throw std::length_error("ZIP archive holds 65535 entries already");

    const qint64 headerOffset = m_archive.size();
    if (headerOffset >= _maxField32)
        throw std::length_error("ZIP archive is 4 GiB or larger");

    const qint64 dataOffset = headerOffset + _localHeaderSize + utf8Name.size();
    _ensureCapacity(m_archive, dataOffset);
    m_archive.resize(dataOffset);

    z_stream stream{};
    // Raw deflate (negative window bits): the ZIP headers carry the checksum and sizes themselves. The fastest
    // level: spreadsheet XML still shrinks about tenfold and PDFs are compressed already; the default level makes
    // a large workbook about a sixth smaller in three times the time.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    const qint64 step = std::clamp<qint64>(data.size() / 8, 64 * 1024, 64 * 1024 * 1024);
    int result = Z_OK;
    while (result == Z_OK) {
        const qint64 used = m_archive.size();
        _ensureCapacity(m_archive, used + step);
        m_archive.resize(used + step);
        stream.next_out = reinterpret_cast<Bytef *>(m_archive.data() + used);
        stream.avail_out = uInt(step);
        result = deflate(&stream, Z_FINISH);
        m_archive.resize(used + step - qint64(stream.avail_out));
    }
    deflateEnd(&stream);
    const qint64 compressedSize = m_archive.size() - dataOffset;
    if (result != Z_STREAM_END) {
        m_archive.resize(headerOffset);
        throw std::runtime_error("deflate failed");
    }
    if (m_archive.size() >= _maxField32) {
        m_archive.resize(headerOffset);
        throw std::length_error("ZIP archive is 4 GiB or larger");
    }

    const auto crc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(data.data()), size_t(data.size())));

    char *local = m_archive.data() + headerOffset;
    _put32(local, _localHeaderSignature);
    _putEntryFields(local + 4, m_dosTime, m_dosDate, crc, quint32(compressedSize), quint32(data.size()),
                    quint16(utf8Name.size()));
    std::memcpy(local + _localHeaderSize, utf8Name.constData(), size_t(utf8Name.size()));

    char central[_centralHeaderSize];
    _put32(central, _centralHeaderSignature);
    _put16(central + 4, _versionMadeBy);
    _putEntryFields(central + 6, m_dosTime, m_dosDate, crc, quint32(compressedSize), quint32(data.size()),
                    quint16(utf8Name.size()));
    _put16(central + 32, 0); // comment
    _put16(central + 34, 0); // disk
    _put16(central + 36, 0); // internal attributes
    _put32(central + 38, _externalAttributes);
    _put32(central + 42, quint32(headerOffset));
    m_directory.append(central, _centralHeaderSize);
    m_directory.append(utf8Name);
    ++m_entryCount;
}

QByteArray ZipWriter::finish()
{
    const qint64 directoryOffset = m_archive.size();
    if (directoryOffset + m_directory.size() >= _maxField32)
        throw std::length_error("ZIP archive is 4 GiB or larger");

    char end[22];
    _put32(end, _endOfDirectorySignature);
    _put16(end + 4, 0);
    _put16(end + 6, 0);
    _put16(end + 8, quint16(m_entryCount));
    _put16(end + 10, quint16(m_entryCount));
    _put32(end + 12, quint32(m_directory.size()));
    _put32(end + 16, quint32(directoryOffset));
    _put16(end + 20, 0); // comment

    _ensureCapacity(m_archive, directoryOffset + m_directory.size() + qint64(sizeof end));
    m_archive.append(m_directory);
    m_archive.append(end, sizeof end);

    m_archive.squeeze();
    QByteArray archive = std::move(m_archive);
    m_archive = QByteArray();
    m_directory = QByteArray();
    m_entryCount = 0;
    return archive;
}

bool ZipWriter::finishToFile(const QString &path, QString *errorMessage)
{
    const QByteArray archive = finish();
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size() && file.commit())
        return true;
    if (errorMessage)
        *errorMessage = file.errorString();
    return false;
}

QByteArray zipPdfs(const QList<std::pair<QString, QByteArray>> &pdfs, const QDateTime &packedAt)
{
    ZipWriter writer(packedAt);
    for (const auto &[name, bytes] : pdfs)
        writer.add(name, bytes);
    return writer.finish();
}
