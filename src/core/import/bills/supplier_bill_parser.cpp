#include "core/import/bills/supplier_bill_parser.h"

#include "core/format/format.h"
#include "core/import/bills/bill_lines.h"
#include "core/import/bills/bill_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/value_parsers.h"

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
//   4. labels found on the rows (_labelsOf), each of one kind; a run of labels with no figure between them is a
//      row of column headings, whose figures stand below them;
//   5. each field from its label, and the figures settled against each other (_settleFigures): the taxable
//      value, tax and total are certain together only when they add up, each from a label of its own kind; the
//      GSTIN is certain only when one is left after the company's own and every buyer's block; the supplier is
//      the name under a supplier label, else the letterhead's first line (a guess);
//   6. the item lines finished: the bill's one GST rate given to lines without one, and lines whose amounts add
//      up to a certain taxable value offered ticked.
// Every stage looks at the cancel flag (checkImportCancelled).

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
    number,      // a cell holding only "No." or "#": a memo's number, a guess
    invoiceDate, // "Invoice Date", "Bill Date", "Dated", "Dt."
    date,        // a bare "Date"
    taxable,     // "Taxable Value", "Total Amount before Tax"
    subTotal,    // "Sub Total", "Basic Amount": the taxable value when the bill names none
    taxTotal,    // "Total Tax", "Total GST", "Tax Amount"
    taxPart,     // CGST, SGST/UTGST, IGST, cess: the tax is their sum when no total of tax is given
    bareTax,     // "Tax" beginning its cell
    total,       // "Grand Total", "Net Amount", "Amount Payable", "Invoice Value", "Total Amount after Tax"…
    bareTotal,   // "Total" alone
    bareAmount,  // a cell that is only "Amount": over a totals block, the value before tax
    gross,       // "Gross Amount": before a discount
    roundOff,
    charge,    // "Service Charge", "Freight", "Packing Charges": part of the value the tax is on
    collected, // tax collected at source: neither tax nor taxable value, but part of the total
    other,     // a label of something else, which ends the search for a figure right of a label before it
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
        {_pattern(
             "\\b(?:ack(?:nowledge?ment)?|due|order|delivery|p\\.?o|challan|supply|e-?\\s*way\\s*bill|lr|"
             "dispatch|despatch|payment|arrival|departure|booking|l\\.r\\.)\\.?\\s*(?:no\\.?\\s*(?:&|and)\\s*)?date\\b",
             true),
         Label::other},
        {_pattern("\\be-?\\s*way\\s*bill(?:\\s*(?:no|number))?|\\back(?:nowledge?ment)?\\.?\\s*(?:no|number)|\\birn\\b|"
                  "\\bplace\\s*of\\s*(?:supply|delivery)|\\bstate(?:/ut)?\\s*code\\b",
                  true),
         Label::other},
        {_pattern("\\btcs\\b|tax\\s*collected\\s*at\\s*source", true), Label::collected},
        {_pattern("\\bservice\\s*charges?\\b|\\bfreight(?:\\s*charges?)?\\b|"
                  "\\b(?:packing|forwarding|delivery|loading|handling|transport(?:ation)?|courier|shipping|cartage)"
                  "(?:\\s*(?:&|and)\\s*(?:forwarding|handling|packing))?\\s*charges?\\b",
                  true),
         Label::charge},
        {_pattern("total\\s*(?:amount|value)?\\s*before\\s*tax|\\btax'?(?:a)?ble\\s*(?:value|amount|amt)?|"
                  "assessable\\s*value",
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
        {_pattern("\\bgross\\s*(?:amount|amt|value|total)\\b", true), Label::gross},
        {_pattern("\\b(?:cgst|sgst|utgst|igst|central\\s*tax|state(?:/"
                  "ut)?\\s*tax|ut\\s*tax|integrated\\s*tax|cess)(?:\\b|(?=\\d))",
                  true),
         Label::taxPart},
        {_pattern("\\bround(?:ed|ing)?\\s*-?\\s*off\\b|\\brounding\\b", true), Label::roundOff},
        {_pattern("\\bsub\\s*-?\\s*total|\\bbasic\\s*(?:value|amount)", true), Label::subTotal},
        {_pattern("invoice\\s*(?:serial\\s*)?(?:no|number|#)|\\bserial\\s*(?:no|number)\\.?\\s*of\\s*invoice|"
                  "\\bbill\\s*(?:no|number|#)|\\binv\\.?\\s*(?:no\\b|#)|\\bdoc(?:ument)?\\.?\\s*(?:no|number)\\b|"
                  "\\b(?:memo|receipt|voucher)\\s*(?:no|number|#)",
                  true),
         Label::invoiceNo},
        {_pattern("^\\s*(?:no|number)\\b\\.?\\s*:?", true), Label::number},
        // "# INV-000123" under an online invoicing service's heading: a cell that is "#" and one number.
        {_pattern("^\\s*#\\s*(?=[A-Za-z0-9/\\-_.]*\\d[A-Za-z0-9/\\-_.]*\\s*$)", true), Label::number},
        {_pattern("\\b(?:invoice|bill|inv|doc(?:ument)?)\\.?\\s*date\\b|\\bdated\\b|\\bdt\\b\\.?|"
                  "\\bdate\\s*of\\s*(?:invoice|bill|issue)\\b",
                  true),
         Label::invoiceDate},
        {_pattern("\\bdate\\b", true), Label::date},
        {_pattern("^\\s*tax\\b(?!\\s*invoice)|^\\s*gst\\s*:?\\s*$", true), Label::bareTax},
        {_pattern("\\btotal\\b", true), Label::bareTotal},
        {_pattern("^\\s*amount\\s*(?:\\([^)]*\\))?\\s*:?\\s*$", true), Label::bareAmount},
        {_pattern("\\b(?:discount|freight|packing|shipping|paid|received|advance|balance|less|qty|quantity|rate|"
                  "hsn|sac|charges|savings?|saved|mrp|price|cash|tendered|change|previous|payments?)\\b",
                  true),
         Label::other},
    };
    // Any of the labels above: a cell it does not match holds none of them.
    QRegularExpression anyLabel = [this] {
        QStringList sources;
        for (const LabelPattern &label : labels)
            sources << QStringLiteral("(?:") + label.re.pattern() + QLatin1Char(')');
        QRegularExpression re(sources.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
        re.optimize();
        return re;
    }();
    // A tax part followed by these is a rate's column, not a figure of tax.
    QRegularExpression partRate = _pattern("^\\s*(?:rate|%|\\(\\s*%)", true);
    // A supplier's label, opening its cell: its block holds the supplier's name and GSTIN.
    QRegularExpression supplierLabel =
        _pattern("^\\s*(?:details\\s*of\\s*)?(?:supplier|vendor|seller|sold\\s*by|billed\\s*by|bill\\s*from)"
                 "(?!'s|\\s*ref)(?:\\s*(?:details|name))?\\s*(?::|-|$)|^\\s*from\\s*(?::|$)",
                 true);
    QRegularExpression sheetSupplierLabels = _pattern("supplier|vendor|seller|billed\\s*by|from|party\\s*name", true);
    QRegularExpression invoiceNo = _pattern("(?<!way )(?<!way)(?:invoice|bill|inv|doc(?:ument)?)\\s*(?:no|number|#|nbr)"
                                            "\\s*[.:#-]*\\s*([A-Za-z0-9][A-Za-z0-9/\\-_]{0,31})",
                                            true);
    QRegularExpression invoiceNoValue = _pattern("^[\\s.:#\\-]*([A-Za-z0-9][A-Za-z0-9/\\-_.]{0,40})", false);
    // The headings a bill opens with, which are no supplier's name.
    QRegularExpression heading =
        _pattern("^\\(?\\s*(?:tax\\s*invoice|invoice|bill|gst\\s*invoice|original|duplicate|triplicate|e-?\\s*invoice|"
                 "cash\\s*(?:/\\s*credit\\s*)?memo|credit\\s*memo|retail\\s*invoice|estimate|receipt|quotation|"
                 "proforma|delivery\\s*challan|freight\\s*bill|kar\\s*beejak|statement|page\\b)",
                 true);
    // Copy markings, which name the recipient or the supplier without being their blocks.
    QRegularExpression copyMarking =
        _pattern("\\b(?:original|duplicate|triplicate|quadruplicate|extra)\\s*(?:copy\\s*)?(?:for|-)\\s*(?:the\\s*)?"
                 "(?:recipient|buyer|transporter|supplier|seller|customer|receiver|consignee|assessee)\\b|"
                 "\\b(?:customer|buyer|recipient|supplier)'?s?\\s*copy\\b",
                 true);
    QRegularExpression buyer =
        _pattern("\\b(?:buyer|bill(?:ed)?\\s*to|invoice(?:d)?\\s*to|ship(?:ped)?\\s*to|consignee|recipient|"
                 "customer(?!\\s*(?:care|support|service))|receiver|sold\\s*to|deliver(?:ed|y)?\\s*to|party|client|"
                 "(?:billing|shipping|delivery)\\s*address)\\b|^\\s*(?:to|m/s)\\b",
                 true);
    QRegularExpression mrsPrefix = _pattern("^\\s*m/s\\.?\\s*", true);
    QRegularExpression greeting = _pattern("^\\s*(?:dear|respected|sir|madam|to\\b|the\\s+manager|kind\\s*attn|"
                                           "thank|for\\s+\\S|we\\s|please|subject|sub\\s*:)",
                                           true);
    QRegularExpression functionWord =
        _pattern("^(?:not|to|on|of|the|is|are|for|and|be|we|our|your|this|that|in|with|as|by|at|an?)$", true);
    QRegularExpression billOfSupply = _pattern(
        "\\bbill\\s*of\\s*supply\\b|composition\\s*taxable\\s*person|not\\s*eligible\\s*to\\s*collect\\s*tax", true);
    QRegularExpression digit = _pattern("\\d", false);
    QRegularExpression letters = _pattern("[A-Za-z].*[A-Za-z].*[A-Za-z]", false);
    QRegularExpression percentRate = _pattern("(\\d{1,2}(?:\\.\\d+)?)\\s*%|@\\s*(\\d{1,2}(?:\\.\\d+)?)", false);
};

const Patterns &_p()
{
    static const Patterns patterns;
    return patterns;
}

// Bounds that no bill comes near, so that a file made of labels and numbers is read in time: the labels of one
// row, the amount labels of a bill that are looked at, the rows of a party's block and the readings of each
// figure that are tried against each other.
constexpr std::size_t kMaxRowLabels = 64;
constexpr qsizetype kMaxAmountLabels = 2000;
constexpr int kMaxBlockRows = 12;
constexpr std::size_t kMaxReadings = 12;

// What begins the problem of a figure or an item row refused as too large.
const QString _leftOut = QStringLiteral("Left out — ");

QString _trim(const QString &text)
{
    return trimImportText(text);
}

template <class T> CapturedField<T> _high(T value)
{
    return {std::move(value), Confidence::high};
}
template <class T> CapturedField<T> _low(T value)
{
    return {std::move(value), Confidence::low};
}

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

// ---- Labels ---------------------------------------------------------------------------------------------

struct LabelAt
{
    Label kind = Label::other;
    qsizetype cell = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    int part = -1;        // of a tax part: 0 central, 1 state or union territory, 2 integrated, 3 cess
    bool heading = false; // a column's heading: its figures stand below it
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
    case Label::bareAmount:
    case Label::gross:
    case Label::roundOff:
    case Label::charge:
    case Label::collected:
        return true;
    default:
        return false;
    }
}

bool _isTotalLabel(Label kind)
{
    return kind == Label::total || kind == Label::bareTotal;
}

bool _isFigure(const Token &t)
{
    return t.kind == Kind::amount || t.kind == Kind::longNumber;
}

bool _before(qsizetype cellA, qsizetype startA, qsizetype cellB, qsizetype startB)
{
    return cellA < cellB || (cellA == cellB && startA < startB);
}

std::vector<LabelAt> _labelsOf(const Row &row, const std::vector<Token> &tokens)
{
    std::vector<LabelAt> labels;
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QString &text = row[c].text;
        if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetter() || ch == u'#'; }) ||
            !_p().anyLabel.match(text).hasMatch())
            continue; // every label has a letter (or "#")
        std::vector<LabelAt> inCell;
        // Copy markings are no labels ("Original for Recipient", "Triplicate for Supplier").
        std::vector<std::pair<qsizetype, qsizetype>> marked;
        for (auto it = _p().copyMarking.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            marked.emplace_back(m.capturedStart(), m.capturedEnd());
        }
        const auto free = [&](qsizetype start, qsizetype end) {
            for (const LabelAt &l : inCell)
                if (l.start < end && start < l.end)
                    return false;
            for (const Token &t : tokens)
                if (t.cell == c && t.start < end && start < t.end)
                    return false;
            for (const auto &[s, e] : marked)
                if (s < end && start < e)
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
    // A run of amount labels with no figure between them is a row of column headings ("Taxable  CGST  SGST  Total
    // Tax", even when a totals block shares its baseline): each but the last of the run stands over its figures.
    for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
        if (!_isAmountLabel(labels[i].kind) || !_isAmountLabel(labels[i + 1].kind))
            continue;
        const bool figureBetween = std::any_of(tokens.begin(), tokens.end(), [&](const Token &t) {
            return _isFigure(t) && _before(labels[i].cell, labels[i].end, t.cell, t.start + 1) &&
                   _before(t.cell, t.start, labels[i + 1].cell, labels[i + 1].start);
        });
        if (!figureBetween)
            labels[i].heading = true;
    }
    // The last label of a run of headings is one too when nothing at all stands right of it on its row.
    for (std::size_t i = 1; i < labels.size(); ++i) {
        if (!labels[i - 1].heading || !_isAmountLabel(labels[i].kind) || labels[i].heading)
            continue;
        const bool figureAfter = std::any_of(tokens.begin(), tokens.end(), [&](const Token &t) {
            return _isFigure(t) && _before(labels[i].cell, labels[i].end, t.cell, t.start + 1);
        });
        if (!figureAfter)
            labels[i].heading = true;
    }
    return labels;
}

// ---- The bill as the stages see it -----------------------------------------------------------------------

struct Bill
{
    QList<Row> rows;
    std::vector<std::vector<Token>> tokens;
    std::vector<std::vector<LabelAt>> labels;
    bool sheets = false;
    RowsFrom from = RowsFrom::page;
    ItemTable table;
    QString ownGstin;
};

// Whether a cell is a piece of a grouped amount a delimited file split at its commas: "22" then "400.00".
bool _groupHead(const QString &text)
{
    static const QRegularExpression head(QStringLiteral("^-?\\d{1,3}$"));
    return head.match(text).hasMatch();
}

bool _groupPiece(const QString &text, bool last)
{
    static const QRegularExpression three(QStringLiteral("^\\d{3}$"));
    static const QRegularExpression threeDecimals(QStringLiteral("^\\d{3}\\.\\d{1,2}$"));
    static const QRegularExpression two(QStringLiteral("^\\d{2}$"));
    return three.match(text).hasMatch() || (last && threeDecimals.match(text).hasMatch()) ||
           (!last && two.match(text).hasMatch());
}

// A delimited label row whose figure was split at its thousands commas ("Taxable Value,22,400.00"): its pieces
// joined into one cell again.
void _joinSplitFigures(QList<Row> &rows, const ItemTable &table)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (table.contains(r) || table.inHeading(r))
            continue;
        Row &row = rows[r];
        qsizetype filled = row.size();
        while (filled > 0 && _trim(row[filled - 1].text).isEmpty())
            --filled;
        if (filled < 3 || !_p().letters.match(row[0].text).hasMatch() || !_groupHead(_trim(row[1].text)))
            continue;
        bool pieces = true;
        for (qsizetype c = 2; c < filled && pieces; ++c)
            pieces = _groupPiece(_trim(row[c].text), c + 1 == filled);
        if (!pieces)
            continue;
        QStringList joined;
        for (qsizetype c = 1; c < filled; ++c)
            joined << _trim(row[c].text);
        row[1].text = joined.join(QLatin1Char(','));
        row.remove(2, filled - 2);
    }
}

Bill _bill(QList<Row> rows, RowsFrom from, const BillReadContext &context, QStringList &problems)
{
    Bill bill;
    const bool sheets = from == RowsFrom::sheet;
    bill.sheets = sheets;
    bill.from = from;
    bill.ownGstin = _trim(context.ownGstin).toUpper();
    bill.table = readItemTable(rows, from, problems);
    if (sheets)
        _joinSplitFigures(rows, bill.table);
    bill.rows = std::move(rows);
    bill.tokens.reserve(bill.rows.size());
    bill.labels.reserve(bill.rows.size());
    for (const Row &row : bill.rows) {
        checkImportCancelled();
        bill.tokens.push_back(classifyRow(row));
        bill.labels.push_back(_labelsOf(row, bill.tokens.back()));
    }
    return bill;
}

// A row of the item table other than its own Total row: its labels ("Freight Vapi to Pune", a "Date" column)
// name nothing of the bill.
bool _inTable(const Bill &bill, qsizetype r)
{
    return bill.table.inHeading(r) || (bill.table.contains(r) && r != bill.table.totalRow);
}

// ---- A label's value ------------------------------------------------------------------------------------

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
    return Cell{QString(), cell.left + perChar * double(start), cell.left + perChar * double(end), cell.down};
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

bool _rowHasFigure(const Bill &bill, qsizetype r)
{
    return std::any_of(bill.tokens[r].begin(), bill.tokens[r].end(), [](const Token &t) { return _isFigure(t); });
}

// Where a label stands across the page.
Cell _labelSpan(const Bill &bill, qsizetype r, const LabelAt &label)
{
    return _spanOf(bill, bill.rows[r][label.cell], label.start, label.end);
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

bool _within(double a, double b, double tolerance)
{
    return std::abs(_paise(a) - _paise(b)) <= _paise(tolerance);
}

// One way of reading a figure: its value, what it was read from, and whether it stands on its own (a label of
// its kind, or a figure the item lines check) so that agreeing with the others makes it certain.
struct Reading
{
    double value = 0;
    QString written;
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
bool _refused(const Found *f, const char *name, QStringList &problems)
{
    if (!f || isImportableAmount(*f->token.value))
        return false;
    problems << _leftOut + QString::fromUtf8(name) + QStringLiteral(": ") + amountTooLargeText(f->token.text);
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

// The item lines' amounts added up, when every line has one.
std::optional<double> _linesSum(const ItemTable &table)
{
    if (table.lines.empty())
        return std::nullopt;
    double sum = 0;
    for (const std::optional<double> &a : table.amounts) {
        if (!a)
            return std::nullopt;
        sum += *a;
    }
    return sum;
}

// The bill's taxable value, tax and total. Each is read in every way the bill gives it (several "Taxable Value
// @ r%" lines added up, tax parts added up, the item table's Total row, the total less the tax…); the first
// readings that add up are taken, and they are certain together when each was read from a label of its own kind
// or checks against the item lines. When nothing adds up, none of them is certain, and the bill says so in words.
void _settleFigures(const Bill &bill, CapturedBill &out, bool billOfSupply)
{
    const Figures figures = _amountFigures(bill);
    const std::vector<Found> &found = figures.found;
    QStringList &problems = out.problems;
    const std::optional<double> linesSum = _linesSum(bill.table);
    const auto checksLines = [&](double v) { return linesSum && _within(v, *linesSum, 1.0); };

    Additions add;
    if (const Found *f = _firstOf(found, Label::roundOff); f && isImportableAmount(*f->token.value))
        add.roundOff = *f->token.value;
    if (const Found *f = _firstOf(found, Label::collected); f && isImportableAmount(*f->token.value))
        add.collected = *f->token.value;

    // Taxable value.
    std::vector<Reading> taxables;
    const Found *taxableLabel = _firstOf(found, Label::taxable);
    const Found *subTotal = _firstOf(found, Label::subTotal);
    const bool taxableRefused = _refused(taxableLabel, "Taxable value", problems) ||
                                (!taxableLabel && _refused(subTotal, "Taxable value", problems));
    if (taxableLabel && !taxableRefused)
        _addReading(taxables, {*taxableLabel->token.value, taxableLabel->token.text, true});
    {
        // Several taxable values on rows of their own ("Taxable Value @ 5%", "Taxable Value @ 18%"): their sum.
        double sum = 0;
        std::set<qsizetype> rows;
        for (const Found *f : _all(found, Label::taxable))
            if (rows.insert(f->row).second)
                sum += *f->token.value;
        if (rows.size() >= 2)
            _addReading(taxables, {sum, inr(sum), true});
    }
    if (subTotal && !taxableRefused)
        _addReading(taxables, {*subTotal->token.value, subTotal->token.text, true});
    if (subTotal && !taxableRefused) {
        // Charges after the sub total ("Service Charge (5%)", "Freight"): the tax is on them too, but the bill
        // does not write that sum.
        double charges = 0;
        for (const Found *f : _all(found, Label::charge))
            if (f->row > subTotal->row)
                charges += *f->token.value;
        if (charges != 0)
            _addReading(taxables,
                        {*subTotal->token.value + charges, inr(*subTotal->token.value + charges), false, true});
    }
    // "Gross Amount": the value before tax where it adds up with the tax to the total (it may be the value before a
    // discount too); it stands on its own only when the item lines check it.
    for (const Found *f : _all(found, Label::gross))
        _addReading(taxables, {*f->token.value, f->token.text, checksLines(*f->token.value), true});
    if (figures.tableAmount && figures.tableAmount->value)
        _addReading(taxables,
                    {*figures.tableAmount->value, figures.tableAmount->text, checksLines(*figures.tableAmount->value)});
    for (const Found *f : _all(found, Label::bareAmount))
        _addReading(taxables, {*f->token.value, f->token.text, checksLines(*f->token.value)});
    // A bare "Total" with a total after it: the item table's, before tax ("Total 117000", CGST, SGST, "Grand Total").
    for (const Found *f : _all(found, Label::bareTotal)) {
        const bool later = std::any_of(found.begin(), found.end(),
                                       [&](const Found &t) { return _isTotalLabel(t.kind) && t.row > f->row; });
        if (later)
            _addReading(taxables, {*f->token.value, f->token.text, checksLines(*f->token.value), true});
    }
    // The lines' amounts added up: certain when every line's own figures check.
    const bool linesChecked =
        std::all_of(bill.table.checked.begin(), bill.table.checked.end(), [](bool c) { return c; });
    if (linesSum)
        _addReading(taxables, {*linesSum, inr(*linesSum), linesChecked, true});

    // Tax.
    std::vector<Reading> taxes;
    const Found *taxTotal = _firstOf(found, Label::taxTotal);
    if (!taxTotal)
        taxTotal = _firstOf(found, Label::bareTax);
    const bool taxRefused = _refused(taxTotal, "Tax", problems);
    if (taxTotal && !taxRefused)
        _addReading(taxes, {*taxTotal->token.value, taxTotal->token.text, true});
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
            _addReading(taxes, {firsts, inr(firsts), true});
            _addReading(taxes, {all, inr(all), true});
        }
    }
    if (figures.tableTax && figures.tableTax->value)
        _addReading(taxes, {*figures.tableTax->value, figures.tableTax->text, true});
    if (billOfSupply && taxes.empty())
        _addReading(taxes, {0.0, QStringLiteral("0"), true});

    // Total: the labelled totals, else a bare "Total" (the item table's own, or a row of its own), else the
    // largest figure written as money (a guess).
    std::vector<Reading> totals;
    const std::vector<const Found *> labelled = _all(found, Label::total);
    bool totalRefused = false;
    for (const Found &f : found)
        if (f.kind == Label::total && f.token.value && !isImportableAmount(*f.token.value)) {
            if (totals.empty() && labelled.empty())
                totalRefused = _refused(&f, "Total", problems);
            break;
        }
    for (const Found *f : labelled)
        _addReading(totals, {*f->token.value, f->token.text, true});
    const std::size_t labelledCount = totals.size();
    if (labelled.empty()) {
        for (const Found &f : found)
            if (f.kind == Label::bareTotal && f.token.value && !isImportableAmount(*f.token.value)) {
                totalRefused = _refused(&f, "Total", problems);
                break;
            }
    }
    if (figures.tableTotal && figures.tableTotal->value)
        _addReading(totals, {*figures.tableTotal->value, figures.tableTotal->text, false});
    else if (figures.tableAmount && figures.tableAmount->value)
        _addReading(totals, {*figures.tableAmount->value, figures.tableAmount->text, false});
    for (const Found *f : _all(found, Label::bareTotal))
        _addReading(totals, {*f->token.value, f->token.text, false});
    const std::size_t statedCount = totals.size();
    if (totals.empty() && !totalRefused) {
        // The largest figure written as money, of those no other label took and no item line stands beside.
        std::set<std::tuple<qsizetype, qsizetype, qsizetype>> taken;
        for (const Found &f : found)
            taken.insert({f.row, f.token.cell, f.token.start});
        std::optional<Token> largest;
        for (qsizetype r = 0; r < qsizetype(bill.tokens.size()); ++r)
            for (const Token &t : _inTable(bill, r) ? std::vector<Token>{} : bill.tokens[std::size_t(r)])
                if (t.kind == Kind::amount && t.money && *t.value >= 1000 && !taken.count({r, t.cell, t.start}) &&
                    (!largest || *t.value > *largest->value))
                    largest = t;
        if (largest) {
            if (!isImportableAmount(*largest->value))
                problems << _leftOut + QStringLiteral("Total: ") + amountTooLargeText(largest->text);
            else
                totals.push_back({*largest->value, largest->text, false});
        }
    }

    // The first readings that add up, in the order they were read: labels before the rest.
    struct Pick
    {
        const Reading *taxable = nullptr;
        const Reading *tax = nullptr;
        const Reading *total = nullptr;
        bool derivedTaxable = false;
    };
    std::optional<Pick> pick;
    for (std::size_t t = 0; t < totals.size() && !pick; ++t) {
        checkImportCancelled();
        for (const Reading &taxable : taxables) {
            for (const Reading &tax : taxes)
                if (_agrees(totals[t].value, taxable.value, tax.value, add)) {
                    pick = Pick{&taxable, &tax, &totals[t]};
                    break;
                }
            if (pick)
                break;
        }
    }
    // No taxable value that adds up: the total less the tax, when the bill gives both.
    std::optional<Reading> derived;
    if (!pick && !totals.empty() && !taxes.empty() && statedCount > 0 && !_firstStated(taxables)) {
        const Reading &total = totals.front();
        const Reading &tax = taxes.front();
        const double value = total.value - tax.value - add.collected;
        derived = Reading{value, inr(value), checksLines(value)};
        pick = Pick{&*derived, &tax, &total, true};
    }

    if (pick) {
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
        const bool disagreeing = labelDisagrees(Label::taxable, taxableRefused, pick->taxable) ||
                                 labelDisagrees(Label::taxTotal, taxRefused, pick->tax);
        const bool certain =
            pick->taxable->own && pick->tax->own && (pick->total->own || !pick->derivedTaxable) && !disagreeing;
        out.taxable = {pick->taxable->value, certain ? Confidence::high : Confidence::low};
        out.tax = {pick->tax->value, certain ? Confidence::high : Confidence::low};
        out.total = {pick->total->value, certain ? Confidence::high : Confidence::low};
        // Totals the bill labels as such must all agree.
        QStringList others;
        for (std::size_t t = 0; t < labelledCount; ++t)
            if (!_within(totals[t].value, pick->total->value, 0.0) && !others.contains(inr(totals[t].value)))
                others << inr(totals[t].value);
        if (!others.isEmpty()) {
            out.total.confidence = Confidence::low;
            problems << QStringLiteral("Total: the bill gives more than one total (%1, %2); check which is right")
                            .arg(inr(pick->total->value), others.join(QStringLiteral(", ")));
        }
        return;
    }

    // Nothing adds up: each figure as the bill first gives it, a guess. A total alone is certain when it checks
    // against the item lines.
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
    // A total the bill states, with no tax to add up, that the item lines check (and no other figure disagrees).
    if (out.total.value && statedCount > 0 && labelledCount <= 1 && !out.tax.found() && checksLines(*out.total.value) &&
        (!out.taxable.found() || _within(*out.taxable.value, *out.total.value, 0.0)))
        out.total.confidence = Confidence::high;
}

// ---- Parties: the buyer's blocks, the supplier's block, the GSTIN and the supplier's name ------------------

// A party's block: a heading cell and the cells under it down to the next blank gap or block.
struct Block
{
    bool buyer = false;
    std::set<std::pair<qsizetype, qsizetype>> cells; // (row, cell)
    qsizetype row = 0;
    qsizetype cell = 0;
};

bool _isBuyerHeading(const Bill &bill, qsizetype r, qsizetype c, bool letterhead)
{
    QString text = bill.rows[r][c].text;
    // Copy markings are no buyer's words; nor is "M/s." opening the letterhead.
    text.replace(_p().copyMarking, QStringLiteral(" "));
    if (letterhead && _p().mrsPrefix.match(text).hasMatch())
        return false;
    return _p().buyer.match(text).hasMatch();
}

bool _isSupplierHeading(const Bill &bill, qsizetype r, qsizetype c)
{
    const QString &text = bill.rows[r][c].text;
    if (!_p().supplierLabel.match(text).hasMatch())
        return false;
    // A bare "From" heads a block only beside another party's, not among a table's column headings.
    static const QRegularExpression bareFrom(QStringLiteral("^\\s*from\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (bareFrom.match(text).hasMatch())
        return std::count_if(bill.rows[r].begin(), bill.rows[r].end(),
                             [](const Cell &cell) { return !_trim(cell.text).isEmpty(); }) <= 3;
    return true;
}

// Whether a cell ends a block running down past it: another party's heading, an invoice's label, the item table.
bool _endsBlock(const Bill &bill, qsizetype r, qsizetype c, bool letterhead)
{
    if (bill.table.inHeading(r) || bill.table.contains(r))
        return true;
    if (_isBuyerHeading(bill, r, c, letterhead) || _isSupplierHeading(bill, r, c))
        return true;
    for (const LabelAt &l : bill.labels[r])
        if (l.cell == c && l.start <= 2 &&
            (l.kind == Label::invoiceNo || l.kind == Label::invoiceDate || l.kind == Label::date ||
             _isAmountLabel(l.kind)))
            return true;
    return false;
}

// The first row of the letterhead: the first row with a cell that is not a copy marking or a document's heading.
qsizetype _letterheadRow(const Bill &bill)
{
    for (qsizetype r = 0; r < bill.rows.size() && r < 8; ++r)
        for (const Cell &cell : bill.rows[r]) {
            const QString text = _trim(cell.text);
            if (text.isEmpty() || _p().copyMarking.match(text).hasMatch() || _p().heading.match(text).hasMatch())
                continue;
            return r;
        }
    return -1;
}

// Whether a party's heading cell goes on with the party itself after its label ("Ship To: Telangana Tech Park").
bool _holdsParty(const QString &text)
{
    const QRegularExpressionMatch m = _p().buyer.match(text);
    const QRegularExpressionMatch s = m.hasMatch() ? m : _p().supplierLabel.match(text);
    if (!s.hasMatch())
        return false;
    return _p().letters.match(text.mid(s.capturedEnd())).hasMatch();
}

// How far left of its heading a block's lines may begin, and how far right a line may begin and still be the
// block's own rather than a column beside it: a few characters.
double _blockIndent(const Bill &bill)
{
    return bill.from == RowsFrom::page ? 24.0 : bill.from == RowsFrom::text ? 4.0 : HUGE_VAL;
}

std::vector<Block> _blocks(const Bill &bill)
{
    std::vector<Block> blocks;
    const qsizetype letterhead = _letterheadRow(bill);
    const double indent = _blockIndent(bill);
    // Every party's heading, to bound the blocks that stand beside each other.
    std::vector<std::pair<qsizetype, qsizetype>> headings;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (bill.table.inHeading(r) || bill.table.contains(r))
            continue;
        for (qsizetype c = 0; c < bill.rows[r].size(); ++c)
            if (_isBuyerHeading(bill, r, c, r == letterhead) || _isSupplierHeading(bill, r, c))
                headings.emplace_back(r, c);
    }
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        checkImportCancelled();
        if (bill.table.inHeading(r) || bill.table.contains(r))
            continue;
        const Row &row = bill.rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            const bool buyer = _isBuyerHeading(bill, r, c, r == letterhead);
            if (!buyer && !_isSupplierHeading(bill, r, c))
                continue;
            Block block;
            block.buyer = buyer;
            block.row = r;
            block.cell = c;
            block.cells.insert({r, c});
            // On the heading's own row: the cells right of it, up to another party's heading or label.
            double rightBound = HUGE_VAL;
            for (qsizetype k = c + 1; k < row.size(); ++k) {
                if (_trim(row[k].text).isEmpty())
                    continue;
                if (_endsBlock(bill, r, k, false) ||
                    std::any_of(bill.labels[r].begin(), bill.labels[r].end(),
                                [&](const LabelAt &l) { return l.cell == k && l.start <= 2; })) {
                    rightBound = row[k].left;
                    break;
                }
                block.cells.insert({r, k});
            }
            double leftBound = -HUGE_VAL;
            for (qsizetype k = c - 1; k >= 0; --k)
                if (!_trim(row[k].text).isEmpty()) {
                    leftBound = row[k].right;
                    break;
                }
            // A block's lines begin under its heading, not far left of it; a party's heading beside it, a line or
            // so up or down, bounds it on the right.
            leftBound = std::max(leftBound, row[c].left - indent);
            if (!bill.sheets)
                for (const auto &[hr, hc] : headings) {
                    const Cell &other = bill.rows[hr][hc];
                    if (std::abs(other.down - row[c].down) <= kRowStep * 1.5 && other.left > row[c].right)
                        rightBound = std::min(rightBound, other.left);
                }
            // Down the heading's column, to the next blank gap or block. A heading whose line holds the party
            // itself ("Ship To: Telangana Tech Park, GSTIN …") runs on only to a line right under it.
            double lastDown = row[c].down;
            double step = 0;
            int taken = 0;
            const double firstGap = _holdsParty(row[c].text) ? kRowStep * 1.25 : kRowStep * 1.7;
            for (qsizetype k = r + 1; k < bill.rows.size() && taken < kMaxBlockRows; ++k) {
                const Row &below = bill.rows[k];
                const double gap = rowDown(below) - lastDown;
                if (gap > (step > 0 ? step * 1.7 + 1 : firstGap))
                    break;
                std::vector<qsizetype> inColumn;
                for (qsizetype j = 0; j < below.size(); ++j) {
                    if (_trim(below[j].text).isEmpty() || below[j].left < leftBound - 1 || below[j].left >= rightBound)
                        continue;
                    // A label or a party's heading in a column of its own beside the block ("Invoice No." right of
                    // the buyer's address): the block goes on left of it.
                    if (!bill.sheets && below[j].left > row[c].left + indent && _endsBlock(bill, k, j, false)) {
                        rightBound = below[j].left;
                        continue;
                    }
                    inColumn.push_back(j);
                }
                if (inColumn.empty())
                    continue;
                if (std::any_of(inColumn.begin(), inColumn.end(),
                                [&](qsizetype j) { return _endsBlock(bill, k, j, false); }))
                    break;
                if (step == 0)
                    step = std::clamp(gap, kRowStep * 0.5, kRowStep * 1.5);
                for (qsizetype j : inColumn)
                    block.cells.insert({k, j});
                lastDown = below[inColumn.front()].down;
                ++taken;
            }
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

// The supplier's GSTIN: one that is not the company's own and stands in no buyer's block. Certain when it is
// the only one left; with several left, a guess (the one under a supplier's label, else the first); none when
// none is left.
CapturedField<QString> _gstin(const Bill &bill, const std::vector<Block> &blocks)
{
    struct Seen
    {
        QString value;
        bool buyer = false;
        bool supplier = false;
    };
    std::vector<Seen> seen;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        for (const Token &t : bill.tokens[r]) {
            if (t.kind != Kind::gstin)
                continue;
            const QString value = t.text.toUpper();
            bool buyer = false;
            bool supplier = false;
            for (const Block &b : blocks)
                if (b.cells.count({r, t.cell}))
                    (b.buyer ? buyer : supplier) = true;
            // A GSTIN whose own cell names the buyer ("Buyer GSTIN", "Customer GSTIN: …"), or the supplier ("Our
            // GSTIN").
            if (_isBuyerHeading(bill, r, t.cell, false))
                buyer = true;
            static const QRegularExpression ours(QStringLiteral("\\bour\\s+gst"),
                                                 QRegularExpression::CaseInsensitiveOption);
            if (ours.match(bill.rows[r][t.cell].text.left(t.start)).hasMatch())
                supplier = true;
            auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen &s) { return s.value == value; });
            if (it == seen.end())
                seen.push_back({value, buyer, supplier});
            else {
                it->buyer = it->buyer || buyer;
                it->supplier = it->supplier || supplier;
            }
        }
    }
    std::vector<const Seen *> left;
    for (const Seen &s : seen)
        if (s.value != bill.ownGstin && (!s.buyer || s.supplier))
            left.push_back(&s);
    if (left.empty())
        return {};
    if (left.size() == 1)
        return _high(left.front()->value);
    for (const Seen *s : left)
        if (s->supplier)
            return _low(s->value);
    return _low(left.front()->value);
}

// A name a person would take for the supplier's: letters, not a label, heading, greeting, sentence, copy
// marking, GSTIN or figure.
bool _isName(const QString &text)
{
    QString t = _trim(text);
    t.remove(_p().mrsPrefix);
    if (t.size() < 3 || !_p().letters.match(t).hasMatch())
        return false;
    if (t.endsWith(u':') || t.startsWith(u':') || _p().heading.match(t).hasMatch() ||
        _p().copyMarking.match(t).hasMatch() || _p().greeting.match(t).hasMatch() ||
        _p().billOfSupply.match(t).hasMatch())
        return false;
    if (parseAmount(t) || findGstin(t) || parseDateFlexible(t))
        return false;
    const QStringList words = t.split(u' ', Qt::SkipEmptyParts);
    if (words.size() > 8)
        return false;
    const auto functionWords = std::count_if(words.begin(), words.end(),
                                             [](const QString &w) { return _p().functionWord.match(w).hasMatch(); });
    if (words.size() >= 4 && functionWords >= 2)
        return false;
    // A label's own cell ("Due Date", "Supplier", "Bill To").
    const Row row{Cell{t, 0, 1, 0}};
    const std::vector<Token> tokens = classifyRow(row);
    for (const LabelAt &l : _labelsOf(row, tokens))
        if (l.start <= 1)
            return false;
    if (_p().buyer.match(t).hasMatch() || _p().supplierLabel.match(t).hasMatch())
        return false;
    return true;
}

// A line of an address or of contacts, which a letterhead writes under its name: a PIN code, a house number
// first ("45, Lohar Chawl"), an e-mail or a website.
bool _isAddress(const QString &text)
{
    static const QRegularExpression address(
        QStringLiteral(
            "(?<![\\d\\-/])\\d{3}\\s?\\d{3}(?![\\d\\-/])|^\\s*\\d+\\s*[,/]|@|\\bwww\\.|\\.(?:com|in|net|org)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

// A name in large type wrapped onto the next lines ("SARASWATI" over "STATIONERS", or over two lines in a narrow
// table cell with the cell beside it written on rows between): the lines joined. A line of the same large type,
// begun at the same place right under the last, goes on with the name; at most three lines.
QString _wrappedName(const Bill &bill, qsizetype r, qsizetype c)
{
    const Cell &first = bill.rows[r][c];
    if (bill.from != RowsFrom::page || first.text.isEmpty() || r + 1 >= bill.rows.size())
        return first.text;
    const double letter = (first.right - first.left) / double(first.text.size());
    constexpr double kLargeLetter = 7.0; // a letter's width in type of about 14 points and more, bold or narrow
    if (letter < kLargeLetter)
        return first.text;
    QString name = first.text;
    double lastDown = first.down;
    int lines = 1;
    for (qsizetype k = r + 1; k < bill.rows.size() && lines < 3; ++k) {
        const Row &row = bill.rows[k];
        if (row.isEmpty())
            continue;
        if (rowDown(row) - lastDown > 3.0 * letter)
            break;
        const Cell *below = nullptr;
        for (const Cell &next : row)
            if (!next.text.isEmpty() && std::abs(next.left - first.left) <= 3.0)
                below = &next;
        if (!below)
            continue; // a row of the cells beside the name's
        const double nextLetter = (below->right - below->left) / double(below->text.size());
        if (!(nextLetter > letter * 0.8 && nextLetter < letter * 1.25 && _isName(below->text) &&
              !_isAddress(below->text)))
            break;
        name += QLatin1Char(' ') + below->text;
        lastDown = below->down;
        ++lines;
    }
    return name;
}

// A cell's letters' width: its type's size, near enough.
double _cellLetterWidth(const Cell &cell)
{
    return cell.text.isEmpty() ? 0.0 : (cell.right - cell.left) / double(cell.text.size());
}

// The letterhead's name in large type a little below a line of small type that stands higher on the page (the
// address beside it, its cell's text centred higher): that one; else the cell found first.
template <class Blocks>
std::pair<qsizetype, qsizetype> _largerNameBeside(const Bill &bill, const Blocks &blocks, qsizetype r, qsizetype c,
                                                  qsizetype stop)
{
    constexpr double kLargeLetter = 8.0;
    const Cell &found = bill.rows[r][c];
    if (bill.from != RowsFrom::page || _cellLetterWidth(found) >= kLargeLetter)
        return {r, c};
    for (qsizetype k = r; k < stop && rowDown(bill.rows[k]) - found.down <= 20.0; ++k)
        for (qsizetype i = 0; i < bill.rows[k].size(); ++i) {
            const Cell &cell = bill.rows[k][i];
            const bool inBuyer = std::any_of(blocks.begin(), blocks.end(), [&](const auto &b) {
                return b.buyer && b.cells.count({k, i});
            });
            if ((k != r || i != c) && !inBuyer && _cellLetterWidth(cell) >= kLargeLetter &&
                _cellLetterWidth(cell) >= 1.4 * _cellLetterWidth(found) && _isName(cell.text) && !_isAddress(cell.text))
                return {k, i};
        }
    return {r, c};
}

// Whether the bill signs for a name ("For SRI LAKSHMI STEEL & HARDWARE", "for Asha Traders:"): a second reading of
// the letterhead's name.
bool _signedFor(const Bill &bill, const QString &name)
{
    static const QRegularExpression signature(QStringLiteral("^\\s*for\\s*,?\\s+(?:m/s\\.?\\s*)?(.+?)[\\s:.,]*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString wanted = name.simplified().toLower();
    if (wanted.size() < 3)
        return false;
    for (const Row &row : bill.rows)
        for (const Cell &cell : row) {
            const QRegularExpressionMatch m = signature.match(cell.text);
            if (m.hasMatch() && m.captured(1).simplified().toLower() == wanted)
                return true;
        }
    return false;
}

QString _nameOf(const QString &text)
{
    QString name = _trim(text);
    name.remove(_p().mrsPrefix);
    // A chat message's bold or italic marks around the whole name ("*Sai Vegetable Suppliers*").
    static const QRegularExpression marks(QStringLiteral("^([*_~])(.+)\\1$"));
    if (const QRegularExpressionMatch m = marks.match(_trim(name)); m.hasMatch())
        name = m.captured(2);
    return cutImportedText(_trim(name), kMaxImportedName);
}

// The name under or beside a supplier's label: in its own cell after a colon, the next cell on its row, or the
// first name in its block below.
std::optional<QString> _nameInBlock(const Bill &bill, const Block &block)
{
    const QString &heading = bill.rows[block.row][block.cell].text;
    const QRegularExpressionMatch m = _p().supplierLabel.match(heading);
    if (m.hasMatch() && _isName(heading.mid(m.capturedEnd())))
        return _nameOf(heading.mid(m.capturedEnd()));
    for (const auto &[r, c] : block.cells) {
        if (r == block.row && c == block.cell)
            continue;
        const QString text = bill.rows[r][c].text;
        if (_isName(text))
            return _nameOf(text);
    }
    return std::nullopt;
}

// The supplier's name written on every row of a sheet's item table under a heading of its own ("Seller Name" in
// an export of one row per item): the same on every row, it is the supplier's.
std::optional<QString> _supplierColumn(const Bill &bill)
{
    static const QRegularExpression heading(QStringLiteral("^\\s*(?:supplier|vendor|seller)(?:'s)?\\s*name\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!bill.sheets || bill.table.header < 0 || bill.table.tableRows.empty())
        return std::nullopt;
    for (const Cell &h : bill.rows[bill.table.headerEnd]) {
        if (!heading.match(h.text).hasMatch())
            continue;
        std::optional<QString> value;
        for (const qsizetype k : bill.table.tableRows) {
            std::optional<QString> cell;
            for (const Cell &c : bill.rows[k])
                if (sameColumn(c, h) && _isName(c.text))
                    cell = _nameOf(c.text);
            if (!cell || (value && *value != *cell))
                return std::nullopt;
            value = cell;
        }
        return value;
    }
    return std::nullopt;
}

CapturedField<QString> _supplierName(const Bill &bill, const std::vector<Block> &blocks)
{
    if (const std::optional<QString> name = _supplierColumn(bill))
        return _high(*name);
    for (const Block &b : blocks)
        if (!b.buyer)
            if (const std::optional<QString> name = _nameInBlock(bill, b))
                return _high(*name);
    if (bill.sheets) {
        // A sheet's label and value cells: "Supplier: Om Traders", "Vendor | Om Traders".
        for (qsizetype r = 0; r < bill.rows.size(); ++r) {
            const Row &row = bill.rows[r];
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (!_p().sheetSupplierLabels.match(row[i].text).hasMatch() || _inTable(bill, r))
                    continue;
                const QString &cell = row[i].text;
                const qsizetype colon = cell.indexOf(QLatin1Char(':'));
                const qsizetype dash = cell.indexOf(QLatin1Char('-'));
                const qsizetype at = colon < 0 ? dash : (dash < 0 ? colon : std::min(colon, dash));
                const QString own = at < 0 ? QString() : _trim(cell.mid(at + 1));
                if (own.size() > 2 && !findGstin(own))
                    return _high(cutImportedText(own, kMaxImportedName));
                for (qsizetype j = i + 1; j < row.size(); ++j) {
                    const QString later = _trim(row[j].text);
                    if (later.size() > 2 && !findGstin(later))
                        return _high(cutImportedText(later, kMaxImportedName));
                }
                break;
            }
        }
    }
    // The letterhead: the first name at the top of the bill, before the item table (a guess).
    const qsizetype stop = bill.table.header >= 0 ? bill.table.header : bill.rows.size();
    int rowsLooked = 0;
    for (qsizetype r = 0; r < stop && rowsLooked < 10; ++r) {
        const Row &row = bill.rows[r];
        if (row.isEmpty())
            continue;
        ++rowsLooked;
        for (qsizetype c = 0; c < row.size(); ++c) {
            // The value beside a label is not a name ("Invoice #  INV-0042").
            if (c > 0 && _p().digit.match(row[c].text).hasMatch() &&
                std::any_of(bill.labels[r].begin(), bill.labels[r].end(),
                            [&](const LabelAt &l) { return l.cell == c - 1; }))
                continue;
            const bool inBuyer = std::any_of(blocks.begin(), blocks.end(), [&](const Block &b) {
                return b.buyer && b.cells.count({r, c});
            });
            if (!inBuyer && _isName(row[c].text) && !_isAddress(row[c].text)) {
                const auto [nr, nc] = _largerNameBeside(bill, blocks, r, c, stop);
                const QString name = _nameOf(_wrappedName(bill, nr, nc));
                return _signedFor(bill, name) ? _high(name) : _low(name);
            }
        }
    }
    return {};
}

// ---- Invoice number and date -----------------------------------------------------------------------------

std::optional<QDate> _dateIn(const QString &text, bool sheets)
{
    const Row row{Cell{text, 0, 1, 0}};
    for (const Token &t : classifyRow(row))
        if (t.kind == Kind::date && t.date)
            return t.date;
    if (sheets)
        return _cellAsDate(text);
    return std::nullopt;
}

// The text right of a label in its own cell, and the cells after it up to the next label; then the cells below
// it in its column (up to three rows down, never into the item table): the first that `accept` takes.
template <class Accept>
std::optional<QString> _textNear(const Bill &bill, qsizetype r, const LabelAt &label, const Accept &accept)
{
    const Row &row = bill.rows[r];
    const std::vector<LabelAt> &labels = bill.labels[r];
    // The label's own cell, up to the next label in it.
    qsizetype ownEnd = row[label.cell].text.size();
    for (const LabelAt &l : labels)
        if (l.cell == label.cell && l.start >= label.end && l.start < ownEnd && l.kind != Label::other)
            ownEnd = l.start;
    const QString own = row[label.cell].text.mid(label.end, ownEnd - label.end);
    if (auto v = accept(own, true))
        return v;
    // A value wrapped at its separator in a narrow cell ("14-Dec-" over "2026"): joined with the line under it.
    const QString cut = _trim(own);
    if (bill.from == RowsFrom::page && (cut.endsWith(u'-') || cut.endsWith(u'/')) && r + 1 < bill.rows.size() &&
        !_inTable(bill, r + 1))
        for (qsizetype k = r + 1; k < bill.rows.size() && rowDown(bill.rows[k]) - row[label.cell].down < 15.0; ++k)
            for (const Cell &below : bill.rows[k])
                if (sameColumn(below, row[label.cell]) && !_trim(below.text).isEmpty()) {
                    if (auto v = accept(cut + _trim(below.text), true))
                        return v;
                    k = bill.rows.size() - 1;
                    break;
                }
    for (qsizetype c = label.cell + 1; c < row.size(); ++c) {
        const bool labelled = std::any_of(labels.begin(), labels.end(),
                                          [&](const LabelAt &l) { return l.cell == c && l.kind != Label::other; });
        if (labelled)
            break;
        if (auto v = accept(row[c].text, false))
            return v;
    }
    const Cell column = _labelSpan(bill, r, label);
    for (qsizetype k = r + 1; k < bill.rows.size() && k <= r + 3; ++k) {
        if (_inTable(bill, k))
            break;
        for (qsizetype c = 0; c < bill.rows[k].size(); ++c) {
            if (!sameColumn(bill.rows[k][c], column) || _trim(bill.rows[k][c].text).isEmpty())
                continue;
            return accept(bill.rows[k][c].text, false);
        }
    }
    return std::nullopt;
}

// Whether a text holds a label of a field ("Date: 03/12/2024"): no invoice number.
bool _holdsLabel(const QString &text)
{
    const Row row{Cell{text, 0, 1, 0}};
    const std::vector<LabelAt> labels = _labelsOf(row, classifyRow(row));
    return std::any_of(labels.begin(), labels.end(), [](const LabelAt &l) {
        return l.kind == Label::invoiceDate || l.kind == Label::date || l.kind == Label::invoiceNo ||
               _isAmountLabel(l.kind);
    });
}

// An invoice number: in the label's own cell, the first word after its separators ("INV 001" when the first
// word has no digit and the second is one); in a cell of its own, the cell's text after any separators.
std::optional<QString> _invoiceNoIn(const QString &text, bool ownCell)
{
    QString trimmed = _trim(text);
    static const QRegularExpression separators(QStringLiteral("^[\\s.:#\\-]+"));
    trimmed.remove(separators);
    if (trimmed.isEmpty() || _holdsLabel(trimmed))
        return std::nullopt;
    if (!ownCell && _looksLikeInvoiceNo(trimmed))
        return trimmed;
    // A number written in groups with spaces inside ("INV 001", "NIT 2024 0457"): the whole of it, its groups of
    // digits after the first word.
    static const QRegularExpression groups(
        QStringLiteral("^([A-Za-z]{1,6})((?:\\s\\d[A-Za-z0-9/\\-_]{0,20})(?:\\s\\d{2,6}(?![\\d/\\-.]))*)(?:\\s|$)"));
    if (const QRegularExpressionMatch m = groups.match(trimmed); m.hasMatch() && ownCell) {
        const QString value = m.captured(1) + m.captured(2);
        if (!_dateIn(value, false) && _looksLikeInvoiceNo(value))
            return value;
    }
    const QRegularExpressionMatch m = _p().invoiceNoValue.match(trimmed);
    if (!m.hasMatch())
        return std::nullopt;
    QString value = m.captured(1);
    while (value.endsWith(u'.'))
        value.chop(1);
    return _looksLikeInvoiceNo(value) ? std::optional<QString>(value) : std::nullopt;
}

// An invoice number written on every row of a sheet's item table under a heading of its own (an export of one row
// per item): the same on every row, it is the bill's.
std::optional<QString> _invoiceNoColumn(const Bill &bill)
{
    if (!bill.sheets || bill.table.header < 0 || bill.table.tableRows.empty())
        return std::nullopt;
    const qsizetype r = bill.table.headerEnd;
    for (const LabelAt &label : bill.labels[r]) {
        if (label.kind != Label::invoiceNo)
            continue;
        const Cell &heading = bill.rows[r][label.cell];
        std::optional<QString> value;
        for (const qsizetype k : bill.table.tableRows) {
            std::optional<QString> cell;
            for (const Cell &c : bill.rows[k])
                if (sameColumn(c, heading) && !_trim(c.text).isEmpty())
                    cell = _invoiceNoIn(c.text, false);
            if (!cell || (value && *value != *cell))
                return std::nullopt;
            value = cell;
        }
        return value;
    }
    return std::nullopt;
}

CapturedField<QString> _invoiceNo(const Bill &bill, const QString &text)
{
    if (const std::optional<QString> v = _invoiceNoColumn(bill))
        return _high(*v);
    for (const Label kind : {Label::invoiceNo, Label::number})
        for (qsizetype r = 0; r < bill.rows.size(); ++r) {
            if (_inTable(bill, r))
                continue;
            for (const LabelAt &label : bill.labels[r])
                if (label.kind == kind)
                    if (const std::optional<QString> v = _textNear(bill, r, label, _invoiceNoIn))
                        return kind == Label::invoiceNo ? _high(*v) : _low(*v);
        }
    // Without a label of its own: the pattern over the whole text, whose number must hold a digit.
    for (auto it = _p().invoiceNo.globalMatch(text); it.hasNext();) {
        const QString value = _trim(it.next().captured(1));
        if (_looksLikeInvoiceNo(value))
            return _high(value);
    }
    // No label at all: a cell at the top of the bill that is one document number ("INV-1", "GT/24-25/0187"), a
    // guess.
    static const QRegularExpression number(QStringLiteral("^[A-Z]{2,6}[-/][A-Z0-9][A-Z0-9/\\-]{0,24}$"));
    const qsizetype stop = bill.table.header >= 0 ? bill.table.header : std::min<qsizetype>(bill.rows.size(), 12);
    static const QRegularExpression separator(QStringLiteral("\\s+[\\x{2022}\\x{00B7}|]\\s+"));
    for (qsizetype r = 0; r < stop; ++r)
        for (qsizetype c = 0; c < bill.rows[r].size(); ++c) {
            // A cell, or a part of one set off by a bullet or a bar ("INV-1 • 05 Apr 2025").
            for (const QString &part : bill.rows[r][c].text.split(separator)) {
                const QString value = _trim(part);
                if (number.match(value).hasMatch() && _looksLikeInvoiceNo(value) && !findGstin(value))
                    return _low(value);
            }
        }
    return {};
}


// Whether a date label is another document's: the few words before it, in its cell back to the label or date
// before them (and, for a "Dt." or "Dated" that opens its cell, the two cells before it on its row), name an order, a
// challan, a delivery, an e-way bill, a lorry receipt, a transport, a due date or a period. A label that names the
// invoice or bill itself ("Invoice Date", "Date of Invoice") is the bill's.
bool _otherDocumentsDate(const Bill &bill, qsizetype r, const LabelAt &label)
{
    static const QRegularExpression own(QStringLiteral("\\b(?:invoice|inv|bill)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression other(
        QStringLiteral("\\b(?:order|p\\.?\\s*o|challan|d\\.?\\s*c|delivery|despatch|dispatch|e-?\\s*way|"
                       "eway|l\\.?\\s*r|g\\.?\\s*r|lorry|transport|vehicle|due|period|quotation|quote|"
                       "ack(?:nowledge?ment)?|booking|docket|awb|shipping|supply)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const Row &row = bill.rows[r];
    const QString &text = row[label.cell].text;
    if (own.match(text.mid(label.start, label.end - label.start)).hasMatch())
        return false;
    // Back to the label or date before it in its cell.
    qsizetype from = 0;
    for (const LabelAt &l : bill.labels[r])
        if (l.cell == label.cell && l.end <= label.start && l.kind != Label::other)
            from = std::max(from, l.end);
    for (const Token &t : bill.tokens[r])
        if (t.cell == label.cell && t.kind == Kind::date && t.end <= label.start)
            from = std::max(from, t.end);
    const QString before = text.mid(from, label.start - from);
    // The document a "Dt." follows is named in the few words before it ("Challan No. 2291 Dt."), not further back.
    const QStringList words = before.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (other.match(words.mid(std::max<qsizetype>(0, words.size() - 4)).join(QLatin1Char(' '))).hasMatch())
        return true;
    // Another document's label just before it, in its cell ("E-Way Bill No: 3312 … Dt:").
    for (const LabelAt &l : bill.labels[r])
        if (l.cell == label.cell && l.end <= label.start && l.start >= from - 1 && l.kind == Label::other &&
            other.match(text.mid(l.start, l.end - l.start)).hasMatch())
            return true;
    static const QRegularExpression continuing(QStringLiteral("^\\s*(?:dt|dated)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (!_trim(before).isEmpty() || !continuing.match(text.mid(label.start)).hasMatch())
        return false;
    int cells = 0;
    for (qsizetype c = label.cell - 1; c >= 0 && cells < 2; --c) {
        const QString cell = _trim(row[c].text);
        if (cell.isEmpty())
            continue;
        ++cells;
        if (_dateIn(cell, false) || own.match(cell).hasMatch())
            return false;
        if (other.match(cell).hasMatch())
            return true;
    }
    return false;
}

// The invoice date: from an invoice or bill date label, certain; from a bare "Date", certain only when the bill
// writes no other date; otherwise the first date the bill writes, a guess. A date on a label of another document
// (an order's, a challan's, an e-way bill's…) is never the bill's and counts for no other date; where the bill's
// own date labels give dates that disagree, the first is a guess.
CapturedField<QDate> _date(const Bill &bill)
{
    std::set<QDate> dates;
    std::set<QDate> othersDates;
    struct Candidate
    {
        Label kind;
        QDate date;
    };
    std::vector<Candidate> own;
    for (const Label kind : {Label::invoiceDate, Label::date}) {
        for (qsizetype r = 0; r < bill.rows.size(); ++r) {
            if (_inTable(bill, r))
                continue;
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
                if (!found)
                    continue;
                if (_otherDocumentsDate(bill, r, label))
                    othersDates.insert(*found);
                else
                    own.push_back({kind, *found});
            }
        }
    }
    for (const std::vector<Token> &tokens : bill.tokens)
        for (const Token &t : tokens)
            if (t.kind == Kind::date && t.date && !othersDates.count(*t.date))
                dates.insert(*t.date);
    if (!own.empty()) {
        const Candidate &first = own.front();
        dates.insert(first.date);
        // The bill's own labels that name its date ("Invoice Date", "Dated") and disagree: a guess.
        const bool disagree = std::any_of(own.begin(), own.end(), [&](const Candidate &c) {
            return c.kind == Label::invoiceDate && first.kind == Label::invoiceDate && c.date != first.date;
        });
        if (disagree)
            return _low(first.date);
        return first.kind == Label::invoiceDate || dates.size() <= 1 ? _high(first.date) : _low(first.date);
    }
    // No label: the first date the bill writes, as a guess.
    for (const std::vector<Token> &tokens : bill.tokens)
        for (const Token &t : tokens)
            if (t.kind == Kind::date && t.date)
                return _low(*t.date);
    return {};
}

// ---- The item lines finished -----------------------------------------------------------------------------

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

// A line's value before tax as the purchase takes it: quantity × rate less its discount.
double _lineValue(const CapturedLine &line)
{
    return std::round(line.qty * line.rate * (1 - line.discountPercent / 100) * 100) / 100;
}

// A discount row under the item table ("Less : Discount 5%", "Less: Trade Discount  1,250.00"): its percentage
// and its amount, each when written.
struct DiscountRow
{
    std::optional<double> percent;
    std::optional<double> amount;
};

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

// Whether the bill says it charges no tax: a bill of supply, a tax of nothing, or no tax written anywhere.
bool _chargesNoTax(const Bill &bill, const CapturedBill &out)
{
    if (_p().billOfSupply.match(out.rawText).hasMatch())
        return true;
    static const QRegularExpression exempt(
        QStringLiteral("\\b(?:exempt(?:ed)?|nil\\s*-?\\s*rated|non\\s*-?\\s*gst|not\\s*registered|unregistered)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (exempt.match(out.rawText).hasMatch())
        return true;
    if (out.tax.value)
        return *out.tax.value == 0.0;
    for (qsizetype r = 0; r < bill.rows.size(); ++r)
        for (const LabelAt &label : bill.labels[r])
            if (label.kind == Label::taxPart || label.kind == Label::taxTotal || label.kind == Label::bareTax)
                return false;
    return true;
}

void _finishLines(const Bill &bill, CapturedBill &out)
{
    out.lines = bill.table.lines;
    if (out.lines.empty())
        return;
    const auto gstRead = [&](std::size_t i) { return i < bill.table.gstRead.size() && bill.table.gstRead[i]; };

    // A discount row under the table: spread over the lines when the lines less it make the bill's taxable value;
    // otherwise no line goes in as it stands.
    bool discountUnspread = false;
    if (const std::optional<DiscountRow> row = _discountRowUnderTable(bill)) {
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
        if (factor)
            for (CapturedLine &line : out.lines) {
                const double percent = 100 - (100 - line.discountPercent) * *factor;
                line.discountPercent = std::round(percent * 10000) / 10000;
            }
        else
            discountUnspread = !taxable || std::abs(value - *taxable) > 1.0;
    }

    const bool anyOwn =
        std::any_of(out.lines.begin(), out.lines.end(), [](const CapturedLine &l) { return l.gstRate > 0; });
    bool billRateAgrees = true;
    if (!anyOwn)
        if (const std::optional<double> rate = _billRate(bill, out)) {
            for (CapturedLine &line : out.lines) {
                line.gstRate = *rate;
                line.gstRateFromBill = true;
            }
            // The bill's one rate must make the bill's certain tax on its certain taxable value, within the
            // rounding of each line's tax parts.
            const double rounding = 0.02 * double(out.lines.size() + 2) + 0.05;
            if (out.tax.value && out.taxable.value && out.taxable.confidence == Confidence::high &&
                out.tax.confidence == Confidence::high &&
                std::abs(*out.taxable.value * *rate / 100 - *out.tax.value) > rounding)
                billRateAgrees = false;
            // Then it is not one rate on everything: the lines' rates are not read.
            if (!billRateAgrees)
                for (CapturedLine &line : out.lines) {
                    line.gstRate = 0;
                    line.gstRateFromBill = false;
                }
        }
    // A table with no quantity or rate column gives each line as an amount alone: such lines are offered ticked
    // when they add up to the taxable value the bill proves. A line of a table that has those columns is ticked
    // only when its own quantity, rate and amount check.
    const bool amountsAlone =
        std::none_of(bill.table.headings.begin(), bill.table.headings.end(),
                     [](const HeadingCell &h) { return h.column == Column::qty || h.column == Column::rate; });
    const std::optional<double> sum = _linesSum(bill.table);
    const bool proven = amountsAlone && sum && out.taxable.value && out.taxable.confidence == Confidence::high &&
                        _within(*sum, *out.taxable.value, 1.0);
    for (std::size_t i = 0; i < out.lines.size(); ++i)
        out.lines[i].figuresAgree = (bill.table.checked[i] || proven) && billRateAgrees && !discountUnspread;

    // A line's GST rate that no column, tax of its own or rate of the whole bill gives is not read: 0 % only where
    // the bill charges no tax, otherwise offered for checking.
    const bool noTax = _chargesNoTax(bill, out);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        CapturedLine &line = out.lines[i];
        if (line.gstRate == 0 && !line.gstRateFromBill && !gstRead(i) && !noTax) {
            line.gstRateUnknown = true;
            line.figuresAgree = false;
        }
    }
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
}

CapturedBill _capture(QList<Row> rows, QString rawText, RowsFrom from, const BillReadContext &context)
{
    CapturedBill out;
    out.rawText = std::move(rawText);
    if (trimmedImportText(out.rawText).isEmpty())
        return out;
    const Bill bill = _bill(std::move(rows), from, context, out.problems);
    _readFields(bill, out);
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
    const Bill bill = _bill(std::move(rows), RowsFrom::sheet, context, out.problems);
    _readFields(bill, out);
    return out;
}

CapturedBill captureFromText(const QString &text, const BillReadContext &context)
{
    QString tidy = text;
    tidy.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return _capture(rowsFromText(tidy), text, RowsFrom::text, context);
}

CapturedBill captureFromPdfWords(const QList<QList<PositionedWord>> &pages, const BillReadContext &context)
{
    QList<Row> rows = rowsFromWords(pages);
    const QString raw = _rowTexts(rows).join(QLatin1Char('\n'));
    return _capture(std::move(rows), raw, RowsFrom::page, context);
}
