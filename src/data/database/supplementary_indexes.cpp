#include "data/database/supplementary_indexes.h"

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
    // The next number of a type (the highest stored number, read inside each saving transaction) is one step
    // down this index instead of a visit to every voucher of the type: 40 ms at 100,000 vouchers for the
    // 4,000 production runs, growing with the books.
    {"aux_vouchers_type_number", "CREATE INDEX IF NOT EXISTS aux_vouchers_type_number ON vouchers (type, number)"},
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
