#pragma once

#include "core/company/company_info.h"
#include "data/database/accounting/journal_queries.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

class CompanyManager;

// Why a company could not be opened, as far as the ways out differ: trying again helps when the database was
// busy, the file read-only or the disk full; restoring a backup when the file itself is at fault.
enum class OpeningFailure
{
    busy,
    readOnly,
    diskFull,
    damaged,
    newerVersion,
    // Amounts in the books that the kept totals cannot add up.
    amountsTooLarge,
    other,
};
OpeningFailure openingFailureOf(std::exception_ptr error);
// The failure under the wrappers that pool tasks and future continuations put round what they throw.
std::exception_ptr unwrappedFailure(std::exception_ptr error);
// The same for a database failure's extended result code.
OpeningFailure openingFailureOfCode(int code);

// The notice of an opening whose books hold amounts too large for their totals (another program wrote them):
// the totals leave them out. It names the first few of their entries ("Payment Out #3", "Journal entry "Loan" of
// 05 Dec 2026") and the screens that list them, where they are corrected or deleted.
QString amountsLeftOutNotice(const std::vector<LeftOutOfTotals> &entries);
// The same notice under a statement whose figures leave such entries out ("… are left out of these figures: …").
QString amountsLeftOutOfFiguresNotice(const std::vector<LeftOutOfTotals> &entries);

// What the page of a company that did not open says and offers.
struct OpeningRecoveryPage
{
    enum class Kind
    {
        missingFile, // the file is not there, or empty
        failed,      // the opening failed
    };
    Kind kind = Kind::failed;
    QString heading;
    // The first lines of the text; empty when the failure's own words (the shared error text) go there.
    QString reason;
    QString advice;      // the lines after the reason
    QStringList backups; // the company's backups to restore, newest first
    bool tryAgain = false;
};

// The ways out of a company that does not open: which failure offers which backups and whether trying again
// can help, the words for each, and putting a backup in the file's place. Blocking file work; no window.
class OpeningRecovery
{
public:
    OpeningRecovery(CompanyManager &manager, CompanyInfo company);

    // What stands in the way before the file is opened at all: a missing or empty file (its page), or one that
    // cannot be written to (the failure to report); none when the file may be opened.
    std::optional<OpeningRecoveryPage> missingFilePage() const;
    std::exception_ptr readOnlyFile() const;

    // Whether a failed opening is tried again by itself, after a wait, before its page is shown.
    static bool triedAgainByItself(std::exception_ptr error);

    // The page of a failed opening. Notes the failure, so that the next start offers the company list instead of
    // running into the same wall.
    OpeningRecoveryPage failedPage(std::exception_ptr error) const;
    // How to allow changes to a read-only file, in this desktop's words.
    static QString readOnlyAdvice();

    // Puts a copy of `backup` where the company's file belongs: the file there is set aside as
    // "<file>.<empty|unopened>-<time>" with its side files, never overwritten, and the copy is put in place only
    // when whole. None when it is in place, else why not (a sentence ending in a full stop).
    std::optional<QString> restore(const QString &backup, OpeningRecoveryPage::Kind from) const;

private:
    QStringList backups() const;

    CompanyManager &m_manager;
    CompanyInfo m_company;
};
