#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <string>

// One component of a recipe: the item and the quantity one run consumes.
struct BomLine {
    int64_t id = 0;
    int64_t bomId = 0;
    int64_t itemId = 0;
    double qty = 0.0;

    bool operator==(const BomLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BomLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> bomId;
    sql::Value<int64_t> itemId;
    sql::Value<double> qty;

    static BomLinesChanges insert(int64_t bomId, int64_t itemId, double qty, BomLinesChanges rest = {})
    {
        rest.bomId = bomId;
        rest.itemId = itemId;
        rest.qty = qty;
        return rest;
    }
    bool operator==(const BomLinesChanges &) const = default;
    std::string toString() const;
};

class BomLinesTable : public sql::Table<BomLine, BomLinesChanges>
{
public:
    explicit BomLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BomLine, BomLinesChanges> &description();
};
