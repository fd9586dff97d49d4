#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One item a production run consumed ("input") or made ("output"), with its quantity and unit cost; for an item
// with sizes and colours, the one variant whose stock it moved (none on lines written before runs had variants).
struct ProductionLine {
    int64_t id = 0;
    int64_t voucherId = 0;
    int64_t itemId = 0;
    QString role;
    double qty = 0.0;
    double unitCost = 0.0;
    std::optional<int64_t> itemVariantId;

    bool operator==(const ProductionLine &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ProductionLinesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<int64_t> itemId;
    sql::Value<QString> role;
    sql::Value<double> qty;
    sql::Value<double> unitCost;
    sql::Value<std::optional<int64_t>> itemVariantId;

    static ProductionLinesChanges insert(int64_t voucherId, int64_t itemId, QString role, double qty,
                                           ProductionLinesChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.itemId = itemId;
        rest.role = std::move(role);
        rest.qty = qty;
        return rest;
    }
    bool operator==(const ProductionLinesChanges &) const = default;
    std::string toString() const;
};

class ProductionLinesTable : public sql::Table<ProductionLine, ProductionLinesChanges>
{
public:
    explicit ProductionLinesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ProductionLine, ProductionLinesChanges> &description();
};
