#pragma once

#include <string>
#include <vector>

namespace sql {
class Executor;
}

// The order documents, which the day book never lists, as an SQL list. The day book's all-types condition
// (`type NOT IN` this list) is also the condition of its partial date index, aux_vouchers_date: the planner
// uses that index only for a query that states the same condition, so no other query of the vouchers by date
// changes its plan.
#define VARNELO_ORDER_DOCUMENT_TYPES "('purchase_order', 'grn', 'quotation', 'sales_order', 'delivery_challan')"

// Indexes added for speed beyond the file format's 23 `idx_` indexes, named apart from them (`aux_`). A new
// file gets them with its schema; every opening creates one that is missing, so files made by earlier
// versions and files upgraded from any schema version get them too. docs/database.md lists each one's gain.
void createSupplementaryIndexes(sql::Executor &ex);
// Creates the missing ones only, reading the catalogue first so that an opening takes no write lock when
// every index is there.
void ensureSupplementaryIndexes(sql::Executor &ex);
std::vector<std::string> supplementaryIndexNames();
