#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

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

class BankTxnsTable : public sql::Table<BankTxn, BankTxnsChanges>
{
public:
    explicit BankTxnsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BankTxn, BankTxnsChanges> &description();
};
