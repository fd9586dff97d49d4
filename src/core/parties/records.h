#pragma once

// The stored rows of customers and suppliers: each record as read and its change set as written.

#include "core/platform/change_value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct PartiesChanges;

// A customer or supplier with contact details, GST identity and opening balance.
struct Party {
    int64_t id = 0;
    QString name{};
    std::optional<QString> phone{};
    std::optional<QString> gstin{};
    std::optional<QString> address{};
    std::optional<QString> stateCode{};
    QString type{};
    double openingBalance = 0.0;
    QDateTime createdAt{};

    bool operator==(const Party &) const = default;
    std::string toString() const;
    size_t hash() const;
    PartiesChanges toChanges() const;
};

struct PartiesChanges {
    sql::Value<int64_t> id{};
    sql::Value<QString> name{};
    sql::Value<std::optional<QString>> phone{};
    sql::Value<std::optional<QString>> gstin{};
    sql::Value<std::optional<QString>> address{};
    sql::Value<std::optional<QString>> stateCode{};
    sql::Value<QString> type{};
    sql::Value<double> openingBalance{};
    sql::Value<QDateTime> createdAt{};

    static PartiesChanges insert(QString name, PartiesChanges rest);
    bool operator==(const PartiesChanges &) const = default;
    std::string toString() const;
};

// The default argument sits outside the struct: its member initializers are not usable inside it.
inline PartiesChanges PartiesChanges::insert(QString name, PartiesChanges rest = {})
{
    rest.name = std::move(name);
    return rest;
}
