#include "data/database/item_queries.h"

#include "data/database/app_database.h"
#include "data/database/item_barcode_queries.h"
#include "data/database/item_group_queries.h"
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
