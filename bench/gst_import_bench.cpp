// GST return import on generated books, each beside the plainest work for the same rows in the same run:
// - reading a 2,000-invoice B2B workbook (written with the program's XLSX writer) and parsing its B2B sheet,
//   against the table reader alone on the same bytes;
// - importing the 2,000 invoices (per invoice: party by GSTIN, duplicate test, number and voucher in one
//   transaction, then the posting), against a plain insert of the same vouchers and journal entries in one
//   transaction. The per-invoice figure is the import's time divided by 2,000.
// The number of vouchers comes from VARNELO_BENCH_VOUCHERS (default 100,000). Each run imports new invoice
// numbers for the same 50 parties, so nothing is a duplicate: with `existing:0` new buyers (created by the first
// run), with `existing:1` the 50 parties of the books that hold a GSTIN and the most vouchers (the usual case: a
// return of the business's own customers, whose every earlier invoice the duplicate test must pass over).
#include "synthetic_books.h"

#include "core/export/xlsx_writer.h"
#include "core/import/gst/gst_return_parser.h"
#include "core/import/tables/table_reader.h"
#include "data/database/store/app_database.h"
#include "data/database/gst/gst_import_queries_worker.h"
#include "data/sql/column.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace gst_import_bench {

constexpr int kInvoices = 2000;

int _vouchers()
{
    const char *text = std::getenv("VARNELO_BENCH_VOUCHERS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 100000;
}

QString _gstin(int i)
{
    return QStringLiteral("27AAPFU%1F1ZV").arg(i, 4, 10, QLatin1Char('0'));
}

QByteArray _workbook(int run, const QStringList &gstins = {})
{
    Workbook book;
    Sheet &b2b = book.addSheet("b2b");
    b2b.add({t("GSTIN/UIN of Recipient"), t("Receiver Name"), t("Invoice Number"), t("Invoice date"),
             t("Invoice Value"), t("Place Of Supply"), t("Rate"), t("Taxable Value"), t("Cess Amount")});
    for (int i = 0; i < kInvoices; ++i)
        b2b.add({t(gstins.isEmpty() ? _gstin(i % 50) : gstins[i % gstins.size()]), t(QStringLiteral("Buyer %1").arg(i % 50)),
                 t(QStringLiteral("R%1-INV-%2").arg(run).arg(i)), t("15/03/2024"), n(1180), t("27-Maharashtra"), n(18),
                 n(1000), n(0)});
    return book.save();
}

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int64_t vouchers = 0, debtors = 0, sales = 0, cgst = 0, sgst = 0, party = 0;
    int64_t plainNumber = 60000000;
    QStringList busiestGstins; // the 50 parties with a GSTIN and the most vouchers

    Books()
    {
        const QString copy = dir.filePath("books.sqlite");
        copySyntheticBooks({.vouchers = _vouchers(), .parties = 2000, .items = 500}, copy);
        db = AppDatabase::open(copy);
        db->runSync([&](sql::Executor &ex) {
            const auto id = [&](const char *key) {
                return std::get<int64_t>(
                    ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString::fromLatin1(key)}));
            };
            debtors = id("debtors");
            sales = id("sales");
            cgst = id("output_cgst");
            sgst = id("output_sgst");
            party = std::get<int64_t>(ex.scalar("SELECT MIN(id) FROM parties"));
            vouchers = std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM vouchers"));
            ex.forEachRow("SELECT p.gstin FROM parties p JOIN vouchers v ON v.party_id = p.id "
                          "WHERE p.gstin IS NOT NULL AND length(p.gstin) = 15 GROUP BY p.id ORDER BY COUNT(*) DESC, p.id "
                          "LIMIT 50",
                          {}, [&](sql::Statement &st) { busiestGstins << st.text(0); });
        });
    }
};

Books &_books()
{
    static Books books;
    return books;
}

void BM_ParseGstWorkbook(benchmark::State &state)
{
    const QByteArray bytes = _workbook(0);
    int rows = 0;
    for (auto _ : state)
        rows = int(gstimport::parseGstReturnWorkbook(readTableBytes(bytes, "gstr1.xlsx")).rows.size());
    state.counters["rows"] = rows;
}

void BM_TableReaderAlone(benchmark::State &state)
{
    const QByteArray bytes = _workbook(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(readTableBytes(bytes, "gstr1.xlsx").size());
}

void BM_ImportGstReturn(benchmark::State &state)
{
    Books &b = _books();
    static int run = 0;
    int posted = 0;
    const QStringList gstins = state.range(0) ? b.busiestGstins : QStringList();
    for (auto _ : state) {
        state.PauseTiming();
        const auto rows = gstimport::parseGstReturnWorkbook(readTableBytes(_workbook(++run, gstins), "gstr1.xlsx")).rows;
        state.ResumeTiming();
        posted = b.db->runSync([&](sql::Executor &ex) {
            return importGstReturnRows(ex, *b.db, rows, std::nullopt, gstimport::GstReturnKind::sales).posted;
        });
    }
    state.counters["vouchers"] = double(b.vouchers);
    state.counters["posted"] = posted;
    state.counters["per_invoice_s"] =
        benchmark::Counter(double(kInvoices) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same vouchers and entries, inserted plainly in one transaction.
void BM_PlainInsertSameVouchers(benchmark::State &state)
{
    Books &b = _books();
    const int64_t date = sql::toEpochSeconds(QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    for (auto _ : state) {
        b.db->runSync([&](sql::Executor &ex) {
            ex.execute("BEGIN IMMEDIATE");
            for (int i = 0; i < kInvoices; ++i) {
                ex.execute("INSERT INTO vouchers (type, number, date, party_id, subtotal, tax_amount, total, doc_no) "
                           "VALUES ('sale', ?, ?, ?, 1000, 180, 1180, ?)",
                           {++b.plainNumber, date, b.party, QStringLiteral("PLAIN-%1").arg(b.plainNumber)});
                const int64_t voucher = ex.lastInsertRowId();
                ex.execute("INSERT INTO journal_entries (date, voucher_id) VALUES (?, ?)", {date, voucher});
                const int64_t entry = ex.lastInsertRowId();
                ex.execute("INSERT INTO journal_lines (entry_id, account_id, party_id, debit) VALUES (?, ?, ?, 1180)",
                           {entry, b.debtors, b.party});
                ex.execute("INSERT INTO journal_lines (entry_id, account_id, credit) VALUES (?, ?, 1000)", {entry, b.sales});
                ex.execute("INSERT INTO journal_lines (entry_id, account_id, credit) VALUES (?, ?, 90)", {entry, b.cgst});
                ex.execute("INSERT INTO journal_lines (entry_id, account_id, credit) VALUES (?, ?, 90)", {entry, b.sgst});
            }
            ex.execute("COMMIT");
        });
    }
    state.counters["vouchers"] = double(b.vouchers);
}

BENCHMARK(BM_ParseGstWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportGstReturn)->ArgName("existing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PlainInsertSameVouchers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace gst_import_bench
