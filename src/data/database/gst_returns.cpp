/*
 * Reads the sale, purchase and expense vouchers of a date window and turns them into the GSTR-1
 * tables, the input credit register and the voucher registers. The functions taking an executor do
 * the work; those taking just the database run the same calls through AppDatabase::run and return
 * a future. SQL filters and sums the voucher lines, while printed numbers, place of supply, the
 * choice of GSTR-1 table and the tax split of expenses are settled row by row in the callbacks.
 * Those callbacks read columns by position, so a query's SELECT list and its callback must change
 * together.
 */
#include "data/database/gst_returns.h"

#include "core/gst/gst_engine.h"
#include "core/gst/gst_states.h"
#include "core/invoice/numbering.h"
#include "data/database/app_database.h"
#include "data/database/local_times.h"
#include "data/database/settings_queries.h"
#include "data/database/unit_queries.h"
#include "data/sql/column.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace gst_returns {

namespace {

// The sales of the window by voucher and rate.
constexpr const char *kSaleRowsSql =
    "SELECT v.id, v.number, v.doc_no, v.date, v.total, p.name, p.gstin, p.state_code, l.gst_rate, "
    "SUM(l.taxable_value), SUM(l.cgst), SUM(l.sgst), SUM(l.igst) "
    "FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id LEFT JOIN parties p ON p.id = v.party_id "
    "WHERE v.type = 'sale' AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "GROUP BY v.id, l.gst_rate ORDER BY v.date, v.number, l.gst_rate";

// COALESCE puts items with a null code and items with an empty one into the same group.
// MIN(i.name) gives a group of several items one repeatable description. Lines without a base
// quantity count with their own quantity.
constexpr const char *kHsnSql =
    "SELECT COALESCE(i.hsn_code, '') AS hsn, i.unit, l.gst_rate, MIN(i.name), SUM(COALESCE(l.base_qty, l.qty)), "
    "SUM(l.taxable_value), SUM(l.line_total), SUM(l.cgst), SUM(l.sgst), SUM(l.igst) "
    "FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id JOIN items i ON i.id = l.item_id "
    "WHERE v.type = 'sale' AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "GROUP BY hsn, i.unit, l.gst_rate ORDER BY hsn, l.gst_rate";

// Cancelled sales are kept here, unlike in the other queries, because the document table reports
// them. TOTAL adds 1 for a cancelled voucher and 0 for another, and yields 0.0 rather than NULL
// when the window is empty.
constexpr const char *kDocCountSql =
    "SELECT COUNT(*), TOTAL(status = 'cancelled') FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ?";
// The lowest number in the window, whatever its date within it; a cancelled voucher can be the
// first or the last of the range.
constexpr const char *kDocFirstSql =
    "SELECT number, doc_no FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ? ORDER BY number LIMIT 1";
constexpr const char *kDocLastSql =
    "SELECT number, doc_no FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ? ORDER BY number DESC LIMIT 1";

// One row per purchase and rate, so v.total repeats: a purchase with lines at 5 and 18 percent
// gives two rows that both carry the full total. Adding up that column would count the purchase
// twice. The inner join leaves out purchases without lines.
constexpr const char *kPurchaseRowsSql =
    "SELECT v.id, v.number, v.date, v.total, p.name, p.gstin, l.gst_rate, "
    "SUM(l.taxable_value), SUM(l.cgst), SUM(l.sgst), SUM(l.igst) "
    "FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id LEFT JOIN parties p ON p.id = v.party_id "
    "WHERE v.type = 'purchase' AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "GROUP BY v.id, l.gst_rate ORDER BY v.date, v.number";

// Expenses are read from the voucher's own subtotal and tax, without lines, so there is one row
// per expense. Those without tax carry no credit and are left out.
constexpr const char *kExpenseRowsSql =
    "SELECT v.id, v.number, v.date, v.total, v.subtotal, v.tax_amount, p.name, p.gstin, a.name, v.party_id, "
    "p.state_code "
    "FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN accounts a ON a.id = v.account_id "
    "WHERE v.type = 'expense' AND v.tax_amount > 0 AND v.date >= ? AND v.date < ? AND v.status != 'cancelled' "
    "ORDER BY v.date, v.number";

// One page of a register: the vouchers first (by the type and date index), then their lines' sums.
constexpr const char *kRegisterSql =
    "WITH page AS (SELECT id, number, doc_no, date, total, amount_paid, party_id FROM vouchers "
    "WHERE type = ? AND date >= ? AND date < ? AND status != 'cancelled' ORDER BY date, number LIMIT ? OFFSET ?) "
    "SELECT page.id, page.number, page.doc_no, page.date, page.total, page.amount_paid, p.name, p.gstin, "
    "COALESCE(SUM(l.taxable_value), 0), COALESCE(SUM(l.cgst), 0), COALESCE(SUM(l.sgst), 0), COALESCE(SUM(l.igst), 0) "
    "FROM page LEFT JOIN voucher_lines l ON l.voucher_id = page.id LEFT JOIN parties p ON p.id = page.party_id "
    "GROUP BY page.id ORDER BY page.date, page.number";

// The voucher sums are subqueries of their own because a join with the lines would repeat the
// voucher's total: one of 1180 with two lines would add 2360. The numbered parameters let three
// bound values serve every subquery, and TOTAL gives 0.0 when nothing matches.
constexpr const char *kRegisterSummarySql =
    "SELECT (SELECT COUNT(*) FROM vouchers WHERE type = ?1 AND date >= ?2 AND date < ?3 AND status != 'cancelled'), "
    "(SELECT TOTAL(total) FROM vouchers WHERE type = ?1 AND date >= ?2 AND date < ?3 AND status != 'cancelled'), "
    "(SELECT TOTAL(total - amount_paid) FROM vouchers "
    "WHERE type = ?1 AND date >= ?2 AND date < ?3 AND status != 'cancelled'), "
    "s.taxable, s.tax FROM (SELECT TOTAL(l.taxable_value) AS taxable, TOTAL(l.cgst + l.sgst + l.igst) AS tax "
    "FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.type = ?1 AND v.date >= ?2 AND v.date < ?3 AND v.status != 'cancelled') s";

// Keeps NULL apart from an empty string, which the place key in gstr1 relies on.
std::optional<QString> _text(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

// A GSTIN as reported: trimmed, none when missing or blank.
std::optional<QString> _gstin(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    // A GSTIN of blanks must come out as none, since gstr1 files a sale under B2B as soon as this
    // value is present.
    const QString trimmed = stored->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The code stands before the name, so the sort in gstr1 orders the places by state code.
QString _placeOfSupply(const QString &code)
{
    if (code.isEmpty())
        return code;
    const std::optional<QString> name = gstStateName(code);
    return name ? code + QLatin1Char('-') + *name : code;
}

// The member pointer picks the column, so one loop serves the different row types; no rows give 0.
template <class Row> double _sum(const std::vector<Row> &rows, double Row::*field)
{
    double total = 0;
    for (const Row &r : rows)
        total += r.*field;
    return total;
}

// Works for row types that have cgst, sgst and igst fields.
template <class Row> double _tax(const std::vector<Row> &rows)
{
    double total = 0;
    for (const Row &r : rows)
        total += r.cgst + r.sgst + r.igst;
    return total;
}

// The two bounds in the order the queries compare them, date >= ? and date < ?, as epoch seconds
// like the stored dates. For April, `to` is midnight on 1 May, and a voucher dated at that second
// belongs to May.
sql::SqlArgs _window(const QDateTime &from, const QDateTime &to)
{
    return {sql::toEpochSeconds(from), sql::toEpochSeconds(to)};
}

} // namespace

double Gstr1Report::b2bTaxable() const { return _sum(b2b, &GstInvoiceRow::taxable); }
double Gstr1Report::b2clTaxable() const { return _sum(b2cl, &GstInvoiceRow::taxable); }
double Gstr1Report::b2csTaxable() const { return _sum(b2cs, &GstB2csRow::taxable); }
// gstr1 puts a voucher's sum at one rate into just one of the three tables, so adding them counts
// nothing twice.
double Gstr1Report::totalTaxable() const { return b2bTaxable() + b2clTaxable() + b2csTaxable(); }
double Gstr1Report::totalTax() const { return _tax(b2b) + _tax(b2cl) + _tax(b2cs); }

int Gstr1Report::invoiceCount() const
{
    // An invoice with lines at 5 and 18 percent has two rows with the same voucher id, and the set
    // counts it once. B2CS rows are sums without a voucher id and can't take part.
    std::set<int64_t> ids;
    for (const auto *list : {&b2b, &b2cl}) {
        for (const GstInvoiceRow &r : *list)
            ids.insert(r.voucherId);
    }
    return int(ids.size());
}

// The limit goes by the invoice's own date: 31 July 2024 gives 250000, 1 August 2024 gives 100000.
// A window that spans the change therefore applies both.
double b2clLimit(const QDate &invoiceDate)
{
    return invoiceDate < QDate(2024, 8, 1) ? 250000.0 : 100000.0;
}

// Builds the three sales tables in one pass over the rows by voucher and rate, then has hsnSummary
// and documentSummary query the same window for the other two.
Gstr1Report gstr1(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    const SettingsMap settings = readSettingsMap(ex, db);
    // The GSTR-1 prefix: "invoice_prefix" trimmed, "INV" only when the key is missing.
    const QString prefix = settings.contains(QStringLiteral("invoice_prefix"))
                               ? settings.value(QStringLiteral("invoice_prefix")).trimmed()
                               : QStringLiteral("INV");
    // Tells a missing key (nullopt) from a key stored with an empty value, which value() alone
    // would not.
    const auto setting = [&](const char *key) -> std::optional<QString> {
        const QString k = QString::fromLatin1(key);
        return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
    };
    // Worked out once, before the pass, as the fallback for buyers whose own state can't be found.
    const std::optional<QString> companyState = resolveStateCode(setting("gstin"), setting("state_code"));

    Gstr1Report report;
    report.month = from;
    report.to = to;
    // B2CS rows gather here in the order of their first sale. The hash stores positions and not
    // pointers, because the vector may move its elements as it grows.
    std::vector<GstB2csRow> groups;
    QHash<QString, size_t> groupAt; // place, kind and rate → index in groups
    QHash<QString, QString> places; // the party's stored GSTIN and state → place of supply
    LocalTimes times;
    // Rows arrive by date, number and rate, and the B2B and B2CL lists keep that order because
    // they are just appended to.
    ex.forEachRow(kSaleRowsSql, _window(from, to), [&](sql::Statement &st) {
        GstInvoiceRow row;
        row.voucherId = st.int64(0);
        row.invoiceNo = printedDocNo(st.int64(1), prefix, _text(st, 2));
        row.date = times.at(st.int64(3));
        row.invoiceValue = st.real(4);
        row.partyName = st.isNull(5) ? QStringLiteral("Cash sale") : st.text(5);
        row.gstin = _gstin(_text(st, 6));
        // Place of supply: the buyer's state (its stored code, else its GSTIN's), else the seller's.
        const std::optional<QString> storedGstin = _text(st, 6), storedState = _text(st, 7);
        // The "+" marks a stored value and "-" a NULL, so the two can't share a key: a NULL GSTIN
        // with state 27 gives "-|+27", an empty GSTIN gives "+|+27". Many invoices of one buyer
        // then resolve their state once.
        const QString placeKey = (storedGstin ? QLatin1Char('+') + *storedGstin : QStringLiteral("-")) + QLatin1Char('|') +
                                 (storedState ? QLatin1Char('+') + *storedState : QStringLiteral("-"));
        auto place = places.constFind(placeKey);
        if (place == places.cend()) {
            std::optional<QString> code = resolveStateCode(storedGstin, storedState);
            if (!code)
                code = companyState;
            // With neither a buyer's nor a company state the place is an empty string. insert
            // returns the new entry, so `place` is valid below whether it was found or added.
            place = places.insert(placeKey, _placeOfSupply(code.value_or(QString())));
        }
        row.placeOfSupply = *place;
        row.rate = st.real(8);
        row.taxable = st.real(9);
        row.cgst = st.real(10);
        row.sgst = st.real(11);
        row.igst = st.real(12);
        // A GSTIN decides first, whatever the amount. Without one, the whole invoice's value is
        // compared, not this rate's share: an inter-state invoice of 120000 dated 5 August 2024,
        // split over two taxed rates, puts both rows in B2CL. A value exactly at the limit is not
        // above it and goes to B2CS.
        if (row.gstin) {
            report.b2b.push_back(std::move(row));
        } else if (row.igst > 0 && row.invoiceValue > b2clLimit(row.date.date())) {
            report.b2cl.push_back(std::move(row));
        } else {
            const QString type = row.igst > 0 ? QStringLiteral("INTER") : QStringLiteral("INTRA");
            // Seventeen significant digits tell any two different doubles apart, so distinct rates
            // can't merge. A local sale at 18 percent has a key such as "27-Maharashtra|INTRA|18".
            const QString key = row.placeOfSupply + QLatin1Char('|') + type + QLatin1Char('|') +
                                QString::number(row.rate, 'g', 17);
            auto found = groupAt.constFind(key);
            if (found == groupAt.cend()) {
                // The size before push_back is the position the new group will take, so the index
                // must be stored first.
                found = groupAt.insert(key, groups.size());
                groups.push_back(GstB2csRow{row.placeOfSupply, type, row.rate, 0, 0, 0, 0});
            }
            // Taken after the possible push_back, which could move the vector's elements and leave
            // an earlier reference dangling.
            GstB2csRow &group = groups[*found];
            group.taxable += row.taxable;
            group.cgst += row.cgst;
            group.sgst += row.sgst;
            group.igst += row.igst;
        }
    });
    report.b2cs = std::move(groups);
    // The kind isn't compared, so INTER and INTRA rows of the same place and rate stay in the
    // order of their first sale.
    std::stable_sort(report.b2cs.begin(), report.b2cs.end(), [](const GstB2csRow &a, const GstB2csRow &b) {
        if (a.placeOfSupply != b.placeOfSupply)
            return a.placeOfSupply < b.placeOfSupply;
        return a.rate < b.rate;
    });
    // Needs a query of its own: the rows above are summed by voucher and no longer know their
    // items.
    report.hsn = hsnSummary(ex, db, from, to);
    // Gets the same prefix as the invoice rows, so the range's ends are printed as the invoices
    // themselves are.
    report.docs = documentSummary(ex, db, from, to, prefix);
    return report;
}

std::vector<GstHsnRow> hsnSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    const QHash<QString, QString> uqc = uqcByUnitCode(ex, db);
    std::vector<GstHsnRow> rows;
    ex.forEachRow(kHsnSql, _window(from, to), [&](sql::Statement &st) {
        GstHsnRow row;
        row.hsn = st.text(0);
        // The unit is looked up in upper case, and one without a mapping is reported as
        // "OTH-OTHERS".
        row.uqc = uqc.value(st.text(1).toUpper(), QStringLiteral("OTH-OTHERS"));
        row.rate = st.real(2);
        row.description = st.isNull(3) ? QString() : st.text(3);
        row.quantity = st.real(4);
        row.taxable = st.real(5);
        row.totalValue = st.real(6);
        row.cgst = st.real(7);
        row.sgst = st.real(8);
        row.igst = st.real(9);
        rows.push_back(std::move(row));
    });
    return rows;
}

std::vector<GstDocRow> documentSummary(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                       const QDateTime &to, const QString &prefix)
{
    const sql::SqlArgs window = _window(from, to);
    int64_t count = 0;
    int64_t cancelled = 0;
    ex.forEachRow(kDocCountSql, window, [&](sql::Statement &st) {
        count = st.int64(0);
        // TOTAL returns a floating-point value, so it is read as real and then converted.
        cancelled = int64_t(st.real(1));
    });
    // An empty window gives an empty table and not a row with blank numbers. Past this point the
    // first and last queries, which use the same filter, have a voucher to find.
    if (count == 0)
        return {};
    // The count is of vouchers, not the span of numbers: sales 5, 6 and 8 with 6 cancelled give
    // the range 5 to 8, three in total and one cancelled.
    GstDocRow row{QStringLiteral("Invoices for outward supply"), {}, {}, count, cancelled};
    ex.forEachRow(kDocFirstSql, window, [&](sql::Statement &st) { row.fromNo = printedDocNo(st.int64(0), prefix, _text(st, 1)); });
    ex.forEachRow(kDocLastSql, window, [&](sql::Statement &st) { row.toNo = printedDocNo(st.int64(0), prefix, _text(st, 1)); });
    return {row};
}

double InputCreditReport::taxable() const { return _sum(rows, &InputCreditRow::taxable); }
double InputCreditReport::cgst() const { return _sum(rows, &InputCreditRow::cgst); }
double InputCreditReport::sgst() const { return _sum(rows, &InputCreditRow::sgst); }
double InputCreditReport::igst() const { return _sum(rows, &InputCreditRow::igst); }

double InputCreditReport::atRisk() const
{
    double total = 0;
    for (const InputCreditRow &r : rows) {
        // inputCreditRegister already turns a blank GSTIN into none; the test for empty covers
        // rows filled in otherwise.
        if (!r.gstin || r.gstin->isEmpty())
            total += r.cgst + r.sgst + r.igst;
    }
    return total;
}

// Rates are matched by exact equality. That suits rates read from the lines and the whole
// percentages computed for expenses, so an expense at 18 joins the purchases at 18.
std::vector<std::pair<double, std::array<double, 4>>> InputCreditReport::byRate() const
{
    std::vector<std::pair<double, std::array<double, 4>>> out;
    for (const InputCreditRow &r : rows) {
        auto found = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == r.rate; });
        if (found == out.end()) {
            out.push_back({r.rate, {0, 0, 0, 0}});
            // push_back may have invalidated the old iterators, so the new entry is located
            // afresh.
            found = out.end() - 1;
        }
        found->second[0] += r.taxable;
        found->second[1] += r.cgst;
        found->second[2] += r.sgst;
        found->second[3] += r.igst;
    }
    return out;
}

// Appends the purchases, then the taxed expenses, and finally puts both in one order by date.
InputCreditReport inputCreditRegister(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                      const QDateTime &to)
{
    InputCreditReport report;
    report.month = from;
    report.to = to;
    LocalTimes times;
    ex.forEachRow(kPurchaseRowsSql, _window(from, to), [&](sql::Statement &st) {
        InputCreditRow row;
        row.reference = QStringLiteral("PUR-") + QString::number(st.int64(1));
        row.date = times.at(st.int64(2));
        row.total = st.real(3);
        row.party = st.isNull(4) ? QStringLiteral("Cash purchase") : st.text(4);
        row.gstin = _gstin(_text(st, 5));
        row.head = QStringLiteral("Purchases");
        row.rate = st.real(6);
        row.taxable = st.real(7);
        row.cgst = st.real(8);
        row.sgst = st.real(9);
        row.igst = st.real(10);
        report.rows.push_back(std::move(row));
    });

    // The company's side of the supply, read once for every expense.
    const SettingsMap settings = readSettingsMap(ex, db);
    const auto setting = [&](const char *key) -> std::optional<QString> {
        const QString k = QString::fromLatin1(key);
        return settings.contains(k) ? std::optional<QString>(settings.value(k)) : std::nullopt;
    };
    const std::optional<QString> companyGstin = setting("gstin");
    const std::optional<QString> companyState = setting("state_code");
    ex.forEachRow(kExpenseRowsSql, _window(from, to), [&](sql::Statement &st) {
        InputCreditRow row;
        row.reference = QStringLiteral("EXP-") + QString::number(st.int64(1));
        row.date = times.at(st.int64(2));
        row.total = st.real(3);
        const double subtotal = st.real(4);
        const double tax = st.real(5);
        row.party = st.isNull(6) ? QStringLiteral("Cash expense") : st.text(6);
        row.gstin = _gstin(_text(st, 7));
        row.head = _text(st, 8);
        // Expenses store no rate, so it is derived as a whole percentage: tax of 89.99 on 500 is
        // 17.998 percent and becomes 18. A zero subtotal gives rate 0 instead of a division by
        // zero.
        row.rate = subtotal == 0 ? 0 : std::round(tax / subtotal * 100);
        row.taxable = subtotal;
        // Without a party the supply counts as within the state.
        const bool hasParty = !st.isNull(9) && !st.isNull(6);
        // A party counts only when the voucher names one and the join found its name. The supply
        // type is asked for with the GSTIN as stored, not the trimmed one in the row.
        const bool inter = hasParty && supplyTypeFor(_text(st, 7), _text(st, 10), companyGstin, companyState) ==
                                           SupplyType::interState;
        // The voucher holds a single tax amount: 180 becomes 180 of IGST between states, or 90 of
        // CGST and 90 of SGST within one.
        if (inter) {
            row.igst = tax;
        } else {
            row.cgst = tax / 2;
            row.sgst = tax / 2;
        }
        report.rows.push_back(std::move(row));
    });
    // Being stable, the sort keeps purchases ahead of expenses with the same date and time, and
    // keeps the order by number inside each kind.
    std::stable_sort(report.rows.begin(), report.rows.end(),
                     [](const InputCreditRow &a, const InputCreditRow &b) { return a.date < b.date; });
    return report;
}

std::vector<RegisterEntry> salesRegister(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                         const QDateTime &to, const QString &type, std::optional<int> limit, int offset)
{
    // The prefix follows the voucher type, so the same code prints the references of sales,
    // purchases and other registers.
    const QString prefix = numberingFor(type, readSettingsMap(ex, db)).prefix;
    const bool saleSide = type == QLatin1String("sale") || type == QLatin1String("sales_return");
    std::vector<RegisterEntry> rows;
    LocalTimes times;
    // SQLite reads a negative LIMIT as no limit, so -1 returns all rows from the offset on.
    ex.forEachRow(kRegisterSql,
                  {type, sql::toEpochSeconds(from), sql::toEpochSeconds(to), int64_t(limit.value_or(-1)), int64_t(offset)},
                  [&](sql::Statement &st) {
                      RegisterEntry e;
                      e.id = st.int64(0);
                      e.reference = printedDocNo(st.int64(1), prefix, _text(st, 2));
                      e.date = times.at(st.int64(3));
                      e.total = st.real(4);
                      e.paid = st.real(5);
                      e.party = !st.isNull(6) ? st.text(6)
                                : saleSide    ? QStringLiteral("Cash sale")
                                              : QStringLiteral("Cash purchase");
                      e.gstin = _gstin(_text(st, 7));
                      // The query joins the lines with a LEFT JOIN and COALESCE, so a voucher
                      // without lines is still listed, with zero taxable value and tax.
                      e.taxable = st.real(8);
                      e.cgst = st.real(9);
                      e.sgst = st.real(10);
                      e.igst = st.real(11);
                      rows.push_back(std::move(e));
                  });
    return rows;
}

// Covers the whole window without limit or offset, so the sums don't depend on which page
// salesRegister returns. The query yields one row even when no voucher matches, with zeros
// throughout.
RegisterSummary registerSummary(sql::Executor &ex, const AppDatabase &, const QDateTime &from, const QDateTime &to,
                                const QString &type)
{
    RegisterSummary s;
    ex.forEachRow(kRegisterSummarySql, {type, sql::toEpochSeconds(from), sql::toEpochSeconds(to)},
                  [&](sql::Statement &st) {
                      s.count = st.int64(0);
                      s.total = st.real(1);
                      s.unpaid = st.real(2);
                      s.taxable = st.real(3);
                      s.tax = st.real(4);
                  });
    return s;
}

// The job holds a reference to `db`, which must outlive it, and its own copies of the dates, since
// the caller's may be gone when it runs. Passing the executor first selects the overload that does
// the reading.
QFuture<Gstr1Report> gstr1(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return gstr1(ex, db, from, to); });
}

QFuture<InputCreditReport> inputCreditRegister(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return inputCreditRegister(ex, db, from, to); });
}

// The type and the page bounds are copied into the job for the same reason as the dates.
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
