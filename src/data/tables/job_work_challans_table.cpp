/*
 * Describes job_work_challans, the parent table that challan lines and returns refer to with
 * cascading deletes. The description is built the first time it is asked for and then reused by
 * the table constructor and by the record and change-set helpers. Columns without a default, such
 * as direction and number, are declared plainly and get no fallback here.
 */
#include "data/tables/job_work_challans_table.h"

using sql::OnDelete;

const sql::TableSpec<JobWorkChallan, JobWorkChallansChanges> &JobWorkChallansTable::description()
{
    static const auto spec = [] {
        using R = JobWorkChallan;
        using C = JobWorkChallansChanges;
        sql::TableSpec<R, C> t("job_work_challans", "JobWorkChallan", "JobWorkChallansChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::direction, &C::direction, "direction");
        // The party reference names no delete action, unlike the references from child tables to
        // this one, which cascade.
        t.col(&R::partyId, &C::partyId, "party_id").refersTo("parties");
        t.col(&R::number, &C::number, "number");
        t.col(&R::docNo, &C::docNo, "doc_no");
        t.col(&R::date, &C::date, "date");
        t.col(&R::purpose, &C::purpose, "purpose");
        t.col(&R::expectedReturnDate, &C::expectedReturnDate, "expected_return_date");
        // A row inserted without a status starts as "open"; the cancellation columns below carry
        // no default of their own.
        t.col(&R::status, &C::status, "status").defaultText("open");
        t.col(&R::cancelledAt, &C::cancelledAt, "cancelled_at");
        t.col(&R::cancelReason, &C::cancelReason, "cancel_reason");
        t.col(&R::notes, &C::notes, "notes");
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

JobWorkChallansTable::JobWorkChallansTable(const void *database, std::string alias)
    : sql::Table<JobWorkChallan, JobWorkChallansChanges>(description(), database, std::move(alias))
{
}

std::string JobWorkChallan::toString() const { return JobWorkChallansTable::description().recordText(*this); }
size_t JobWorkChallan::hash() const { return JobWorkChallansTable::description().recordHash(*this); }
std::string JobWorkChallansChanges::toString() const
{
    return JobWorkChallansTable::description().changesText(*this);
}
