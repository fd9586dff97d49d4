// The GST returns over 100,000 and 1,000,000 generated vouchers, warm (each query has just run on the same
// connection), each beside the fastest plain SQL found for the same rows: GSTR-1 and the input credit register
// for one month and one financial year, the sales and purchase registers of one year (what the export writes),
// and the sales and purchase registers' first page with their summaries (what the registers tab waits for). The
// registers' amounts paid come from the ageing's allocation; the plain SQL reads the stored ones. The same for the
// sales return and purchase return registers. Wall time: the work runs on the database's worker thread.
#include "synthetic_books.h"

#include "data/database/store/app_database.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/sql/column.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace gst_returns_bench {

// Times the GST report functions and hand-written SQL on the same generated databases. Before
// main, each Query value is registered under a name with two book sizes. For each size BM_Warm
// fetches the shared books, runs the query once untimed and then times the repeats, while _run
// turns the Query value into report calls or plain statements on the database's worker thread.
// Books are built on the first use of a size and then shared by the later benchmarks, so a query
// added here must only read. Every query ends in a double that merely keeps the work from being
// optimised away: a report's number and its plain partner's are not meant to agree.
struct Books
{
    // Declared before db because members are destroyed in reverse order: the database closes
    // first, and only then is the folder with its file deleted.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    // Parties and items stay at 2000 and 500 whatever the size, so between two sizes only the
    // voucher count asked for changes.
    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        // Opens the path that the line above has just filled, so the two steps can't be swapped.
        db = AppDatabase::open(dir.filePath("books.sqlite"));
    }
};

// Keeps one set of books per voucher count until the program ends. The first call for a size pays
// for generating it, so callers fetch the books before their timed loop. The reference stays valid
// when another size is added, since the map holds pointers and the books themselves don't move.
Books &_books(int vouchers)
{
    static std::map<int, std::unique_ptr<Books>> books;
    // operator[] inserts a null pointer for a size not seen before, so null means "not built yet".
    // If building throws, the entry stays null and the next call tries again.
    auto &b = books[vouchers];
    if (!b)
        b = std::make_unique<Books>(vouchers);
    return *b;
}

// The generated books begin on 1 April 2025.
const QDateTime kYearStart(QDate(2025, 4, 1), QTime(0, 0));
// The end is exclusive, as the plain statements compare with date < ?: a voucher at 23:59:59 on 31
// March 2026 counts, one at midnight on 1 April does not. These are local times, so the bound
// seconds depend on the machine's time zone.
const QDateTime kYearEnd(QDate(2026, 4, 1), QTime(0, 0));
// October lies inside the year above: 31 of its 365 days, so a month query covers about a twelfth
// of the year's range.
const QDateTime kMonthStart(QDate(2025, 10, 1), QTime(0, 0));
const QDateTime kMonthEnd(QDate(2025, 11, 1), QTime(0, 0));
// The registers allocate payments as the ageing does at this moment, after every generated voucher.
const QDateTime kNow(QDate(2030, 1, 1), QTime(0, 0));

// Runs a statement to its last row and reads every column, so the plain side also pays for
// fetching its values and not just for stepping. Text columns go through real() as well, which
// makes the sum meaningless as an amount. NULL adds 0, and a result without rows gives 0.
double _plain(sql::Executor &ex, const char *sqlText, const sql::SqlArgs &args)
{
    double sink = 0;
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        for (int i = 0; i < st.columnCount(); ++i)
            sink += st.isNull(i) ? 0 : st.real(i);
    });
    return sink;
}

// The same rows each report gives, by the fastest plain statements found for them (measured with the sqlite3
// shell on the 1,000,000-voucher books; each beat the report's earlier grouped shape): the sales grouped by
// voucher and rate with their parties (GROUP BY v.id, l.gst_rate), the HSN groups (the lines summed per item and
// rate first, then per code and unit: faster than joining the item to every line) and the document count
// (GSTR-1); the purchases grouped by voucher and rate, and the taxed expenses (input credit); the vouchers of the
// type with their lines' sums, grouped in the date index's order so no sorter runs (register); the voucher
// totals and the line totals of the register's summary.
constexpr const char *kPlainSales =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, p.name, p.gstin, p.state_code, l.gst_rate, SUM(l.taxable_value), "
    "SUM(l.cgst), SUM(l.sgst), SUM(l.igst) FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id "
    "LEFT JOIN parties p ON p.id = v.party_id WHERE v.type = 'sale' AND v.date >= ? AND v.date < ? "
    "AND v.status != 'cancelled' GROUP BY v.id, l.gst_rate";
// Summing in two steps gives the same figures because sums add up: two items with one code, unit
// and rate, taxable 100 and 50, become one row of 150. MIN(i.name) picks one name for such a
// merged row. The quantity is base_qty where the line has one, else qty. Lines without a matching
// item drop out at the inner join.
constexpr const char *kPlainHsn =
    "SELECT i.hsn_code, i.unit, s.rate, MIN(i.name), SUM(s.qty), SUM(s.taxable), SUM(s.total), SUM(s.cgst), "
    "SUM(s.sgst), SUM(s.igst) FROM (SELECT l.item_id, l.gst_rate AS rate, SUM(COALESCE(l.base_qty, l.qty)) AS qty, "
    "SUM(l.taxable_value) AS taxable, SUM(l.line_total) AS total, SUM(l.cgst) AS cgst, SUM(l.sgst) AS sgst, "
    "SUM(l.igst) AS igst FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id WHERE v.type = 'sale' "
    "AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' GROUP BY l.item_id, l.gst_rate) s "
    "JOIN items i ON i.id = s.item_id GROUP BY i.hsn_code, i.unit, s.rate";
// The one sales statement here without a status filter, since it has to count the cancelled
// vouchers too. The comparison yields 1 or 0, so ten vouchers with two cancelled give 10 and 2.
// TOTAL returns 0.0 for an empty period where SUM would return NULL.
constexpr const char *kPlainDocs = "SELECT COUNT(*), TOTAL(status = 'cancelled'), MIN(number), MAX(number) FROM vouchers "
                                   "WHERE type = 'sale' AND date >= ? AND date < ?";
// A voucher with lines at 5 and 18 percent gives two rows, each repeating the voucher's own total.
// One without lines gives none, because the lines are inner joined, while a voucher without a
// party stays, with NULL party columns.
constexpr const char *kPlainPurchases =
    "SELECT v.id, v.number, v.date, v.total, p.name, p.gstin, l.gst_rate, SUM(l.taxable_value), SUM(l.cgst), "
    "SUM(l.sgst), SUM(l.igst) FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id "
    "LEFT JOIN parties p ON p.id = v.party_id WHERE v.type = 'purchase' AND v.date >= ? AND v.date < ? "
    "AND v.status != 'cancelled' GROUP BY v.id, l.gst_rate";
// Reads no lines: the tax comes from the voucher's own tax_amount, so there is one row per voucher
// and nothing to group. The > 0 test also drops a NULL tax_amount.
constexpr const char *kPlainExpenses =
    "SELECT v.id, v.number, v.date, v.total, v.subtotal, v.tax_amount, p.name, p.gstin, p.state_code, a.name "
    "FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN accounts a ON a.id = v.account_id "
    "WHERE v.type = 'expense' AND v.tax_amount > 0 AND v.date >= ? AND v.date < ? AND v.status != 'cancelled'";
// Gives one row per voucher, whatever rates its lines have. The lines are left joined, so a
// voucher without any still appears, with NULL sums that _plain counts as 0.
constexpr const char *kPlainRegister =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, v.amount_paid, p.name, p.gstin, SUM(l.taxable_value), "
    "SUM(l.cgst), SUM(l.sgst), SUM(l.igst) FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
    "LEFT JOIN voucher_lines l ON l.voucher_id = v.id WHERE v.type = 'sale' AND v.date >= ? AND v.date < ? "
    "AND v.status != 'cancelled' GROUP BY v.date, v.id";
// Differs from kPlainRegister only in the type. Keep the columns of both in step, or the sales and
// purchase timings stop being comparable.
constexpr const char *kPlainPurchaseRegister =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, v.amount_paid, p.name, p.gstin, SUM(l.taxable_value), "
    "SUM(l.cgst), SUM(l.sgst), SUM(l.igst) FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
    "LEFT JOIN voucher_lines l ON l.voucher_id = v.id WHERE v.type = 'purchase' AND v.date >= ? AND v.date < ? "
    "AND v.status != 'cancelled' GROUP BY v.date, v.id";
// The type is bound here, so one statement serves both kinds of return. The numbered placeholders
// let the type stand first in the text while the arguments keep the order start, end, type. It
// needs a three-value list: month or year alone leaves ?3 without a value.
constexpr const char *kPlainRegisterOfType =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, v.amount_paid, p.name, p.gstin, SUM(l.taxable_value), "
    "SUM(l.cgst), SUM(l.sgst), SUM(l.igst) FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id "
    "LEFT JOIN voucher_lines l ON l.voucher_id = v.id WHERE v.type = ?3 AND v.date >= ?1 AND v.date < ?2 "
    "AND v.status != 'cancelled' GROUP BY v.date, v.id";
// The page is cut to 200 vouchers before the joins, so only their lines are read and not the whole
// year's. The inner ORDER BY decides which vouchers make the page; the outer query promises no row
// order, which doesn't matter to a sum.
constexpr const char *kPlainFirstPage =
    "WITH page AS (SELECT id, number, doc_no, date, total, amount_paid, party_id FROM vouchers WHERE type = ?3 "
    "AND date >= ?1 AND date < ?2 AND status != 'cancelled' ORDER BY date, number LIMIT 200) "
    "SELECT page.*, p.name, p.gstin, SUM(l.taxable_value), SUM(l.cgst), SUM(l.sgst), SUM(l.igst) FROM page "
    "LEFT JOIN voucher_lines l ON l.voucher_id = page.id LEFT JOIN parties p ON p.id = page.party_id "
    "GROUP BY page.id";
// Always gives one row. A voucher of 1,000 with 400 paid adds 600 to the third column.
constexpr const char *kPlainSummaryVouchers =
    "SELECT COUNT(*), TOTAL(total), TOTAL(total - amount_paid) FROM vouchers WHERE type = ?3 AND date >= ?1 "
    "AND date < ?2 AND status != 'cancelled'";
// Kept apart from the voucher totals because the join repeats a voucher for each of its lines: a
// total of 1,180 with three lines would be added up as 3,540.
constexpr const char *kPlainSummaryLines =
    "SELECT TOTAL(l.taxable_value), TOTAL(l.cgst + l.sgst + l.igst) FROM vouchers v "
    "JOIN voucher_lines l ON l.voucher_id = v.id WHERE v.type = ?3 AND v.date >= ?1 AND v.date < ?2 "
    "AND v.status != 'cancelled'";

// A new value needs a case in _run and a _register call before it is measured. The plainReturn
// values stand for sales returns; purchase returns have their own plain values at the end.
enum class Query { gstr1Month, plainGstr1Month, gstr1Year, plainGstr1Year, creditMonth, plainCreditMonth, creditYear,
                   plainCreditYear, registerYear, plainRegisterYear, purchaseRegisterYear, plainPurchaseRegisterYear,
                   registerFirstPage, plainRegisterFirstPage, purchaseFirstPage, plainPurchaseFirstPage,
                   registerSummary, plainRegisterSummary, purchaseSummary, plainPurchaseSummary, salesReturnYear,
                   purchaseReturnYear, plainReturnYear, salesReturnFirstPage, purchaseReturnFirstPage,
                   plainReturnFirstPage, salesReturnSummary, purchaseReturnSummary, plainReturnSummary,
                   plainPurchaseReturnYear, plainPurchaseReturnFirstPage, plainPurchaseReturnSummary };

// Runs one query to completion and returns its number. Report objects are created and destroyed
// inside the job, so freeing them is part of the measured time.
double _run(Books &b, Query q)
{
    using namespace gst_returns;
    // Capturing by reference works because runSync waits for the job to finish. The return type is
    // spelled out since the closing return 0 is an int and would clash with the doubles when
    // deduced.
    return b.db->runSync([&](sql::Executor &ex) -> double {
        const AppDatabase &db = *b.db;
        // Dates are bound as epoch seconds: on a machine set to UTC, 1 October 2025 becomes
        // 1759276800. All these lists are built on every run, whichever query is chosen, so both
        // sides carry the same small cost.
        const sql::SqlArgs month{sql::toEpochSeconds(kMonthStart), sql::toEpochSeconds(kMonthEnd)};
        const sql::SqlArgs year{sql::toEpochSeconds(kYearStart), sql::toEpochSeconds(kYearEnd)};
        // The type goes third to match ?3. Statements with the type written into their text take
        // the two-value lists instead.
        const sql::SqlArgs saleYear{year[0], year[1], QStringLiteral("sale")};
        const sql::SqlArgs purchaseYear{year[0], year[1], QStringLiteral("purchase")};
        const sql::SqlArgs returnYear{year[0], year[1], QStringLiteral("sales_return")};
        const sql::SqlArgs purchaseReturnYear{year[0], year[1], QStringLiteral("purchase_return")};
        const QString salesReturn = QStringLiteral("sales_return"), purchaseReturn = QStringLiteral("purchase_return");
        switch (q) {
        case Query::gstr1Month:
            return gstr1(ex, db, kMonthStart, kMonthEnd).totalTaxable();
        case Query::plainGstr1Month:
            return _plain(ex, kPlainSales, month) + _plain(ex, kPlainHsn, month) + _plain(ex, kPlainDocs, month);
        case Query::gstr1Year:
            return gstr1(ex, db, kYearStart, kYearEnd).totalTaxable();
        case Query::plainGstr1Year:
            return _plain(ex, kPlainSales, year) + _plain(ex, kPlainHsn, year) + _plain(ex, kPlainDocs, year);
        case Query::creditMonth:
            return inputCreditRegister(ex, db, kMonthStart, kMonthEnd).totalCredit();
        case Query::plainCreditMonth:
            return _plain(ex, kPlainPurchases, month) + _plain(ex, kPlainExpenses, month);
        case Query::creditYear:
            return inputCreditRegister(ex, db, kYearStart, kYearEnd).totalCredit();
        case Query::plainCreditYear:
            return _plain(ex, kPlainPurchases, year) + _plain(ex, kPlainExpenses, year);
        case Query::registerYear:
            // No page limit is passed here, so the whole year's rows are built before they are
            // counted.
            return double(salesRegister(ex, db, kYearStart, kYearEnd, QStringLiteral("sale"), kNow).size());
        case Query::plainRegisterYear:
            return _plain(ex, kPlainRegister, year);
        case Query::purchaseRegisterYear:
            return double(salesRegister(ex, db, kYearStart, kYearEnd, QStringLiteral("purchase"), kNow).size());
        case Query::plainPurchaseRegisterYear:
            return _plain(ex, kPlainPurchaseRegister, year);
        case Query::registerFirstPage:
            // The 200 has to equal the LIMIT in kPlainFirstPage; change both together or the pair
            // compares pages of different length.
            return double(salesRegister(ex, db, kYearStart, kYearEnd, QStringLiteral("sale"), kNow, 200, 0).size());
        case Query::plainRegisterFirstPage:
            return _plain(ex, kPlainFirstPage, saleYear);
        case Query::purchaseFirstPage:
            return double(salesRegister(ex, db, kYearStart, kYearEnd, QStringLiteral("purchase"), kNow, 200, 0).size());
        case Query::plainPurchaseFirstPage:
            return _plain(ex, kPlainFirstPage, purchaseYear);
        case Query::registerSummary:
            // This calls the function from gst_returns. The enumerator of the same name doesn't
            // hide it, because Query is a scoped enum.
            return registerSummary(ex, db, kYearStart, kYearEnd, QStringLiteral("sale"), kNow).total;
        case Query::plainRegisterSummary:
            return _plain(ex, kPlainSummaryVouchers, saleYear) + _plain(ex, kPlainSummaryLines, saleYear);
        case Query::purchaseSummary:
            return registerSummary(ex, db, kYearStart, kYearEnd, QStringLiteral("purchase"), kNow).total;
        case Query::plainPurchaseSummary:
            return _plain(ex, kPlainSummaryVouchers, purchaseYear) + _plain(ex, kPlainSummaryLines, purchaseYear);
        case Query::salesReturnYear:
            return double(salesRegister(ex, db, kYearStart, kYearEnd, salesReturn, kNow).size());
        case Query::purchaseReturnYear:
            return double(salesRegister(ex, db, kYearStart, kYearEnd, purchaseReturn, kNow).size());
        case Query::plainReturnYear:
            return _plain(ex, kPlainRegisterOfType, returnYear);
        case Query::salesReturnFirstPage:
            return double(salesRegister(ex, db, kYearStart, kYearEnd, salesReturn, kNow, 200, 0).size());
        case Query::purchaseReturnFirstPage:
            return double(salesRegister(ex, db, kYearStart, kYearEnd, purchaseReturn, kNow, 200, 0).size());
        case Query::plainReturnFirstPage:
            return _plain(ex, kPlainFirstPage, returnYear);
        case Query::salesReturnSummary:
            return registerSummary(ex, db, kYearStart, kYearEnd, salesReturn, kNow).total;
        case Query::purchaseReturnSummary:
            return registerSummary(ex, db, kYearStart, kYearEnd, purchaseReturn, kNow).total;
        case Query::plainReturnSummary:
            return _plain(ex, kPlainSummaryVouchers, returnYear) + _plain(ex, kPlainSummaryLines, returnYear);
        case Query::plainPurchaseReturnYear:
            return _plain(ex, kPlainRegisterOfType, purchaseReturnYear);
        case Query::plainPurchaseReturnFirstPage:
            return _plain(ex, kPlainFirstPage, purchaseReturnYear);
        case Query::plainPurchaseReturnSummary:
            return _plain(ex, kPlainSummaryVouchers, purchaseReturnYear) +
                   _plain(ex, kPlainSummaryLines, purchaseReturnYear);
        }
        // Reached only by a value outside the enum, since every enumerator returns above. Without
        // a default label, compilers can warn when a new enumerator has no case.
        return 0;
    });
}

// Building the books and the first run happen before the loop, where the library doesn't time
// them. The loop therefore starts with the database's caches already filled by the same query.
void BM_Warm(benchmark::State &state, Query q)
{
    Books &b = _books(int(state.range(0)));
    benchmark::DoNotOptimize(_run(b, q));
    for (auto _ : state)
        benchmark::DoNotOptimize(_run(b, q));
}

// Each name gets the prefix "Warm/", which a benchmark filter can match. The iteration count is
// fixed at three, so the library doesn't search for one and reports the mean of three runs. Real
// time is needed because the calling thread mostly waits, and its CPU time would leave out the
// worker's share.
void _register(const char *name, Query q)
{
    benchmark::RegisterBenchmark((std::string("Warm/") + name).c_str(), &BM_Warm, q)
        ->ArgName("vouchers")
        ->Arg(100000)
        ->Arg(1000000)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// A namespace-scope initialiser, so the registrations take place before main; the value itself
// only gives the lambda something to initialise. Benchmarks run in this order by default, each
// report just before its plain partner. The first one runs at both sizes, so it builds both sets
// of books.
const bool kRegistered = [] {
    _register("Gstr1Month", Query::gstr1Month);
    _register("PlainGstr1Month", Query::plainGstr1Month);
    _register("Gstr1Year", Query::gstr1Year);
    _register("PlainGstr1Year", Query::plainGstr1Year);
    _register("InputCreditMonth", Query::creditMonth);
    _register("PlainInputCreditMonth", Query::plainCreditMonth);
    _register("InputCreditYear", Query::creditYear);
    _register("PlainInputCreditYear", Query::plainCreditYear);
    _register("SalesRegisterYear", Query::registerYear);
    _register("PlainSalesRegisterYear", Query::plainRegisterYear);
    _register("PurchaseRegisterYear", Query::purchaseRegisterYear);
    _register("PlainPurchaseRegisterYear", Query::plainPurchaseRegisterYear);
    _register("SalesRegisterFirstPage", Query::registerFirstPage);
    _register("PlainSalesRegisterFirstPage", Query::plainRegisterFirstPage);
    _register("PurchaseRegisterFirstPage", Query::purchaseFirstPage);
    _register("PlainPurchaseRegisterFirstPage", Query::plainPurchaseFirstPage);
    _register("SalesRegisterSummary", Query::registerSummary);
    _register("PlainSalesRegisterSummary", Query::plainRegisterSummary);
    _register("PurchaseRegisterSummary", Query::purchaseSummary);
    _register("PlainPurchaseRegisterSummary", Query::plainPurchaseSummary);
    _register("SalesReturnRegisterYear", Query::salesReturnYear);
    // The plainReturn values go under the sales return names here and below.
    _register("PlainSalesReturnRegisterYear", Query::plainReturnYear);
    _register("PurchaseReturnRegisterYear", Query::purchaseReturnYear);
    _register("PlainPurchaseReturnRegisterYear", Query::plainPurchaseReturnYear);
    _register("SalesReturnRegisterFirstPage", Query::salesReturnFirstPage);
    _register("PlainSalesReturnRegisterFirstPage", Query::plainReturnFirstPage);
    _register("PurchaseReturnRegisterFirstPage", Query::purchaseReturnFirstPage);
    _register("PlainPurchaseReturnRegisterFirstPage", Query::plainPurchaseReturnFirstPage);
    _register("SalesReturnRegisterSummary", Query::salesReturnSummary);
    _register("PlainSalesReturnRegisterSummary", Query::plainReturnSummary);
    _register("PurchaseReturnRegisterSummary", Query::purchaseReturnSummary);
    _register("PlainPurchaseReturnRegisterSummary", Query::plainPurchaseReturnSummary);
    return true;
}();

} // namespace gst_returns_bench
