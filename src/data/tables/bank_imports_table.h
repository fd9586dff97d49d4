#pragma once

#include "data/sql/table.h"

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

class BankImportsTable : public sql::Table<BankImport, BankImportsChanges>
{
public:
    explicit BankImportsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BankImport, BankImportsChanges> &description();
};
