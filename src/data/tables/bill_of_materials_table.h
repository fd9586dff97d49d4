#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// A manufacturing recipe: what one run consumes (`bom_lines`) and makes (`bom_outputs`), with typical
// costs of a run. `output_item_id` and `output_qty` repeat the first output.
struct BillOfMaterial {
    int64_t id = 0;
    QString name;
    int64_t outputItemId = 0;
    double outputQty = 0.0;
    std::optional<QString> notes;
    double defaultLabourCost = 0.0;
    double defaultOverheadCost = 0.0;
    bool active = false;
    QDateTime createdAt;

    bool operator==(const BillOfMaterial &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct BillOfMaterialsChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> name;
    sql::Value<int64_t> outputItemId;
    sql::Value<double> outputQty;
    sql::Value<std::optional<QString>> notes;
    sql::Value<double> defaultLabourCost;
    sql::Value<double> defaultOverheadCost;
    sql::Value<bool> active;
    sql::Value<QDateTime> createdAt;

    static BillOfMaterialsChanges insert(QString name, int64_t outputItemId, BillOfMaterialsChanges rest = {})
    {
        rest.name = std::move(name);
        rest.outputItemId = outputItemId;
        return rest;
    }
    bool operator==(const BillOfMaterialsChanges &) const = default;
    std::string toString() const;
};

class BillOfMaterialsTable : public sql::Table<BillOfMaterial, BillOfMaterialsChanges>
{
public:
    explicit BillOfMaterialsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<BillOfMaterial, BillOfMaterialsChanges> &description();
};
