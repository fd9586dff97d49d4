/*
 * Builds the GSTR-1 report, the HSN summary and the document summary from the sale vouchers of a
 * half-open date window. The first two go through SalePass: its constructor loads the items,
 * copies of it stream one joined query over date ranges, and absorb merges those copies in date
 * order. Within a voucher the lines collapse into sums by rate, and the same lines also feed
 * groups by HSN code, unit and rate. gstr1 then sorts the vouchers and places every rate row in
 * B2B, B2CL or B2CS, while hsnRows produces the summary. The document summary alone runs three
 * small queries instead of a pass. Money is added as whole paise and turned back into rupees when
 * rows are written.
 */
#include "data/database/gst/gst_returns_worker.h"

#include "core/accounting/paise.h"
#include "core/gst/gst_engine.h"
#include "core/gst/gst_return_rules.h"
#include "core/gst/gst_states.h"
#include "core/invoice/numbering.h"
#include "data/database/store/app_database.h"
#include "data/database/store/local_times.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/gst/gst_return_reads.h"
#include "data/database/items/unit_queries_worker.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace gst_returns {

namespace {

// Every sale of the window with its lines; cancelled and line-less sales come too, for the document count.
constexpr const char *kSalePassSql =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, v.status = 'cancelled', v.party_id, p.name, p.gstin, "
    "p.state_code, l.item_id, l.gst_rate, l.taxable_value, l.cgst, l.sgst, l.igst, l.line_total, "
    "COALESCE(l.base_qty, l.qty), v.subtotal, v.tax_amount, l.id "
    "FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.type = 'sale' AND v.date >= ? AND v.date < ? ORDER BY v.date, v.id, l.id";
// Zero-based positions in the SELECT list of kSalePassSql, from sId = 0 to sLineId = 20. A column
// added to or moved in the query must move here too, or the reads silently take the wrong values.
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

// A missing HSN code is read as an empty one, so items with a null code and items with a blank
// code fall in the same group.
constexpr const char *kItemsSql = "SELECT id, COALESCE(hsn_code, ''), unit, name FROM items";

// TOTAL gives 0.0 for a window without rows, where SUM would give null; its result is a real, so
// the reader converts it back to an integer.
constexpr const char *kDocCountSql =
    "SELECT COUNT(*), TOTAL(status = 'cancelled') FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ?";
constexpr const char *kDocFirstSql =
    "SELECT number, doc_no FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ? ORDER BY number LIMIT 1";
constexpr const char *kDocLastSql =
    "SELECT number, doc_no FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ? ORDER BY number DESC LIMIT 1";

// Gives "code-name", or the bare code when no state name is found for it. An empty code stays
// empty, which is how an unknown place is shown.
QString _placeOfSupply(const QString &code)
{
    if (code.isEmpty())
        return code;
    const std::optional<QString> name = gstStateName(code);
    return name ? code + QLatin1Char('-') + *name : code;
}

// The two bound values of the "date >= ? AND date < ?" queries, in that order; a sale exactly at
// `to` belongs to the next window.
sql::SqlArgs _window(const QDateTime &from, const QDateTime &to)
{
    return {sql::toEpochSeconds(from), sql::toEpochSeconds(to)};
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

    // Adds the amounts but leaves rate alone: both sides must already belong to the same rate,
    // which the callers ensure by looking groups up by a key that holds it.
    void add(const HsnSums &part)
    {
        quantity += part.quantity;
        totalValue += part.totalValue;
        taxable += part.taxable;
        cgst += part.cgst;
        sgst += part.sgst;
        igst += part.igst;
    }
    // Leaves hsn, uqc and description unset, as they come from the group's key and not from its
    // sums; hsnRows fills them in.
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

// The document row from the sales' count and their lowest and highest numbers (cancelled ones included).
std::vector<GstDocRow> _docRows(int64_t count, int64_t cancelled, const QString &fromNo, const QString &toNo)
{
    // A window without sales gives no row at all rather than a row of zeros.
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
    // Points into the party map of the pass that read the voucher, so that map must live as long
    // as the voucher does. Null for a sale without a party.
    const PartyNames *party = nullptr;
    std::optional<QString> docNo;
    // Positions in the rates vector read along with this voucher, not in that of another run; the
    // two vectors have to stay together.
    size_t firstRate = 0;
    size_t endRate = 0;
};

// An HSN group while it is summed: the lines of one code, unit and rate.
struct HsnGroup
{
    int code = 0; // index into the codes
    // Starts at the largest int so that the first line's rank always replaces it in std::min.
    int nameRank = std::numeric_limits<int>::max(); // the smallest item name among its lines
    HsnSums sums;
};

// What one pass over the sales of a window gathers. Every sum adds its lines in the pass's order (date, voucher
// id, line id), the order the grouped queries summed them in.
class SalePass
{
public:
    // With invoices false the pass keeps no vouchers or rates, only the counts and HSN groups.
    // companyState is the resolved code used as the fallback place of supply; the other two are
    // the settings as stored, needed to tell inter-state from intra-state for sales without lines.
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
            // Items with the same code and unit share one index into m_codes, so later grouping
            // compares an int instead of two strings.
            const QPair<QString, QString> key(st.text(1), st.text(2));
            auto code = codeAt.constFind(key);
            if (code == codeAt.cend()) {
                code = codeAt.insert(key, int(m_codes.size()));
                m_codes.push_back(key);
            }
            // nameRank holds the item's index for now; the loop at the end of the constructor
            // replaces it with the real rank once the names are sorted.
            m_items.emplace(st.int64(0), Item{*code, int(names.size())});
            // Compared as UTF-8 bytes, because QString compares UTF-16 units and would order some
            // characters differently from the database.
            names.push_back(st.text(3).toUtf8());
            m_names.push_back(st.text(3));
        });
        std::vector<int> order(names.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // order lists item indexes by name and rank is its inverse: for Rice, Atta, Dal, order is
        // {1, 2, 0} and rank is {2, 0, 1}. The smallest name of a group is then found by comparing
        // ints.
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
        // Registered before any copy of the pass is made, so this index means the same place in
        // every copy.
        m_companyPlace = placeIndex(_placeOfSupply(m_companyState.value_or(QString())));
    }

    // Reads the sales of [from, to) (epoch seconds), about `sales` of them.
    void run(sql::Executor &ex, int64_t from, int64_t to, size_t sales)
    {
        // Three rates per sale is only a guess at the room needed; the vectors still grow when it
        // is too small.
        if (m_invoices) {
            vouchers.reserve(sales);
            rates.reserve(3 * sales);
        }
        int64_t current = 0;
        bool started = false;
        bool skipLines = false;
        ex.forEachRow(kSalePassSql, {from, to}, [&](sql::Statement &st) {
            const int64_t id = st.int64(sId);
            // The query orders by date and then id, so a voucher's rows are adjacent and a changed
            // id means a new voucher. The previous one is closed first, while its rates are still
            // the tail of the vector. `started` keeps a first voucher with id 0 from being missed.
            if (!started || id != current) {
                finishVoucher();
                started = true;
                current = id;
                const int64_t number = st.int64(sNumber);
                const bool cancelled = st.int64(sCancelled) != 0;
                // Counted before anything is skipped, so cancelled and line-less sales are in the
                // document count and in the number range below.
                ++count;
                if (cancelled)
                    ++cancelledCount;
                // The strict comparison keeps the first document number read when two sales carry
                // the same number.
                if (!lowest || number < lowest->first)
                    lowest = {number, columnText(st, sDocNo)};
                if (!highest || number > highest->first)
                    highest = {number, columnText(st, sDocNo)};
                // The left join gives a null line id only when the voucher has no lines; a line
                // without an item still has its id.
                const bool lineless = st.isNull(sLineId);
                const double headerTaxable = st.real(sSubtotal), headerTax = st.real(sTaxAmount);
                const bool headerOnly = !cancelled && lineless && (headerTaxable != 0 || headerTax != 0);
                skipLines = cancelled || st.isNull(sItem);
                // A header-only sale has no lines to add but still needs an entry here, because
                // its one rate row must belong to a voucher.
                if ((!skipLines || headerOnly) && m_invoices) {
                    SaleVoucher v;
                    v.id = id;
                    v.number = number;
                    v.seconds = st.int64(sDate);
                    v.total = st.real(sTotal);
                    // partyOf calls this function only the first time a party id comes, so the
                    // state is resolved once per party and later vouchers reuse the stored index.
                    v.party = partyOf(m_parties, st, sPartyId, sPartyName, sGstin, [&] {
                        std::optional<QString> code = resolveStateCode(columnText(st, sGstin), columnText(st, sState));
                        if (!code)
                            code = m_companyState;
                        return placeIndex(_placeOfSupply(code.value_or(QString())));
                    });
                    v.docNo = columnText(st, sDocNo);
                    v.firstRate = rates.size();
                    vouchers.push_back(std::move(v));
                    m_open = true;
                }
                if (headerOnly) {
                    // A sale without a party counts as intra-state.
                    const bool inter = !st.isNull(sPartyId) &&
                                       supplyTypeFor(columnText(st, sGstin), columnText(st, sState), m_companyGstin,
                                                     m_companyStateSetting) == SupplyType::interState;
                    const RateSums r = headerOnlySums(headerTaxable, headerTax, inter);
                    if (m_invoices)
                        rates.push_back(r);
                    // Kept apart from the item groups, as there is no item to give a code or unit.
                    // The supply is part of the key, so one rate can give two rows, one for each
                    // kind of supply.
                    HsnSums &h = m_headerHsn[{r.rate, inter}];
                    h.rate = r.rate;
                    h.taxable += r.taxable;
                    // There is no line total to read, so the value is rebuilt: 1000.00 taxable
                    // with 90.00 each of CGST and SGST gives 118000 paise.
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
            // Each amount is made whole paise before it is added, so the sums are integer sums and
            // do not depend on the order of the lines.
            const int64_t taxable = toPaise(st.real(sTaxable)), cgst = toPaise(st.real(sCgst)),
                          sgst = toPaise(st.real(sSgst)), igst = toPaise(st.real(sIgst));
            if (m_invoices)
                addRateLine(rates, vouchers.back().firstRate, rate, taxable, cgst, sgst, igst);
            addHsn(st.int64(sItem), rate, st.real(sQuantity), st.real(sLineTotal), taxable, cgst, sgst, igst);
        });
        // No later row announces the end of the last voucher, so it is closed here; without this
        // its endRate would stay 0 and its rows would be lost.
        finishVoucher();
    }

    // Adds what a copy of this pass gathered over the next date range (every one of its sales dated after this
    // pass's): its vouchers follow these, its sums are added to these. The copy's parties are kept here, as its
    // vouchers point to them.
    void absorb(SalePass &&part)
    {
        // The copy numbered places in the order it met them, so its index is turned into the text
        // and then into this pass's own index. This is done before the map is moved away; the
        // vouchers see the new index through their party pointers.
        for (auto &[id, party] : part.m_parties)
            party.place = placeIndex(part.m_places[size_t(party.place)]);
        // Vouchers and rates move as a pair, so the firstRate and endRate positions need no
        // shifting.
        m_runs.push_back({std::move(part.vouchers), std::move(part.rates)});
        for (Run &run : part.m_runs)
            m_runs.push_back(std::move(run));
        // Moving an unordered_map leaves its nodes where they are, so the vouchers' party pointers
        // hold; a copied map would leave them pointing at the old nodes.
        m_partParties.push_back(std::move(part.m_parties));
        count += part.count;
        cancelledCount += part.cancelledCount;
        if (part.lowest && (!lowest || part.lowest->first < lowest->first))
            lowest = std::move(part.lowest);
        if (part.highest && (!highest || part.highest->first > highest->first))
            highest = std::move(part.highest);
        for (HsnGroup &g : part.m_hsn) {
            // Code indexes and name ranks can be compared across copies because they were all
            // fixed by the constructor before copying. The size of m_hsn is taken before the push,
            // so it is the index the new group gets.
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
        // UTF-8 keys are made once per code, so the sort compares bytes without converting strings
        // at each comparison.
        std::vector<std::pair<QByteArray, QByteArray>> keys;
        keys.reserve(m_codes.size());
        for (const auto &code : m_codes)
            keys.emplace_back(code.first.toUtf8(), code.second.toUtf8());
        // Sorts the groups in place, which makes the indexes in m_hsnAt and in each item's
        // lastGroup stale. Call this only after the last run or absorb.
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
            // The unit is looked up in upper case, so "kg" and "KG" find the same entry; a unit
            // without one is reported as OTH-OTHERS.
            row.uqc = uqc.value(m_codes[size_t(g.code)].second.toUpper(), QStringLiteral("OTH-OTHERS"));
            row.description = m_names[size_t(m_byRank[size_t(g.nameRank)])];
            rows.push_back(std::move(row));
        }
        // Sales without lines have no item and so no code: they close the summary under a blank HSN.
        for (const auto &[key, sums] : m_headerHsn) {
            // Quantity stays 0 and the description stays blank, since neither is held for these
            // sales.
            GstHsnRow row = sums.row();
            row.uqc = QStringLiteral("OTH-OTHERS");
            rows.push_back(std::move(row));
        }
        return rows;
    }

    const QString &place(const PartyNames *party) const
    {
        // The returned reference points into m_places, which a later run or absorb may reallocate.
        return m_places[size_t(party ? party->place : m_companyPlace)];
    }
    // Equal indexes mean equal place texts, also across absorbed copies, so the index can stand
    // for the text in a grouping key.
    int placeOf(const PartyNames *party) const { return party ? party->place : m_companyPlace; }

    // Calls f(vouchers, rates) for the vouchers this pass read, then for those of each absorbed copy, in date
    // order; each voucher's rates are in the rates given with it.
    template <class F> void forEachRun(F f)
    {
        f(vouchers, rates);
        for (Run &run : m_runs)
            f(run.vouchers, run.rates);
    }

    // Filled by run on this very object. After _runPass they are empty here and the data sits in
    // the absorbed runs, so read them through forEachRun.
    std::vector<SaleVoucher> vouchers;
    std::vector<RateSums> rates;
    int64_t count = 0;
    int64_t cancelledCount = 0;
    // The lowest number with its document number as stored; none until a sale is read.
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

    // Does nothing unless a voucher is open, so it can be called before the first voucher and
    // after skipped ones. It sorts from firstRate to the end of rates, which is right only while
    // the open voucher is the last to have added any.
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
        // A line whose item id has no row in items joins no HSN group, though its amounts are
        // already in the voucher's rates when invoices are gathered.
        const auto found = m_items.find(itemId);
        if (found == m_items.end())
            return;
        Item &item = found->second;
        // The map is searched only when the item's rate differs from that of its last line. For
        // rates 5, 5, 12, 5 the second line skips the search, and the last finds the first group
        // again through the map.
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
        // Taken after the possible push_back above, which may reallocate m_hsn and would leave an
        // earlier reference dangling.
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
    // The nodes of an unordered_map keep their address when it grows, which the party pointers in
    // the vouchers rely on.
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
    // pass serves as the blank that gets copied, so it must not have read anything yet. A window
    // read once also comes back as a vector of one part, so both ways end in the same absorb loop.
    std::vector<SalePass> parts = readInParts(ex, QStringLiteral("sale"), from, to, pass,
                                              [](SalePass &part, sql::Executor &on, int64_t first, int64_t end,
                                                 size_t sales) { part.run(on, first, end, sales); });
    for (SalePass &part : parts)
        pass.absorb(std::move(part));
}

} // namespace

double Gstr1Report::b2bTaxable() const { return paiseTotal(b2b, &GstInvoiceRow::taxable); }
double Gstr1Report::b2clTaxable() const { return paiseTotal(b2cl, &GstInvoiceRow::taxable); }
double Gstr1Report::b2csTaxable() const { return paiseTotal(b2cs, &GstB2csRow::taxable); }
double Gstr1Report::totalTaxable() const
{
    // Added through PaiseSum rather than as doubles, so the three subtotals bring no
    // floating-point noise into the total.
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
    // A voucher has one row for each of its rates, so ids are gathered in a set: an invoice with
    // lines at 5 and 18 gives two rows but counts once. Sales summed into B2CS carry no voucher id
    // and are not counted.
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
    // Every bill reads as its invoice printed it.
    const auto printed = [&settings](int64_t number, const std::optional<QString> &docNo) {
        return printedNumber(QStringLiteral("sale"), number, docNo, settings);
    };
    // Place of supply: the buyer's state (its stored code, else its GSTIN's), else the seller's.
    SalePass pass(ex, true, resolveStateCode(settingOf(settings, "gstin"), settingOf(settings, "state_code")),
                  settingOf(settings, "gstin"), settingOf(settings, "state_code"));
    _runPass(ex, pass, from, to);
    // Sorting within each run is enough, since the runs cover successive date ranges that do not
    // overlap. Only vouchers move; their rates stay put and are still found by position.
    pass.forEachRun([](std::vector<SaleVoucher> &vouchers, std::vector<RateSums> &) { byDateAndNumber(vouchers); });

    Gstr1Report report;
    report.month = from;
    report.to = to;
    std::vector<GstB2csRow> groups;
    std::vector<RateSums> groupSums; // each group's sums, in paise
    std::map<std::tuple<int, bool, double>, size_t> groupAt; // place, inter-state and rate → index in groups
    LocalTimes times;
    const QString cashSale = QStringLiteral("Cash sale");
    // Counts the B2B rows first, so that the list is allocated once.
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
            // The date and printed number are worked out on first use and then shared by the
            // voucher's rows; a sale that goes wholly into B2CS needs no printed number.
            const auto row = [&](const RateSums &r) {
                if (!date)
                    date = times.at(v.seconds);
                if (invoiceNo.isNull())
                    invoiceNo = printed(v.number, v.docNo);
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
            // Each rate of a voucher is placed by itself, in a fixed order of tests: a buyer with
            // a GSTIN goes to B2B, then isB2cl is asked, and what remains is summed into B2CS.
            for (size_t i = v.firstRate; i < v.endRate; ++i) {
                const RateSums &r = rates[i];
                if (v.party && v.party->gstin) {
                    report.b2b.push_back(row(r));
                    continue;
                }
                // Handed over as a function, so the local date is worked out only if isB2cl asks
                // for it.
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
                // groups and groupSums grow together, so one index serves both. Here groups holds
                // the labels and zero amounts, while the paise add up in groupSums.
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
    // Converted once, after the last addition, so no group gathers rounding errors along the way.
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].taxable = fromPaise(groupSums[i].taxable);
        groups[i].cgst = fromPaise(groupSums[i].cgst);
        groups[i].sgst = fromPaise(groupSums[i].sgst);
        groups[i].igst = fromPaise(groupSums[i].igst);
    }
    report.b2cs = std::move(groups);
    // Rows of one place and rate, such as an INTER and an INTRA row, compare equal here and keep
    // the order in which they were first met.
    std::stable_sort(report.b2cs.begin(), report.b2cs.end(), [](const GstB2csRow &a, const GstB2csRow &b) {
        if (a.placeOfSupply != b.placeOfSupply)
            return a.placeOfSupply < b.placeOfSupply;
        return a.rate < b.rate;
    });
    report.hsn = pass.hsnRows(uqcByUnitCode(ex, db));
    report.docs = _docRows(pass.count, pass.cancelledCount,
                           pass.lowest ? printed(pass.lowest->first, pass.lowest->second) : QString(),
                           pass.highest ? printed(pass.highest->first, pass.highest->second) : QString());
    return report;
}

std::vector<GstHsnRow> hsnSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    // No company state is given because places are not used here, but the GSTIN and state settings
    // still decide the supply of sales without lines.
    SalePass pass(ex, false, std::nullopt, settingOf(settings, "gstin"), settingOf(settings, "state_code"));
    _runPass(ex, pass, from, to);
    return pass.hsnRows(uqcByUnitCode(ex, db));
}

std::vector<GstDocRow> documentSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                       const QDateTime &to)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    const sql::SqlArgs window = _window(from, to);
    int64_t count = 0;
    int64_t cancelled = 0;
    ex.forEachRow(kDocCountSql, window, [&](sql::Statement &st) {
        count = st.int64(0);
        cancelled = int64_t(st.real(1));
    });
    // Leaves before the lowest and highest numbers are looked up, as there would be none to find.
    if (count == 0)
        return {};
    QString fromNo, toNo;
    const auto printed = [&settings](sql::Statement &st) {
        return printedNumber(QStringLiteral("sale"), st.int64(0), columnText(st, 1), settings);
    };
    // Sorted by number and not by date, so a sale entered late with a low number still opens the
    // range, as it does in the pass.
    ex.forEachRow(kDocFirstSql, window, [&](sql::Statement &st) { fromNo = printed(st); });
    ex.forEachRow(kDocLastSql, window, [&](sql::Statement &st) { toNo = printed(st); });
    return _docRows(count, cancelled, fromNo, toNo);
}

QFuture<Gstr1Report> gstr1(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    // The dates are copied but db is held by reference, so it must outlive the returned future's
    // work. The inner call picks the overload that takes an executor.
    return db.run([&db, from, to](sql::Executor &ex) { return gstr1(ex, db, from, to); });
}
} // namespace gst_returns
