#include "data/tables/app_settings_table.h"

const sql::TableSpec<AppSetting, AppSettingsCompanion> &AppSettingsTable::description()
{
    static const auto spec = [] {
        sql::TableSpec<AppSetting, AppSettingsCompanion> t("app_settings", "AppSetting", "AppSettingsCompanion");
        t.col(&AppSetting::key, &AppSettingsCompanion::key, "key");
        t.col(&AppSetting::value, &AppSettingsCompanion::value, "value");
        t.setPrimaryKey({"key"});
        return t;
    }();
    return spec;
}

AppSettingsTable::AppSettingsTable(const void *database, std::string alias)
    : sql::Table<AppSetting, AppSettingsCompanion>(description(), database, std::move(alias))
{
}

std::string AppSetting::toString() const { return AppSettingsTable::description().recordText(*this); }
size_t AppSetting::hash() const { return AppSettingsTable::description().recordHash(*this); }
std::string AppSettingsCompanion::toString() const { return AppSettingsTable::description().companionText(*this); }
