/*
 * Describes the units table and shares that single description between table construction, record
 * text and hash, and change-set text.
 */
#include "data/tables/units_table.h"

const sql::TableSpec<Unit, UnitsChanges> &UnitsTable::description()
{
    static const auto spec = [] {
        using R = Unit;
        using C = UnitsChanges;
        sql::TableSpec<R, C> t("units", "Unit", "UnitsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::code, &C::code, "code").lengthBetween(1, 10);
        t.col(&R::name, &C::name, "name").lengthBetween(1, 40);
        t.col(&R::uqc, &C::uqc, "uqc").defaultText("OTH-OTHERS");
        t.col(&R::active, &C::active, "active").defaultFlag(true);
        // A unit added without a position gets 100, so units given smaller numbers come before it
        // in an ascending sort.
        t.col(&R::sortOrder, &C::sortOrder, "sort_order").defaultInt(100);
        // The code identifies a unit across the whole table: two rows may share a name, but not a
        // code.
        t.addUniqueKey({"code"});
        return t;
    }();
    return spec;
}

UnitsTable::UnitsTable(const void *database, std::string alias)
    : sql::Table<Unit, UnitsChanges>(description(), database, std::move(alias))
{
}

std::string Unit::toString() const { return UnitsTable::description().recordText(*this); }
size_t Unit::hash() const { return UnitsTable::description().recordHash(*this); }
std::string UnitsChanges::toString() const { return UnitsTable::description().changesText(*this); }
