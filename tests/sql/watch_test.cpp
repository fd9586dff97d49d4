#include "data/database/store/app_database.h"
#include "data/tables/app_settings_table.h"
#include "data/tables/parties_table.h"
#include "support/temp_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using testsupport::drainWorker;
using testsupport::TempDatabase;
using testsupport::waitUntil;

namespace {

// Counts deliveries of a watched count of parties.
struct PartyCounter {
    int deliveries = 0;
    size_t last = 0;
    sql::WatchHandle handle;
    PartyCounter(AppDatabase &db, QObject *context)
    {
        handle = db.watch<size_t>(
            context, [&db](sql::Executor &ex) { return db.parties().select(ex).size(); },
            [this](const size_t &n) {
                ++deliveries;
                last = n;
            });
    }
};

} // namespace

TEST(Watch, RerunsAfterCommitOnlyAndNotAfterRollback)
{
    TempDatabase t;
    QObject context;
    PartyCounter counter(t.db(), &context);
    ASSERT_TRUE(waitUntil([&] { return counter.deliveries == 1; }));

    t.sync([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert("A")); });
    ASSERT_TRUE(waitUntil([&] { return counter.deliveries == 2; }));
    EXPECT_EQ(counter.last, 1u);

    try {
        t.sync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                t.db().parties().insert(ex, PartiesChanges::insert("B"));
                throw std::runtime_error("undo");
            });
        });
    } catch (const std::runtime_error &) {
    }
    drainWorker(t.db());
    EXPECT_EQ(counter.deliveries, 2);

    // A write to a table the query does not read re-runs nothing.
    t.sync([&](sql::Executor &ex) { t.db().appSettings().upsert(ex, AppSettingsChanges::insert("k", "v")); });
    drainWorker(t.db());
    EXPECT_EQ(counter.deliveries, 2);
}

TEST(Watch, WritesInOneTransactionNotifyOnceAndBurstsCoalesce)
{
    TempDatabase t;
    QObject context;
    PartyCounter counter(t.db(), &context);
    ASSERT_TRUE(waitUntil([&] { return counter.deliveries == 1; }));

    t.sync([&](sql::Executor &ex) {
        sql::transaction(ex, [&] {
            for (int i = 0; i < 10; ++i)
                t.db().parties().insert(ex, PartiesChanges::insert("P"));
        });
    });
    ASSERT_TRUE(waitUntil([&] { return counter.last == 10; }));
    drainWorker(t.db());
    EXPECT_EQ(counter.deliveries, 2);

    // Fifty separate commits queued back to back: the re-runs coalesce, the last result is delivered.
    t.db().run([&](sql::Executor &ex) {
        for (int i = 0; i < 50; ++i)
            t.db().parties().insert(ex, PartiesChanges::insert("Q"));
    });
    ASSERT_TRUE(waitUntil([&] { return counter.last == 60; }));
    drainWorker(t.db());
    EXPECT_LT(counter.deliveries, 50);
}

TEST(Watch, NothingAfterContextGoneCancelOrClose)
{
    TempDatabase t;
    auto context = std::make_unique<QObject>();
    PartyCounter counter(t.db(), context.get());
    ASSERT_TRUE(waitUntil([&] { return counter.deliveries == 1; }));
    context.reset();
    t.sync([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert("A")); });
    drainWorker(t.db());
    EXPECT_EQ(counter.deliveries, 1);

    QObject other;
    PartyCounter second(t.db(), &other);
    ASSERT_TRUE(waitUntil([&] { return second.deliveries == 1; }));
    second.handle.cancel();
    t.sync([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert("B")); });
    drainWorker(t.db());
    EXPECT_EQ(second.deliveries, 1);

    PartyCounter third(t.db(), &other);
    ASSERT_TRUE(waitUntil([&] { return third.deliveries == 1; }));
    t.db().run([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert("C")); });
    t.db().close();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(third.deliveries, 1);
    EXPECT_EQ(t.db().watchHub().activeCount(), 0u);
}

TEST(Watch, DeletesFollowCascadeAndSetNullRules)
{
    TempDatabase t;
    sql::WatchHub &hub = t.db().watchHub();
    hub.setPropagationRules({{"a", "b", sql::UpdateKind::remove},
                             {"b", "c", sql::UpdateKind::remove},
                             {"a", "d", sql::UpdateKind::update},
                             {"d", "e", sql::UpdateKind::remove},
                             {"c", "a", sql::UpdateKind::update}});
    EXPECT_EQ(hub.affectedTables({{"a", sql::UpdateKind::remove}}), (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(hub.affectedTables({{"a", sql::UpdateKind::update}}), (std::set<std::string>{"a"}));

    // Through real statements: a raw delete in a table with a cascading key re-runs the child's watcher.
    t.sync([](sql::Executor &ex) {
        ex.execute("CREATE TABLE a (id INTEGER PRIMARY KEY)");
        ex.execute("CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a (id) ON DELETE CASCADE)");
        ex.execute("INSERT INTO a VALUES (1)");
        ex.execute("INSERT INTO b VALUES (1, 1)");
    });
    QObject context;
    int deliveries = 0;
    int64_t last = -1;
    auto handle = t.db().watch<int64_t>(
        &context, [](sql::Executor &ex) { return std::get<int64_t>(ex.scalar("SELECT count(*) FROM b")); },
        [&](const int64_t &n) {
            ++deliveries;
            last = n;
        });
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1; }));
    t.sync([](sql::Executor &ex) { ex.execute("DELETE FROM a WHERE id = 1"); });
    ASSERT_TRUE(waitUntil([&] { return deliveries == 2; }));
    EXPECT_EQ(last, 0);
}

// A listener hears of a commit that wrote a table it counts, once for commits that come before it has heard of
// the last, nothing of a write it does not count, and of another connection's commit when the file is looked at.
TEST(Watch, ListenersHearOfCommitsOnceAndOfAnotherConnections)
{
    TempDatabase t;
    t.db().connection().setOutsideCommitPoll(0); // looked at only when asked below
    t.sync([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert("A")); });
    QObject context;
    int told = 0;
    const sql::WatchHandle listener = t.db().watchHub().listen(
        &context, [](const std::string &table) { return table == "parties"; }, [&] { ++told; });

    for (int i = 0; i < 3; ++i)
        t.sync([&](sql::Executor &ex) { t.db().parties().insert(ex, PartiesChanges::insert("P")); });
    drainWorker(t.db());
    EXPECT_EQ(told, 1);
    t.sync([&](sql::Executor &ex) { t.db().appSettings().upsert(ex, AppSettingsChanges::insert("k", "v")); });
    drainWorker(t.db());
    EXPECT_EQ(told, 1);

    const std::unique_ptr<AppDatabase> other = AppDatabase::open(t.path());
    other->runSync([&](sql::Executor &ex) { other->appSettings().upsert(ex, AppSettingsChanges::insert("o", "v")); });
    drainWorker(t.db());
    EXPECT_EQ(told, 1);
    t.db().connection().lookForOutsideCommit().waitForFinished();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, 2);
    // Nothing more was committed: a second look tells nothing.
    t.db().connection().lookForOutsideCommit().waitForFinished();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, 2);
    other->close();
}

// Another connection's commit while this one runs a long job of many statements is noticed between them, not
// only when the job ends.
TEST(Watch, AnotherConnectionsCommitIsNoticedInsideALongJob)
{
    TempDatabase t;
    t.db().connection().setOutsideCommitPoll(1);
    QObject context;
    std::atomic<bool> told = false;
    const sql::WatchHandle listener =
        t.db().watchHub().listen(&context, [](const std::string &) { return true; }, [&] { told = true; });
    // Opened (the opening's own writes told), with what it has seen of the file so far.
    t.sync([](sql::Executor &ex) { ex.scalar("SELECT 1"); });
    drainWorker(t.db());
    told = false;

    // The job reads until it is told of the commit, or gives up after 20 s.
    std::atomic<bool> started = false;
    QFuture<bool> job = t.db().run([&](sql::Executor &ex) {
        started = true;
        QElapsedTimer limit;
        limit.start();
        while (!told && limit.elapsed() < 20000)
            ex.scalar("SELECT COUNT(*) FROM parties");
        return bool(told);
    });
    ASSERT_TRUE(waitUntil([&] { return bool(started); }));
    const std::unique_ptr<AppDatabase> other = AppDatabase::open(t.path());
    other->runSync([&](sql::Executor &ex) { other->parties().insert(ex, PartiesChanges::insert("Elsewhere")); });
    ASSERT_TRUE(waitUntil([&] { return job.isFinished(); }, 30000));
    EXPECT_TRUE(job.result());
    other->close();
}

// After a commit, watched queries run again before the jobs waiting in the queue, the cheapest (by its run
// before) first: a list that reads in a moment never waits behind a long report.
TEST(Watch, RunsAfterACommitGoBeforeQueuedJobsCheapestFirst)
{
    TempDatabase t;
    sql::Connection &connection = t.db().connection();
    t.sync([](sql::Executor &ex) { ex.scalar("SELECT 1"); });
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> order;
    // The worker is inside the first job before the others are posted, so the order below is the queue's alone.
    std::promise<void> started;
    connection.post({[released, &started](sql::Executor &) {
                         started.set_value();
                         released.wait();
                     },
                     {}});
    started.get_future().wait();
    const auto job = [&](std::string name) {
        return sql::Connection::Job{[&order, name](sql::Executor &) { order.push_back(name); }, {}};
    };
    connection.post(job("queued job"));
    connection.postRefresh(job("slow list"), 900);
    connection.postRefresh(job("quick list"), 10);
    connection.postRefresh(job("middling list"), 50);
    release.set_value();
    t.sync([](sql::Executor &) {});
    EXPECT_EQ(order, (std::vector<std::string>{"quick list", "middling list", "slow list", "queued job"}));
}
