#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// Builds a ZIP archive in memory: every entry is deflated, its name is stored as UTF-8 (and flagged so), and
// the entries stand in the archive in the order they were added. Each entry is a regular file with Unix
// permissions 644 and the modification time given to the writer. Spreadsheets and the ledger PDF sets are
// packed with it; the finished archive is handed back as bytes or written atomically to a file.
class ZipWriter
{
public:
    explicit ZipWriter(const QDateTime &modified = QDateTime::currentDateTime());

    // Deflates `data` and appends it under `name`. Throws std::length_error when the name is longer than
    // 65535 bytes in UTF-8, the data is 4 GiB or more, or the archive would pass 65535 entries or 4 GiB.
    void add(const QString &name, QByteArrayView data);
    int entryCount() const { return m_entryCount; }

    // Ends the archive and returns its bytes; the writer is empty afterwards and may start a new archive.
    QByteArray finish();
    // Ends the archive and writes it to `path` through a QSaveFile, so a failed write leaves any earlier
    // file untouched. On failure returns false and sets `errorMessage` when given.
    bool finishToFile(const QString &path, QString *errorMessage = nullptr);

private:
    QByteArray m_archive;
    QByteArray m_directory;
    int m_entryCount = 0;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
};

// The archive of a set of PDFs: one top-level entry per (file name, PDF bytes) pair, in the given order,
// stamped with the moment of packing.
QByteArray zipPdfs(const QList<std::pair<QString, QByteArray>> &pdfs,
                   const QDateTime &packedAt = QDateTime::currentDateTime());
