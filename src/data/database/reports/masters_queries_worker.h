#pragma once

#include "data/database/reports/masters_queries.h"

#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/units_table.h"

// The executor forms of masters_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// The parties (table order), their balances, the items (table order), the active units and the stock summary
// (by name without regard to case), one read after another.
MastersData gatherMasters(sql::Executor &ex, const AppDatabase &db, const PartyBalancesQuery &balances);
