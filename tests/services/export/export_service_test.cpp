#include "services/export/export_service.h"

#include "core/export/xlsx_writer.h"
#include "core/import/tables/zip_reader.h"
#include "support/fake_clock.h"
#include "support/recording_share_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace export_service_test {

namespace {

QDateTime at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, 37));
}

class ExportServiceTest : public ::testing::Test
{
protected:
    // Documents sits two levels down, so the first export has to make missing parents too.
    QString documents() const { return m_root.filePath(QStringLiteral("home/user/Documents")); }
    QString exports() const { return documents() + QStringLiteral("/exports"); }
    ExportService service() { return ExportService(documents(), m_clock, m_share); }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A workbook's archive stamps its entries with the wall clock (two-second steps), so two saves of one
    // workbook can differ there; its entries are what must match.
    static std::vector<std::pair<QString, QByteArray>> entries(const QByteArray &archive)
    {
        std::vector<std::pair<QString, QByteArray>> out;
        for (const ZipEntry &entry : readZip(archive))
            out.emplace_back(entry.name, entry.bytes);
        return out;
    }

    QTemporaryDir m_root;
    testsupport::FakeClock m_clock{at(2024, 4, 5, 16, 45)};
    testsupport::RecordingShareSheet m_share;
};

TEST(ExportNames, SafeNameAndStamp)
{
    const std::pair<const char *, const char *> names[] = {
        {"A&B Traders-Ledger", "AB-Traders-Ledger"},
        {"Trial-Balance", "Trial-Balance"},
        {"  Two  spaces   here ", "Two-spaces-here"},
        {"&&//..", "export"},
        {"", "export"},
        {"../../etc/passwd", "etcpasswd"},
        {"C:\\Windows\\x", "CWindowsx"},
        {"Ra\u0301m Sto\u0308re_1", "R\u00e1m-St\u00f6re_1"}, // composed, as the names of documents are
        {"tab\there", "tab-here"},
        // Letters of every script stay, as in the names of the ledger PDFs; what a file system refuses goes.
        {"शर्मा ट्रेडर्स-Ledger", "शर्मा-ट्रेडर्स-Ledger"},
        {"வேலன் ஸ்டோர்ஸ்-Ledger", "வேலன்-ஸ்டோர்ஸ்-Ledger"},
        {"ਗੁਰੂ ਨਾਨਕ/Traders:Ledger", "ਗੁਰੂ-ਨਾਨਕTradersLedger"},
        {"দাস & দাস?*<>|\"", "দাস-দাস"},
        {"CON", "CON_"},
        {"॥ ॥", "export"},
    };
    for (const auto &[base, safe] : names)
        EXPECT_EQ(ExportService::_safeName(QString::fromUtf8(base)), QString::fromUtf8(safe)) << base;
    EXPECT_EQ(ExportService::_stamp(at(2024, 4, 5, 16, 45)), QStringLiteral("20240405-1645"));
    EXPECT_EQ(ExportService::_stamp(at(2025, 1, 9, 9, 5)), QStringLiteral("20250109-0905"));
    EXPECT_EQ(ExportService::_stamp(at(2025, 12, 31, 0, 0)), QStringLiteral("20251231-0000"));
}

// Two parties' or accounts' ledgers exported in one minute never share a file: each is named after its own name
// in any script, after its number when the name keeps no letter or digit, and a long name is cut so that
// "-Ledger" stays within the longest clean name.
TEST(ExportNames, LedgerTitlesKeepPartiesApart)
{
    const QString longHindi = QString(70, QChar(0x0915)); // क × 70
    const struct
    {
        const char *name;
        QString name16;
        const char *fallback;
        QString title;
    } cases[] = {
        {"शर्मा ट्रेडर्स", {}, "Party-1", "शर्मा ट्रेडर्स-Ledger"},
        {"वर्मा ट्रेडर्स", {}, "Party-2", "वर्मा ट्रेडर्स-Ledger"},
        {"A/B Traders", {}, "Party-3", "A/B Traders-Ledger"},
        {"@@@", {}, "Party-4", "Party-4-Ledger"},
        {"&&&", {}, "Party-5", "Party-5-Ledger"},
        {"-- __", {}, "Party-6", "Party-6-Ledger"},
        {"", {}, "Account-7", "Account-7-Ledger"},
        {nullptr, longHindi, "Party-8", QString(65, QChar(0x0915)) + "-Ledger"},
        // Cut between whole characters as a reader sees them: 65 units would end between ড and its vowel sign,
        // inside the cluster ণ্ডা, which goes whole.
        {nullptr, QString(59, QLatin1Char('a')) + QString::fromUtf8(" ভাণ্ডার"), "Party-9",
         QString(59, QLatin1Char('a')) + QString::fromUtf8(" ভা-Ledger")},
    };
    QSet<QString> files;
    for (const auto &c : cases) {
        const QString name = c.name ? QString::fromUtf8(c.name) : c.name16;
        const QString title = ledgerFileTitle(name, QString::fromLatin1(c.fallback));
        EXPECT_EQ(title, c.title) << c.fallback;
        const QString safe = ExportService::_safeName(title);
        EXPECT_TRUE(safe.endsWith("-Ledger")) << c.fallback;
        EXPECT_LE(safe.size(), ExportService::kLongestSafeName);
        // Within the 255 bytes a file system takes, with the stamp and the longest extension.
        EXPECT_LE((safe + "-20261216-2320.xlsxxxxxxx").toUtf8().size(), 255);
        files.insert(safe);
    }
    EXPECT_EQ(size_t(files.size()), std::size(cases));
}

// Among the company's other ledgers: a name that another party's or account's would turn into the same file name
// takes its number beside it; one that no other shares keeps its plain title.
TEST(ExportNames, LedgerTitlesAmongOthersNeverShareAFile)
{
    const QString longHindi = QString(70, QChar(0x0915));
    const struct
    {
        QString name;
        QStringList others;
        QString title;
    } cases[] = {
        {"AB Traders", {"Cash", "Sales"}, "AB Traders-Ledger"},
        {"AB Traders", {"A/B Traders"}, "AB Traders Party-3-Ledger"},
        {"AB Traders", {"ab traders"}, "AB Traders Party-3-Ledger"},
        {"Cash", {"Cash"}, "Cash Party-3-Ledger"},
        {"शर्मा ट्रेडर्स", {"शर्मा  ट्रेडर्स!"}, "शर्मा ट्रेडर्स Party-3-Ledger"},
        {"@@@", {"###"}, "Party-3-Ledger"},
        {longHindi, {longHindi}, QString(57, QChar(0x0915)) + " Party-3-Ledger"},
    };
    for (const auto &c : cases) {
        const QString title = ledgerFileTitleAmong(c.name, "Party-3", c.others);
        EXPECT_EQ(title, c.title) << c.name.toStdString();
        const QString file = ExportService::_safeName(title);
        EXPECT_LE(file.size(), ExportService::kLongestSafeName);
        for (const QString &other : c.others)
            EXPECT_NE(ExportService::_safeName(ledgerFileTitle(other, "Party-4")).toLower(), file.toLower())
                << other.toStdString();
    }
}

TEST(ExportNames, BusinessName)
{
    EXPECT_EQ(exportBusinessName({}), QStringLiteral("My Business"));
    EXPECT_EQ(exportBusinessName({{"business_name", "   "}}), QStringLiteral("My Business"));
    EXPECT_EQ(exportBusinessName({{"business_name", "  Acme Traders "}}), QStringLiteral("Acme Traders"));
}

TEST_F(ExportServiceTest, FirstExportMakesTheFolderAndItsParents)
{
    ASSERT_FALSE(QFileInfo::exists(documents()));
    const QString file = service().saveBytes("<xml/>", QStringLiteral("A&B Traders-Ledger"), QStringLiteral("xml"));
    EXPECT_EQ(file, exports() + QStringLiteral("/AB-Traders-Ledger-20240405-1645.xml"));
    EXPECT_EQ(read(file), QByteArray("<xml/>"));
    EXPECT_TRUE(m_share.storedFiles.isEmpty());
}

TEST_F(ExportServiceTest, ExportAndShareWritesTheWorkbookAndHandsItOn)
{
    Workbook workbook;
    workbook.addSheet(QStringLiteral("Trial Balance")).add({t("Total", true), n(12.5)});
    const QString file = service().exportAndShare(workbook, QStringLiteral("Trial-Balance"), QStringLiteral("Trial-Balance"),
                                                  QStringLiteral("Acme \u2014 Trial-Balance"));
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Trial-Balance-20240405-1645.xlsx"));
    EXPECT_EQ(entries(read(file)), entries(workbook.save()));
    ASSERT_EQ(m_share.storedFiles.size(), 1);
    const auto &shared = m_share.storedFiles[0];
    EXPECT_EQ(shared.path, file);
    EXPECT_EQ(shared.mimeType, QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    EXPECT_EQ(shared.subject, QStringLiteral("Trial-Balance"));
    EXPECT_EQ(shared.text, QStringLiteral("Acme \u2014 Trial-Balance"));
}

TEST_F(ExportServiceTest, SameNameInTheSameMinuteReplacesTheFileAndTheNextMinuteDoesNot)
{
    const QString first = service().saveBytes("first", QStringLiteral("Ledger"), QStringLiteral("xlsx"));
    m_clock.set(at(2024, 4, 5, 16, 45).addSecs(20));
    const QString second = service().saveBytes("second", QStringLiteral("Ledger"), QStringLiteral("xlsx"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(read(second), QByteArray("second"));
    m_clock.set(at(2024, 4, 5, 16, 46));
    const QString third = service().saveBytes("third", QStringLiteral("Ledger"), QStringLiteral("xlsx"));
    EXPECT_NE(third, second);
    EXPECT_EQ(QDir(exports()).entryList(QDir::Files),
              QStringList({"Ledger-20240405-1645.xlsx", "Ledger-20240405-1646.xlsx"}));
}

TEST_F(ExportServiceTest, TwoPartiesLedgersInOneMinuteKeepTheirOwnFiles)
{
    const QString sharma = service().saveBytes("sharma", ledgerFileTitle("शर्मा ट्रेडर्स", "Party-1"), "xlsx");
    const QString verma = service().saveBytes("verma", ledgerFileTitle("वर्मा ट्रेडर्स", "Party-2"), "xlsx");
    const QString first = service().saveBytes("@", ledgerFileTitle("@@@", "Party-3"), "xlsx");
    const QString second = service().saveBytes("#", ledgerFileTitle("###", "Party-4"), "xlsx");
    EXPECT_EQ(QFileInfo(sharma).fileName(), QString("शर्मा-ट्रेडर्स-Ledger-20240405-1645.xlsx"));
    EXPECT_EQ(QFileInfo(first).fileName(), QString("Party-3-Ledger-20240405-1645.xlsx"));
    EXPECT_EQ(QDir(exports()).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(read(sharma) + read(verma) + read(first) + read(second), QByteArray("sharmaverma@#"));
}

TEST_F(ExportServiceTest, ShareBytesUsesTheGivenTypeAndAFailedShareKeepsTheFile)
{
    const QString file = service().shareBytes("{}", QStringLiteral("Tally-export"), QStringLiteral("json"),
                                              QStringLiteral("application/json"), QStringLiteral("Tally export"),
                                              QStringLiteral("Acme"));
    ASSERT_EQ(m_share.storedFiles.size(), 1);
    EXPECT_EQ(m_share.storedFiles[0].mimeType, QStringLiteral("application/json"));
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Tally-export-20240405-1645.json")));

    m_share.failure = "The share sheet is not available";
    m_clock.set(at(2024, 4, 5, 17, 0));
    EXPECT_THROW(service().shareBytes("{}", QStringLiteral("Tally-export"), QStringLiteral("json"),
                                      QStringLiteral("application/json"), QString(), QString()),
                 std::runtime_error);
    EXPECT_TRUE(QFileInfo::exists(exports() + QStringLiteral("/Tally-export-20240405-1700.json")));
}

TEST_F(ExportServiceTest, RefusesWhatCouldLeaveTheFolderOrCannotBeWritten)
{
    // An extension is the service's callers' own constant; anything else is refused before writing.
    EXPECT_THROW(service().saveBytes("x", QStringLiteral("Ledger"), QStringLiteral("xlsx/../../x")),
                 std::invalid_argument);
    EXPECT_THROW(service().saveBytes("x", QStringLiteral("Ledger"), QString()), std::invalid_argument);
    EXPECT_TRUE(QDir(exports()).entryList(QDir::Files).isEmpty());

    // A file where the folder should be.
    QDir().mkpath(documents());
    QFile blocker(exports());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        service().saveBytes("x", QStringLiteral("Ledger"), QStringLiteral("xlsx"));
        FAIL() << "no failure";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Could not create the folder "))) << e.what();
    }
}

TEST_F(ExportServiceTest, SavesAWorkbookOnThePool)
{
    auto workbook = std::make_shared<Workbook>();
    workbook->addSheet(QStringLiteral("Masters")).add({t("Name", true)});
    QFuture<QString> saved = service().saveWorkbookInBackground(workbook, QStringLiteral("Masters"));
    saved.waitForFinished();
    EXPECT_EQ(saved.result(), exports() + QStringLiteral("/Masters-20240405-1645.xlsx"));
    EXPECT_EQ(entries(read(saved.result())), entries(workbook->save()));
}

} // namespace

} // namespace export_service_test
