#include "core/import/bills/supplier_bill_parser.h"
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

// A bill is read in stages that sheets, text and PDFs share:
//   1. rows of cells (bill_tokens): a sheet's rows as they are, a text's lines split at tabs and wide gaps, a
//      PDF's words rebuilt into rows by position and split at wide gaps;
//   2. the item table, by its columns (bill_lines);
//   3. each row's tokens classified once (bill_tokens): amounts, quantities, percentages, dates and identifiers;
//   4. labels found on the rows (supplier_bill_labels), each of one kind; a run of labels with no figure between
//      them is a row of column headings, whose figures stand below them;
//   5. each field from its label, and the figures settled against each other (supplier_bill_figures): the
//      taxable value, tax and total are certain together only when they add up, each from a label of its own
//      kind; the GSTIN is certain only when one is left after the company's own and every buyer's block, the
//      supplier is the name under a supplier label, else the letterhead's first line, a guess
//      (supplier_bill_parties); the invoice number and date from their labels (supplier_bill_numbers);
//   6. the item lines finished: the bill's one GST rate given to lines without one, and lines whose amounts add
//      up to a certain taxable value offered ticked.
// Every stage looks at the cancel flag (checkImportCancelled).

namespace billread::fields {

namespace {

// ---- The item lines finished -----------------------------------------------------------------------------

// Whether the lines' GST makes the bill's tax: all of it, or all of it but the cess its rows charge beside.
bool _makesTax(const Bill &bill, double linesTax, double billTax, double rounding)
{
    return std::abs(linesTax - billTax) <= rounding ||
           (bill.cess > 0 && std::abs(linesTax - (billTax - bill.cess)) <= rounding);
}

// Whether the bill says it charges no tax: a bill of supply, a tax of nothing, or no tax written anywhere.
bool _chargesNoTax(const Bill &bill, const CapturedBill &out)
{
    if (_p().billOfSupply.match(out.rawText).hasMatch())
        return true;
    // A word of exempt or nil-rated supplies sets no line's rate: on a bill that charges tax it names a row of its
    // summary, not the lines; a bill that charges none says so by writing no tax, or a tax of nothing.
    if (out.tax.value)
        return *out.tax.value == 0.0;
    for (qsizetype r = 0; r < bill.rows.size(); ++r)
        for (const LabelAt &label : bill.labels[r])
            if (label.kind == Label::taxPart || label.kind == Label::taxTotal || label.kind == Label::bareTax)
                return false;
    return true;
}

void _linesMakeTheBill(const Bill &bill, CapturedBill &out);

// The lines a discount row of `discount` rupees is taken off, where the bill's own figures put it: all of them,
// unless spread so they would not make the bill's certain tax; then the one set of lines at one GST rate, or the one
// line, that makes it (a "Less: Discount (on fabric)" under a 5 % fabric and an 18 % lining). All of them when none
// or several do: the lines are then checked against the bill as they stand.
std::vector<bool> _discountedLines(const Bill &bill, const CapturedBill &out, double discount)
{
    const std::vector<CapturedLine> &lines = out.lines;
    std::vector<bool> all(lines.size(), true);
    if (!out.tax.value || out.tax.confidence != Confidence::high ||
        std::any_of(lines.begin(), lines.end(), [](const CapturedLine &l) { return l.gstRate <= 0; }))
        return all;
    const double rounding = 0.02 * double(lines.size() + 2) + 0.05;
    const auto makesTax = [&](const std::vector<bool> &onto) {
        double ontoValue = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ontoValue += onto[i] ? _lineValue(lines[i]) : 0.0;
        if (!(ontoValue > discount))
            return false;
        const double factor = (ontoValue - discount) / ontoValue;
        double tax = 0;
        for (std::size_t i = 0; i < lines.size(); ++i)
            tax += _lineValue(lines[i]) * (onto[i] ? factor : 1.0) * lines[i].gstRate / 100;
        return _makesTax(bill, tax, *out.tax.value, rounding);
    };
    if (makesTax(all))
        return all;
    std::vector<std::vector<bool>> sets;
    std::set<double> rates;
    for (const CapturedLine &l : lines)
        rates.insert(l.gstRate);
    if (rates.size() > 1)
        for (const double rate : rates) {
            std::vector<bool> onto(lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                onto[i] = lines[i].gstRate == rate;
            sets.push_back(onto);
        }
    for (std::size_t k = 0; k < lines.size() && lines.size() > 1; ++k) {
        std::vector<bool> onto(lines.size(), false);
        onto[k] = true;
        if (std::find(sets.begin(), sets.end(), onto) == sets.end())
            sets.push_back(onto);
    }
    std::vector<std::vector<bool>> making;
    for (const std::vector<bool> &onto : sets)
        if (makesTax(onto))
            making.push_back(onto);
    return making.size() == 1 ? making.front() : all;
}

// Rows inside the item table that hold an amount and gave no line: counted, so that no line is lost unsaid.
void _sayRowsNotRead(const Bill &bill, CapturedBill &out)
{
    const ItemTable &table = bill.table;
    if (table.rowsWithoutDescription > 0)
        out.problems << QStringLiteral("%1 rows of the table were not read as lines: its columns name no "
                                       "description")
                            .arg(table.rowsWithoutDescription);
    if (table.header < 0 || table.tableRows.empty())
        return;
    qsizetype unread = 0;
    for (qsizetype r = table.headerEnd + 1; r < table.tableRows.back(); ++r) {
        if (table.contains(r) || r == table.totalRow || !bill.labels[std::size_t(r)].empty())
            continue;
        const std::vector<Token> &tokens = bill.tokens[std::size_t(r)];
        // A party's lines repeated on a later page (an address and a GSTIN) are no item.
        static const QRegularExpression address(QStringLiteral("^\\s*[A-Za-z]?-?\\d+\\s*,"));
        if (std::any_of(tokens.begin(), tokens.end(), [](const Token &t) { return t.kind == Kind::gstin; }) ||
            address.match(rowText(bill.rows[r])).hasMatch())
            continue;
        // An item's row has figures (a quantity, a rate, an amount); a page's letterhead repeated ("27, Nagdevi
        // Street") has one at most.
        if (std::count_if(tokens.begin(), tokens.end(), [](const Token &t) { return t.kind == Kind::amount; }) >= 2) {
            ++unread;
        }
    }
    if (unread == 1)
        out.problems << QStringLiteral("1 row of the table was not read as a line");
    else if (unread > 1)
        out.problems << QStringLiteral("%1 rows of the table were not read as lines").arg(unread);
}

// A discount row under the table: spread over the lines when the lines less it make the bill's taxable value (on
// the lines its sums put it on); whether it stays unspread, so that no line goes in as it stands.
bool _discountUnspread(const Bill &bill, CapturedBill &out)
{
    const std::optional<DiscountRow> row = _discountRowUnderTable(bill);
    if (!row)
        return false;
    double value = 0;
    for (const CapturedLine &line : out.lines)
        value += _lineValue(line);
    std::optional<double> factor;
    const std::optional<double> taxable = out.taxable.value;
    if (value > 0 && taxable) {
        if (row->percent && std::abs(value * (1 - *row->percent / 100) - *taxable) <= 1.0)
            factor = 1 - *row->percent / 100;
        else if (row->amount && std::abs(value - *row->amount - *taxable) <= 1.0)
            factor = (value - *row->amount) / value;
    }
    if (!factor)
        return !taxable || std::abs(value - *taxable) > 1.0;
    const std::vector<bool> onto = _discountedLines(bill, out, value * (1 - *factor));
    double ontoValue = 0;
    for (std::size_t i = 0; i < out.lines.size(); ++i)
        ontoValue += onto[i] ? _lineValue(out.lines[i]) : 0.0;
    const double ontoFactor = ontoValue > 0 ? (ontoValue - value * (1 - *factor)) / ontoValue : *factor;
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        if (!onto[i])
            continue;
        CapturedLine &line = out.lines[i];
        const double percent = 100 - (100 - line.discountPercent) * ontoFactor;
        line.discountPercent = std::round(percent * 10000) / 10000;
    }
    return false;
}

// Lines that write no GST rate take the bill's: its one rate, when that makes its certain tax on its certain
// taxable value, else each line's rate from its tax by rate. Whether the bill's one rate agrees (true when none
// was given).
bool _giveBillRates(const Bill &bill, CapturedBill &out)
{
    if (std::any_of(out.lines.begin(), out.lines.end(), [](const CapturedLine &l) { return l.gstRate > 0; }))
        return true;
    if (const std::optional<double> rate = _billRate(bill, out)) {
        // Within the rounding of each line's tax parts.
        const double rounding = 0.02 * double(out.lines.size() + 2) + 0.05;
        const bool agrees = !(out.tax.value && out.taxable.value && out.taxable.confidence == Confidence::high &&
                              out.tax.confidence == Confidence::high &&
                              !_makesTax(bill, *out.taxable.value * *rate / 100, *out.tax.value, rounding));
        // Otherwise it is not one rate on everything: the lines' rates are not read.
        for (CapturedLine &line : out.lines) {
            line.gstRate = agrees ? *rate : 0;
            line.gstRateFromBill = agrees;
        }
        return agrees;
    }
    if (const std::optional<std::vector<double>> rates = _ratesByTaxParts(bill, out.lines))
        for (std::size_t i = 0; i < out.lines.size(); ++i) {
            out.lines[i].gstRate = (*rates)[i];
            out.lines[i].gstRateFromBill = true;
        }
    return true;
}

// Each line ticked by its own figures: its quantity, rate and amount check; or, in a table with no quantity or
// rate column, the lines' amounts make the taxable value the bill proves; or its amount is its value with the
// bill's rate added (an amount column after tax). None is, where the bill's rate or a discount row does not agree,
// or a tax summary under the items could not be read.
void _tickLines(const Bill &bill, CapturedBill &out, bool billRateAgrees, bool discountUnspread)
{
    const bool amountsAlone =
        std::none_of(bill.table.headings.begin(), bill.table.headings.end(),
                     [](const HeadingCell &h) { return h.column == Column::qty || h.column == Column::rate; });
    const std::optional<double> sum = _linesSum(bill.table);
    const bool proven = amountsAlone && sum && out.taxable.value && out.taxable.confidence == Confidence::high &&
                        _within(*sum, *out.taxable.value, 1.0);
    const auto checksWithBillRate = [&](std::size_t i) {
        const CapturedLine &line = out.lines[i];
        if (!line.gstRateFromBill || i >= bill.table.amounts.size() || !bill.table.amounts[i])
            return false;
        const double value = _lineValue(line);
        return value > 0 && std::abs(value + value * line.gstRate / 100 - *bill.table.amounts[i]) <= 0.02;
    };
    for (std::size_t i = 0; i < out.lines.size(); ++i)
        out.lines[i].figuresAgree =
            (bill.table.checked[i] || proven || checksWithBillRate(i)) && billRateAgrees && !discountUnspread;
    // The tax a wrapped summary states rate by rate cannot be held against the lines' rates.
    if (bill.table.wrappedSummary && bill.taxByRate.empty() &&
        std::any_of(out.lines.begin(), out.lines.end(), [](const CapturedLine &l) { return l.figuresAgree; })) {
        for (CapturedLine &line : out.lines)
            line.figuresAgree = false;
        out.problems << QStringLiteral("Item rows: the tax summary under them could not be read, so their GST rates "
                                       "are not checked; none is ticked, check them");
    }
    // A line's GST rate that no column, tax of its own or rate of the whole bill gives is not read: 0 % only where
    // the bill charges no tax, otherwise offered for checking.
    const bool noTax = _chargesNoTax(bill, out);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        CapturedLine &line = out.lines[i];
        const bool gstRead = i < bill.table.gstRead.size() && bill.table.gstRead[i];
        if (line.gstRate == 0 && !line.gstRateFromBill && !gstRead && !noTax) {
            line.gstRateUnknown = true;
            line.figuresAgree = false;
        }
    }
}

// Goods given free with a line ("Free 2", "200+20", a Free column) come in as a line of their own: the same item at
// a rate of nothing, so that stock takes them while the taxable value and tax stay the bill's; ticked as the line
// they come with.
void _addFreeLines(const Bill &bill, CapturedBill &out)
{
    const auto givesFree = [&](std::size_t i) {
        const double free = i < bill.table.free.size() ? bill.table.free[i] : 0.0;
        return free > 0 && std::isfinite(free) && isImportableAmount(free);
    };
    std::size_t freeLines = 0;
    for (std::size_t i = 0; i < out.lines.size(); ++i)
        freeLines += givesFree(i) ? 1 : 0;
    if (freeLines == 0)
        return; // most bills: the lines stay as they are, not copied
    std::vector<CapturedLine> withFree;
    withFree.reserve(out.lines.size() + freeLines);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        withFree.push_back(std::move(out.lines[i]));
        if (givesFree(i)) {
            CapturedLine line = withFree.back();
            line.qty = bill.table.free[i];
            line.rate = 0;
            line.discountPercent = 0;
            withFree.push_back(std::move(line));
        }
    }
    out.lines = std::move(withFree);
}

void _finishLines(Bill &bill, CapturedBill &out)
{
    _sayRowsNotRead(bill, out);
    // Handed over, not copied (a long bill's lines are many): nothing reads them from the table after this.
    out.lines = std::move(bill.table.lines);
    if (out.lines.empty())
        return;
    const bool discountUnspread = _discountUnspread(bill, out);
    const bool billRateAgrees = _giveBillRates(bill, out);
    _tickLines(bill, out, billRateAgrees, discountUnspread);
    _linesMakeTheBill(bill, out);
    _addFreeLines(bill, out);
}

// The purchase equals the bill: the lines offered ticked must, taken together, make the bill's certain taxable
// value, its tax (rate by rate where the bill states it so) and its total, within the rounding of each line's tax;
// otherwise none is offered ticked, and the bill says in figures where they differ. Lines of which some are
// unticked cannot make the bill: then none is ticked either.
void _linesMakeTheBill(const Bill &bill, CapturedBill &out)
{
    std::vector<CapturedLine> &lines = out.lines;
    const auto ticked = std::count_if(lines.begin(), lines.end(), [](const CapturedLine &l) { return l.figuresAgree; });
    if (ticked == 0)
        return;
    double value = 0;
    double tax = 0;
    for (const CapturedLine &line : lines) {
        const double v = _lineValue(line);
        value += v;
        tax += v * line.gstRate / 100;
    }
    value = std::round(value * 100) / 100;
    tax = std::round(tax * 100) / 100;
    const double taxRounding = 0.02 * double(lines.size() + 2) + 0.05;
    const auto certain = [](const CapturedField<double> &f) { return f.value && f.confidence == Confidence::high; };
    QStringList differ;
    if (certain(out.taxable) && !_within(value, *out.taxable.value, 1.0))
        differ
            << QStringLiteral("a taxable value of %1 where the bill says %2").arg(inr(value), inr(*out.taxable.value));
    if (certain(out.tax) && !_makesTax(bill, tax, *out.tax.value, taxRounding))
        differ << QStringLiteral("tax of %1 where the bill says %2").arg(inr(tax), inr(*out.tax.value));
    else
        differ << _ratesDiffer(bill, out);
    if (!certain(out.taxable) && !certain(out.tax) && certain(out.total) &&
        std::abs(value + tax + bill.cess - *out.total.value) > 1.0 + taxRounding)
        differ << QStringLiteral("a total of %1 where the bill says %2").arg(inr(value + tax), inr(*out.total.value));
    // A bill that states none of its figures for certain proves nothing against its lines: each is ticked by its
    // own figures.
    if (!certain(out.taxable) && !certain(out.tax) && !certain(out.total))
        return;
    if (differ.isEmpty() && ticked == qsizetype(lines.size()))
        return;
    for (CapturedLine &line : lines)
        line.figuresAgree = false;
    if (!differ.isEmpty())
        out.problems << QStringLiteral("Item rows: the lines make %1; none is ticked, check them")
                            .arg(differ.join(QStringLiteral(", and ")));
}

// The rows' texts (rowText) one a line, written straight into one text: a long bill's rows are not each copied first.
QString _rowsText(const QList<Row> &rows)
{
    qsizetype size = rows.size();
    for (const Row &row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            size += row[c].text.size() + (c > 0 ? 2 : 0);
    QString text;
    text.reserve(size);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += QLatin1Char('\n');
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (c > 0)
                text += QLatin1String("  ");
            text += rows[r][c].text;
        }
    }
    return text;
}

// The documents that are no bill: the kind each is read as, and what the review calls it.
struct KindName
{
    Document document;
    BillKind kind;
    const char *name;
};

constexpr KindName kKindNames[] = {
    {Document::creditNote, BillKind::creditNote, "a credit note"},
    {Document::debitNote, BillKind::debitNote, "a debit note"},
    {Document::proforma, BillKind::proforma, "a proforma invoice"},
    {Document::quotation, BillKind::quotation, "a quotation"},
    {Document::order, BillKind::order, "an order"},
    {Document::deliveryNote, BillKind::deliveryChallan, "a delivery challan"},
};

BillKind _billKind(Document document)
{
    for (const KindName &k : kKindNames)
        if (k.document == document)
            return k.kind;
    return BillKind::bill;
}

// A document that is not a bill: what it says stays, as guesses, and none of its lines goes in as a purchase.
void _notABill(CapturedBill &out)
{
    for (CapturedField<QString> *f : {&out.invoiceNo, &out.supplierName, &out.gstin})
        if (f->confidence == Confidence::high)
            f->confidence = Confidence::low;
    for (CapturedField<double> *f : {&out.taxable, &out.tax, &out.total})
        if (f->confidence == Confidence::high)
            f->confidence = Confidence::low;
    if (out.date.confidence == Confidence::high)
        out.date.confidence = Confidence::low;
    for (CapturedLine &line : out.lines)
        line.figuresAgree = false;
}

// The fields every kind of bill shares, read from its rows.
void _readFields(Bill &bill, CapturedBill &out)
{
    checkImportCancelled();
    out.invoiceNo = _invoiceNo(bill, out.rawText);
    out.date = _date(bill);
    const std::vector<Block> blocks = _blocks(bill);
    out.gstin = _gstin(bill, blocks);
    out.supplierName = _supplierName(bill, blocks);
    checkImportCancelled();
    const bool billOfSupply = _p().billOfSupply.match(out.rawText).hasMatch();
    QStringList lineProblems = out.problems;
    out.problems.clear();
    _settleFigures(bill, out, billOfSupply);
    out.problems += lineProblems;
    // A bill of supply charges no tax: its value is its total.
    if (billOfSupply && !out.taxable.found() && out.total.found() && out.tax.value == 0.0) {
        out.taxable = out.total;
        out.tax.confidence = out.total.confidence;
    }
    checkImportCancelled();
    _finishLines(bill, out);
    out.kind = _billKind(bill.own);
    if (out.kind != BillKind::bill)
        _notABill(out);
}

CapturedBill _capture(QList<Row> rows, QString rawText, RowsFrom from, const BillReadContext &context)
{
    CapturedBill out;
    out.rawText = std::move(rawText);
    if (trimmedImportText(out.rawText).isEmpty())
        return out;
    Bill bill = _bill(std::move(rows), from, context, out.problems);
    _readFields(bill, out);
    return out;
}

// A PDF's rows, whose text is theirs (_rowsText): written once the item table is read, so that a long bill's text
// is not held beside its table's pieces.
CapturedBill _capturePage(QList<Row> rows, const BillReadContext &context)
{
    // The text is all white space exactly when every cell is (the cells are joined by spaces and line breaks).
    const bool blank = std::all_of(rows.begin(), rows.end(), [](const Row &row) {
        return std::all_of(row.begin(), row.end(), [](const Cell &c) { return trimmedImportText(c.text).isEmpty(); });
    });
    if (blank) {
        QString text = _rowsText(rows);
        return _capture(std::move(rows), std::move(text), RowsFrom::page, context);
    }
    CapturedBill out;
    Bill bill = _bill(std::move(rows), RowsFrom::page, context, out.problems);
    out.rawText = _rowsText(bill.rows);
    _readFields(bill, out);
    return out;
}

} // namespace

// A line's value before tax as the purchase takes it: quantity × rate less its discount.
double _lineValue(const CapturedLine &line)
{
    return std::round(line.qty * line.rate * (1 - line.discountPercent / 100) * 100) / 100;
}

// A discount row under the item table ("Less : Discount 5%", "Less: Trade Discount  1,250.00"): its percentage
// and its amount, each when written.
std::optional<DiscountRow> _discountRowUnderTable(const Bill &bill)
{
    static const QRegularExpression discount(
        QStringLiteral("^\\s*(?:less\\s*[:\\-]?\\s*)?(?:trade\\s*|cash\\s*|special\\s*|spl\\.?\\s*|bill\\s*|flat\\s*)?"
                       "(?:discount|disc\\.?)(?:\\b|$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (bill.table.tableRows.empty())
        return std::nullopt;
    const qsizetype after = std::max(bill.table.tableRows.back(), bill.table.totalRow);
    for (qsizetype r = after + 1; r < bill.rows.size() && r <= after + 12; ++r) {
        const Row &row = bill.rows[r];
        qsizetype c = 0;
        while (c < row.size() && _trim(row[c].text).isEmpty())
            ++c;
        // The label may stand right of a sentence on the left of the totals block.
        for (qsizetype k = c; k < row.size(); ++k) {
            if (!discount.match(row[k].text).hasMatch())
                continue;
            DiscountRow out;
            out.row = r;
            if (const QRegularExpressionMatch m = _p().percentRate.match(row[k].text); m.hasMatch())
                out.percent = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toDouble();
            for (const Token &t : bill.tokens[r])
                if (t.cell >= k && t.kind == Kind::amount && t.value &&
                    !(out.percent && t.cell == k && std::abs(*t.value - *out.percent) < 1e-9))
                    out.amount = t.value;
            if (out.percent || out.amount)
                return out;
        }
    }
    return std::nullopt;
}

} // namespace billread::fields

namespace {

using namespace billread;

} // namespace

QString confidenceText(Confidence confidence)
{
    switch (confidence) {
    case Confidence::high:
        return QStringLiteral("Confidence.high");
    case Confidence::low:
        return QStringLiteral("Confidence.low");
    case Confidence::none:
        break;
    }
    return QStringLiteral("Confidence.none");
}

QString billKindText(const CapturedBill &bill)
{
    for (const fields::KindName &k : fields::kKindNames) {
        if (k.kind != bill.kind)
            continue;
        const QString from =
            bill.supplierName.value ? QStringLiteral(" from ") + bill.supplierName.value->trimmed() : QString();
        return QStringLiteral("This is ") + QString::fromUtf8(k.name) + from + QStringLiteral(", not a bill");
    }
    return QString();
}

QString billKindName(BillKind kind)
{
    for (const fields::KindName &k : fields::kKindNames)
        if (k.kind == kind)
            return QString::fromUtf8(k.name);
    return QString();
}

int CapturedBill::fieldsFound() const
{
    return int(invoiceNo.found()) + int(date.found()) + int(supplierName.found()) + int(gstin.found()) +
           int(taxable.found()) + int(tax.found()) + int(total.found());
}

bool CapturedBill::isEmpty() const
{
    return !invoiceNo.found() && !date.found() && !total.found() && !gstin.found() && lines.empty();
}

CapturedBill captureFromSheets(const QList<TableSheet> &sheets, const BillReadContext &context)
{
    QList<Row> rows = rowsFromSheets(sheets);
    QStringList joined;
    for (const Row &row : rows) {
        QStringList texts;
        for (const Cell &cell : row)
            texts << cell.text;
        joined << texts.join(QStringLiteral(" | "));
    }
    CapturedBill out;
    out.rawText = joined.join(QLatin1Char('\n'));
    if (rows.isEmpty())
        return out;
    fields::Bill bill = fields::_bill(std::move(rows), RowsFrom::sheet, context, out.problems);
    fields::_readFields(bill, out);
    return out;
}

CapturedBill captureFromText(const QString &text, const BillReadContext &context)
{
    QString tidy = text;
    tidy.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return fields::_capture(rowsFromText(tidy), text, RowsFrom::text, context);
}

CapturedBill captureFromPdfWords(const QList<QList<PositionedWord>> &pages, const BillReadContext &context)
{
    PdfBillPages bill;
    for (const QList<PositionedWord> &page : pages)
        bill.addPage(page);
    return bill.capture(context);
}

struct PdfBillPages::Rows
{
    PageRowsBuilder rows;
};

PdfBillPages::PdfBillPages() : m(std::make_unique<Rows>()) {}

PdfBillPages::~PdfBillPages() = default;

void PdfBillPages::addPage(const QList<PositionedWord> &words)
{
    m->rows.addPage(words);
}

CapturedBill PdfBillPages::capture(const BillReadContext &context)
{
    return fields::_capturePage(m->rows.take(), context);
}
