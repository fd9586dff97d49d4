// The statement and reminder texts of the busiest party (the one with the most vouchers) on the kept generated
// books of 100,000 and 1,000,000 vouchers over 2,000 parties, beside the plainest SQL for the same rows: the
// party's vouchers of the last 365 days and its balance (statement), its unpaid sales and its balance
// (reminder). "now" is the last voucher's date, so the year is full. Each text reads the party, its rows and
// its balance with one query each, whatever the number of rows.
#include "synthetic_books.h"

#include "data/database/store/app_database.h"
#include "data/sql/column.h"
#include "services/share/party_messages_worker.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace share_text_bench {

// Four benchmarks register themselves during static initialisation, each pairing one of two texts
// with either the service's own builder or plain SQL. A run fetches the shared Books for its
// voucher count, built on first use and then kept, so copying and opening the database stay
// outside the timed loop. Both sides do their reading inside runSync on that one open database and
// return a number that depends on what was read, which keeps the compiler from dropping the work.
struct Books
{
    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first, while the directory holding its file still
    // exists.
    std::unique_ptr<AppDatabase> db;
    int64_t busiest = 0;
    int64_t busiestVouchers = 0;
    QDateTime now;

    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, dir.filePath("books.sqlite"));
        db = AppDatabase::open(dir.filePath("books.sqlite"));
        db->runSync([&](sql::Executor &ex) {
            // Vouchers without a party are left out because their NULL group could otherwise come
            // first, and the get below would throw on it. At least one voucher must have a party,
            // since the row is read unchecked.
            const auto row = ex.selectOne("SELECT party_id, COUNT(*) AS n FROM vouchers WHERE party_id IS NOT NULL "
                                          "GROUP BY party_id ORDER BY n DESC LIMIT 1");
            busiest = std::get<int64_t>(row->at(0));
            busiestVouchers = std::get<int64_t>(row->at(1));
            now = sql::fromEpochSeconds(std::get<int64_t>(ex.scalar("SELECT MAX(date) FROM vouchers")));
        });
    }
};

Books &_books(int vouchers)
{
    static std::map<int, std::unique_ptr<Books>> kept;
    // A size not seen before gets an empty pointer here, which is what marks it as still to be
    // built. The Books live on the heap, so a returned reference stays valid when another size is
    // added.
    auto &b = kept[vouchers];
    if (!b)
        b = std::make_unique<Books>(vouchers);
    return *b;
}

// A macro rather than a constant, so that the text can be joined to the neighbouring literals at
// compile time. A positive amount raises the balance: a sale of 1000 with 400 paid adds 600, and a
// later payment_in of 600 brings it back to 0.
#define PLAIN_CONTRIBUTION                                                                                            \
    "CASE v.type WHEN 'sale' THEN v.total - v.amount_paid WHEN 'purchase' THEN v.amount_paid - v.total "             \
    "WHEN 'sales_return' THEN v.amount_paid - v.total WHEN 'purchase_return' THEN v.total - v.amount_paid "           \
    "WHEN 'payment_in' THEN -v.total WHEN 'payment_out' THEN v.total WHEN 'income' THEN v.total - v.amount_paid "     \
    "WHEN 'expense' THEN v.amount_paid - v.total ELSE 0 END"

// The cancelled test sits in the join condition, not in WHERE, so a party with no matching voucher
// still yields a row; COALESCE then leaves just its opening balance.
constexpr const char *kPlainBalance = "SELECT p.opening_balance + COALESCE(SUM(" PLAIN_CONTRIBUTION "), 0) "
                                      "FROM parties p LEFT JOIN vouchers v ON v.party_id = p.id AND v.status <> "
                                      "'cancelled' WHERE p.id = ? GROUP BY p.id";
constexpr const char *kPlainPeriod = "SELECT date, type, number, doc_no, total FROM vouchers WHERE party_id = ? AND "
                                     "date >= ? AND date <= ? ORDER BY date, id";
// The 0.005 margin keeps floating-point residue from counting as a debt: 0.001 left over is
// skipped, 0.01 is listed.
constexpr const char *kPlainUnpaid = "SELECT date, doc_no, total - amount_paid, number FROM vouchers WHERE party_id = ? "
                                     "AND type = 'sale' AND status <> 'cancelled' AND total - amount_paid > 0.005 "
                                     "ORDER BY date, id";

enum class Text { statement, reminder };

double _plain(Books &b, Text text, benchmark::State &state)
{
    return b.db->runSync([&](sql::Executor &ex) {
        double sink = 0;
        size_t rows = 0;
        // Fetches each non-null column as text, so the plain side also pays for turning values
        // into strings and not just for stepping through rows.
        const auto read = [&](sql::Statement &st) {
            ++rows;
            for (int i = 0; i < st.columnCount(); ++i)
                if (!st.isNull(i))
                    sink += st.text(i).size();
        };
        // The result is dropped; the query is here so that the plain side also pays for reading
        // the party.
        ex.selectOne("SELECT * FROM parties WHERE id = ?", {b.busiest});
        if (text == Text::statement)
            ex.forEachRow(kPlainPeriod,
                          {b.busiest, sql::toEpochSeconds(b.now.addSecs(-365 * 24 * 3600)), sql::toEpochSeconds(b.now)},
                          read);
        else
            ex.forEachRow(kPlainUnpaid, {b.busiest}, read);
        const sql::SqlValue balance = ex.scalar(kPlainBalance, {b.busiest});
        // Set again on every iteration with the same count, as the books do not change between
        // runs.
        state.counters["rows"] = double(rows);
        return sink + (std::holds_alternative<double>(balance) ? std::get<double>(balance) : 0);
    });
}

double _ours(Books &b, Text text)
{
    const SettingsMap settings{{QStringLiteral("business_name"), QStringLiteral("Bench Traders")}};
    return b.db->runSync([&](sql::Executor &ex) {
        const QString t = text == Text::statement ? statementText(ex, *b.db, settings, b.busiest, b.now)
                                                  : reminderText(ex, *b.db, settings, b.busiest);
        return double(t.size());
    });
}

void BM_Text(benchmark::State &state, Text text, bool plain)
{
    Books &b = _books(int(state.range(0)));
    state.counters["busiestVouchers"] = double(b.busiestVouchers);
    for (auto _ : state)
        benchmark::DoNotOptimize(plain ? _plain(b, text, state) : _ours(b, text));
}

// Initialising this constant is what performs the registration, before main starts.
const bool kRegistered = [] {
    for (const auto &[name, text] : {std::pair{"Statement", Text::statement}, std::pair{"Reminder", Text::reminder}})
        for (bool plain : {false, true})
            benchmark::RegisterBenchmark((std::string(name) + (plain ? "/plain" : "/ours")).c_str(), BM_Text, text, plain)
                ->ArgName("vouchers")
                ->Arg(100000)
                ->Arg(1000000)
                ->Iterations(20)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace share_text_bench
