// Exports over 100,000 and 1,000,000 generated vouchers. The masters gathering (every party with its balance,
// every item, the active units and the stock summary) beside the plain reads of the same rows; and one
// financial year's sales register read as the registers tab's export reads it (the register's entries, with the
// amounts paid the ageing allocates, made into the workbook's rows), beside the plain read of the same rows
// alone, and that read built into a workbook and saved into an exports folder. Wall time: database work runs on
// the worker while the benchmark thread waits.
#include "synthetic_books.h"

#include "core/platform/clock.h"
#include "core/platform/share_sheet.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/reports/masters_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"
#include "services/export/export_service.h"
#include "services/export/report_workbooks.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace export_bench {

SyntheticBooksOptions _options(int vouchers)
{
    return {.vouchers = vouchers, .parties = 2000, .items = 500};
}

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    explicit Books(int vouchers)
    {
        copySyntheticBooks(_options(vouchers), dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
    }
};

Books &_books(int vouchers)
{
    static std::map<int, std::unique_ptr<Books>> books;
    auto &b = books[vouchers];
    if (!b)
        b = std::make_unique<Books>(vouchers);
    return *b;
}

// The generated books begin on 1 April 2025.
const QDateTime kYearStart(QDate(2025, 4, 1), QTime(0, 0));
const QDateTime kYearEnd(QDate(2026, 4, 1), QTime(0, 0));
// The register allocates payments as the ageing does at this moment, after every generated voucher.
const QDateTime kNow(QDate(2030, 1, 1), QTime(0, 0));

class NoShareSheet : public ShareSheet
{
public:
    Result shareFile(const QByteArray &, const QString &) override { return {}; }
    Result shareText(const QString &) override { return {}; }
    bool shareFiles(const QStringList &, const QString &) override { return true; }
};

// One year's sales as the registers list them: one row per active sale with its lines' sums, by date and number.
constexpr const char *kSalesRegister =
    "SELECT v.date, v.number, v.doc_no, COALESCE(p.name, 'Cash sale'), p.gstin, "
    "COALESCE(SUM(l.taxable_value), 0), COALESCE(SUM(l.cgst), 0), COALESCE(SUM(l.sgst), 0), "
    "COALESCE(SUM(l.igst), 0), v.total, v.amount_paid FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
    "LEFT JOIN voucher_lines l ON l.voucher_id = v.id WHERE v.type = 'sale' AND v.status = 'active' "
    "AND v.date >= ? AND v.date < ? GROUP BY v.id ORDER BY v.date, v.number";

std::vector<RegisterRow> _plainSalesRegister(sql::Executor &ex)
{
    std::vector<RegisterRow> rows;
    ex.forEachRow(kSalesRegister, {sql::toEpochSeconds(kYearStart), sql::toEpochSeconds(kYearEnd)},
                  [&](sql::Statement &st) {
                      RegisterRow row;
                      row.date = sql::fromEpochSeconds(st.int64(0));
                      row.reference = st.isNull(2) ? QStringLiteral("INV-") + QString::number(st.int64(1)) : st.text(2);
                      row.party = st.text(3);
                      if (!st.isNull(4) && !st.text(4).trimmed().isEmpty())
                          row.gstin = st.text(4).trimmed();
                      row.taxable = st.real(5);
                      row.cgst = st.real(6);
                      row.sgst = st.real(7);
                      row.igst = st.real(8);
                      row.total = st.real(9);
                      row.paid = st.real(10);
                      rows.push_back(std::move(row));
                  });
    return rows;
}

// The register's entries made into the workbook's rows, as the registers tab's export does.
std::vector<RegisterRow> _salesRegister(Books &b)
{
    const std::vector<gst_returns::RegisterEntry> entries = b.db->runSync([&b](sql::Executor &ex) {
        return gst_returns::salesRegister(ex, *b.db, kYearStart, kYearEnd, QStringLiteral("sale"), kNow);
    });
    std::vector<RegisterRow> rows;
    rows.reserve(entries.size());
    for (const gst_returns::RegisterEntry &e : entries)
        rows.push_back({e.date, e.reference, e.party, e.gstin, e.taxable, e.cgst, e.sgst, e.igst, e.total, e.paid});
    return rows;
}

void BM_SalesRegisterRead(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state)
        rows = _salesRegister(b).size();
    state.counters["rows"] = double(rows);
}

void BM_PlainSalesRegisterRead(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([](sql::Executor &ex) { return _plainSalesRegister(ex); }).size();
    state.counters["rows"] = double(rows);
}

void BM_SalesRegisterWorkbookSaved(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    QTemporaryDir documents;
    SystemClock clock;
    NoShareSheet share;
    const ExportService service(documents.path(), clock, share);
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto rows = _salesRegister(b);
        Workbook workbook = salesRegisterWorkbook(rows, QStringLiteral("Bench Traders"), kYearStart, kYearEnd,
                                                  QStringLiteral("sale"));
        const QString file = service.saveWorkbook(workbook, QStringLiteral("Sale-Register"));
        bytes = QFileInfo(file).size();
    }
    state.counters["bytes"] = double(bytes);
}

// The gathering with the balances left out, and the plain reads of the same tables.
void BM_MastersWithoutBalances(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        const MastersData data = b.db->runSync([&b](sql::Executor &ex) { return gatherMasters(ex, *b.db, {}); });
        benchmark::DoNotOptimize(data.stock.size());
    }
}

// The whole gathering with every party's balance from the one grouped query, and the same balances read one
// party at a time.
void BM_MastersWithGroupedBalances(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        const MastersData data =
            b.db->runSync([&b](sql::Executor &ex) { return gatherMasters(ex, *b.db, bookPartyBalances()); });
        benchmark::DoNotOptimize(data.balances.size());
    }
}

void BM_BalancesGrouped(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.db->runSync([&b](sql::Executor &ex) { return partyBalances(ex, *b.db).size(); }));
}

void BM_BalancesOnePartyAtATime(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        const size_t n = b.db->runSync([&b](sql::Executor &ex) {
            std::unordered_map<int64_t, double> balances;
            for (const sql::Row &row : ex.select("SELECT id FROM parties"))
                balances[row.intValue("id")] = partyBalance(ex, *b.db, row.intValue("id"));
            return balances.size();
        });
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_SalesRegisterRead)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSalesRegisterRead)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesRegisterWorkbookSaved)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MastersWithoutBalances)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MastersWithGroupedBalances)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BalancesGrouped)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BalancesOnePartyAtATime)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace export_bench
