#pragma once

#include "data/database/company/year_split_queries.h"

#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"

// The executor forms of year_split_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Reads the old book as of `splitDate`. Account balances come from the journal (income and expense closed
// into capital, see the definition); party balances and item stock come from one grouped query each.
FinancialYearCarry readFinancialYearCarry(sql::Executor &ex, const AppDatabase &db, const QDateTime &splitDate);

// Writes the carry into an empty book in one transaction, then posts its openings inside it. With
// `restartNumbering` every series and start number begins again at 1; otherwise each numbered type continues
// after its highest number before the split date.
FinancialYearSplitSummary writeFinancialYearCarry(sql::Executor &ex, AppDatabase &target,
                                                  const FinancialYearCarry &carry, bool restartNumbering);
