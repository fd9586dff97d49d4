/*
 * Describes job_work_challan_lines and ties each column to a member of the line record and of its
 * change set. One description, created on first request, serves table construction as well as text
 * and hashing. Lines hang off a challan and also point at an item, with different delete rules for
 * the two.
 */
#include "data/tables/job_work_challan_lines_table.h"

using sql::OnDelete;

const sql::TableSpec<JobWorkChallanLine, JobWorkChallanLinesChanges> &JobWorkChallanLinesTable::description()
{
    static const auto spec = [] {
        using R = JobWorkChallanLine;
        using C = JobWorkChallanLinesChanges;
        sql::TableSpec<R, C> t("job_work_challan_lines", "JobWorkChallanLine", "JobWorkChallanLinesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Cascade makes a line live no longer than its challan: deleting the challan row removes
        // its lines too.
        t.col(&R::challanId, &C::challanId, "challan_id").refersTo("job_work_challans", OnDelete::cascade);
        // No delete action is named for the item, so the default of refersTo applies; the cascade
        // above does not extend to this reference.
        t.col(&R::itemId, &C::itemId, "item_id").refersTo("items");
        t.col(&R::description, &C::description, "description");
        t.col(&R::qty, &C::qty, "qty");
        t.col(&R::unit, &C::unit, "unit").defaultText("PCS");
        t.col(&R::rate, &C::rate, "rate").defaultReal(0.0);
        return t;
    }();
    return spec;
}

JobWorkChallanLinesTable::JobWorkChallanLinesTable(const void *database, std::string alias)
    : sql::Table<JobWorkChallanLine, JobWorkChallanLinesChanges>(description(), database, std::move(alias))
{
}

std::string JobWorkChallanLine::toString() const { return JobWorkChallanLinesTable::description().recordText(*this); }
size_t JobWorkChallanLine::hash() const { return JobWorkChallanLinesTable::description().recordHash(*this); }
std::string JobWorkChallanLinesChanges::toString() const
{
    return JobWorkChallanLinesTable::description().changesText(*this);
}
