/*
 * Describes job_work_return_lines, where each row links a return to the challan line it settles
 * against. The constructor and the record helpers share one lazily built description, so mapping,
 * text and hash stay based on the same column list.
 */
#include "data/tables/job_work_return_lines_table.h"

using sql::OnDelete;

const sql::TableSpec<JobWorkReturnLine, JobWorkReturnLinesChanges> &JobWorkReturnLinesTable::description()
{
    static const auto spec = [] {
        using R = JobWorkReturnLine;
        using C = JobWorkReturnLinesChanges;
        sql::TableSpec<R, C> t("job_work_return_lines", "JobWorkReturnLine", "JobWorkReturnLinesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // A return line has two cascading parents, so it disappears when either its return or its
        // challan line is deleted. Deleting a whole challan reaches it by both routes, since
        // returns and challan lines cascade from the challan as well.
        t.col(&R::returnId, &C::returnId, "return_id").refersTo("job_work_returns", OnDelete::cascade);
        t.col(&R::challanLineId, &C::challanLineId, "challan_line_id")
            .refersTo("job_work_challan_lines", OnDelete::cascade);
        t.col(&R::qtyReturned, &C::qtyReturned, "qty_returned");
        // Scrap is held apart from qty_returned and defaults to 0.0, whereas the returned quantity
        // has no default.
        t.col(&R::scrapQty, &C::scrapQty, "scrap_qty").defaultReal(0.0);
        t.col(&R::notes, &C::notes, "notes");
        return t;
    }();
    return spec;
}

JobWorkReturnLinesTable::JobWorkReturnLinesTable(const void *database, std::string alias)
    : sql::Table<JobWorkReturnLine, JobWorkReturnLinesChanges>(description(), database, std::move(alias))
{
}

std::string JobWorkReturnLine::toString() const { return JobWorkReturnLinesTable::description().recordText(*this); }
size_t JobWorkReturnLine::hash() const { return JobWorkReturnLinesTable::description().recordHash(*this); }
std::string JobWorkReturnLinesChanges::toString() const
{
    return JobWorkReturnLinesTable::description().changesText(*this);
}
