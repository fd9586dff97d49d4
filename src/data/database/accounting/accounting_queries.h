#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

// The journal writer's records: what owns an entry and what it refuses. The operations on accounts' system keys,
// the chart and the journal writer itself are the worker's (accounting_queries_worker.h).

// System key to account id, as the journal writer resolves keyed postings.
using SystemAccountMap = QHash<QString, int64_t>;

// The owner of a journal entry: a voucher, a party's opening balance or an account's opening balance.
// An entry with none of the three is a manual journal or transfer, which posting never touches.
struct EntryLinks
{
    std::optional<int64_t> voucherId{};
    std::optional<int64_t> partyOpeningFor{};
    std::optional<int64_t> accountOpeningFor{};
};

// An entry the journal writer refuses: a line without an account, or debits that differ from credits.
// Nothing of the entry is written.
class JournalEntryError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};
