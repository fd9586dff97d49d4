#include "data/database/gst/gst_returns.h"

#include "core/accounting/paise.h"
#include "core/format/money.h"
#include "core/gst/gst_engine.h"
#include "core/gst/gst_return_rules.h"
#include "core/gst/gst_states.h"
#include "core/invoice/numbering.h"
#include "data/database/company/app_database.h"
#include "data/database/company/local_times.h"
#include "data/database/company/settings_queries.h"
#include "data/database/items/unit_queries.h"
#include "data/sql/column.h"
#include "data/sql/parallel_reads.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace gst_returns {

namespace {

// The GST returns read each voucher of the window once, in date and id order, with its lines in their own
// order, and sum in C++ what a GROUP BY per voucher and rate would: no sorter over the lines, and every sum adds
// the same amounts as the grouped queries did. Amounts are summed in whole paise (every stored amount is already
// rounded to paise), so every sum is exact and written without floating-point noise. The party is joined before
// the lines, so it is found once per voucher, not once per line. A long window (a large trader's year) is read in
// date ranges at once on connections of their own; its vouchers and sums are the same as one read's, exactly.

// Every sale of the window with its lines; cancelled and line-less sales come too, for the document count.
constexpr const char *kSalePassSql =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, v.status = 'cancelled', v.party_id, p.name, p.gstin, "
    "p.state_code, l.item_id, l.gst_rate, l.taxable_value, l.cgst, l.sgst, l.igst, l.line_total, "
    "COALESCE(l.base_qty, l.qty), v.subtotal, v.tax_amount, l.id "
    "FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.type = 'sale' AND v.date >= ? AND v.date < ? ORDER BY v.date, v.id, l.id";
enum SaleColumn
{
    sId,
    sNumber,
    sDocNo,
    sDate,
    sTotal,
    sCancelled,
    sPartyId,
    sPartyName,
    sGstin,
    sState,
    sItem,
    sRate,
    sTaxable,
    sCgst,
    sSgst,
    sIgst,
    sLineTotal,
    sQuantity,
    sSubtotal,
    sTaxAmount,
    sLineId
};

// How many vouchers of a type the window holds, cancelled ones included (the type and date index alone): room
// for a pass's rows is made once instead of growing a large vector step by step.
constexpr const char *kVoucherCountSql = "SELECT COUNT(*) FROM vouchers WHERE type = ? AND date >= ? AND date < ?";

constexpr const char *kItemsSql = "SELECT id, COALESCE(hsn_code, ''), unit, name FROM items";

constexpr const char *kDocCountSql =
    "SELECT COUNT(*), TOTAL(status = 'cancelled') FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ?";
constexpr const char *kDocFirstSql =
    "SELECT number, doc_no FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ? ORDER BY number LIMIT 1";
constexpr const char *kDocLastSql =
    "SELECT number, doc_no FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ? ORDER BY number DESC LIMIT 1";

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
// The whole register: grouped in the order the type and date index gives (date, id), so the lines are summed
// voucher by voucher as they come; vouchers of one date are put in number order afterwards.
constexpr const char *kRegisterAllSql =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, v.amount_paid, v.party_id, p.name, p.gstin, "
    "COALESCE(SUM(l.taxable_value), 0), COALESCE(SUM(l.cgst), 0), COALESCE(SUM(l.sgst), 0), "
    "COALESCE(SUM(l.igst), 0), COUNT(l.id), v.subtotal, v.tax_amount, p.state_code "
    "FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.type = ? AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "GROUP BY v.date, v.id ORDER BY v.date, v.id";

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

std::optional<QString> _text(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

// A GSTIN as reported: trimmed, none when missing or blank.
std::optional<QString> _gstin(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    const QString trimmed = stored->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString _placeOfSupply(const QString &code)
{
    if (code.isEmpty())
        return code;
    const std::optional<QString> name = gstStateName(code);
    return name ? code + QLatin1Char('-') + *name : code;
}

template <class Row> double _sum(const std::vector<Row> &rows, double Row::*field)
{
    return paiseSum(rows, [field](const Row &r) { return r.*field; });
}


sql::SqlArgs _window(const QDateTime &from, const QDateTime &to)
{
    return {sql::toEpochSeconds(from), sql::toEpochSeconds(to)};
}

size_t _voucherCount(sql::Executor &ex, const QString &type, const QDateTime &from, const QDateTime &to)
{
    size_t count = 0;
    ex.forEachRow(kVoucherCountSql, {type, sql::toEpochSeconds(from), sql::toEpochSeconds(to)},
                  [&](sql::Statement &st) { count = size_t(std::max<int64_t>(0, st.int64(0))); });
    return count;
}

// The sums of an HSN group while it is summed: the base quantity as read, the amounts in paise.
struct HsnSums
{
    double rate = 0;
    double quantity = 0;
    int64_t totalValue = 0;
    int64_t taxable = 0;
    int64_t cgst = 0;
    int64_t sgst = 0;
    int64_t igst = 0;

    void add(const HsnSums &part)
    {
        quantity += part.quantity;
        totalValue += part.totalValue;
        taxable += part.taxable;
        cgst += part.cgst;
        sgst += part.sgst;
        igst += part.igst;
    }
    GstHsnRow row() const
    {
        GstHsnRow r;
        r.quantity = quantity;
        r.totalValue = fromPaise(totalValue);
        r.taxable = fromPaise(taxable);
        r.rate = rate;
        r.cgst = fromPaise(cgst);
        r.sgst = fromPaise(sgst);
        r.igst = fromPaise(igst);
        return r;
    }
};

// A window of at least two parts' worth of vouchers is read in date ranges at once (a month of a large trader's
// books stays one read; a year of theirs is read in parts). Zero parts: as many as the machine reads at once.
std::atomic<size_t> g_vouchersPerPart{25000};
std::atomic<int> g_mostParts{0};

constexpr const char *kVoucherDateAtSql =
    "SELECT date FROM vouchers WHERE type = ? AND date >= ? AND date < ? ORDER BY date LIMIT 1 OFFSET ?";

// Reads the vouchers of `type` in [from, to) by read(part, executor, first, end, vouchers) into copies of blank,
// one for each date range [first, end) the window is read in, in date order; `vouchers` is about how many the
// range holds. A long window is split into ranges of about equal numbers of vouchers, read at once on connections
// of their own (sql::readInParallel); otherwise, or where that cannot be done, the window is read once on ex.
template <class Part, class Read>
std::vector<Part> _readInParts(sql::Executor &ex, const QString &type, const QDateTime &from, const QDateTime &to,
                               const Part &blank, const Read &read)
{
    const int64_t first = sql::toEpochSeconds(from), end = sql::toEpochSeconds(to);
    const size_t count = _voucherCount(ex, type, from, to);
    const int most = g_mostParts > 0 ? g_mostParts.load() : sql::parallelReadParts();
    const size_t wanted = std::min(size_t(most), count / std::max<size_t>(1, g_vouchersPerPart));
    if (wanted >= 2) {
        std::vector<int64_t> bounds{first};
        for (size_t k = 1; k < wanted; ++k) {
            ex.forEachRow(kVoucherDateAtSql, {type, first, end, int64_t(k * count / wanted)}, [&](sql::Statement &st) {
                if (st.int64(0) > bounds.back())
                    bounds.push_back(st.int64(0));
            });
        }
        bounds.push_back(end);
        std::vector<Part> parts(bounds.size() - 1, blank);
        const bool done = sql::readInParallel(ex, int(parts.size()), [&](int i, sql::Executor &on) {
            read(parts[size_t(i)], on, bounds[size_t(i)], bounds[size_t(i) + 1], count / parts.size() + 1);
        });
        if (done)
            return parts;
    }
    std::vector<Part> one(1, blank);
    read(one[0], ex, first, end, count);
    return one;
}

// The sums of one rate within one voucher, in paise.
struct RateSums
{
    double rate = 0;
    int64_t taxable = 0;
    int64_t cgst = 0;
    int64_t sgst = 0;
    int64_t igst = 0;
};

// Adds a line (its amounts in paise) to the sums of its voucher, whose rates are rates[first..] in the order they
// first came.
void _addLine(std::vector<RateSums> &rates, size_t first, double rate, int64_t taxable, int64_t cgst, int64_t sgst,
              int64_t igst)
{
    auto found = std::find_if(rates.begin() + std::ptrdiff_t(first), rates.end(),
                              [rate](const RateSums &r) { return r.rate == rate; });
    if (found == rates.end())
        found = rates.insert(rates.end(), RateSums{rate});
    found->taxable += taxable;
    found->cgst += cgst;
    found->sgst += sgst;
    found->igst += igst;
}

std::optional<QString> _settingOf(const SettingsMap &settings, const char *key)
{
    const QString k = QString::fromLatin1(key);
    return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
}

// A voucher whose taxable value and tax are held on the voucher alone, without lines (an imported return): one
// rate, the tax split as its posting splits it, so the reports add up to the tax ledgers.
RateSums _headerOnly(double subtotal, double tax, bool interState)
{
    const GstTaxSplit split = splitHeaderTax(tax, interState ? SupplyType::interState : SupplyType::intraState);
    return {savedGstRate(subtotal, tax), toPaise(subtotal), toPaise(split.cgst), toPaise(split.sgst),
            toPaise(split.igst)};
}

// The vouchers of a pass come by date, then id; the reports list them by date, then number (then id). Only
// vouchers of one date can differ in that, so the stable sort runs only when some do.
template <class Voucher> void _byDateAndNumber(std::vector<Voucher> &vouchers)
{
    const auto before = [](const Voucher &a, const Voucher &b) {
        return a.seconds != b.seconds ? a.seconds < b.seconds : a.number < b.number;
    };
    if (!std::is_sorted(vouchers.begin(), vouchers.end(), before))
        std::stable_sort(vouchers.begin(), vouchers.end(), before);
}

// A party as the reports show it, read once per call however many vouchers name it.
struct PartyNames
{
    QString name;
    std::optional<QString> gstin; // trimmed, none when missing or blank
    int place = -1; // GSTR-1 only: the place of supply, an index into the call's places
};

// The party of the current row: its name and GSTIN in the given columns, read the first time the id comes.
// Null when the voucher has no party.
template <class Place>
const PartyNames *_party(std::unordered_map<int64_t, PartyNames> &parties, sql::Statement &st, int idColumn,
                         int nameColumn, int gstinColumn, const Place &place)
{
    if (st.isNull(idColumn) || st.isNull(nameColumn))
        return nullptr;
    auto [at, added] = parties.try_emplace(st.int64(idColumn));
    if (added) {
        at->second.name = st.text(nameColumn);
        at->second.gstin = _gstin(_text(st, gstinColumn));
        at->second.place = place();
    }
    return &at->second;
}

// The document row from the sales' count and their lowest and highest numbers (cancelled ones included).
std::vector<GstDocRow> _docRows(int64_t count, int64_t cancelled, const QString &fromNo, const QString &toNo)
{
    if (count == 0)
        return {};
    return {GstDocRow{QStringLiteral("Invoices for outward supply"), fromNo, toNo, count, cancelled}};
}

// One sale voucher with lines, not cancelled; its rates are rates[firstRate, endRate) in ascending order.
struct SaleVoucher
{
    int64_t id = 0;
    int64_t number = 0;
    int64_t seconds = 0;
    double total = 0;
    const PartyNames *party = nullptr;
    std::optional<QString> docNo;
    size_t firstRate = 0;
    size_t endRate = 0;
};

// An HSN group while it is summed: the lines of one code, unit and rate.
struct HsnGroup
{
    int code = 0; // index into the codes
    int nameRank = std::numeric_limits<int>::max(); // the smallest item name among its lines
    HsnSums sums;
};

// What one pass over the sales of a window gathers. Every sum adds its lines in the pass's order (date, voucher
// id, line id), the order the grouped queries summed them in.
class SalePass
{
public:
    SalePass(sql::Executor &ex, bool invoices, std::optional<QString> companyState,
             std::optional<QString> companyGstin = std::nullopt, std::optional<QString> companyStateSetting = std::nullopt)
        : m_invoices(invoices), m_companyState(std::move(companyState)), m_companyGstin(std::move(companyGstin)),
          m_companyStateSetting(std::move(companyStateSetting))
    {
        // Items by id with their HSN code and unit (one group key), and the rank of their name in byte order,
        // as MIN(name) compares.
        std::vector<QByteArray> names;
        QHash<QPair<QString, QString>, int> codeAt;
        ex.forEachRow(kItemsSql, {}, [&](sql::Statement &st) {
            const QPair<QString, QString> key(st.text(1), st.text(2));
            auto code = codeAt.constFind(key);
            if (code == codeAt.cend()) {
                code = codeAt.insert(key, int(m_codes.size()));
                m_codes.push_back(key);
            }
            m_items.emplace(st.int64(0), Item{*code, int(names.size())});
            names.push_back(st.text(3).toUtf8());
            m_names.push_back(st.text(3));
        });
        std::vector<int> order(names.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[size_t(a)] < names[size_t(b)]; });
        std::vector<int> rank(names.size());
        for (size_t i = 0; i < order.size(); ++i)
            rank[size_t(order[i])] = int(i);
        m_byRank.assign(names.size(), 0);
        for (auto &[id, item] : m_items) {
            const int index = item.nameRank;
            item.nameRank = rank[size_t(index)];
            m_byRank[size_t(item.nameRank)] = index;
        }
        m_companyPlace = placeIndex(_placeOfSupply(m_companyState.value_or(QString())));
    }

    // Reads the sales of [from, to) (epoch seconds), about `sales` of them.
    void run(sql::Executor &ex, int64_t from, int64_t to, size_t sales)
    {
        if (m_invoices) {
            vouchers.reserve(sales);
            rates.reserve(3 * sales);
        }
        int64_t current = 0;
        bool started = false;
        bool skipLines = false;
        ex.forEachRow(kSalePassSql, {from, to}, [&](sql::Statement &st) {
            const int64_t id = st.int64(sId);
            if (!started || id != current) {
                finishVoucher();
                started = true;
                current = id;
                const int64_t number = st.int64(sNumber);
                const bool cancelled = st.int64(sCancelled) != 0;
                ++count;
                if (cancelled)
                    ++cancelledCount;
                if (!lowest || number < lowest->first)
                    lowest = {number, _text(st, sDocNo)};
                if (!highest || number > highest->first)
                    highest = {number, _text(st, sDocNo)};
                const bool lineless = st.isNull(sLineId);
                const double headerTaxable = st.real(sSubtotal), headerTax = st.real(sTaxAmount);
                const bool headerOnly = !cancelled && lineless && (headerTaxable != 0 || headerTax != 0);
                skipLines = cancelled || st.isNull(sItem);
                if ((!skipLines || headerOnly) && m_invoices) {
                    SaleVoucher v;
                    v.id = id;
                    v.number = number;
                    v.seconds = st.int64(sDate);
                    v.total = st.real(sTotal);
                    v.party = _party(m_parties, st, sPartyId, sPartyName, sGstin, [&] {
                        std::optional<QString> code = resolveStateCode(_text(st, sGstin), _text(st, sState));
                        if (!code)
                            code = m_companyState;
                        return placeIndex(_placeOfSupply(code.value_or(QString())));
                    });
                    v.docNo = _text(st, sDocNo);
                    v.firstRate = rates.size();
                    vouchers.push_back(std::move(v));
                    m_open = true;
                }
                if (headerOnly) {
                    const bool inter = !st.isNull(sPartyId) &&
                                       supplyTypeFor(_text(st, sGstin), _text(st, sState), m_companyGstin,
                                                     m_companyStateSetting) == SupplyType::interState;
                    const RateSums r = _headerOnly(headerTaxable, headerTax, inter);
                    if (m_invoices)
                        rates.push_back(r);
                    HsnSums &h = m_headerHsn[{r.rate, inter}];
                    h.rate = r.rate;
                    h.taxable += r.taxable;
                    h.totalValue += r.taxable + r.cgst + r.sgst + r.igst;
                    h.cgst += r.cgst;
                    h.sgst += r.sgst;
                    h.igst += r.igst;
                    skipLines = true;
                }
            }
            if (skipLines)
                return;
            const double rate = st.real(sRate);
            const int64_t taxable = toPaise(st.real(sTaxable)), cgst = toPaise(st.real(sCgst)),
                          sgst = toPaise(st.real(sSgst)), igst = toPaise(st.real(sIgst));
            if (m_invoices)
                _addLine(rates, vouchers.back().firstRate, rate, taxable, cgst, sgst, igst);
            addHsn(st.int64(sItem), rate, st.real(sQuantity), st.real(sLineTotal), taxable, cgst, sgst, igst);
        });
        finishVoucher();
    }

    // Adds what a copy of this pass gathered over the next date range (every one of its sales dated after this
    // pass's): its vouchers follow these, its sums are added to these. The copy's parties are kept here, as its
    // vouchers point to them.
    void absorb(SalePass &&part)
    {
        for (auto &[id, party] : part.m_parties)
            party.place = placeIndex(part.m_places[size_t(party.place)]);
        m_runs.push_back({std::move(part.vouchers), std::move(part.rates)});
        for (Run &run : part.m_runs)
            m_runs.push_back(std::move(run));
        m_partParties.push_back(std::move(part.m_parties));
        count += part.count;
        cancelledCount += part.cancelledCount;
        if (part.lowest && (!lowest || part.lowest->first < lowest->first))
            lowest = std::move(part.lowest);
        if (part.highest && (!highest || part.highest->first > highest->first))
            highest = std::move(part.highest);
        for (HsnGroup &g : part.m_hsn) {
            auto [at, added] = m_hsnAt.try_emplace({g.code, g.sums.rate}, int(m_hsn.size()));
            if (added) {
                m_hsn.push_back(std::move(g));
                continue;
            }
            HsnGroup &into = m_hsn[size_t(at->second)];
            into.nameRank = std::min(into.nameRank, g.nameRank);
            into.sums.add(g.sums);
        }
        for (auto &[key, sums] : part.m_headerHsn) {
            auto [at, added] = m_headerHsn.try_emplace(key, sums);
            if (!added)
                at->second.add(sums);
        }
    }

    // The HSN rows by code, then rate (then unit), each named by its smallest item name.
    std::vector<GstHsnRow> hsnRows(const QHash<QString, QString> &uqc)
    {
        std::vector<std::pair<QByteArray, QByteArray>> keys;
        keys.reserve(m_codes.size());
        for (const auto &code : m_codes)
            keys.emplace_back(code.first.toUtf8(), code.second.toUtf8());
        std::sort(m_hsn.begin(), m_hsn.end(), [&](const HsnGroup &a, const HsnGroup &b) {
            const auto &ka = keys[size_t(a.code)], &kb = keys[size_t(b.code)];
            if (ka.first != kb.first)
                return ka.first < kb.first;
            if (a.sums.rate != b.sums.rate)
                return a.sums.rate < b.sums.rate;
            return ka.second < kb.second;
        });
        std::vector<GstHsnRow> rows;
        rows.reserve(m_hsn.size());
        for (const HsnGroup &g : m_hsn) {
            GstHsnRow row = g.sums.row();
            row.hsn = m_codes[size_t(g.code)].first;
            row.uqc = uqc.value(m_codes[size_t(g.code)].second.toUpper(), QStringLiteral("OTH-OTHERS"));
            row.description = m_names[size_t(m_byRank[size_t(g.nameRank)])];
            rows.push_back(std::move(row));
        }
        // Sales without lines have no item and so no code: they close the summary under a blank HSN.
        for (const auto &[key, sums] : m_headerHsn) {
            GstHsnRow row = sums.row();
            row.uqc = QStringLiteral("OTH-OTHERS");
            rows.push_back(std::move(row));
        }
        return rows;
    }

    const QString &place(const PartyNames *party) const
    {
        return m_places[size_t(party ? party->place : m_companyPlace)];
    }
    int placeOf(const PartyNames *party) const { return party ? party->place : m_companyPlace; }

    // Calls f(vouchers, rates) for the vouchers this pass read, then for those of each absorbed copy, in date
    // order; each voucher's rates are in the rates given with it.
    template <class F> void forEachRun(F f)
    {
        f(vouchers, rates);
        for (Run &run : m_runs)
            f(run.vouchers, run.rates);
    }

    std::vector<SaleVoucher> vouchers;
    std::vector<RateSums> rates;
    int64_t count = 0;
    int64_t cancelledCount = 0;
    std::optional<std::pair<int64_t, std::optional<QString>>> lowest;
    std::optional<std::pair<int64_t, std::optional<QString>>> highest;

private:
    struct Item
    {
        int code = 0;
        int nameRank = 0;
        double lastRate = 0; // the rate and group of the item's last line: most items sell at one rate
        int lastGroup = -1;
    };

    int placeIndex(const QString &place)
    {
        auto at = m_placeAt.constFind(place);
        if (at == m_placeAt.cend()) {
            at = m_placeAt.insert(place, int(m_places.size()));
            m_places.push_back(place);
        }
        return *at;
    }

    void finishVoucher()
    {
        if (!m_open)
            return;
        m_open = false;
        SaleVoucher &v = vouchers.back();
        v.endRate = rates.size();
        std::sort(rates.begin() + std::ptrdiff_t(v.firstRate), rates.end(),
                  [](const RateSums &a, const RateSums &b) { return a.rate < b.rate; });
    }

    // Adds a line of an item to its HSN group: the line total as stored, the other amounts in paise.
    void addHsn(int64_t itemId, double rate, double quantity, double lineTotal, int64_t taxable, int64_t cgst,
                int64_t sgst, int64_t igst)
    {
        const auto found = m_items.find(itemId);
        if (found == m_items.end())
            return;
        Item &item = found->second;
        if (item.lastGroup < 0 || item.lastRate != rate) {
            auto [at, added] = m_hsnAt.try_emplace({item.code, rate}, int(m_hsn.size()));
            if (added) {
                HsnGroup g;
                g.code = item.code;
                g.sums.rate = rate;
                m_hsn.push_back(std::move(g));
            }
            item.lastRate = rate;
            item.lastGroup = at->second;
        }
        HsnGroup &g = m_hsn[size_t(item.lastGroup)];
        g.nameRank = std::min(g.nameRank, item.nameRank);
        HsnSums &h = g.sums;
        h.quantity += quantity;
        h.taxable += taxable;
        h.totalValue += toPaise(lineTotal);
        h.cgst += cgst;
        h.sgst += sgst;
        h.igst += igst;
    }

    bool m_invoices;
    std::optional<QString> m_companyState;
    std::optional<QString> m_companyGstin;
    std::optional<QString> m_companyStateSetting;
    bool m_open = false;
    std::map<std::pair<double, bool>, HsnSums> m_headerHsn; // header-only sales by rate and supply
    std::unordered_map<int64_t, Item> m_items;
    std::vector<QPair<QString, QString>> m_codes; // HSN code ("" without one) and unit
    std::vector<QString> m_names; // item names by item index
    std::vector<int> m_byRank; // item index by name rank
    std::map<std::pair<int, double>, int> m_hsnAt;
    std::vector<HsnGroup> m_hsn;
    std::unordered_map<int64_t, PartyNames> m_parties;
    struct Run
    {
        std::vector<SaleVoucher> vouchers;
        std::vector<RateSums> rates;
    };
    std::vector<Run> m_runs; // what absorbed copies read, kept where they read it (copying is slow)
    std::vector<std::unordered_map<int64_t, PartyNames>> m_partParties; // the parties of absorbed copies
    std::vector<QString> m_places;
    QHash<QString, int> m_placeAt;
    int m_companyPlace = 0;
};

// Gathers the sales of [from, to) into pass: once, or in date ranges at once by copies of the pass that are then
// added into it in date order, so the vouchers come in the same order either way.
void _runPass(sql::Executor &ex, SalePass &pass, const QDateTime &from, const QDateTime &to)
{
    std::vector<SalePass> parts = _readInParts(ex, QStringLiteral("sale"), from, to, pass,
                                               [](SalePass &part, sql::Executor &on, int64_t first, int64_t end,
                                                  size_t sales) { part.run(on, first, end, sales); });
    for (SalePass &part : parts)
        pass.absorb(std::move(part));
}

} // namespace

void setReadParts(size_t vouchersPerPart, int mostParts)
{
    g_vouchersPerPart = vouchersPerPart;
    g_mostParts = mostParts;
}

double Gstr1Report::b2bTaxable() const { return _sum(b2b, &GstInvoiceRow::taxable); }
double Gstr1Report::b2clTaxable() const { return _sum(b2cl, &GstInvoiceRow::taxable); }
double Gstr1Report::b2csTaxable() const { return _sum(b2cs, &GstB2csRow::taxable); }
double Gstr1Report::totalTaxable() const
{
    PaiseSum total;
    total += b2bTaxable();
    total += b2clTaxable();
    total += b2csTaxable();
    return total.amount();
}

double Gstr1Report::totalTax() const
{
    PaiseSum total;
    total += taxOf(b2b);
    total += taxOf(b2cl);
    total += taxOf(b2cs);
    return total.amount();
}

int Gstr1Report::invoiceCount() const
{
    std::set<int64_t> ids;
    for (const auto *list : {&b2b, &b2cl}) {
        for (const GstInvoiceRow &r : *list)
            ids.insert(r.voucherId);
    }
    return int(ids.size());
}

Gstr1Report gstr1(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    // The GSTR-1 prefix: "invoice_prefix" trimmed, "INV" only when the key is missing.
    const QString prefix = settings.contains(QStringLiteral("invoice_prefix"))
                               ? settings.value(QStringLiteral("invoice_prefix")).trimmed()
                               : QStringLiteral("INV");
    const auto setting = [&](const char *key) -> std::optional<QString> {
        const QString k = QString::fromLatin1(key);
        return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
    };
    // Place of supply: the buyer's state (its stored code, else its GSTIN's), else the seller's.
    SalePass pass(ex, true, resolveStateCode(setting("gstin"), setting("state_code")), setting("gstin"),
                  setting("state_code"));
    _runPass(ex, pass, from, to);
    pass.forEachRun([](std::vector<SaleVoucher> &vouchers, std::vector<RateSums> &) { _byDateAndNumber(vouchers); });

    Gstr1Report report;
    report.month = from;
    report.to = to;
    std::vector<GstB2csRow> groups;
    std::vector<RateSums> groupSums; // each group's sums, in paise
    std::map<std::tuple<int, bool, double>, size_t> groupAt; // place, inter-state and rate → index in groups
    LocalTimes times;
    const QString cashSale = QStringLiteral("Cash sale");
    size_t registered = 0;
    pass.forEachRun([&](const std::vector<SaleVoucher> &vouchers, const std::vector<RateSums> &) {
        for (const SaleVoucher &v : vouchers) {
            if (v.party && v.party->gstin)
                registered += v.endRate - v.firstRate;
        }
    });
    report.b2b.reserve(registered);
    pass.forEachRun([&](const std::vector<SaleVoucher> &vouchers, const std::vector<RateSums> &rates) {
        for (const SaleVoucher &v : vouchers) {
            const QString &place = pass.place(v.party);
            std::optional<QDateTime> date;
            QString invoiceNo; // printed once for all the voucher's rows
            const auto row = [&](const RateSums &r) {
                if (!date)
                    date = times.at(v.seconds);
                if (invoiceNo.isNull())
                    invoiceNo = printedDocNo(v.number, prefix, v.docNo);
                return GstInvoiceRow{v.id,
                                     invoiceNo,
                                     *date,
                                     v.total,
                                     v.party ? v.party->gstin : std::nullopt,
                                     v.party ? v.party->name : cashSale,
                                     place,
                                     r.rate,
                                     fromPaise(r.taxable),
                                     fromPaise(r.cgst),
                                     fromPaise(r.sgst),
                                     fromPaise(r.igst)};
            };
            for (size_t i = v.firstRate; i < v.endRate; ++i) {
                const RateSums &r = rates[i];
                if (v.party && v.party->gstin) {
                    report.b2b.push_back(row(r));
                    continue;
                }
                const auto invoiceDate = [&] {
                    if (!date)
                        date = times.at(v.seconds);
                    return date->date();
                };
                if (isB2cl(fromPaise(r.igst), v.total, invoiceDate)) {
                    report.b2cl.push_back(row(r));
                    continue;
                }
                const bool inter = r.igst > 0;
                auto [at, added] = groupAt.try_emplace({pass.placeOf(v.party), inter, r.rate}, groups.size());
                if (added) {
                    groups.push_back(GstB2csRow{place, inter ? QStringLiteral("INTER") : QStringLiteral("INTRA"),
                                                r.rate, 0, 0, 0, 0});
                    groupSums.push_back(RateSums{r.rate});
                }
                RateSums &sums = groupSums[at->second];
                sums.taxable += r.taxable;
                sums.cgst += r.cgst;
                sums.sgst += r.sgst;
                sums.igst += r.igst;
            }
        }
    });
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].taxable = fromPaise(groupSums[i].taxable);
        groups[i].cgst = fromPaise(groupSums[i].cgst);
        groups[i].sgst = fromPaise(groupSums[i].sgst);
        groups[i].igst = fromPaise(groupSums[i].igst);
    }
    report.b2cs = std::move(groups);
    std::stable_sort(report.b2cs.begin(), report.b2cs.end(), [](const GstB2csRow &a, const GstB2csRow &b) {
        if (a.placeOfSupply != b.placeOfSupply)
            return a.placeOfSupply < b.placeOfSupply;
        return a.rate < b.rate;
    });
    report.hsn = pass.hsnRows(uqcByUnitCode(ex, db));
    report.docs = _docRows(pass.count, pass.cancelledCount,
                           pass.lowest ? printedDocNo(pass.lowest->first, prefix, pass.lowest->second) : QString(),
                           pass.highest ? printedDocNo(pass.highest->first, prefix, pass.highest->second) : QString());
    return report;
}

std::vector<GstHsnRow> hsnSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    const auto setting = [&](const char *key) -> std::optional<QString> {
        const QString k = QString::fromLatin1(key);
        return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
    };
    SalePass pass(ex, false, std::nullopt, setting("gstin"), setting("state_code"));
    _runPass(ex, pass, from, to);
    return pass.hsnRows(uqcByUnitCode(ex, db));
}

std::vector<GstDocRow> documentSummary(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                       const QDateTime &to, const QString &prefix)
{
    const sql::SqlArgs window = _window(from, to);
    int64_t count = 0;
    int64_t cancelled = 0;
    ex.forEachRow(kDocCountSql, window, [&](sql::Statement &st) {
        count = st.int64(0);
        cancelled = int64_t(st.real(1));
    });
    if (count == 0)
        return {};
    QString fromNo, toNo;
    ex.forEachRow(kDocFirstSql, window, [&](sql::Statement &st) { fromNo = printedDocNo(st.int64(0), prefix, _text(st, 1)); });
    ex.forEachRow(kDocLastSql, window, [&](sql::Statement &st) { toNo = printedDocNo(st.int64(0), prefix, _text(st, 1)); });
    return _docRows(count, cancelled, fromNo, toNo);
}

double InputCreditReport::taxable() const { return _sum(rows, &InputCreditRow::taxable); }
double InputCreditReport::cgst() const { return _sum(rows, &InputCreditRow::cgst); }
double InputCreditReport::sgst() const { return _sum(rows, &InputCreditRow::sgst); }
double InputCreditReport::igst() const { return _sum(rows, &InputCreditRow::igst); }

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
    const auto setting = [&](const char *key) -> std::optional<QString> {
        const QString k = QString::fromLatin1(key);
        return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
    };
    const std::optional<QString> companyGstin = setting("gstin");
    const std::optional<QString> companyState = setting("state_code");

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
            row.gstin = _gstin(_text(st, 7));
            row.head = _text(st, 8);
            row.rate = savedGstRate(subtotal, tax);
            row.taxable = subtotal;
            // Without a party the supply counts as within the state. The tax is split as the expense's posting
            // splits it, so the register's halves are the tax ledgers'.
            const bool hasParty = !st.isNull(9) && !st.isNull(6);
            const bool inter = hasParty && supplyTypeFor(_text(st, 7), _text(st, 10), companyGstin, companyState) ==
                                               SupplyType::interState;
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
                p.party = _party(part.parties, st, 4, 5, 6, [] { return -1; });
                p.firstRate = rates.size();
                purchases.push_back(p);
            }
            if (st.isNull(12)) {
                const double subtotal = st.real(13), tax = st.real(14);
                if (subtotal != 0 || tax != 0) {
                    const bool inter = supplyTypeFor(_text(st, 6), _text(st, 15), companyGstin, companyState) ==
                                       SupplyType::interState;
                    rates.push_back(_headerOnly(subtotal, tax, inter && !st.isNull(4)));
                }
                return;
            }
            _addLine(rates, purchases.back().firstRate, st.real(7), toPaise(st.real(8)), toPaise(st.real(9)),
                     toPaise(st.real(10)), toPaise(st.real(11)));
        });
        finish();
        _byDateAndNumber(purchases);
    };
    std::vector<PurchasePart> parts = _readInParts(ex, QStringLiteral("purchase"), from, to, PurchasePart{}, read);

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
                                         const QDateTime &to, const QString &type, std::optional<int> limit, int offset)
{
    const QString prefix = numberingFor(type, readSettingsMap(ex, db)).prefix;
    const bool saleSide = type == QLatin1String("sale") || type == QLatin1String("sales_return");
    const QString cash = saleSide ? QStringLiteral("Cash sale") : QStringLiteral("Cash purchase");
    // The rows as they come (date, id), with their date and number to put them in number order.
    std::vector<RegisterEntry> rows;
    std::vector<std::pair<int64_t, int64_t>> keys;
    if (!limit) {
        const size_t count = _voucherCount(ex, type, from, to);
        rows.reserve(count);
        keys.reserve(count);
    }
    std::unordered_map<int64_t, PartyNames> parties;
    LocalTimes times;
    const SettingsMap settings = readSettingsMap(ex, db);
    const std::optional<QString> companyGstin = _settingOf(settings, "gstin");
    const std::optional<QString> companyState = _settingOf(settings, "state_code");
    const auto onRow = [&](sql::Statement &st) {
        const int64_t seconds = st.int64(3), number = st.int64(1);
        const PartyNames *party = _party(parties, st, 6, 7, 8, [] { return -1; });
        // A voucher's few lines, summed by the query, rounded to the paisa once summed.
        RateSums figures{0, toPaise(st.real(9)), toPaise(st.real(10)), toPaise(st.real(11)), toPaise(st.real(12))};
        if (st.int64(13) == 0 && (st.real(14) != 0 || st.real(15) != 0))
            figures = _headerOnly(st.real(14), st.real(15),
                                  !st.isNull(6) && supplyTypeFor(_text(st, 8), _text(st, 16), companyGstin,
                                                                 companyState) == SupplyType::interState);
        rows.push_back(RegisterEntry{st.int64(0), times.at(seconds), printedDocNo(number, prefix, _text(st, 2)),
                                     party ? party->name : cash, party ? party->gstin : std::nullopt,
                                     fromPaise(figures.taxable), fromPaise(figures.cgst), fromPaise(figures.sgst),
                                     fromPaise(figures.igst), st.real(4), st.real(5)});
        keys.emplace_back(seconds, number);
    };
    if (limit)
        ex.forEachRow(kRegisterPageSql,
                      {type, sql::toEpochSeconds(from), sql::toEpochSeconds(to), int64_t(*limit), int64_t(offset)}, onRow);
    else
        ex.forEachRow(kRegisterAllSql, {type, sql::toEpochSeconds(from), sql::toEpochSeconds(to)}, onRow);
    if (std::is_sorted(keys.begin(), keys.end()))
        return rows;
    // Vouchers of one second numbered against their ids: reorder by (date, number), stably.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<RegisterEntry> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}

RegisterSummary registerSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                const QString &type)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    const std::optional<QString> companyGstin = _settingOf(settings, "gstin");
    const std::optional<QString> companyState = _settingOf(settings, "state_code");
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
            const RateSums r = _headerOnly(st.real(0), st.real(1),
                                           !st.isNull(2) && supplyTypeFor(_text(st, 3), _text(st, 4), companyGstin,
                                                                          companyState) == SupplyType::interState);
            s.taxable += r.taxable;
            s.tax += r.cgst + r.sgst + r.igst;
        });
    };
    Part sum;
    for (const Part &part : _readInParts(ex, type, from, to, Part{}, read)) {
        sum.count += part.count;
        sum.total += part.total;
        sum.unpaid += part.unpaid;
        sum.taxable += part.taxable;
        sum.tax += part.tax;
    }
    return {sum.count, fromPaise(sum.taxable), fromPaise(sum.tax), fromPaise(sum.total), fromPaise(sum.unpaid)};
}

QFuture<Gstr1Report> gstr1(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return gstr1(ex, db, from, to); });
}

QFuture<InputCreditReport> inputCreditRegister(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return inputCreditRegister(ex, db, from, to); });
}

QFuture<std::vector<RegisterEntry>> salesRegister(AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                                  const QString &type, std::optional<int> limit, int offset)
{
    return db.run([&db, from, to, type, limit, offset](sql::Executor &ex) {
        return salesRegister(ex, db, from, to, type, limit, offset);
    });
}

QFuture<RegisterSummary> registerSummary(AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                         const QString &type)
{
    return db.run([&db, from, to, type](sql::Executor &ex) { return registerSummary(ex, db, from, to, type); });
}

} // namespace gst_returns
