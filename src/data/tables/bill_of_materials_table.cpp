/*
 * Maps the bill_of_materials table to BillOfMaterial: the head of a recipe, with its output item,
 * quantity and default costs. The items of a bill are kept in bom_lines and further outputs in
 * bom_outputs; both refer back here with cascade, so deleting a bill deletes those rows too.
 */
#include "data/tables/bill_of_materials_table.h"

using sql::OnDelete;

const sql::TableSpec<BillOfMaterial, BillOfMaterialsChanges> &BillOfMaterialsTable::description()
{
    static const auto spec = [] {
        using R = BillOfMaterial;
        using C = BillOfMaterialsChanges;
        sql::TableSpec<R, C> t("bill_of_materials", "BillOfMaterial", "BillOfMaterialsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::name, &C::name, "name").lengthBetween(1, 120);
        t.col(&R::outputItemId, &C::outputItemId, "output_item_id").refersTo("items");
        // The default makes a bill describe one unit of its output. With output_qty 1.0 a line of
        // qty 3 means 3 per unit; with 10 the same line covers ten.
        t.col(&R::outputQty, &C::outputQty, "output_qty").defaultReal(1.0);
        t.col(&R::notes, &C::notes, "notes");
        t.col(&R::defaultLabourCost, &C::defaultLabourCost, "default_labour_cost").defaultReal(0.0);
        t.col(&R::defaultOverheadCost, &C::defaultOverheadCost, "default_overhead_cost").defaultReal(0.0);
        t.col(&R::active, &C::active, "active").defaultFlag(true);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

BillOfMaterialsTable::BillOfMaterialsTable(const void *database, std::string alias)
    : sql::Table<BillOfMaterial, BillOfMaterialsChanges>(description(), database, std::move(alias))
{
}

std::string BillOfMaterial::toString() const { return BillOfMaterialsTable::description().recordText(*this); }
size_t BillOfMaterial::hash() const { return BillOfMaterialsTable::description().recordHash(*this); }
std::string BillOfMaterialsChanges::toString() const
{
    return BillOfMaterialsTable::description().changesText(*this);
}
