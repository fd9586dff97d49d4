// The invoice form's item search sheet over 10,000 items: from the press of "Add Item" to its first rows,
// against reading the same rows with the plainest SQL. Wall time, offscreen.
#include "bench_app.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/sql/executor.h"
#include "data/tables/items_table.h"
#include "features/common/search_sheet.h"
#include "services/vouchers/voucher_form_model_worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace invoice_sheet_bench {

QApplication &_app()
{
    return benchApplication<QApplication>("invoice_sheet_bench");
}

AppDatabase &_items()
{
    static QTemporaryDir dir;
    static std::unique_ptr<AppDatabase> db;
    if (!db) {
        db = AppDatabase::open(dir.filePath("items.sqlite"));
        db->runSync([&](sql::Executor &ex) {
            sql::transaction(ex, [&] {
                for (int i = 0; i < 10000; ++i) {
                    ItemsChanges item =
                        ItemsChanges::insert(QStringLiteral("Item %1").arg((i * 7919) % 10000, 5, 10, QLatin1Char('0')));
                    item.code = std::optional<QString>(QStringLiteral("C%1").arg(i));
                    item.salePrice = 10.0 + i;
                    item.gstRate = 18.0;
                    db->items().insert(ex, item);
                }
            });
        });
    }
    return *db;
}

// From the press of "Add Item" to the sheet's first rows painted: every item read by name, the sheet's
// entries built, the sheet shown and its list laid out and painted once.
void BM_ItemSheetFirstRows(benchmark::State &state)
{
    _app();
    AppDatabase *db = &_items();
    QWidget host;
    host.resize(1000, 800);
    host.show();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<Item> items = db->runSync([&](sql::Executor &ex) { return invoiceform::itemsByName(ex, *db); });
        SearchSheetOptions options;
        options.hint = "Select item";
        options.newNoun = QString("item");
        for (const Item &item : items) {
            options.labels << item.name;
            options.searchTexts << item.code.value_or(QString());
        }
        auto shared = std::make_shared<const std::vector<Item>>(items);
        options.subtitleOf = [shared](int entry) { return itemPickerSubtitle(shared->at(size_t(entry)), true); };
        auto *sheet = new SearchSheet(options, &host);
        sheet->show();
        sheet->findChild<QListView *>("searchList")->grab();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["rows"] = sheet->model()->rowCount();
        delete sheet;
    }
}

// The same rows read by the plainest statement, for comparison.
void BM_PlainItemRead(benchmark::State &state)
{
    AppDatabase &db = _items();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto rows = db.runSync([](sql::Executor &ex) { return ex.select("SELECT * FROM items ORDER BY name"); });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(rows.size());
    }
}

BENCHMARK(BM_ItemSheetFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainItemRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace invoice_sheet_bench
