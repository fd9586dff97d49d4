#pragma once

#include "data/sql/table.h"

#include <QString>

// One configuration entry of the company: a text key and its text value.
struct AppSetting {
    QString key{};
    QString value{};

    bool operator==(const AppSetting &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct AppSettingsChanges {
    sql::Value<QString> key{};
    sql::Value<QString> value{};

    static AppSettingsChanges insert(QString key, QString value)
    {
        AppSettingsChanges c;
        c.key = std::move(key);
        c.value = std::move(value);
        return c;
    }
    bool operator==(const AppSettingsChanges &) const = default;
    std::string toString() const;
};

class AppSettingsTable : public sql::Table<AppSetting, AppSettingsChanges>
{
public:
    explicit AppSettingsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AppSetting, AppSettingsChanges> &description();
};
