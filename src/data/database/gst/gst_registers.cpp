#include "data/database/gst/gst_returns_worker.h"

#include "core/accounting/paise.h"
#include "core/gst/gst_engine.h"
#include "core/invoice/numbering.h"
#include "core/vouchers/amount_paid.h"
#include "data/database/gst/gst_return_reads.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/local_times.h"
#include "data/database/store/settings_queries_worker.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// The input credit register and the voucher registers of the GST returns.
namespace gst_returns {

namespace {

// The purchases of the window with their lines (line-less ones have nothing to claim).
// A purchase without lines whose figures are on the voucher alone (an imported return) comes once, with
// null line columns.
constexpr const char *kPurchasePassSql =
    "SELECT v.id, v.number, v.date, v.total, v.party_id, p.name, p.gstin, l.gst_rate, l.taxable_value, l.cgst, "
    "l.sgst, l.igst, l.id, v.subtotal, v.tax_amount, p.state_code FROM vouchers v "
    "LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.type = 'purchase' AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "ORDER BY v.date, v.id, l.id";

constexpr const char *kExpenseRowsSql =
    "SELECT v.id, v.number, v.date, v.total, v.subtotal, v.tax_amount, p.name, p.gstin, a.name, v.party_id, "
    "p.state_code "
    "FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN accounts a ON a.id = v.account_id "
    "WHERE v.type = 'expense' AND v.tax_amount > 0 AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "ORDER BY v.date, v.number";

// One page of a register: the vouchers first (by the type and date index), then their lines' sums.
constexpr const char *kRegisterPageSql =
    "WITH page AS (SELECT id, number, doc_no, date, total, amount_paid, party_id, subtotal, tax_amount FROM vouchers "
    "WHERE type = ? AND date >= ? AND date < ? AND status != 'cancelled' ORDER BY date, number, id LIMIT ? OFFSET ?) "
    "SELECT page.id, page.number, page.doc_no, page.date, page.total, page.amount_paid, page.party_id, p.name, "
    "p.gstin, COALESCE(SUM(l.taxable_value), 0), COALESCE(SUM(l.cgst), 0), COALESCE(SUM(l.sgst), 0), "
    "COALESCE(SUM(l.igst), 0), COUNT(l.id), page.subtotal, page.tax_amount, p.state_code "
    "FROM page LEFT JOIN voucher_lines l ON l.voucher_id = page.id LEFT JOIN parties p ON p.id = page.party_id "
    "GROUP BY page.id ORDER BY page.date, page.number, page.id";
// The whole register: the vouchers in the order the type and date index gives (date, id), each with its lines in
// their own order, summed in C++ as they come (a voucher without lines comes once, with null line columns):
// no aggregate per voucher, whose working memory SQLite takes under a lock the parts read at once would share;
// vouchers of one date are put in number order afterwards.
constexpr const char *kRegisterPassSql =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, v.amount_paid, v.party_id, p.name, p.gstin, "
    "l.taxable_value, l.cgst, l.sgst, l.igst, l.id, v.subtotal, v.tax_amount, p.state_code "
    "FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.type = ? AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "ORDER BY v.date, v.id";

// The vouchers of a window without lines whose figures are on the voucher alone, for the register's totals.
constexpr const char *kHeaderOnlySql =
    "SELECT v.subtotal, v.tax_amount, v.party_id, p.gstin, p.state_code FROM vouchers v "
    "LEFT JOIN parties p ON p.id = v.party_id "
    "WHERE v.type = ?1 AND v.date >= ?2 AND v.date < ?3 AND v.status != 'cancelled' "
    "AND (v.subtotal != 0 OR v.tax_amount != 0) "
    "AND NOT EXISTS (SELECT 1 FROM voucher_lines l WHERE l.voucher_id = v.id)";

// The register's totals: one pass over the vouchers and one over their lines. The sums are rounded to the paisa
// once summed: summing whole paise in SQL (ROUND per row) cost the summary 8 % more work for figures the tab
// shows to the paisa anyway.
constexpr const char *kRegisterSummarySql =
    "SELECT a.n, a.total, a.unpaid, s.taxable, s.tax FROM "
    "(SELECT COUNT(*) AS n, TOTAL(total) AS total, TOTAL(total - amount_paid) AS unpaid FROM vouchers "
    "WHERE type = ?1 AND date >= ?2 AND date < ?3 AND status != 'cancelled') a, "
    "(SELECT TOTAL(l.taxable_value) AS taxable, TOTAL(l.cgst + l.sgst + l.igst) AS tax "
    "FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.type = ?1 AND v.date >= ?2 AND v.date < ?3 AND v.status != 'cancelled') s";

// What the bills of a window dated at or after `now` (?2 the later of the window's start and now) still carry of
// their own: the ageing reads no bill before its date.
constexpr const char *kLaterBillsUnpaidSql =
    "SELECT TOTAL(total - amount_paid) FROM vouchers WHERE type = ?1 AND date >= ?2 AND date < ?3 "
    "AND status != 'cancelled' AND party_id IS NOT NULL";

// The amounts paid of a register's vouchers: what the ageing at `now` leaves open on each (openDues) is what the
// register leaves to collect, to pay, to refund or to receive back, voucher by voucher: a sale or purchase the
// ageing leaves open is paid all but its due there, a return it leaves open (a credit not yet set off or refunded)
// likewise, and one of a party the ageing does not list is settled in full (a return set against a bill is, the
// bill having taken it). A voucher without a party is paid in full (no one owes it: its posting settles the whole
// total through the money account). A voucher dated after `now`'s second, which the ageing does not read yet,
// counts what was paid on it. Any other type counts the amount paid on the voucher.
// The allocation is read by allocate(), which a long read runs on the company's connection beside its date ranges.
class RegisterPaid
{
public:
    RegisterPaid(const AppDatabase &db, const QString &type, const QDateTime &now)
        // The ageing reads up to now, the whole of its second: the later vouchers start at the next one.
        : m_db(db), m_type(type), m_nowTime(now), m_now(sql::toEpochSeconds(now) + 1),
          m_allocated(type == QLatin1String("sale") || type == QLatin1String("purchase") ||
                      type == QLatin1String("sales_return") || type == QLatin1String("purchase_return"))
    {
    }

    bool allocated() const { return m_allocated; }

    // Reads the ageing's allocation (sales, purchases and their returns only); on any connection to the same books.
    void allocate(sql::Executor &ex)
    {
        if (m_allocated)
            m_open = openDues(ex, m_db, m_type, m_nowTime);
    }
    // The same for the vouchers of these parties only (a page's: each party's allocation is its own).
    void allocate(sql::Executor &ex, const std::unordered_set<int64_t> &parties)
    {
        if (m_allocated && !parties.empty())
            m_open = openDues(ex, m_db, m_type, m_nowTime, parties);
    }

    // Whether a voucher's amount paid is the allocation's (allocatedPaise), not its own (ownPaise).
    bool fromAllocation(int64_t seconds, bool hasParty) const { return m_allocated && hasParty && seconds < m_now; }

    int64_t ownPaise(bool hasParty, double total, double storedPaid) const
    {
        if (!m_allocated)
            return toPaise(amountPaidOf(m_type, hasParty, total, storedPaid));
        return hasParty ? toPaise(storedPaid) : toPaise(total);
    }

    // Once allocate() has run.
    int64_t allocatedPaise(int64_t id, double total) const
    {
        const auto open = m_open.find(id);
        return toPaise(total) - (open == m_open.end() ? 0 : open->second.duePaise);
    }

    // What the vouchers dated in [first, end) leave unpaid, in paise: the ageing's dues of those up to `now`, and
    // what those after it carry of their own. Once allocate() has run.
    int64_t unpaidPaise(sql::Executor &ex, int64_t first, int64_t end) const
    {
        int64_t unpaid = 0;
        for (const auto &[id, bill] : m_open)
            if (bill.seconds >= first && bill.seconds < end)
                unpaid += bill.duePaise;
        const int64_t later = std::max(first, m_now);
        if (later < end)
            ex.forEachRow(kLaterBillsUnpaidSql, {m_type, later, end},
                          [&](sql::Statement &st) { unpaid += toPaise(st.real(0)); });
        return unpaid;
    }

private:
    const AppDatabase &m_db;
    QString m_type;
    QDateTime m_nowTime;
    int64_t m_now = 0; // the first second after now
    bool m_allocated = false;
    std::unordered_map<int64_t, OpenBill> m_open;
};

} // namespace

double InputCreditReport::taxable() const { return paiseTotal(rows, &InputCreditRow::taxable); }
double InputCreditReport::cgst() const { return paiseTotal(rows, &InputCreditRow::cgst); }
double InputCreditReport::sgst() const { return paiseTotal(rows, &InputCreditRow::sgst); }
double InputCreditReport::igst() const { return paiseTotal(rows, &InputCreditRow::igst); }

double InputCreditReport::totalCredit() const { return taxOf(rows); }

double InputCreditReport::atRisk() const
{
    PaiseSum total;
    for (const InputCreditRow &r : rows) {
        if (!r.gstin || r.gstin->isEmpty()) {
            total += r.cgst;
            total += r.sgst;
            total += r.igst;
        }
    }
    return total.amount();
}

std::vector<std::pair<double, std::array<double, 4>>> InputCreditReport::byRate() const
{
    std::vector<std::pair<double, std::array<PaiseSum, 4>>> sums;
    for (const InputCreditRow &r : rows) {
        auto found = std::find_if(sums.begin(), sums.end(), [&](const auto &e) { return e.first == r.rate; });
        if (found == sums.end()) {
            sums.push_back({r.rate, {}});
            found = sums.end() - 1;
        }
        found->second[0] += r.taxable;
        found->second[1] += r.cgst;
        found->second[2] += r.sgst;
        found->second[3] += r.igst;
    }
    std::vector<std::pair<double, std::array<double, 4>>> out;
    out.reserve(sums.size());
    for (const auto &[rate, s] : sums)
        out.push_back({rate, {s[0].amount(), s[1].amount(), s[2].amount(), s[3].amount()}});
    return out;
}

InputCreditReport inputCreditRegister(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                      const QDateTime &to)
{
    InputCreditReport report;
    report.month = from;
    report.to = to;
    LocalTimes times;

    const SettingsMap settings = readSettingsMap(ex, db);
    const std::optional<QString> companyGstin = settingOf(settings, "gstin");
    const std::optional<QString> companyState = settingOf(settings, "state_code");

    // The purchases by voucher and rate, summed as they come, and the taxed expenses, to be merged into them by
    // date; read in date ranges (parts) when the window is long.
    struct Purchase
    {
        int64_t number = 0;
        int64_t seconds = 0;
        double total = 0;
        const PartyNames *party = nullptr;
        size_t firstRate = 0;
        size_t endRate = 0;
    };
    struct PurchasePart
    {
        std::vector<Purchase> purchases;
        std::vector<RateSums> rates;
        std::unordered_map<int64_t, PartyNames> parties; // what the purchases point to
        std::vector<InputCreditRow> expenses;
        std::vector<int64_t> expenseSeconds;
        LocalTimes times;
    };
    const auto read = [&](PurchasePart &part, sql::Executor &on, int64_t first, int64_t end, size_t count) {
        on.forEachRow(kExpenseRowsSql, {first, end}, [&](sql::Statement &st) {
            InputCreditRow row;
            row.reference = QStringLiteral("EXP-") + QString::number(st.int64(1));
            row.date = part.times.at(st.int64(2));
            row.total = st.real(3);
            const double subtotal = st.real(4);
            const double tax = st.real(5);
            row.party = st.isNull(6) ? QStringLiteral("Cash expense") : st.text(6);
            row.gstin = trimmedOrNone(columnText(st, 7));
            row.head = columnText(st, 8);
            row.rate = savedGstRate(subtotal, tax);
            row.taxable = subtotal;
            // Without a party the supply counts as within the state. The tax is split as the expense's posting
            // splits it, so the register's halves are the tax ledgers'.
            const bool hasParty = !st.isNull(9) && !st.isNull(6);
            const bool inter = hasParty && supplyTypeFor(columnText(st, 7), columnText(st, 10), companyGstin,
                                                         companyState) == SupplyType::interState;
            const GstTaxSplit split = splitHeaderTax(tax, inter ? SupplyType::interState : SupplyType::intraState);
            row.cgst = split.cgst;
            row.sgst = split.sgst;
            row.igst = split.igst;
            part.expenses.push_back(std::move(row));
            part.expenseSeconds.push_back(st.int64(2));
        });
        std::vector<Purchase> &purchases = part.purchases;
        std::vector<RateSums> &rates = part.rates;
        purchases.reserve(count);
        rates.reserve(3 * count);
        const auto finish = [&] {
            if (purchases.empty() || purchases.back().endRate != 0)
                return;
            purchases.back().endRate = rates.size();
            std::sort(rates.begin() + std::ptrdiff_t(purchases.back().firstRate), rates.end(),
                      [](const RateSums &a, const RateSums &b) { return a.rate < b.rate; });
        };
        int64_t current = 0;
        on.forEachRow(kPurchasePassSql, {first, end}, [&](sql::Statement &st) {
            const int64_t id = st.int64(0);
            if (purchases.empty() || id != current) {
                finish();
                current = id;
                Purchase p;
                p.number = st.int64(1);
                p.seconds = st.int64(2);
                p.total = st.real(3);
                p.party = partyOf(part.parties, st, 4, 5, 6, [] { return -1; });
                p.firstRate = rates.size();
                purchases.push_back(p);
            }
            if (st.isNull(12)) {
                const double subtotal = st.real(13), tax = st.real(14);
                if (subtotal != 0 || tax != 0) {
                    const bool inter = supplyTypeFor(columnText(st, 6), columnText(st, 15), companyGstin,
                                                     companyState) == SupplyType::interState;
                    rates.push_back(headerOnlySums(subtotal, tax, inter && !st.isNull(4)));
                }
                return;
            }
            addRateLine(rates, purchases.back().firstRate, st.real(7), toPaise(st.real(8)), toPaise(st.real(9)),
                        toPaise(st.real(10)), toPaise(st.real(11)));
        });
        finish();
        byDateAndNumber(purchases);
    };
    std::vector<PurchasePart> parts = readInParts(ex, QStringLiteral("purchase"), from, to, PurchasePart{}, read);

    // Both in date order: merged by date, the purchases first within a second.
    size_t rows = 0;
    for (const PurchasePart &part : parts)
        rows += part.rates.size() + part.expenses.size();
    report.rows.reserve(rows);
    const QString cashPurchase = QStringLiteral("Cash purchase"), purchasesHead = QStringLiteral("Purchases");
    for (PurchasePart &part : parts) {
        std::vector<InputCreditRow> &expenses = part.expenses;
        size_t e = 0;
        for (const Purchase &p : part.purchases) {
            for (; e < expenses.size() && part.expenseSeconds[e] < p.seconds; ++e)
                report.rows.push_back(std::move(expenses[e]));
            const QString reference = QStringLiteral("PUR-") + QString::number(p.number);
            const QDateTime date = times.at(p.seconds);
            for (size_t i = p.firstRate; i < p.endRate; ++i) {
                const RateSums &r = part.rates[i];
                report.rows.push_back(InputCreditRow{reference, date, p.party ? p.party->name : cashPurchase,
                                                     p.party ? p.party->gstin : std::nullopt, purchasesHead, r.rate,
                                                     fromPaise(r.taxable), fromPaise(r.cgst), fromPaise(r.sgst),
                                                     fromPaise(r.igst), p.total});
            }
        }
        for (; e < expenses.size(); ++e)
            report.rows.push_back(std::move(expenses[e]));
    }
    return report;
}

std::vector<RegisterEntry> salesRegister(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                         const QDateTime &to, const QString &type, const QDateTime &now,
                                         std::optional<int> limit, int offset)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    const QString prefix = numberingFor(type, settings).prefix;
    const bool saleSide = type == QLatin1String("sale") || type == QLatin1String("sales_return");
    const QString cash = saleSide ? QStringLiteral("Cash sale") : QStringLiteral("Cash purchase");
    const std::optional<QString> companyGstin = settingOf(settings, "gstin");
    const std::optional<QString> companyState = settingOf(settings, "state_code");
    RegisterPaid paid(db, type, now);
    // The rows of a date range as they come (date, id), with their date and number to put them in number order,
    // and those whose amount paid is the allocation's, set once it is read.
    struct Part
    {
        std::vector<RegisterEntry> rows;
        std::vector<std::pair<int64_t, int64_t>> keys;
        std::vector<size_t> allocatedRows;
        std::unordered_set<int64_t> allocatedParties; // the parties of those rows
        std::unordered_map<int64_t, PartyNames> parties;
        LocalTimes times;
    };
    // A voucher's row, its figures set once its lines are summed.
    const auto begin = [&](Part &part, sql::Statement &st) {
        const int64_t id = st.int64(0), seconds = st.int64(3), number = st.int64(1);
        const PartyNames *party = partyOf(part.parties, st, 6, 7, 8, [] { return -1; });
        const double total = st.real(4);
        const bool hasParty = !st.isNull(6);
        const bool allocated = paid.fromAllocation(seconds, hasParty);
        if (allocated) {
            part.allocatedRows.push_back(part.rows.size());
            if (limit)
                part.allocatedParties.insert(st.int64(6));
        }
        part.rows.push_back(RegisterEntry{id, part.times.at(seconds), printedDocNo(number, prefix, columnText(st, 2)),
                                          party ? party->name : cash, party ? party->gstin : std::nullopt, 0, 0, 0, 0,
                                          total,
                                          allocated ? 0 : fromPaise(paid.ownPaise(hasParty, total, st.real(5)))});
        part.keys.emplace_back(seconds, number);
    };
    // A voucher without lines: its taxable value and tax as held on the voucher, if any.
    const auto lineless = [&](sql::Statement &st, RateSums &figures) {
        if (st.real(14) != 0 || st.real(15) != 0)
            figures = headerOnlySums(st.real(14), st.real(15),
                                     !st.isNull(6) && supplyTypeFor(columnText(st, 8), columnText(st, 16), companyGstin,
                                                                    companyState) == SupplyType::interState);
    };
    const auto setFigures = [](RegisterEntry &e, const RateSums &figures) {
        e.taxable = fromPaise(figures.taxable);
        e.cgst = fromPaise(figures.cgst);
        e.sgst = fromPaise(figures.sgst);
        e.igst = fromPaise(figures.igst);
    };
    // Once the allocation is read: the amounts paid it gives, then the vouchers of one second numbered against their
    // ids reordered by (date, number), stably.
    const auto finish = [&](Part &part) {
        for (size_t i : part.allocatedRows) {
            RegisterEntry &e = part.rows[i];
            e.paid = fromPaise(paid.allocatedPaise(e.id, e.total));
        }
        if (std::is_sorted(part.keys.begin(), part.keys.end()))
            return;
        std::vector<size_t> order(part.rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return part.keys[a] < part.keys[b]; });
        std::vector<RegisterEntry> sorted;
        sorted.reserve(part.rows.size());
        for (size_t i : order)
            sorted.push_back(std::move(part.rows[i]));
        part.rows = std::move(sorted);
    };
    if (limit) {
        // One page: each voucher's few lines summed by the query, rounded to the paisa once summed; the allocation
        // of the page's parties only.
        Part page;
        page.rows.reserve(size_t(std::max(0, *limit)));
        const sql::SqlArgs args{type, sql::toEpochSeconds(from), sql::toEpochSeconds(to), int64_t(*limit),
                                int64_t(offset)};
        ex.forEachRow(kRegisterPageSql, args, [&](sql::Statement &st) {
            begin(page, st);
            RateSums figures{0, toPaise(st.real(9)), toPaise(st.real(10)), toPaise(st.real(11)), toPaise(st.real(12))};
            if (st.int64(13) == 0)
                lineless(st, figures);
            setFigures(page.rows.back(), figures);
        });
        paid.allocate(ex, page.allocatedParties);
        finish(page);
        return std::move(page.rows);
    }
    // The whole register: a long window in date ranges at once, each range in (date, number) order, each voucher's
    // lines added in paise as they come.
    const auto read = [&](Part &part, sql::Executor &on, int64_t first, int64_t end, size_t count) {
        part.rows.reserve(count);
        part.keys.reserve(count);
        RateSums figures;
        int64_t current = 0;
        on.forEachRow(kRegisterPassSql, {type, first, end}, [&](sql::Statement &st) {
            const int64_t id = st.int64(0);
            if (part.rows.empty() || id != current) {
                if (!part.rows.empty())
                    setFigures(part.rows.back(), figures);
                current = id;
                figures = {};
                begin(part, st);
            }
            if (st.isNull(13)) {
                lineless(st, figures);
                return;
            }
            figures.taxable += toPaise(st.real(9));
            figures.cgst += toPaise(st.real(10));
            figures.sgst += toPaise(st.real(11));
            figures.igst += toPaise(st.real(12));
        });
        if (!part.rows.empty())
            setFigures(part.rows.back(), figures);
    };
    std::vector<Part> parts =
        readInParts(ex, type, from, to, Part{}, read, [&](sql::Executor &on) { paid.allocate(on); });
    for (Part &part : parts)
        finish(part);
    if (parts.size() == 1)
        return std::move(parts.front().rows);
    size_t count = 0;
    for (const Part &part : parts)
        count += part.rows.size();
    std::vector<RegisterEntry> rows;
    rows.reserve(count);
    for (Part &part : parts)
        rows.insert(rows.end(), std::make_move_iterator(part.rows.begin()), std::make_move_iterator(part.rows.end()));
    return rows;
}

RegisterSummary registerSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                const QString &type, const QDateTime &now)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    const std::optional<QString> companyGstin = settingOf(settings, "gstin");
    const std::optional<QString> companyState = settingOf(settings, "state_code");
    RegisterPaid paid(db, type, now);
    // A part's figures in paise.
    struct Part
    {
        int64_t count = 0, total = 0, unpaid = 0, taxable = 0, tax = 0;
    };
    const auto read = [&](Part &s, sql::Executor &on, int64_t first, int64_t end, size_t) {
        const sql::SqlArgs window{type, first, end};
        on.forEachRow(kRegisterSummarySql, window, [&](sql::Statement &st) {
            s = {st.int64(0), toPaise(st.real(1)), toPaise(st.real(2)), toPaise(st.real(3)), toPaise(st.real(4))};
        });
        on.forEachRow(kHeaderOnlySql, window, [&](sql::Statement &st) {
            const RateSums r =
                headerOnlySums(st.real(0), st.real(1),
                               !st.isNull(2) && supplyTypeFor(columnText(st, 3), columnText(st, 4), companyGstin,
                                                              companyState) == SupplyType::interState);
            s.taxable += r.taxable;
            s.tax += r.cgst + r.sgst + r.igst;
        });
    };
    Part sum;
    const auto allocate = [&](sql::Executor &on) { paid.allocate(on); };
    for (const Part &part : readInParts(ex, type, from, to, Part{}, read, allocate)) {
        sum.count += part.count;
        sum.total += part.total;
        sum.unpaid += part.unpaid;
        sum.taxable += part.taxable;
        sum.tax += part.tax;
    }
    if (paid.allocated())
        sum.unpaid = paid.unpaidPaise(ex, sql::toEpochSeconds(from), sql::toEpochSeconds(to));
    return {sum.count, fromPaise(sum.taxable), fromPaise(sum.tax), fromPaise(sum.total), fromPaise(sum.unpaid)};
}

QFuture<InputCreditReport> inputCreditRegister(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return inputCreditRegister(ex, db, from, to); });
}

QFuture<std::vector<RegisterEntry>> salesRegister(AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                                  const QString &type, const QDateTime &now, std::optional<int> limit,
                                                  int offset)
{
    return db.run([&db, from, to, type, now, limit, offset](sql::Executor &ex) {
        return salesRegister(ex, db, from, to, type, now, limit, offset);
    });
}

QFuture<RegisterSummary> registerSummary(AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                         const QString &type, const QDateTime &now)
{
    return db.run(
        [&db, from, to, type, now](sql::Executor &ex) { return registerSummary(ex, db, from, to, type, now); });
}

} // namespace gst_returns
