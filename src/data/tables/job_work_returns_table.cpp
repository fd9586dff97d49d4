/*
 * Describes job_work_returns, the header rows that sit between a challan and its return lines. The
 * first use of description() creates the mapping, and later calls from the constructor, toString()
 * and hash() get a reference to the same object.
 */
#include "data/tables/job_work_returns_table.h"

using sql::OnDelete;

const sql::TableSpec<JobWorkReturn, JobWorkReturnsChanges> &JobWorkReturnsTable::description()
{
    static const auto spec = [] {
        using R = JobWorkReturn;
        using C = JobWorkReturnsChanges;
        sql::TableSpec<R, C> t("job_work_returns", "JobWorkReturn", "JobWorkReturnsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // The cascade continues one level down: removing a challan removes its returns, and
        // job_work_return_lines in turn cascades from return_id.
        t.col(&R::challanId, &C::challanId, "challan_id").refersTo("job_work_challans", OnDelete::cascade);
        t.col(&R::date, &C::date, "date");
        t.col(&R::notes, &C::notes, "notes");
        // Only the creation time is filled in by default; the business date above it has none.
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

JobWorkReturnsTable::JobWorkReturnsTable(const void *database, std::string alias)
    : sql::Table<JobWorkReturn, JobWorkReturnsChanges>(description(), database, std::move(alias))
{
}

std::string JobWorkReturn::toString() const { return JobWorkReturnsTable::description().recordText(*this); }
size_t JobWorkReturn::hash() const { return JobWorkReturnsTable::description().recordHash(*this); }
std::string JobWorkReturnsChanges::toString() const
{
    return JobWorkReturnsTable::description().changesText(*this);
}
