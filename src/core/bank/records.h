#pragma once

// The stored rows of bank statements, their lines and the rules that match them: each record as read and its change set as written.

#include "core/platform/change_value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One import of one bank statement file against one money account, with the column mapping it was
// read with and the span of the lines it wrote.
struct BankImport {
    int64_t id = 0;
    int64_t accountId = 0;
    QString fileName;
    QString columnMap;
    QString headerSignature;
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    int64_t rowCount = 0;
    QDateTime createdAt;

    bool operator==(const BankImport &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BankImportsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> accountId;
    sql::Value<QString> fileName;
    sql::Value<QString> columnMap;
    sql::Value<QString> headerSignature;
    sql::Value<std::optional<QDateTime>> fromDate;
    sql::Value<std::optional<QDateTime>> toDate;
    sql::Value<int64_t> rowCount;
    sql::Value<QDateTime> createdAt;

    static BankImportsChanges insert(int64_t accountId, QString fileName, BankImportsChanges rest = {})
    {
        rest.accountId = accountId;
        rest.fileName = std::move(fileName);
        return rest;
    }
    bool operator==(const BankImportsChanges &) const = default;
    std::string toString() const;
};

// A matching rule for bank statement lines: a text to find, the direction of money it applies to and
// the party or account it gives a matching line.
struct BankRule {
    int64_t id = 0;
    QString pattern;
    QString direction;
    std::optional<int64_t> partyId;
    std::optional<int64_t> accountHeadId;
    bool autoPost = false;
    int64_t priority = 0;
    bool active = false;
    QDateTime createdAt;

    bool operator==(const BankRule &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BankRulesChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> pattern;
    sql::Value<QString> direction;
    sql::Value<std::optional<int64_t>> partyId;
    sql::Value<std::optional<int64_t>> accountHeadId;
    sql::Value<bool> autoPost;
    sql::Value<int64_t> priority;
    sql::Value<bool> active;
    sql::Value<QDateTime> createdAt;

    static BankRulesChanges insert(QString pattern, BankRulesChanges rest = {})
    {
        rest.pattern = std::move(pattern);
        return rest;
    }
    bool operator==(const BankRulesChanges &) const = default;
    std::string toString() const;
};

// One line of an imported bank statement, pending until it is posted as a voucher or ignored.
// `amount` is positive for money coming in and negative for money going out.
struct BankTxn {
    int64_t id = 0;
    int64_t importId = 0;
    int64_t accountId = 0;
    QDateTime date;
    QString narration;
    QString reference;
    double amount = 0.0;
    std::optional<double> balance;
    QString status;
    std::optional<int64_t> partyId;
    std::optional<int64_t> accountHeadId;
    std::optional<int64_t> voucherId;
    QString fingerprint;
    QDateTime createdAt;

    bool operator==(const BankTxn &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BankTxnsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> importId;
    sql::Value<int64_t> accountId;
    sql::Value<QDateTime> date;
    sql::Value<QString> narration;
    sql::Value<QString> reference;
    sql::Value<double> amount;
    sql::Value<std::optional<double>> balance;
    sql::Value<QString> status;
    sql::Value<std::optional<int64_t>> partyId;
    sql::Value<std::optional<int64_t>> accountHeadId;
    sql::Value<std::optional<int64_t>> voucherId;
    sql::Value<QString> fingerprint;
    sql::Value<QDateTime> createdAt;

    static BankTxnsChanges insert(int64_t importId, int64_t accountId, QDateTime date, double amount,
                                    QString fingerprint, BankTxnsChanges rest = {})
    {
        rest.importId = importId;
        rest.accountId = accountId;
        rest.date = std::move(date);
        rest.amount = amount;
        rest.fingerprint = std::move(fingerprint);
        return rest;
    }
    bool operator==(const BankTxnsChanges &) const = default;
    std::string toString() const;
};
