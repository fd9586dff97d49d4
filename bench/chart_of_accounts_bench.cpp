// The chart of accounts with 5,000 accounts in 500 groups: from an empty screen to the tree shown (both
// watched lists read, the rows built and the first paint), beside the two reads alone through the table
// descriptions, the same rows through raw prepared statements, and the row building alone.
#include "bench_app.h"
#include "bench_window.h"
#include "core/accounting/account_type.h"
#include "data/database/accounting/account_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "features/accounts/account_list_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace chart_of_accounts_bench {

constexpr int kAccounts = 5000;
constexpr int kGroups = 500;

QApplication &_app()
{
    return benchApplication<QApplication>("chart_of_accounts_bench");
}

// The default chart, then groups up to 500 (per type: top-level groups, each with two levels of sub-groups)
// and accounts up to 5,000, filed round the groups, every tenth one without a group.
struct Chart
{
    QTemporaryDir dir;
    BenchWindow window{dir.filePath("chart.sqlite")};
    AppDatabase *db = &window.scope.database();

    Chart()
    {
        db->runSync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, *db);
            sql::transaction(ex, [&] {
                const AccountType types[] = {AccountType::asset, AccountType::liability, AccountType::equity,
                                             AccountType::income, AccountType::expense};
                std::vector<std::pair<AccountType, int64_t>> groups;
                // Per type, the latest group of each of three levels: every third group is a top-level one,
                // the others go one or two levels under it.
                std::map<int, std::vector<int64_t>> latest;
                const int existing = int(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM account_groups")));
                for (int i = existing; i < kGroups; ++i) {
                    const AccountType type = types[i % 5];
                    auto &levels = latest[int(type)];
                    const size_t level = levels.empty() ? 0 : size_t((i / 5) % 3);
                    const std::optional<int64_t> parent =
                        level == 0 ? std::nullopt : std::optional<int64_t>(levels[std::min(level, levels.size()) - 1]);
                    const int64_t id = upsertAccountGroup(ex, *db, QStringLiteral("Group %1").arg(i), type,
                                                          std::nullopt, parent);
                    levels.resize(std::min(level, levels.size()) + 1);
                    levels.back() = id;
                    groups.emplace_back(type, id);
                }
                const int accounts = int(std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM accounts")));
                for (int i = accounts; i < kAccounts; ++i) {
                    const auto &[type, groupId] = groups[size_t(i) % groups.size()];
                    AccountsChanges c = AccountsChanges::insert(QStringLiteral("A%1").arg(i, 5, 10, QChar('0')),
                                                                    QStringLiteral("Ledger %1").arg(i),
                                                                    accountTypeName(type));
                    if (i % 10 != 0) {
                        c.groupId = std::optional<int64_t>(groupId);
                        c.groupName = std::optional<QString>(groupPath(ex, *db, groupId));
                    } else {
                        c.groupName = std::optional<QString>(QStringLiteral("Text %1").arg(i % 7));
                    }
                    c.active = i % 13 != 0;
                    db->accounts().insert(ex, c);
                }
            });
        });
    }
};

Chart &_chart()
{
    static Chart chart;
    return chart;
}

void BM_ChartScreenShows(benchmark::State &state)
{
    _app();
    Chart &chart = _chart();
    for (auto _ : state) {
        auto screen = std::make_unique<AccountListScreen>(chart.window.scope, AccountListScreen::Actions{});
        screen->resize(1366, 800);
        screen->show();
        while (!screen->isLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        state.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_ChartReadsThroughQueries(benchmark::State &state)
{
    Chart &chart = _chart();
    for (auto _ : state) {
        chart.db->runSync([&](sql::Executor &ex) {
            benchmark::DoNotOptimize(allAccounts(ex, *chart.db));
            benchmark::DoNotOptimize(allAccountGroups(ex, *chart.db));
        });
    }
}

// The plainest SQL for the same rows: every column of both tables, stepped through raw statements.
void BM_ChartReadsPlainSql(benchmark::State &state)
{
    Chart &chart = _chart();
    for (auto _ : state) {
        chart.db->runSync([&](sql::Executor &ex) {
            for (const char *text : {"SELECT * FROM accounts ORDER BY code", "SELECT * FROM account_groups ORDER BY "
                                                                              "sort_order"}) {
                sqlite3_stmt *stmt = nullptr;
                sqlite3_prepare_v2(ex.handle(), text, -1, &stmt, nullptr);
                int64_t sum = 0;
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                        sum += sqlite3_column_bytes(stmt, c);
                }
                sqlite3_finalize(stmt);
                benchmark::DoNotOptimize(sum);
            }
        });
    }
}

void BM_ChartRowsBuilt(benchmark::State &state)
{
    _app();
    Chart &chart = _chart();
    const auto accounts = chart.db->runSync([&](sql::Executor &ex) { return allAccounts(ex, *chart.db); });
    const auto groups = chart.db->runSync([&](sql::Executor &ex) { return allAccountGroups(ex, *chart.db); });
    QStandardItemModel model;
    for (auto _ : state)
        AccountListScreen::buildChartModel(model, accounts, groups);
    state.counters["accounts"] = double(accounts.size());
    state.counters["groups"] = double(groups.size());
}

BENCHMARK(BM_ChartScreenShows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ChartReadsThroughQueries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChartReadsPlainSql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChartRowsBuilt)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace chart_of_accounts_bench
