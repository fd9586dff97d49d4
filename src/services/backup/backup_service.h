#pragma once

#include "core/company/company_info.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class AppDatabase;
class Clock;
class QObject;

// How an automatic copy went: made, or not (not due, nothing to copy, or failed); a failure carries why.
struct AutoBackupOutcome
{
    bool made = false;
    // Why the copy could not be made, as a clause for a sentence ("the disk is full"); none unless it failed.
    std::optional<QString> failure{};
};

// Makes, lists, prunes and restores whole copies of one company's database file. Copies live in the
// "backups" folder beside the file, named <kind>-yyyyMMdd-HHmm.sqlite, and are written by the open
// connection itself (VACUUM INTO), so they are complete, compacted databases without side files. The
// service keeps no state of its own: every listing is read afresh from the folder.
class BackupService
{
public:
    // True when a process other than this one has the company folder open.
    using OpenElsewhere = std::function<bool(const QString &companyFolder)>;

    static constexpr int kKeptAutoCopies = 7;
    static constexpr qint64 kAutoIntervalSecs = 24 * 3600;

    // How far a copy or restore killed part-way may be from the time another window opened the company for
    // its leftovers to count as that window's: file times may be rounded to two seconds.
    static constexpr qint64 kLeftoverSlackSecs = 2;

    // Test seam: sees each copy under its temporary name once it is written (a backup before it is checked,
    // a restore's staged file before it is put in place); it may damage or cut the file, or throw to stand
    // for a copy that dies there.
    using CopyHook = std::function<void(const QString &partialPath)>;

    BackupService(CompanyInfo company, const Clock &clock, OpenElsewhere openElsewhere = {});
    void setCopyHook(CopyHook hook) { m_copyHook = std::move(hook); }

    QString databaseFile() const;
    // The backups folder, created with any missing parents.
    QString backupDirectory() const;

    // A copy of kind `prefix` ("auto", "manual"), or none when the company's file does not exist yet. The
    // copy is written under a temporary name, checked, and only then renamed into place, so a failed copy
    // leaves nothing behind and an earlier copy of the same minute is replaced only by a whole one. Older
    // automatic copies are pruned after that. Failures of the copy reach the caller through the future.
    QFuture<std::optional<QString>> createBackup(AppDatabase &db, const QString &prefix = QStringLiteral("auto"));
    // The .sqlite files directly in the backups folder, by file name descending (kind, then newest first).
    QStringList listBackups() const;
    // Makes an automatic copy when `last` is none or at least 24 hours ago; true when one was made. Never
    // fails: a failed copy is reported as false so the next opening tries again.
    QFuture<bool> backupIfDue(AppDatabase &db, const std::optional<QDateTime> &last);
    // The same, telling a failed copy (with its reason) from one that was not due or had nothing to copy.
    QFuture<AutoBackupOutcome> autoBackupIfDue(AppDatabase &db, const std::optional<QDateTime> &last);
    // Why a copy failed, as a clause for "The daily copy could not be made: …".
    static QString failureReason(std::exception_ptr error);

    // Removes what copies and restores killed part-way left behind: the hidden copies in the backups folder under
    // the names only this program gives them (".<copy>.varnelo-copy-<8 hex digits>.partial", with its -journal;
    // any other file stays, a user's own ".notes.partial" too) and "<file>.restoring" beside the company's file. Never a file that is
    // being written: this process knows its own, and another process writes only while it has the company
    // open, so a file of its is never older than its opening (its lock file); only files last changed before
    // every other live window opened the company are taken. Runs after every copy; the async form, queued
    // on the database's worker, is what a window runs when it opens the company.
    void removeLeftovers() const;
    QFuture<void> removeLeftovers(AppDatabase &db) const;
    // Restores `file` over the company's database: nothing on success, else the sentence to show. A refusal
    // leaves the database open and untouched. Once the copy has been checked and a safety copy made, `db` is
    // closed on `context`'s thread and must not be used again, whatever the outcome; the caller then ends
    // the process.
    QFuture<std::optional<QString>> restoreFrom(const QString &file, AppDatabase &db, QObject *context);

    static bool looksLikeSqlite(const QString &file);
    // Why `file` cannot be restored as a company's books, or none: it must be a readable, undamaged company
    // file of this program's version or an older one.
    static std::optional<QString> restoreRefusal(const QString &file);
    static QString formatSize(qint64 bytes);
    static QString _stamp(const QDateTime &time);
    static QString _2(int value);
    void _prune() const;

private:
    QString companyFolder() const;

    CompanyInfo m_company;
    const Clock &m_clock;
    OpenElsewhere m_openElsewhere;
    CopyHook m_copyHook;
};

// The automatic backup's last time as the gate stores it (ISO-8601 local time), or none when the text is
// missing or not a date and time.
std::optional<QDateTime> parseBackupTime(const QString &text);
