#include "data/tables/bom_outputs_table.h"

using sql::OnDelete;

const sql::TableSpec<BomOutput, BomOutputsChanges> &BomOutputsTable::description()
{
    static const auto spec = [] {
        using R = BomOutput;
        using C = BomOutputsChanges;
        sql::TableSpec<R, C> t("bom_outputs", "BomOutput", "BomOutputsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::bomId, &C::bomId, "bom_id").refersTo("bill_of_materials", OnDelete::cascade);
        t.col(&R::itemId, &C::itemId, "item_id").refersTo("items");
        t.col(&R::qty, &C::qty, "qty");
        return t;
    }();
    return spec;
}

BomOutputsTable::BomOutputsTable(const void *database, std::string alias)
    : sql::Table<BomOutput, BomOutputsChanges>(description(), database, std::move(alias))
{
}

std::string BomOutput::toString() const { return BomOutputsTable::description().recordText(*this); }
size_t BomOutput::hash() const { return BomOutputsTable::description().recordHash(*this); }
std::string BomOutputsChanges::toString() const { return BomOutputsTable::description().changesText(*this); }
