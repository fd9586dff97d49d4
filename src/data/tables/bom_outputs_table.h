#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <string>

// One output of a recipe: the item and the quantity one run makes. The lowest id is the first output.
struct BomOutput {
    int64_t id = 0;
    int64_t bomId = 0;
    int64_t itemId = 0;
    double qty = 0.0;

    bool operator==(const BomOutput &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BomOutputsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> bomId;
    sql::Value<int64_t> itemId;
    sql::Value<double> qty;

    static BomOutputsChanges insert(int64_t bomId, int64_t itemId, double qty, BomOutputsChanges rest = {})
    {
        rest.bomId = bomId;
        rest.itemId = itemId;
        rest.qty = qty;
        return rest;
    }
    bool operator==(const BomOutputsChanges &) const = default;
    std::string toString() const;
};

class BomOutputsTable : public sql::Table<BomOutput, BomOutputsChanges>
{
public:
    explicit BomOutputsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BomOutput, BomOutputsChanges> &description();
};
