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
