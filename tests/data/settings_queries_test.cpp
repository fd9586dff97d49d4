/*
 * Stores, reads, deletes and watches settings, and the logo kept among them, on a temporary
 * database. Calls either return a future to wait on or run with an executor inside sync. The
 * watcher's maps arrive on their own time, so the test polls for them.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/app_settings_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace settings_queries_test {

using testsupport::TempDatabase;

TEST(SettingsStore, SaveReadDeleteAndTheWatchedMap)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    QObject context;
    std::vector<SettingsMap> maps;
    auto handle = watchSettings(db, &context, [&](const SettingsMap &map) { maps.push_back(map); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return maps.size() == 1; }));
    EXPECT_TRUE(maps.back().isEmpty());

    saveSetting(db, "theme_mode", "light").waitForFinished();
    saveSetting(db, "theme_mode", "dark").waitForFinished();
    saveLogo(db, QByteArray("\x89PNG bytes")).waitForFinished();
    ASSERT_TRUE(testsupport::waitUntil([&] { return maps.back().value("theme_mode") == "dark"; }));
    // The logo is saved by now, yet the watched map leaves it out.
    EXPECT_EQ(maps.back(), (SettingsMap{{"theme_mode", "dark"}}));

    t.sync([&](sql::Executor &ex) {
        EXPECT_EQ(readSetting(ex, db, "theme_mode"), QString("dark"));
        // Saving theme_mode twice keeps one row; the logo is the second.
        EXPECT_EQ(db.appSettings().select(ex).size(), 2u);
        EXPECT_EQ(readSetting(ex, db, "missing"), std::nullopt);
        EXPECT_EQ(deleteSetting(ex, db, "missing"), 0);
        EXPECT_EQ(readLogo(ex, db), QByteArray("\x89PNG bytes"));
        EXPECT_EQ(deleteSetting(ex, db, "theme_mode"), 1);
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return maps.back().isEmpty(); }));
}

TEST(SettingsStore, ABadOrMissingLogoIsNoLogo)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    t.sync([&](sql::Executor &ex) {
        // The last text has a valid base64 length but characters outside the alphabet.
        for (const char *stored : {"", "not base64!!", "@@@@"}) {
            saveSetting(ex, db, "blob_logo", stored);
            EXPECT_EQ(readLogo(ex, db), std::nullopt) << stored;
        }
        saveLogo(ex, db, QByteArray("x"));
        // Saving nullopt removes the stored row, so not even an empty text is left.
        saveLogo(ex, db, std::nullopt);
        EXPECT_EQ(readSetting(ex, db, "blob_logo"), std::nullopt);
        EXPECT_EQ(readLogo(ex, db), std::nullopt);
    });
}

} // namespace settings_queries_test
