#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// What came back of one challan line in one return: the processed quantity and the scrap.
struct JobWorkReturnLine {
    int64_t id = 0;
    int64_t returnId = 0;
    int64_t challanLineId = 0;
    double qtyReturned = 0.0;
    double scrapQty = 0.0;
    std::optional<QString> notes;

    bool operator==(const JobWorkReturnLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct JobWorkReturnLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> returnId;
    sql::Value<int64_t> challanLineId;
    sql::Value<double> qtyReturned;
    sql::Value<double> scrapQty;
    sql::Value<std::optional<QString>> notes;

    static JobWorkReturnLinesChanges insert(int64_t returnId, int64_t challanLineId, double qtyReturned,
                                              JobWorkReturnLinesChanges rest = {})
    {
        rest.returnId = returnId;
        rest.challanLineId = challanLineId;
        rest.qtyReturned = qtyReturned;
        return rest;
    }
    bool operator==(const JobWorkReturnLinesChanges &) const = default;
    std::string toString() const;
};

class JobWorkReturnLinesTable : public sql::Table<JobWorkReturnLine, JobWorkReturnLinesChanges>
{
public:
    explicit JobWorkReturnLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<JobWorkReturnLine, JobWorkReturnLinesChanges> &description();
};
