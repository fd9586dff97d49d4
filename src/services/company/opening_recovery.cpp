/*
 * Sorts what went wrong when a company's books would not open, words the page that offers the ways
 * out, and puts a backup in place of the file. A caught exception is unwrapped, matched by type or
 * SQLite code to an OpeningFailure, and that value alone decides the advice, the backups and the
 * retry offered. Ask for missingFilePage before readOnlyFile, since a file that is not there also
 * counts as not writable. The page's kind goes back into restore, where it picks the name under
 * which the old file is kept. The texts about left-out amounts stand apart and share one wording
 * helper.
 */
#include "services/company/opening_recovery.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/platform/company_lock.h"
#include "data/database/store/storage_errors.h"
#include "data/sql/refused_writes.h"
#include "services/backup/backup_service.h"
#include "services/company/company_manager.h"

#include <QDir>
#include <QException>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// The quotation marks themselves stand in the texts that use this name.
QString _quotedName(const CompanyInfo &company) { return clipForMessage(company.name); }

} // namespace

// Peels one wrapper per pass by rethrowing, as an exception_ptr can only be inspected that way. An
// SqlError inside two wrappers is uncovered in two passes and returned by the third. Null comes
// back for null input, and also when a wrapper holds no exception.
std::exception_ptr unwrappedFailure(std::exception_ptr error)
{
    // Four passes bound the work; anything wrapped deeper comes back still wrapped and is then
    // classed as other.
    for (int depth = 0; error && depth < 4; ++depth) {
        try {
            std::rethrow_exception(error);
        } catch (const QUnhandledException &wrapped) {
            // The wrapper stays alive until this handler ends, so replacing the pointer that held
            // it does not cut the read short.
            error = wrapped.exception();
        } catch (...) {
            return error;
        }
    }
    return error;
}

OpeningFailure openingFailureOf(std::exception_ptr error)
{
    error = unwrappedFailure(error);
    // rethrow_exception must not be given a null pointer, so an absent failure is answered here.
    if (!error)
        return OpeningFailure::other;
    try {
        // The first matching handler wins, so the two specific types stand before SqlError: were
        // either derived from it, it would still keep its own answer. Exceptions of other types
        // fall through to other.
        std::rethrow_exception(error);
    } catch (const sql::NewerFileVersion &) {
        return OpeningFailure::newerVersion;
    } catch (const sql::TotalTooLarge &) {
        return OpeningFailure::amountsTooLarge;
    } catch (const sql::SqlError &sqlError) {
        return openingFailureOfCode(sqlError.code());
    } catch (...) {
    }
    return OpeningFailure::other;
}

OpeningFailure openingFailureOfCode(int code)
{
    // An extended SQLite code keeps its primary code in the low byte. SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, which is SQLITE_BUSY, so new variants of a known failure need no case
    // of their own.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OpeningFailure::busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return OpeningFailure::readOnly;
    case SQLITE_FULL:
        return OpeningFailure::diskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return OpeningFailure::damaged;
    default:
        return OpeningFailure::other;
    }
}

namespace {

// "A, B, C, D, E and 2 more"; "A and B"; "A".
QString _namedList(const QStringList &items, qsizetype named)
{
    // mid stops at the end of a shorter list, so `named` may exceed the number of items.
    QStringList shown = items.mid(0, named);
    if (items.size() > named)
        return shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(items.size() - named);
    if (shown.size() > 1)
        return shown.mid(0, shown.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + shown.last();
    // Only an empty list or a single item gets this far, so no separator is needed.
    return shown.join(QString());
}

// "Payment Out #3, Journal entry of 05 Dec 2026. Open them from the Day Book and Journal Entries to correct, cancel
// or delete them."
QString _leftOutText(const std::vector<LeftOutOfTotals> &entries)
{
    using ListedIn = LeftOutOfTotals::ListedIn;
    constexpr qsizetype named = 5;
    QStringList screens;
    bool vouchers = false, journals = false;
    // Walking the screens in a fixed order, rather than the entries, names each screen once and
    // keeps the sentence the same however the entries are sorted. A new ListedIn value must be
    // added to this list as well as to the switch, or its screen goes unmentioned.
    for (const ListedIn where : {ListedIn::dayBook, ListedIn::journalEntries, ListedIn::parties,
                                 ListedIn::chartOfAccounts}) {
        bool listed = false;
        for (const LeftOutOfTotals &entry : entries)
            listed = listed || entry.listedIn == where;
        if (!listed)
            continue;
        switch (where) {
        case ListedIn::dayBook:
            screens << QStringLiteral("the Day Book");
            vouchers = true;
            break;
        case ListedIn::journalEntries:
            screens << QStringLiteral("Journal Entries");
            journals = true;
            break;
        case ListedIn::parties:
            screens << QStringLiteral("Parties");
            break;
        case ListedIn::chartOfAccounts:
            screens << QStringLiteral("the Chart of Accounts");
            break;
        }
    }
    QStringList all;
    for (const LeftOutOfTotals &entry : entries)
        all << entry.name;
    const bool one = entries.size() == 1;
    // Fills both places marked %2, so a single entry reads "Open it from … to correct it".
    const QString them = one ? QStringLiteral("it") : QStringLiteral("them");
    // A voucher can be cancelled too; a manual entry only corrected or deleted; an opening balance only corrected.
    const QString what = vouchers   ? QStringLiteral("correct, cancel or delete")
                         : journals ? QStringLiteral("correct or delete")
                                    : QStringLiteral("correct");
    // Needs at least one entry to make a sentence. The four texts go into one arg call, which
    // replaces all places in a single pass; chained calls would also replace a "%2" that happened
    // to stand in an entry's name. Entries are cut to five names, while the screens are all named.
    return QStringLiteral("%1. Open %2 from %3 to %4 %2.")
        .arg(_namedList(all, named), them, _namedList(screens, screens.size()), what);
}

} // namespace

QString amountsLeftOutNotice(const std::vector<LeftOutOfTotals> &entries)
{
    return QStringLiteral("Amounts too large for the books' totals are left out of them: ") + _leftOutText(entries);
}

QString amountsLeftOutOfFiguresNotice(const std::vector<LeftOutOfTotals> &entries)
{
    return (entries.size() == 1 ? QStringLiteral("An amount too large for the books' totals is left out of these "
                                                 "figures: ")
                                : QStringLiteral("Amounts too large for the books' totals are left out of these "
                                                 "figures: ")) +
           _leftOutText(entries);
}

OpeningRecovery::OpeningRecovery(CompanyManager &manager, CompanyInfo company)
    : m_manager(manager), m_company(std::move(company))
{
}

// A failure to list is answered like an empty list, so building a page does not itself fail over
// the backups folder.
QStringList OpeningRecovery::backups() const
{
    try {
        return BackupService(m_company, m_manager.clock()).listBackups();
    } catch (const std::exception &) {
        // An unreadable backups folder leaves only the other ways out.
        return {};
    }
}

std::optional<OpeningRecoveryPage> OpeningRecovery::missingFilePage() const
{
    // Opening would make a new, empty database in place of the lost one, and its daily backups would in time
    // prune the good copies away. Only creating a company makes a file.
    const QFileInfo file(m_company.dbPath);
    // Both a missing file and one of zero bytes continue to the page; a single byte is enough to
    // leave the judgement to the opening itself.
    if (file.exists() && file.size() > 0)
        return std::nullopt;
    // The size test has already failed, so existing now means having zero bytes.
    const bool empty = file.exists();
    OpeningRecoveryPage page;
    page.kind = OpeningRecoveryPage::Kind::missingFile;
    page.heading = (empty ? QStringLiteral("The books of \"%1\" are empty")
                          : QStringLiteral("The books of \"%1\" are missing"))
                       .arg(_quotedName(m_company));
    page.reason = (empty ? QStringLiteral("The company's file is empty: ")
                         : QStringLiteral("The company's file was not found: ")) +
                  QDir::toNativeSeparators(m_company.dbPath);
    // tryAgain keeps its default of false: the ways out here are a backup or putting the file
    // back.
    page.backups = backups();
    page.advice = page.backups.isEmpty() ? QStringLiteral("There are no backups of this company. Put the file back "
                                                          "in place, or go back to the companies.")
                                         : QStringLiteral("Restore one of its backups, or go back to the companies.");
    return page;
}

std::exception_ptr OpeningRecovery::readOnlyFile() const
{
    // SQLite would open a write-protected file for reading and fail only at the first save.
    const QFileInfo file(m_company.dbPath);
    // The folder must be writable too, because SQLite creates its journal or -wal file beside the
    // database.
    if (file.isWritable() && QFileInfo(file.path()).isWritable())
        return {};
    // Made as an SqlError so that openingFailureOf classes it as readOnly, and failedPage words it
    // like a refusal from SQLite itself.
    return std::make_exception_ptr(sql::SqlError(SQLITE_READONLY, "read-only company file"));
}

bool OpeningRecovery::triedAgainByItself(std::exception_ptr error)
{
    // Busy is the one failure that passes without the user doing anything; the others would fail
    // the same way after a wait.
    return openingFailureOf(error) == OpeningFailure::busy;
}

QString OpeningRecovery::readOnlyAdvice()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Allow changes to it (in its Properties, clear \"Read-only\"), then try again.");
#else
    return QStringLiteral("Give your user permission to write to the file and its folder, then try again.");
#endif
}

OpeningRecoveryPage OpeningRecovery::failedPage(std::exception_ptr error) const
{
    try {
        // Noted before the page is built, and a failure to note it must not cost the user the
        // page.
        m_manager.markOpeningFailed(m_company.id);
    } catch (const std::exception &) {
        // Not noted: the next start may try the company again, which fails the same way.
    }
    const OpeningFailure failure = openingFailureOf(error);
    OpeningRecoveryPage page;
    page.heading = QStringLiteral("Could not open \"%1\"").arg(_quotedName(m_company));
    // A backup helps only when the file itself is at fault; over a busy, read-only or full disk it cannot.
    if (failure == OpeningFailure::damaged || failure == OpeningFailure::newerVersion ||
        failure == OpeningFailure::amountsTooLarge || failure == OpeningFailure::other)
        page.backups = backups();
    // Stays false for the kinds that skipped the listing above, whose advice does not mention
    // backups.
    const bool some = !page.backups.isEmpty();
    // Each case fills only the advice; the reason stays empty, which tells the page to show the
    // failure's own words, except for amountsTooLarge.
    switch (failure) {
    case OpeningFailure::busy:
        page.advice = QStringLiteral("Try again once the other window has finished, or go back to the companies.");
        break;
    case OpeningFailure::readOnly:
        page.advice = QStringLiteral("The file or its folder is read-only: ") +
                      QDir::toNativeSeparators(m_company.dbPath) + QLatin1Char('\n') + readOnlyAdvice();
        break;
    case OpeningFailure::diskFull:
        page.advice = QStringLiteral("Make some space on the disk, then try again.");
        break;
    case OpeningFailure::newerVersion:
        page.advice = some ? QStringLiteral("Open it with that version, restore an older backup, or go back to the "
                                            "companies.")
                           : QStringLiteral("Open it with that version, or go back to the companies.");
        break;
    case OpeningFailure::damaged:
        page.advice = some ? QStringLiteral("Restore one of its backups, or go back to the companies. The damaged "
                                            "file is kept beside the restored one.")
                           : QStringLiteral("There are no backups of this company to restore.");
        break;
    case OpeningFailure::amountsTooLarge:
        // The shared error text words this failure by its code alone: the page says it in words of its own.
        page.reason = QStringLiteral("Some amounts in the books are too large for their totals, so the books "
                                     "cannot be added up.");
        page.advice = some ? QStringLiteral("Restore one of its backups, or go back to the companies. The file is "
                                            "kept beside the restored one.")
                           : QStringLiteral("There are no backups of this company to restore.");
        break;
    case OpeningFailure::other:
        page.advice = some ? QStringLiteral("Try again, restore one of its backups, or go back to the companies.")
                           : QStringLiteral("Try again, or go back to the companies.");
        break;
    }
    // Damaged, too new or unsummable books would give the same result again, so those three offer
    // no retry. The kind other gets both a retry and the backups, since its cause is unknown.
    page.tryAgain = failure == OpeningFailure::busy || failure == OpeningFailure::readOnly ||
                    failure == OpeningFailure::diskFull || failure == OpeningFailure::other;
    return page;
}

// Stages a copy under a temporary name, moves the present file aside, then renames the copy into
// place. The order matters: until the copy is complete the company's file is untouched, so a full
// disk or an unreadable backup costs nothing.
std::optional<QString> OpeningRecovery::restore(const QString &backup, OpeningRecoveryPage::Kind from) const
{
    const QString target = m_company.dbPath;
    if (const std::optional<QString> refusal = BackupService::restoreRefusal(backup))
        return *refusal + QLatin1Char('.');
    // Must come before this function's own lock below, which marks the same folder as open.
    if (CompanyLock::isOpenAnywhere(QFileInfo(target).path()))
        return QStringLiteral("close every other window open on this company first.");
    // Staged in the target's own folder, so that the last step is a rename and not a second copy
    // that could stop halfway.
    const QString partial = target + QStringLiteral(".restoring");
    // Marked open while the copy is made, so that no other window takes the staged file for a leftover.
    const CompanyLock copying(QFileInfo(target).path());
    // QFile::copy refuses to overwrite, so a partial copy left by an interrupted restore would
    // block each later one.
    QFile::remove(partial);
    if (!QFile::copy(backup, partial))
        return QStringLiteral("the backup could not be copied.");
    if (QFileInfo::exists(target)) {
        const QString tag = from == OpeningRecoveryPage::Kind::missingFile ? QStringLiteral("empty")
                                                                            : QStringLiteral("unopened");
        // For books.db the name becomes, say, books.db.unopened-20261205-143000. QFile::rename
        // does not replace an existing file, so a name already taken ends the restore instead of
        // destroying an older copy.
        const QString aside = target + QLatin1Char('.') + tag + QLatin1Char('-') +
                              m_manager.clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(target, aside)) {
            QFile::remove(partial);
            return QStringLiteral("the file there could not be moved aside.");
        }
        // Side files belong to the file set aside, never to the restored one.
        for (const char *side : {"-wal", "-shm", "-journal"}) {
            // SQLite finds side files by the database's full name, so they take the new name with
            // the same ending. A -wal file can hold saves not yet in the main file, which would be
            // lost to the set-aside copy without it.
            if (QFileInfo::exists(target + QLatin1String(side)))
                QFile::rename(target + QLatin1String(side), aside + QLatin1String(side));
        }
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QStringLiteral("the backup could not be put in place.");
    }
    return std::nullopt;
}
