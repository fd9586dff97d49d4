#pragma once

#include "data/database/items/stock_queries.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/units_table.h"

#include <QFuture>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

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

// Every party's balance in one pass over the books.
using PartyBalancesQuery = std::function<std::unordered_map<int64_t, double>(sql::Executor &, const AppDatabase &)>;

// The books' own grouped balances (`partyBalances`), for the masters export.
PartyBalancesQuery bookPartyBalances();

// The parties (table order), their balances, the items (table order), the active units and the stock summary
// (by name without regard to case), one read after another.
MastersData gatherMasters(sql::Executor &ex, const AppDatabase &db, const PartyBalancesQuery &balances);

[[nodiscard]] QFuture<MastersData> gatherMasters(AppDatabase &db, PartyBalancesQuery balances);
