#include "services/ledger/bulk_ledger_pdf_worker.h"

#include "core/export/zip_writer.h"
#include "core/format/format.h"
#include "services/export/export_service.h"
#include "services/ledger/ledger_pdf.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/tables/parties_table.h"
#include "services/invoice/pdf_probe.h"
#include "support/await_future.h"
#include "support/temp_database.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bulk_ledger_pdf_test {

namespace {

const QDateTime kFrom(QDate(2024, 4, 1), QTime(0, 0));
const QDateTime kTo(QDate(2025, 4, 1), QTime(0, 0));

TEST(BulkLedgerNames, ClashesAndCleaning)
{
    QSet<QString> used;
    const std::pair<const char *, const char *> cases[] = {
        {"Star Traders", "Star_Traders.pdf"},
        {"Star Traders", "Star_Traders_2.pdf"},
        {"Star  Traders", "Star_Traders_3.pdf"},
        {"Furniture & Fixtures", "Furniture_Fixtures.pdf"},
        // A title that keeps no letter or digit is named by its ledger, as its own PDF and workbook are.
        {"€€€", "Party-4-Ledger.pdf"},
        {"&&", "Party-5-Ledger.pdf"},
        {"-- __", "Party-6-Ledger.pdf"},
        {"Cash", "Cash.pdf"},
        {"cash", "cash_2.pdf"},
        {"  ../etc/passwd  ", "etcpasswd.pdf"},
        {"a-b_c", "a-b_c.pdf"},
        // Every script keeps its letters and signs, so a set of such ledgers can be told apart.
        {"शर्मा ट्रेडर्स", "शर्मा_ट्रेडर्स.pdf"},
        {"वर्मा ट्रेडर्स", "वर्मा_ट्रेडर्स.pdf"},
        {"க்ஷேத்ரா", "க்ஷேத்ரா.pdf"},
        {"কৃষ্ণ\\ভাণ্ডার", "কৃষ্ণভাণ্ডার.pdf"},
        {"Café Noël", "Café_Noël.pdf"},
        {"a\tb\001c\u200bd:e*f?g\"h<i>j|k", "a_bcdefghijk.pdf"},
        {"con", "con_.pdf"},
        {"LPT1", "LPT1_.pdf"},
        {"Console", "Console.pdf"},
    };
    int index = 0;
    for (const auto &[title, expected] : cases)
        EXPECT_EQ(_uniqueFileName(QString::fromUtf8(title), partyFileFallback(index++), used),
                  QString::fromUtf8(expected))
            << title;
    EXPECT_EQ(used.size(), 20);
    // A long name is cut at a whole character.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString a79(79, QLatin1Char('a'));
    EXPECT_EQ(fileNameStem(a79 + QString::fromUtf8("ह") + "z"), a79 + QString::fromUtf8("ह"));
    EXPECT_EQ(fileNameStem(a79 + QString::fromUtf8("𑀅")), a79); // a letter outside the basic plane is not halved
    EXPECT_EQ(fileNameStem(emoji), QString());
}

class BulkLedgers : public testing::Test
{
protected:
    void SetUp() override
    {
        t.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, t.db()); });
        // Two parties share a name; one opening sits inside the period.
        for (const char *name : {"Zeta Stores", "Anand & Sons", "Star Traders", "Star Traders", "Meena"}) {
            t.sync([&](sql::Executor &ex) {
                PartiesChanges c = PartiesChanges::insert(QString::fromUtf8(name));
                c.openingBalance = 100;
                const int64_t id = t.db().parties().insert(ex, c);
                postPartyOpening(ex, t.db(), id);
                return id;
            });
        }
    }
    std::vector<BulkLedgerEntry> entries()
    {
        return testsupport::awaitFuture(ledgerEntries(t.db(), kFrom, kTo));
    }
    testsupport::TempDatabase t;
};

TEST_F(BulkLedgers, TheBookHasOneSectionPerLedgerEachOnItsOwnPage)
{
    const auto list = entries();
    ASSERT_EQ(list.size(), 42u); // the 37 accounts of the default chart and 5 parties
    EXPECT_EQ(list.front().title, QStringLiteral("Cash in Hand"));
    EXPECT_TRUE(list.front().groupPath);
    const QStringList parties{"Anand & Sons", "Meena", "Star Traders", "Star Traders", "Zeta Stores"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[size_t(37 + i)].title, parties[i]);
        EXPECT_FALSE(list[size_t(37 + i)].groupPath);
    }

    LedgerDisplayOptions options;
    options.showGroup = false;
    const QByteArray book = testsupport::awaitFuture(
        buildFullLedgerBookPdf(QStringLiteral("Sharma Traders"), t.db(), list, options, {}, kFrom, kTo));
    const testsupport::PdfProbe probe(book);
    ASSERT_EQ(probe.pages(), 42);
    for (int page = 1; page <= 42; ++page) {
        const QString text = probe.flatText(page);
        const BulkLedgerEntry &entry = list[size_t(page - 1)];
        EXPECT_TRUE(text.contains(QStringLiteral("Sharma Traders"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("LEDGER"))) << page;
        EXPECT_TRUE(text.contains(entry.title)) << page << " " << entry.title.toStdString();
    }
    EXPECT_FALSE(probe.flatText(1).contains(*list.front().groupPath)); // the group line is off
}

TEST_F(BulkLedgers, TheArchiveHoldsOnePdfPerLedgerUnderUniqueNames)
{
    // 42 files, each with its fonts embedded: a few seconds on a quiet machine, more on a busy one.
    const auto pdfs = testsupport::awaitFuture(
        buildSeparateLedgerPdfs(QStringLiteral("Sharma Traders"), t.db(), entries(), {}, {}, kFrom, kTo), 60000);
    ASSERT_EQ(pdfs.size(), 42);
    QSet<QString> names;
    for (const auto &[name, pdf] : pdfs) {
        names.insert(name);
        EXPECT_TRUE(pdf.startsWith("%PDF")) << name.toStdString();
    }
    EXPECT_EQ(names.size(), 42);
    EXPECT_TRUE(names.contains(QStringLiteral("Star_Traders.pdf")));
    EXPECT_TRUE(names.contains(QStringLiteral("Star_Traders_2.pdf")));
    EXPECT_TRUE(names.contains(QStringLiteral("Anand_Sons.pdf")));
    EXPECT_EQ(pdfs.front().first, QStringLiteral("Cash_in_Hand.pdf"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ledgers.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zipPdfs(pdfs, QDateTime(QDate(2025, 5, 1), QTime(9, 30))));
    file.close();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    ASSERT_TRUE(list.waitForFinished(60000));
    const QStringList listed = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(listed.size(), 42);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), names);
}

// A party whose name keeps no letter or digit: its entry in the archive, its own PDF and its workbook all take
// "Party-<id>-Ledger", and a long name is cut between whole characters, never between a letter and its sign.
TEST_F(BulkLedgers, EveryFileOfALedgerIsNamedByOneRule)
{
    const QString bengali = QString::fromUtf8("ভাণ্ডার");
    const QString longName = QString(74, QLatin1Char('a')) + QLatin1Char(' ') + bengali;
    int64_t symbols = 0;
    t.sync([&](sql::Executor &ex) {
        symbols = t.db().parties().insert(ex, PartiesChanges::insert(QStringLiteral("@@@")));
        t.db().parties().insert(ex, PartiesChanges::insert(longName));
    });
    std::vector<BulkLedgerEntry> mine;
    for (BulkLedgerEntry &e : entries())
        if (e.title == QStringLiteral("@@@") || e.title == longName)
            mine.push_back(std::move(e));
    ASSERT_EQ(mine.size(), 2u);
    const auto pdfs =
        testsupport::awaitFuture(buildSeparateLedgerPdfs(QStringLiteral("X"), t.db(), mine, {}, {}, kFrom, kTo), 60000);
    ASSERT_EQ(pdfs.size(), 2);
    const QString expected = QStringLiteral("Party-%1-Ledger").arg(symbols);
    EXPECT_EQ(pdfs[0].first, expected + QStringLiteral(".pdf"));
    EXPECT_EQ(ledgerPdfFileName(QStringLiteral("@@@"), partyFileFallback(symbols)), expected + QStringLiteral(".pdf"));
    EXPECT_EQ(ExportService::_safeName(ledgerFileTitle(QStringLiteral("@@@"), partyFileFallback(symbols))), expected);

    // 80 units would end between ড and its vowel sign া: the cut falls before the whole cluster ণ্ডা.
    const QString cut = QString(74, QLatin1Char('a')) + QLatin1Char('_') + bengali.left(2);
    EXPECT_EQ(pdfs[1].first, cut + QStringLiteral(".pdf"));
    EXPECT_EQ(ledgerPdfFileName(longName, partyFileFallback(9)), QStringLiteral("ledger_") + cut + QStringLiteral(".pdf"));
}

TEST_F(BulkLedgers, ALedgerThatFailsToLoadFailsTheBook)
{
    auto list = entries();
    list[3].loader = [](sql::Executor &, const AppDatabase &) -> AccountLedger {
        throw std::runtime_error("disk gone");
    };
    EXPECT_THROW(testsupport::awaitFuture(buildFullLedgerBookPdf(QStringLiteral("X"), t.db(), list, {}, {}, kFrom, kTo)),
                 std::runtime_error);
}

} // namespace

} // namespace bulk_ledger_pdf_test
