/*
 * Stores, looks up and watches item barcodes as one map held in a single setting. The executor
 * forms do the work, and the QFuture forms hand the same functions to db.run. Storing and looking
 * up both normalise the code first, so finding an owner is a plain comparison of strings.
 */
#include "data/database/items/item_barcode_queries_worker.h"

#include "core/items/item_groups.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"

ItemIdMap loadItemBarcodes(sql::Executor &ex, const AppDatabase &db)
{
    return decodeItemBarcodeMap(readSetting(ex, db, QString::fromLatin1(kItemBarcodeMapKey)));
}

// The read and the write share one transaction, so a change made to another item's code in between
// is not overwritten by an older copy of the map.
void setItemBarcode(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const std::optional<QString> &code)
{
    // A missing code and a blank one both come out empty here, and empty means remove; " ab1 " is
    // stored as "AB1".
    const QString normalised = normalizeBarcode(code.value_or(QString()));
    sql::transaction(ex, [&] {
        auto map = loadItemBarcodes(ex, db);
        if (!normalised.isEmpty())
            map.set(itemId, normalised);
        else if (!map.remove(itemId))
            return; // nothing to take out: the stored value stays as it is
        _saveItemBarcodes(ex, db, map);
    });
}

std::optional<int64_t> barcodeOwner(sql::Executor &ex, const AppDatabase &db, const QString &code)
{
    const QString normalised = normalizeBarcode(code);
    if (normalised.isEmpty())
        return std::nullopt;
    const ItemIdMap map = loadItemBarcodes(ex, db);
    // The map is keyed by item, so a search by code has to walk the entries.
    for (const auto &[itemId, stored] : map.entries()) {
        if (stored == normalised)
            return itemId;
    }
    return std::nullopt;
}

void _saveItemBarcodes(sql::Executor &ex, const AppDatabase &db, const ItemIdMap &map)
{
    // The barcode map is written exactly like the item-to-group map.
    saveSetting(ex, db, QString::fromLatin1(kItemBarcodeMapKey), encodeItemGroupMap(map));
}

QFuture<ItemIdMap> loadItemBarcodes(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return loadItemBarcodes(ex, db); });
}

QFuture<void> setItemBarcode(AppDatabase &db, int64_t itemId, const std::optional<QString> &code)
{
    // The code is captured by value because the work can run after the caller's string is gone; db
    // is held by reference and must outlive it.
    return db.run([&db, itemId, code](sql::Executor &ex) { setItemBarcode(ex, db, itemId, code); });
}

QFuture<std::optional<int64_t>> barcodeOwner(AppDatabase &db, const QString &code)
{
    return db.run([&db, code](sql::Executor &ex) { return barcodeOwner(ex, db, code); });
}

sql::WatchHandle watchItemBarcodes(AppDatabase &db, QObject *context, std::function<void(const ItemIdMap &)> onMap,
                                   std::function<void(std::exception_ptr)> onError)
{
    const AppDatabase *source = &db;
    return db.watch<ItemIdMap>(
        context, [source](sql::Executor &ex) { return loadItemBarcodes(ex, *source); }, std::move(onMap),
        std::move(onError));
}
