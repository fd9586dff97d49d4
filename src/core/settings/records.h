#pragma once

// The stored rows of the company's stored settings: each record as read and its change set as written.

#include "core/platform/change_value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>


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
