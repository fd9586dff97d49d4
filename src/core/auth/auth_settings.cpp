/*
 * Stores and looks up single settings rows by key; a key without a row reads as nullopt, while one
 * written with empty text still yields a value.
 */
#include "core/auth/auth_settings.h"

#include "data/database/app_database.h"
#include "data/tables/app_settings_table.h"

namespace auth {

void writeAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key, const QString &value)
{
    db.appSettings().upsert(ex, AppSettingsCompanion::insert(key, value));
}

std::optional<QString> readAuthSetting(sql::Executor &ex, const AppDatabase &db, const QString &key)
{
    const auto row = db.appSettings().selectOne(ex, "WHERE \"key\" = ?", {key});
    if (!row)
        return std::nullopt;
    return row->value;
}

} // namespace auth
