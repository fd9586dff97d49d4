/*
 * Describes journal_lines, the debit and credit rows belonging to a journal entry. One shared
 * description feeds the table constructor, the record text and hash, and the text of a change set.
 */
#include "data/tables/journal_lines_table.h"

using sql::OnDelete;

const sql::TableSpec<JournalLine, JournalLinesChanges> &JournalLinesTable::description()
{
    static const auto spec = [] {
        using R = JournalLine;
        using C = JournalLinesChanges;
        sql::TableSpec<R, C> t("journal_lines", "JournalLine", "JournalLinesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Only the entry owns the line: the cascade applies to entry_id, while the account and
        // party references that follow name no delete action.
        t.col(&R::entryId, &C::entryId, "entry_id").refersTo("journal_entries", OnDelete::cascade);
        t.col(&R::accountId, &C::accountId, "account_id").refersTo("accounts");
        t.col(&R::partyId, &C::partyId, "party_id").refersTo("parties");
        // Both amounts default to 0.0, so a line can be written with just its own side filled in,
        // for example debit 500 with credit left at 0.
        t.col(&R::debit, &C::debit, "debit").defaultReal(0.0);
        t.col(&R::credit, &C::credit, "credit").defaultReal(0.0);
        t.col(&R::note, &C::note, "note");
        return t;
    }();
    return spec;
}

JournalLinesTable::JournalLinesTable(const void *database, std::string alias)
    : sql::Table<JournalLine, JournalLinesChanges>(description(), database, std::move(alias))
{
}

std::string JournalLine::toString() const { return JournalLinesTable::description().recordText(*this); }
size_t JournalLine::hash() const { return JournalLinesTable::description().recordHash(*this); }
std::string JournalLinesChanges::toString() const { return JournalLinesTable::description().changesText(*this); }
