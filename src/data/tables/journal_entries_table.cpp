/*
 * Describes journal_entries, the header rows to which journal_lines attach. An entry can point at
 * a voucher, or at the party or account whose opening it records, and each of those references
 * cascades. The table constructor and the record helpers all work from the one description built
 * on first use.
 */
#include "data/tables/journal_entries_table.h"

using sql::OnDelete;

const sql::TableSpec<JournalEntry, JournalEntriesChanges> &JournalEntriesTable::description()
{
    static const auto spec = [] {
        using R = JournalEntry;
        using C = JournalEntriesChanges;
        sql::TableSpec<R, C> t("journal_entries", "JournalEntry", "JournalEntriesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::date, &C::date, "date");
        // The three cascading references mean that deleting the linked voucher, party or account
        // also deletes the entry, and then its lines through entry_id. Nothing in this description
        // makes the three columns exclude one another.
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::partyOpeningFor, &C::partyOpeningFor, "party_opening_for").refersTo("parties", OnDelete::cascade);
        t.col(&R::accountOpeningFor, &C::accountOpeningFor, "account_opening_for")
            .refersTo("accounts", OnDelete::cascade);
        t.col(&R::narration, &C::narration, "narration");
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

JournalEntriesTable::JournalEntriesTable(const void *database, std::string alias)
    : sql::Table<JournalEntry, JournalEntriesChanges>(description(), database, std::move(alias))
{
}

std::string JournalEntry::toString() const { return JournalEntriesTable::description().recordText(*this); }
size_t JournalEntry::hash() const { return JournalEntriesTable::description().recordHash(*this); }
std::string JournalEntriesChanges::toString() const
{
    return JournalEntriesTable::description().changesText(*this);
}
