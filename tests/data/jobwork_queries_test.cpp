/*
 * Checks job work challans: their numbering, when returns close them, cancelling, refused input
 * and the list with its overdue mark. The fixture supplies one item and one party, and its helpers
 * create a challan, record returns against it and read it back from the database. Status is never
 * set directly here; it follows from the returns recorded or from a cancellation.
 */
#include "data/database/manufacturing/jobwork_queries_worker.h"

#include "data/database/store/app_database.h"
#include "data/tables/items_table.h"
#include "data/tables/job_work_challans_table.h"
#include "data/tables/parties_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <type_traits>

namespace jobwork_queries_test {

using testsupport::TempDatabase;

namespace {

const QDateTime kDay(QDate(2025, 6, 1), QTime(10, 30));

// Gives each test a fresh database with the item and party that challans refer to. The helpers
// each do their own sync call, so they are called from outside a run callback.
class JobWork : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            itemId = db().items().insert(ex, ItemsChanges::insert("Cloth"));
            partyId = db().parties().insert(ex, PartiesChanges::insert("Ravi Tailors"));
            return 0;
        });
    }
    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    // Makes one line per quantity, all for the same item; by default a single line of 10 with no
    // due date.
    int64_t challan(const QString &direction, std::vector<double> qtys = {10},
                    std::optional<QDateTime> due = std::nullopt, const QDateTime &date = kDay)
    {
        NewJobWorkChallan c;
        c.direction = direction;
        c.partyId = partyId;
        c.date = date;
        c.expectedReturnDate = due;
        for (double q : qtys)
            c.lines.push_back(NewJobWorkLine{itemId, q, 0, QStringLiteral("MTR"), std::nullopt});
        return run([&](sql::Executor &ex) { return createJobWorkChallan(ex, db(), c); });
    }
    // Dereferences the result unchecked, so the id must exist; a test for an unknown id has to
    // call challanDetail itself.
    JobWorkChallanDetail detail(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return challanDetail(ex, db(), id); });
    }
    // Takes the line's index and looks up its database id first, because a return is recorded
    // against the id.
    void giveBack(int64_t challanId, size_t line, double returned, double scrap)
    {
        const int64_t lineId = detail(challanId).lines.at(line).line.id;
        run([&](sql::Executor &ex) {
            recordJobWorkReturn(ex, db(), challanId, kDay, {{lineId, returned, scrap, std::nullopt}}, std::nullopt);
            return 0;
        });
    }
    QString status(int64_t id) { return detail(id).challan.status; }

    TempDatabase t;
    int64_t itemId = 0, partyId = 0;
};

// Sent and received challans are numbered separately, each from 1, and a cancelled number is not
// given out again.
TEST_F(JobWork, NumbersRunPerDirectionAndKeepCancelledOnes)
{
    const int64_t first = challan("sent");
    challan("sent");
    const int64_t third = challan("sent");
    run([&](sql::Executor &ex) { return cancelJobWorkChallan(ex, db(), kDay, third, "wrong party"); });
    const int64_t received = challan("received");
    EXPECT_EQ(detail(first).challan.number, 1);
    EXPECT_EQ(jobWorkDocNo("received", detail(received).challan.number, std::nullopt), QStringLiteral("JWI-1"));
    // Number 3 was cancelled but still counts, so the next one sent is 4.
    EXPECT_EQ(detail(challan("sent")).challan.number, 4);
    EXPECT_EQ(jobWorkDocNo("sent", 7, std::nullopt), QStringLiteral("JWO-7"));
}

// Returned and scrapped quantities are summed over the whole challan and compared with the total
// sent. A remainder of 0.00005 closes it and one of 0.0002 does not.
TEST_F(JobWork, ClosesOnTotalsWithinTolerance)
{
    struct Case
    {
        const char *name;
        std::vector<double> lines;
        // Line index, quantity returned, quantity scrapped.
        std::vector<std::tuple<size_t, double, double>> returns;
        QString status;
        // Pending on the first line alone, which may go negative: with lines of 10 and 5,
        // returning 15 on the first leaves it at -5 although the challan as a whole is settled.
        double firstPending;
    };
    const std::vector<Case> cases{
        {"8 back and 2 scrap", {10}, {{0, 8, 2}}, "closed", 0},
        {"9.9998 in all", {10}, {{0, 9.9998, 0}}, "open", 0.0002},
        {"9.99995 in all", {10}, {{0, 9.99995, 0}}, "closed", 0.00005},
        {"over-return", {10}, {{0, 12, 0}}, "closed", -2},
        {"one line makes up for another", {10, 5}, {{0, 15, 0}}, "closed", -5},
    };
    for (const Case &c : cases) {
        const int64_t id = challan("sent", c.lines);
        for (const auto &[line, back, scrap] : c.returns)
            giveBack(id, line, back, scrap);
        EXPECT_EQ(status(id), c.status) << c.name;
        // A small margin is needed because 10 - 9.9998 is not exact in floating point.
        EXPECT_NEAR(detail(id).lines[0].pendingQty, c.firstPending, 1e-9) << c.name;
    }
}

TEST_F(JobWork, AReturnOnACancelledChallanLeavesItCancelled)
{
    const int64_t id = challan("sent");
    run([&](sql::Executor &ex) { return cancelJobWorkChallan(ex, db(), kDay, id, "lost"); });
    // Returning the full 10 would close an open challan, so this is the case that could overwrite
    // the cancelled status.
    giveBack(id, 0, 10, 0);
    EXPECT_EQ(status(id), QStringLiteral("cancelled"));
    EXPECT_EQ(detail(id).challan.cancelReason, QStringLiteral("lost"));
}

TEST_F(JobWork, EmptyLinesAreRefusedWritingNothing)
{
    NewJobWorkChallan c;
    c.direction = "sent";
    c.partyId = partyId;
    c.date = kDay;
    EXPECT_THROW(run([&](sql::Executor &ex) { return createJobWorkChallan(ex, db(), c); }), std::invalid_argument);
    const int64_t id = challan("sent");
    EXPECT_THROW(run([&](sql::Executor &ex) {
                     recordJobWorkReturn(ex, db(), id, kDay, {}, std::nullopt);
                     return 0;
                 }),
                 std::invalid_argument);
    // The one row is the valid challan made above; the refused attempt left none.
    EXPECT_EQ(run([&](sql::Executor &ex) {
                  return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM job_work_challans"));
              }),
              1);
    EXPECT_FALSE(run([&](sql::Executor &ex) { return challanDetail(ex, db(), 999); }));
}

// The three sent challans share one date, so the later-created one comes first.
TEST_F(JobWork, ListIsPerDirectionNewestFirstWithOverdue)
{
    const QDateTime dueDay(QDate(2025, 6, 10), QTime(0, 0));
    const int64_t older = challan("sent", {10}, dueDay);
    const int64_t newer = challan("sent", {10});
    const int64_t closed = challan("sent", {10}, dueDay);
    giveBack(closed, 0, 10, 0);
    challan("received", {10}, dueDay);
    const auto rows = run([&](sql::Executor &ex) {
        // The last argument is the current time, here one second after the due moment.
        return jobWorkChallans(ex, db(), "sent", dueDay.addSecs(1));
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, closed);
    EXPECT_EQ(rows[1].id, newer);
    EXPECT_EQ(rows[2].id, older);
    EXPECT_FALSE(rows[0].overdue); // closed
    EXPECT_FALSE(rows[1].overdue); // undated
    EXPECT_TRUE(rows[2].overdue);  // from the start of the due day
    // At exactly the due moment a challan is not yet overdue; the time must be past it.
    EXPECT_FALSE(jobWorkOverdue("open", dueDay, dueDay));
    EXPECT_FALSE(jobWorkOverdue("cancelled", dueDay, dueDay.addDays(3)));
}

} // namespace

} // namespace jobwork_queries_test
