#include "data/database/store/supplementary_indexes.h"

#include "data/sql/executor.h"

namespace {

struct SupplementaryIndex
{
    const char *name;
    const char *statement;
};

const SupplementaryIndex kSupplementaryIndexes[] = {
    // Finding a voucher's entry (re-posting a saved voucher, deleting a voucher through the cascading key): a
    // scan of the journal (58 ms at 1,000,000 vouchers) becomes an index lookup.
    {"aux_journal_entries_voucher_id",
     "CREATE INDEX IF NOT EXISTS aux_journal_entries_voucher_id ON journal_entries (voucher_id)"},
    // Re-posting an opening balance and deleting a party or an account find the opening entry by these.
    {"aux_journal_entries_party_opening_for",
     "CREATE INDEX IF NOT EXISTS aux_journal_entries_party_opening_for ON journal_entries (party_opening_for)"},
    {"aux_journal_entries_account_opening_for",
     "CREATE INDEX IF NOT EXISTS aux_journal_entries_account_opening_for ON journal_entries (account_opening_for)"},
    // The keys a voucher's delete follows (cascade or SET NULL) that no other index covers: without them each
    // delete scans the whole table. Re-saving split payments uses the first too.
    {"aux_voucher_payments_voucher_id",
     "CREATE INDEX IF NOT EXISTS aux_voucher_payments_voucher_id ON voucher_payments (voucher_id)"},
    {"aux_voucher_credit_adjustments_return_voucher_id",
     "CREATE INDEX IF NOT EXISTS aux_voucher_credit_adjustments_return_voucher_id ON voucher_credit_adjustments "
     "(return_voucher_id)"},
    {"aux_bank_txns_voucher_id", "CREATE INDEX IF NOT EXISTS aux_bank_txns_voucher_id ON bank_txns (voucher_id)"},
    {"aux_vouchers_source_voucher_id",
     "CREATE INDEX IF NOT EXISTS aux_vouchers_source_voucher_id ON vouchers (source_voucher_id)"},
    // The next number of a type (every new invoice, inside its saving transaction): the highest number of the
    // type becomes one index probe instead of a walk over every voucher of the type.
    {"aux_vouchers_type_number", "CREATE INDEX IF NOT EXISTS aux_vouchers_type_number ON vouchers (type, number)"},
    // Every party's balance in one pass: the grouped sum reads this index alone, in party order, instead of
    // visiting a million voucher rows in random order through the party index (about 20 s cold at 1,000,000
    // vouchers, 0.5 s with it on a loaded machine).
    {"aux_vouchers_party_balance",
     "CREATE INDEX IF NOT EXISTS aux_vouchers_party_balance ON vouchers (party_id, status, type, total, amount_paid)"},
    // One party's vouchers newest first (the ageing reads each party's newest bills until its balance is
    // covered): the walk reads everything it shows from the index, in order, and no voucher row, instead of
    // every voucher of the books.
    {"aux_vouchers_party_date", "CREATE INDEX IF NOT EXISTS aux_vouchers_party_date ON vouchers "
                                "(party_id, date, id, status, type, total, amount_paid, number, doc_no)"},
    // The duplicate test of the GST return import (a sale's document number, a purchase's supplier invoice
    // number, among one party's vouchers of the type) reads the party's rows from this index alone: without it,
    // one voucher row per earlier voucher of the party, about 1.7 ms per invoice for a party with 500 vouchers
    // at 1,000,000 vouchers; 0.2 ms with it. About 3 % more file.
    {"aux_vouchers_party_documents",
     "CREATE INDEX IF NOT EXISTS aux_vouchers_party_documents ON vouchers (party_id, type, doc_no, supplier_invoice_no)"},
    // The day book over every type, newest first: its first page walks this index from the end (the id, the
    // row's key, breaks ties) instead of sorting every voucher of the books. Partial, on the day book's own
    // condition, so that only the day book uses it: as a plain index on the date it drew the stock-before-a-
    // date sums and the ledger rebuild's walk onto it.
    {"aux_vouchers_date", "CREATE INDEX IF NOT EXISTS aux_vouchers_date ON vouchers (date) WHERE type NOT IN "
                          VARNELO_ORDER_DOCUMENT_TYPES},
    // Every account's sums in one pass over this index alone (the trial balance and the balance sheet): about
    // 3 s over the table at 1,000,000 vouchers, 0.6 s over the index. It costs about 17 % more file.
    {"aux_journal_lines_account_sums",
     "CREATE INDEX IF NOT EXISTS aux_journal_lines_account_sums ON journal_lines (account_id, debit, credit, entry_id)"},
};

} // namespace

void createSupplementaryIndexes(sql::Executor &ex)
{
    for (const SupplementaryIndex &index : kSupplementaryIndexes)
        ex.execute(index.statement);
}

void ensureSupplementaryIndexes(sql::Executor &ex)
{
    for (const SupplementaryIndex &index : kSupplementaryIndexes)
        if (!ex.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                          {QString::fromLatin1(index.name)}))
            ex.execute(index.statement);
}

std::vector<std::string> supplementaryIndexNames()
{
    std::vector<std::string> names;
    for (const SupplementaryIndex &index : kSupplementaryIndexes)
        names.emplace_back(index.name);
    return names;
}
