#include "data/tables/parties_table.h"

using sql::OnDelete;

const sql::TableSpec<Party, PartiesCompanion> &PartiesTable::description()
{
    static const auto spec = [] {
        sql::TableSpec<Party, PartiesCompanion> t("parties", "Party", "PartiesCompanion");
        t.col(&Party::id, &PartiesCompanion::id, "id").autoIncrementKey();
        t.col(&Party::name, &PartiesCompanion::name, "name").lengthBetween(1, 120);
        t.col(&Party::phone, &PartiesCompanion::phone, "phone");
        t.col(&Party::gstin, &PartiesCompanion::gstin, "gstin").lengthBetween(15, 15);
        t.col(&Party::address, &PartiesCompanion::address, "address");
        t.col(&Party::stateCode, &PartiesCompanion::stateCode, "state_code");
        t.col(&Party::type, &PartiesCompanion::type, "type").defaultText("customer");
        t.col(&Party::openingBalance, &PartiesCompanion::openingBalance, "opening_balance").defaultReal(0.0);
        t.col(&Party::createdAt, &PartiesCompanion::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

PartiesTable::PartiesTable(const void *database, std::string alias)
    : sql::Table<Party, PartiesCompanion>(description(), database, std::move(alias))
{
}

std::string Party::toString() const { return PartiesTable::description().recordText(*this); }
size_t Party::hash() const { return PartiesTable::description().recordHash(*this); }
PartiesCompanion Party::toCompanion() const { return PartiesTable::description().toCompanion(*this); }
std::string PartiesCompanion::toString() const { return PartiesTable::description().companionText(*this); }
