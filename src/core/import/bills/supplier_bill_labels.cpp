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

// The bill as read (its rows, its item table, the labels on its rows) and the labels themselves: each label of
// one kind, a run of labels with no figure between them a row of column headings; grouped figures split at their
// commas joined again.

namespace billread::fields {

namespace {

// Bounds that no bill comes near, so that a file made of labels and numbers is read in time: the labels of one
// row, the amount labels of a bill that are looked at, the rows of a party's block and the readings of each
// figure that are tried against each other.
constexpr std::size_t kMaxRowLabels = 64;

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
        if (filled < 3 || !_p().letters.match(row[0].text).hasMatch() || !isGroupedFigureHead(_trim(row[1].text)))
            continue;
        bool pieces = true;
        for (qsizetype c = 2; c < filled && pieces; ++c)
            pieces = isGroupedFigurePiece(_trim(row[c].text), c + 1 == filled);
        if (!pieces)
            continue;
        QStringList joined;
        for (qsizetype c = 1; c < filled; ++c)
            joined << _trim(row[c].text);
        row[1].text = joined.join(QLatin1Char(','));
        row.remove(2, filled - 2);
    }
}

// The document the bill is: its title at the top ("TAX INVOICE", "CREDIT NOTE", "Proforma Invoice"); without one, the
// note or proforma whose own number it gives where it gives no bill's ("Credit Note No." beside "Against Invoice
// No."); a bill when it says neither (a challan's or an order's number beside no bill's is still a bill's).
Document _documentKind(const Bill &bill)
{
    const qsizetype stop = bill.table.header >= 0 ? bill.table.header : std::min<qsizetype>(bill.rows.size(), 15);
    static const QRegularExpression small(QStringLiteral("\\p{Ll}"));
    for (qsizetype r = 0; r < stop; ++r)
        for (const Cell &cell : bill.rows[r]) {
            // A title is written in capitals or stands alone on its row; a box's label is neither ("Delivery Note"
            // beside "Delivery Note Date").
            const Document d = documentOfTitle(cell.text);
            if (d != Document::none && (!small.match(cell.text).hasMatch() || bill.filled[std::size_t(r)] == 1))
                return d;
        }
    std::set<Document> numbered;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (_inTable(bill, r))
            continue;
        for (const LabelAt &l : bill.labels[r])
            if (l.kind == Label::invoiceNo)
                numbered.insert(l.document);
    }
    if (numbered.count(Document::bill))
        return Document::bill;
    for (const Document d : {Document::creditNote, Document::debitNote, Document::proforma})
        if (numbered.count(d))
            return d;
    return Document::bill;
}

} // namespace

QRegularExpression _pattern(const char *source, bool caseInsensitive)
{
    QRegularExpression re(QString::fromUtf8(source), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                     : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

const Patterns &_p()
{
    static const Patterns patterns;
    return patterns;
}

QString _trim(const QString &text)
{
    return trimImportText(text);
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
    return _labelsOf(row, tokens, documentsNamed(row));
}

std::vector<LabelAt> _labelsOf(const Row &row, const std::vector<Token> &tokens, const std::vector<Mention> &mentions)
{
    // The numbers' and dates' labels, each with its document, from the table of documents.
    std::vector<DocumentLabel> numbersAndDates = documentLabels(row, mentions);
    std::vector<LabelAt> labels;
    for (qsizetype c = 0; c < row.size(); ++c) {
        const QString &text = row[c].text;
        const bool numberOrDate = std::any_of(numbersAndDates.begin(), numbersAndDates.end(),
                                              [&](const DocumentLabel &d) { return d.cell == c; });
        if (std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetter() || ch == u'#'; }) ||
            (!numberOrDate && !_p().anyLabel.match(text).hasMatch()))
            continue; // every label has a letter (or "#")
        std::vector<LabelAt> inCell;
        for (const DocumentLabel &d : numbersAndDates) {
            if (d.cell != c || inCell.size() >= kMaxRowLabels)
                continue;
            const bool overlapsToken = std::any_of(tokens.begin(), tokens.end(), [&](const Token &t) {
                return t.cell == c && t.start < d.end && d.start < t.end;
            });
            if (overlapsToken)
                continue;
            const Label kind = d.kind == DocumentLabel::Kind::number ? (d.named ? Label::invoiceNo : Label::number)
                                                                     : (d.weak ? Label::date : Label::invoiceDate);
            LabelAt label{kind, c, d.start, d.end};
            label.document = d.document;
            inCell.push_back(label);
        }
        // Copy markings are no labels ("Original for Recipient", "Triplicate for Supplier").
        std::vector<std::pair<qsizetype, qsizetype>> marked;
        for (auto it = _p().copyMarking.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            marked.emplace_back(m.capturedStart(), m.capturedEnd());
        }
        // Nor are the taxes a figure's label says it includes ("Total Amount (incl. IGST)").
        for (auto it = _p().included.globalMatch(text); it.hasNext();) {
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
    bill.filled.reserve(bill.rows.size());
    bill.mentions.reserve(bill.rows.size());
    for (const Row &row : bill.rows) {
        checkImportCancelled();
        bill.tokens.push_back(classifyRow(row));
        bill.mentions.push_back(documentsNamed(row));
        bill.labels.push_back(_labelsOf(row, bill.tokens.back(), bill.mentions.back()));
        bill.filled.push_back(
            std::count_if(row.begin(), row.end(), [](const Cell &cell) { return !_trim(cell.text).isEmpty(); }));
    }
    bill.taxByRate = _taxByRate(bill);
    bill.own = _documentKind(bill);
    bill.cess = _cessOf(bill);
    return bill;
}

bool _namesAnotherDocument(const Bill &bill, const QString &text)
{
    const std::vector<Mention> named = documentsNamed(Row{Cell{text, 0, 1, 0}});
    return std::any_of(named.begin(), named.end(), [&](const Mention &m) {
        return isAnotherDocument(m.document, bill.own) && m.document != Document::otherDate &&
               m.document != Document::transport;
    });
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

bool _rowHasFigure(const Bill &bill, qsizetype r)
{
    return std::any_of(bill.tokens[r].begin(), bill.tokens[r].end(), [](const Token &t) { return _isFigure(t); });
}

// Where a label stands across the page.
Cell _labelSpan(const Bill &bill, qsizetype r, const LabelAt &label)
{
    return _spanOf(bill, bill.rows[r][label.cell], label.start, label.end);
}

// The item lines' amounts added up, when every line has one. The table holds an amount for each line, and its
// lines may have been handed on to the captured bill.
std::optional<double> _linesSum(const ItemTable &table)
{
    if (table.amounts.empty())
        return std::nullopt;
    double sum = 0;
    for (const std::optional<double> &a : table.amounts) {
        if (!a)
            return std::nullopt;
        sum += *a;
    }
    return sum;
}

// A row of the item table other than its own Total row: its labels ("Freight Vapi to Pune", a "Date" column)
// name nothing of the bill.
bool _inTable(const Bill &bill, qsizetype r)
{
    return bill.table.inHeading(r) || (bill.table.contains(r) && r != bill.table.totalRow);
}

} // namespace billread::fields
