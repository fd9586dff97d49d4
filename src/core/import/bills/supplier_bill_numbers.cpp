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

// The bill's invoice number and date, from their labels; the dates of other documents (an order's, a challan's,
// a due date) set apart.

namespace billread::fields {

namespace {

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
    // A number and its date in one cell, under "Invoice No. / Date" ("VT/0412 / 08-01-2025", or "VT/0412 / 08-01-"
    // with the year wrapped onto the next line): the number before the date.
    static const QRegularExpression cutDate(QStringLiteral("^(\\S+)\\s+/\\s*\\d{1,2}[-/.]\\d{1,2}[-/.]?\\d{0,4}$"));
    if (const QRegularExpressionMatch m = cutDate.match(trimmed); m.hasMatch())
        trimmed = m.captured(1);
    if (trimmed.contains(QLatin1Char(' ')))
        for (const Token &t : classifyRow(Row{Cell{trimmed, 0, 1, 0}}))
            if (t.kind == Kind::date && t.start > 0) {
                static const QRegularExpression tail(QStringLiteral("[\\s/,\\-]*(?:dt\\.?|dated|date)?[\\s/,:\\-]*$"),
                                                     QRegularExpression::CaseInsensitiveOption);
                trimmed = trimmed.left(t.start).remove(tail);
                if (trimmed.isEmpty())
                    return std::nullopt;
                break;
            }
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

// Whether a number's label is another document's: the few words before it in its cell, back to the label
// before them, name that document ("Ref. Invoice No", "Against Invoice No", "Order / Bill No").
bool _otherDocumentsNumber(const Bill &bill, qsizetype r, const LabelAt &label)
{
    const QString &text = bill.rows[r][label.cell].text;
    qsizetype from = 0;
    for (const LabelAt &l : bill.labels[r])
        if (l.cell == label.cell && l.end <= label.start && l.kind != Label::other)
            from = std::max(from, l.end);
    const QStringList words = text.mid(from, label.start - from).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return _p().otherDocument.match(words.mid(std::max<qsizetype>(0, words.size() - 3)).join(QLatin1Char(' '))).hasMatch();
}

// A number taken from an address ("No. 14, 2nd Cross", "No 7, MG Road, Bengaluru 560001"): the value goes on with
// a comma and words, or the line names a road or a PIN code.
bool _addressAfter(const QString &text)
{
    static const QRegularExpression address(
        QStringLiteral("^[\\s.:#\\-]*[A-Za-z0-9/\\-]+\\s*,\\s*\\S|\\b(?:cross|road|rd|main|street|st|lane|marg|nagar|"
                       "layout|sector|plot|floor|building|bldg|block|phase|stage|colony|society|apartments?|complex|"
                       "chawl|peth|galli|gali)\\b|(?<![\\d\\-/])\\d{3}\\s?\\d{3}(?![\\d\\-/])"),
        QRegularExpression::CaseInsensitiveOption);
    return address.match(text).hasMatch();
}

} // namespace

CapturedField<QString> _invoiceNo(const Bill &bill, const QString &text)
{
    if (const std::optional<QString> v = _invoiceNoColumn(bill))
        return _high(*v);
    // Another document's numbers, which no reading below gives as the bill's.
    std::set<QString> others;
    for (const Label kind : {Label::invoiceNo, Label::number})
        for (qsizetype r = 0; r < bill.rows.size(); ++r) {
            if (_inTable(bill, r))
                continue;
            for (const LabelAt &label : bill.labels[r]) {
                if (label.kind != kind)
                    continue;
                if (_otherDocumentsNumber(bill, r, label)) {
                    if (const std::optional<QString> v = _textNear(bill, r, label, _invoiceNoIn))
                        others.insert(*v);
                    continue;
                }
                if (kind == Label::number && _addressAfter(bill.rows[r][label.cell].text.mid(label.end)))
                    continue;
                if (const std::optional<QString> v = _textNear(bill, r, label, _invoiceNoIn))
                    return kind == Label::invoiceNo ? _high(*v) : _low(*v);
            }
        }
    // Without a label of its own: the pattern over the whole text, whose number must hold a digit.
    for (auto it = _p().invoiceNo.globalMatch(text); it.hasNext();) {
        const QString value = _trim(it.next().captured(1));
        if (_looksLikeInvoiceNo(value) && !others.count(value))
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
                if (number.match(value).hasMatch() && _looksLikeInvoiceNo(value) && !findGstin(value) &&
                    !others.count(value))
                    return _low(value);
            }
        }
    return {};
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
                    // A cell beside or under the label that names another document ("Challan No. 2291 Dt.
                    // 19/06/2026" under "Date :") holds that document's date.
                    if (!ownCell && _p().otherDocument.match(text).hasMatch())
                        return std::nullopt;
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
    // No label: the first date the bill writes, as a guess; never another document's.
    for (const std::vector<Token> &tokens : bill.tokens)
        for (const Token &t : tokens)
            if (t.kind == Kind::date && t.date && !othersDates.count(*t.date))
                return _low(*t.date);
    return {};
}

} // namespace billread::fields
