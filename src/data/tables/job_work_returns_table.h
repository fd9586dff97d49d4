#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One occasion on which material came back against a job-work challan.
struct JobWorkReturn {
    int64_t id = 0;
    int64_t challanId = 0;
    QDateTime date;
    std::optional<QString> notes;
    QDateTime createdAt;

    bool operator==(const JobWorkReturn &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkReturnsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> challanId;
    sql::Value<QDateTime> date;
    sql::Value<std::optional<QString>> notes;
    sql::Value<QDateTime> createdAt;

    static JobWorkReturnsChanges insert(int64_t challanId, QDateTime date, JobWorkReturnsChanges rest = {})
    {
        rest.challanId = challanId;
        rest.date = std::move(date);
        return rest;
    }
    bool operator==(const JobWorkReturnsChanges &) const = default;
    std::string toString() const;
};

class JobWorkReturnsTable : public sql::Table<JobWorkReturn, JobWorkReturnsChanges>
{
public:
    explicit JobWorkReturnsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkReturn, JobWorkReturnsChanges> &description();
};
