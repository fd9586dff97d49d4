// The account ledger over 100,000 and 1,000,000 generated vouchers, beside the plainest SQL for the same rows
// (one SUM for the opening, one SELECT of the period's lines with their entry, voucher and party): the whole
// period at once, the screen's first page, every page of the period streamed as the screen reads it (with the
// slowest page), the closing balance alone, and the year drawn as a PDF (beside about 1,000 pages of ledger made in
// memory, with names that repeat and with text that differs in every row, in Latin letters and Indian scripts). The
// account is the bank account (about 283,000 lines in the year at 1,000,000 vouchers). Two periods: FY 2025-26, the
// books' first year (nothing before it), and FY 2026-27, whose opening sums every line of the year before.
// Cold runs reopen the connection first (SQLite's page cache empty); warm runs follow the same query.
#include "bench_app.h"
#include "synthetic_books.h"

#include "data/database/accounting/ledger_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/sql/column.h"
#include "services/ledger/ledger_pdf.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ledger_bench {

struct Books
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    int64_t bankId = 0;

    explicit Books(int vouchers)
    {
        copySyntheticBooks({.vouchers = vouchers, .parties = 2000, .items = 500}, path());
        reopen();
        db->runSync([&](sql::Executor &ex) {
            bankId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'bank'"));
        });
    }
    QString path() const { return dir.filePath("books.sqlite"); }
    void reopen()
    {
        if (db)
            db->close();
        db = AppDatabase::open(path());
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

constexpr const char *kPlainOpening = "SELECT SUM(jl.debit - jl.credit) FROM journal_lines jl "
                                      "JOIN journal_entries je ON je.id = jl.entry_id "
                                      "WHERE jl.account_id = ? AND je.date < ?";
constexpr const char *kPlainLines =
    "SELECT je.date, jl.debit, jl.credit, jl.note, je.narration, je.voucher_id, v.type, v.number, p.name "
    "FROM journal_lines jl JOIN journal_entries je ON je.id = jl.entry_id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id LEFT JOIN parties p ON p.id = jl.party_id "
    "WHERE jl.account_id = ? AND je.date >= ? AND je.date < ? ORDER BY je.date, je.id, jl.id";

struct Period
{
    QDateTime from;
    QDateTime to;
};
const Period kFirstYear{QDateTime(QDate(2025, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 4, 1), QTime(0, 0))};
const Period kSecondYear{QDateTime(QDate(2026, 4, 1), QTime(0, 0)), QDateTime(QDate(2027, 4, 1), QTime(0, 0))};

double _run(Books &b, const Period &p, bool plain, benchmark::State &state)
{
    return b.db->runSync([&](sql::Executor &ex) -> double {
        if (!plain) {
            const AccountLedger l = accountLedger(ex, *b.db, b.bankId, p.from, p.to);
            state.counters["rows"] = double(l.rows.size());
            return l.closingBalance;
        }
        const int64_t from = sql::toEpochSeconds(p.from);
        double sink = 0;
        const sql::SqlValue opening = ex.scalar(kPlainOpening, {b.bankId, from});
        if (std::holds_alternative<double>(opening))
            sink += std::get<double>(opening);
        size_t rows = 0;
        ex.forEachRow(kPlainLines, {b.bankId, from, sql::toEpochSeconds(p.to)}, [&](sql::Statement &st) {
            ++rows;
            sink += double(st.int64(0)) + st.real(1) - st.real(2) + (st.isNull(5) ? 0 : double(st.int64(5)));
            for (int i : {3, 4, 6, 8})
                if (!st.isNull(i))
                    sink += st.text(i).size();
            if (!st.isNull(7))
                sink += double(st.int64(7));
        });
        state.counters["rows"] = double(rows);
        return sink;
    });
}

void BM_Cold(benchmark::State &state, Period p, bool plain)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        b.reopen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(_run(b, p, plain, state));
    }
}

void BM_Warm(benchmark::State &state, Period p, bool plain)
{
    Books &b = _books(int(state.range(0)));
    benchmark::DoNotOptimize(_run(b, p, plain, state));
    for (auto _ : state)
        benchmark::DoNotOptimize(_run(b, p, plain, state));
}

// The ledger screen's first page: the opening, 200 rows and the period's closing balance, as the screen shows
// them before the rest of the period.
void BM_FirstRows(benchmark::State &state, Period p, bool cold)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            b.reopen();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(b.db->runSync([&](sql::Executor &ex) {
            const AccountLedger l = accountLedgerPage(ex, *b.db, b.bankId, p.from, p.to, std::nullopt, 200);
            state.counters["rows"] = double(l.rows.size());
            return l.closingBalance;
        }));
    }
}

// The closing balance of the year alone (from the day totals), beside the plain sum of the lines before the
// period's end through the entries.
void BM_Closing(benchmark::State &state, Period p, bool plain)
{
    Books &b = _books(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.db->runSync([&](sql::Executor &ex) -> double {
            if (!plain)
                return accountBalanceBefore(ex, b.bankId, p.to);
            const sql::SqlValue v = ex.scalar(kPlainOpening, {b.bankId, sql::toEpochSeconds(p.to)});
            return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
        }));
}

// The screen's whole stream: the first page of 200 rows, then pages of 1,000 from each page's cursor to the
// period's end. The counter "slowest_page_ms" is the slowest single page, the figure a user waits for.
void BM_Pages(benchmark::State &state, Period p)
{
    Books &b = _books(int(state.range(0)));
    double slowest = 0;
    size_t rows = 0, pages = 0;
    for (auto _ : state) {
        slowest = 0;
        rows = pages = 0;
        std::optional<LedgerCursor> after;
        bool complete = false;
        while (!complete) {
            const auto started = std::chrono::steady_clock::now();
            const AccountLedger page = b.db->runSync([&](sql::Executor &ex) {
                return accountLedgerPage(ex, *b.db, b.bankId, p.from, p.to, after, after ? 1000 : 200);
            });
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            rows += page.rows.size();
            ++pages;
            complete = page.complete;
            after = page.next;
            if (!complete && !after)
                break;
        }
    }
    state.counters["rows"] = double(rows);
    state.counters["pages"] = double(pages);
    state.counters["slowest_page_ms"] = slowest;
}

QGuiApplication &_app()
{
    return benchApplication<QGuiApplication>("ledger_bench");
}

// A 1,000-row ledger drawn as a PDF (the bank account's first 1,000 rows of the year, every column on).
void BM_LedgerPdf1000(benchmark::State &state)
{
    _app();
    Books &b = _books(int(state.range(0)));
    AccountLedger ledger = b.db->runSync([&](sql::Executor &ex) {
        return accountLedgerPage(ex, *b.db, b.bankId, kFirstYear.from, kFirstYear.to, std::nullopt, 1000);
    });
    const LedgerLetterhead letterhead{QStringLiteral("Generated Books"), QStringLiteral("1 Market Road, Pune"),
                                      QStringLiteral("98200 00000"), QStringLiteral("27AAAAA0000A1Z2"), {}};
    const LedgerDisplayOptions options{};
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = renderLedgerPdf(letterhead, ledger, QStringLiteral("Bank"), QStringLiteral("Bank Accounts"),
                                               options, kFirstYear.from, kFirstYear.to);
        bytes = size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["rows"] = double(ledger.rows.size());
    state.counters["bytes"] = double(bytes);
}

// The year's ledger as the preview prints it: the rows the screen has streamed in, drawn as one PDF (every
// column on). Its plain counterpart is the plain reading of the same rows (Warm/PlainLedgerFirstYear).
void BM_LedgerPdfYear(benchmark::State &state)
{
    _app();
    Books &b = _books(int(state.range(0)));
    const AccountLedger ledger = b.db->runSync(
        [&](sql::Executor &ex) { return accountLedger(ex, *b.db, b.bankId, kFirstYear.from, kFirstYear.to); });
    const LedgerLetterhead letterhead{QStringLiteral("Generated Books"), QStringLiteral("1 Market Road, Pune"),
                                      QStringLiteral("98200 00000"), QStringLiteral("27AAAAA0000A1Z2"), {}};
    size_t bytes = 0;
    QByteArray last;
    for (auto _ : state) {
        const QByteArray pdf = renderLedgerPdf(letterhead, ledger, QStringLiteral("Bank"),
                                               QStringLiteral("Bank Accounts"), LedgerDisplayOptions{},
                                               kFirstYear.from, kFirstYear.to);
        bytes = size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.data());
        last = pdf;
    }
    // For looking at it: VARNELO_BENCH_PDF_DIR names a folder to keep the document in.
    if (const QString dir = qEnvironmentVariable("VARNELO_BENCH_PDF_DIR"); !dir.isEmpty()) {
        QFile file(dir + QStringLiteral("/ledger_year_%1.pdf").arg(state.range(0)));
        if (file.open(QIODevice::WriteOnly))
            file.write(last);
    }
    state.counters["rows"] = double(ledger.rows.size());
    state.counters["bytes"] = double(bytes);
}

// The particulars of about 1,000 pages of ledger. The repeated cases cycle 200 party names: plain ASCII, the same
// names in Devanagari with conjuncts and reordered vowel signs, or Latin with accented letters and the rupee sign.
// The distinct cases give every row text of its own, as narrations with bill numbers do: Devanagari, its twin in
// Latin letters of like length, and nine Indian scripts in turn.
enum class Particulars { ascii, devanagari, accented, distinctLatin, distinctDevanagari, distinctNineScripts };

struct ScriptWords
{
    std::vector<const char *> first, second, third;
    const char *bill;
};

const ScriptWords &_words(Particulars kind)
{
    static const ScriptWords ascii{{"Sharma", "Kshetrapal", "Shrivastava", "Tripathi", "Dwivedi", "Prajapati", "Mehta",
                                    "Iyer", "Banerjee", "Reddy"},
                                   {"Traders", "Stores", "Enterprises", "Agencies", "and Sons"},
                                   {"", " Pune", " Nagpur", " Kolkata"},
                                   "Bill"};
    static const ScriptWords devanagari{
        {"शर्मा", "क्षेत्रपाल", "श्रीवास्तव", "त्रिपाठी", "द्विवेदी", "प्रजापति", "मेहता", "अय्यर", "बनर्जी", "रेड्डी"},
        {"ट्रेडर्स", "स्टोर्स", "एंटरप्राइज़ेज़", "एजेंसीज़", "एंड संस"},
        {"", " पुणे", " नागपुर", " कोलकाता"},
        "बिल"};
    static const ScriptWords accented{
        {"Café Sharma", "Müller", "Señor Peña", "Zoë Iyer", "Crème Mehta", "Jürgen", "Ångström", "François", "Björk",
         "Renée"},
        {"₹ Traders", "Stores ₹", "Entreprises", "Agències", "& Söhne"},
        {"", " Pune", " Nagpür", " Kolkatá"},
        "Bill"};
    return kind == Particulars::accented ? accented
           : kind == Particulars::devanagari || kind == Particulars::distinctDevanagari ? devanagari
                                                                                        : ascii;
}

// Devanagari, Bengali, Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada and Malayalam: names, trades, places and
// the word for a bill.
const std::vector<ScriptWords> &_nineScripts()
{
    static const std::vector<ScriptWords> scripts{
        {{"शर्मा", "क्षेत्रपाल", "त्रिपाठी", "कृष्ण"}, {"ट्रेडर्स", "स्टोर्स", "एजेंसीज़"}, {"", " पुणे"}, "बिल"},
        {{"শর্মা", "ক্ষেত্রপাল", "ত্রিপাঠী", "কৃষ্ণ"}, {"ট্রেডার্স", "স্টোর্স", "এজেন্সি"}, {"", " কলকাতা"}, "বিল"},
        {{"ਸ਼ਰਮਾ", "ਕਸ਼ੱਤਰੀ", "ਤ੍ਰਿਪਾਠੀ", "ਕ੍ਰਿਸ਼ਨ"}, {"ਟ੍ਰੇਡਰਜ਼", "ਸਟੋਰਜ਼", "ਏਜੰਸੀ"}, {"", " ਅੰਮ੍ਰਿਤਸਰ"}, "ਬਿੱਲ"},
        {{"શર્મા", "ક્ષેત્રપાલ", "ત્રિપાઠી", "કૃષ્ણ"}, {"ટ્રેડર્સ", "સ્ટોર્સ", "એજન્સી"}, {"", " સુરત"}, "બિલ"},
        {{"ଶର୍ମା", "କ୍ଷେତ୍ରପାଳ", "ତ୍ରିପାଠୀ", "କୃଷ୍ଣ"}, {"ଟ୍ରେଡର୍ସ", "ଷ୍ଟୋର୍ସ", "ଏଜେନ୍ସି"}, {"", " କଟକ"}, "ବିଲ"},
        {{"சர்மா", "க்ஷேத்ரபால்", "திரிபாதி", "கிருஷ்ணா"}, {"டிரேடர்ஸ்", "ஸ்டோர்ஸ்", "ஏஜென்சி"}, {"", " சென்னை"}, "பில்"},
        {{"శర్మ", "క్షేత్రపాల్", "త్రిపాఠి", "కృష్ణ"}, {"ట్రేడర్స్", "స్టోర్స్", "ఏజెన్సీ"}, {"", " విజయవాడ"}, "బిల్లు"},
        {{"ಶರ್ಮಾ", "ಕ್ಷೇತ್ರಪಾಲ್", "ತ್ರಿಪಾಠಿ", "ಕೃಷ್ಣ"}, {"ಟ್ರೇಡರ್ಸ್", "ಸ್ಟೋರ್ಸ್", "ಏಜೆನ್ಸಿ"}, {"", " ಮೈಸೂರು"}, "ಬಿಲ್"},
        {{"ശർമ്മ", "ക്ഷേത്രപാൽ", "ത്രിപാഠി", "കൃഷ്ണ"}, {"ട്രേഡേഴ്സ്", "സ്റ്റോഴ്സ്", "ഏജൻസി"}, {"", " കൊച്ചി"}, "ബിൽ"}};
    return scripts;
}

std::vector<QString> _names(const ScriptWords &w)
{
    std::vector<QString> names;
    for (const char *a : w.first)
        for (const char *b : w.second)
            for (const char *c : w.third)
                names.push_back(QString::fromUtf8(a) + QLatin1Char(' ') + QString::fromUtf8(b) + QString::fromUtf8(c));
    return names;
}

// Row i's particulars: a repeated name, or a name with a bill number (distinct in every row).
std::vector<QString> _particulars(Particulars kind, int rows)
{
    std::vector<QString> out;
    out.reserve(size_t(rows));
    const bool distinct = kind == Particulars::distinctLatin || kind == Particulars::distinctDevanagari ||
                          kind == Particulars::distinctNineScripts;
    std::vector<std::vector<QString>> names;
    std::vector<QString> bills;
    if (kind == Particulars::distinctNineScripts) {
        for (const ScriptWords &w : _nineScripts()) {
            names.push_back(_names(w));
            bills.push_back(QString::fromUtf8(w.bill));
        }
    } else {
        names.push_back(_names(_words(kind)));
        bills.push_back(QString::fromUtf8(_words(kind).bill));
    }
    for (int i = 0; i < rows; ++i) {
        const size_t script = size_t(i) % names.size();
        const std::vector<QString> &pool = names[script];
        const QString &name = pool[size_t(i / int(names.size()) * 7) % pool.size()];
        out.push_back(distinct ? name + QLatin1Char(' ') + bills[script] + QLatin1Char(' ') + QString::number(10000 + i)
                               : name);
    }
    return out;
}

// About 1,000 pages of ledger (37,000 rows) made in memory, its particulars one of the cases above. Side by side
// they show what a script costs over the plain letters the table draws from its glyph cache, with names that repeat
// (shaped once each) and with text that differs from row to row.
void BM_LedgerPdf1000Pages(benchmark::State &state, Particulars kind)
{
    _app();
    AccountLedger ledger;
    ledger.type = AccountType::asset;
    ledger.openingBalance = 125000;
    double balance = ledger.openingBalance;
    const int rows = 37000;
    const std::vector<QString> particulars = _particulars(kind, rows);
    for (int i = 0; i < rows; ++i) {
        LedgerRow r;
        r.date = kFirstYear.from.addSecs(int64_t(i) * 850);
        r.particulars = particulars[size_t(i)];
        r.reference = QStringLiteral("Sale #%1").arg(1000 + i);
        (i % 3 ? r.debit : r.credit) = 100.0 + (i * 37 % 100000) / 4.0;
        balance += r.debit - r.credit;
        r.balance = balance;
        ledger.rows.push_back(std::move(r));
    }
    ledger.closingBalance = balance;
    const LedgerLetterhead letterhead{QStringLiteral("Generated Books"), QStringLiteral("1 Market Road, Pune"),
                                      QStringLiteral("98200 00000"), QStringLiteral("27AAAAA0000A1Z2"), {}};
    QByteArray last;
    for (auto _ : state) {
        last = renderLedgerPdf(letterhead, ledger, QStringLiteral("Bank"), QStringLiteral("Bank Accounts"),
                               LedgerDisplayOptions{}, kFirstYear.from, kFirstYear.to);
        benchmark::DoNotOptimize(last.data());
    }
    if (const QString dir = qEnvironmentVariable("VARNELO_BENCH_PDF_DIR"); !dir.isEmpty()) {
        QFile file(dir + QStringLiteral("/ledger_1000_pages_%1.pdf").arg(int(kind)));
        if (file.open(QIODevice::WriteOnly))
            file.write(last);
    }
    state.counters["rows"] = double(rows);
    state.counters["pages"] = double(last.count("/Type /Page "));
    state.counters["bytes"] = double(last.size());
}

// Both sizes of books, in milliseconds of wall time.
benchmark::internal::Benchmark *_sizes(benchmark::internal::Benchmark *b, int iterations)
{
    return b->ArgName("vouchers")->Arg(100000)->Arg(1000000)->Iterations(iterations)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}

const bool kRegistered = [] {
    for (const auto &[kind, fn] : {std::pair{"Cold", &BM_Cold}, std::pair{"Warm", &BM_Warm}})
        for (const auto &[period, p] : {std::pair{"FirstYear", kFirstYear}, std::pair{"SecondYear", kSecondYear}})
            for (bool plain : {false, true})
                _sizes(benchmark::RegisterBenchmark(
                           (std::string(kind) + "/" + (plain ? "PlainLedger" : "AccountLedger") + period).c_str(), fn,
                           p, plain),
                       3);
    for (const auto &[period, p] : {std::pair{"FirstYear", kFirstYear}, std::pair{"SecondYear", kSecondYear}}) {
        for (bool cold : {true, false})
            _sizes(benchmark::RegisterBenchmark((std::string(cold ? "Cold" : "Warm") + "/FirstRows" + period).c_str(),
                                                BM_FirstRows, p, cold),
                   5);
        for (bool plain : {false, true})
            _sizes(benchmark::RegisterBenchmark(
                       (std::string("Warm/") + (plain ? "PlainClosing" : "Closing") + period).c_str(), BM_Closing, p,
                       plain),
                   5);
        _sizes(benchmark::RegisterBenchmark((std::string("Warm/Pages") + period).c_str(), BM_Pages, p), 1);
    }
    _sizes(benchmark::RegisterBenchmark("LedgerPdfYear", BM_LedgerPdfYear), 1);
    for (const auto &[name, kind] :
         {std::pair{"ascii", Particulars::ascii}, std::pair{"devanagari", Particulars::devanagari},
          std::pair{"accented", Particulars::accented}, std::pair{"distinct_latin", Particulars::distinctLatin},
          std::pair{"distinct_devanagari", Particulars::distinctDevanagari},
          std::pair{"distinct_nine_scripts", Particulars::distinctNineScripts}})
        benchmark::RegisterBenchmark((std::string("LedgerPdf1000Pages/") + name).c_str(), BM_LedgerPdf1000Pages, kind)
            ->Iterations(3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LedgerPdf1000Rows", BM_LedgerPdf1000)
        ->ArgName("vouchers")
        ->Arg(100000)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace ledger_bench
