/*
 * Maps the bank_rules table to BankRule, which ties a text pattern and a direction to a party and
 * an account head. The spec holds only the columns, their limits and defaults; matching a rule
 * against a transaction is no part of it.
 */
#include "data/tables/bank_rules_table.h"

using sql::OnDelete;

const sql::TableSpec<BankRule, BankRulesChanges> &BankRulesTable::description()
{
    static const auto spec = [] {
        using R = BankRule;
        using C = BankRulesChanges;
        sql::TableSpec<R, C> t("bank_rules", "BankRule", "BankRulesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // The lower limit is 2, not the 1 used for names: "a" is refused as a pattern, "ab" is
        // accepted, and 120 characters is the longest.
        t.col(&R::pattern, &C::pattern, "pattern").lengthBetween(2, 120);
        t.col(&R::direction, &C::direction, "direction").defaultText("both");
        t.col(&R::partyId, &C::partyId, "party_id").refersTo("parties");
        t.col(&R::accountHeadId, &C::accountHeadId, "account_head_id").refersTo("accounts");
        t.col(&R::autoPost, &C::autoPost, "auto_post").defaultFlag(false);
        // Starting at 100 leaves room on both sides, so a rule can be ranked at 50 or 150 without
        // renumbering the others.
        t.col(&R::priority, &C::priority, "priority").defaultInt(100);
        t.col(&R::active, &C::active, "active").defaultFlag(true);
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

BankRulesTable::BankRulesTable(const void *database, std::string alias)
    : sql::Table<BankRule, BankRulesChanges>(description(), database, std::move(alias))
{
}

std::string BankRule::toString() const { return BankRulesTable::description().recordText(*this); }
size_t BankRule::hash() const { return BankRulesTable::description().recordHash(*this); }
std::string BankRulesChanges::toString() const { return BankRulesTable::description().changesText(*this); }
