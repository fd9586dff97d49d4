#pragma once

#include "data/database/parties/picker_queries.h"

#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"

// The executor forms of picker_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// The rows the item and party pickers offer: every item, or every party, by name in plain character-code
// order (upper-case letters before lower-case), then by id.
std::vector<Item> pickerItems(sql::Executor &ex, const AppDatabase &db);
std::vector<Party> pickerParties(sql::Executor &ex, const AppDatabase &db);
