#pragma once

#include "core/items/item_groups.h"
#include "core/platform/watch_handle.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;

// Item groups and each item's group, kept as two JSON settings ("item_groups_json", "item_group_map_json"),
// each read whole, changed and written back whole. Every change is one transaction, so two windows of one
// company changing groups at the same moment cannot lose each other's change. An unreadable stored value
// reads as empty, and the next change replaces it.

// The operations on the database's worker, for screens (each described with its executor form in
// item_group_queries_worker.h). A new group's id is read from the clock when the call is made.
[[nodiscard]] QFuture<std::vector<ItemGroup>> loadItemGroups(AppDatabase &db);
[[nodiscard]] QFuture<QString> upsertItemGroup(AppDatabase &db, const Clock &clock, const std::optional<QString> &id,
                                               const QString &name);
[[nodiscard]] QFuture<void> deleteItemGroup(AppDatabase &db, const QString &id);
[[nodiscard]] QFuture<ItemIdMap> loadItemGroupMap(AppDatabase &db);
[[nodiscard]] QFuture<void> setItemGroup(AppDatabase &db, int64_t itemId, const std::optional<QString> &groupId);
[[nodiscard]] QFuture<void> clearItemGroupFor(AppDatabase &db, int64_t itemId);

// The group list and the item-to-group map, delivered to `context` now and after every write through `db`
// to the settings table.
sql::WatchHandle watchItemGroups(AppDatabase &db, QObject *context,
                                 std::function<void(const std::vector<ItemGroup> &)> onGroups,
                                 std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchItemGroupMap(AppDatabase &db, QObject *context, std::function<void(const ItemIdMap &)> onMap,
                                   std::function<void(std::exception_ptr)> onError = {});

inline constexpr const char *kItemGroupsKey = "item_groups_json";
inline constexpr const char *kItemGroupMapKey = "item_group_map_json";
