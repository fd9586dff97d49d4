#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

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

class BankRulesTable : public sql::Table<BankRule, BankRulesChanges>
{
public:
    explicit BankRulesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BankRule, BankRulesChanges> &description();
};
