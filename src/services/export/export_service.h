#pragma once

#include "core/settings/settings_map.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Clock;
class QIODevice;
class ShareSheet;
class Workbook;

// The MIME type of the workbooks.
inline const QString kWorkbookMimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// The business name that titles every export: "business_name" trimmed, or "My Business" when it is missing or
// blank.
QString exportBusinessName(const SettingsMap &settings);

// The file title of the ledger of one party or account: its name followed by "-Ledger", so that two ledgers'
// exports of one minute keep apart. A name of which a file name keeps no letter or digit ("@@@") gives way to
// `fallback` ("Party-12": the party's or account's number); a name too long for a file name is cut to what the
// file name keeps, whole characters, so that "-Ledger" stays.
QString ledgerFileTitle(const QString &name, const QString &fallback);
// The same among the other ledgers a company keeps (every other party's and account's name): when one of them
// would make the same file name ("AB Traders" beside "A/B Traders", two parties of one name, a party named like an
// account), the fallback goes in beside the name ("AB Traders Party-3-Ledger"), so that no two ledgers share a file.
QString ledgerFileTitleAmong(const QString &name, const QString &fallback, const QStringList &otherNames);

// Names, writes and hands on every exported file. Files go to the "exports" folder of the Documents folder as
// <clean name>-<yyyyMMdd-HHmm>.<extension>; a second export of the same name within the same minute replaces
// the first (callers give each report, party and account a name of its own). A file is written whole or not at
// all. The service keeps no state: copies are interchangeable, and the writing operations may run on any thread
// (the share sheet only on the window's).
class ExportService
{
public:
    ExportService(QString documentsFolder, const Clock &clock, ShareSheet &share);

    // The exports folder, created with any missing parent folders. Throws std::runtime_error when it cannot be.
    QString exportDirectory() const;
    // Writes the bytes and returns the file's path. Throws std::runtime_error when the file cannot be written.
    QString saveBytes(const QByteArray &bytes, const QString &baseName, const QString &extension) const;
    // saveBytes, then the share sheet with the file; returns the file.
    QString shareBytes(const QByteArray &bytes, const QString &baseName, const QString &extension,
                       const QString &mimeType, const QString &subject, const QString &text) const;
    // Writes the file through `write`, which streams its bytes into the device, and returns the file's path.
    // The file appears whole or not at all. Throws std::runtime_error when it cannot be written; an exception
    // from `write` leaves no file and reaches the caller.
    QString saveStreamed(const std::function<void(QIODevice &)> &write, const QString &baseName,
                         const QString &extension) const;
    // Hands a stored export to the share sheet (on the window's thread).
    void shareStored(const QString &file, const QString &mimeType, const QString &subject, const QString &text) const;
    // The workbook as an .xlsx file; returns the file.
    QString saveWorkbook(Workbook &workbook, const QString &baseName) const;
    // Hands the stored workbook `file` to the share sheet.
    void shareFile(const QString &file, const QString &subject, const QString &text) const;
    // saveWorkbook, then shareFile; returns the file.
    QString exportAndShare(Workbook &workbook, const QString &baseName, const QString &subject,
                           const QString &text) const;

    // saveWorkbook on the thread pool, so a large workbook never holds the window up.
    [[nodiscard]] QFuture<QString> saveWorkbookInBackground(std::shared_ptr<Workbook> workbook,
                                                            const QString &baseName) const;

    // The longest clean name, in UTF-16 units: with the stamp and an extension the file's name stays within the
    // 255 bytes file systems take, also in a script of three UTF-8 bytes a character.
    static constexpr int kLongestSafeName = 72;
    // The base name by the one file name rule (fileNameStem, core/format/format.h): the letters and digits of
    // every script, "-" and "_" kept, everything else dropped, each run of white space one "-", at most
    // kLongestSafeName; "export" when nothing is left.
    static QString _safeName(const QString &baseName);
    // yyyyMMdd-HHmm.
    static QString _stamp(const QDateTime &time);

private:
    // The folder, then the time stamp, then the bytes, then the file written whole.
    QString _write(const std::function<QByteArray()> &makeBytes, const QString &baseName,
                   const QString &extension) const;
    // The checked path of a new export.
    QString _pathFor(const QString &baseName, const QString &extension) const;

    QString m_documents;
    const Clock *m_clock;
    ShareSheet *m_share;
};
