/*
 * Keeps job-work challans and the returns made against them: it numbers and writes challans,
 * records returns, derives the open or closed status, cancels, and reads the detail and list. The
 * executor forms hold the logic; the forms that take an `AppDatabase` copy their arguments and run
 * the matching executor form through `db.run`. Creating a challan takes its number inside the same
 * transaction that writes it, and recording a return recomputes the status inside the transaction
 * that adds its lines. Returned and scrapped quantities are not stored on the challan but summed
 * from its return lines whenever they are needed.
 */
#include "data/database/manufacturing/jobwork_queries_worker.h"

#include "core/platform/clock.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/items_table.h"
#include "data/tables/job_work_return_lines_table.h"
#include "data/tables/job_work_returns_table.h"

#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace jobworksql {

// Columns are read by position in `jobWorkChallans`, so the order here and the indexes there must
// change together. SQLite treats a negative limit in ?2 as no limit.
const char *const kChallanList =
    "SELECT c.id, c.direction, c.doc_no, c.number, c.date, c.expected_return_date, c.status, p.name "
    "FROM job_work_challans c JOIN parties p ON p.id = c.party_id "
    "WHERE c.direction = ?1 ORDER BY c.date DESC, c.id DESC LIMIT ?2";

} // namespace jobworksql

namespace {

// Slack for sums of doubles, which may miss the exact total by a tiny fraction: three returns of
// 0.1 need not add up to exactly 0.3.
constexpr double kTolerance = 0.0001;

// Quantity back per challan line, scrap included. A line without returns yields no row, so the
// reader must take a missing id as zero.
const char *const kBackByLine =
    "SELECT r.challan_line_id, COALESCE(SUM(r.qty_returned + r.scrap_qty), 0) FROM job_work_return_lines r "
    "JOIN job_work_challan_lines l ON l.id = r.challan_line_id WHERE l.challan_id = ? GROUP BY r.challan_line_id";

// One row with two sums over the whole challan: the quantity sent, then the quantity back. Two
// separate subqueries keep a line with several returns from having its sent quantity counted once
// per return, as a single join would do. COALESCE turns the NULL sum of no rows into 0.
const char *const kTotals =
    "SELECT (SELECT COALESCE(SUM(qty), 0) FROM job_work_challan_lines WHERE challan_id = ?1), "
    "(SELECT COALESCE(SUM(r.qty_returned + r.scrap_qty), 0) FROM job_work_return_lines r "
    "JOIN job_work_challan_lines l ON l.id = r.challan_line_id WHERE l.challan_id = ?1)";

} // namespace

QString jobWorkDocNo(const QString &direction, int64_t number, const std::optional<QString> &docNo)
{
    // A document number of spaces alone counts as missing; otherwise it is returned exactly as
    // stored, untrimmed.
    if (docNo && !docNo->trimmed().isEmpty())
        return *docNo;
    return (direction == QLatin1String("sent") ? QStringLiteral("JWO-") : QStringLiteral("JWI-")) +
           QString::number(number);
}

bool jobWorkOverdue(const QString &status, const std::optional<QDateTime> &expectedReturnDate, const QDateTime &now)
{
    // The date is tested for presence before it is dereferenced. The comparison is strict, so a
    // challan expected at exactly `now` is not yet overdue.
    return status == QLatin1String("open") && expectedReturnDate && *expectedReturnDate < now;
}

int64_t nextJobWorkNumber(sql::Executor &ex, const AppDatabase &, const QString &direction)
{
    // Each direction has its own sequence, so sent challan 7 and received challan 7 can both
    // exist.
    const sql::SqlValue highest =
        ex.scalar("SELECT MAX(number) FROM job_work_challans WHERE direction = ?", {direction});
    // MAX over no rows is NULL, not an integer: this is the first challan of the direction.
    if (!std::holds_alternative<int64_t>(highest))
        return 1;
    const int64_t top = std::get<int64_t>(highest);
    // Adding one to the largest 64-bit value would overflow, which is undefined for signed
    // integers.
    if (top == std::numeric_limits<int64_t>::max())
        throw std::overflow_error("No challan number is left above " + std::to_string(top));
    // Numbering never starts below 1: a highest of 7 gives 8, while a highest of -3 is raised to 0
    // and gives 1.
    return std::max<int64_t>(top, 0) + 1;
}

int64_t createJobWorkChallan(sql::Executor &ex, const AppDatabase &db, const NewJobWorkChallan &challan)
{
    // Checked before the transaction opens, so a refused challan takes no lock and no number.
    if (challan.lines.empty())
        throw std::invalid_argument("A challan needs at least one line");
    return sql::transaction(ex, [&] {
        // Under the write lock: no other window takes this number before the challan is written.
        const int64_t number = nextJobWorkNumber(ex, db, challan.direction);
        // The optional columns travel in `rest`; the required ones are arguments of `insert`.
        JobWorkChallansChanges rest;
        rest.purpose = challan.purpose;
        rest.expectedReturnDate = challan.expectedReturnDate;
        rest.notes = challan.notes;
        const int64_t id = db.jobWorkChallans().insert(
            ex, JobWorkChallansChanges::insert(challan.direction, challan.partyId, number, challan.date, rest));
        // The header goes in first because each line stores its id. Lines are inserted in the
        // order given, and `challanDetail` shows them by id.
        for (const NewJobWorkLine &l : challan.lines) {
            JobWorkChallanLinesChanges line;
            line.unit = l.unit;
            line.rate = l.rate;
            line.description = l.description;
            db.jobWorkChallanLines().insert(ex, JobWorkChallanLinesChanges::insert(id, l.itemId, l.qty, line));
        }
        return id;
    });
}

void _refreshChallanStatus(sql::Executor &ex, const AppDatabase &db, int64_t challanId)
{
    const auto challan = db.jobWorkChallans().byId(ex, challanId);
    // Cancelled is final here: without this test a later return would turn the challan back to
    // open or closed.
    if (!challan || challan->status == QLatin1String("cancelled"))
        return;
    double sent = 0.0, back = 0.0;
    ex.forEachRow(kTotals, {challanId}, [&](sql::Statement &st) {
        sent = st.real(0);
        back = st.real(1);
    });
    JobWorkChallansChanges status;
    // With 10 sent, 9.99995 back is at least 9.9999 and closes the challan, while 9.5 leaves it
    // open. The status is derived afresh each time, so a closed challan opens again if the sums no
    // longer match.
    status.status = back >= sent - kTolerance ? QStringLiteral("closed") : QStringLiteral("open");
    db.jobWorkChallans().updateById(ex, status, challanId);
}

void recordJobWorkReturn(sql::Executor &ex, const AppDatabase &db, int64_t challanId, const QDateTime &date,
                         const std::vector<NewJobWorkReturnLine> &lines, const std::optional<QString> &notes)
{
    if (lines.empty())
        throw std::invalid_argument("A return needs at least one line");
    sql::transaction(ex, [&] {
        JobWorkReturnsChanges rest;
        rest.notes = notes;
        // The return's header is written first, as its lines need the id.
        const int64_t returnId = db.jobWorkReturns().insert(ex, JobWorkReturnsChanges::insert(challanId, date, rest));
        for (const NewJobWorkReturnLine &l : lines) {
            JobWorkReturnLinesChanges line;
            line.scrapQty = l.scrapQty;
            line.notes = l.notes;
            db.jobWorkReturnLines().insert(
                ex, JobWorkReturnLinesChanges::insert(returnId, l.challanLineId, l.qtyReturned, line));
        }
        // Must follow the inserts and stay inside the transaction: the totals then include the new
        // lines, and the return and the status are saved together or not at all.
        _refreshChallanStatus(ex, db, challanId);
    });
}

std::optional<JobWorkChallanDetail> challanDetail(sql::Executor &ex, const AppDatabase &db, int64_t challanId)
{
    const auto challan = db.jobWorkChallans().byId(ex, challanId);
    if (!challan)
        return std::nullopt;
    const std::optional<Party> party = partyById(ex, db, challan->partyId);
    // A missing challan is an ordinary empty answer, but a challan whose party is gone is an
    // error, since the detail cannot be built without one.
    if (!party)
        throw std::runtime_error("The challan's party no longer exists.");
    const std::vector<JobWorkChallanLine> lines =
        db.jobWorkChallanLines().select(ex, "WHERE \"challan_id\" = ? ORDER BY \"id\"", {challanId});
    std::unordered_map<int64_t, std::pair<QString, QString>> items;
    std::unordered_map<int64_t, double> back;
    // Both lookups are keyed by the challan, so one query each serves all lines; a challan without
    // lines needs neither.
    if (!lines.empty()) {
        ex.forEachRow("SELECT DISTINCT i.id, i.name, i.unit FROM items i JOIN job_work_challan_lines l "
                      "ON l.item_id = i.id WHERE l.challan_id = ?",
                      {challanId},
                      [&](sql::Statement &st) { items.emplace(st.int64(0), std::pair{st.text(1), st.text(2)}); });
        ex.forEachRow(kBackByLine, {challanId}, [&](sql::Statement &st) { back[st.int64(0)] = st.real(1); });
    }
    JobWorkChallanDetail detail{*challan, *party, {}};
    for (const JobWorkChallanLine &l : lines) {
        const auto item = items.find(l.itemId);
        const auto returned = back.find(l.id);
        // A line of 10 with 6 returned and 1 scrapped has 7 in `back`, leaving 3 pending. A line
        // absent from `back` is pending in full.
        detail.lines.push_back(JobWorkDetailLine{
            l, item == items.end() ? QStringLiteral("—") : item->second.first,
            item == items.end() ? l.unit : item->second.second,
            l.qty - (returned == back.end() ? 0.0 : returned->second)});
    }
    return detail;
}

// Only the challan's row changes; its lines and returns stay. The status written here is the one
// `_refreshChallanStatus` looks for before it touches a challan. The result is 0 when no challan
// has the id.
int cancelJobWorkChallan(sql::Executor &ex, const AppDatabase &db, const QDateTime &at, int64_t challanId,
                         const QString &reason)
{
    JobWorkChallansChanges row;
    row.status = QStringLiteral("cancelled");
    row.cancelledAt = std::optional<QDateTime>(at);
    row.cancelReason = std::optional<QString>(reason);
    return db.jobWorkChallans().updateById(ex, row, challanId);
}

std::vector<JobWorkChallanRow> jobWorkChallans(sql::Executor &ex, const AppDatabase &, const QString &direction,
                                               const QDateTime &now, std::optional<int> limit)
{
    std::vector<JobWorkChallanRow> rows;
    // No limit becomes -1, which SQLite reads as unlimited. A negative limit from the caller is
    // raised to 0 and so gives no rows, rather than all of them.
    const int64_t window = limit ? std::max(0, *limit) : -1;
    ex.forEachRow(jobworksql::kChallanList, {direction, window}, [&](sql::Statement &st) {
        JobWorkChallanRow row;
        row.id = st.int64(0);
        row.direction = st.text(1);
        row.number = st.int64(3);
        row.docNo = jobWorkDocNo(row.direction, row.number,
                                 st.isNull(2) ? std::nullopt : std::optional<QString>(st.text(2)));
        row.date = sql::fromEpochSeconds(st.int64(4));
        if (!st.isNull(5))
            row.expectedReturnDate = sql::fromEpochSeconds(st.int64(5));
        row.status = st.text(6);
        row.partyName = st.text(7);
        row.overdue = jobWorkOverdue(row.status, row.expectedReturnDate, now);
        rows.push_back(std::move(row));
    });
    return rows;
}

QFuture<int64_t> nextJobWorkNumber(AppDatabase &db, const QString &direction)
{
    // The direction is captured by value because the work may run after the caller has returned.
    // `db` is captured by reference and must outlive the run; the same holds for the forms below.
    return db.run([&db, direction](sql::Executor &ex) { return nextJobWorkNumber(ex, db, direction); });
}

QFuture<int64_t> createJobWorkChallan(AppDatabase &db, const NewJobWorkChallan &challan)
{
    return db.run([&db, challan](sql::Executor &ex) { return createJobWorkChallan(ex, db, challan); });
}

QFuture<void> recordJobWorkReturn(AppDatabase &db, int64_t challanId, const QDateTime &date,
                                  const std::vector<NewJobWorkReturnLine> &lines, const std::optional<QString> &notes)
{
    return db.run([&db, challanId, date, lines, notes](sql::Executor &ex) {
        recordJobWorkReturn(ex, db, challanId, date, lines, notes);
    });
}

QFuture<std::optional<JobWorkChallanDetail>> challanDetail(AppDatabase &db, int64_t challanId)
{
    return db.run([&db, challanId](sql::Executor &ex) { return challanDetail(ex, db, challanId); });
}

QFuture<int> cancelJobWorkChallan(AppDatabase &db, const Clock &clock, int64_t challanId, const QString &reason)
{
    // Read before the work is queued, so waiting behind other work does not shift the cancellation
    // time.
    const QDateTime at = clock.now();
    return db.run([&db, at, challanId, reason](sql::Executor &ex) {
        return cancelJobWorkChallan(ex, db, at, challanId, reason);
    });
}

sql::WatchHandle watchJobWorkChallans(AppDatabase &db, const Clock &clock, QObject *context, const QString &direction,
                                      std::function<void(const std::vector<JobWorkChallanRow> &)> onRows,
                                      std::function<void(std::exception_ptr)> onError, std::optional<int> limit)
{
    const AppDatabase *source = &db;
    // The rows are read on the worker; whether each is overdue is judged where they are delivered, by the
    // caller's clock at that moment.
    return db.watch<std::vector<JobWorkChallanRow>>(
        context,
        [source, direction, limit](sql::Executor &ex) {
            // The empty date-time is a placeholder: `overdue` as computed here is overwritten on
            // delivery.
            return jobWorkChallans(ex, *source, direction, QDateTime(), limit);
        },
        [&clock, onRows = std::move(onRows)](const std::vector<JobWorkChallanRow> &rows) {
            // The delivered rows are const, so the flags are set on a copy. `clock` is held by
            // reference and must live as long as the watch.
            std::vector<JobWorkChallanRow> judged = rows;
            const QDateTime now = clock.now();
            for (JobWorkChallanRow &row : judged)
                row.overdue = jobWorkOverdue(row.status, row.expectedReturnDate, now);
            onRows(judged);
        },
        std::move(onError));
}
