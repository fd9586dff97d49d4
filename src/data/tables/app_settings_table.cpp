/*
 * Maps the app_settings table, plain key and value pairs, to AppSetting. The spec built in
 * description() feeds both the table object and the text and hash of a setting.
 */
#include "data/tables/app_settings_table.h"

const sql::TableSpec<AppSetting, AppSettingsChanges> &AppSettingsTable::description()
{
    static const auto spec = [] {
        sql::TableSpec<AppSetting, AppSettingsChanges> t("app_settings", "AppSetting", "AppSettingsChanges");
        t.col(&AppSetting::key, &AppSettingsChanges::key, "key");
        t.col(&AppSetting::value, &AppSettingsChanges::value, "value");
        // The key column itself identifies the row, with no generated id, so a setting has at most
        // one row and the writer has to supply the key.
        t.setPrimaryKey({"key"});
        return t;
    }();
    return spec;
}

AppSettingsTable::AppSettingsTable(const void *database, std::string alias)
    : sql::Table<AppSetting, AppSettingsChanges>(description(), database, std::move(alias))
{
}

std::string AppSetting::toString() const { return AppSettingsTable::description().recordText(*this); }
size_t AppSetting::hash() const { return AppSettingsTable::description().recordHash(*this); }
std::string AppSettingsChanges::toString() const { return AppSettingsTable::description().changesText(*this); }
