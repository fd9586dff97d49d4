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
        if (t.kind == Kind::date && t.date())
            return t.date();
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
    // The label's own cell, up to the next label in it; a date's label joined to a number's ("Invoice No. & Date",
    // "Bill No./Dt.") is part of it, its value the number and date after both.
    const QString &text = row[label.cell].text;
    qsizetype ownStart = label.end;
    qsizetype ownEnd = text.size();
    static const QRegularExpression joiner(QStringLiteral("^\\s*(?:&|/|,|and)?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const LabelAt &l : labels)
        if (l.cell == label.cell && l.start >= ownStart && l.start < ownEnd && l.kind != Label::other) {
            const bool joined = (label.kind == Label::invoiceNo || label.kind == Label::number) &&
                                (l.kind == Label::date || l.kind == Label::invoiceDate) &&
                                joiner.match(QStringView(text).sliced(ownStart, l.start - ownStart)).hasMatch();
            if (joined)
                ownStart = l.end;
            else
                ownEnd = l.start;
        }
    const QString own = text.mid(ownStart, ownEnd - ownStart);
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
        // A cell that opens with a label is another label's; one that holds a value first ("SH/2231 dt. 05/04/2026",
        // ": 2291  Dt. 03-04-2026") is this one's.
        static const QRegularExpression opening(QStringLiteral("^[\\s.:\\-]*"));
        const qsizetype first = opening.match(row[c].text).capturedEnd();
        const bool labelled = std::any_of(labels.begin(), labels.end(), [&](const LabelAt &l) {
            return l.cell == c && l.kind != Label::other && l.start <= first;
        });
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
    // A number written with its date ("SH/2231 dt. 05/04/2026"): the number before the date's label.
    static const QRegularExpression dateLabel(QStringLiteral("[\\s,/\\-]+(?:dt\\b\\.?|dated\\b|date\\b).*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = dateLabel.match(trimmed); m.hasMatch() && m.capturedStart() > 0)
        trimmed = _trim(trimmed.left(m.capturedStart()));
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

// An invoice number written on every row of the item table under a heading of its own (an export of one row per
// item, in a sheet or printed): the same on every row, it is the bill's.
std::optional<QString> _invoiceNoColumn(const Bill &bill)
{
    if (bill.table.header < 0 || bill.table.tableRows.empty())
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

// The document a date's label in a sentence wrapped over lines belongs to: a "dated" opening its line, bare, under
// a line of the same sentence that ends naming another document ("… as per the Leave and Licence agreement" over
// "dated 01/04/2024 between the parties").
Document _sentenceAbove(const Bill &bill, qsizetype r, const LabelAt &label)
{
    const Cell &cell = bill.rows[r][label.cell];
    if (label.document != Document::none || !_trim(cell.text.left(label.start)).isEmpty() ||
        label.start >= cell.text.size() || !cell.text.at(label.start).isLower() || r == 0)
        return Document::none;
    const Row &above = bill.rows[r - 1];
    if (rowDown(bill.rows[r]) - rowDown(above) > kRowStep * 1.6)
        return Document::none;
    const std::vector<Mention> &named = bill.mentions[r - 1];
    for (auto it = named.rbegin(); it != named.rend(); ++it) {
        const QString &text = above[it->cell].text;
        if (std::abs(above[it->cell].left - cell.left) > 24.0 || !_trim(text.mid(it->end)).isEmpty())
            continue;
        return it->document;
    }
    return Document::none;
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
    // Every number a label gives: the bill's own (its document's label, certain unless another of its own labels
    // gives another number), a bare "No." (a guess), another document's (never the bill's).
    std::set<QString> others;
    std::vector<QString>
        own; // those whose label opens its cell first ("Bill No. :" before a title's "(R.A. Bill No. 3)")
    std::ptrdiff_t opening = 0;
    std::optional<QString> bare;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (_inTable(bill, r))
            continue;
        for (const LabelAt &label : bill.labels[r]) {
            if (label.kind != Label::invoiceNo && label.kind != Label::number)
                continue;
            const bool another = isAnotherDocument(label.document, bill.own);
            if (!another && label.document == Document::none &&
                _addressAfter(bill.rows[r][label.cell].text.mid(label.end)))
                continue;
            const std::optional<QString> v = _textNear(bill, r, label, _invoiceNoIn);
            if (!v)
                continue;
            if (another)
                others.insert(*v);
            else if (label.document == bill.own && _trim(bill.rows[r][label.cell].text.left(label.start)).isEmpty())
                own.insert(own.begin() + opening++, *v);
            else if (label.document == bill.own)
                own.push_back(*v);
            else if (!bare)
                bare = *v;
        }
    }
    if (!own.empty()) {
        const bool disagree = std::any_of(own.begin(), own.end(), [&](const QString &v) { return v != own.front(); });
        return disagree ? _low(own.front()) : _high(own.front());
    }
    if (bare && !others.count(*bare))
        return _low(*bare);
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

// The invoice date: from a label of the bill's own (its document's words, or a "Dated" after its number), certain
// unless another such label gives another date; from a bare "Date", certain only when the bill writes no other date;
// otherwise the first date the bill writes, a guess. A date on a label of another document (an order's, a
// challan's, an agreement's in a sentence…) is never the bill's and counts for no other date.
CapturedField<QDate> _date(const Bill &bill)
{
    std::set<QDate> dates;
    std::set<QDate> othersDates;
    std::vector<QDate> own;
    std::vector<QDate> bare;
    for (qsizetype r = 0; r < bill.rows.size(); ++r) {
        if (_inTable(bill, r))
            continue;
        for (const LabelAt &label : bill.labels[r]) {
            if (label.kind != Label::invoiceDate && label.kind != Label::date)
                continue;
            std::optional<QDate> found;
            _textNear(bill, r, label, [&](const QString &text, bool ownCell) -> std::optional<QString> {
                // A cell beside or under the label that names another document ("Challan No. 2291 Dt.
                // 19/06/2026" under "Date :") holds that document's date.
                if (!ownCell && _namesAnotherDocument(bill, text))
                    return std::nullopt;
                if (const std::optional<QDate> d = _dateIn(text, bill.sheets && !ownCell)) {
                    found = d;
                    return QString();
                }
                return std::nullopt;
            });
            if (!found)
                continue;
            Document document = label.document;
            if (document == Document::none)
                document = _sentenceAbove(bill, r, label);
            if (isAnotherDocument(document, bill.own))
                othersDates.insert(*found);
            else if (document == bill.own || label.kind == Label::invoiceDate)
                own.push_back(*found);
            else
                bare.push_back(*found);
        }
    }
    for (const std::vector<Token> &tokens : bill.tokens)
        for (const Token &t : tokens)
            if (t.kind == Kind::date && t.date() && !othersDates.count(*t.date()))
                dates.insert(*t.date());
    if (!own.empty()) {
        const bool disagree = std::any_of(own.begin(), own.end(), [&](const QDate &d) { return d != own.front(); });
        return disagree ? _low(own.front()) : _high(own.front());
    }
    if (!bare.empty()) {
        dates.insert(bare.front());
        return dates.size() <= 1 ? _high(bare.front()) : _low(bare.front());
    }
    // No label: the first date the bill writes, as a guess; never another document's.
    for (const std::vector<Token> &tokens : bill.tokens)
        for (const Token &t : tokens)
            if (t.kind == Kind::date && t.date() && !othersDates.count(*t.date()))
                return _low(*t.date());
    return {};
}

} // namespace billread::fields
