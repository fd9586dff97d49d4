#include "core/import/bills/supplier_bill_fields.h"

#include "core/format/format.h"
#include "core/import/import_cancel.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

// The bill's tax rate by rate (tax rows that name their rate, a summary table by rate or by HSN), and the GST rates
// it gives the item lines that write none: the one rate of the whole bill, or each line's rate where exactly one way
// of giving them makes every rate's value.

namespace billread::fields {

namespace {

// The tax of one way the bill states it rate by rate: each (whole GST rate, tax part) and its tax.
struct RateParts
{
    std::map<std::pair<double, int>, double> tax;
    bool differs = false; // a rate's part written twice in figures that differ
};

// Every way the bill states it: -2 tax rows naming their rate, -1 rows opening with it, else a table's heading row.
struct Ways
{
    std::map<qsizetype, RateParts> ways;

    void add(qsizetype way, double whole, int part, double amount, bool addsUp)
    {
        RateParts &w = ways[way];
        const auto [at, added] = w.tax.try_emplace({whole, part}, amount);
        if (added)
            return;
        if (addsUp)
            at->second += amount;
        else if (!_within(at->second, amount, 0.0))
            w.differs = true;
    }
};

// A tax part's column or row names its rate, not a figure of tax ("CGST Rate", "IGST %").
bool _namesRate(const Bill &bill, qsizetype r, const LabelAt &label)
{
    return _p().partRate.match(bill.rows[r][label.cell].text.mid(label.end)).hasMatch();
}

bool _isGstPart(const LabelAt &l)
{
    return l.kind == Label::taxPart && l.part >= 0 && l.part <= 2;
}

double _rateOf(const QRegularExpressionMatch &m)
{
    return (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toDouble();
}

// Row r's tax rows that name their rate ("CGST @ 2.5%  90.00") or follow a rate opening the row ("GST 5%  …  CGST
// 90.00"), added to `ways`; whether the row has a tax part's figure at all.
bool _rateRowTax(const Bill &bill, qsizetype r, Ways &ways)
{
    static const QRegularExpression leadingRate(
        QStringLiteral("^\\s*(?:(?:gst|igst|tax)\\s*(?:rate)?\\s*@?\\s*)?(\\d{1,2}(?:\\.\\d+)?)\\s*%"),
        QRegularExpression::CaseInsensitiveOption);
    const Row &row = bill.rows[r];
    std::optional<double> rowRate;
    for (const Cell &cell : row) {
        if (_trim(cell.text).isEmpty())
            continue;
        if (const QRegularExpressionMatch m = leadingRate.match(cell.text); m.hasMatch())
            rowRate = m.captured(1).toDouble();
        break;
    }
    bool any = false;
    for (const LabelAt &label : bill.labels[r]) {
        if (!_isGstPart(label) || label.heading || _namesRate(bill, r, label))
            continue;
        const std::optional<double> amount = _amountRightOf(bill, r, label);
        if (!amount || !(*amount > 0))
            continue;
        any = true;
        const QRegularExpressionMatch m = _p().percentRate.match(row[label.cell].text.mid(label.end).left(24));
        const double partRate = m.hasMatch() ? _rateOf(m) : 0.0;
        if (partRate > 0)
            ways.add(-2, label.part == 2 ? partRate : partRate * 2, label.part, *amount, false);
        else if (rowRate && *rowRate > 0)
            ways.add(-1, *rowRate, label.part, *amount, false);
    }
    return any;
}

// The rate of a summary table's row r under the headings of row k: written as one ("5%"), else a figure under a
// rate's heading ("GST%", "Tax Rate"), or the row's first figure under the first heading.
std::optional<Token> _summaryRate(const Bill &bill, qsizetype r, qsizetype k)
{
    static const QRegularExpression rateHeading(
        QStringLiteral("^\\s*(?:(?:gst|igst|tax)\\s*)?(?:%|rate\\b|\\(\\s*%\\s*\\))"),
        QRegularExpression::CaseInsensitiveOption);
    const Row &row = bill.rows[r];
    const std::vector<Token> &tokens = bill.tokens[r];
    for (const Token &t : tokens)
        if (t.kind == Kind::percent && t.value && *t.value > 0)
            return t;
    const auto rateLike = [](const Token &t) {
        return (t.kind == Kind::amount || t.kind == Kind::quantity) && t.value && *t.value > 0 && *t.value <= 40;
    };
    for (qsizetype h = 0; h < bill.rows[k].size(); ++h) {
        const Cell &heading = bill.rows[k][h];
        if (!rateHeading.match(heading.text).hasMatch())
            continue;
        for (const Token &t : tokens)
            if (rateLike(t) && sameColumn(_spanOf(bill, row[t.cell], t.start, t.end), heading))
                return t;
        // The first heading over the row's first figure, wherever the two stand in the column.
        const bool firstHeading = std::all_of(bill.rows[k].begin(), bill.rows[k].begin() + h,
                                              [](const Cell &c) { return _trim(c.text).isEmpty(); });
        if (firstHeading && !tokens.empty() && tokens.front().cell == 0 && tokens.front().start == 0 &&
            rateLike(tokens.front()) && _trim(row[0].text) == tokens.front().view(row))
            return tokens.front();
        return std::nullopt;
    }
    return std::nullopt;
}

// Whether a summary's rate stands under the heading of a central or a state tax's rate ("CGST Rate", "SGST %", or
// "Central Tax" over "Rate"): the whole rate is twice it.
bool _halfRateOver(const Bill &bill, qsizetype k, const Cell &rateAt)
{
    static const QRegularExpression half(
        QStringLiteral("\\b(?:cgst|sgst|utgst|central\\s*tax|state(?:/ut)?\\s*tax|ut\\s*tax)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const Cell &heading : bill.rows[k])
        if (const QRegularExpressionMatch m = half.match(heading.text);
            m.hasMatch() && sameColumn(heading, rateAt) &&
            _p().partRate.match(heading.text.mid(m.capturedEnd())).hasMatch())
            return true;
    // A tax's name written over its rate's and its amount's columns, on a row of headings above.
    if (k == 0 || _rowHasFigure(bill, k - 1))
        return false;
    return std::any_of(bill.rows[k - 1].begin(), bill.rows[k - 1].end(), [&](const Cell &heading) {
        return half.match(heading.text).hasMatch() && sameColumn(heading, rateAt);
    });
}

// Row r as a row of a summary table by rate or by HSN: its rate and, under the tax parts' headings of a row above,
// its tax, added to `ways` (rows of one rate added up).
void _summaryRowTax(const Bill &bill, qsizetype r, Ways &ways)
{
    const std::vector<LabelAt> &labels = bill.labels[r];
    for (qsizetype k = r - 1; k >= 0 && k >= r - 12; --k) {
        const std::vector<LabelAt> &above = bill.labels[k];
        // A row of headings: labels and no figure, or tax parts the labels' stage found to head columns (a totals
        // block's row may share their baseline).
        if (!(!_rowHasFigure(bill, k) && above.size() >= 2) &&
            std::none_of(above.begin(), above.end(), [](const LabelAt &l) { return _isGstPart(l) && l.heading; }))
            continue;
        if (std::none_of(above.begin(), above.end(), _isGstPart))
            return;
        // No label of the row under the headings: a totals block beside the table may share its baseline (its
        // labels have their figures beside them, on the headings' row too).
        double headingsEnd = -HUGE_VAL;
        for (const LabelAt &l : above)
            if (l.heading || !_amountRightOf(bill, k, l))
                headingsEnd = std::max(headingsEnd, _labelSpan(bill, k, l).right);
        if (std::any_of(labels.begin(), labels.end(),
                        [&](const LabelAt &l) { return _labelSpan(bill, r, l).left < headingsEnd; }))
            return;
        const std::optional<Token> rate = _summaryRate(bill, r, k);
        if (!rate)
            return;
        const Cell rateAt = _spanOf(bill, bill.rows[r][rate->cell], rate->start, rate->end);
        const double whole = _halfRateOver(bill, k, rateAt) ? *rate->value * 2 : *rate->value;
        for (const LabelAt &label : above) {
            if (!_isGstPart(label) || _namesRate(bill, k, label))
                continue;
            LabelAt words = label;
            words.end = bill.rows[k][label.cell].text.size();
            for (const LabelAt &l : above)
                if (l.cell == label.cell && l.start >= label.end && l.start < words.end)
                    words.end = l.start;
            if (const std::optional<Token> t = _figureInColumn(bill, r, _labelSpan(bill, k, words));
                t && t->value && *t->value > 0 && !(t->cell == rate->cell && t->start == rate->start))
                ways.add(k, whole, label.part, *t->value, true);
        }
        return;
    }
}

} // namespace

// The bill's tax rate by rate, where it states it: each whole GST rate (CGST and SGST at 2.5 % make 5 %) and the
// tax charged at it, from tax rows that name their rate ("CGST @ 2.5%  90.00", "IGST @ 12% on 38,400.00
// 4,608.00"), from rows that open with their rate and name their tax parts ("GST 5%  taxable 3,600.00  CGST 90.00
// SGST 90.00"), or from a summary table whose rows give a rate and, under tax part headings, its tax (by rate or
// by HSN, rows of one rate added up). Every way the bill states it must agree; empty when none does or they differ.
std::map<double, double> _taxByRate(const Bill &bill)
{
    Ways ways;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (r % 256 == 0)
            checkImportCancelled();
        if (_inTable(bill, r))
            continue;
        if (!_rateRowTax(bill, r, ways))
            _summaryRowTax(bill, r, ways);
    }
    std::map<double, double> out;
    bool first = true;
    for (const auto &[way, parts] : ways.ways) {
        if (parts.differs)
            return {};
        std::map<double, double> byRate;
        for (const auto &[key, tax] : parts.tax)
            byRate[key.first] += tax;
        if (first) {
            out = byRate;
            first = false;
            continue;
        }
        if (byRate.size() != out.size())
            return {};
        for (const auto &[rate, tax] : byRate)
            if (!out.count(rate) || !_within(out[rate], tax, 0.05))
                return {};
    }
    return out;
}

// The one GST rate the bill charges on all of it: its tax parts' rates when they are one pair (CGST 9% and SGST
// 9%) or one IGST rate, else the tax as a share of the taxable value when that is a rate GST has; none
// otherwise.
std::optional<double> _billRate(const Bill &bill, const CapturedBill &out)
{
    std::set<double> central;
    std::set<double> state;
    std::set<double> integrated;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (_inTable(bill, r))
            continue;
        for (const LabelAt &label : bill.labels[r]) {
            if (label.kind != Label::taxPart || label.part == 3)
                continue;
            // The rate after the label, in its cell or the next cells of its row ("CGST  9  %  8,999.99").
            QString rest = bill.rows[r][label.cell].text.mid(label.end);
            for (qsizetype c = label.cell + 1; c < bill.rows[r].size() && rest.size() < 24; ++c)
                rest += QStringLiteral("  ") + bill.rows[r][c].text;
            const QRegularExpressionMatch m = _p().percentRate.match(rest.left(24));
            if (!m.hasMatch())
                continue;
            const double rate = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toDouble();
            if (rate > 0)
                (label.part == 0 ? central : label.part == 1 ? state : integrated).insert(rate);
        }
    }
    if (central.size() == 1 && state.size() == 1 && integrated.empty() && *central.begin() == *state.begin())
        return *central.begin() * 2;
    if (integrated.size() == 1 && central.empty() && state.empty())
        return *integrated.begin();
    if (!central.empty() || !state.empty() || !integrated.empty())
        return std::nullopt;
    if (out.taxable.value && out.tax.value && *out.taxable.value > 0 && out.tax.confidence == Confidence::high) {
        const double share = *out.tax.value / *out.taxable.value * 100;
        for (const double rate : {0.1, 0.25, 1.0, 1.5, 3.0, 5.0, 6.0, 12.0, 18.0, 28.0, 40.0})
            if (std::abs(share - rate) < 0.05)
                return rate;
    }
    return std::nullopt;
}

// Lines at several rates that write none of their own, on a bill that states its tax rate by rate ("CGST 2.5%
// 235.00", "CGST 9%  360.00", a summary table by rate): each rate's taxable value is its tax at that rate, and the
// one way of giving each line a rate that makes every rate's value (within the rounding of the tax) gives the lines
// their rates. None when no way does, or more than one.
std::optional<std::vector<double>> _ratesByTaxParts(const Bill &bill, const std::vector<CapturedLine> &lines)
{
    std::map<double, double> valueAt; // the whole GST rate -> the taxable value its tax gives
    for (const auto &[rate, tax] : bill.taxByRate)
        valueAt[rate] = tax / (rate / 100);
    const std::size_t n = lines.size();
    if (valueAt.size() < 2 || valueAt.size() > 3 || n == 0 || n > 12)
        return std::nullopt;
    std::vector<double> rates;
    std::vector<double> targets;
    for (const auto &[rate, value] : valueAt) {
        rates.push_back(rate);
        targets.push_back(value);
    }
    std::vector<double> values;
    for (const CapturedLine &line : lines)
        values.push_back(_lineValue(line));
    std::optional<std::vector<double>> found;
    std::vector<std::size_t> pick(n, 0);
    for (;;) {
        std::vector<double> sums(rates.size(), 0.0);
        for (std::size_t i = 0; i < n; ++i)
            sums[pick[i]] += values[i];
        bool fits = true;
        for (std::size_t k = 0; k < rates.size() && fits; ++k)
            fits = std::abs(sums[k] - targets[k]) <= 0.012 / (rates[k] / 100) + 0.01 * double(n);
        if (fits) {
            if (found)
                return std::nullopt;
            found = std::vector<double>(n);
            for (std::size_t i = 0; i < n; ++i)
                (*found)[i] = rates[pick[i]];
        }
        std::size_t i = 0;
        while (i < n && ++pick[i] == rates.size())
            pick[i++] = 0;
        if (i == n)
            break;
    }
    return found;
}

// Where the lines' tax differs from the bill's rate by rate ("tax at 5% of ₹120.00 where the bill says ₹90.00"), on
// a bill that states its tax by rate, those rates adding up to its certain tax and their values to no more than its
// certain taxable value (a rate read as the central half would not).
QStringList _ratesDiffer(const Bill &bill, const CapturedBill &out)
{
    const std::map<double, double> &stated = bill.taxByRate;
    if (stated.empty() || !out.tax.value || out.tax.confidence != Confidence::high)
        return {};
    double tax = 0;
    double value = 0;
    double slack = 1.0;
    for (const auto &[rate, t] : stated) {
        tax += t;
        value += t / (rate / 100);
        slack += 0.03 / (rate / 100);
    }
    const double taxRounding = 0.02 * double(out.lines.size() + stated.size() + 2) + 0.05;
    if (std::abs(tax - *out.tax.value) > taxRounding)
        return {};
    if (out.taxable.value && out.taxable.confidence == Confidence::high && value > *out.taxable.value + slack)
        return {};
    std::map<double, double> lines;
    std::map<double, int> count;
    for (const CapturedLine &line : out.lines) {
        if (line.gstRate <= 0)
            continue;
        lines[line.gstRate] += _lineValue(line) * line.gstRate / 100;
        ++count[line.gstRate];
    }
    std::set<double> rates;
    for (const auto &[rate, t] : stated)
        rates.insert(rate);
    for (const auto &[rate, t] : lines)
        rates.insert(rate);
    QStringList differ;
    for (const double rate : rates) {
        const double got = std::round((lines.count(rate) ? lines.at(rate) : 0.0) * 100) / 100;
        const double want = stated.count(rate) ? stated.at(rate) : 0.0;
        if (std::abs(got - want) > 0.02 * double(count[rate] + 2) + 0.05)
            differ << QStringLiteral("tax at %1% of %2 where the bill says %3")
                          .arg(QString::number(rate), inr(got), inr(want));
    }
    return differ;
}

double _cessOf(const Bill &bill)
{
    double cess = 0;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (_inTable(bill, r))
            continue;
        for (const LabelAt &label : bill.labels[r])
            if (label.kind == Label::taxPart && label.part == 3 && !label.heading) {
                if (const std::optional<double> amount = _amountRightOf(bill, r, label); amount && *amount > 0) {
                    cess += *amount;
                    break;
                }
            }
    }
    return cess;
}

} // namespace billread::fields
