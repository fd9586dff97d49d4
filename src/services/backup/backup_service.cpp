#include "services/backup/backup_service.h"

#include "core/platform/clock.h"
#include "core/platform/company_lock.h"
#include "core/platform/future_steps.h"
#include "data/database/store/app_database.h"
#include "data/sql/file_inspection.h"
#include "data/sql/sql_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QFuture>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <sqlite3.h>

namespace {

const QString _extension = QStringLiteral(".sqlite");
const QString _partialSuffix = QStringLiteral(".partial");
// What marks a temporary copy as this program's: ".<copy's name>.varnelo-copy-<8 hex digits>.partial". Leftovers
// are taken only by this whole form, so a user's own ".notes.partial" in the folder stays.
const QString _partialMarker = QStringLiteral(".varnelo-copy-");
const QString _journalSuffix = QStringLiteral("-journal");
const QString _restoringSuffix = QStringLiteral(".restoring");

// A failure of the copy whose reason is already a clause for the user.
class _CopyFailed : public std::runtime_error
{
public:
    _CopyFailed(const QString &why, const std::string &detail) : std::runtime_error(detail), reason(why) {}
    QString reason;
};

// The temporary files this process is writing now, kept while they are written: removing leftovers from one
// connection must never take a file from under a copy another connection of this process (a year split's,
// the backup screen's) is making. Paths are compared in one absolute, clean form.
class _FilesBeingWritten
{
public:
    static _FilesBeingWritten &ofThisProcess()
    {
        static _FilesBeingWritten files;
        return files;
    }
    void add(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_paths.append(_key(path));
    }
    void remove(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_paths.removeOne(_key(path));
    }
    bool contains(const QString &path) const
    {
        const std::lock_guard lock(m_mutex);
        return m_paths.contains(_key(path));
    }

private:
    static QString _key(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

    mutable std::mutex m_mutex;
    QStringList m_paths;
};

// Marks `path` as being written for as long as it lives.
class _Writing
{
public:
    explicit _Writing(QString path) : m_path(std::move(path)) { _FilesBeingWritten::ofThisProcess().add(m_path); }
    ~_Writing() { _FilesBeingWritten::ofThisProcess().remove(m_path); }
    _Writing(const _Writing &) = delete;
    _Writing &operator=(const _Writing &) = delete;

private:
    QString m_path;
};

const QByteArray _sqliteHeader = QByteArrayLiteral("SQLite format 3");

QString _missingFile() { return QStringLiteral("That backup file no longer exists"); }
QString _notSqlite() { return QStringLiteral("That file is not a valid backup of this app"); }
QString _noSafetyCopy() { return QStringLiteral("Could not save a safety copy first — restore cancelled"); }
QString _openElsewhere()
{
    return QStringLiteral("Close every other window open on this company first, then restore.");
}

QString _newerBackupText()
{
    return QStringLiteral("That backup was saved by a newer version of Varnelo and cannot be restored here");
}
QString _damagedBackupText() { return QStringLiteral("That backup file is damaged"); }

// The tables every company file has had since its first version.
const QStringList _companyBaseTables = {QStringLiteral("parties"), QStringLiteral("items"), QStringLiteral("vouchers"),
                                 QStringLiteral("voucher_lines"), QStringLiteral("app_settings")};

bool _hasCompanyBaseTables(const sql::FileInspection &found)
{
    return std::all_of(_companyBaseTables.begin(), _companyBaseTables.end(),
                       [&](const QString &table) { return found.tables.contains(table); });
}

// Writes a copy of the database as its connection sees it. The path is bound, so any character in the
// company's folder name is safe.
void _vacuumInto(sql::Executor &ex, const QString &path)
{
    QFile::remove(path);
    ex.execute("VACUUM INTO ?", {path});
}

// Puts a finished copy in place of whatever has its name, in one rename.
void _moveBackupIntoPlace(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()), std::filesystem::path(to.toStdWString()),
                            error);
    if (error)
        throw _CopyFailed(QStringLiteral("the copy could not be put in its place"),
                          "could not name the backup " + to.toStdString() + ": " + error.message());
}

// A fresh copy is kept only when SQLite reads it whole as a company file of this version.
void _checkBackupCopy(const QString &path)
{
    const sql::FileInspection found = sql::inspectDatabaseFile(path, false);
    if (!found.readable || !found.intact || !_hasCompanyBaseTables(found) || found.userVersion != AppDatabase::kSchemaVersion)
        throw _CopyFailed(QStringLiteral("the copy did not read back whole"),
                          "The backup copy did not read back whole.");
}

// A name for a safety copy that no earlier copy holds: the minute's name, else with seconds, else numbered.
// Two restores within one minute must not leave only the later safety copy.
QString _freeSafetyPath(const QDir &dir, const QDateTime &now)
{
    const QString kind = QStringLiteral("before-restore-");
    QString path = dir.filePath(kind + BackupService::_stamp(now) + _extension);
    if (!QFileInfo::exists(path))
        return path;
    const QString withSeconds = kind + BackupService::_stamp(now) + BackupService::_2(now.time().second());
    path = dir.filePath(withSeconds + _extension);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(withSeconds + QLatin1Char('-') + QString::number(n) + _extension);
    return path;
}

// Writes the copy under a temporary name of its own (not listed, as it does not end in .sqlite, and never
// shared by two windows), checks it and only then renames it to `path`, replacing a same-named earlier copy
// in one step. Whatever fails, the temporary file goes.
void _writeCheckedBackup(sql::Executor &ex, const QString &path, const BackupService::CopyHook &hook)
{
    const QFileInfo target(path);
    const QString partial = target.dir().filePath(
        QLatin1Char('.') + target.fileName() + _partialMarker +
        QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) + _partialSuffix);
    const _Writing writing(partial);
    try {
        _vacuumInto(ex, partial);
        if (hook)
            hook(partial);
        _checkBackupCopy(partial);
        _moveBackupIntoPlace(partial, path);
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(partial + _journalSuffix);
        throw;
    }
}

// A temporary file that a copy or restore left: the hidden copies of the backups folder with their journals, by
// the name only this program gives them, and the staged file of a restore beside the company's file. Earlier
// versions named a copy ".<copy's name>.<1 to 8 hex digits>.partial", without the marker: those are taken by the
// whole form, the copy's own name included (its kind, stamp and ".sqlite"), so that no user's file matches.
bool _isLeftoverName(const QString &name, const QString &databaseName, bool inBackups)
{
    static const QRegularExpression ourCopy(QStringLiteral(R"(^\..+%1[0-9a-f]{8}%2(%3)?$)")
                                                .arg(QRegularExpression::escape(_partialMarker),
                                                     QRegularExpression::escape(_partialSuffix),
                                                     QRegularExpression::escape(_journalSuffix)));
    static const QRegularExpression earlierCopy(
        QStringLiteral(R"(^\.(auto|manual|before-restore)-\d{8}-\d{4}(\d{2}(-\d+)?)?%1\.[0-9a-f]{1,8}%2(%3)?$)")
            .arg(QRegularExpression::escape(_extension), QRegularExpression::escape(_partialSuffix),
                 QRegularExpression::escape(_journalSuffix)));
    if (inBackups)
        return ourCopy.match(name).hasMatch() || earlierCopy.match(name).hasMatch();
    return name == databaseName + _restoringSuffix;
}

// The file whose writer a leftover belongs to: a journal goes with its copy.
QString _writtenFile(const QString &path)
{
    return path.endsWith(_journalSuffix) ? path.chopped(_journalSuffix.size()) : path;
}

} // namespace

BackupService::BackupService(CompanyInfo company, const Clock &clock, OpenElsewhere openElsewhere)
    : m_company(std::move(company)), m_clock(clock), m_openElsewhere(std::move(openElsewhere))
{
    if (!m_openElsewhere)
        m_openElsewhere = &CompanyLock::isOpenElsewhere;
}

QString BackupService::databaseFile() const { return m_company.dbPath; }

QString BackupService::companyFolder() const { return QFileInfo(m_company.dbPath).absolutePath(); }

QString BackupService::backupDirectory() const
{
    const QString dir = QDir(companyFolder()).filePath(QStringLiteral("backups"));
    if (!QDir().mkpath(dir))
        throw std::runtime_error("could not create the backups folder " + dir.toStdString());
    return dir;
}

QFuture<std::optional<QString>> BackupService::createBackup(AppDatabase &db, const QString &prefix)
{
    // Checked before any job is posted: a job would make the connection create the file.
    if (!QFileInfo::exists(databaseFile()))
        return QtFuture::makeReadyFuture(std::optional<QString>());
    const QString name = prefix + QLatin1Char('-') + _stamp(m_clock.now()) + _extension;
    return db.run([self = *this, name](sql::Executor &ex) {
        QString folder;
        try {
            folder = self.backupDirectory();
        } catch (const std::runtime_error &error) {
            throw _CopyFailed(QStringLiteral("the backups folder could not be made"), error.what());
        }
        const QString path = QDir(folder).filePath(name);
        _writeCheckedBackup(ex, path, self.m_copyHook);
        // Only now that a good copy exists may older ones go.
        self._prune();
        self.removeLeftovers();
        return std::optional<QString>(path);
    });
}

QStringList BackupService::listBackups() const
{
    const QDir dir(backupDirectory());
    // Links are left out so that nothing listed (and so nothing restored or pruned) lies outside the folder.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    QStringList paths;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().endsWith(_extension, Qt::CaseSensitive))
            paths.append(entry.absoluteFilePath());
    }
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) { return b < a; });
    return paths;
}

QFuture<bool> BackupService::backupIfDue(AppDatabase &db, const std::optional<QDateTime> &last)
{
    return futures::next(autoBackupIfDue(db, last), [](const AutoBackupOutcome &outcome) { return outcome.made; });
}

QFuture<AutoBackupOutcome> BackupService::autoBackupIfDue(AppDatabase &db, const std::optional<QDateTime> &last)
{
    if (last && last->msecsTo(m_clock.now()) < kAutoIntervalSecs * 1000)
        return QtFuture::makeReadyFuture(AutoBackupOutcome{});
    QFuture<std::optional<QString>> copy;
    try {
        copy = createBackup(db);
    } catch (...) {
        return QtFuture::makeReadyFuture(AutoBackupOutcome{false, failureReason(std::current_exception())});
    }
    // Continued whatever the copy's end, so that a failure arrives as an outcome rather than an exception.
    return futures::next(copy, [](QFuture<std::optional<QString>> done) {
        try {
            return AutoBackupOutcome{done.result().has_value(), std::nullopt};
        } catch (...) {
            return AutoBackupOutcome{false, failureReason(std::current_exception())};
        }
    });
}

QString BackupService::failureReason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const _CopyFailed &failed) {
        return failed.reason;
    } catch (const sql::SqlError &failed) {
        switch (failed.code() & 0xff) {
        case SQLITE_FULL:
            return QStringLiteral("the disk is full");
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return QStringLiteral("the backups folder cannot be written to");
        case SQLITE_IOERR:
            return QStringLiteral("the disk could not be read or written");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("another window was updating the books");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral("the company file is damaged");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("something went wrong while copying");
}

void BackupService::removeLeftovers() const
{
    const QString folder = companyFolder();
    const QString databaseName = QFileInfo(m_company.dbPath).fileName();
    const std::optional<QDateTime> othersOpenedAt = CompanyLock::openedElsewhereSince(folder);
    const auto take = [&](const QDir &dir, bool inBackups) {
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries) {
            if (!_isLeftoverName(entry.fileName(), databaseName, inBackups))
                continue;
            if (_FilesBeingWritten::ofThisProcess().contains(_writtenFile(entry.absoluteFilePath())))
                continue;
            if (othersOpenedAt && entry.lastModified() >= othersOpenedAt->addSecs(-kLeftoverSlackSecs))
                continue;
            // One that cannot be removed now is tried again after the next copy.
            QFile::remove(entry.absoluteFilePath());
        }
    };
    take(QDir(folder), false);
    const QDir backups(QDir(folder).filePath(QStringLiteral("backups")));
    if (backups.exists())
        take(backups, true);
}

QFuture<void> BackupService::removeLeftovers(AppDatabase &db) const
{
    return db.run([self = *this](sql::Executor &) { self.removeLeftovers(); });
}

QFuture<std::optional<QString>> BackupService::restoreFrom(const QString &file, AppDatabase &db, QObject *context)
{
    using Result = std::optional<QString>;
    if (!QFileInfo(file).isFile())
        return QtFuture::makeReadyFuture(Result(_missingFile()));
    if (const std::optional<QString> refusal = restoreRefusal(file))
        return QtFuture::makeReadyFuture(Result(*refusal));
    // Replacing the file under another process's open connection would corrupt what that process writes.
    if (m_openElsewhere(companyFolder()))
        return QtFuture::makeReadyFuture(Result(_openElsewhere()));

    const bool hasDatabase = QFileInfo::exists(databaseFile());
    const QString staged = databaseFile() + _restoringSuffix;
    // Held until the staged file has been put in place or given up.
    const auto writing = std::make_shared<_Writing>(staged);
    const QDateTime now = m_clock.now();
    struct Prepared
    {
        std::optional<QString> refusal;
    };
    // The safety copy and the staging copy are made on the worker while the company is still open; only
    // the swap of the file happens after closing, and it is one rename, so a failure there leaves the
    // company's file as it was.
    QFuture<Prepared> prepared = db.run([self = *this, file, staged, hasDatabase, now](sql::Executor &ex) {
        if (hasDatabase) {
            try {
                _writeCheckedBackup(ex, _freeSafetyPath(QDir(self.backupDirectory()), now), self.m_copyHook);
            } catch (const std::exception &) {
                return Prepared{_noSafetyCopy()};
            }
        }
        QFile::remove(staged);
        if (!QFile::copy(file, staged))
            return Prepared{QFileInfo(file).isFile() ? QStringLiteral("Could not read that backup file")
                                                     : _missingFile()};
        try {
            if (self.m_copyHook)
                self.m_copyHook(staged);
        } catch (const std::exception &) {
            QFile::remove(staged);
            return Prepared{QStringLiteral("Could not read that backup file")};
        }
        return Prepared{};
    });
    return futures::next(
        prepared, context, [&db, staged, writing, target = databaseFile()](const Prepared &result) -> Result {
            if (result.refusal)
                return result.refusal;
            db.close();
            std::error_code error;
            std::filesystem::rename(std::filesystem::path(staged.toStdWString()),
                                    std::filesystem::path(target.toStdWString()), error);
            if (error) {
                QFile::remove(staged);
                return QStringLiteral(
                           "Could not replace the company's file (%1). Nothing was changed; open the app again.")
                    .arg(QString::fromStdString(error.message()));
            }
            for (const char *side : {"-wal", "-shm"})
                QFile::remove(target + QLatin1String(side));
            return std::nullopt;
        });
}

bool BackupService::looksLikeSqlite(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(_sqliteHeader.size()) == _sqliteHeader;
}

std::optional<QString> BackupService::restoreRefusal(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return _missingFile();
    if (!looksLikeSqlite(file))
        return _notSqlite();
    const sql::FileInspection found = sql::inspectDatabaseFile(file);
    if (!found.readable)
        return _damagedBackupText();
    if (found.userVersion > AppDatabase::kSchemaVersion)
        return _newerBackupText();
    if (!_hasCompanyBaseTables(found))
        return _notSqlite();
    if (!found.intact)
        return _damagedBackupText();
    return std::nullopt;
}

QString BackupService::formatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString BackupService::_stamp(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::number(d.year()) + _2(d.month()) + _2(d.day()) + QLatin1Char('-') + _2(t.hour()) + _2(t.minute());
}

QString BackupService::_2(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

void BackupService::_prune() const
{
    int autos = 0;
    for (const QString &path : listBackups()) {
        // Only good copies count towards those kept: an empty or cut file left by an older version of the
        // program is no backup and must not push a good one out.
        if (!QFileInfo(path).fileName().startsWith(QStringLiteral("auto-")) || !looksLikeSqlite(path))
            continue;
        // A file that cannot be deleted is left; the next copy tries again.
        if (++autos > kKeptAutoCopies)
            QFile::remove(path);
    }
}

std::optional<QDateTime> parseBackupTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}
