#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One edit or cancellation of a posting voucher: what was done, by whom, why and what changed.
// The user's name is copied so that later renames do not change the trail.
struct AuditLog {
    int64_t id = 0;
    int64_t voucherId = 0;
    QString action;
    std::optional<int64_t> userId;
    QString userName;
    QString reason;
    QString changes;
    QDateTime createdAt;

    bool operator==(const AuditLog &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct AuditLogsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<QString> action;
    sql::Value<std::optional<int64_t>> userId;
    sql::Value<QString> userName;
    sql::Value<QString> reason;
    sql::Value<QString> changes;
    sql::Value<QDateTime> createdAt;

    static AuditLogsChanges insert(int64_t voucherId, QString action, QString reason, AuditLogsChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.action = std::move(action);
        rest.reason = std::move(reason);
        return rest;
    }
    bool operator==(const AuditLogsChanges &) const = default;
    std::string toString() const;
};

class AuditLogsTable : public sql::Table<AuditLog, AuditLogsChanges>
{
public:
    explicit AuditLogsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AuditLog, AuditLogsChanges> &description();
};
