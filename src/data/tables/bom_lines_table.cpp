/*
 * Maps the bom_lines table to BomLine, taking all its columns from addBomItemColumns.
 */
#include "data/tables/bom_lines_table.h"

const sql::TableSpec<BomLine, BomLinesChanges> &BomLinesTable::description()
{
    static const auto spec = [] {
        using R = BomLine;
        using C = BomLinesChanges;
        sql::TableSpec<R, C> t("bom_lines", "BomLine", "BomLinesChanges");
        // The template deduces R and C from t and needs id, bomId, itemId and qty in both; a
        // column added there also appears in bom_outputs.
        addBomItemColumns(t);
        return t;
    }();
    return spec;
}

BomLinesTable::BomLinesTable(const void *database, std::string alias)
    : sql::Table<BomLine, BomLinesChanges>(description(), database, std::move(alias))
{
}

std::string BomLine::toString() const { return BomLinesTable::description().recordText(*this); }
size_t BomLine::hash() const { return BomLinesTable::description().recordHash(*this); }
std::string BomLinesChanges::toString() const { return BomLinesTable::description().changesText(*this); }
