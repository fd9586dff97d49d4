// The invoice form on generated books of 100,000 and 1,000,000 vouchers: one sale saved through the form's save
// function (its checks, the number, a series number, the voucher, two lines, two Split payments and the
// posting, in one transaction) beside the plainest SQL writing the same rows in one transaction; and the question
// before a purchase is saved (a purchase of the same supplier, day and total already entered) for the supplier
// with the most purchases, beside the plainest SELECT of the same row. Wall time: database work runs on the worker
// thread while the benchmark thread waits.
#include "synthetic_books.h"

#include "core/platform/clock.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/series_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/sql/column.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "services/vouchers/voucher_form_model_worker.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace invoice_form_bench {

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    SyntheticBooks made;
    int64_t cash = 0, bank = 0, sales = 0, output = 0;
    VoucherForm form;
    SettingsMap settings{{"state_code", "27"}};
    int64_t plainNumber = 9000000;
    int64_t user = 0;
    // The supplier with the most purchases, and the day and total of its last one.
    int64_t busiestSupplier = 0;
    QDate purchaseDay;
    double purchaseTotal = 0;

    explicit Books(int vouchers)
    {
        made = copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
        db->runSync([&](sql::Executor &ex) {
            const auto id = [&](const char *key) {
                return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)}));
            };
            cash = id("cash");
            bank = id("bank");
            sales = id("sales");
            output = id("output_cgst");
            user = db->users().insert(ex, UsersChanges::insert("bench", "Bench", "x"));
            const SystemClock clock;
            const QString series = upsertInvoiceSeries(ex, *db, clock, std::nullopt, "Counter", 1, "C", "sale");
            form = VoucherForm("sale", QDateTime::currentDateTime());
            form.setMoneyAccounts(moneyAccounts(ex, *db));
            form.party = invoiceform::partyById(ex, *db, made.partyIds.front());
            form.addPickedItem(*invoiceform::itemById(ex, *db, made.itemIds[0]));
            form.addPickedItem(*invoiceform::itemById(ex, *db, made.itemIds[1]));
            form.seriesId = series;
            form.notes = "Bench";
            const double total = form.compute(settings).grandTotal;
            form.choosePayMode("combo", total);
            form.comboRows = {{cash, twoDecimals(total / 2)}, {bank, twoDecimals(total - total / 2)}};
            busiestSupplier = std::get<int64_t>(ex.scalar(
                "SELECT party_id FROM vouchers WHERE type = 'purchase' AND party_id IS NOT NULL "
                "GROUP BY party_id ORDER BY COUNT(*) DESC LIMIT 1"));
            const auto last = ex.selectOne("SELECT date, total FROM vouchers WHERE party_id = ? AND type = 'purchase' "
                                           "AND status <> 'cancelled' ORDER BY id DESC LIMIT 1",
                                           {busiestSupplier});
            purchaseDay = sql::fromEpochSeconds(last->intValue("date")).date();
            purchaseTotal = last->realValue("total");
        });
    }

    // The same rows by plain statements in one transaction: the next number, the voucher, two lines, two
    // payments, one journal entry with its lines.
    int64_t plainSave(sql::Executor &ex)
    {
        return sql::transaction(ex, [&] {
            ex.scalar("SELECT MAX(number) FROM vouchers WHERE type = 'sale'");
            ex.execute("INSERT INTO vouchers (type, number, doc_no, party_id, date, subtotal, tax_amount, total, "
                       "amount_paid, status, created_at) VALUES ('sale', ?, 'C-1', ?, strftime('%s','now'), 2000, 360, "
                       "2360, 2360, 'active', strftime('%s','now'))",
                       {++plainNumber, made.partyIds.front()});
            const int64_t vid = ex.lastInsertRowId();
            for (int l = 0; l < 2; ++l)
                ex.execute("INSERT INTO voucher_lines (voucher_id, item_id, qty, rate, gst_rate, taxable_value, cgst, "
                           "sgst, line_total, unit_code, unit_factor, base_qty) VALUES (?, ?, 1, 1000, 18, 1000, 90, "
                           "90, 1180, 'PCS', 1, 1)",
                           {vid, made.itemIds[size_t(l)]});
            ex.execute("INSERT INTO voucher_payments (voucher_id, account_id, amount, sort_order) VALUES (?, ?, 1180, 0)",
                       {vid, cash});
            ex.execute("INSERT INTO voucher_payments (voucher_id, account_id, amount, sort_order) VALUES (?, ?, 1180, 1)",
                       {vid, bank});
            ex.execute("INSERT INTO journal_entries (date, voucher_id, narration, created_at) VALUES "
                       "(strftime('%s','now'), ?, 'Sale', strftime('%s','now'))",
                       {vid});
            const int64_t entry = ex.lastInsertRowId();
            const struct { int64_t account; double dr, cr; } rows[] = {
                {cash, 1180, 0}, {bank, 1180, 0}, {sales, 0, 2000}, {output, 0, 180}, {output, 0, 180}};
            for (const auto &r : rows)
                ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?, ?, ?, ?)",
                           {entry, r.account, r.dr, r.cr});
            return vid;
        });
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

void BM_SaveThroughForm(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        const SaveOutcome outcome =
            b.db->runSync([&](sql::Executor &ex) { return saveNewInvoice(ex, *b.db, b.form, b.settings, b.user); });
        if (!outcome.voucherId)
            state.SkipWithError("the save was refused");
    }
}

void BM_PlainSave(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        b.db->runSync([&](sql::Executor &ex) { return b.plainSave(ex); });
}

// The question before a purchase is saved, for the supplier with the most purchases: found (its last purchase's
// day and total) and not found (a total no purchase has).
void BM_SamePurchaseEntered(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        const bool found = b.db->runSync([&](sql::Executor &ex) {
            return samePurchaseEntered(ex, *b.db, b.busiestSupplier, b.purchaseDay, b.purchaseTotal).has_value() &&
                   !samePurchaseEntered(ex, *b.db, b.busiestSupplier, b.purchaseDay, 0.01).has_value();
        });
        if (!found)
            state.SkipWithError("the purchase was not found");
    }
}

// The plainest SQL for the same two answers: the party's purchases of the day with the total, as anyone would
// first write it.
void BM_PlainSamePurchase(benchmark::State &state)
{
    Books &b = _books(int(state.range(0)));
    const int64_t from = sql::toEpochSeconds(b.purchaseDay.startOfDay());
    const int64_t to = sql::toEpochSeconds(b.purchaseDay.addDays(1).startOfDay());
    for (auto _ : state) {
        const bool found = b.db->runSync([&](sql::Executor &ex) {
            const auto one = [&](double total) {
                return ex.selectOne("SELECT * FROM vouchers WHERE type = 'purchase' AND party_id = ? AND date >= ? "
                                    "AND date < ? AND status <> 'cancelled' AND ABS(total - ?) < 0.005 LIMIT 1",
                                    {b.busiestSupplier, from, to, total})
                    .has_value();
            };
            return one(b.purchaseTotal) && !one(0.01);
        });
        if (!found)
            state.SkipWithError("the purchase was not found");
    }
}

#define FORM_BENCH(fn)                                                                                                 \
    BENCHMARK(fn)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)

FORM_BENCH(BM_SaveThroughForm);
FORM_BENCH(BM_PlainSave);
BENCHMARK(BM_SamePurchaseEntered)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSamePurchase)->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace invoice_form_bench
