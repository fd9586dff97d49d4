#pragma once

#include "data/database/vouchers/daybook_queries.h"

#include "data/sql/watch_hub.h"
#include "data/tables/vouchers_table.h"

// The executor forms of daybook_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Up to `limit` rows from `start` (that row included; the top when none) towards older ones.
DaybookWindow daybookWindow(sql::Executor &ex, const AppDatabase &db, const DaybookFilter &filter,
                            const std::optional<DaybookKey> &start, int limit);
std::vector<DaybookRow> daybookRows(sql::Executor &ex, const AppDatabase &db, const DaybookFilter &filter,
                                    const std::optional<DaybookKey> &start, int limit);
// The key of the row `count` rows above `key` (newer); none when fewer than `count` rows lie above it, so a
// window moved up by that much starts at the top. A short search looks at no more than kShortSearchReadsPerRow
// vouchers per row: when it stops there, the key of the last voucher it looked at.
std::optional<DaybookKey> daybookKeyAbove(sql::Executor &ex, const AppDatabase &db, const DaybookFilter &filter,
                                          const DaybookKey &key, int count);
