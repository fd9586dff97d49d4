#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>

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

// What one archive may inflate to: each entry and all entries together. Going over either fails the read
// the same way corrupt deflate data does.
struct ZipLimits
{
    qsizetype maxEntryBytes = qsizetype(256) * 1024 * 1024;
    qsizetype maxTotalBytes = qsizetype(512) * 1024 * 1024;
};

// The archive's entries in central-directory order, duplicated names included. Raises ZipFormatException
// when there is no end-of-central-directory record; an entry name running past the end of the data, deflate
// data that cannot be inflated and an entry over the limits raise std::runtime_error.
QList<ZipEntry> readZip(const QByteArray &bytes, const ZipLimits &limits = {});
