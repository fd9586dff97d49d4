#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct AccountGroupsChanges;

// A group of the chart of accounts, made for one account type; a group without a parent is a root group.
struct AccountGroup {
    int64_t id = 0;
    QString name;
    QString type;
    std::optional<int64_t> parentId;
    int64_t sortOrder = 0;
    QDateTime createdAt;

    bool operator==(const AccountGroup &) const = default;
    std::string toString() const;
    size_t hash() const;
    // Every column present with this record's value; a null field becomes a present NULL.
    AccountGroupsChanges toChanges() const;
};

struct AccountGroupsChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> name;
    sql::Value<QString> type;
    sql::Value<std::optional<int64_t>> parentId;
    sql::Value<int64_t> sortOrder;
    sql::Value<QDateTime> createdAt;

    static AccountGroupsChanges insert(QString name, QString type, AccountGroupsChanges rest = {})
    {
        rest.name = std::move(name);
        rest.type = std::move(type);
        return rest;
    }
    bool operator==(const AccountGroupsChanges &) const = default;
    std::string toString() const;
};

class AccountGroupsTable : public sql::Table<AccountGroup, AccountGroupsChanges>
{
public:
    explicit AccountGroupsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AccountGroup, AccountGroupsChanges> &description();
};
