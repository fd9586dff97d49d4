#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <string>

// One colour in which an item comes, in the item's list order.
struct ItemColour {
    int64_t id = 0;
    int64_t itemId = 0;
    QString name;
    int64_t sortOrder = 0;

    bool operator==(const ItemColour &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ItemColorsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> itemId;
    sql::Value<QString> name;
    sql::Value<int64_t> sortOrder;

    static ItemColorsChanges insert(int64_t itemId, QString name, ItemColorsChanges rest = {})
    {
        rest.itemId = itemId;
        rest.name = std::move(name);
        return rest;
    }
    bool operator==(const ItemColorsChanges &) const = default;
    std::string toString() const;
};

class ItemColorsTable : public sql::Table<ItemColour, ItemColorsChanges>
{
public:
    explicit ItemColorsTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ItemColour, ItemColorsChanges> &description();
};
