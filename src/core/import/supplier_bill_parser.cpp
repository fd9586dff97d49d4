#include "core/import/supplier_bill_parser.h"

#include "core/format/format.h"
#include "core/import/bill_lines.h"
#include "core/import/bill_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

// A bill is read in four stages that sheets, text and PDFs share:
//   1. rows of cells (bill_tokens): a sheet's rows as they are, a text's lines split at tabs and wide gaps, a
//      PDF's words rebuilt into rows by position and split at wide gaps;
//   2. each row's tokens classified once (bill_tokens): amounts, quantities, percentages, dates and identifiers;
//   3. labels found on the rows (_labelsOf), each of one kind;
//   4. each field taken from its label: the next figure right of it on its row, failing that the figure below it
//      in its own column (_figureOf); then the figures settled against each other (_settleFigures), so that
//      readings that disagree are left as guesses with the problem in words.
// The item lines are read apart, from the item table's heading row down (bill_lines).

namespace {

using namespace billread;

QRegularExpression _pattern(const char *source, bool caseInsensitive)
{
    QRegularExpression re(QString::fromUtf8(source), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                      : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

// What a label names.
enum class Label
{
    invoiceNo,
    number,      // a cell holding only "No.": a memo's number, when the bill names no invoice number
    invoiceDate, // "Invoice Date", "Bill Date", "Dated"
    date,        // a bare "Date"
    taxable,     // "Taxable Value", "Total Amount before Tax"
    subTotal,    // "Sub Total", "Basic Amount": the taxable value when the bill names none
    taxTotal,    // "Total Tax", "Total GST", "Tax Amount"
    taxPart,     // CGST, SGST/UTGST, IGST, cess: the tax is their sum when no total of tax is given
    bareTax,     // "Tax" beginning its cell
    total,       // "Grand Total", "Net Amount", "Amount Payable", "Invoice Value", "Total Amount after Tax"…
    bareTotal,   // "Total" alone
    roundOff,
    charge,    // "Service Charge", "Freight", "Packing Charges": part of the value the tax is on
    collected, // tax collected at source: neither tax nor taxable value, but part of the total
    other, // a label of something else, which ends the search for a figure right of a label before it
};

struct LabelPattern
{
    QRegularExpression re;
    Label kind;
};

// The patterns, compiled once on first use.
struct Patterns
{
    // Tried in this order on each cell; a later match overlapping an earlier one is passed over.
    std::vector<LabelPattern> labels{
        {_pattern("(?:amount|total|value)[^0-9\\n]{0,25}in\\s*words|\\bin\\s*words", true), Label::other},
        {_pattern("\\b(?:ack(?:nowledge?ment)?|due|order|delivery|p\\.?o|challan|supply|e-?\\s*way\\s*bill|lr|"
                  "dispatch|despatch|payment)\\.?\\s*(?:no\\.?\\s*(?:&|and)\\s*)?date\\b",
                  true),
         Label::other},
        {_pattern("\\be-?\\s*way\\s*bill(?:\\s*(?:no|number))?|\\back(?:nowledge?ment)?\\.?\\s*(?:no|number)|\\birn\\b",
                  true),
         Label::other},
        {_pattern("\\btcs\\b|tax\\s*collected\\s*at\\s*source", true), Label::collected},
        {_pattern("\\bservice\\s*charges?\\b|\\bfreight(?:\\s*charges?)?\\b|"
                  "\\b(?:packing|forwarding|delivery|loading|handling|transport(?:ation)?|courier|shipping|cartage)"
                  "(?:\\s*(?:&|and)\\s*(?:forwarding|handling|packing))?\\s*charges?\\b",
                  true),
         Label::charge},
        {_pattern("total\\s*(?:amount|value)?\\s*before\\s*tax|\\btax'?(?:a)?ble\\s*(?:value|amount|amt)?|assessable\\s*value",
                  true),
         Label::taxable},
        {_pattern("total\\s*(?:gst|tax)(?:\\s*(?:amount|amt|value))?|\\bgst\\s*amount|\\btax\\s*amount", true),
         Label::taxTotal},
        {_pattern("total\\s*(?:amount|value)?\\s*after\\s*tax|grand\\s*total|invoice\\s*(?:value|total|amount)|"
                  "net\\s*(?:payable|amount|total|value)|amount\\s*payable|total\\s*payable|bill\\s*(?:value|amount)|"
                  "total\\s*inv(?:oice)?\\.?\\s*(?:value|amount|amt)|total\\s*due|amount\\s*due|"
                  "total\\s*(?:amount|value)\\b",
                  true),
         Label::total},
        {_pattern("\\b(?:cgst|sgst|utgst|igst|central\\s*tax|state(?:/ut)?\\s*tax|ut\\s*tax|integrated\\s*tax|cess)(?:\\b|(?=\\d))",
                  true),
         Label::taxPart},
        {_pattern("\\bround(?:ed|ing)?\\s*-?\\s*off\\b|\\brounding\\b", true), Label::roundOff},
        {_pattern("\\bsub\\s*-?\\s*total|\\bbasic\\s*(?:value|amount)", true), Label::subTotal},
        {_pattern("invoice\\s*(?:serial\\s*)?(?:no|number|#)|\\bserial\\s*(?:no|number)\\.?\\s*of\\s*invoice|"
                  "\\bbill\\s*(?:no|number)|\\binv\\.?\\s*no\\b|"
                  "\\b(?:memo|receipt|voucher)\\s*(?:no|number|#)",
                  true),
         Label::invoiceNo},
        {_pattern("^\\s*no\\b\\.?\\s*$", true), Label::number},
        // "# INV-000123" under an online invoicing service's heading: a cell that is "#" and one number.
        {_pattern("^\\s*#\\s*(?=[A-Za-z0-9/\\-_.]*\\d[A-Za-z0-9/\\-_.]*\\s*$)", true), Label::number},
        {_pattern("\\b(?:invoice|bill|inv|doc(?:ument)?)\\.?\\s*date\\b|\\bdated\\b", true), Label::invoiceDate},
        {_pattern("\\bdate\\b", true), Label::date},
        {_pattern("^\\s*tax\\b(?!\\s*invoice)", true), Label::bareTax},
        {_pattern("\\btotal\\b", true), Label::bareTotal},
        {_pattern("\\b(?:discount|freight|packing|shipping|paid|received|advance|balance|less|qty|quantity|rate|"
                  "hsn|sac|charges|savings?|saved|mrp|price|cash|tendered|change)\\b",
                  true),
         Label::other},
    };
    // A tax part followed by these is a rate's column, not a figure of tax.
    QRegularExpression partRate = _pattern("^\\s*(?:rate|%|\\(\\s*%)", true);
    QRegularExpression supplierLabels =
        _pattern("supplier|vendor|seller|billed\\s*by|from|party\\s*name", true);
    QRegularExpression invoiceNo = _pattern("(?<!way )(?<!way)(?:invoice|bill|inv|doc(?:ument)?)\\s*(?:no|number|#|nbr)"
                                            "\\s*[.:#-]*\\s*([A-Za-z0-9][A-Za-z0-9/\\-_]{0,31})",
                                            true);
    QRegularExpression invoiceNoValue = _pattern("^[\\s.:#\\-]*([A-Za-z0-9][A-Za-z0-9/\\-_.]{0,40})", false);
    QRegularExpression heading = _pattern("^(tax\\s*invoice|invoice|bill|gst\\s*invoice|original)", true);
    QRegularExpression buyer = _pattern("\\b(?:buyer|bill(?:ed)?\\s*to|ship(?:ped)?\\s*to|consignee|recipient|"
                                        "customer|receiver|sold\\s*to|deliver(?:ed|y)?\\s*to)\\b|^\\s*(?:to|m/s)\\b",
                                        true);
    QRegularExpression digit = _pattern("\\d", false);
    // The column of an item table whose Total row holds the bill's total: the last of these in the header.
    QRegularExpression totalColumn = _pattern("\\b(amount|total|value)\\b", true);
    QRegularExpression notTotalColumn = _pattern("taxable|tax\\b|gst|rate|before", true);
};

const Patterns &_p()
{
    static const Patterns patterns;
    return patterns;
}

// Bounds that no bill comes near, so that a file made of labels and numbers is read in time: the labels of one
// row, the tokens of one row, and the amount labels of a bill that are looked at.
constexpr std::size_t kMaxRowLabels = 64;
constexpr qsizetype kMaxAmountLabels = 2000;

// What begins the problem of a figure or an item row refused as too large.
const QString _leftOut = QStringLiteral("Left out — ");

QString _trim(const QString &text) { return trimImportText(text); }

template <class T> CapturedField<T> _high(T value) { return {std::move(value), Confidence::high}; }
template <class T> CapturedField<T> _low(T value) { return {std::move(value), Confidence::low}; }

bool _looksLikeInvoiceNo(const QString &text)
{
    return !text.isEmpty() && text.size() <= 32 && _p().digit.match(text).hasMatch() && !parseDateFlexible(text);
}

std::optional<QDate> _cellAsDate(const QString &text)
{
    if (const std::optional<QDate> d = parseDateFlexible(_trim(text)))
        return d;
    bool ok = false;
    const double serial = _trim(text).toDouble(&ok);
    if (ok && std::isfinite(serial))
        return excelSerialToDate(serial);
    return std::nullopt;
}

// ---- Stage 3: labels -------------------------------------------------------------------------------------

struct LabelAt
{
    Label kind = Label::other;
    qsizetype cell = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    int part = -1; // of a tax part: 0 central, 1 state or union territory, 2 integrated, 3 cess
};

int _taxPart(const QString &matched)
{
    const QString m = matched.toLower();
    if (m.startsWith(u"c") && !m.startsWith(u"ce"))
        return 0;
    if (m.startsWith(u"s") || m.startsWith(u"u"))
        return 1;
    if (m.startsWith(u"i"))
        return 2;
    return 3;
}

std::vector<LabelAt> _labelsOf(const Row &row, const std::vector<Token> &tokens)
{
    std::vector<LabelAt> labels;
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QString &text = row[c].text;
        std::vector<LabelAt> inCell;
        const auto free = [&](qsizetype start, qsizetype end) {
            for (const LabelAt &l : inCell)
                if (l.start < end && start < l.end)
                    return false;
            for (const Token &t : tokens)
                if (t.cell == c && t.start < end && start < t.end)
                    return false;
            return true;
        };
        for (const LabelPattern &pattern : _p().labels) {
            for (auto it = pattern.re.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedLength() == 0 || !free(m.capturedStart(), m.capturedEnd()))
                    continue;
                if (inCell.size() >= kMaxRowLabels)
                    break;
                LabelAt label{pattern.kind, c, m.capturedStart(), m.capturedEnd()};
                if (label.kind == Label::taxPart) {
                    label.part = _taxPart(m.captured(0));
                    if (_p().partRate.match(QStringView(text).sliced(label.end)).hasMatch())
                        label.kind = Label::other;
                }
                inCell.push_back(label);
            }
        }
        std::sort(inCell.begin(), inCell.end(), [](const LabelAt &a, const LabelAt &b) { return a.start < b.start; });
        labels.insert(labels.end(), inCell.begin(), inCell.end());
        if (labels.size() >= kMaxRowLabels) {
            labels.resize(kMaxRowLabels);
            break;
        }
    }
    return labels;
}

bool _isAmountLabel(Label kind)
{
    switch (kind) {
    case Label::taxable:
    case Label::subTotal:
    case Label::taxTotal:
    case Label::taxPart:
    case Label::bareTax:
    case Label::total:
    case Label::bareTotal:
    case Label::roundOff:
    case Label::charge:
    case Label::collected:
        return true;
    default:
        return false;
    }
}

bool _isTotalLabel(Label kind) { return kind == Label::total || kind == Label::bareTotal; }

// ---- The bill as the stages see it -----------------------------------------------------------------------

struct ItemTable
{
    qsizetype header = -1;
    ItemColumns columns;
    std::optional<qsizetype> totalCell; // the header cell of the column the Total row's figure stands in
};

struct Bill
{
    QList<Row> rows;
    std::vector<std::vector<Token>> tokens;
    std::vector<std::vector<LabelAt>> labels;
    bool sheets = false;
    ItemTable table;
};

ItemTable _itemTable(const QList<Row> &rows)
{
    ItemTable table;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList cells;
        for (const Cell &cell : rows[i])
            cells << cell.text;
        ItemColumns columns = itemColumns(cells);
        if (!isItemHeader(columns))
            continue;
        table.header = i;
        table.columns = std::move(columns);
        for (qsizetype c = cells.size() - 1; c >= 0; --c) {
            if (_p().totalColumn.match(cells[c]).hasMatch() && !_p().notTotalColumn.match(cells[c]).hasMatch()) {
                table.totalCell = c;
                break;
            }
        }
        break;
    }
    return table;
}

Bill _bill(QList<Row> rows, bool sheets)
{
    Bill bill;
    bill.sheets = sheets;
    bill.rows = std::move(rows);
    bill.tokens.reserve(bill.rows.size());
    bill.labels.reserve(bill.rows.size());
    for (const Row &row : bill.rows) {
        bill.tokens.push_back(classifyRow(row));
        bill.labels.push_back(_labelsOf(row, bill.tokens.back()));
    }
    bill.table = _itemTable(bill.rows);
    return bill;
}

// ---- Stage 4: a label's value ----------------------------------------------------------------------------

bool _before(qsizetype cellA, qsizetype startA, qsizetype cellB, qsizetype startB)
{
    return cellA < cellB || (cellA == cellB && startA < startB);
}

bool _isFigure(const Token &t) { return t.kind == Kind::amount || t.kind == Kind::longNumber; }

// The first figure right of a label on its row, before any other label; dates, percentages, quantities and
// identifiers between are passed over. The labels and tokens of a row both stand in reading order, so the next
// label bounds the search.
std::optional<Token> _figureRightOf(const Bill &bill, qsizetype r, const LabelAt &label)
{
    const std::vector<LabelAt> &labels = bill.labels[r];
    const LabelAt *next = nullptr;
    for (const LabelAt &other : labels)
        if (_before(label.cell, label.start, other.cell, other.start)) {
            next = &other;
            break;
        }
    for (const Token &t : bill.tokens[r]) {
        if (_before(t.cell, t.start, label.cell, label.end))
            continue;
        if (next && _before(next->cell, next->start, t.cell, t.start))
            return std::nullopt;
        if (_isFigure(t))
            return t;
    }
    return std::nullopt;
}

// Where a stretch of a cell's text stands across the page: its share of the cell, the cell's width spread
// evenly over its characters.
Cell _spanOf(const Bill &bill, const Cell &cell, qsizetype start, qsizetype end)
{
    if (bill.sheets)
        return cell; // a sheet's cell is its column
    const double perChar = cell.text.isEmpty() ? 0.0 : (cell.right - cell.left) / double(cell.text.size());
    return Cell{QString(), cell.left + perChar * double(start), cell.left + perChar * double(end)};
}

// The figure of a row that stands in the column of a given cell (of another row).
std::optional<Token> _figureInColumn(const Bill &bill, qsizetype r, const Cell &column)
{
    for (const Token &t : bill.tokens[r])
        if (t.kind == Kind::amount && sameColumn(_spanOf(bill, bill.rows[r][t.cell], t.start, t.end), column))
            return t;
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

// A row of column headings: labels and no figure.
bool _isHeadingRow(const Bill &bill, qsizetype r)
{
    const std::vector<Token> &tokens = bill.tokens[r];
    if (std::any_of(tokens.begin(), tokens.end(), [](const Token &t) { return _isFigure(t); }))
        return false;
    return bill.labels[r].size() >= 2 || r == bill.table.header;
}

// Where a label stands across the page.
Cell _labelSpan(const Bill &bill, qsizetype r, const LabelAt &label)
{
    return _spanOf(bill, bill.rows[r][label.cell], label.start, label.end);
}

bool _rowHasFigure(const Bill &bill, qsizetype r)
{
    return std::any_of(bill.tokens[r].begin(), bill.tokens[r].end(), [](const Token &t) { return _isFigure(t); });
}

// The figure below a label in its own column: the next row that has one there. Under a row of headings the
// column is a table's, and its figure is the one on the table's Total row when the column runs into one.
std::optional<Token> _figureBelow(const Bill &bill, qsizetype r, const LabelAt &label, qsizetype *foundRow)
{
    const Cell column = _labelSpan(bill, r, label);
    const bool heading = _isHeadingRow(bill, r);
    std::optional<Token> first;
    qsizetype firstRow = -1;
    bool several = false;
    const qsizetype last = std::min<qsizetype>(bill.rows.size() - 1, r + (heading ? 80 : 3));
    for (qsizetype k = r + 1; k <= last; ++k) {
        if (!_rowHasText(bill.rows[k], column))
            continue;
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
    // A column of several figures, or an item table's column, with no Total row under it gives no one figure.
    if (several || r == bill.table.header)
        return std::nullopt;
    *foundRow = firstRow;
    return first;
}

// A figure found for a label: the token and its row.
struct Found
{
    Label kind = Label::other;
    int part = -1;
    qsizetype row = 0;
    Token token;
};

std::optional<Found> _figureOf(const Bill &bill, qsizetype r, const LabelAt &label)
{
    // A Total row of the item table: its figure is the one in the table's amount column.
    if (_isTotalLabel(label.kind) && bill.table.totalCell && r > bill.table.header) {
        const Cell &column = bill.rows[bill.table.header][*bill.table.totalCell];
        if (const std::optional<Token> t = _figureInColumn(bill, r, column))
            return Found{label.kind, label.part, r, *t};
    }
    if (const std::optional<Token> t = _figureRightOf(bill, r, label))
        return Found{label.kind, label.part, r, *t};
    qsizetype below = -1;
    if (const std::optional<Token> t = _figureBelow(bill, r, label, &below)) {
        if (t->kind == Kind::amount)
            return Found{label.kind, label.part, below, *t};
    }
    return std::nullopt;
}

// Every figure found for the amount labels, in the bill's order.
std::vector<Found> _amountFigures(const Bill &bill)
{
    std::vector<Found> found;
    qsizetype looked = 0;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        checkImportCancelled();
        for (const LabelAt &label : bill.labels[r]) {
            if (!_isAmountLabel(label.kind))
                continue;
            // No bill has this many; a file that does is not read further for figures.
            if (++looked > kMaxAmountLabels)
                return found;
            if (std::optional<Found> f = _figureOf(bill, r, label)) {
                found.push_back(std::move(*f));
            }
        }
    }
    return found;
}

// The text right of a label in its own cell, and the cells after it up to the next label; then the cells below
// it in its column (up to three rows down): the first that `accept` takes.
template <class Accept>
std::optional<QString> _textNear(const Bill &bill, qsizetype r, const LabelAt &label, const Accept &accept)
{
    const Row &row = bill.rows[r];
    const std::vector<LabelAt> &labels = bill.labels[r];
    if (auto v = accept(row[label.cell].text.mid(label.end), true))
        return v;
    for (qsizetype c = label.cell + 1; c < row.size(); ++c) {
        const bool labelled = std::any_of(labels.begin(), labels.end(), [&](const LabelAt &l) {
            return l.cell == c && l.kind != Label::other;
        });
        if (labelled)
            break;
        if (auto v = accept(row[c].text, false))
            return v;
    }
    const Cell column = _labelSpan(bill, r, label);
    for (qsizetype k = r + 1; k < bill.rows.size() && k <= r + 3; ++k) {
        for (qsizetype c = 0; c < bill.rows[k].size(); ++c) {
            if (!sameColumn(bill.rows[k][c], column) || _trim(bill.rows[k][c].text).isEmpty())
                continue;
            return accept(bill.rows[k][c].text, false);
        }
    }
    return std::nullopt;
}

// An invoice number: in the label's own cell, the first word after its separators; in a cell of its own, the
// cell's text after any separators.
std::optional<QString> _invoiceNoIn(const QString &text, bool ownCell)
{
    QString trimmed = _trim(text);
    static const QRegularExpression separators(QStringLiteral("^[\\s.:#\\-]+"));
    trimmed.remove(separators);
    if (!ownCell && _looksLikeInvoiceNo(trimmed))
        return trimmed;
    const QRegularExpressionMatch m = _p().invoiceNoValue.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString value = m.captured(1);
    while (value.endsWith(u'.'))
        value.chop(1);
    return _looksLikeInvoiceNo(value) ? std::optional<QString>(value) : std::nullopt;
}

CapturedField<QString> _invoiceNo(const Bill &bill, const QString &text)
{
    for (const Label kind : {Label::invoiceNo, Label::number})
        for (qsizetype r = 0; r < bill.rows.size(); ++r)
            for (const LabelAt &label : bill.labels[r])
                if (label.kind == kind)
                    if (const std::optional<QString> v = _textNear(bill, r, label, _invoiceNoIn))
                        return _high(*v);
    // Without a label of its own: the pattern over the whole text, whose number must hold a digit.
    for (auto it = _p().invoiceNo.globalMatch(text); it.hasNext();) {
        const QString value = _trim(it.next().captured(1));
        if (_looksLikeInvoiceNo(value))
            return _high(value);
    }
    return {};
}

std::optional<QDate> _dateIn(const QString &text, bool sheets)
{
    const Row row{Cell{text, 0, 1}};
    for (const Token &t : classifyRow(row))
        if (t.kind == Kind::date && t.date)
            return t.date;
    if (sheets)
        return _cellAsDate(text);
    return std::nullopt;
}

CapturedField<QDate> _date(const Bill &bill)
{
    for (const Label kind : {Label::invoiceDate, Label::date}) {
        for (qsizetype r = 0; r < bill.rows.size(); ++r) {
            for (const LabelAt &label : bill.labels[r]) {
                if (label.kind != kind)
                    continue;
                std::optional<QDate> found;
                _textNear(bill, r, label, [&](const QString &text, bool ownCell) -> std::optional<QString> {
                    if (const std::optional<QDate> d = _dateIn(text, bill.sheets && !ownCell)) {
                        found = d;
                        return QString();
                    }
                    return std::nullopt;
                });
                if (found)
                    return _high(*found);
            }
        }
    }
    // No label: the first date the bill writes, as a guess.
    for (const std::vector<Token> &tokens : bill.tokens)
        for (const Token &t : tokens)
            if (t.kind == Kind::date && t.date)
                return _low(*t.date);
    return {};
}

// Whether a cell stands on the buyer's side: it, or a cell above it in its column (up to three rows up), names
// the buyer ("Buyer", "Bill to", "Consignee", "To:"…).
bool _buyersSide(const Bill &bill, qsizetype r, qsizetype cell)
{
    const Cell &at = bill.rows[r][cell];
    if (_p().buyer.match(at.text).hasMatch())
        return true;
    for (qsizetype k = r - 1; k >= 0 && k >= r - 3; --k)
        for (const Cell &above : bill.rows[k])
            if (sameColumn(above, at) && _p().buyer.match(above.text).hasMatch())
                return true;
    return false;
}

// The supplier's GSTIN: the first that does not stand on the buyer's side; none when every GSTIN does (the
// buyer's GSTIN is no supplier's).
CapturedField<QString> _gstin(const Bill &bill)
{
    std::optional<QString> any;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        for (const Token &t : bill.tokens[r]) {
            if (t.kind != Kind::gstin)
                continue;
            if (!_buyersSide(bill, r, t.cell))
                return _high(t.text.toUpper());
        }
    }
    return {};
}

CapturedField<QString> _supplierFromSheets(const Bill &bill)
{
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        const Row &row = bill.rows[r];
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (!_p().supplierLabels.match(row[i].text).hasMatch())
                continue;
            const QString &cell = row[i].text;
            const qsizetype colon = cell.indexOf(QLatin1Char(':'));
            const qsizetype dash = cell.indexOf(QLatin1Char('-'));
            const qsizetype at = colon < 0 ? dash : (dash < 0 ? colon : std::min(colon, dash));
            const QString own = at < 0 ? QString() : _trim(cell.mid(at + 1));
            if (own.size() > 2)
                return _high(cutImportedText(own, kMaxImportedName));
            for (qsizetype j = i + 1; j < row.size(); ++j) {
                const QString later = _trim(row[j].text);
                if (later.size() > 2)
                    return _high(cutImportedText(later, kMaxImportedName));
            }
            break;
        }
    }
    return {};
}

// The supplier of a bill given as text lines: the first cell of its first rows that is neither a heading nor an
// amount (a guess). A row's first cell only, so that what stands beside the name on its baseline ("Invoice No.",
// a date) is not taken into it.
CapturedField<QString> _supplierFromRows(const Bill &bill)
{
    for (qsizetype i = 0; i < bill.rows.size() && i < 6; ++i) {
        if (bill.rows[i].isEmpty())
            continue;
        const QString first = _trim(bill.rows[i].front().text);
        if (first.size() < 3 || _p().heading.match(first).hasMatch() || parseAmount(first))
            continue;
        return _low(cutImportedText(first, kMaxImportedName));
    }
    return {};
}

// ---- Settling the figures --------------------------------------------------------------------------------

// A figure found next to its label: the field, and what it was read from.
struct _Figure
{
    CapturedField<double> field;
    QString written;
};

_Figure _figure(const Found &f, Confidence confidence = Confidence::high)
{
    return {{*f.token.value, confidence}, f.token.text};
}

// The figure as the bill gives it, unless its amount is past the limit: then it is not found, and the bill
// says why under the figure's name.
CapturedField<double> _withinLimit(const _Figure &figure, const char *name, QStringList &problems)
{
    if (figure.field.value && !isImportableAmount(*figure.field.value)) {
        problems << _leftOut + QString::fromUtf8(name) + QStringLiteral(": ") + amountTooLargeText(figure.written);
        return {};
    }
    return figure.field;
}

// Whole paise, as a double: exact for every amount a bill can hold, and no overflow for a sum of figures past the
// amount limit (which a file may well give).
double _paise(double amount) { return std::round(amount * 100.0); }

bool _within(double a, double b, double tolerance) { return std::abs(_paise(a) - _paise(b)) <= _paise(tolerance); }

const Found *_first(const std::vector<Found> &found, Label kind)
{
    for (const Found &f : found)
        if (f.kind == kind && f.token.value)
            return &f;
    return nullptr;
}

// What a bill adds to its taxable value and tax on the way to its total: the round-off, and tax collected at
// source (which is neither).
struct _Additions
{
    double roundOff = 0;
    double collected = 0;
};

// Whether a total agrees with the taxable value and tax (and any tax collected at source): within a rupee of
// their sum, with or without the round-off the bill gives.
bool _agrees(double total, double taxable, double tax, const _Additions &add)
{
    const double sum = taxable + tax + add.collected;
    return _within(total, sum, 1.0) || _within(total, sum + add.roundOff, 0.01) ||
           _within(total, sum - add.roundOff, 0.01);
}

// The tax as the sum of the bill's CGST, SGST, IGST and cess figures. Each part may be written more than once
// (a totals block and a summary table), or once per rate; the readings tried are every figure, and the first figure of
// each part. The one that makes the total agree wins; otherwise every figure once when each
// part is written once, else the first of each part as a guess.
_Figure _taxFromParts(const std::vector<Found> &found, const std::optional<double> &taxable,
                      const std::optional<double> &total, const _Additions &add)
{
    std::vector<const Found *> parts;
    for (const Found &f : found)
        if (f.kind == Label::taxPart && f.token.value && isImportableAmount(*f.token.value))
            parts.push_back(&f);
    if (parts.empty())
        return {};
    double all = 0;
    double firsts = 0;
    std::map<int, int> seen;
    for (const Found *f : parts) {
        all += *f->token.value;
        if (seen[f->part]++ == 0)
            firsts += *f->token.value;
    }
    const bool once = std::all_of(seen.begin(), seen.end(), [](const auto &p) { return p.second == 1; });
    const auto written = [](double v) { return inr(v); };
    if (taxable && total) {
        for (const double reading : {all, firsts})
            if (_agrees(*total, *taxable, reading, add))
                return {_high(reading), written(reading)};
    }
    if (once)
        return {_high(all), written(all)};
    return {_low(firsts), written(firsts)};
}

// The bill's taxable value, tax and total as its labels give them; without a labelled total, the largest figure
// the bill shows as money. A figure past the limit, labelled or guessed, is refused and listed; a refused
// labelled total is not replaced by a guess. Readings that disagree leave the figure as a guess with the problem
// in words: two different labelled totals, or a total that is not the taxable value and tax added up (within a
// rupee, round-off counted).
void _settleFigures(const Bill &bill, CapturedBill &out)
{
    const std::vector<Found> found = _amountFigures(bill);
    QStringList &problems = out.problems;

    const Found *taxable = _first(found, Label::taxable);
    if (!taxable)
        taxable = _first(found, Label::subTotal);
    out.taxable = _withinLimit(taxable ? _figure(*taxable) : _Figure{}, "Taxable value", problems);

    _Additions add;
    for (const auto &[kind, into] : {std::pair{Label::roundOff, &add.roundOff}, std::pair{Label::collected, &add.collected}})
        if (const Found *f = _first(found, kind); f && isImportableAmount(*f->token.value))
            *into = *f->token.value;

    // The totals the bill labels as such, each value once; the bare word "Total" counts only without them.
    std::vector<const Found *> totals;
    for (const Label kind : {Label::total, Label::bareTotal}) {
        for (const Found &f : found)
            if (f.kind == kind && f.token.value)
                totals.push_back(&f);
        if (!totals.empty())
            break;
    }
    const Found *taxTotal = _first(found, Label::taxTotal);
    if (!taxTotal)
        taxTotal = _first(found, Label::bareTax);
    _Figure tax;
    if (taxTotal) {
        tax = _figure(*taxTotal);
    } else {
        std::optional<double> someTotal;
        for (const Found *t : totals)
            if (isImportableAmount(*t->token.value)) {
                someTotal = *t->token.value;
                break;
            }
        tax = _taxFromParts(found, out.taxable.value, someTotal, add);
    }
    out.tax = _withinLimit(tax, "Tax", problems);

    // No taxable value named: a bare "Total" row that, with the tax, makes the bill's labelled total is the
    // value before tax ("Total 117000", "CGST 10530", "SGST 10530", "Grand Total 138060").
    if (!taxable && out.tax.value) {
        for (const Found &bare : found) {
            if (bare.kind != Label::bareTotal || !isImportableAmount(*bare.token.value))
                continue;
            const bool makesTotal = std::any_of(found.begin(), found.end(), [&](const Found &t) {
                return t.kind == Label::total && t.row > bare.row && isImportableAmount(*t.token.value) &&
                       _agrees(*t.token.value, *bare.token.value, *out.tax.value, add);
            });
            if (makesTotal) {
                out.taxable = _high(*bare.token.value);
                break;
            }
        }
    }
    // A sub total that the tax does not make the total with, but does with the charges written after it
    // ("Sub Total 1,840.00", "Service Charge (5%) 92.00", CGST, SGST, "Grand Total"): the tax is on the sub total
    // and the charges. The bill does not write that sum, so it is a guess.
    if (taxable && taxable->kind == Label::subTotal && out.taxable.value && out.tax.value && !totals.empty()) {
        const Found *total = totals.front();
        if (isImportableAmount(*total->token.value) &&
            !_agrees(*total->token.value, *out.taxable.value, *out.tax.value, add)) {
            double charges = 0;
            for (const Found &f : found)
                if (f.kind == Label::charge && f.row > taxable->row && f.row < total->row &&
                    isImportableAmount(*f.token.value))
                    charges += *f.token.value;
            if (charges != 0 && _agrees(*total->token.value, *out.taxable.value + charges, *out.tax.value, add))
                out.taxable = _low(*out.taxable.value + charges);
        }
    }

    _Figure total;
    bool refused = false;
    if (!totals.empty()) {
        // The first total that agrees with the taxable value and tax, else the first.
        const Found *chosen = totals.front();
        bool checked = false;
        if (out.taxable.value && out.tax.value)
            for (const Found *t : totals)
                if (isImportableAmount(*t->token.value) &&
                    _agrees(*t->token.value, *out.taxable.value, *out.tax.value, add)) {
                    chosen = t;
                    checked = true;
                    break;
                }
        total = _figure(*chosen);
        // Totals the bill labels as such must agree. The bare word "Total" heads many rows (an item table's, a
        // tax summary's): those need agree only when the taxable value and tax do not settle which is the total.
        QStringList others;
        for (const Found *t : totals)
            if ((t->kind == Label::total || !checked) && !_within(*t->token.value, *chosen->token.value, 0.0) &&
                isImportableAmount(*t->token.value) && !others.contains(inr(*t->token.value)))
                others << inr(*t->token.value);
        if (!others.isEmpty() && isImportableAmount(*chosen->token.value)) {
            total.field.confidence = Confidence::low;
            problems << QStringLiteral("Total: the bill gives more than one total (%1, %2); check which is right")
                            .arg(inr(*chosen->token.value), others.join(QStringLiteral(", ")));
        }
        refused = !isImportableAmount(*chosen->token.value);
    }
    out.total = _withinLimit(total, "Total", problems);
    if (!out.total.found() && !refused) {
        // The guess: the largest figure of 1000 or more that the bill writes as money.
        std::optional<Token> largest;
        for (const std::vector<Token> &tokens : bill.tokens)
            for (const Token &t : tokens)
                if (t.kind == Kind::amount && t.money && *t.value >= 1000 && (!largest || *t.value > *largest->value))
                    largest = t;
        if (largest)
            out.total = _withinLimit({_low(*largest->value), largest->text}, "Total", problems);
    }

    if (!out.taxable.value || !out.tax.value || !out.total.value)
        return;
    if (_agrees(*out.total.value, *out.taxable.value, *out.tax.value, add)) {
        if (out.total.confidence == Confidence::low && problems.isEmpty())
            out.total.confidence = Confidence::high;
        return;
    }
    // Which of them is wrong the bill does not say: each figure that was not named by its own label is a guess.
    out.total.confidence = Confidence::low;
    if (out.tax.confidence == Confidence::high && !taxTotal)
        out.tax.confidence = Confidence::low;
    if (out.taxable.confidence == Confidence::high && taxable && taxable->kind == Label::subTotal)
        out.taxable.confidence = Confidence::low;
    problems << QStringLiteral("Total: %1 is not the taxable value and tax added up (%2)")
                    .arg(inr(*out.total.value), inr(*out.taxable.value + *out.tax.value + add.collected + add.roundOff));
}

QStringList _rowTexts(const QList<Row> &rows)
{
    QStringList texts;
    texts.reserve(rows.size());
    for (const Row &row : rows)
        texts << rowText(row);
    return texts;
}

// The fields every kind of bill shares, read from its rows.
void _readFields(const Bill &bill, CapturedBill &out)
{
    out.invoiceNo = _invoiceNo(bill, out.rawText);
    out.date = _date(bill);
    out.gstin = _gstin(bill);
    _settleFigures(bill, out);
}

// A bill given as text lines (a text file's, or a PDF's rows).
CapturedBill _captureFromLines(QList<Row> rows, const QStringList &lines, QString rawText)
{
    CapturedBill out;
    out.rawText = std::move(rawText);
    if (trimmedImportText(out.rawText).isEmpty())
        return out;
    const Bill bill = _bill(std::move(rows), false);
    _readFields(bill, out);
    out.supplierName = _supplierFromRows(bill);
    out.lines = linesFromText(lines, out.problems);
    return out;
}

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

int CapturedBill::fieldsFound() const
{
    return int(invoiceNo.found()) + int(date.found()) + int(supplierName.found()) + int(gstin.found()) +
           int(taxable.found()) + int(tax.found()) + int(total.found());
}

bool CapturedBill::isEmpty() const
{
    return !invoiceNo.found() && !date.found() && !total.found() && !gstin.found() && lines.empty();
}

CapturedBill captureFromSheets(const QList<TableSheet> &sheets, const BillReadContext &)
{
    QList<Row> rows = rowsFromSheets(sheets);
    QList<QStringList> cells;
    QStringList joined;
    cells.reserve(rows.size());
    for (const Row &row : rows) {
        QStringList texts;
        for (const Cell &cell : row)
            texts << cell.text;
        joined << texts.join(QStringLiteral(" | "));
        cells << std::move(texts);
    }
    CapturedBill out;
    out.rawText = joined.join(QLatin1Char('\n'));
    const Bill bill = _bill(std::move(rows), true);
    _readFields(bill, out);
    out.supplierName = _supplierFromSheets(bill);
    out.lines = linesFromRows(cells, out.problems);
    return out;
}

CapturedBill captureFromText(const QString &text, const BillReadContext &)
{
    QString tidy = text;
    tidy.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return _captureFromLines(rowsFromText(tidy), tidy.split(QLatin1Char('\n')), text);
}

CapturedBill captureFromPdfWords(const QList<QList<PositionedWord>> &pages, const BillReadContext &)
{
    QList<Row> rows = rowsFromWords(pages);
    const QStringList lines = _rowTexts(rows);
    return _captureFromLines(std::move(rows), lines, lines.join(QLatin1Char('\n')));
}
