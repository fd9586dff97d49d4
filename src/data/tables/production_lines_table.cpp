/*
 * Describes production_lines, the item rows attached to a voucher with a role, a quantity and a
 * unit cost. The description comes into being on the first call and is then shared by the table
 * type and the record helpers.
 */
#include "data/tables/production_lines_table.h"

using sql::OnDelete;

const sql::TableSpec<ProductionLine, ProductionLinesChanges> &ProductionLinesTable::description()
{
    static const auto spec = [] {
        using R = ProductionLine;
        using C = ProductionLinesChanges;
        sql::TableSpec<R, C> t("production_lines", "ProductionLine", "ProductionLinesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Lines are deleted with their voucher, but the item and item variant references carry no
        // cascade of their own.
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::itemId, &C::itemId, "item_id").refersTo("items");
        t.col(&R::role, &C::role, "role");
        t.col(&R::qty, &C::qty, "qty");
        // An unset unit cost becomes 0.0, whereas role and qty have no default to fall back on.
        t.col(&R::unitCost, &C::unitCost, "unit_cost").defaultReal(0.0);
        t.col(&R::itemVariantId, &C::itemVariantId, "item_variant_id").refersTo("item_variants");
        return t;
    }();
    return spec;
}

ProductionLinesTable::ProductionLinesTable(const void *database, std::string alias)
    : sql::Table<ProductionLine, ProductionLinesChanges>(description(), database, std::move(alias))
{
}

std::string ProductionLine::toString() const { return ProductionLinesTable::description().recordText(*this); }
size_t ProductionLine::hash() const { return ProductionLinesTable::description().recordHash(*this); }
std::string ProductionLinesChanges::toString() const
{
    return ProductionLinesTable::description().changesText(*this);
}
