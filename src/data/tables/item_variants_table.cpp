/*
 * Declares the columns, keys and defaults of item_variants in one description that the table
 * class, the record and its change set share. The first call to description() builds it, and the
 * constructor, toString() and hash() all read that same object. A separate helper turns a colour
 * and a size into display text.
 */
#include "data/tables/item_variants_table.h"

#include <QStringList>

using sql::OnDelete;

const sql::TableSpec<ItemVariant, ItemVariantsChanges> &ItemVariantsTable::description()
{
    static const auto spec = [] {
        using R = ItemVariant;
        using C = ItemVariantsChanges;
        sql::TableSpec<R, C> t("item_variants", "ItemVariant", "ItemVariantsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::itemId, &C::itemId, "item_id").refersTo("items", OnDelete::cascade);
        t.col(&R::color, &C::color, "color");
        t.col(&R::size, &C::size, "size");
        t.col(&R::openingStock, &C::openingStock, "opening_stock").defaultReal(0.0);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        // The key spans three columns, so a colour and size pair may recur under another item_id
        // but not under the same one.
        t.addUniqueKey({"item_id", "color", "size"});
        return t;
    }();
    return spec;
}

ItemVariantsTable::ItemVariantsTable(const void *database, std::string alias)
    : sql::Table<ItemVariant, ItemVariantsChanges>(description(), database, std::move(alias))
{
}

std::string ItemVariant::toString() const { return ItemVariantsTable::description().recordText(*this); }
size_t ItemVariant::hash() const { return ItemVariantsTable::description().recordHash(*this); }
std::string ItemVariantsChanges::toString() const { return ItemVariantsTable::description().changesText(*this); }

// Absent and empty values are both skipped, which avoids a stray separator: Red with XL gives "Red
// / XL", XL alone gives "XL", and neither gives an empty string.
QString variantLabel(const std::optional<QString> &colour, const std::optional<QString> &size)
{
    QStringList parts;
    if (colour && !colour->isEmpty())
        parts << *colour;
    if (size && !size->isEmpty())
        parts << *size;
    return parts.join(QStringLiteral(" / "));
}
