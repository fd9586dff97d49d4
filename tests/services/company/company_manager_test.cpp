/*
 * Checks how CompanyManager keeps its companies.json and company folders, and how a company id
 * travels on the command line. Each Registry test gets a fresh temporary documents folder and a
 * fake clock, calls the manager, and compares its answers with the raw registry text and the files
 * on disk. New ids and the dates of entries come from that clock, which starts at 2025-04-01
 * 10:15:30.123. Deletion is tried against a CompanyLock held by this process and by a child
 * process, which is this test program started again to run holdCompanyLock.
 */
#include "core/company/command_line.h"
#include "core/platform/company_lock.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/recording_launcher.h"
#include "support/test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace company_manager_test {

using testsupport::FakeClock;

namespace {

class Registry : public ::testing::Test
{
protected:
    // Declared ahead of the manager, because members are built in order of declaration and the
    // manager takes both the path and the clock; destruction runs the other way, so they also
    // outlive it.
    QTemporaryDir documents;
    FakeClock clock;
    CompanyManager manager{documents.path(), clock};

    QString registryText() const
    {
        QFile file(QDir(documents.path()).filePath("Companies/companies.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    void writeRegistry(const QByteArray &text)
    {
        QDir().mkpath(QDir(documents.path()).filePath("Companies"));
        QFile file(QDir(documents.path()).filePath("Companies/companies.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString ms() const { return QString::number(clock.now().toMSecsSinceEpoch()); }
};

int _userVersion(const QString &path)
{
    auto db = AppDatabase::open(path);
    const int version = db->runSync([](sql::Executor &ex) { return int(std::get<int64_t>(ex.scalar("PRAGMA user_version"))); });
    db->close();
    return version;
}

} // namespace

TEST_F(Registry, FirstRunWritesACompactEmptyRegistry)
{
    EXPECT_TRUE(manager.listCompanies().isEmpty());
    EXPECT_EQ(registryText(), R"({"companies":[],"lastActive":null})");
    EXPECT_EQ(manager.companyToAutoOpen({}), std::nullopt);
}

TEST_F(Registry, FirstRunAdoptsAnEarlierInstallationsFile)
{
    const QString legacy = QDir(documents.path()).filePath("varnelo.sqlite");
    {
        auto db = AppDatabase::open(legacy);
        db->runSync([&](sql::Executor &ex) { saveSetting(ex, *db, "business_name", "  Acme Traders  "); });
        db->close();
    }
    // Opening for writing creates an empty side file next to the closed database. It gives the
    // adoption something to take along: the copy must have a -wal as well, but no -shm.
    QFile(legacy + "-wal").open(QIODevice::WriteOnly);

    const auto companies = manager.listCompanies();
    ASSERT_EQ(companies.size(), 1);
    EXPECT_EQ(companies[0].name, "Acme Traders");
    EXPECT_EQ(companies[0].id, "company_" + ms());
    EXPECT_TRUE(QFileInfo::exists(companies[0].dbPath));
    EXPECT_TRUE(QFileInfo::exists(companies[0].dbPath + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(companies[0].dbPath + "-shm"));
    EXPECT_TRUE(QFileInfo::exists(legacy));
    EXPECT_TRUE(registryText().startsWith(R"({"companies":[{"id":"company_)")) << registryText().toStdString();
    EXPECT_TRUE(registryText().endsWith(R"("lastActive":null})"));
}

TEST_F(Registry, AdoptedFileWithoutABusinessNameIsMyCompany)
{
    const QString legacy = QDir(documents.path()).filePath("varnelo.sqlite");
    {
        auto db = AppDatabase::open(legacy);
        db->runSync([](sql::Executor &ex) { ex.scalar("SELECT 1"); });
        db->close();
    }
    const auto companies = manager.listCompanies();
    ASSERT_EQ(companies.size(), 1);
    EXPECT_EQ(companies[0].name, "My Company");
}

TEST_F(Registry, CreateMakesTheDatabaseAndAppendsAnIndentedEntry)
{
    manager.ensureInitialized();
    const CompanyInfo shop = manager.createCompany("  Shop #1  ");
    // Letters become lower case, each run of other characters becomes one underscore, and none
    // stays at the ends: "  Shop #1  " gives shop_1, followed by the clock's milliseconds.
    EXPECT_EQ(shop.id, "shop_1_" + ms());
    EXPECT_EQ(shop.name, "Shop #1");
    EXPECT_EQ(shop.dbPath, QDir(documents.path()).filePath("Companies/" + shop.id + "/varnelo.sqlite"));
    EXPECT_EQ(_userVersion(shop.dbPath), AppDatabase::kSchemaVersion);

    clock.advanceMs(5);
    // A name without any letter or digit leaves nothing to build from, so the id starts with the
    // word company instead.
    EXPECT_EQ(manager.createCompany("%%%").id, "company_" + ms());
    clock.advanceMs(5);
    EXPECT_EQ(manager.newId("Blue Star Traders & Co."), "blue_star_traders_co_" + ms());

    const QString text = registryText();
    EXPECT_TRUE(text.startsWith("{\n  \"companies\": [\n    {\n      \"id\": \"shop_1_")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"createdAt\": \"2025-04-01T10:15:30.123\""));
    EXPECT_TRUE(text.contains("\"lastActive\": null"));
    EXPECT_EQ(manager.listCompanies().size(), 2);
}

TEST_F(Registry, CreateAndRenameStoreACleanName)
{
    manager.ensureInitialized();
    // The zero-width space vanishes and the tab becomes a plain space, while the line feed, the
    // bell and the outer spaces are dropped, which leaves "Shop One".
    const CompanyInfo shop = manager.createCompany(QStringLiteral(" Shop\u200b\tOne\n\a "));
    EXPECT_EQ(shop.name, "Shop One");
    EXPECT_EQ(shop.id, "shop_one_" + ms());

    manager.renameCompany(shop.id, QStringLiteral("\u202eNew\r\nName"));
    EXPECT_EQ(manager.listCompanies().at(0).name, "New Name");
    // Cleaning leaves nothing of this name, so the id takes its place and the entry still has
    // something to show.
    manager.renameCompany(shop.id, QStringLiteral("\u200b\x01"));
    EXPECT_EQ(manager.listCompanies().at(0).name, shop.id);
}

TEST_F(Registry, ListingIsTolerantAndKeepsUnknownMembersOnRewrite)
{
    // Eight entries, of which three have a usable id. In the others it is absent, empty, a path or
    // a number, or the entry is no object; the listing passes over them without failing.
    writeRegistry(R"({"version":3,"companies":[
        {"id":"beta_1","name":"beta","createdAt":"2025-04-01T10:15:30.123456","extra":{"k":1}},
        {"id":"alpha_2","name":"Alpha","createdAt":"garbage"},
        {"id":"blank_3","name":"   "},
        {"name":"no id"}, {"id":""}, {"id":"../../etc"}, {"id":42}, "not an object"],
        "lastActive":null,"zeta":true})");
    const auto companies = manager.listCompanies();
    ASSERT_EQ(companies.size(), 3);
    // Alpha comes ahead of beta though it is second in the file, so positions in the listing and
    // in the file differ. Its unreadable date is answered with the clock's present time.
    EXPECT_EQ(companies[0].name, "Alpha");
    EXPECT_EQ(companies[0].createdAt, clock.now());
    EXPECT_EQ(companies[1].name, "beta");
    EXPECT_EQ(companies[1].createdAt, QDateTime(QDate(2025, 4, 1), QTime(10, 15, 30, 123)));
    EXPECT_EQ(companies[2].name, "blank_3");

    manager.renameCompany("beta_1", "   ");
    const auto registry = nlohmann::ordered_json::parse(registryText().toStdString());
    std::vector<std::string> keys;
    for (const auto &item : registry.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "companies", "lastActive", "zeta"}));
    // Index 0 is beta_1 here, because a rewrite keeps the file's own order. The five entries that
    // the listing ignores survive it too.
    EXPECT_EQ(registry["companies"][0]["name"], "beta_1");
    EXPECT_EQ(registry["companies"][0]["extra"]["k"], 1);
    EXPECT_EQ(registry["companies"].size(), 8u);
}

TEST_F(Registry, AutoOpenRule)
{
    manager.ensureInitialized();
    const CompanyInfo a = manager.createCompany("A");
    clock.advanceMs(1);
    const CompanyInfo b = manager.createCompany("B");
    manager.markLastActive(a.id);
    // A sole company is opened whatever was last active: the registry names A, yet the answer is B
    // when the list holds just B. With two listed the last active one decides, and an id that
    // matches neither opens nothing.
    EXPECT_EQ(manager.companyToAutoOpen({b}), b);
    EXPECT_EQ(manager.companyToAutoOpen(manager.listCompanies()), a);
    manager.markLastActive("deleted_1");
    EXPECT_EQ(manager.companyToAutoOpen(manager.listCompanies()), std::nullopt);
}

TEST_F(Registry, AnUnreadableRegistryCountsAsEmptyAndIsSetAsideBeforeTheFirstRewrite)
{
    writeRegistry("{ this is not json");
    // Reading must leave the broken text where it is. It is set aside when a change is about to
    // write over it, so its content is not lost.
    EXPECT_TRUE(manager.listCompanies().isEmpty());
    EXPECT_EQ(registryText(), "{ this is not json");

    manager.markLastActive("x_1");
    QFile aside(QDir(documents.path()).filePath("Companies/companies.json.corrupt-20250401-101530"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "{ this is not json");
    EXPECT_TRUE(registryText().contains("\"lastActive\": \"x_1\""));
}

TEST_F(Registry, DeleteRemovesFolderAndEntryAndClearsLastActive)
{
    manager.ensureInitialized();
    const CompanyInfo gone = manager.createCompany("Gone");
    clock.advanceMs(1);
    const CompanyInfo kept = manager.createCompany("Kept");
    clock.advanceMs(1);
    // With a third company two remain after the deletion. If one remained, it would be opened as
    // the sole company and the cleared lastActive would not show.
    manager.createCompany("Third");
    manager.markLastActive(gone.id);

    EXPECT_EQ(manager.deleteCompany(gone), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(gone.dbPath).path()));
    EXPECT_TRUE(QFileInfo::exists(kept.dbPath));
    EXPECT_EQ(manager.listCompanies().size(), 2);
    EXPECT_EQ(manager.companyToAutoOpen(manager.listCompanies()), std::nullopt);

    // The path still points at a real company but the id climbs out of the root folder, so the
    // call must throw before anything is removed.
    CompanyInfo outside = kept;
    outside.id = "../kept";
    EXPECT_THROW(manager.deleteCompany(outside), std::invalid_argument);
    EXPECT_TRUE(QFileInfo::exists(kept.dbPath));
}

TEST_F(Registry, DeleteIsRefusedWhileThisProcessHasTheCompanyOpen)
{
    manager.ensureInitialized();
    const CompanyInfo open = manager.createCompany("Open Shop");
    {
        // Taken on the company's folder and released when this block ends, which is why the same
        // deletion succeeds right after it.
        CompanyLock lock(QFileInfo(open.dbPath).path());
        ASSERT_TRUE(lock.isHeld());
        EXPECT_EQ(manager.deleteCompany(open), QString("Close every window open on \"Open Shop\" first, then try again."));
        EXPECT_TRUE(QFileInfo::exists(open.dbPath));
        EXPECT_EQ(manager.listCompanies().size(), 1);
    }
    EXPECT_EQ(manager.deleteCompany(open), std::nullopt);
}

// Run by the test below in a child process: holds the company lock until killed.
VARNELO_TEST_HELPER(holdCompanyLock)
{
    CompanyLock lock(arguments.value(0));
    fprintf(stdout, lock.isHeld() ? "locked\n" : "failed\n");
    // Output to a pipe is buffered, so without the flush the word would not reach the parent while
    // this process sleeps.
    fflush(stdout);
    QThread::sleep(60);
    return 0;
}

TEST_F(Registry, DeleteIsRefusedWhileAnotherProcessHasTheCompanyOpenAndAllowedOnceItDied)
{
    manager.ensureInitialized();
    const CompanyInfo open = manager.createCompany("Shared");
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(),
                 testsupport::helperArguments("holdCompanyLock", {QFileInfo(open.dbPath).path()}));
    ASSERT_TRUE(helper.waitForStarted());
    QByteArray output;
    // The child's word tells that the lock is held; deleting earlier would be a race. Output may
    // come in pieces, so it is gathered, and the wait gives up after 10 seconds without data.
    while (!output.contains("locked") && helper.waitForReadyRead(10000))
        output += helper.readAllStandardOutput();
    ASSERT_TRUE(output.contains("locked")) << output.toStdString();

    EXPECT_EQ(manager.deleteCompany(open), QString("Close every window open on \"Shared\" first, then try again."));
    EXPECT_TRUE(QFileInfo::exists(open.dbPath));

    // A killed process runs no destructors, so the lock is not given back in the regular way. The
    // wait makes sure the process is gone before the deletion is tried again.
    helper.kill();
    helper.waitForFinished();
    EXPECT_EQ(manager.deleteCompany(open), std::nullopt);
    EXPECT_TRUE(manager.listCompanies().isEmpty());
}

// Renames from several threads at once, each to its own company: with every read-change-write under one lock
// no rename is lost to another's rewrite of the whole file.
TEST_F(Registry, ChangesFromManyThreadsAtOnceAreAllKept)
{
    constexpr int writers = 6;
    constexpr int rounds = 15;
    QList<CompanyInfo> companies;
    for (int i = 0; i < writers; ++i) {
        companies.append(manager.createCompany(QStringLiteral("Shop %1").arg(i)));
        clock.advanceMs(1);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        // i is copied because the loop goes on changing it while the thread runs; what is captured
        // by reference outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            for (int round = 0; round < rounds; ++round) {
                manager.renameCompany(companies[i].id, QStringLiteral("Shop %1 round %2").arg(i).arg(round));
                manager.markLastActive(companies[i].id);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QStringList names;
    for (const CompanyInfo &company : manager.listCompanies())
        names.append(company.name);
    QStringList expected;
    // The last round is number 14, so the names run from "Shop 0 round 14" to "Shop 5 round 14".
    // An older round would mean a lost rename.
    for (int i = 0; i < writers; ++i)
        expected.append(QStringLiteral("Shop %1 round %2").arg(i).arg(rounds - 1));
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(QFileInfo::exists(manager.registryPath() + ".lock"));
}

TEST(LaunchNewWindow, StartsThisProgramWithTheCompanyArgument)
{
    testsupport::RecordingLauncher launcher;
    launchNewWindow(launcher, QString("shop_1_5"));
    launchNewWindow(launcher, std::nullopt);
    ASSERT_EQ(launcher.launches.size(), 2);
    EXPECT_EQ(launcher.launches[0].program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(launcher.launches[0].arguments, QStringList{"--company=shop_1_5"});
    EXPECT_TRUE(launcher.launches[1].arguments.isEmpty());
}

TEST(CommandLine, FirstNonBlankCompanyArgumentWins)
{
    // Spaces around a value are trimmed, blank values give way to a later one, the option needs
    // its equals sign and exact lower case, and an empty list yields no company.
    const struct {
        QStringList arguments;
        std::optional<QString> expected;
    } cases[] = {
        {{"varnelo", "--company=  shop_1_5  "}, QString("shop_1_5")},
        {{"varnelo", "--company=", "--company=   ", "--company=b_2"}, QString("b_2")},
        {{"varnelo", "--company"}, std::nullopt},
        {{"varnelo", "--Company=x_1"}, std::nullopt},
        {{"varnelo", "-x", "--company=a_1", "--company=b_2"}, QString("a_1")},
        {{}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(companyIdFromArgs(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

} // namespace company_manager_test
