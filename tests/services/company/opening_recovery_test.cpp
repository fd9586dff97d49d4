#include "services/company/opening_recovery.h"

#include "core/platform/company_lock.h"
#include "data/sql/connection.h"
#include "data/sql/database_busy.h"
#include "data/sql/refused_writes.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace opening_recovery_test {

namespace {

// A company with one backup ("auto-20260101-1000.sqlite"), a copy of its new file.
class Recovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.ensureInitialized();
        company = manager.createCompany("Gupta & Sons");
        backups = QFileInfo(company.dbPath).path() + "/backups";
        ASSERT_TRUE(QDir().mkpath(backups));
        backup = backups + "/auto-20260101-1000.sqlite";
        ASSERT_TRUE(QFile::copy(company.dbPath, backup));
    }
    void writeFile(const QByteArray &bytes)
    {
        QFile file(company.dbPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray fileBytes(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir documents;
    testsupport::FakeClock clock;
    CompanyManager manager{documents.path(), clock};
    CompanyInfo company;
    QString backups, backup;
};

} // namespace

// Each kind of failure: what it is told apart as, whether trying again can help, whether a backup is offered (only
// where the file is at fault), and a page with words; a failure noted keeps the next start off the company.
TEST_F(Recovery, EachFailureOffersItsWaysOut)
{
    const struct
    {
        const char *name;
        std::exception_ptr error;
        OpeningFailure failure;
        bool tryAgain;
        bool backups;
        bool ownReason;
    } cases[] = {
        {"busy", std::make_exception_ptr(sql::DatabaseBusy(SQLITE_BUSY, "database is locked")), OpeningFailure::busy,
         true, false, false},
        {"read-only", std::make_exception_ptr(sql::SqlError(SQLITE_READONLY_DBMOVED, "readonly")),
         OpeningFailure::readOnly, true, false, false},
        {"disk full", std::make_exception_ptr(sql::SqlError(SQLITE_FULL, "full")), OpeningFailure::diskFull, true,
         false, false},
        {"damaged", std::make_exception_ptr(sql::SqlError(SQLITE_NOTADB, "not a database")), OpeningFailure::damaged,
         false, true, false},
        {"newer", std::make_exception_ptr(sql::NewerFileVersion(99, 22)), OpeningFailure::newerVersion, false, true,
         false},
        {"totals too large", std::make_exception_ptr(sql::TotalTooLarge(SQLITE_ERROR, "integer overflow")),
         OpeningFailure::amountsTooLarge, false, true, true},
        {"anything else", std::make_exception_ptr(std::runtime_error("boom")), OpeningFailure::other, true, true,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openingFailureOf(c.error), c.failure);
        EXPECT_EQ(OpeningRecovery::triedAgainByItself(c.error), c.failure == OpeningFailure::busy);
        manager.markLastActive(company.id);
        const OpeningRecoveryPage page = OpeningRecovery(manager, company).failedPage(c.error);
        EXPECT_EQ(page.kind, OpeningRecoveryPage::Kind::failed);
        EXPECT_EQ(page.heading, "Could not open \"Gupta & Sons\"");
        EXPECT_EQ(page.tryAgain, c.tryAgain);
        EXPECT_EQ(page.backups, c.backups ? QStringList{backup} : QStringList{});
        EXPECT_EQ(!page.reason.isEmpty(), c.ownReason);
        EXPECT_FALSE(page.advice.isEmpty());
        EXPECT_FALSE(manager.companyToAutoOpen(manager.listCompanies()));
    }
    // A read-only file's advice fits the desktop: no Windows Properties dialog on Linux.
    const OpeningRecoveryPage readOnly = OpeningRecovery(manager, company).failedPage(
        std::make_exception_ptr(sql::SqlError(SQLITE_READONLY, "read-only company file")));
    EXPECT_TRUE(readOnly.advice.endsWith(OpeningRecovery::readOnlyAdvice())) << readOnly.advice.toStdString();
#ifndef Q_OS_WIN
    EXPECT_EQ(OpeningRecovery::readOnlyAdvice(),
              "Give your user permission to write to the file and its folder, then try again.");
#endif
    // Without backups the advice says there are none instead of offering them.
    ASSERT_TRUE(QFile::remove(backup));
    const OpeningRecoveryPage damaged =
        OpeningRecovery(manager, company).failedPage(std::make_exception_ptr(sql::SqlError(SQLITE_CORRUPT, "bad")));
    EXPECT_TRUE(damaged.backups.isEmpty());
    EXPECT_EQ(damaged.advice, "There are no backups of this company to restore.");
}

// A file that is missing or empty gets its page before any opening (which would make a new, empty file); a file
// that is there is left to the opening.
TEST_F(Recovery, AMissingOrEmptyFileIsNeverOpened)
{
    EXPECT_FALSE(OpeningRecovery(manager, company).missingFilePage());
    EXPECT_FALSE(OpeningRecovery(manager, company).readOnlyFile());
    writeFile({});
    std::optional<OpeningRecoveryPage> page = OpeningRecovery(manager, company).missingFilePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind, OpeningRecoveryPage::Kind::missingFile);
    EXPECT_EQ(page->heading, "The books of \"Gupta & Sons\" are empty");
    EXPECT_EQ(page->backups, QStringList{backup});
    ASSERT_TRUE(QFile::remove(company.dbPath));
    ASSERT_TRUE(QFile::remove(backup));
    page = OpeningRecovery(manager, company).missingFilePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->heading, "The books of \"Gupta & Sons\" are missing");
    EXPECT_TRUE(page->backups.isEmpty());
    EXPECT_TRUE(page->advice.startsWith("There are no backups of this company."));
    EXPECT_FALSE(QFileInfo::exists(company.dbPath));
}

// A restore puts a whole copy of the backup in place and keeps the file that was there (and its side files) aside
// under the page's tag; it is refused, touching nothing, while a window holds the company or for a backup that is
// not a company file.
TEST_F(Recovery, ARestoreKeepsTheFileThereAside)
{
    const QByteArray damaged(8192, 'z');
    writeFile(damaged);
    const QString folder = QFileInfo(company.dbPath).path();
    QFile side(company.dbPath + "-journal");
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.close();
    const OpeningRecovery recovery(manager, company);
    {
        const CompanyLock open(folder);
        EXPECT_EQ(recovery.restore(backup, OpeningRecoveryPage::Kind::failed),
                  QString("close every other window open on this company first."));
        EXPECT_EQ(fileBytes(company.dbPath), damaged);
    }
    const QString notBooks = backups + "/manual-20260101-1100.sqlite";
    QFile text(notBooks);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a company file");
    text.close();
    EXPECT_TRUE(recovery.restore(notBooks, OpeningRecoveryPage::Kind::failed));
    EXPECT_EQ(fileBytes(company.dbPath), damaged);

    EXPECT_EQ(recovery.restore(backup, OpeningRecoveryPage::Kind::failed), std::nullopt);
    EXPECT_EQ(fileBytes(company.dbPath), fileBytes(backup));
    const QStringList aside = QDir(folder).entryList({"*.unopened-*"});
    EXPECT_EQ(aside, QStringList({"varnelo.sqlite.unopened-20250401-101530",
                                  "varnelo.sqlite.unopened-20250401-101530-journal"}));
    EXPECT_EQ(fileBytes(folder + "/" + aside.front()), damaged);
    EXPECT_FALSE(QFileInfo::exists(company.dbPath + "-journal"));
    EXPECT_FALSE(QFileInfo::exists(company.dbPath + ".restoring"));

    // From the page of an empty file the file set aside is named for that.
    writeFile({});
    EXPECT_EQ(recovery.restore(backup, OpeningRecoveryPage::Kind::missingFile), std::nullopt);
    EXPECT_EQ(QDir(folder).entryList({"*.empty-*"}).size(), 1);
}

// The notice of left-out amounts names the first few entries, counts the rest, and points at the screens that list
// them: the Day Book for vouchers, Journal Entries for manual entries, Parties and the Chart of Accounts for
// opening balances; under a statement it says the same of its figures.
TEST(LeftOutNotice, NamesTheFirstFewEntriesAndWhereTheyAreListed)
{
    using ListedIn = LeftOutOfTotals::ListedIn;
    const auto voucher = [](const char *name) { return LeftOutOfTotals{1, name, ListedIn::dayBook}; };
    const LeftOutOfTotals journal{2, "Journal entry of 05 Dec 2026", ListedIn::journalEntries};
    const LeftOutOfTotals opening{3, "Opening balance of Om Traders", ListedIn::parties};
    const struct
    {
        std::vector<LeftOutOfTotals> entries;
        QString text;
    } cases[] = {
        {{voucher("Payment Out #3")},
         "Payment Out #3. Open it from the Day Book to correct, cancel or delete it."},
        {{voucher("A"), voucher("B"), voucher("C"), voucher("D"), voucher("E"), voucher("F"), voucher("G")},
         "A, B, C, D, E and 2 more. Open them from the Day Book to correct, cancel or delete them."},
        {{journal}, "Journal entry of 05 Dec 2026. Open it from Journal Entries to correct or delete it."},
        {{voucher("Payment Out #3"), journal},
         "Payment Out #3 and Journal entry of 05 Dec 2026. Open them from the Day Book and Journal Entries to "
         "correct, cancel or delete them."},
        {{opening, journal},
         "Opening balance of Om Traders and Journal entry of 05 Dec 2026. Open them from Journal Entries and "
         "Parties to correct or delete them."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(amountsLeftOutNotice(c.entries),
                  "Amounts too large for the books' totals are left out of them: " + c.text);
        EXPECT_EQ(amountsLeftOutOfFiguresNotice(c.entries),
                  (c.entries.size() == 1 ? "An amount too large for the books' totals is left out of these figures: "
                                         : "Amounts too large for the books' totals are left out of these figures: ") +
                      c.text);
    }
}

} // namespace opening_recovery_test
