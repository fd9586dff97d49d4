#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// A job-work challan: material sent out to a job worker ("sent") or a customer's material received
// for processing ("received"), numbered separately in each direction.
struct JobWorkChallan {
    int64_t id = 0;
    QString direction;
    int64_t partyId = 0;
    int64_t number = 0;
    std::optional<QString> docNo;
    QDateTime date;
    std::optional<QString> purpose;
    std::optional<QDateTime> expectedReturnDate;
    QString status;
    std::optional<QDateTime> cancelledAt;
    std::optional<QString> cancelReason;
    std::optional<QString> notes;
    QDateTime createdAt;

    bool operator==(const JobWorkChallan &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkChallansChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> direction;
    sql::Value<int64_t> partyId;
    sql::Value<int64_t> number;
    sql::Value<std::optional<QString>> docNo;
    sql::Value<QDateTime> date;
    sql::Value<std::optional<QString>> purpose;
    sql::Value<std::optional<QDateTime>> expectedReturnDate;
    sql::Value<QString> status;
    sql::Value<std::optional<QDateTime>> cancelledAt;
    sql::Value<std::optional<QString>> cancelReason;
    sql::Value<std::optional<QString>> notes;
    sql::Value<QDateTime> createdAt;

    static JobWorkChallansChanges insert(QString direction, int64_t partyId, int64_t number, QDateTime date,
                                           JobWorkChallansChanges rest = {})
    {
        rest.direction = std::move(direction);
        rest.partyId = partyId;
        rest.number = number;
        rest.date = std::move(date);
        return rest;
    }
    bool operator==(const JobWorkChallansChanges &) const = default;
    std::string toString() const;
};

class JobWorkChallansTable : public sql::Table<JobWorkChallan, JobWorkChallansChanges>
{
public:
    explicit JobWorkChallansTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkChallan, JobWorkChallansChanges> &description();
};
