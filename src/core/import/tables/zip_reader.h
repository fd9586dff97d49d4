#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <stdexcept>

// Lists the files of a ZIP archive held in memory, for opening XLSX/XLSM packages. It trusts the central
// directory, reads stored and deflated entries and skips folders, other methods and entries that point
// outside the archive. CRCs, ZIP64, encryption and data descriptors are not looked at.

struct ZipEntry
{
    QString name;     // the path inside the archive
    QByteArray bytes; // the uncompressed content
};

// Raised when the data holds no end-of-central-directory record: it is not a ZIP archive at all.
class ZipFormatException : public std::exception
{
public:
    ZipFormatException();
    const char *what() const noexcept override;

    QString message;

private:
    QByteArray m_what;
};

// Raised when an entry, or the archive as a whole, holds more than its limits let be read.
class ZipLimitException : public std::runtime_error
{
public:
    ZipLimitException();
};

// What one archive may inflate to: each entry and all entries together (going over either raises
// ZipLimitException), and how much of each markup stretch of an entry named *.xml is kept (see MarkupRunCap in
// zlib_inflate.h; 0 keeps every byte). What is dropped still counts towards the limits.
struct ZipLimits
{
    qsizetype maxEntryBytes = qsizetype(256) * 1024 * 1024;
    qsizetype maxTotalBytes = qsizetype(512) * 1024 * 1024;
    qsizetype maxMarkupRun = 0;
};

// The archive's entries in central-directory order, duplicated names included. Raises ZipFormatException
// when there is no end-of-central-directory record and ZipLimitException for an entry over the limits; an
// entry name running past the end of the data and deflate data that cannot be inflated raise
// std::runtime_error.
QList<ZipEntry> readZip(const QByteArray &bytes, const ZipLimits &limits = {});
