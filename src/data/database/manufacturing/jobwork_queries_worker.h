#pragma once

#include "data/database/manufacturing/jobwork_queries.h"

#include "data/sql/watch_hub.h"
#include "data/tables/job_work_challan_lines_table.h"
#include "data/tables/job_work_challans_table.h"
#include "data/tables/parties_table.h"

// The executor forms of jobwork_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// The next number of the direction: one above the highest, cancelled challans included; 1 for the first.
int64_t nextJobWorkNumber(sql::Executor &ex, const AppDatabase &db, const QString &direction);

// Writes a challan with its lines in one transaction, its number taken inside it; returns the new id. Throws
// std::invalid_argument "A challan needs at least one line", writing nothing, when there is no line.
int64_t createJobWorkChallan(sql::Executor &ex, const AppDatabase &db, const NewJobWorkChallan &challan);

// Writes a return with its lines and refreshes the challan's status, in one transaction. Throws
// std::invalid_argument "A return needs at least one line", writing nothing, when there is no line.
void recordJobWorkReturn(sql::Executor &ex, const AppDatabase &db, int64_t challanId, const QDateTime &date,
                         const std::vector<NewJobWorkReturnLine> &lines, const std::optional<QString> &notes);

// Sets an open or closed challan "closed" when everything sent has come back (within 0.0001), else "open";
// a cancelled or missing challan is left alone.
void _refreshChallanStatus(sql::Executor &ex, const AppDatabase &db, int64_t challanId);

// The challan with its party and lines (by id), the back quantities of all lines in one grouped query; none
// when no challan has the id.
std::optional<JobWorkChallanDetail> challanDetail(sql::Executor &ex, const AppDatabase &db, int64_t challanId);

// Marks the challan cancelled at `at` with the reason; returns the rows changed.
int cancelJobWorkChallan(sql::Executor &ex, const AppDatabase &db, const QDateTime &at, int64_t challanId,
                         const QString &reason);

// The challans of a direction whose party exists, newest date first and the higher id first on one date,
// `overdue` judged at `now`.
std::vector<JobWorkChallanRow> jobWorkChallans(sql::Executor &ex, const AppDatabase &db, const QString &direction,
                                               const QDateTime &now, std::optional<int> limit = std::nullopt);

namespace jobworksql {
extern const char *const kChallanList;
} // namespace jobworksql
