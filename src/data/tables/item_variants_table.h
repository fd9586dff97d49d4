#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One colour-and-size combination of an item with variants, with its own opening stock in the
// item's base unit. Colour and size are named by their text.
struct ItemVariant {
    int64_t id = 0;
    int64_t itemId = 0;
    std::optional<QString> color;
    std::optional<QString> size;
    double openingStock = 0.0;
    QDateTime createdAt;

    bool operator==(const ItemVariant &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ItemVariantsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> itemId;
    sql::Value<std::optional<QString>> color;
    sql::Value<std::optional<QString>> size;
    sql::Value<double> openingStock;
    sql::Value<QDateTime> createdAt;

    static ItemVariantsChanges insert(int64_t itemId, ItemVariantsChanges rest = {})
    {
        rest.itemId = itemId;
        return rest;
    }
    bool operator==(const ItemVariantsChanges &) const = default;
    std::string toString() const;
};

class ItemVariantsTable : public sql::Table<ItemVariant, ItemVariantsChanges>
{
public:
    explicit ItemVariantsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ItemVariant, ItemVariantsChanges> &description();
};

// "Red / M", "Red" or "M": the colour and size a variant has, as lines name it; "" for neither.
QString variantLabel(const std::optional<QString> &colour, const std::optional<QString> &size);
