#pragma once

#include "core/items/records.h"
#include "core/parties/records.h"
#include "data/database/items/stock_queries.h"

#include <QFuture>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// Every party's balance in one pass over the books.
using PartyBalancesQuery = std::function<std::unordered_map<int64_t, double>(sql::Executor &, const AppDatabase &)>;

// Everything the masters workbook writes: every party with its balance, every item, the stock summary and
// the active units, read afresh on each call.
struct MastersData
{
    std::vector<Party> parties;
    std::unordered_map<int64_t, double> balances; // a party without entries may be missing: its balance is 0
    std::vector<Item> items;
    std::vector<Unit> units;
    std::vector<StockSummaryRow> stock;
};

// The books' own grouped balances (`partyBalances`), for the masters export.
PartyBalancesQuery bookPartyBalances();

[[nodiscard]] QFuture<MastersData> gatherMasters(AppDatabase &db, PartyBalancesQuery balances);
