#pragma once

#include "data/sql/table.h"

#include <QString>

#include <cstdint>
#include <string>

// One size in which an item comes, in the item's list order.
struct ItemSize {
    int64_t id = 0;
    int64_t itemId = 0;
    QString name;
    int64_t sortOrder = 0;

    bool operator==(const ItemSize &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct ItemSizesChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> itemId;
    sql::Value<QString> name;
    sql::Value<int64_t> sortOrder;

    static ItemSizesChanges insert(int64_t itemId, QString name, ItemSizesChanges rest = {})
    {
        rest.itemId = itemId;
        rest.name = std::move(name);
        return rest;
    }
    bool operator==(const ItemSizesChanges &) const = default;
    std::string toString() const;
};

class ItemSizesTable : public sql::Table<ItemSize, ItemSizesChanges>
{
public:
    explicit ItemSizesTable(const void *database, std::string alias = {});
    static const sql::TableSpec<ItemSize, ItemSizesChanges> &description();
};
