#pragma once

#include "data/database/items/item_group_queries.h"

#include "data/sql/watch_hub.h"

// The executor forms of item_group_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

std::vector<ItemGroup> loadItemGroups(sql::Executor &ex, const AppDatabase &db);
// Renames the group with that id in place, or (no id, or an id no group has) appends a new group whose id is
// the clock's time in microseconds since the epoch. The name is stored as given. Gives the group's id.
QString upsertItemGroup(sql::Executor &ex, const AppDatabase &db, const Clock &clock, const std::optional<QString> &id,
                        const QString &name);
// Removes every group with that id and every map entry naming it; the items stay, with no group.
void deleteItemGroup(sql::Executor &ex, const AppDatabase &db, const QString &id);

ItemIdMap loadItemGroupMap(sql::Executor &ex, const AppDatabase &db);
// Puts the item in the group, or with none takes it out of its group.
void setItemGroup(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const std::optional<QString> &groupId);
void clearItemGroupFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

// Write the whole value as given.
void _saveItemGroups(sql::Executor &ex, const AppDatabase &db, const std::vector<ItemGroup> &groups);
void _saveItemGroupMap(sql::Executor &ex, const AppDatabase &db, const ItemIdMap &map);
