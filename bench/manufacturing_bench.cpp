// Recipes and production runs on generated books, each beside the plainest SQL for the same rows in the same run:
// - the first page (50 runs) of the production list, against one plain join of the same rows with a LIMIT;
//   also the whole list, unwindowed;
// - one production run with 5 inputs and 5 outputs (numbering, prices, voucher, lines, new purchase prices in
//   one transaction, then the posting), against plain SQL writing the same rows and the same journal entry;
// - the recipe list's estimates of 200 recipes (recipeUnitCostEstimates: one reading, each recipe costed as a
//   run of one batch), against the plainest SQL reading the same rows;
// - the material roll-up of the same 200 recipes three levels deep, one previewBomCost per recipe, against the
//   two raw queries it needs.
// The number of vouchers comes from VARNELO_BENCH_VOUCHERS (default 100,000). The kept books are copied (into
// $TMPDIR; /dev/shm keeps the disk's flush out of the write figures) and the copy gets the 200 recipes, and its
// generated production vouchers (4 in 100) three inputs and two outputs each, before measuring.
#include "synthetic_books.h"

#include "data/database/manufacturing/manufacturing_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/vouchers_table.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <memory>

namespace manufacturing_bench {

constexpr int kPage = 50;

// The same rows as the first page of the list, with nothing but a join and a LIMIT on the rows.
constexpr const char *kPlainPage =
    "SELECT v.id, v.number, v.doc_no, v.date, v.status, i.name, p.qty, p.unit_cost FROM vouchers v"
    " JOIN production_lines p ON p.voucher_id = v.id AND p.role = 'output' JOIN items i ON i.id = p.item_id"
    " WHERE v.type = 'production' ORDER BY v.date DESC, v.id DESC, p.id LIMIT ?";

int _vouchers()
{
    const char *text = std::getenv("VARNELO_BENCH_VOUCHERS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    SyntheticBooks made;
    std::vector<int64_t> recipeItems; // the first outputs of the 200 recipes
    std::vector<int64_t> recipeIds;   // the 200 recipes
    std::vector<int64_t> leaves;
    int64_t vouchers = 0;
    int64_t runs = 0;
    int64_t cash = 0, labour = 0, overheads = 0;
    int64_t plainNumber = 0;

    Books()
    {
        const QString copy = dir.filePath("books.sqlite");
        made = copySyntheticBooks({.vouchers = _vouchers(), .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        addRecipes();
        db->runSync([&](sql::Executor &ex) {
            addRuns(ex);
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
            runs = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers WHERE type = 'production'"));
            const auto id = [&](const char *key) {
                return std::get<int64_t>(
                    ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)}));
            };
            cash = id("cash");
            labour = id("direct_labour");
            overheads = id("factory_overheads");
        });
    }

    // 200 recipes through the store: 50 made from leaves, 75 from two of those and leaves, 75 from two of the
    // second level, one of the first and leaves (three levels below the top).
    void addRecipes()
    {
        const std::vector<int64_t> &items = made.itemIds;
        leaves.assign(items.begin() + 200, items.end());
        size_t leaf = 0;
        auto nextLeaf = [&] { return leaves[leaf++ % leaves.size()]; };
        auto save = [&](int64_t output, std::vector<BomItemQty> components) {
            const auto refused = saveBom(*db, std::nullopt, "Recipe " + QString::number(output), std::nullopt, true,
                                         25, 5, components, {{output, 2}})
                                     .result();
            if (refused)
                throw std::runtime_error(refused->toStdString());
            recipeItems.push_back(output);
        };
        for (size_t i = 0; i < 50; ++i)
            save(items[i], {{nextLeaf(), 1}, {nextLeaf(), 2}, {nextLeaf(), 0.5}, {nextLeaf(), 3}});
        for (size_t i = 50; i < 125; ++i)
            save(items[i], {{items[i % 50], 2}, {items[(i * 7) % 50], 1}, {nextLeaf(), 1}, {nextLeaf(), 4}});
        for (size_t i = 125; i < 200; ++i)
            save(items[i], {{items[50 + i % 75], 1}, {items[50 + (i * 3) % 75], 2}, {items[i % 50], 1},
                            {nextLeaf(), 1}, {nextLeaf(), 2}});
        for (const BomListRow &row : db->runSync([&](sql::Executor &ex) { return bomList(ex, *db); }))
            recipeIds.push_back(row.id);
    }

    // The generated books hold production vouchers (4 in 100) without lines: each gets three inputs and two
    // outputs, written plainly in one transaction.
    void addRuns(sql::Executor &ex)
    {
        std::vector<int64_t> ids;
        for (const sql::Row &row : ex.select("SELECT id FROM vouchers WHERE type = 'production' ORDER BY id"))
            ids.push_back(row.intValue("id"));
        ProductionLinesChanges inputCost, outputCost;
        inputCost.unitCost = 10.0;
        outputCost.unitCost = 7.5;
        sql::transaction(ex, [&] {
            for (size_t r = 0; r < ids.size(); ++r) {
                for (size_t k = 0; k < 3; ++k)
                    db->productionLines().insert(
                        ex, ProductionLinesChanges::insert(ids[r], leaves[(r * 3 + k) % leaves.size()], "input", 2, inputCost));
                for (size_t k = 0; k < 2; ++k)
                    db->productionLines().insert(
                        ex, ProductionLinesChanges::insert(ids[r], recipeItems[(r * 2 + k) % recipeItems.size()],
                                                             "output", 4, outputCost));
            }
        });
        plainNumber = 10000000;
    }

    NewProductionRun tenLines() const
    {
        NewProductionRun r;
        r.date = QDateTime::currentDateTime();
        for (int k = 0; k < 5; ++k) {
            r.inputs.push_back({leaves[k], 2});
            r.outputs.push_back({recipeItems[k], double(1 + k)});
        }
        r.labourCost = 120;
        r.overheadCost = 30;
        r.notes = QString("Batch");
        return r;
    }
};

Books &_books()
{
    static Books books;
    return books;
}

void _counters(benchmark::State &state, const Books &b)
{
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["runs"] = double(b.runs);
}

void BM_ProductionListFirstPage(benchmark::State &state)
{
    Books &b = _books();
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return productionVoucherList(ex, *b.db, kPage).size(); });
    _counters(state, b);
    state.counters["shown"] = double(rows);
}

void BM_PlainProductionPage(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainPage, {int64_t(2 * kPage)}).size()); });
    _counters(state, b);
}

void BM_ProductionListWhole(benchmark::State &state)
{
    Books &b = _books();
    size_t rows = 0;
    for (auto _ : state)
        rows = b.db->runSync([&](sql::Executor &ex) { return productionVoucherList(ex, *b.db).size(); });
    _counters(state, b);
    state.counters["shown"] = double(rows);
}

void BM_PlainProductionWhole(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(ex.select(kPlainPage, {int64_t(-1)}).size()); });
    _counters(state, b);
}

void BM_CreateProductionVoucher(benchmark::State &state)
{
    Books &b = _books();
    const NewProductionRun run = b.tenLines();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { benchmark::DoNotOptimize(createProductionVoucher(ex, *b.db, run)); });
    _counters(state, b);
}

// The same rows in one transaction: the number, the voucher, ten lines, five prices, the entry and its lines.
void BM_PlainProductionWrite(benchmark::State &state)
{
    Books &b = _books();
    const NewProductionRun run = b.tenLines();
    for (auto _ : state) {
        b.db->runSync([&](sql::Executor &ex) {
            ex.execute("BEGIN IMMEDIATE");
            const auto number = ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'production'");
            benchmark::DoNotOptimize(number);
            const int64_t date = sql::toEpochSeconds(run.date);
            ex.execute("INSERT INTO vouchers (type, number, date, total, subtotal, labour_cost, overhead_cost, notes)"
                       " VALUES ('production', ?, ?, 150, 150, 120, 30, 'Batch')",
                       {++b.plainNumber, date});
            const int64_t id = ex.lastInsertRowId();
            for (const BomItemQty &in : run.inputs)
                ex.execute("INSERT INTO production_lines (voucher_id, item_id, role, qty, unit_cost)"
                           " VALUES (?, ?, 'input', ?, 10)",
                           {id, in.itemId, in.qty});
            for (const BomItemQty &out : run.outputs)
                ex.execute("INSERT INTO production_lines (voucher_id, item_id, role, qty, unit_cost)"
                           " VALUES (?, ?, 'output', ?, 7.5)",
                           {id, out.itemId, out.qty});
            for (const BomItemQty &out : run.outputs)
                ex.execute("UPDATE items SET purchase_price = 7.5 WHERE id = ?", {out.itemId});
            ex.execute("INSERT INTO journal_entries (date, narration, voucher_id) VALUES (?, 'Batch', ?)", {date, id});
            const int64_t entry = ex.lastInsertRowId();
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, 120, 0)",
                       {entry, b.labour});
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, 30, 0)",
                       {entry, b.overheads});
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, 0, 150)",
                       {entry, b.cash});
            ex.execute("COMMIT");
        });
    }
    _counters(state, b);
}

void BM_RecipeEstimates(benchmark::State &state)
{
    Books &b = _books();
    size_t costed = 0;
    for (auto _ : state)
        costed = b.db->runSync([&](sql::Executor &ex) { return recipeUnitCostEstimates(ex, *b.db, b.recipeIds).size(); });
    state.counters["recipes"] = double(costed);
}

// The rows the estimates read, by the plainest SQL: each recipe's costs, components with purchase prices and
// outputs with sale prices, collected and nothing costed.
void BM_PlainRecipeEstimateRows(benchmark::State &state)
{
    Books &b = _books();
    QString ids = "[";
    for (int64_t id : b.recipeIds)
        ids += QString::number(id) + ",";
    ids.back() = ']';
    for (auto _ : state) {
        b.db->runSync([&](sql::Executor &ex) {
            benchmark::DoNotOptimize(
                ex.select("SELECT id, default_labour_cost, default_overhead_cost FROM bill_of_materials"
                          " WHERE id IN (SELECT value FROM json_each(?1))", {ids}).size());
            benchmark::DoNotOptimize(
                ex.select("SELECT l.bom_id, l.qty, i.purchase_price FROM bom_lines l JOIN items i ON i.id = l.item_id"
                          " WHERE l.bom_id IN (SELECT value FROM json_each(?1))", {ids}).size());
            benchmark::DoNotOptimize(
                ex.select("SELECT o.bom_id, o.qty, i.sale_price FROM bom_outputs o JOIN items i ON i.id = o.item_id"
                          " WHERE o.bom_id IN (SELECT value FROM json_each(?1))", {ids}).size());
        });
    }
    state.counters["recipes"] = double(b.recipeIds.size());
}

// The two reads the roll-up makes, rows collected and nothing costed.
void BM_PlainRecipeQueries(benchmark::State &state)
{
    Books &b = _books();
    QString ids = "[";
    for (int64_t id : b.made.itemIds)
        ids += QString::number(id) + ",";
    ids.back() = ']';
    for (auto _ : state) {
        b.db->runSync([&](sql::Executor &ex) {
            benchmark::DoNotOptimize(ex.select(manufacturingsql::kActiveRecipeLines, {sql::SqlValue()}).size());
            benchmark::DoNotOptimize(ex.select(manufacturingsql::kRecipePrices, {ids}).size());
        });
    }
    state.counters["recipes"] = double(b.recipeItems.size());
}

// One previewBomCost per recipe, as a list that asked row by row would.
void BM_PreviewBomCostPerRow(benchmark::State &state)
{
    Books &b = _books();
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) {
            for (int64_t id : b.recipeItems)
                benchmark::DoNotOptimize(previewBomCost(ex, *b.db, id));
        });
    state.counters["recipes"] = double(b.recipeItems.size());
}

BENCHMARK(BM_ProductionListFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainProductionPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProductionListWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainProductionWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateProductionVoucher)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainProductionWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecipeEstimates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRecipeEstimateRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRecipeQueries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewBomCostPerRow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace manufacturing_bench
