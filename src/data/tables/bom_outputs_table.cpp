/*
 * Maps the bom_outputs table to BomOutput. It includes the header of the bom_lines table for the
 * column template, so both tables have the same four columns and the same cascade from their bill.
 */
#include "data/tables/bom_outputs_table.h"

#include "data/tables/bom_lines_table.h"

const sql::TableSpec<BomOutput, BomOutputsChanges> &BomOutputsTable::description()
{
    static const auto spec = [] {
        using R = BomOutput;
        using C = BomOutputsChanges;
        sql::TableSpec<R, C> t("bom_outputs", "BomOutput", "BomOutputsChanges");
        // A column meant for outputs alone belongs after this call, not in the shared template.
        addBomItemColumns(t);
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
