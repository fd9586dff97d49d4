#include "core/import/bills/supplier_bill_fields.h"

#include "core/format/format.h"
#include "core/import/bills/bill_lines.h"
#include "core/import/bills/bill_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

// The bill's figures: each amount label's figure (right of it, or under it in a row of headings), and their
// settling: the taxable value, tax and total certain together only when they add up.

namespace billread::fields {

namespace {

// ---- A label's value ------------------------------------------------------------------------------------

// Whether a figure under the item table stands in its quantity column.
bool _inQuantityColumn(const Bill &bill, qsizetype r, const Token &t)
{
    const ItemTable &table = bill.table;
    if (table.header < 0 || r <= table.headerEnd)
        return false;
    const Cell at = _spanOf(bill, bill.rows[r][t.cell], t.start, t.end);
    return std::any_of(table.headings.begin(), table.headings.end(), [&](const HeadingCell &h) {
        return (h.column == Column::qty || h.column == Column::free) && sameColumn(h.cell, at);
    });
}

// The first figure right of a label on its row, before any other label; dates, percentages, quantities and
// identifiers between are passed over.
std::optional<Token> _figureRightOf(const Bill &bill, qsizetype r, const LabelAt &label)
{
    const std::vector<LabelAt> &labels = bill.labels[r];
    const LabelAt *next = nullptr;
    for (const LabelAt &other : labels)
        if (_before(label.cell, label.start, other.cell, other.start)) {
            next = &other;
            break;
        }
    // A tax's base written after its rate ("CGST 2.5% on 2,266.80", "IGST @ 12% on Rs. 38,400.00") is the value
    // the tax is on, never the tax.
    static const QRegularExpression base(QStringLiteral("\\bon\\s*(?:rs\\.?|inr|\\x{20B9})?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const bool taxLabel = label.kind == Label::taxPart || label.kind == Label::taxTotal || label.kind == Label::bareTax;
    const std::vector<Token> &tokens = bill.tokens[r];
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (_before(t.cell, t.start, label.cell, label.end))
            continue;
        if (next && _before(next->cell, next->start, t.cell, t.start))
            return std::nullopt;
        if (!_isFigure(t))
            continue;
        // A table's Total row: the figure in the quantity column is a quantity whatever unit follows it (the units
        // mixed, a drum), the money after it.
        if (_isTotalLabel(label.kind) && _inQuantityColumn(bill, r, t) &&
            std::any_of(tokens.begin() + std::ptrdiff_t(i) + 1, tokens.end(), _isFigure))
            continue;
        if (taxLabel) {
            // The words before the figure in its cell, else the cell before it (back to the label).
            const Row &row = bill.rows[r];
            qsizetype from = t.cell == label.cell ? label.end : 0;
            QString before = row[t.cell].text.mid(from, t.start - from);
            for (qsizetype c = t.cell - 1; _trim(before).isEmpty() && c >= label.cell; --c)
                before = row[c].text.mid(c == label.cell ? label.end : 0);
            if (base.match(before).hasMatch())
                continue;
        }
        return t;
    }
    return std::nullopt;
}

bool _rowHasText(const Row &row, const Cell &column)
{
    return std::any_of(row.begin(), row.end(),
                       [&](const Cell &c) { return sameColumn(c, column) && !_trim(c.text).isEmpty(); });
}

// A table's Total row for a column: a total's label left of the column.
bool _isTotalRow(const Bill &bill, qsizetype r, const Cell &column)
{
    const std::vector<LabelAt> &labels = bill.labels[r];
    return std::any_of(labels.begin(), labels.end(), [&](const LabelAt &l) {
        return _isTotalLabel(l.kind) && bill.rows[r][l.cell].left < column.left;
    });
}

// The figure below a label in its own column: the next row that has one there. Under a column heading the
// figure is the one on the table's Total row when the column runs into one; a column of several figures with no
// Total row gives none.
std::optional<Token> _figureBelow(const Bill &bill, qsizetype r, const LabelAt &label, qsizetype *foundRow)
{
    const bool heading = label.heading || (!_rowHasFigure(bill, r) && bill.labels[r].size() >= 2);
    // A heading's column is its words to the next label in its cell ("IGST Amt"), over which its figures stand.
    LabelAt words = label;
    if (heading) {
        words.end = bill.rows[r][label.cell].text.size();
        for (const LabelAt &l : bill.labels[r])
            if (l.cell == label.cell && l.start >= label.end && l.start < words.end)
                words.end = l.start;
    }
    const Cell column = _labelSpan(bill, r, words);
    std::optional<Token> first;
    qsizetype firstRow = -1;
    bool several = false;
    const qsizetype last = std::min<qsizetype>(bill.rows.size() - 1, r + (heading ? 80 : 3));
    double lastDown = rowDown(bill.rows[r]);
    for (qsizetype k = r + 1; k <= last; ++k) {
        if (!_rowHasText(bill.rows[k], column))
            continue;
        // A column's figures stand one under the other, the first close under its heading: a wide gap ends it.
        if (heading && rowDown(bill.rows[k]) - lastDown > kRowStep * (first ? 2 : 3))
            break;
        lastDown = rowDown(bill.rows[k]);
        const std::optional<Token> t = _figureInColumn(bill, k, column);
        if (heading && t && _isTotalRow(bill, k, column)) {
            *foundRow = k;
            return t;
        }
        if (!t && heading && !first && !_rowHasFigure(bill, k))
            continue; // a heading written over two lines
        if (!t)
            break;
        if (!heading) {
            *foundRow = k;
            return t;
        }
        if (!first) {
            first = t;
            firstRow = k;
        } else {
            several = true;
        }
    }
    if (several)
        return std::nullopt;
    *foundRow = firstRow;
    return first;
}

// A figure found for a label: the token and its row; `column` when it was taken from under a column heading.
struct Found
{
    Label kind = Label::other;
    int part = -1;
    qsizetype row = 0;
    Token token;
    bool column = false;

    // The figure as its row writes it.
    QString written(const Bill &bill) const { return token.text(bill.rows[row]); }
};

std::optional<Found> _figureOf(const Bill &bill, qsizetype r, const LabelAt &label)
{
    // A Total row under the item table: its figure is the one in the table's column of amounts.
    const ItemTable &table = bill.table;
    if (_isTotalLabel(label.kind) && table.header >= 0 && r > table.headerEnd) {
        const std::optional<Cell> column = table.totalColumn ? table.totalColumn : table.amountColumn;
        if (column)
            if (const std::optional<Token> t = _figureInColumn(bill, r, *column))
                return Found{label.kind, label.part, r, *t, false};
    }
    if (!label.heading)
        if (const std::optional<Token> t = _figureRightOf(bill, r, label))
            return Found{label.kind, label.part, r, *t, false};
    qsizetype below = -1;
    if (const std::optional<Token> t = _figureBelow(bill, r, label, &below)) {
        if (t->kind == Kind::amount && !_inTable(bill, below))
            return Found{label.kind, label.part, below, *t,
                         label.heading || _isTotalRow(bill, below, _labelSpan(bill, r, label))};
    }
    return std::nullopt;
}

// Every figure found for the amount labels, in the bill's order; the item table's own Total row gives the
// table's amount (a reading of the taxable value), its tax and its total after tax.
struct Figures
{
    std::vector<Found> found;
    std::optional<Token> tableAmount;
    std::optional<Token> tableTax;
    std::optional<Token> tableTotal;
};

Figures _amountFigures(const Bill &bill)
{
    Figures figures;
    const ItemTable &table = bill.table;
    if (table.totalRow >= 0) {
        const qsizetype r = table.totalRow;
        if (table.amountColumn)
            figures.tableAmount = _figureInColumn(bill, r, *table.amountColumn);
        if (table.totalColumn)
            figures.tableTotal = _figureInColumn(bill, r, *table.totalColumn);
        // The table's tax: its tax column's figure, else its CGST, SGST and IGST columns' figures added up.
        std::optional<Token> parts;
        for (const HeadingCell &h : table.headings) {
            if (h.column == Column::taxAmount)
                figures.tableTax = _figureInColumn(bill, r, h.cell);
            if (h.column == Column::cgstAmount || h.column == Column::sgstAmount || h.column == Column::igstAmount)
                if (const std::optional<Token> t = _figureInColumn(bill, r, h.cell); t && t->value) {
                    if (!parts)
                        parts = *t;
                    else
                        parts->value = *parts->value + *t->value;
                }
        }
        if (!figures.tableTax && parts)
            figures.tableTax = parts;
    }
    qsizetype looked = 0;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        checkImportCancelled();
        if (_inTable(bill, r) || r == table.totalRow)
            continue;
        for (const LabelAt &label : bill.labels[r]) {
            if (!_isAmountLabel(label.kind))
                continue;
            // No bill has this many; a file that does is not read further for figures.
            if (++looked > kMaxAmountLabels)
                return figures;
            if (std::optional<Found> f = _figureOf(bill, r, label))
                figures.found.push_back(std::move(*f));
        }
    }
    // A sheet of one row per item with no Total row and no totals (a marketplace's export): the table's columns
    // added up are its amount, tax and total.
    if (bill.sheets && table.totalRow < 0 && figures.found.empty() && !table.tableRows.empty()) {
        const auto columnSum = [&](const Cell &column) -> std::optional<Token> {
            std::optional<Token> sum;
            for (const qsizetype r : table.tableRows) {
                const std::optional<Token> t = _figureInColumn(bill, r, column);
                if (!t || !t->value)
                    return std::nullopt;
                if (!sum)
                    sum = *t;
                else
                    sum->value = *sum->value + *t->value;
            }
            return sum;
        };
        if (table.amountColumn)
            figures.tableAmount = columnSum(*table.amountColumn);
        if (table.totalColumn)
            figures.tableTotal = columnSum(*table.totalColumn);
        std::optional<Token> parts;
        for (const HeadingCell &h : table.headings)
            if (h.column == Column::taxAmount || h.column == Column::cgstAmount || h.column == Column::sgstAmount ||
                h.column == Column::igstAmount)
                if (const std::optional<Token> t = columnSum(h.cell)) {
                    if (!parts)
                        parts = *t;
                    else
                        parts->value = *parts->value + *t->value;
                }
        figures.tableTax = parts;
    }
    return figures;
}

// ---- Settling the figures --------------------------------------------------------------------------------

// Whole paise, as a double: exact for every amount a bill can hold, and no overflow for a sum of figures past the
// amount limit (which a file may well give).
double _paise(double amount)
{
    return std::round(amount * 100.0);
}

// One way of reading a figure: its value, and whether it stands on its own (a label of
// its kind, or a figure the item lines check) so that agreeing with the others makes it certain.
struct Reading
{
    double value = 0;
    bool own = true;
    // A reading that stands only when it adds up with the others (the lines' sum, a bare "Total" as the value
    // before tax): never offered on its own.
    bool onlyAgreeing = false;
};

void _addReading(std::vector<Reading> &readings, Reading reading)
{
    if (!isImportableAmount(reading.value) || readings.size() >= kMaxReadings)
        return;
    for (const Reading &r : readings)
        if (_within(r.value, reading.value, 0.0)) {
            return;
        }
    readings.push_back(std::move(reading));
}

// What a bill adds to its taxable value and tax on the way to its total: the round-off, tax collected at source
// (which is neither), and charges written after a sub total.
struct Additions
{
    double roundOff = 0;
    double collected = 0;
};

// Whether a total agrees with the taxable value and tax (and any tax collected at source): within a rupee of
// their sum, with or without the round-off the bill gives.
bool _agrees(double total, double taxable, double tax, const Additions &add)
{
    const double sum = taxable + tax + add.collected;
    return _within(total, sum, 1.0) || _within(total, sum + add.roundOff, 0.01) ||
           _within(total, sum - add.roundOff, 0.01);
}

std::vector<const Found *> _all(const std::vector<Found> &found, Label kind)
{
    std::vector<const Found *> out;
    for (const Found &f : found)
        if (f.kind == kind && f.token.value && isImportableAmount(*f.token.value))
            out.push_back(&f);
    return out;
}

const Found *_firstOf(const std::vector<Found> &found, Label kind)
{
    for (const Found &f : found)
        if (f.kind == kind && f.token.value)
            return &f;
    return nullptr;
}

// The figure as the bill gives it, unless its amount is past the limit: then it is not found, and the bill
// says why under the figure's name.
bool _refused(const Bill &bill, const Found *f, const char *name, QStringList &problems)
{
    if (!f || isImportableAmount(*f->token.value))
        return false;
    problems << _leftOut + QString::fromUtf8(name) + QStringLiteral(": ") + amountTooLargeText(f->written(bill));
    return true;
}

// The first reading that stands on its own.
const Reading *_firstStated(const std::vector<Reading> &readings)
{
    for (const Reading &r : readings)
        if (!r.onlyAgreeing)
            return &r;
    return nullptr;
}

// The readings of the taxable value, in the order they are tried: its label, several of its labels added up, a
// sub total (and with the charges after it), "Gross Amount", the item table's amount, a bare amount, a bare
// "Total" with a total after it, the lines' amounts added up. `refused` says the label's figure is past the limit.
std::vector<Reading> _taxableReadings(const Bill &bill, const Figures &figures, const std::optional<double> &linesSum,
                                      QStringList &problems, bool &refused)
{
    const std::vector<Found> &found = figures.found;
    const auto checksLines = [&](double v) { return linesSum && _within(v, *linesSum, 1.0); };
    std::vector<Reading> taxables;
    const Found *taxableLabel = _firstOf(found, Label::taxable);
    const Found *subTotal = _firstOf(found, Label::subTotal);
    refused = _refused(bill, taxableLabel, "Taxable value", problems) ||
              (!taxableLabel && _refused(bill, subTotal, "Taxable value", problems));
    if (taxableLabel && !refused)
        _addReading(taxables, {*taxableLabel->token.value, true});
    {
        // Several taxable values on rows of their own ("Taxable Value @ 5%", "Taxable Value @ 18%"): their sum.
        double sum = 0;
        std::set<qsizetype> rows;
        for (const Found *f : _all(found, Label::taxable))
            if (rows.insert(f->row).second)
                sum += *f->token.value;
        if (rows.size() >= 2)
            _addReading(taxables, {sum, true});
    }
    if (subTotal && !refused)
        _addReading(taxables, {*subTotal->token.value, true});
    if (subTotal && !refused) {
        // Charges after the sub total ("Service Charge (5%)", "Freight"): the tax is on them too, but the bill
        // does not write that sum.
        double charges = 0;
        for (const Found *f : _all(found, Label::charge))
            if (f->row > subTotal->row)
                charges += *f->token.value;
        if (charges != 0)
            _addReading(taxables, {*subTotal->token.value + charges, false, true});
    }
    // "Gross Amount": the value before tax where it adds up with the tax to the total (it may be the value before a
    // discount too); it stands on its own only when the item lines check it.
    for (const Found *f : _all(found, Label::gross))
        _addReading(taxables, {*f->token.value, checksLines(*f->token.value), true});
    if (figures.tableAmount && figures.tableAmount->value)
        _addReading(taxables, {*figures.tableAmount->value, checksLines(*figures.tableAmount->value)});
    for (const Found *f : _all(found, Label::bareAmount))
        _addReading(taxables, {*f->token.value, checksLines(*f->token.value)});
    // A bare "Total" with a total after it: the item table's, before tax ("Total 117000", CGST, SGST, "Grand Total").
    for (const Found *f : _all(found, Label::bareTotal)) {
        const bool later = std::any_of(found.begin(), found.end(),
                                       [&](const Found &t) { return _isTotalLabel(t.kind) && t.row > f->row; });
        if (later)
            _addReading(taxables, {*f->token.value, checksLines(*f->token.value), true});
    }
    // The lines' amounts added up: certain when every line's own figures check.
    const bool linesChecked =
        std::all_of(bill.table.checked.begin(), bill.table.checked.end(), [](bool c) { return c; });
    if (linesSum)
        _addReading(taxables, {*linesSum, linesChecked, true});
    // A discount row under a total with no taxable value of its own ("Total", "Less: Discount", the tax): each value
    // before it less the discount, where the bill's sums put it.
    if (const std::optional<DiscountRow> discount = _discountRowUnderTable(bill); discount && !taxableLabel) {
        const std::vector<Reading> before = taxables;
        for (const Reading &r : before) {
            const double less = discount->amount ? *discount->amount : r.value * *discount->percent / 100;
            if (less > 0 && less < r.value)
                _addReading(taxables, {r.value - less, r.own, true});
        }
    }
    return taxables;
}

// The readings of the tax: its label (a bare "Tax" else), its parts added up, its tax rate by rate added up (each
// rate once, however many times the bill writes it), the tax table's; none on a bill of supply. `refused` says the
// label's figure is past the limit.
std::vector<Reading> _taxReadings(const Bill &bill, const Figures &figures, bool billOfSupply, QStringList &problems,
                                  bool &refused)
{
    const std::vector<Found> &found = figures.found;
    std::vector<Reading> taxes;
    const Found *taxTotal = _firstOf(found, Label::taxTotal);
    if (!taxTotal)
        taxTotal = _firstOf(found, Label::bareTax);
    refused = _refused(bill, taxTotal, "Tax", problems);
    if (taxTotal && !refused)
        _addReading(taxes, {*taxTotal->token.value, true});
    {
        // Tax parts: each may be written more than once (a totals block and a summary table) or once per rate;
        // the readings are every figure once per row, and the first figure of each part.
        double all = 0;
        double firsts = 0;
        std::set<qsizetype> seenRows;
        std::map<int, int> seen;
        bool any = false;
        for (const Found *f : _all(found, Label::taxPart)) {
            any = true;
            all += *f->token.value;
            if (seen[f->part]++ == 0)
                firsts += *f->token.value;
        }
        if (any) {
            _addReading(taxes, {firsts, true});
            _addReading(taxes, {all, true});
        }
    }
    if (const std::map<double, double> &byRate = bill.taxByRate; !byRate.empty()) {
        double sum = 0;
        for (const auto &[rate, tax] : byRate)
            sum += tax;
        _addReading(taxes, {sum, true});
    }
    if (figures.tableTax && figures.tableTax->value)
        _addReading(taxes, {*figures.tableTax->value, true});
    if (billOfSupply && taxes.empty())
        _addReading(taxes, {0.0, true});
    return taxes;
}

// The readings of the total: the labelled totals (the first `labelledCount`), else a bare "Total" (the item
// table's own, or a row of its own; `statedCount` with them), else the largest figure written as money (a guess).
std::vector<Reading> _totalReadings(const Bill &bill, const Figures &figures, QStringList &problems,
                                    std::size_t &labelledCount, std::size_t &statedCount)
{
    const std::vector<Found> &found = figures.found;
    std::vector<Reading> totals;
    const std::vector<const Found *> labelled = _all(found, Label::total);
    bool totalRefused = false;
    for (const Found &f : found)
        if (f.kind == Label::total && f.token.value && !isImportableAmount(*f.token.value)) {
            if (totals.empty() && labelled.empty())
                totalRefused = _refused(bill, &f, "Total", problems);
            break;
        }
    for (const Found *f : labelled)
        _addReading(totals, {*f->token.value, true});
    labelledCount = totals.size();
    if (labelled.empty()) {
        for (const Found &f : found)
            if (f.kind == Label::bareTotal && f.token.value && !isImportableAmount(*f.token.value)) {
                totalRefused = _refused(bill, &f, "Total", problems);
                break;
            }
    }
    if (figures.tableTotal && figures.tableTotal->value)
        _addReading(totals, {*figures.tableTotal->value, false});
    else if (figures.tableAmount && figures.tableAmount->value)
        _addReading(totals, {*figures.tableAmount->value, false});
    for (const Found *f : _all(found, Label::bareTotal))
        _addReading(totals, {*f->token.value, false});
    statedCount = totals.size();
    if (totals.empty() && !totalRefused) {
        // The largest figure written as money, of those no other label took and no item line stands beside.
        std::set<std::tuple<qsizetype, qsizetype, qsizetype>> taken;
        for (const Found &f : found)
            taken.insert({f.row, f.token.cell, f.token.start});
        std::optional<Found> largest;
        for (qsizetype r = 0; r < qsizetype(bill.tokens.size()); ++r)
            for (const Token &t : _inTable(bill, r) ? std::vector<Token>{} : bill.tokens[std::size_t(r)])
                if (t.kind == Kind::amount && t.money && *t.value >= 1000 && !taken.count({r, t.cell, t.start}) &&
                    (!largest || *t.value > *largest->token.value))
                    largest = Found{Label::total, -1, r, t};
        if (largest) {
            if (!isImportableAmount(*largest->token.value))
                problems << _leftOut + QStringLiteral("Total: ") + amountTooLargeText(largest->written(bill));
            else
                totals.push_back({*largest->token.value, false});
        }
    }
    return totals;
}

// The taxable value, tax and total taken together.
struct Pick
{
    const Reading *taxable = nullptr;
    const Reading *tax = nullptr;
    const Reading *total = nullptr;
    bool derivedTaxable = false;
};

// The first readings that add up, in the order they were read: labels before the rest.
std::optional<Pick> _firstAgreeing(const std::vector<Reading> &taxables, const std::vector<Reading> &taxes,
                                   const std::vector<Reading> &totals, const Additions &add)
{
    for (std::size_t t = 0; t < totals.size(); ++t) {
        checkImportCancelled();
        for (const Reading &taxable : taxables)
            for (const Reading &tax : taxes)
                if (_agrees(totals[t].value, taxable.value, tax.value, add))
                    return Pick{&taxable, &tax, &totals[t]};
    }
    return std::nullopt;
}

// The three figures taken together: certain when each stands on its own and no figure under a field's own label
// disagrees; totals the bill labels as such must all agree.
void _settlePicked(const Pick &pick, const std::vector<Found> &found, bool taxableRefused, bool taxRefused,
                   const std::vector<Reading> &totals, std::size_t labelledCount, CapturedBill &out)
{
    // A figure the bill writes under the field's own label ("Taxable Value", "Total Tax") that is not the one
    // taken is a reading that disagrees: the three are then a guess (an exempt value beside the taxable one,
    // say, whose lines add up to the sum of both).
    const auto labelDisagrees = [&](Label kind, bool refused, const Reading *taken) {
        const std::vector<const Found *> labels = _all(found, kind);
        if (labels.empty() || refused)
            return false;
        double sum = 0;
        std::set<qsizetype> rows;
        for (const Found *f : labels) {
            if (_within(*f->token.value, taken->value, 1.0))
                return false;
            if (rows.insert(f->row).second)
                sum += *f->token.value;
        }
        return !_within(sum, taken->value, 1.0);
    };
    const bool disagreeing = labelDisagrees(Label::taxable, taxableRefused, pick.taxable) ||
                             labelDisagrees(Label::taxTotal, taxRefused, pick.tax);
    const bool certain =
        pick.taxable->own && pick.tax->own && (pick.total->own || !pick.derivedTaxable) && !disagreeing;
    out.taxable = {pick.taxable->value, certain ? Confidence::high : Confidence::low};
    out.tax = {pick.tax->value, certain ? Confidence::high : Confidence::low};
    out.total = {pick.total->value, certain ? Confidence::high : Confidence::low};
    // Totals the bill labels as such must all agree.
    QStringList others;
    for (std::size_t t = 0; t < labelledCount; ++t)
        if (!_within(totals[t].value, pick.total->value, 0.0) && !others.contains(inr(totals[t].value)))
            others << inr(totals[t].value);
    if (!others.isEmpty()) {
        out.total.confidence = Confidence::low;
        out.problems << QStringLiteral("Total: the bill gives more than one total (%1, %2); check which is right")
                            .arg(inr(pick.total->value), others.join(QStringLiteral(", ")));
    }
}

// Nothing adds up: each figure as the bill first gives it, a guess, and the bill says so. A total alone is
// certain when it checks against the item lines.
void _settleUnagreeing(const Bill &bill, const std::vector<Reading> &taxables, const std::vector<Reading> &taxes,
                       const std::vector<Reading> &totals, std::size_t labelledCount, std::size_t statedCount,
                       const Additions &add, const std::optional<double> &linesSum, CapturedBill &out)
{
    QStringList &problems = out.problems;
    if (const Reading *taxable = _firstStated(taxables))
        out.taxable = _low(taxable->value);
    if (!taxes.empty())
        out.tax = _low(taxes.front().value);
    if (!totals.empty())
        out.total = _low(totals.front().value);
    // Labelled totals that differ.
    if (labelledCount > 1) {
        QStringList others;
        for (std::size_t t = 1; t < labelledCount; ++t)
            if (!others.contains(inr(totals[t].value)))
                others << inr(totals[t].value);
        problems << QStringLiteral("Total: the bill gives more than one total (%1, %2); check which is right")
                        .arg(inr(totals.front().value), others.join(QStringLiteral(", ")));
    }
    if (out.total.found() && out.taxable.found() && out.tax.found())
        problems << QStringLiteral("Total: %1 is not the taxable value and tax added up (%2)")
                        .arg(inr(*out.total.value),
                             inr(*out.taxable.value + *out.tax.value + add.collected + add.roundOff));
    // A total the bill states, with no tax to add up, that the item lines check with the GST their rates charge
    // (and no other figure disagrees): lines at 18 % do not make a total of their values alone.
    double linesTax = 0;
    for (std::size_t i = 0; i < bill.table.lines.size() && i < bill.table.amounts.size(); ++i)
        if (bill.table.amounts[i])
            linesTax += *bill.table.amounts[i] * bill.table.lines[i].gstRate / 100;
    const bool checksLines = out.total.value && linesSum && _within(*out.total.value, *linesSum + linesTax, 1.0);
    if (out.total.value && statedCount > 0 && labelledCount <= 1 && !out.tax.found() && checksLines &&
        (!out.taxable.found() || _within(*out.taxable.value, *out.total.value, 0.0)))
        out.total.confidence = Confidence::high;
}

} // namespace

bool _within(double a, double b, double tolerance)
{
    return std::abs(_paise(a) - _paise(b)) <= _paise(tolerance);
}

std::optional<double> _amountRightOf(const Bill &bill, qsizetype r, const LabelAt &label)
{
    const std::optional<Token> t = _figureRightOf(bill, r, label);
    return t && t->kind == Kind::amount ? t->value : std::nullopt;
}

// The bill's taxable value, tax and total. Each is read in every way the bill gives it (several "Taxable Value
// @ r%" lines added up, tax parts added up, the item table's Total row, the total less the tax…); the first
// readings that add up are taken, and they are certain together when each was read from a label of its own kind
// or checks against the item lines. When nothing adds up, none of them is certain, and the bill says so in words.
void _settleFigures(const Bill &bill, CapturedBill &out, bool billOfSupply)
{
    const Figures figures = _amountFigures(bill);
    const std::optional<double> linesSum = _linesSum(bill.table);

    Additions add;
    if (const Found *f = _firstOf(figures.found, Label::roundOff); f && isImportableAmount(*f->token.value))
        add.roundOff = *f->token.value;
    if (const Found *f = _firstOf(figures.found, Label::collected); f && isImportableAmount(*f->token.value))
        add.collected = *f->token.value;

    bool taxableRefused = false;
    bool taxRefused = false;
    std::size_t labelledCount = 0;
    std::size_t statedCount = 0;
    const std::vector<Reading> taxables = _taxableReadings(bill, figures, linesSum, out.problems, taxableRefused);
    const std::vector<Reading> taxes = _taxReadings(bill, figures, billOfSupply, out.problems, taxRefused);
    const std::vector<Reading> totals = _totalReadings(bill, figures, out.problems, labelledCount, statedCount);

    std::optional<Pick> pick = _firstAgreeing(taxables, taxes, totals, add);
    // No taxable value that adds up: the total less the tax, when the bill gives both and that is an amount.
    std::optional<Reading> derived;
    if (!pick && !totals.empty() && !taxes.empty() && statedCount > 0 && !_firstStated(taxables) &&
        isImportableAmount(totals.front().value - taxes.front().value - add.collected)) {
        const Reading &total = totals.front();
        const Reading &tax = taxes.front();
        const double value = total.value - tax.value - add.collected;
        derived = Reading{value, linesSum && _within(value, *linesSum, 1.0)};
        pick = Pick{&*derived, &tax, &total, true};
    }
    if (pick)
        _settlePicked(*pick, figures.found, taxableRefused, taxRefused, totals, labelledCount, out);
    else
        _settleUnagreeing(bill, taxables, taxes, totals, labelledCount, statedCount, add, linesSum, out);
    // No taxable value or tax below nothing or past the total is offered, not even as a guess.
    const auto impossible = [&](const CapturedField<double> &f) {
        return f.value && (*f.value < 0 || (out.total.value && *f.value > *out.total.value + 1.0));
    };
    for (CapturedField<double> *f : {&out.taxable, &out.tax})
        if (impossible(*f))
            *f = {};
}

} // namespace billread::fields
