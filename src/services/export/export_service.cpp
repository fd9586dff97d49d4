/*
 * Writes exports into an "exports" folder under the documents folder and hands files to the share
 * sheet. Saving goes through _pathFor, which checks the extension, makes the folder and builds a
 * cleaned, time-stamped name, and then through a QSaveFile, so a failed write leaves no
 * half-written export under the final name. The share methods that also save do so first, so a
 * failed save shares nothing. The ledger title functions choose base names that still fit, and
 * stay distinct, once cleaned.
 */
#include "services/export/export_service.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/platform/share_sheet.h"
#include "core/settings/settings_readers.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

namespace {

std::runtime_error _failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

bool _isPlainExtension(const QString &extension)
{
    // With dots and path separators refused below, an extension can neither add a second ending
    // nor lead to another folder: "xlsx" passes, "tar.gz" does not.
    if (extension.isEmpty() || extension.size() > 10)
        return false;
    for (const QChar c : extension) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

} // namespace

QString exportBusinessName(const SettingsMap &settings)
{
    return sellerName(settings);
}

namespace {

// A ledger's title: its name cut so that `tail` stays whole within the longest clean name, or `fallback` with
// "-Ledger" when the name keeps no letter or digit.
QString _ledgerTitle(const QString &name, const QString &fallback, const QString &tail)
{
    // The tail's length is set aside first, so a long name loses its own end and not the word that
    // marks the file as a ledger.
    const int longest = ExportService::kLongestSafeName - int(tail.size());
    // A little more than fits tells a name that must be cut from one that fits whole (a space and a character
    // of two UTF-16 units are three).
    const QString stem = fileNameStem(name, longest + 3, u' ');
    // This title ignores `tail`: the fallback already tells the ledger apart, and a longer tail
    // would only repeat it.
    if (!hasLetterOrDigit(stem))
        return fallback + QStringLiteral("-Ledger");
    // A name that fits is passed on as it is, since _safeName cleans it later; only one that is
    // too long is replaced by its cut stem.
    return (stem.size() > longest ? fileNameStem(name, longest, u' ') : name) + tail;
}

} // namespace

QString ledgerFileTitle(const QString &name, const QString &fallback)
{
    return _ledgerTitle(name, fallback, QStringLiteral("-Ledger"));
}

// Adds the fallback to the title when another ledger would get the same file name: "Cash" with
// fallback "12" becomes "Cash 12-Ledger". `otherNames` must leave out the ledger's own name, which
// would otherwise count as a clash with itself.
QString ledgerFileTitleAmong(const QString &name, const QString &fallback, const QStringList &otherNames)
{
    const QString title = ledgerFileTitle(name, fallback);
    // Cleaned names are compared, not the raw ones, because two different names can become equal
    // once cleaned or cut.
    const QString file = ExportService::_safeName(title);
    const bool shared = std::any_of(otherNames.begin(), otherNames.end(), [&](const QString &other) {
        // Compared as a file system that ignores case would.
        return ExportService::_safeName(ledgerFileTitle(other, QString())).compare(file, Qt::CaseInsensitive) == 0;
    });
    return shared ? _ledgerTitle(name, fallback, QLatin1Char(' ') + fallback + QStringLiteral("-Ledger")) : title;
}

// Holds the clock and share sheet by pointer, so both must outlive this service and its copies,
// including the copy a background save works with.
ExportService::ExportService(QString documentsFolder, const Clock &clock, ShareSheet &share)
    : m_documents(std::move(documentsFolder)), m_clock(&clock), m_share(&share)
{
}

QString ExportService::exportDirectory() const
{
    const QString folder = QDir(m_documents).absoluteFilePath(QStringLiteral("exports"));
    // mkpath also succeeds when the folder is already there, so this can run before each export.
    if (!QDir().mkpath(folder))
        throw _failure(QStringLiteral("Could not create the folder %1").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString ExportService::_pathFor(const QString &baseName, const QString &extension) const
{
    // A bad extension is the calling code's mistake, hence a different exception type from the
    // failures of disk and folder, and it is raised before any folder is made.
    if (!_isPlainExtension(extension))
        throw std::invalid_argument("An export's extension is letters and digits only");
    const QString folder = exportDirectory();
    // "Cash-Ledger" saved as a workbook on 5 December 2026 at 14:30 becomes
    // Cash-Ledger-20261205-1430.xlsx.
    const QString fileName =
        _safeName(baseName) + QLatin1Char('-') + _stamp(m_clock->now()) + QLatin1Char('.') + extension;
    const QString path = QDir(folder).filePath(fileName);
    // The clean name cannot leave the folder; this holds even if the cleaning ever changes.
    const QFileInfo info(path);
    // canonicalPath resolves links and is empty for a folder that does not exist; exportDirectory
    // has just made sure this one does.
    if (info.fileName() != fileName || QDir(info.absolutePath()).canonicalPath() != QDir(folder).canonicalPath())
        throw _failure(QStringLiteral("The file name %1 is not allowed").arg(fileName));
    return path;
}

QString ExportService::_write(const std::function<QByteArray()> &makeBytes, const QString &baseName,
                              const QString &extension) const
{
    const QString path = _pathFor(baseName, extension);
    // The bytes are made only after the path is settled, so a refused name or folder costs no
    // rendering.
    const QByteArray bytes = makeBytes();
    QSaveFile file(path);
    // The three steps run in order and stop at the first failure. QSaveFile writes to a temporary
    // file and gives it the final name only in commit, so an earlier file of that name survives a
    // failed write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw _failure(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}

QString ExportService::saveStreamed(const std::function<void(QIODevice &)> &write, const QString &baseName,
                                    const QString &extension) const
{
    const QString path = _pathFor(baseName, extension);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw _failure(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    write(file); // an exception here drops the unfinished file with `file`
    // The callback reports no write errors itself; QSaveFile remembers them, and commit then
    // fails.
    if (!file.commit())
        throw _failure(QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}

void ExportService::shareStored(const QString &file, const QString &mimeType, const QString &subject,
                                const QString &text) const
{
    m_share->shareStoredFile(file, mimeType, subject, text);
}

QString ExportService::saveBytes(const QByteArray &bytes, const QString &baseName, const QString &extension) const
{
    // Capturing by reference is enough, because _write calls the function before it returns.
    return _write([&bytes] { return bytes; }, baseName, extension);
}

QString ExportService::shareBytes(const QByteArray &bytes, const QString &baseName, const QString &extension,
                                  const QString &mimeType, const QString &subject, const QString &text) const
{
    const QString path = saveBytes(bytes, baseName, extension);
    m_share->shareStoredFile(path, mimeType, subject, text);
    return path;
}

QString ExportService::saveWorkbook(Workbook &workbook, const QString &baseName) const
{
    return _write([&workbook] { return workbook.save(); }, baseName, QStringLiteral("xlsx"));
}

void ExportService::shareFile(const QString &file, const QString &subject, const QString &text) const
{
    m_share->shareStoredFile(file, kWorkbookMimeType, subject, text);
}

QString ExportService::exportAndShare(Workbook &workbook, const QString &baseName, const QString &subject,
                                      const QString &text) const
{
    const QString file = saveWorkbook(workbook, baseName);
    shareFile(file, subject, text);
    return file;
}

QFuture<QString> ExportService::saveWorkbookInBackground(std::shared_ptr<Workbook> workbook,
                                                         const QString &baseName) const
{
    // The task owns a copy of the service and a share of the workbook, so the caller may drop
    // both. The workbook is not copied, though, and must not be changed until the future finishes.
    // A failed save is thrown where the result is taken, wrapped in QUnhandledException because
    // runtime_error is not a QException.
    return QtConcurrent::run([service = *this, workbook = std::move(workbook), baseName] {
        return service.saveWorkbook(*workbook, baseName);
    });
}

QString ExportService::_safeName(const QString &baseName)
{
    const QString name = fileNameStem(baseName, kLongestSafeName, u'-');
    // A name that cleans away to nothing would leave the file starting with the dash before its
    // stamp.
    return name.isEmpty() ? QStringLiteral("export") : name;
}

QString ExportService::_stamp(const QDateTime &time)
{
    // The C locale keeps plain digits in the name whatever the user's language, and year-first
    // order makes exports of one name sort by time.
    return QLocale::c().toString(time, QStringLiteral("yyyyMMdd-HHmm"));
}
