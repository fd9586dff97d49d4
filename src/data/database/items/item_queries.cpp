/*
 * Deletes, saves and looks up items, keeping the group map, the barcode map and the variants in
 * step with the item row. Deleting and saving each run in one transaction that calls the group,
 * barcode and variant functions with the same executor, so an item and its side entries change
 * together or not at all. Refusals the user can act on come back as values, while other failures
 * are thrown.
 */
#include "data/database/items/item_queries_worker.h"

#include "data/database/store/app_database.h"
#include "data/database/items/item_barcode_queries_worker.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/tables/items_table.h"

std::optional<QString> deleteItem(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    // One transaction: a line added from another window between the count and the delete cannot slip past,
    // and a delete the database refuses leaves the group and barcode maps as they were.
    return sql::transaction(ex, [&]() -> std::optional<QString> {
        const auto item = db.items().byId(ex, itemId);
        if (!item)
            return QStringLiteral("That item no longer exists");
        const auto lines =
            std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM \"voucher_lines\" WHERE \"item_id\" = ?", {itemId}));
        if (lines > 0)
            return item->name + QStringLiteral(" appears on ") + QString::number(lines) +
                   QStringLiteral(" bill(s), so it cannot be deleted — those invoices would stop reading correctly. "
                                  "Edit it instead, or set its stock to zero if you have stopped selling it.");
        // The maps are settings keyed by item id, which the row's own delete does not reach, so
        // both entries are taken out by hand.
        db.items().deleteWhere(ex, "\"id\" = ?", {itemId});
        clearItemGroupFor(ex, db, itemId);
        setItemBarcode(ex, db, itemId, std::nullopt);
        return std::nullopt;
    });
}

QFuture<std::optional<QString>> deleteItem(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return deleteItem(ex, db, itemId); });
}

// The barcode and the item's existence are checked before the first write, so a refused save has
// nothing to undo.
ItemSaveResult saveItem(sql::Executor &ex, const AppDatabase &db, const ItemSaveRequest &request)
{
    return sql::transaction(ex, [&]() -> ItemSaveResult {
        const QString barcode = request.barcode.trimmed();
        if (!barcode.isEmpty()) {
            const auto owner = barcodeOwner(ex, db, barcode);
            // A new item has no id, so whoever holds the code blocks it. An existing item may keep
            // its own: owner 7 passes when item 7 is saved, and blocks item 8.
            if (owner && owner != request.id) {
                const auto holder = db.items().byId(ex, *owner);
                // The barcode map can name an item that has no row, hence the fallback wording.
                return {.item = std::nullopt,
                        .barcodeHolder = holder ? holder->name : QStringLiteral("another item")};
            }
        }
        int64_t id = 0;
        if (request.id) {
            id = *request.id;
            // Without this check, a save for a missing item could go on to write map entries for
            // an id that names nothing.
            if (!db.items().byId(ex, id))
                throw NoSuchItemError();
            db.items().updateById(ex, request.row, id);
        } else {
            id = db.items().insert(ex, request.row);
        }
        // The maps are written after the row because a new item's id is known only once it is
        // inserted. No group or a blank barcode clears what was stored before.
        setItemGroup(ex, db, id, request.groupId);
        setItemBarcode(ex, db, id, barcode.isEmpty() ? std::nullopt : std::optional<QString>(barcode));
        // When this is off, the stored colours, sizes and variant stock stay as they are and the
        // request's lists are ignored.
        if (request.writeVariants) {
            setItemColors(ex, db, id, request.colours);
            setItemSizes(ex, db, id, request.sizes);
            for (const ItemVariantOpening &opening : request.openings)
                setItemVariantOpeningStock(ex, db, id, opening.colour, opening.size, opening.quantity);
        }
        // Read back so that the caller gets the row as stored, with its new id after an insert.
        return {.item = db.items().byId(ex, id), .barcodeHolder = std::nullopt};
    });
}

QFuture<ItemSaveResult> saveItem(AppDatabase &db, const ItemSaveRequest &request)
{
    return db.run([&db, request](sql::Executor &ex) { return saveItem(ex, db, request); });
}

std::optional<Item> itemById(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    return db.items().byId(ex, itemId);
}

QFuture<std::optional<Item>> itemById(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return itemById(ex, db, itemId); });
}

std::vector<Item> variantItems(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> except)
{
    // IS NOT treats NULL as a value: with no exception the test is "id IS NOT NULL" and keeps each
    // row, where <> would match none. With 5 it drops just item 5. Sorting by id after name keeps
    // items of the same name in a steady order.
    return db.items().select(ex, "WHERE \"has_variants\" = 1 AND \"id\" IS NOT ? ORDER BY \"name\", \"id\"",
                             {except ? sql::SqlValue(*except) : sql::SqlValue()});
}

QFuture<std::vector<Item>> variantItems(AppDatabase &db, std::optional<int64_t> except)
{
    return db.run([&db, except](sql::Executor &ex) { return variantItems(ex, db, except); });
}
