#pragma once

#include "core/items/item_id_map.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// A named group of items. Its id is the creation time in microseconds since the epoch, as decimal text;
// names need not be unique. The company keeps its groups as one JSON list in the setting "item_groups_json"
// and each item's group in the object "item_group_map_json" (item id as member name, group id as value).
struct ItemGroup
{
    QString id;
    QString name;

    ItemGroup copyWith(const QString &newName) const { return {id, newName}; }
    nlohmann::ordered_json toJson() const;
    // None unless "id" is text and "name" is text, null or missing (which read as an empty name).
    static std::optional<ItemGroup> fromJson(const nlohmann::ordered_json &object);

    bool operator==(const ItemGroup &) const = default;
};

// Compact JSON, groups in list order.
QString encodeItemGroups(const std::vector<ItemGroup> &groups);
// None, blank text, text that is not JSON, anything but an array, or any element that is not a group gives
// an empty list as a whole.
std::vector<ItemGroup> decodeItemGroups(const std::optional<QString> &text);

// A map of item id to text as a compact JSON object, members in the map's order. The barcode map is written
// the same way.
QString encodeItemGroupMap(const ItemIdMap &map);
// None, blank or non-JSON text, or anything but an object gives an empty map; members whose name is not an
// integer or whose value is not text are skipped, the rest kept in order.
ItemIdMap decodeItemGroupMap(const std::optional<QString> &text);
