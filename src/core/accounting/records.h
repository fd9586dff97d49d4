#pragma once

// The stored rows of the chart of accounts and the journal: each record as read and its change set as written.

#include "core/platform/change_value.h"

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

// One posted journal entry: a voucher's posting, a party's or an account's opening balance, or, when
// it names none of the three, a manual journal entry.
struct JournalEntry {
    int64_t id = 0;
    QDateTime date;
    std::optional<int64_t> voucherId;
    std::optional<int64_t> partyOpeningFor;
    std::optional<int64_t> accountOpeningFor;
    std::optional<QString> narration;
    QDateTime createdAt;

    bool operator==(const JournalEntry &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JournalEntriesChanges {
    sql::Value<int64_t> id;
    sql::Value<QDateTime> date;
    sql::Value<std::optional<int64_t>> voucherId;
    sql::Value<std::optional<int64_t>> partyOpeningFor;
    sql::Value<std::optional<int64_t>> accountOpeningFor;
    sql::Value<std::optional<QString>> narration;
    sql::Value<QDateTime> createdAt;

    static JournalEntriesChanges insert(QDateTime date, JournalEntriesChanges rest = {})
    {
        rest.date = std::move(date);
        return rest;
    }
    bool operator==(const JournalEntriesChanges &) const = default;
    std::string toString() const;
};

// One debit or credit line of a journal entry on one account, and optionally in one party's ledger.
// The amount stands on one side; the other side holds 0.
struct JournalLine {
    int64_t id = 0;
    int64_t entryId = 0;
    int64_t accountId = 0;
    std::optional<int64_t> partyId;
    double debit = 0.0;
    double credit = 0.0;
    std::optional<QString> note;

    bool operator==(const JournalLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JournalLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> entryId;
    sql::Value<int64_t> accountId;
    sql::Value<std::optional<int64_t>> partyId;
    sql::Value<double> debit;
    sql::Value<double> credit;
    sql::Value<std::optional<QString>> note;

    static JournalLinesChanges insert(int64_t entryId, int64_t accountId, JournalLinesChanges rest = {})
    {
        rest.entryId = entryId;
        rest.accountId = accountId;
        return rest;
    }
    bool operator==(const JournalLinesChanges &) const = default;
    std::string toString() const;
};
