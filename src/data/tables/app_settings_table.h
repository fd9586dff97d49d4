/*
 * Declares the typed table for application settings, with its spec open to callers as a static.
 */
#pragma once

#include "core/settings/records.h"
#include "data/sql/table.h"

class AppSettingsTable : public sql::Table<AppSetting, AppSettingsChanges>
{
public:
    explicit AppSettingsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AppSetting, AppSettingsChanges> &description();
};
