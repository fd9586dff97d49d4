#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One item that moved on a job-work challan, with its quantity, unit and declared rate.
struct JobWorkChallanLine {
    int64_t id = 0;
    int64_t challanId = 0;
    int64_t itemId = 0;
    std::optional<QString> description;
    double qty = 0.0;
    QString unit;
    double rate = 0.0;

    bool operator==(const JobWorkChallanLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkChallanLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> challanId;
    sql::Value<int64_t> itemId;
    sql::Value<std::optional<QString>> description;
    sql::Value<double> qty;
    sql::Value<QString> unit;
    sql::Value<double> rate;

    static JobWorkChallanLinesChanges insert(int64_t challanId, int64_t itemId, double qty,
                                               JobWorkChallanLinesChanges rest = {})
    {
        rest.challanId = challanId;
        rest.itemId = itemId;
        rest.qty = qty;
        return rest;
    }
    bool operator==(const JobWorkChallanLinesChanges &) const = default;
    std::string toString() const;
};

class JobWorkChallanLinesTable : public sql::Table<JobWorkChallanLine, JobWorkChallanLinesChanges>
{
public:
    explicit JobWorkChallanLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkChallanLine, JobWorkChallanLinesChanges> &description();
};
