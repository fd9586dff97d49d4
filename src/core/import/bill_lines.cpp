/*
 * Turns the rows of a sheet or the lines of a text into CapturedLine values, and adds a sentence
 * to the caller's problems list for an item row it refuses. Both readers look for the first row
 * that itemColumns and isItemHeader accept as a heading, and give back no lines without one. Below
 * it they share the total words, the limit check in _lineProblem and a count of misses: rows that
 * do not read as items, two of which in a row end the table. Blank rows leave that count alone,
 * while an item read or refused sets it back to zero.
 */
#include "core/import/bill_lines.h"

#include "core/import/bill_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/value_parsers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// The item lines of a bill: from its item table's heading row down, until a total's row; a sheet's by the
// heading's columns, a text's by the figures at the end of each line.

namespace billread {

namespace {

// Without the Unicode properties option, \d, \s and \b go by ASCII characters. The pattern is
// compiled here by optimize, not at its first match.
QRegularExpression _linePattern(const char *source, bool caseInsensitive)
{
    QRegularExpression re(QString::fromUtf8(source), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                      : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

// The column patterns are lower case and case-sensitive, so they need a cell already in lower
// case, as itemColumns gives them. Their order decides when a heading fits several: "total qty"
// fits both qty and amount and becomes qty, which is tried first.
struct LinePatterns
{
    // The item columns, tried in this order.
    std::vector<std::pair<QRegularExpression, QString>> columns{
        {_linePattern("\\b(item|particular|description|product|goods|service)", false), QStringLiteral("description")},
        {_linePattern("\\b(qty|quantity|nos)\\b", false), QStringLiteral("qty")},
        {_linePattern("\\b(uom|unit|uqc)\\b", false), QStringLiteral("unit")},
        {_linePattern("\\b(rate|price|mrp)\\b", false), QStringLiteral("rate")},
        {_linePattern("(gst|tax)\\s*(%|rate|percent)|^%$", false), QStringLiteral("gst")},
        {_linePattern("\\b(amount|value|total|taxable)\\b", false), QStringLiteral("amount")},
        {_linePattern("\\b(hsn|sac)\\b", false), QStringLiteral("hsn")},
    };
    // Tied to the start of the text, so an item with "total" later in its name does not end the
    // table.
    QRegularExpression totalWords =
        _linePattern("^\\s*(grand\\s*)?total|^\\s*sub\\s*total|^\\s*taxable|^\\s*[cis]gst\\b", true);
    // The space after the mark is required: "12. Rice" loses its "12. ", but "1.5 kg" keeps its
    // figure.
    QRegularExpression serial = _linePattern("^\\s*\\d{1,3}[.)]\\s+", false);
    QRegularExpression wideGap = _linePattern("\\s{2,}", false);
    QRegularExpression gap = _linePattern("\\s+", false);
    QRegularExpression gstPercent = _linePattern("(\\d{1,2}(?:\\.\\d+)?)\\s*%", false);
    QRegularExpression firstFigure = _linePattern("-?\\(?\\d", false);
};

// Built on the first call and shared from then on, so the patterns are not compiled again for
// every row.
const LinePatterns &_lineP()
{
    static const LinePatterns patterns;
    return patterns;
}

// What begins the problem of an item row refused.
const QString _rowLeftOut = QStringLiteral("Left out — ");

QString _trimmed(const QString &text) { return trimImportText(text); }

// An amount read, with the text it was read from (for a row error).
struct _LineAmount
{
    double value = 0;
    QString written;
};

std::optional<_LineAmount> _lineAmountOf(const QString &text)
{
    if (const std::optional<double> v = amountValue(text))
        return _LineAmount{*v, _trimmed(text)};
    return std::nullopt;
}

} // namespace

// Gives a cell to the first pattern it fits, and a key to the first cell that claims it. "Item",
// "Qty", "Taxable Value", "Total" give description 0, qty 1 and amount 2; "Total" is another
// amount and is passed over.
ItemColumns itemColumns(const QStringList &cells)
{
    ItemColumns columns;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString cell = _trimmed(cells[i]).toLower();
        if (cell.isEmpty())
            continue;
        for (const auto &[pattern, key] : _lineP().columns) {
            if (!pattern.match(cell).hasMatch())
                continue;
            columns.try_emplace(key, i);
            break;
        }
    }
    return columns;
}

// A description heading alone could be ordinary text, so a quantity, rate or amount heading must
// stand beside it; unit, tax and code headings do not count.
bool isItemHeader(const ItemColumns &c)
{
    return c.count(QStringLiteral("description")) &&
           (c.count(QStringLiteral("qty")) || c.count(QStringLiteral("rate")) || c.count(QStringLiteral("amount")));
}
namespace {


// Splits at gaps of two or more spaces, which keeps "Item Name  Qty" as two headings; a line
// without such a gap is split at every space instead.
QStringList _splitWords(const QString &line)
{
    const QString trimmed = _trimmed(line);
    QStringList pieces = trimmed.split(_lineP().wideGap);
    if (pieces.size() <= 1)
        pieces = trimmed.split(_lineP().gap);
    return pieces;
}

// A figure between 0 and 1 is taken as a fraction: "0.18" gives 18, as "18%" does. A cell that
// does not read gives 0.
double _gstRate(const QString &cell)
{
    QString text = cell;
    text.remove(QLatin1Char('%'));
    double rate = parseAmount(text).value_or(0.0);
    if (rate > 0 && rate < 1)
        rate *= 100;
    return rate;
}

// A column the heading lacks and a row too short to reach it both give an empty string, so callers
// treat them like an empty cell.
QString _cell(const QStringList &row, const ItemColumns &columns, const QString &key)
{
    const auto found = columns.find(key);
    if (found == columns.end() || found->second >= row.size())
        return QString();
    return row[found->second];
}

// Counts up to the last filled cell: blanks at the end are left out but those between are counted,
// so "Rice", "", "50", "" gives 3.
qsizetype _filledCells(const QStringList &row)
{
    qsizetype last = 0;
    for (qsizetype i = 0; i < row.size(); ++i)
        if (!trimmedImportText(row[i]).isEmpty())
            last = i + 1;
    return last;
}

bool _allBlank(const QStringList &row)
{
    for (const QString &cell : row)
        if (!trimmedImportText(cell).isEmpty())
            return false;
    return true;
}

// Why an item row is left out: its amount or rate, as written, past the limit, or what its quantity times its
// rate comes to; none when it is within.
std::optional<QString> _lineProblem(const CapturedLine &line, const std::optional<_LineAmount> &amount,
                                    const std::optional<_LineAmount> &rate)
{
    const auto problem = [&](const QString &tooLarge) {
        return _rowLeftOut + QStringLiteral("Item row \"") + line.description + QStringLiteral("\": ") + tooLarge;
    };
    // The figures as written come first, so the message can quote the bill's own text.
    for (const std::optional<_LineAmount> &a : {amount, rate}) {
        if (a && !isImportableAmount(a->value))
            return problem(amountTooLargeText(a->written));
    }
    // Figures within the limit can still lead past it: an amount of 5000 with a quantity of 0.001
    // and no rate gives a rate of 5,000,000.
    for (const double figure : {line.rate, line.qty * line.rate}) {
        if (!isImportableAmount(figure))
            return problem(amountTooLargeText(figure));
    }
    return std::nullopt;
}
} // namespace


std::vector<CapturedLine> linesFromRows(const QList<QStringList> &rows, QStringList &problems)
{
    qsizetype header = -1;
    ItemColumns columns;
    for (qsizetype i = 0; i < rows.size() && header < 0; ++i) {
        checkImportCancelled();
        // Overwritten for each row tried; the loop stops at the heading, so the map left here is
        // the heading's own.
        columns = itemColumns(rows[i]);
        if (isItemHeader(columns))
            header = i;
    }
    std::vector<CapturedLine> lines;
    if (header < 0)
        return lines;
    int misses = 0;
    for (qsizetype i = header + 1; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        if (_allBlank(row))
            continue;
        const QString description = _trimmed(_cell(row, columns, QStringLiteral("description")));
        // A delimited row with more cells than its header: amounts with thousands commas written without quotes,
        // whose cells no longer stand under their headings.
        if (_filledCells(row) > rows[header].size() && !description.isEmpty() &&
            !_lineP().totalWords.match(description).hasMatch()) {
            problems << _rowLeftOut + QStringLiteral("Item row \"") + cutImportedText(description, kMaxImportedName) +
                            QStringLiteral("\": it has more cells than the heading row (amounts with commas need "
                                           "quotes), so its figures cannot be told apart");
            misses = 0;
            continue;
        }
        const std::optional<_LineAmount> amount = _lineAmountOf(_cell(row, columns, QStringLiteral("amount")));
        const std::optional<double> qty = parseAmount(_cell(row, columns, QStringLiteral("qty")));
        const std::optional<_LineAmount> rate = _lineAmountOf(_cell(row, columns, QStringLiteral("rate")));
        // A single miss is passed over, so a stray row between two items does not cut the table
        // short. This test comes before the one for total words, so a total's row without an
        // amount or rate counts as a miss and does not end the table at once.
        if (description.isEmpty() || (!amount && !rate)) {
            if (++misses >= 2)
                break;
            continue;
        }
        if (_lineP().totalWords.match(description).hasMatch())
            break;
        misses = 0;
        CapturedLine line;
        line.description = cutImportedText(description, kMaxImportedName);
        line.qty = qty.value_or(1.0);
        // A rate that reads wins over the amount. Otherwise the amount is divided by the quantity:
        // 500 for 4 gives 125, and 500 with no quantity gives 500, as the quantity is then 1. A
        // quantity of 0 divides by 1.
        line.rate = rate ? rate->value : amount->value / (line.qty == 0 ? 1.0 : line.qty);
        line.unit = cutImportedText(_trimmed(_cell(row, columns, QStringLiteral("unit"))), kMaxImportedName);
        line.gstRate = _gstRate(_cell(row, columns, QStringLiteral("gst")));
        if (const std::optional<QString> problem = _lineProblem(line, amount, rate)) {
            problems << *problem;
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}
namespace {


// The HSN or SAC code of a line: digits only, 4, 6 or 8 of them.
bool _looksLikeCode(const QString &match)
{
    // A point or comma marks a figure: "12.5" has four characters but is no code, while a bare
    // "1500" is taken for one.
    if (match.contains(QLatin1Char('.')) || match.contains(QLatin1Char(',')))
        return false;
    return match.size() == 4 || match.size() == 6 || match.size() == 8;
}

// What one text line gives: an item line, or the reason it is left out, or nothing (a miss).
struct _ItemLine
{
    std::optional<CapturedLine> line;
    std::optional<QString> problem;
};

// Reads from the right: the last figure is the amount, the one before it the rate, and a third
// from the end may be the quantity. With the figures 2, 50.00 and 100.00 the quantity is 2, as 2
// times 50 is 100.
_ItemLine _parseItemLine(const QString &trimmed)
{
    QString text = trimmed;
    // The serial number goes first; left in place, it would be the first figure, and the
    // description before it would be empty.
    const QRegularExpressionMatch serial = _lineP().serial.match(text);
    if (serial.hasMatch())
        text.remove(serial.capturedStart(), serial.capturedLength());
    double gst = 0;
    const QRegularExpressionMatch percent = _lineP().gstPercent.match(text);
    if (percent.hasMatch()) {
        bool ok = false;
        const double value = percent.captured(1).toDouble(&ok);
        gst = ok ? value : 0.0;
        // Taken out so that the tax percentage is not counted among the figures below; the space
        // keeps the words on either side apart.
        text.replace(percent.capturedStart(), percent.capturedLength(), QStringLiteral(" "));
    }
    // The description ends where the first figure begins (a digit inside it cuts it there too); the numbers
    // are the line's whole number tokens.
    const QRegularExpressionMatch first = _lineP().firstFigure.match(text);
    const QString description = _trimmed(first.hasMatch() ? text.left(first.capturedStart()) : text);
    if (description.size() < 2)
        return {};
    std::vector<_LineAmount> numbers;
    for (const Token &token : classifyRow(Row{Cell{text, 0, 1}})) {
        const bool number = token.kind == Kind::amount || token.kind == Kind::longNumber || token.kind == Kind::quantity;
        if (!number || _looksLikeCode(token.text) || !token.value)
            continue;
        numbers.push_back(_LineAmount{*token.value, token.text});
    }
    // Rate and amount are both needed, so a line with fewer than two figures is a miss.
    if (numbers.size() < 2)
        return {};
    const double amount = numbers.back().value;
    const _LineAmount &rateRead = numbers[numbers.size() - 2];
    const double rate = rateRead.value;
    const auto divided = [&] { return rate == 0 ? 1.0 : amount / rate; };
    double qty = 0;
    if (numbers.size() == 2) {
        qty = divided();
    } else {
        const double candidate = numbers[numbers.size() - 3].value;
        // The third figure is the quantity only if it explains the amount to within 2 percent plus
        // 0.02. At rate 50, a 3 before an amount of 151 is kept, as 150 is 1 away and 3.04 is
        // allowed; before 200 it is dropped and the quantity becomes 200 / 50 = 4.
        qty = candidate > 0 && std::abs(rate * candidate - amount) < 0.02 * std::abs(amount) + 0.02 ? candidate : divided();
    }
    // Written as a negated test so that NaN is caught too. An amount of -100 at rate 50 would give
    // -2, and becomes 1.
    if (!(qty > 0) || !std::isfinite(qty))
        qty = 1;
    CapturedLine line;
    line.description = cutImportedText(description, kMaxImportedName);
    line.qty = qty;
    line.rate = rate;
    line.gstRate = gst;
    if (std::optional<QString> problem = _lineProblem(line, numbers.back(), rateRead))
        return {std::nullopt, std::move(problem)};
    return {line, std::nullopt};
}
} // namespace


std::vector<CapturedLine> linesFromText(const QStringList &lines, QStringList &problems)
{
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && header < 0; ++i) {
        checkImportCancelled();
        // The heading only marks where the items start; its column numbers are not kept, as the
        // lines below are read by their figures.
        if (isItemHeader(itemColumns(_splitWords(lines[i]))))
            header = i;
    }
    std::vector<CapturedLine> out;
    if (header < 0)
        return out;
    int misses = 0;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QString line = _trimmed(lines[i]);
        if (line.isEmpty())
            continue;
        // Tested on the whole line before any parsing, so here a total's line ends the table even
        // without figures.
        if (_lineP().totalWords.match(line).hasMatch())
            break;
        const _ItemLine item = _parseItemLine(line);
        if (item.problem) {
            problems << *item.problem;
            misses = 0;
            continue;
        }
        if (!item.line) {
            if (++misses >= 2)
                break;
            continue;
        }
        out.push_back(*item.line);
        misses = 0;
    }
    return out;
}


} // namespace billread
