#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct AccountsChanges;

// A ledger account of the chart: its unique code, type, group and opening balance, and for a bank
// ledger the bank's details. System accounts carry a system key that posting looks them up by.
struct Account {
    int64_t id = 0;
    QString code;
    QString name;
    QString type;
    std::optional<QString> groupName;
    std::optional<int64_t> groupId;
    std::optional<QString> systemKey;
    double openingBalance = 0.0;
    bool active = false;
    QDateTime createdAt;
    bool isBankAccount = false;
    std::optional<QString> bankName;
    std::optional<QString> bankAccountNo;
    std::optional<QString> ifscCode;

    bool operator==(const Account &) const = default;
    std::string toString() const;
    size_t hash() const;
    // Every column present with this record's value; a null field becomes a present NULL.
    AccountsChanges toChanges() const;
};

struct AccountsChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> code;
    sql::Value<QString> name;
    sql::Value<QString> type;
    sql::Value<std::optional<QString>> groupName;
    sql::Value<std::optional<int64_t>> groupId;
    sql::Value<std::optional<QString>> systemKey;
    sql::Value<double> openingBalance;
    sql::Value<bool> active;
    sql::Value<QDateTime> createdAt;
    sql::Value<bool> isBankAccount;
    sql::Value<std::optional<QString>> bankName;
    sql::Value<std::optional<QString>> bankAccountNo;
    sql::Value<std::optional<QString>> ifscCode;

    static AccountsChanges insert(QString code, QString name, QString type, AccountsChanges rest = {})
    {
        rest.code = std::move(code);
        rest.name = std::move(name);
        rest.type = std::move(type);
        return rest;
    }
    bool operator==(const AccountsChanges &) const = default;
    std::string toString() const;
};

class AccountsTable : public sql::Table<Account, AccountsChanges>
{
public:
    explicit AccountsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<Account, AccountsChanges> &description();
};
