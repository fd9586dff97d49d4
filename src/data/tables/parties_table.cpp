/*
 * Maps the parties table onto Party and PartiesChanges. The mapping is built once on first call,
 * then used by the table constructor and by the conversions on both record types. Other tables
 * here refer to parties by name, so the table name in the spec has to match the string they pass
 * to refersTo.
 */
#include "data/tables/parties_table.h"

using sql::OnDelete;

const sql::TableSpec<Party, PartiesChanges> &PartiesTable::description()
{
    static const auto spec = [] {
        sql::TableSpec<Party, PartiesChanges> t("parties", "Party", "PartiesChanges");
        t.col(&Party::id, &PartiesChanges::id, "id").autoIncrementKey();
        t.col(&Party::name, &PartiesChanges::name, "name").lengthBetween(1, 120);
        t.col(&Party::phone, &PartiesChanges::phone, "phone");
        // Equal bounds fix the length: 15 characters fit, while 14 or 16 fall outside the declared
        // range.
        t.col(&Party::gstin, &PartiesChanges::gstin, "gstin").lengthBetween(15, 15);
        t.col(&Party::address, &PartiesChanges::address, "address");
        t.col(&Party::stateCode, &PartiesChanges::stateCode, "state_code");
        // A party stored without a type is taken as "customer", and its opening balance below
        // starts at 0.0.
        t.col(&Party::type, &PartiesChanges::type, "type").defaultText("customer");
        t.col(&Party::openingBalance, &PartiesChanges::openingBalance, "opening_balance").defaultReal(0.0);
        t.col(&Party::createdAt, &PartiesChanges::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

PartiesTable::PartiesTable(const void *database, std::string alias)
    : sql::Table<Party, PartiesChanges>(description(), database, std::move(alias))
{
}

std::string Party::toString() const { return PartiesTable::description().recordText(*this); }
size_t Party::hash() const { return PartiesTable::description().recordHash(*this); }
// The conversion follows the member pairs registered in description(), so a new column needs both
// its Party and its PartiesChanges member there.
PartiesChanges Party::toChanges() const { return PartiesTable::description().toChanges(*this); }
std::string PartiesChanges::toString() const { return PartiesTable::description().changesText(*this); }
