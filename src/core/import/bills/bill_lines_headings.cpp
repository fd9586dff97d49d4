#include "core/import/bills/bill_lines_table.h"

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

// The item table's heading row: what each heading cell names (its column, unit, percent, tax), headings written
// over two or three rows joined, and the row that is a heading at all.

namespace billread::itemtable {

namespace {

// A heading cell that holds the headings of several narrow columns run together ("Rate GST%", "Rate Disc %",
// "Taxable Value GST %"): split before each word that begins a heading of its own, unless it finishes the one
// before it ("Unit Price", "Tax Rate", "Taxable Value", "Net Amount", "Total Tax", "Disc %"). Each part stands
// over its share of the cell.
std::vector<Cell> _headingParts(const Cell &cell)
{
    static const QRegularExpression begins(QStringLiteral(
        "^(?:qty|quantity|rate|price|mrp|disc|discount|gst%?|cgst|sgst|igst|utgst|cess|tax|taxable|amount|amt|"
        "total|value|hsn|sac|hsn/sac|unit|uom|per|free|batch|exp|expiry|pack|ptr|net|sch|td|cd|mfg|mfr|mkt)%?$"));
    static const std::map<QString, QStringList> finishes{
        {QStringLiteral("unit"), {"price", "rate", "cost"}},
        {QStringLiteral("tax"), {"rate", "amount", "amt", "type", "%", "value"}},
        {QStringLiteral("gst"), {"rate", "amount", "amt", "%", "value"}},
        {QStringLiteral("cgst"), {"rate", "amount", "amt", "%"}},
        {QStringLiteral("sgst"), {"rate", "amount", "amt", "%"}},
        {QStringLiteral("igst"), {"rate", "amount", "amt", "%"}},
        {QStringLiteral("utgst"), {"rate", "amount", "amt", "%"}},
        {QStringLiteral("cess"), {"rate", "amount", "amt", "%"}},
        {QStringLiteral("taxable"), {"value", "amount", "amt"}},
        {QStringLiteral("net"), {"amount", "amt", "value", "total", "rate"}},
        {QStringLiteral("total"), {"amount", "amt", "value", "tax", "gst", "qty", "quantity"}},
        {QStringLiteral("gross"), {"amount", "amt", "value", "total", "wt"}},
        {QStringLiteral("line"), {"total", "amount"}},
        {QStringLiteral("sub"), {"total"}},
        {QStringLiteral("disc"), {"%", "amt", "amount", "rate"}},
        {QStringLiteral("discount"), {"%", "amt", "amount", "rate"}},
        {QStringLiteral("sch"), {"disc", "discount", "qty", "amt", "amount", "%"}},
        {QStringLiteral("td"), {"%"}},
        {QStringLiteral("cd"), {"%"}},
        {QStringLiteral("free"), {"qty", "quantity"}},
        {QStringLiteral("mrp"), {"rate", "value"}},
        {QStringLiteral("rate"), {"%", "per"}},
        {QStringLiteral("price"), {"per"}},
        {QStringLiteral("exp"), {"date"}},
        {QStringLiteral("batch"), {"no"}},
    };
    const std::vector<Piece> words = _words(cell);
    if (words.size() < 2)
        return {cell};
    const auto key = [](const QString &word) {
        QString k = word.toLower();
        while (!k.isEmpty() && (k.endsWith(u'.') || k.endsWith(u':')))
            k.chop(1);
        const qsizetype bracket = k.indexOf(u'(');
        return bracket > 0 ? k.left(bracket) : k;
    };
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 1; i < words.size(); ++i) {
        const QString word = key(words[i].text);
        const QString before = key(words[i - 1].text);
        // A maker's short heading is a column of its own, whatever follows it ("Mfr Product").
        static const QRegularExpression maker(QStringLiteral("^(?:mfr|mfg|mkt)$"));
        if (maker.match(before).hasMatch() && i == 1) {
            starts.push_back(i);
            continue;
        }
        if (!begins.match(word).hasMatch() || before == u"/" || before.endsWith(u'/'))
            continue;
        const auto finishing = finishes.find(before);
        if (finishing != finishes.end() && finishing->second.contains(word))
            continue;
        starts.push_back(i);
    }
    if (starts.size() < 2)
        return {cell};
    std::vector<Cell> parts;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t from = starts[k];
        const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : words.size();
        QStringList texts;
        for (std::size_t i = from; i < to; ++i)
            texts << words[i].text;
        parts.push_back(Cell{texts.join(QLatin1Char(' ')), words[from].left, words[to - 1].right, cell.down});
    }
    return parts;
}

bool _has(const std::vector<HeadingCell> &headings, Column column)
{
    return std::any_of(headings.begin(), headings.end(), [&](const HeadingCell &h) { return h.column == column; });
}

bool _isTaxColumn(Column c)
{
    return c == Column::cgstRate || c == Column::sgstRate || c == Column::igstRate || c == Column::cessRate ||
           c == Column::cgstAmount || c == Column::sgstAmount || c == Column::igstAmount || c == Column::cessAmount;
}

// A heading that names a tax and nothing more: written over its rate's and its amount's columns ("CGST" over "%"
// and "Amt").
bool _isTaxGroup(const QString &text)
{
    static const QRegularExpression group(
        QStringLiteral("^(?:cgst|sgst|igst|utgst|cess|gst|central\\s*tax|state\\s*tax|ut\\s*tax|integrated\\s*tax)$"));
    return group.match(_simple(text)).hasMatch();
}

// A heading of a tax's own column under (or beside) the tax's name.
bool _isTaxSubHeading(const QString &text)
{
    static const QRegularExpression sub(
        QStringLiteral("^(?:%|rate|rate\\s*%|%\\s*rate|amt\\.?|amount|value|rs\\.?|\\x{20B9})$"));
    return sub.match(_simple(text)).hasMatch();
}

// Tax names written over two columns ("CGST" over "%" and "Amt", centred over both or merged across them): for
// each of `subs`, the one of `groups` it stands under, when it is one of the two headings either side of the tax
// name's middle, both a rate's or an amount's, and near it.
std::vector<std::optional<std::size_t>> _taxGroupsOver(const std::vector<Cell> &groups, const std::vector<Cell> &subs)
{
    std::vector<std::optional<std::size_t>> of(subs.size());
    const auto centre = [](const Cell &c) { return (c.left + c.right) / 2; };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Cell &g = groups[i];
        if (!_isTaxGroup(g.text))
            continue;
        const double middle = centre(g);
        const double width = std::max(g.right - g.left, 1.0);
        std::optional<std::size_t> left;
        std::optional<std::size_t> right;
        for (std::size_t k = 0; k < subs.size(); ++k) {
            if (_trimmed(subs[k].text).isEmpty())
                continue;
            const double c = centre(subs[k]);
            if (c < middle && (!left || c > centre(subs[*left])))
                left = k;
            if (c >= middle && (!right || c < centre(subs[*right])))
                right = k;
        }
        if (!left || !right || of[*left] || of[*right] || !_isTaxSubHeading(subs[*left].text) ||
            !_isTaxSubHeading(subs[*right].text) || subs[*left].right < g.left - width ||
            subs[*right].left > g.right + width)
            continue;
        of[*left] = i;
        of[*right] = i;
    }
    return of;
}

} // namespace

QRegularExpression _headingRe(const char *source)
{
    QRegularExpression re(QString::fromUtf8(source), QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

const HeadingPatterns &_hp()
{
    static const HeadingPatterns patterns;
    return patterns;
}

QString _trimmed(const QString &text)
{
    return trimImportText(text);
}

QString _simple(const QString &text)
{
    return _trimmed(text).toLower().simplified();
}

bool _isTextColumn(Column c)
{
    return c == Column::description || c == Column::code || c == Column::hsn || c == Column::serial ||
           c == Column::unit || c == Column::other;
}

// What one part of a heading names.
Column _columnOf(const QString &text)
{
    const HeadingPatterns &p = _hp();
    if (p.serial.match(text).hasMatch())
        return Column::serial;
    if (p.hsn.match(text).hasMatch())
        return Column::hsn;
    if (p.code.match(text).hasMatch() && !p.description.match(text).hasMatch())
        return Column::code;
    static const QRegularExpression codeOrNo(QStringLiteral("\\b(?:code|no)\\b"));
    if (p.code.match(text).hasMatch() && codeOrNo.match(text).hasMatch())
        return Column::code;
    if (p.description.match(text).hasMatch() && !p.rate.match(text).hasMatch() && !p.taxable.match(text).hasMatch())
        return Column::description;
    if (p.free.match(text).hasMatch())
        return Column::free;
    if (p.mrp.match(text).hasMatch())
        return Column::mrp;
    if (p.discount.match(text).hasMatch())
        return Column::discount;
    const bool rateWord = p.rateWord.match(text).hasMatch();
    // "Tax Rate (C+S+I+Cess)": the whole rate, its parts named after it.
    if (p.gst.match(text).hasMatch() && text.contains(QLatin1Char('+')))
        return Column::gst;
    if (p.cess.match(text).hasMatch())
        return rateWord ? Column::cessRate : Column::cessAmount;
    if (p.cgst.match(text).hasMatch())
        return rateWord ? Column::cgstRate : Column::cgstAmount;
    if (p.sgst.match(text).hasMatch())
        return rateWord ? Column::sgstRate : Column::sgstAmount;
    if (p.igst.match(text).hasMatch())
        return rateWord ? Column::igstRate : Column::igstAmount;
    if (p.gst.match(text).hasMatch())
        return Column::gst;
    if (p.taxAmount.match(text).hasMatch())
        return Column::taxAmount;
    if (p.taxable.match(text).hasMatch())
        return Column::taxable;
    if (p.rate.match(text).hasMatch())
        return Column::rate;
    if (p.unit.match(text).hasMatch())
        return Column::unit;
    if (p.qty.match(text).hasMatch() || p.unitWord.match(text).hasMatch())
        return Column::qty;
    if (p.amountish.match(text).hasMatch())
        return Column::amount;
    if (p.description.match(text).hasMatch())
        return Column::description;
    return Column::other;
}

// A unit named by a quantity's heading: in brackets ("Qty (kg)", "Weight (MT)"), or the heading itself ("Mtrs").
QString _headingUnit(const QString &text)
{
    const QString trimmed = _trimmed(text);
    if (_hp().unitWord.match(trimmed).hasMatch())
        return trimmed;
    const QRegularExpressionMatch m = _hp().bracket.match(trimmed);
    if (m.hasMatch() && _hp().unitWord.match(_trimmed(m.captured(1))).hasMatch())
        return _trimmed(m.captured(1));
    return QString();
}

std::vector<Piece> _words(const Cell &cell)
{
    std::vector<Piece> words;
    const double perChar = cell.text.isEmpty() ? 0.0 : (cell.right - cell.left) / double(cell.text.size());
    qsizetype i = 0;
    const qsizetype n = cell.text.size();
    while (i < n) {
        while (i < n && cell.text[i] == u' ')
            ++i;
        const qsizetype start = i;
        while (i < n && cell.text[i] != u' ')
            ++i;
        if (i > start)
            words.push_back({cell.text.mid(start, i - start), cell.left + perChar * double(start),
                             cell.left + perChar * double(i)});
    }
    // Where the page placed them, when it is known word for word.
    if (cell.spans.size() == words.size())
        for (std::size_t k = 0; k < words.size(); ++k) {
            words[k].left = cell.spans[k].first;
            words[k].right = cell.spans[k].second;
        }
    return words;
}

// A PDF cell's words split where they stand further apart than its spaces (two table cells whose texts nearly
// touch: "Azithromycin 500 Tab" and "3's"): each run of words a cell of its own. Only where the words' places
// are known and the cell stands over more than one heading.
std::vector<Cell> _splitAtWideGaps(const Cell &cell)
{
    const std::vector<Piece> words = _words(cell);
    if (cell.spans.size() != words.size() || words.size() < 2)
        return {cell};
    std::vector<double> gaps;
    for (std::size_t k = 1; k < words.size(); ++k)
        gaps.push_back(words[k].left - words[k - 1].right);
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    // A space's width: the narrowest gap, and at least a little (a run of two words has only its one gap).
    const double space = std::max(sorted.front(), 2.0);
    std::vector<Cell> cells;
    std::size_t from = 0;
    for (std::size_t k = 1; k <= words.size(); ++k) {
        if (k < words.size() && gaps[k - 1] < std::max(1.4 * space, 3.5))
            continue;
        QStringList texts;
        for (std::size_t w = from; w < k; ++w)
            texts << words[w].text;
        Cell piece{texts.join(QLatin1Char(' ')), words[from].left, words[k - 1].right, cell.down};
        for (std::size_t w = from; w < k; ++w)
            piece.spans.emplace_back(words[w].left, words[w].right);
        cells.push_back(std::move(piece));
        from = k;
    }
    return cells;
}

double _overlap(double aLeft, double aRight, double bLeft, double bRight)
{
    return std::min(aRight, bRight) - std::max(aLeft, bLeft);
}

// A row's figures: whether any of its cells holds a number written as money or a plain one.
bool _hasFigure(const Row &row)
{
    static const QRegularExpression digit(QStringLiteral("\\d"));
    for (const Cell &cell : row)
        for (const Token &t : classifyRow(Row{cell}))
            if (t.kind == Kind::amount || t.kind == Kind::longNumber || t.kind == Kind::quantity)
                return true;
    return false;
}

// A row with nothing in it but rules drawn with dashes, equals signs and the like.
namespace {

// A cell of nothing but a rule's marks and spaces ("----", "====", "| : |"); a line break may end it.
bool _isRule(QStringView text)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    return std::all_of(text.begin(), text.end(), [](QChar c) { return QStringView(u"-=_*~.+|: ").contains(c); });
}

} // namespace

bool _isBlank(const Row &row)
{
    return std::all_of(row.begin(), row.end(), [](const Cell &c) { return _isRule(c.text); });
}

// A heading row's cells: each cell, or each word of a lone cell that names several columns ("Item Qty Rate
// Amount" written with single spaces).
std::vector<HeadingCell> _headingsOf(const Row &row)
{
    static const QRegularExpression serialFirst(
        QStringLiteral("^(s\\.?\\s*no\\.?|sl\\.?\\s*no\\.?|sr\\.?\\s*no\\.?|sl\\.?|sr\\.?|#|no\\.)\\s+(?=\\S)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<HeadingCell> headings;
    for (const Cell &cell : row) {
        if (_trimmed(cell.text).isEmpty())
            continue;
        // A serial number's narrow heading run into the next one ("Sl No. Description of Goods").
        const QRegularExpressionMatch serial = serialFirst.match(cell.text);
        if (serial.hasMatch()) {
            const std::vector<Piece> words = _words(cell);
            const double split = cell.left + (cell.right - cell.left) * double(serial.capturedEnd()) /
                                                 double(std::max<qsizetype>(1, cell.text.size()));
            Cell first{_trimmed(serial.captured(1)), cell.left, split, cell.down};
            Cell rest{cell.text.mid(serial.capturedEnd()), split, cell.right, cell.down};
            const HeadingCell restHeading = headingOf(rest);
            if (restHeading.column != Column::other && restHeading.column != Column::serial) {
                headings.push_back(headingOf(first));
                headings.push_back(restHeading);
                continue;
            }
        }
        for (const Cell &part : _headingParts(cell))
            headings.push_back(headingOf(part));
    }
    if (row.size() == 1) {
        std::vector<HeadingCell> words;
        for (const Piece &w : _words(row.front()))
            words.push_back(headingOf(Cell{w.text, w.left, w.right, row.front().down}));
        const auto named = [](const std::vector<HeadingCell> &h) {
            return std::count_if(h.begin(), h.end(), [](const HeadingCell &c) { return c.column != Column::other; });
        };
        if (named(words) >= 2 && named(words) > named(headings))
            return words;
    }
    return headings;
}

// Whether a row may be an item table's heading row: it names a description. Only such rows are read heading by
// heading.
bool _mayBeHeading(const Row &row)
{
    if (row.isEmpty())
        return false;
    for (const Cell &cell : row)
        if (hasLetter(cell.text) && _hp().description.match(cell.text).hasMatch())
            return true;
    return false;
}

bool _isHeading(const std::vector<HeadingCell> &h)
{
    return _has(h, Column::description) &&
           (_has(h, Column::qty) || _has(h, Column::rate) || _has(h, Column::amount) || _has(h, Column::taxable));
}

// Whether a row next to a heading row holds the rest of its headings ("Sl" above "No.", "Net" above "Amount",
// "%" and "Amt" under "CGST"): short texts, no figure, standing under (or over) the heading's cells.
bool _continuesHeading(const Row &row, const std::vector<HeadingCell> &headings)
{
    static const QRegularExpression notHeading(QStringLiteral("[:\\d]"));
    if (_isBlank(row) || _hasFigure(row))
        return false;
    bool under = false;
    bool named = true;
    for (const Cell &cell : row) {
        const QString text = _trimmed(cell.text);
        if (text.isEmpty())
            continue;
        // A total's or a tax's words end the table, but a heading's part may name a total or a tax column
        // ("Total" over "Amount", "IGST %").
        if (text.size() > 24 || notHeading.match(text).hasMatch() ||
            (_hp().endWords.match(text).hasMatch() && !_isTaxColumn(headingOf(cell).column) &&
             headingOf(cell).column != Column::amount))
            return false;
        for (const HeadingCell &h : headings)
            if (_overlap(cell.left, cell.right, h.cell.left, h.cell.right) > 0)
                under = true;
        // A heading of its own beside the others ("Sl" over "No.").
        if (headingOf(cell).column == Column::serial)
            under = true;
        named = named && headingOf(cell).column != Column::other;
    }
    // Or headings of their own beside the others, each naming a column ("Taxable" and "GST" over "Value" and
    // "Rate %", the row's other headings written on one line between them).
    return under || named;
}

// Whether a row writes a description: words under the description's heading.
bool _describes(const std::vector<HeadingCell> &headings, const Row &row)
{
    for (const HeadingCell &h : headings)
        if (h.column == Column::description)
            for (const Cell &cell : row)
                if (_overlap(cell.left, cell.right, h.cell.left, h.cell.right) > 0 &&
                    std::any_of(cell.text.begin(), cell.text.end(), [](QChar c) { return c.isLetter(); }))
                    return true;
    return false;
}

// Joins a row of heading words into the headings it stands under; a word under none is a heading of its own.
void _joinHeadingRow(std::vector<HeadingCell> &headings, const Row &row, bool above)
{
    // A cell that runs several headings together ("IGST % IGST Amt") is read part by part.
    std::vector<Cell> parts;
    for (const Cell &cell : row)
        for (const Cell &part : _headingParts(cell))
            parts.push_back(part);
    // Tax names over the headings of their rate's and amount's columns: each of those headings named with its tax.
    std::vector<bool> taken(parts.size(), false);
    std::vector<Cell> headingCells;
    for (const HeadingCell &h : headings)
        headingCells.push_back(h.cell);
    if (above) {
        const std::vector<std::optional<std::size_t>> of = _taxGroupsOver(parts, headingCells);
        for (std::size_t i = 0; i < of.size(); ++i)
            if (of[i]) {
                taken[*of[i]] = true;
                const Cell &h = headingCells[i];
                headings[i] = headingOf(Cell{parts[*of[i]].text + QLatin1Char(' ') + h.text, h.left, h.right, h.down});
            }
    } else {
        const std::vector<std::optional<std::size_t>> of = _taxGroupsOver(headingCells, parts);
        std::set<std::size_t> groups;
        for (std::size_t k = 0; k < of.size(); ++k)
            if (of[k]) {
                taken[k] = true;
                groups.insert(*of[k]);
                const Cell &part = parts[k];
                headings.push_back(headingOf(Cell{headingCells[*of[k]].text + QLatin1Char(' ') + part.text, part.left,
                                                  part.right, headingCells[*of[k]].down}));
            }
        for (auto it = groups.rbegin(); it != groups.rend(); ++it)
            headings.erase(headings.begin() + std::ptrdiff_t(*it));
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Cell &cell = parts[k];
        if (taken[k] || _trimmed(cell.text).isEmpty())
            continue;
        HeadingCell *best = nullptr;
        double bestOverlap = 0;
        for (HeadingCell &h : headings) {
            const double o = _overlap(cell.left, cell.right, h.cell.left, h.cell.right);
            if (o > bestOverlap) {
                bestOverlap = o;
                best = &h;
            }
        }
        if (!best) {
            headings.push_back(headingOf(cell));
            continue;
        }
        const QString joined =
            above ? cell.text + QLatin1Char(' ') + best->cell.text : best->cell.text + QLatin1Char(' ') + cell.text;
        Cell merged{joined, std::min(best->cell.left, cell.left), std::max(best->cell.right, cell.right),
                    best->cell.down};
        *best = headingOf(merged);
    }
    std::sort(headings.begin(), headings.end(),
              [](const HeadingCell &a, const HeadingCell &b) { return a.cell.left < b.cell.left; });
}

// The amount columns by where they stand: before a discount and a taxable value, the gross; after the tax
// columns, the total after tax; otherwise the line's amount.
void _placeAmounts(std::vector<HeadingCell> &headings)
{
    double taxableLeft = -1;
    double lastTax = -1; // the last column of tax amounts: a rate's column alone leaves the amount before tax
    for (const HeadingCell &h : headings) {
        if (h.column == Column::taxable && taxableLeft < 0)
            taxableLeft = h.cell.left;
        if (h.column == Column::taxAmount || h.column == Column::cgstAmount || h.column == Column::sgstAmount ||
            h.column == Column::igstAmount || h.column == Column::cessAmount)
            lastTax = h.cell.left;
    }
    bool amountTaken = taxableLeft >= 0;
    for (HeadingCell &h : headings) {
        if (h.column != Column::amount)
            continue;
        if (taxableLeft >= 0 && h.cell.left < taxableLeft)
            h.column = Column::gross;
        else if (lastTax >= 0 && h.cell.left > lastTax)
            h.column = Column::total;
        else if (amountTaken)
            h.column = Column::other;
        else
            amountTaken = true;
    }
}

std::optional<QString> _figureJoined(const QString &upper, const QString &lower, bool wrapped)
{
    static const QRegularExpression piece(QStringLiteral("^[\\d.,%/+\\-]+$"));
    // Each figure of the joined text ("200+20", "05/27"): digits, grouped before one point, a "%" at its end.
    static const QRegularExpression figure(QStringLiteral("^-?\\d[\\d,]*(?:\\.\\d*)?%?$"));
    static const QRegularExpression between(QStringLiteral("[+/]"));
    const QString u = _trimmed(upper);
    const QString l = _trimmed(lower);
    if (u.isEmpty() || l.isEmpty() || !piece.match(u).hasMatch() || !piece.match(l).hasMatch() || u.endsWith(u'%'))
        return std::nullopt;
    const bool broken = QStringLiteral(".,%/+").contains(l.front()) || QStringLiteral(".,/+-").contains(u.back());
    if (!broken && !wrapped)
        return std::nullopt;
    const QString joined = u + l;
    for (const QString &part : joined.split(between))
        if (!part.isEmpty() && !figure.match(part).hasMatch())
            return std::nullopt;
    return joined;
}

QString _joinedStack(const QStringList &pieces)
{
    if (pieces.isEmpty())
        return QString();
    QString figure = _trimmed(pieces.front());
    for (qsizetype k = 1; k < pieces.size() && !figure.isEmpty(); ++k) {
        const std::optional<QString> joined = _figureJoined(figure, pieces[k], true);
        figure = joined.value_or(QString());
    }
    if (!figure.isEmpty())
        return figure;
    if (pieces.size() > 6)
        return _trimmed(pieces.join(QLatin1Char(' ')));
    // Each way of writing a space or none between the pieces: the one that names a column, then the one whose
    // joins agree with the letters' case (a small letter after a letter goes on a broken word, a capital after a
    // small letter begins a word), then the one with the most spaces (words as they were written).
    const int joins = int(pieces.size()) - 1;
    QString best;
    std::tuple<bool, int, int> bestScore{false, -1, -1};
    for (int spaces = 0; spaces < (1 << joins); ++spaces) {
        QString text = _trimmed(pieces.front());
        int agree = 0;
        int count = 0;
        for (int k = 0; k < joins; ++k) {
            const QString before = _trimmed(pieces[k]);
            const QString after = _trimmed(pieces[k + 1]);
            const bool space = (spaces >> k) & 1;
            if (!before.isEmpty() && !after.isEmpty()) {
                const bool brokenWord = before.back().isLetter() && after.front().isLower();
                const bool newWord = before.back().isLower() && after.front().isUpper();
                agree += (brokenWord && !space) || (newWord && space) ? 1 : 0;
            }
            count += space ? 1 : 0;
            text += (space ? QStringLiteral(" ") : QString()) + after;
        }
        const std::tuple<bool, int, int> score{headingOf(Cell{text, 0, 1, 0}).column != Column::other, agree, count};
        if (score > bestScore) {
            bestScore = score;
            best = text;
        }
    }
    return best;
}

std::optional<Row> _stackedRow(const QList<Row> &rows, const std::vector<qsizetype> &band, double down, int *joined)
{
    struct Placed
    {
        const Cell *cell;
        std::size_t row; // its row's place in the band
    };
    std::vector<Placed> cells;
    for (std::size_t b = 0; b < band.size(); ++b)
        for (const Cell &cell : rows[band[b]])
            if (!_trimmed(cell.text).isEmpty())
                cells.push_back({&cell, b});
    // The cells standing over one another, in groups.
    std::vector<std::size_t> group(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k)
        group[k] = k;
    const std::function<std::size_t(std::size_t)> root = [&](std::size_t k) {
        return group[k] == k ? k : group[k] = root(group[k]);
    };
    for (std::size_t a = 0; a < cells.size(); ++a)
        for (std::size_t b = a + 1; b < cells.size(); ++b)
            if (_overlap(cells[a].cell->left, cells[a].cell->right, cells[b].cell->left, cells[b].cell->right) > 0)
                group[root(a)] = root(b);
    std::map<std::size_t, std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < cells.size(); ++k)
        groups[root(k)].push_back(k);
    Row out;
    for (auto &[key, members] : groups) {
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return cells[a].row < cells[b].row; });
        QStringList pieces;
        double left = HUGE_VAL;
        double right = -HUGE_VAL;
        for (std::size_t m = 0; m < members.size(); ++m) {
            if (m > 0 && cells[members[m]].row == cells[members[m - 1]].row)
                return std::nullopt;
            pieces << cells[members[m]].cell->text;
            left = std::min(left, cells[members[m]].cell->left);
            right = std::max(right, cells[members[m]].cell->right);
        }
        out.push_back(Cell{_joinedStack(pieces), left, right, down});
        if (joined && pieces.size() > 1)
            ++*joined;
    }
    std::sort(out.begin(), out.end(), [](const Cell &a, const Cell &b) { return a.left < b.left; });
    return out;
}

} // namespace billread::itemtable
