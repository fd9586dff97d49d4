/*
 * Keeps the list of item groups and the map of which item is in which group, as two separate
 * settings. Each change loads a whole value, edits it in memory and saves it inside a transaction;
 * deleting a group is the one change that touches both. The QFuture forms pass the same functions
 * to db.run, and the watches reuse the loaders.
 */
#include "data/database/items/item_group_queries_worker.h"

#include "core/platform/clock.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"

#include <algorithm>

std::vector<ItemGroup> loadItemGroups(sql::Executor &ex, const AppDatabase &db)
{
    return decodeItemGroups(readSetting(ex, db, QString::fromLatin1(kItemGroupsKey)));
}

QString upsertItemGroup(sql::Executor &ex, const AppDatabase &db, const Clock &clock, const std::optional<QString> &id,
                        const QString &name)
{
    return sql::transaction(ex, [&] {
        auto groups = loadItemGroups(ex, db);
        if (id) {
            // An id that matches no group falls through to the append below and is not kept, so
            // callers must go on with the returned id rather than the one they passed.
            const auto found = std::find_if(groups.begin(), groups.end(), [&](const ItemGroup &g) { return g.id == *id; });
            if (found != groups.end()) {
                *found = found->copyWith(name);
                _saveItemGroups(ex, db, groups);
                return *id;
            }
        }
        // Milliseconds are scaled to microseconds, so the id ends in three zeros: 1700000000000 ms
        // gives "1700000000000000".
        const QString newId = QString::number(clock.now().toMSecsSinceEpoch() * 1000);
        groups.push_back({newId, name});
        _saveItemGroups(ex, db, groups);
        return newId;
    });
}

void deleteItemGroup(sql::Executor &ex, const AppDatabase &db, const QString &id)
{
    // The list and the map change together, so a failure in either write cannot leave items
    // pointing at a group that has gone.
    sql::transaction(ex, [&] {
        auto groups = loadItemGroups(ex, db);
        std::erase_if(groups, [&](const ItemGroup &g) { return g.id == id; });
        _saveItemGroups(ex, db, groups);
        auto map = loadItemGroupMap(ex, db);
        map.removeValue(id);
        _saveItemGroupMap(ex, db, map);
    });
}

ItemIdMap loadItemGroupMap(sql::Executor &ex, const AppDatabase &db)
{
    return decodeItemGroupMap(readSetting(ex, db, QString::fromLatin1(kItemGroupMapKey)));
}

// The group id is not checked against the group list here, so the caller must pass the id of a
// group that exists.
void setItemGroup(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const std::optional<QString> &groupId)
{
    sql::transaction(ex, [&] {
        auto map = loadItemGroupMap(ex, db);
        if (groupId)
            map.set(itemId, *groupId);
        else if (!map.remove(itemId))
            return; // nothing to take out: the stored value stays as it is
        _saveItemGroupMap(ex, db, map);
    });
}

void clearItemGroupFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    // For an item in no group this only reads the map and writes nothing.
    setItemGroup(ex, db, itemId, std::nullopt);
}

void _saveItemGroups(sql::Executor &ex, const AppDatabase &db, const std::vector<ItemGroup> &groups)
{
    saveSetting(ex, db, QString::fromLatin1(kItemGroupsKey), encodeItemGroups(groups));
}

void _saveItemGroupMap(sql::Executor &ex, const AppDatabase &db, const ItemIdMap &map)
{
    saveSetting(ex, db, QString::fromLatin1(kItemGroupMapKey), encodeItemGroupMap(map));
}

QFuture<std::vector<ItemGroup>> loadItemGroups(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return loadItemGroups(ex, db); });
}

QFuture<QString> upsertItemGroup(AppDatabase &db, const Clock &clock, const std::optional<QString> &id,
                                 const QString &name)
{
    // The time is taken here and wrapped for the worker, so the id reflects the moment of the call
    // and not a wait before the work runs, and the clock itself need not outlive the call.
    return db.run([&db, now = clock.now(), id, name](sql::Executor &ex) {
        return upsertItemGroup(ex, db, CallTimeClock(now), id, name);
    });
}

QFuture<void> deleteItemGroup(AppDatabase &db, const QString &id)
{
    return db.run([&db, id](sql::Executor &ex) { deleteItemGroup(ex, db, id); });
}

QFuture<ItemIdMap> loadItemGroupMap(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return loadItemGroupMap(ex, db); });
}

QFuture<void> setItemGroup(AppDatabase &db, int64_t itemId, const std::optional<QString> &groupId)
{
    return db.run([&db, itemId, groupId](sql::Executor &ex) { setItemGroup(ex, db, itemId, groupId); });
}

QFuture<void> clearItemGroupFor(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { clearItemGroupFor(ex, db, itemId); });
}

sql::WatchHandle watchItemGroups(AppDatabase &db, QObject *context,
                                 std::function<void(const std::vector<ItemGroup> &)> onGroups,
                                 std::function<void(std::exception_ptr)> onError)
{
    // The reader runs again after later writes, when this function has long returned, so the
    // database it points to must outlive the watch.
    const AppDatabase *source = &db;
    return db.watch<std::vector<ItemGroup>>(
        context, [source](sql::Executor &ex) { return loadItemGroups(ex, *source); }, std::move(onGroups),
        std::move(onError));
}

sql::WatchHandle watchItemGroupMap(AppDatabase &db, QObject *context, std::function<void(const ItemIdMap &)> onMap,
                                   std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    return db.watch<ItemIdMap>(
        context, [source](sql::Executor &ex) { return loadItemGroupMap(ex, *source); }, std::move(onMap),
        std::move(onError));
}
