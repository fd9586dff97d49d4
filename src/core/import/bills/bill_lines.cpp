#include "core/import/bills/bill_lines.h"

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

// The item lines of a bill, read by the item table's columns. The heading row is found first (a description
// column and a quantity, rate or amount column); headings written over two or three rows are joined; then each
// row under it is read cell by cell into the columns its cells stand in, until a total's row or two rows that
// are no item. A table that runs on to another page under the same heading is read on there.

namespace billread {

namespace {

// Lines of one table row written half a line from each other (a cell's text centred beside a cell of two lines)
// stand closer than this; the lines of a paragraph, and rows of a table, stand further apart.
constexpr double kSameRowLine = 0.6 * kRowStep;

QRegularExpression _headingRe(const char *source)
{
    QRegularExpression re(QString::fromUtf8(source), QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

// The headings, tried in this order on a heading's text (lower-cased, its spaces single).
struct HeadingPatterns
{
    QRegularExpression serial =
        _headingRe("^(?:s\\.?\\s*no\\.?|sl\\.?(?:\\s*no\\.?)?|sr\\.?(?:\\s*no\\.?)?|#|no\\.?|sno\\.?|"
                   "s\\.\\s*n\\.?|item\\s*no\\.?|kr\\.?|line)$");
    QRegularExpression code =
        _headingRe("\\b(?:item\\s*code|product\\s*code|code|part\\s*no\\.?|part\\s*number|sku|batch|"
                   "exp(?:iry)?\\.?|mfg|mfr|mkt|pack(?:ing)?|l\\.?\\s*r\\.?\\s*(?:no|date)\\.?|awb(?:\\s*no)?|"
                   "vehicle(?:\\s*no)?|date|period|from|to|purity|size|model|barcode|tax\\s*type)\\b|"
                   "^(?:exp|pack)\\.?$");
    QRegularExpression hsn = _headingRe("\\b(?:hsn|sac)\\b");
    QRegularExpression description =
        _headingRe("\\b(?:item|particular|descr|product|goods|service|work|quality|article|commodity|vivran)");
    QRegularExpression free = _headingRe("^(?:free|fr\\.?\\s*qty|free\\s*qty|sch\\.?\\s*qty|bonus)\\b");
    QRegularExpression mrp = _headingRe("\\bm\\.?\\s*r\\.?\\s*p\\b");
    QRegularExpression discount =
        _headingRe("\\b(?:disc|discount|sch\\.?\\s*(?:disc|amt|amount)|scheme|rebate|less)(?:\\b|%)|\\bsch\\.?\\s*%|"
                   "^c\\.?\\s*d\\.?\\s*(?:%|$)");
    QRegularExpression cess = _headingRe("\\bcess\\b");
    QRegularExpression cgst = _headingRe("\\b(?:cgst|central\\s*tax)\\b");
    QRegularExpression sgst = _headingRe("\\b(?:sgst|utgst|state\\s*tax|ut\\s*tax)\\b");
    QRegularExpression igst = _headingRe("\\b(?:igst|integrated\\s*tax)\\b");
    QRegularExpression rateWord = _headingRe("%|\\brate\\b|\\bpercent");
    QRegularExpression gst =
        _headingRe("(?:gst|tax|vat)\\s*(?:%|rate|percent)|^%$|^gst$|rate\\s*of\\s*(?:tax|gst)|c\\s*\\+\\s*s");
    QRegularExpression taxAmount = _headingRe("\\b(?:gst|tax)\\s*(?:amt|amount|value)\\b|^tax$");
    QRegularExpression taxable = _headingRe("\\btaxable\\b|\\bassessable\\b");
    QRegularExpression rate = _headingRe("\\b(?:rate|price|ptr|pts|dar|unit\\s*cost)\\b");
    QRegularExpression unit = _headingRe("^(?:uom|u\\.o\\.m\\.?|unit|units|uqc|per)$");
    QRegularExpression qty =
        _headingRe("\\b(?:qty|quantity|nos|pcs|pieces|weight|wt|no\\.?\\s*of|cases|boxes|bags|mtrs?|"
                   "meters?|metres?|sq\\.?\\s*ft|sqft|kgs|ltrs|hours|hrs|matra)\\b");
    QRegularExpression amountish = _headingRe("\\b(?:amount|amt|value|total|net|rashi|freight)\\b");
    QRegularExpression percent = _headingRe("%|\\bpercent\\b");
    // A unit a heading names, in brackets or as the heading itself.
    QRegularExpression unitWord =
        _headingRe("^(?:nos?|pcs?|pieces?|kgs?|gms?|grams?|ltrs?|litres?|liters?|mtrs?|meters?|metres?|mt|mts|tons?|"
                   "tonnes?|qtls?|box(?:es)?|bags?|sets?|pairs?|dozens?|doz|rolls?|bottles?|packs?|pkts?|cans?|cases?|"
                   "sq\\.?\\s*ft|sqft|sq\\.?\\s*m|sqm|rmt|cum|hrs?|hours?|days?|months?|points?|coils?|reams?|tins?)$");
    QRegularExpression bracket = _headingRe("\\(([^)]*)\\)");
    // A row whose first words end the items: a total's, a tax's, the amount in words, the bank's.
    QRegularExpression endWords = _headingRe(
        "^(?:grand\\s*)?total\\b|^sub\\s*-?\\s*total|^taxable|^(?:output\\s+|add\\s*:?\\s*|less\\s*:?\\s*)?"
        "(?:cgst|sgst|igst|utgst)\\b|^cess\\b|^round|^less\\b|^add\\s*:|^amount\\s*(?:in\\s*words|chargeable)|"
        "^rupees\\b|^net\\s*(?:amount|payable|total)|^tax\\s*amount|^items?\\s*:|^e\\.?\\s*&\\s*o|"
        "^continued\\b|^total\\s*qty|^gst\\s*summary|^bank\\b|^declaration\\b|^terms\\b|"
        "^gross\\s*(?:amount|amt|total|value)\\b");
    // A cell that names a figure of the bill's totals, wherever it stands on a row: the totals block has begun.
    QRegularExpression totalsPhrase = _headingRe(
        "\\b(?:taxable\\s*(?:value|amount|amt)|sub\\s*-?\\s*total|grand\\s*total|total\\s*(?:amount|value|tax)|"
        "net\\s*(?:amount|payable)|amount\\s*payable|round(?:ed)?\\s*off|in\\s*words|invoice\\s*(?:total|value)|"
        "gross\\s*(?:amount|amt|value|total)|bill\\s*(?:amount|value)|(?:cgst|sgst|utgst|igst)\\s*payable)\\b|"
        "\\btaxable\\s*(?:value|amount|amt)?\\s*[:\\-]?\\s*(?:rs\\.?|\\x{20B9})?\\s*\\d");
    QRegularExpression inlineQtyRate = _headingRe("^(\\d[\\d,]*(?:\\.\\d+)?)\\s*([a-z]{1,6}\\.?)?\\s*[x\\x{00D7}*@]\\s*"
                                                  "(?:\\x{20B9}|rs\\.?|inr)?\\s*(\\d[\\d,]*(?:\\.\\d+)?)$");
    QRegularExpression leadingNumber = _headingRe("^\\s*(-?\\d[\\d,]*(?:\\.\\d+)?)\\s*([a-z][a-z .]{0,11})?$");
    QRegularExpression serialPrefix = _headingRe("^\\s*\\d{1,3}[.)]\\s+");
    QRegularExpression gstPercent = _headingRe("(\\d{1,2}(?:\\.\\d+)?)\\s*%");
    QRegularExpression gap = _headingRe("\\s+");
};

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
    if (p.code.match(text).hasMatch() && QRegularExpression(QStringLiteral("\\b(?:code|no)\\b")).match(text).hasMatch())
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

// A row's cells with the spans of their words: a cell of several words standing over several columns is read
// word by word.
struct Piece
{
    QString text;
    double left = 0;
    double right = 0;
};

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
bool _isBlank(const Row &row)
{
    static const QRegularExpression rule(QStringLiteral("^[\\-=_*~.+|: ]*$"));
    return std::all_of(row.begin(), row.end(), [](const Cell &c) { return rule.match(c.text).hasMatch(); });
}

// A heading cell that holds the headings of several narrow columns run together ("Rate GST%", "Rate Disc %",
// "Taxable Value GST %"): split before each word that begins a heading of its own, unless it finishes the one
// before it ("Unit Price", "Tax Rate", "Taxable Value", "Net Amount", "Total Tax", "Disc %"). Each part stands
// over its share of the cell.
std::vector<Cell> _headingParts(const Cell &cell)
{
    static const QRegularExpression begins(QStringLiteral(
        "^(?:qty|quantity|rate|price|mrp|disc|discount|gst%?|cgst|sgst|igst|utgst|cess|tax|taxable|amount|amt|"
        "total|value|hsn|sac|hsn/sac|unit|uom|per|free|batch|exp|expiry|pack|ptr|net|sch|mfg|mfr|mkt)%?$"));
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
        {QStringLiteral("free"), {"qty", "quantity"}},
        {QStringLiteral("mrp"), {"rate", "value"}},
        {QStringLiteral("rate"), {"%"}},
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
        if (_hp().description.match(cell.text).hasMatch())
            return true;
    return false;
}

bool _has(const std::vector<HeadingCell> &headings, Column column)
{
    return std::any_of(headings.begin(), headings.end(), [&](const HeadingCell &h) { return h.column == column; });
}

bool _isHeading(const std::vector<HeadingCell> &h)
{
    return _has(h, Column::description) &&
           (_has(h, Column::qty) || _has(h, Column::rate) || _has(h, Column::amount) || _has(h, Column::taxable));
}

bool _isTaxColumn(Column c)
{
    return c == Column::cgstRate || c == Column::sgstRate || c == Column::igstRate || c == Column::cessRate ||
           c == Column::cgstAmount || c == Column::sgstAmount || c == Column::igstAmount || c == Column::cessAmount;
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

const HeadingCell *_headingAt(const std::vector<HeadingCell> &headings, std::size_t index)
{
    return index < headings.size() ? &headings[index] : nullptr;
}

// The column a text stands in: the one it begins under; failing that the nearest text column to its left (a
// description running on past its heading), else the nearest column.
std::optional<std::size_t> _textColumn(const std::vector<HeadingCell> &headings, const Piece &piece)
{
    // Mostly under one heading (a short text set a little left of its heading): that one. Or under one and no
    // other (a cell's text set left in a wide column, its heading centred).
    std::vector<std::size_t> under;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const double o = _overlap(piece.left, piece.right, headings[i].cell.left, headings[i].cell.right);
        if (o > 0.5 * (piece.right - piece.left))
            return i;
        if (o > 0)
            under.push_back(i);
    }
    if (under.size() == 1)
        return under.front();
    const double begin = piece.left + std::min(piece.right - piece.left, 1.0);
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (_overlap(piece.left, begin, headings[i].cell.left, headings[i].cell.right) > 0)
            return i;
    std::optional<std::size_t> left;
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i].cell.left <= piece.left && _isTextColumn(headings[i].column) &&
            headings[i].column != Column::serial && (!left || headings[i].cell.left > headings[*left].cell.left))
            left = i;
    if (left)
        return left;
    // Else the nearest column; a word is never a serial number.
    const bool word = std::any_of(piece.text.begin(), piece.text.end(), [](QChar c) { return c.isLetter(); });
    std::optional<std::size_t> best;
    double nearest = 0;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (word && headings[i].column == Column::serial)
            continue;
        const double distance = std::max(headings[i].cell.left - piece.right, piece.left - headings[i].cell.right);
        if (!best || distance < nearest) {
            nearest = distance;
            best = i;
        }
    }
    return best;
}

bool _looksLikeFigure(const QString &text)
{
    static const QRegularExpression figure(
        QStringLiteral("^[\\s(\\-]*(?:\\x{20B9}|rs\\.?|inr)?\\s*\\d[\\d,]*(?:\\.\\d+)?\\s*%?[\\s)]*$"),
        QRegularExpression::CaseInsensitiveOption);
    return figure.match(text).hasMatch();
}

// Places a row's figures under the figure columns, in their order across the page: each figure in its own
// column, the figures left to right as the columns are, the placing whose figures stand most under their
// columns (a figure set a little off its heading still goes to its own column, not the next one's).
std::vector<std::optional<std::size_t>> _placeFigures(const std::vector<HeadingCell> &headings,
                                                      const std::vector<Piece> &figures)
{
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i].column != Column::description && headings[i].column != Column::unit)
            columns.push_back(i);
    const std::size_t n = figures.size();
    const std::size_t m = columns.size();
    const auto score = [&](std::size_t f, std::size_t c) {
        const Cell &h = headings[columns[c]].cell;
        const double o = _overlap(figures[f].left, figures[f].right, h.left, h.right);
        return o > 0 ? o : o - 1.0;
    };
    constexpr double kDropped = -1e6;
    // best[i][j]: the best placing of the first i figures in the first j columns.
    std::vector<std::vector<double>> best(n + 1, std::vector<double>(m + 1, 0.0));
    for (std::size_t i = 1; i <= n; ++i)
        best[i][0] = best[i - 1][0] + kDropped;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            best[i][j] =
                std::max({best[i][j - 1], best[i - 1][j - 1] + score(i - 1, j - 1), best[i - 1][j] + kDropped});
    std::vector<std::optional<std::size_t>> placed(n);
    std::size_t i = n;
    std::size_t j = m;
    while (i > 0) {
        if (j > 0 && best[i][j] == best[i][j - 1]) {
            --j;
        } else if (j > 0 && best[i][j] == best[i - 1][j - 1] + score(i - 1, j - 1)) {
            placed[i - 1] = columns[j - 1];
            --i;
            --j;
        } else {
            --i; // left out: more figures than columns
        }
    }
    return placed;
}

// The serial column of a table, if it has one.
std::optional<std::size_t> _serialColumn(const std::vector<HeadingCell> &headings)
{
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i].column == Column::serial)
            return i;
    return std::nullopt;
}

// Where a description column ends: where the heading right of it begins.
double _descriptionEnd(const std::vector<HeadingCell> &headings, std::size_t description)
{
    double end = HUGE_VAL;
    for (const HeadingCell &h : headings)
        if (h.cell.left >= headings[description].cell.right - 0.01 && h.cell.left < end)
            end = h.cell.left;
    return end;
}

// Whether a cell's words open with a description (after a serial number of the table's serial column): its
// first word of text begins before the description column ends. Gives the description column, and in `from` the
// first word of the description.
std::optional<std::size_t> _descriptionRun(const std::vector<HeadingCell> &headings, const Cell &cell,
                                           const std::vector<Piece> &words, std::size_t &from)
{
    static const QRegularExpression serial(QStringLiteral("^\\d{1,3}[.)]?$"));
    std::optional<std::size_t> description;
    for (std::size_t i = 0; i < headings.size() && !description; ++i)
        if (headings[i].column == Column::description)
            description = i;
    if (!description || words.size() < 2)
        return std::nullopt;
    from = 0;
    if (_serialColumn(headings) && serial.match(words[0].text).hasMatch())
        from = 1;
    // Figures of the columns before the description run into it ("0 Amul Butter 500 g" under Free and Item):
    // each under a figure column's heading.
    const auto underFigureColumn = [&](const Piece &w) {
        return _looksLikeFigure(w.text) && std::any_of(headings.begin(), headings.end(), [&](const HeadingCell &h) {
                   return !_isTextColumn(h.column) && h.cell.right <= headings[*description].cell.left &&
                          _overlap(w.left, w.right, h.cell.left, h.cell.right) > 0;
               });
    };
    while (from + 1 < words.size() && underFigureColumn(words[from]))
        ++from;
    const Piece &first = words[from];
    if (_looksLikeFigure(first.text) || !first.text.front().isLetter() ||
        first.left >= _descriptionEnd(headings, *description) || cell.left >= headings[*description].cell.right)
        return std::nullopt;
    return description;
}

// A row's texts by column. A sheet's cells stand in their columns. Elsewhere a text goes to the column it begins
// under (a description may run on past its heading), and the figures (a quantity with its unit among them) are
// placed under the figure columns in their order; a cell that holds figures and words standing over several
// columns ("1 Cotton Yarn") is read word by word.
std::map<std::size_t, QString> _byColumn(const std::vector<HeadingCell> &headings, const Row &row, bool sheets)
{
    std::map<std::size_t, QString> texts;
    const auto add = [&](std::size_t column, const QString &text) {
        QString &into = texts[column];
        into = into.isEmpty() ? text : into + QLatin1Char(' ') + text;
    };
    if (sheets) {
        for (const Cell &cell : row) {
            const QString text = _trimmed(cell.text);
            if (text.isEmpty())
                continue;
            for (std::size_t i = 0; i < headings.size(); ++i)
                if (headings[i].cell.left <= cell.left && cell.left < headings[i].cell.right + 0.01) {
                    add(i, text);
                    break;
                }
        }
        return texts;
    }
    std::vector<Piece> figures;
    const auto isQuantity = [](const QString &text) {
        const QRegularExpressionMatch q = _hp().leadingNumber.match(text);
        return q.hasMatch() && _hp().unitWord.match(_trimmed(q.captured(2))).hasMatch();
    };
    const auto overUnit = [&](const Cell &cell) {
        return std::any_of(headings.begin(), headings.end(), [&](const HeadingCell &h) {
            return h.column == Column::unit && _overlap(cell.left, cell.right, h.cell.left, h.cell.right) > 0;
        });
    };
    Row cells;
    for (const Cell &cell : row) {
        const auto spanned = std::count_if(headings.begin(), headings.end(), [&](const HeadingCell &h) {
            return _overlap(cell.left, cell.right, h.cell.left, h.cell.right) > 0;
        });
        if (spanned > 1)
            for (Cell &piece : _splitAtWideGaps(cell))
                cells.push_back(std::move(piece));
        else
            cells.push_back(cell);
    }
    for (const Cell &cell : cells) {
        const QString text = _trimmed(cell.text);
        if (text.isEmpty())
            continue;
        const Piece whole{text, cell.left, cell.right};
        const std::vector<Piece> words = _words(cell);
        const auto over = std::count_if(headings.begin(), headings.end(), [&](const HeadingCell &h) {
            return _overlap(cell.left, cell.right, h.cell.left, h.cell.right) > 0;
        });
        // A figure and the unit in the column after it ("62.50 Kg" under Rate and per): the figure among the
        // figures, the unit in its column.
        if (isQuantity(text) && !_looksLikeFigure(text) && over > 1 && words.size() == 2 && overUnit(cell) &&
            !_hp().unitWord.match(words[0].text).hasMatch()) {
            figures.push_back(words[0]);
            if (const auto column = _textColumn(headings, words[1]))
                add(*column, words[1].text);
            continue;
        }
        if (_looksLikeFigure(text) || isQuantity(text)) {
            figures.push_back(whole);
            continue;
        }
        const bool anyFigure =
            std::any_of(words.begin(), words.end(), [](const Piece &w) { return _looksLikeFigure(w.text); });
        // Figures of neighbouring columns run into one cell ("415.80 9%"): each placed with the row's others.
        if (words.size() > 1 &&
            std::all_of(words.begin(), words.end(), [](const Piece &w) { return _looksLikeFigure(w.text); })) {
            figures.insert(figures.end(), words.begin(), words.end());
            continue;
        }
        if (over <= 1 || !anyFigure || _hp().inlineQtyRate.match(text).hasMatch()) {
            // A text, a description's digits included, stands where it begins.
            if (const auto column = _textColumn(headings, whole))
                add(*column, text);
            continue;
        }
        // A cell over several headings, with figures in it. A description run into its neighbours ("1 GI Pipe 1
        // inch", "2 Ball Valve 1 inch 8481 10"): its serial number to the serial column, and its words, numbers
        // among them, to the description up to where the next column's heading begins.
        std::size_t from = 0;
        if (const std::optional<std::size_t> d = _descriptionRun(headings, cell, words, from)) {
            for (std::size_t w = 0; w < from; ++w) {
                static const QRegularExpression serialNumber(QStringLiteral("^\\d{1,3}[.)]?$"));
                if (w == 0 && _serialColumn(headings) && serialNumber.match(words[0].text).hasMatch())
                    add(*_serialColumn(headings), words[0].text);
                else
                    figures.push_back(words[w]);
            }
            const double end = _descriptionEnd(headings, *d);
            std::size_t k = from;
            while (k < words.size() && words[k].left < end)
                ++k;
            // A figure ending the run that reaches into the next column is that column's ("… leaf, 0902").
            while (k > from + 1 && _looksLikeFigure(words[k - 1].text) && words[k - 1].right > end)
                --k;
            QStringList run;
            for (std::size_t w = from; w < k; ++w)
                run << words[w].text;
            add(*d, run.join(QLatin1Char(' ')));
            for (; k < words.size(); ++k) {
                if (_looksLikeFigure(words[k].text)) {
                    Piece figure = words[k];
                    if (k + 1 < words.size() && _hp().unitWord.match(words[k + 1].text).hasMatch()) {
                        figure.text += QLatin1Char(' ') + words[k + 1].text;
                        figure.right = words[k + 1].right;
                        ++k;
                    }
                    figures.push_back(figure);
                } else if (const auto column = _textColumn(headings, words[k])) {
                    add(*column, words[k].text);
                }
            }
            continue;
        }
        // Otherwise its words to the headings they stand under, its figures (and a unit after a quantity) placed
        // with the row's others.
        std::optional<std::size_t> current;
        QString run;
        for (std::size_t k = 0; k < words.size(); ++k) {
            const Piece &w = words[k];
            if (_looksLikeFigure(w.text)) {
                Piece figure = w;
                if (k + 1 < words.size() && _hp().unitWord.match(words[k + 1].text).hasMatch()) {
                    figure.text += QLatin1Char(' ') + words[k + 1].text;
                    figure.right = words[k + 1].right;
                    ++k;
                }
                figures.push_back(figure);
                continue;
            }
            std::optional<std::size_t> column;
            double bestOverlap = 0;
            for (std::size_t i = 0; i < headings.size(); ++i) {
                const double o = _overlap(w.left, w.right, headings[i].cell.left, headings[i].cell.right);
                if (o > bestOverlap) {
                    bestOverlap = o;
                    column = i;
                }
            }
            if (!column)
                column = _textColumn(headings, w);
            if (current && column == current) {
                run += QLatin1Char(' ') + w.text;
                continue;
            }
            if (current)
                add(*current, run);
            current = column;
            run = w.text;
        }
        if (current)
            add(*current, run);
    }
    std::sort(figures.begin(), figures.end(), [](const Piece &a, const Piece &b) { return a.left < b.left; });
    const std::vector<std::optional<std::size_t>> placed = _placeFigures(headings, figures);
    for (std::size_t k = 0; k < figures.size(); ++k)
        if (placed[k])
            add(*placed[k], figures[k].text);
    return texts;
}

std::optional<double> _amountIn(const QString &text)
{
    const QString trimmed = _trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<double> v = parseAmount(trimmed))
        return v;
    return amountValue(trimmed);
}

// A GST rate as a cell writes it: "18%", "18", "18.00", "0.18" (a sheet's percentage cell), "9+9+0+0".
std::optional<double> _rateIn(const QString &text)
{
    QString t = _trimmed(text);
    t.remove(QLatin1Char('%'));
    if (t.contains(QLatin1Char('+'))) {
        double sum = 0;
        for (const QString &part : t.split(QLatin1Char('+'))) {
            const std::optional<double> v = parseAmount(_trimmed(part));
            if (!v)
                return std::nullopt;
            sum += *v;
        }
        return sum;
    }
    std::optional<double> v = parseAmount(t);
    if (v && *v > 0 && *v < 1)
        *v *= 100;
    if (v && (*v < 0 || *v > 100))
        return std::nullopt;
    return v;
}

// A quantity and the unit written after it: "12 Nos", "2.500 MT", "20".
struct Quantity
{
    double value = 0;
    QString unit;
};

std::optional<Quantity> _quantityIn(const QString &text)
{
    const QRegularExpressionMatch m = _hp().leadingNumber.match(_trimmed(text));
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<double> v = _amountIn(m.captured(1));
    if (!v)
        return std::nullopt;
    return Quantity{*v, _trimmed(m.captured(2))};
}

double _paiseRound(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Whether two amounts agree within the rounding of a printed line.
bool _agree(double a, double b)
{
    return std::abs(a - b) <= 0.05 + 0.0005 * std::abs(b);
}

// Why an item row is left out: its amount or rate, as written, past the limit, or what its quantity times its
// rate comes to; none when it is within.
std::optional<QString> _lineProblem(const CapturedLine &line, const QStringList &written)
{
    const auto problem = [&](const QString &tooLarge) {
        return QStringLiteral("Left out — Item row \"") + line.description + QStringLiteral("\": ") + tooLarge;
    };
    for (const QString &w : written) {
        const std::optional<double> v = _amountIn(w);
        if (v && !isImportableAmount(*v))
            return problem(amountTooLargeText(_trimmed(w)));
    }
    for (const double figure : {line.rate, line.qty * line.rate}) {
        if (!std::isfinite(figure) || !isImportableAmount(figure))
            return problem(amountTooLargeText(figure));
    }
    return std::nullopt;
}

// One item row read.
struct RowRead
{
    std::optional<CapturedLine> line;
    std::optional<double> amount; // before tax
    bool checked = false;
    std::optional<QString> problem;
    bool onlyText = false; // the row has text and no figure (a description running on, or a description alone)
    QString description;
    bool gstWhole = false; // the GST rate is the line's whole rate, from a column of the whole rate
    bool gstRead = false;  // the line writes its GST rate (a rate column, its tax parts' rates or amounts)
};

// Reads a row's texts by column into a line.
RowRead _readRow(const std::vector<HeadingCell> &headings, const std::map<std::size_t, QString> &texts,
                 const QString &pendingDescription)
{
    RowRead out;
    QStringList description;
    std::vector<std::pair<const HeadingCell *, QString>> cells;
    for (const auto &[index, text] : texts) {
        const HeadingCell *h = _headingAt(headings, index);
        if (!h)
            continue;
        if (h->column == Column::description)
            description << text;
        cells.emplace_back(h, text);
    }
    QString desc = _trimmed(description.join(QLatin1Char(' ')));
    // A serial number run into the description ("1 Cotton Towel", its column's cell empty).
    const bool serialColumn =
        std::any_of(headings.begin(), headings.end(), [](const HeadingCell &h) { return h.column == Column::serial; });
    const bool serialGiven = std::any_of(texts.begin(), texts.end(), [&](const auto &entry) {
        return entry.first < headings.size() && headings[entry.first].column == Column::serial;
    });
    static const QRegularExpression runInSerial(QStringLiteral("^\\d{1,3}[.)]?\\s+(?=\\S)"));
    if (serialColumn && !serialGiven)
        desc.remove(runInSerial);
    std::optional<double> qty;
    QString unit;
    std::optional<double> rate;
    bool rateWithTax = false; // the rate's heading says it includes the tax
    // An item written over two lines: "2 x 450.00" under the description's heading.
    if (const QRegularExpressionMatch m = _hp().inlineQtyRate.match(desc); m.hasMatch()) {
        qty = _amountIn(m.captured(1));
        unit = m.captured(2);
        rate = _amountIn(m.captured(3));
        desc = pendingDescription;
    }
    std::vector<std::pair<double, QString>> qtys; // each quantity column's figure, with its unit (its heading's)
    std::optional<double> discountPercent;
    std::optional<double> discountAmount;
    double percentsAdded = 0; // the discount columns' percentages added up, and how many there are
    int percents = 0;
    std::optional<double> gst;
    double gstParts = 0;
    bool hasParts = false;
    std::optional<double> taxAmounts; // the line's tax written as amounts
    std::optional<double> taxable;
    std::optional<double> amount;
    std::optional<double> total;
    std::optional<double> gross;
    QStringList written;
    bool figures = false;
    static const QRegularExpression partName(QStringLiteral("^(?:cgst|sgst|utgst|igst)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const bool partNamed = std::any_of(cells.begin(), cells.end(), [](const auto &cell) {
        return cell.first->column != Column::description && partName.match(_trimmed(cell.second)).hasMatch();
    });
    for (const auto &[h, text] : cells) {
        switch (h->column) {
        case Column::qty:
            if (const std::optional<Quantity> q = _quantityIn(text)) {
                qtys.emplace_back(q->value, q->unit.isEmpty() ? h->unit : q->unit);
                figures = true;
            }
            break;
        case Column::unit:
            if (!_looksLikeFigure(text))
                unit = text;
            break;
        case Column::rate:
            if (!rate)
                if ((rate = _amountIn(text))) {
                    written << text;
                    figures = true;
                    rateWithTax = h->withTax;
                }
            break;
        case Column::discount:
            // Percentages of several columns (a scheme's, then a discount's) are taken off one after the other.
            if (h->percent || text.contains(QLatin1Char('%'))) {
                if (const std::optional<double> p = _rateIn(text)) {
                    discountPercent = 100 - (100 - discountPercent.value_or(0)) * (100 - *p) / 100;
                    percentsAdded += *p;
                    ++percents;
                }
            } else {
                discountAmount = _amountIn(text);
            }
            break;
        case Column::gst:
            // A rate beside the name of its tax part ("9%  CGST") is that part's rate.
            if (partNamed) {
                if (const std::optional<double> r = _rateIn(text)) {
                    gstParts += *r;
                    hasParts = true;
                    figures = true;
                }
            } else if ((gst = _rateIn(text))) {
                figures = true;
            }
            break;
        case Column::cgstRate:
        case Column::sgstRate:
        case Column::igstRate:
            if (const std::optional<double> r = _rateIn(text)) {
                gstParts += *r;
                hasParts = true;
            }
            break;
        case Column::cgstAmount:
        case Column::sgstAmount:
        case Column::igstAmount:
            // A tax column that names neither its rate nor its amount: a percentage is its rate.
            if (text.contains(QLatin1Char('%'))) {
                if (const std::optional<double> r = _rateIn(text)) {
                    gstParts += *r;
                    hasParts = true;
                }
            } else if (const std::optional<double> a = _amountIn(text)) {
                taxAmounts = taxAmounts.value_or(0) + *a;
            }
            break;
        case Column::taxAmount:
            if (const std::optional<double> a = _amountIn(text))
                taxAmounts = taxAmounts.value_or(0) + *a;
            break;
        case Column::taxable:
            if ((taxable = _amountIn(text))) {
                written << text;
                figures = true;
            }
            break;
        case Column::amount:
            if ((amount = _amountIn(text))) {
                written << text;
                figures = true;
            }
            break;
        case Column::total:
            if ((total = _amountIn(text)))
                figures = true;
            break;
        case Column::gross:
            gross = _amountIn(text);
            break;
        default:
            break;
        }
    }
    out.gstWhole = gst.has_value();
    if (!gst && hasParts)
        gst = gstParts;
    out.description = desc;
    if (!figures && !qty) {
        out.onlyText = !desc.isEmpty() || !cells.empty();
        return out;
    }
    // An item whose name stands on its own line above its figures (a roll receipt's).
    if (desc.isEmpty() && !pendingDescription.isEmpty() && (qty || rate))
        desc = pendingDescription;
    if (desc.isEmpty())
        return out;
    // A description that begins with a total's or a tax's word is an item only when its own figures check.
    const bool totalsWords = _hp().endWords.match(desc).hasMatch();

    // The line's amount before tax: its taxable value, else its amount, else its total less the tax.
    std::optional<double> before = taxable ? taxable : amount;
    std::optional<double> after = total;
    if (!qty && !qtys.empty()) {
        // Of several quantity columns (pieces and metres), the one whose figures check; its unit, when the unit
        // column gives none.
        std::size_t chosen = 0;
        if (rate && before)
            for (std::size_t k = 0; k < qtys.size(); ++k)
                if (_agree(qtys[k].first * *rate * (1 - discountPercent.value_or(0) / 100) - discountAmount.value_or(0),
                           *before)) {
                    chosen = k;
                    break;
                }
        qty = qtys[chosen].first;
        if (unit.isEmpty())
            unit = qtys[chosen].second;
    }

    // No rate of GST on the line but its tax as amounts: the rate they come to, when GST has that rate.
    if (!gst && taxAmounts && (taxable || amount)) {
        const double base = taxable ? *taxable : *amount;
        if (base > 0)
            for (const double slab : {0.25, 3.0, 5.0, 12.0, 18.0, 28.0, 40.0})
                if (std::abs(*taxAmounts / base * 100 - slab) < 0.05)
                    gst = slab;
    }

    CapturedLine line;
    line.description = cutImportedText(desc, kMaxImportedName);
    line.unit = cutImportedText(_trimmed(unit), kMaxImportedName);
    line.gstRate = gst.value_or(0);
    out.gstRead = gst.has_value();
    const double discounted = 1 - discountPercent.value_or(0) / 100;
    const auto expected = [&](double q, double r) { return q * r * discounted - discountAmount.value_or(0); };
    bool checked = false;
    if (qty && rate && rateWithTax) {
        // A rate that includes the tax: the line's amount is after tax too. Both are brought to the price before
        // tax at the line's rate; without a rate of its own the line cannot be, and is offered for checking.
        line.qty = *qty;
        line.rate = *rate;
        const std::optional<double> withTaxAmount = total ? total : (amount ? amount : taxable);
        if (gst && *gst > 0) {
            const double factor = 1 + *gst / 100;
            checked = withTaxAmount && _agree(expected(*qty, *rate), *withTaxAmount);
            line.rate = *rate / factor;
            before = withTaxAmount ? std::optional<double>(*withTaxAmount / factor) : std::nullopt;
            if (discountAmount)
                discountAmount = *discountAmount / factor;
        }
    } else if (qty && rate) {
        line.qty = *qty;
        line.rate = *rate;
        const double withTax = expected(*qty, *rate) * (1 + line.gstRate / 100);
        if (before) {
            checked = _agree(expected(*qty, *rate), *before);
            // A scheme's amount taken off before the discount's percentage.
            if (!checked && discountAmount && discountPercent &&
                _agree((*qty * *rate - *discountAmount) * discounted, *before))
                checked = true;
            // A discount's amount written for one unit ("Trade Disc" 564.00 on a rate of 5,640.00).
            if (!checked && discountAmount && _agree(*qty * (*rate - *discountAmount) * discounted, *before))
                checked = true;
            // A scheme's and a discount's percentages both taken off the quantity times the rate.
            if (!checked && percents > 1 &&
                _agree(*qty * *rate * (1 - percentsAdded / 100) - discountAmount.value_or(0), *before))
                checked = true;
            // An amount column that holds the amount after tax ("GST %  Amount" with the tax in it).
            if (!checked && !taxable && !after && line.gstRate > 0 && _agree(withTax, *before)) {
                checked = true;
                before = expected(*qty, *rate);
            }
        } else if (after) {
            checked = _agree(withTax, *after);
            // The amount after the tax columns that is the amount before tax (as online invoicing services print
            // it).
            if (!checked && _agree(expected(*qty, *rate), *after)) {
                checked = true;
                before = expected(*qty, *rate);
            }
        } else if (gross) {
            checked = _agree(*qty * *rate, *gross);
        }
        if (!before && !after)
            before = expected(*qty, *rate);
        else if (!before && checked)
            before = expected(*qty, *rate);
    } else if (rate) {
        // No quantity: the one the amount gives. The bill does not write it, so it is not checked here.
        line.rate = *rate;
        const std::optional<double> base = before ? before : gross;
        line.qty = base && *rate != 0 && discounted != 0 ? *base / (*rate * discounted) : 1.0;
    } else {
        const std::optional<double> base = before ? before : (gross ? gross : after);
        if (!base)
            return out;
        line.qty = qty.value_or(1.0);
        // The rate the amount gives: the bill does not write it, so it is not checked here.
        line.rate = _paiseRound(*base / (line.qty == 0 ? 1.0 : line.qty) / discounted);
        if (!before && after && line.gstRate > 0)
            line.rate = _paiseRound(*after / (1 + line.gstRate / 100) / (line.qty == 0 ? 1.0 : line.qty));
        before = before ? before : (gross ? gross : std::nullopt);
    }
    // The line's tax, where its row writes it, agrees with its GST rate; otherwise the rate is not the bill's
    // and the line is offered for checking.
    if (checked && before && line.gstRate > 0) {
        const double tax = *before * line.gstRate / 100;
        const auto near = [&](double given) { return std::abs(tax - given) <= std::max(0.05, 0.02 * given); };
        if (taxAmounts && !near(*taxAmounts))
            checked = false;
        else if (!taxAmounts && after && !_agree(*after, *before) && !near(*after - *before))
            checked = false;
    }
    // The line's discount, as the purchase line takes it: the percentage its columns write (taken one after the
    // other), else what its amount, or its discount's amount, comes to on quantity × rate.
    if ((discountPercent || discountAmount) && line.qty > 0 && line.rate > 0) {
        const double listed = line.qty * line.rate;
        double percent = 100 * (1 - expected(line.qty, line.rate) / listed);
        if (checked && before)
            percent = 100 * (1 - *before / listed);
        // As the bill writes it, when that gives the line's amount.
        for (const double stated : {discountPercent.value_or(-1), percentsAdded})
            if (stated >= 0 && std::abs(stated - percent) < 0.01)
                percent = stated;
        if (std::isfinite(percent) && percent > 0 && percent < 100)
            line.discountPercent = std::round(percent * 10000) / 10000;
        if (before && std::abs(_paiseRound(listed * (1 - line.discountPercent / 100)) - _paiseRound(*before)) > 0.005 &&
            std::isfinite(percent) && percent > 0 && percent < 100)
            line.discountPercent = percent;
    }
    if (totalsWords && !checked)
        return out;
    if (!(line.qty > 0) || !std::isfinite(line.qty))
        line.qty = line.qty == 0 ? 0.0 : 1.0;
    if (std::optional<QString> problem = _lineProblem(line, written)) {
        out.problem = std::move(problem);
        return out;
    }
    line.figuresAgree = checked;
    out.line = line;
    out.amount = before;
    out.checked = checked;
    return out;
}

// ---- Rows of a delimited sheet whose unquoted grouped amounts split into more cells than the heading row ----

bool _groupPiece(const QString &text, bool middle)
{
    static const QRegularExpression three(QStringLiteral("^\\d{3}(?:\\.\\d{1,2})?$"));
    static const QRegularExpression two(QStringLiteral("^\\d{2}$"));
    return three.match(text).hasMatch() || (middle && two.match(text).hasMatch());
}

bool _groupHead(const QString &text)
{
    static const QRegularExpression head(QStringLiteral("^-?\\d{1,3}$"));
    return head.match(text).hasMatch();
}

// Every way of joining the cells from `from` on into `count` cells, each joined cell a grouped number ("45" and
// "000.00" into "45,000.00"); at most a few, for they are tried against the line's figures.
void _joinings(const QStringList &cells, qsizetype from, qsizetype count, QStringList sofar,
               std::vector<QStringList> &out)
{
    if (out.size() >= 16)
        return;
    if (from == cells.size()) {
        if (count == 0)
            out.push_back(sofar);
        return;
    }
    if (count == 0)
        return;
    // This cell alone.
    {
        QStringList next = sofar;
        next << cells[from];
        _joinings(cells, from + 1, count - 1, next, out);
    }
    if (!_groupHead(cells[from]))
        return;
    QString joined = cells[from];
    for (qsizetype end = from + 1; end < cells.size(); ++end) {
        const bool last = cells[end].contains(QLatin1Char('.')) || end + 1 == cells.size();
        if (!_groupPiece(cells[end], !last))
            break;
        joined += QLatin1Char(',') + cells[end];
        QStringList next = sofar;
        next << joined;
        _joinings(cells, end + 1, count - 1, next, out);
        if (cells[end].contains(QLatin1Char('.')))
            break;
    }
}

// A delimited row with more cells than its heading row: the one joining of its cells into grouped amounts that
// makes the line's figures check; the row as it is (with no line) when none or several do.
RowRead _readTooWide(const std::vector<HeadingCell> &headings, const QStringList &cells, qsizetype filled,
                     qsizetype headingCells, double down, const QString &pending)
{
    qsizetype firstFigure = 0;
    while (firstFigure < filled && !_looksLikeFigure(cells[firstFigure]))
        ++firstFigure;
    std::vector<QStringList> joinings;
    if (firstFigure < headingCells)
        _joinings(cells.mid(firstFigure, filled - firstFigure), 0, headingCells - firstFigure, {}, joinings);
    std::optional<RowRead> found;
    int agreeing = 0;
    for (const QStringList &joined : joinings) {
        Row fixed;
        for (qsizetype c = 0; c < firstFigure; ++c)
            fixed.push_back(Cell{cells[c], double(c), double(c) + 0.5, down});
        for (qsizetype c = 0; c < joined.size(); ++c)
            fixed.push_back(Cell{joined[c], double(firstFigure + c), double(firstFigure + c) + 0.5, down});
        RowRead read = _readRow(headings, _byColumn(headings, fixed, true), pending);
        if (read.line && read.checked) {
            ++agreeing;
            found = std::move(read);
        }
    }
    if (agreeing == 1)
        return *found;
    RowRead none;
    none.description = cells.isEmpty() ? QString() : cells.front();
    for (const HeadingCell &h : headings)
        if (h.column == Column::description && qsizetype(h.cell.left) < cells.size())
            none.description = cells[qsizetype(h.cell.left)];
    return none;
}

// A line of text written with single spaces under a heading: the description is the text before its first
// figure, and the figures fill the numeric headings in their order from the right (the last is the amount). A
// code of 4, 6 or 8 plain digits is passed over only where the heading has an HSN/SAC column and the line has a
// figure more than its numeric headings. Nothing when the line has fewer than two figures.
std::optional<RowRead> _readLoneLine(const std::vector<HeadingCell> &headings, const QString &rawText)
{
    QString text = _trimmed(rawText);
    if (const QRegularExpressionMatch serial = _hp().serialPrefix.match(text); serial.hasMatch())
        text.remove(serial.capturedStart(), serial.capturedLength());
    std::optional<double> gst;
    if (const QRegularExpressionMatch percent = _hp().gstPercent.match(text); percent.hasMatch()) {
        bool ok = false;
        const double value = percent.captured(1).toDouble(&ok);
        gst = ok ? value : 0.0;
        text.replace(percent.capturedStart(), percent.capturedLength(), QStringLiteral(" "));
    }
    static const QRegularExpression firstFigure(QStringLiteral("-?\\(?\\d"));
    const QRegularExpressionMatch firstMatch = firstFigure.match(text);
    if (!firstMatch.hasMatch())
        return std::nullopt;
    std::vector<QString> numbers;
    std::vector<qsizetype> starts; // where each number begins
    for (const Token &token : classifyRow(Row{Cell{text, 0, 1, 0}}))
        if ((token.kind == Kind::amount || token.kind == Kind::longNumber || token.kind == Kind::quantity) &&
            token.value && token.start >= firstMatch.capturedStart()) {
            numbers.push_back(token.text);
            starts.push_back(token.start);
        }
    std::vector<const HeadingCell *> numeric;
    bool hsn = false;
    for (const HeadingCell &h : headings) {
        hsn = hsn || h.column == Column::hsn;
        if (h.column == Column::qty || h.column == Column::rate || h.column == Column::amount ||
            h.column == Column::taxable || h.column == Column::total || h.column == Column::discount)
            numeric.push_back(&h);
    }
    static const QRegularExpression code(QStringLiteral("^(?:\\d{4}|\\d{6}|\\d{8})$"));
    if (hsn && numbers.size() > numeric.size()) {
        for (std::size_t k = 0; k < numbers.size() && numbers.size() > numeric.size();) {
            if (code.match(numbers[k]).hasMatch()) {
                numbers.erase(numbers.begin() + std::ptrdiff_t(k));
                starts.erase(starts.begin() + std::ptrdiff_t(k));
            } else {
                ++k;
            }
        }
    }
    if (numbers.size() < 2)
        return std::nullopt; // a description with a figure of its own ("PVC Ball Valve 1 inch"), read by columns
    // The figures the numeric headings take, from the right; the description is all before them, its own numbers
    // included ("PVC Pipe 4 inch 6 kg"), less an HSN or SAC code right before the figures.
    const std::size_t taken = std::min(numbers.size(), std::max<std::size_t>(2, numeric.size()));
    qsizetype end = starts[numbers.size() - taken];
    for (std::size_t k = numbers.size() - taken; k > 0 && code.match(numbers[k - 1]).hasMatch(); --k)
        end = starts[k - 1];
    if (hsn) {
        // A code the HSN column took, between the description and the figures.
        static const QRegularExpression trailingCode(QStringLiteral("\\s(?:\\d{4}|\\d{6}|\\d{8})\\s*$"));
        if (const QRegularExpressionMatch m = trailingCode.match(text.left(end)); m.hasMatch())
            end = m.capturedStart();
    }
    const QString description = _trimmed(text.left(end));
    if (description.size() < 2)
        return RowRead{};
    std::map<std::size_t, QString> texts;
    std::vector<HeadingCell> own;
    own.push_back(HeadingCell{Column::description, Cell{}, QString(), false});
    texts[0] = description;
    if (numbers.size() >= 3) {
        const double q = _amountIn(numbers[numbers.size() - 3]).value_or(0);
        const double r = _amountIn(numbers[numbers.size() - 2]).value_or(0);
        const double a = _amountIn(numbers.back()).value_or(0);
        if (q > 0 && std::abs(r * q - a) < 0.02 * std::abs(a) + 0.02) {
            own.push_back(HeadingCell{Column::qty, Cell{}, QString(), false});
            texts[own.size() - 1] = numbers[numbers.size() - 3];
        }
    }
    own.push_back(HeadingCell{Column::rate, Cell{}, QString(), false});
    texts[own.size() - 1] = numbers[numbers.size() - 2];
    own.push_back(HeadingCell{Column::amount, Cell{}, QString(), false});
    texts[own.size() - 1] = numbers.back();
    if (gst) {
        own.push_back(HeadingCell{Column::gst, Cell{}, QString(), false});
        texts[own.size() - 1] = QString::number(*gst);
    }
    RowRead read = _readRow(own, texts, QString());
    if (read.line && read.line->qty <= 0)
        read.line->qty = 1;
    return read;
}

// Where an item table runs on after it stops: the row after the same heading written again further down (the next
// page's); -1 when it is not written again.
qsizetype _resumeAfter(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const std::set<Column> &keys,
                       qsizetype from)
{
    for (qsizetype k = from; k < rows.size(); ++k) {
        checkImportCancelled();
        if (!_mayBeHeading(rows[k]))
            continue;
        std::vector<HeadingCell> again = _headingsOf(rows[k]);
        if (!_isHeading(again) || _hasFigure(rows[k]))
            continue;
        _placeAmounts(again);
        std::set<Column> againKeys;
        for (const HeadingCell &h : again)
            againKeys.insert(h.column);
        if (againKeys.size() < 3 || !std::includes(keys.begin(), keys.end(), againKeys.begin(), againKeys.end()))
            return -1;
        qsizetype next = k + 1;
        while (next < rows.size() && next <= k + 2 && _continuesHeading(rows[next], headings))
            ++next;
        return next;
    }
    return -1;
}

// ---- Rows placed across a page (a PDF's, a text's): one item may take several lines ----

// A piece of an item table: the lines of one table row that stand close together, read as one.
struct Unit
{
    enum class Kind
    {
        item,     // figures of a line: quantity, rate or an amount
        tax,      // a line's own tax written on a row of its own ("CGST @ 9%  81.00" under the item)
        fragment, // a description running on, a figure of a cell of two lines, an item's codes
        barrier,  // a page's end, where the table runs on under its heading again
    };
    Kind kind = Kind::fragment;
    std::vector<qsizetype> rows;
    std::vector<std::map<std::size_t, QString>> texts; // each row's texts by column
    double top = 0;
    double bottom = 0;
    std::optional<RowRead> lone; // a line written with single spaces, read on its own
};

const QRegularExpression &_taxRowWords()
{
    static const QRegularExpression re(QStringLiteral("^(?:output\\s+|add\\s*:?\\s*)?(?:cgst|sgst|utgst|igst|cess)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool _isTaxName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(?:cgst|sgst|utgst|igst|cess)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(_trimmed(text)).hasMatch();
}

// A row's texts of one kind of column, joined.
QString _textsOf(const std::vector<HeadingCell> &headings, const std::map<std::size_t, QString> &texts,
                 const std::function<bool(Column)> &kind)
{
    QStringList out;
    for (const auto &[index, text] : texts)
        if (index < headings.size() && kind(headings[index].column))
            out << text;
    return _trimmed(out.join(QLatin1Char(' ')));
}

bool _isLineColumn(Column c)
{
    return c == Column::qty || c == Column::rate || c == Column::amount || c == Column::taxable || c == Column::gross ||
           c == Column::total;
}

bool _figureIn(const QString &text)
{
    return _amountIn(text).has_value() || _quantityIn(text).has_value();
}

// Whether a row names a tax of its own in a column of its own ("Tax Type  CGST").
bool _namesTaxPart(const std::vector<HeadingCell> &headings, const std::map<std::size_t, QString> &texts)
{
    return std::any_of(texts.begin(), texts.end(), [&](const auto &entry) {
        return entry.first < headings.size() && headings[entry.first].column != Column::description &&
               _isTaxName(entry.second);
    });
}

// What a unit is, from its rows' texts.
Unit::Kind _kindOf(const std::vector<HeadingCell> &headings, const Unit &unit)
{
    QString description;
    int lineFigures = 0;
    bool qtyOrRate = false;
    bool taxNamed = false;
    for (const std::map<std::size_t, QString> &texts : unit.texts) {
        const QString d = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
        if (!d.isEmpty())
            description += (description.isEmpty() ? QString() : QStringLiteral(" ")) + d;
        taxNamed = taxNamed || _namesTaxPart(headings, texts);
        for (const auto &[index, text] : texts) {
            if (index >= headings.size() || !_isLineColumn(headings[index].column) || !_figureIn(text))
                continue;
            ++lineFigures;
            qtyOrRate = qtyOrRate || headings[index].column == Column::qty || headings[index].column == Column::rate;
        }
    }
    if (unit.lone)
        return unit.lone->line || unit.lone->problem ? Unit::Kind::item : Unit::Kind::fragment;
    if (_taxRowWords().match(description).hasMatch() && !qtyOrRate)
        return Unit::Kind::tax;
    if (description.isEmpty() && taxNamed && !qtyOrRate)
        return Unit::Kind::tax;
    if (lineFigures >= 1 && (!description.isEmpty() || lineFigures >= 2))
        return Unit::Kind::item;
    return Unit::Kind::fragment;
}

// A line's GST rate written on a tax row of its own: its part's rate ("CGST @ 6%", a rate column's "9%"); 0 for
// cess, which is no part of the GST rate.
double _taxRowRate(const std::vector<HeadingCell> &headings, const Unit &unit)
{
    double rate = 0;
    for (const std::map<std::size_t, QString> &texts : unit.texts) {
        const QString description = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
        const QString named =
            description.isEmpty() ? _textsOf(headings, texts, [](Column c) { return _isTextColumn(c); }) : description;
        if (named.contains(QStringLiteral("cess"), Qt::CaseInsensitive))
            continue;
        std::optional<double> r;
        for (const auto &[index, text] : texts)
            if (index < headings.size() &&
                (headings[index].column == Column::gst || headings[index].column == Column::cgstRate ||
                 headings[index].column == Column::sgstRate || headings[index].column == Column::igstRate ||
                 (headings[index].column != Column::description && text.contains(QLatin1Char('%')))) &&
                !r)
                r = _rateIn(text);
        if (!r) {
            // The rate after each part's name ("CGST 2.5%: 364.38  SGST 2.5%: 364.38"), else the first rate.
            static const QRegularExpression part(
                QStringLiteral("\\b(?:cgst|sgst|utgst|igst)\\b[^0-9%]{0,6}(\\d{1,2}(?:\\.\\d+)?)\\s*%"),
                QRegularExpression::CaseInsensitiveOption);
            double parts = 0;
            for (auto it = part.globalMatch(description); it.hasNext();)
                parts += it.next().captured(1).toDouble();
            static const QRegularExpression at(
                QStringLiteral("(?:@\\s*|\\b)(\\d{1,2}(?:\\.\\d+)?)\\s*%|@\\s*(\\d{1,2}(?:\\.\\d+)?)"));
            if (parts > 0)
                r = parts;
            else if (const QRegularExpressionMatch m = at.match(description); m.hasMatch())
                r = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toDouble();
        }
        rate += r.value_or(0);
    }
    return rate;
}

// A description as a person reads it: its lines joined, less an HSN or SAC code written in it ("| HSN:8504") and
// lines after the first that are only codes ("B0CXYZ1234 ( ERGO-CH-01 )").
QString _cleanDescription(const QStringList &lines)
{
    static const QRegularExpression hsn(
        QStringLiteral("\\s*\\|?\\s*\\b(?:hsn|sac)(?:\\s*/\\s*sac)?(?:\\s*code)?\\s*[:.\\-]?\\s*\\d{4,8}\\b\\s*\\|?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bar(QStringLiteral("[\\s|]+$"));
    static const QRegularExpression trailing(QStringLiteral("[\\s|,;:\\-]+$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    QStringList kept;
    for (const QString &line : lines) {
        QString text = line;
        text.replace(hsn, QStringLiteral(" "));
        text = _trimmed(text);
        text.remove(bar);
        if (text.isEmpty())
            continue;
        if (!kept.isEmpty()) {
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const bool codes = std::all_of(words.begin(), words.end(), [](const QString &w) {
                return digit.match(w).hasMatch() || !letter.match(w).hasMatch();
            });
            if (codes)
                continue;
        }
        kept << text;
    }
    return kept.join(QLatin1Char(' ')).remove(trailing);
}

// Whether a row ends the items: a total's or a tax's words first, or a figure of the totals beside them.
bool _endsItems(const std::vector<HeadingCell> &headings, const Row &row, const std::map<std::size_t, QString> &texts,
                QString *first)
{
    for (const Cell &c : row)
        if (!_trimmed(c.text).isEmpty()) {
            *first = _trimmed(c.text);
            break;
        }
    const QString description = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
    for (const auto &[index, text] : texts)
        if (headings[index].column != Column::description && _hp().totalsPhrase.match(text).hasMatch())
            return true;
    // A line of the tax summary written across the columns ("GST 18% taxable 2,930.00 CGST 263.70 …").
    if (row.size() == 1 && _hp().totalsPhrase.match(*first).hasMatch())
        return true;
    return _hp().endWords.match(*first).hasMatch() || _hp().endWords.match(description).hasMatch();
}

// Whether a row that begins with a total's or a tax's word ("Roundup Herbicide 1L", "Round stickers 50mm", "Total
// Station tripod labels") is an item all the same: it writes its own quantity, rate and amount, and they check.
bool _itemDespiteWords(const std::vector<HeadingCell> &headings, const std::map<std::size_t, QString> &texts)
{
    static const QRegularExpression totalsOnly(
        QStringLiteral("^(?:grand\\s*|sub\\s*-?\\s*)?total(?:\\s*(?:qty|quantity|amount|value|rs\\.?|:))?\\s*$|"
                       "^round(?:ed)?\\s*-?\\s*off\\b|^(?:less|add)\\b|^(?:cgst|sgst|igst|utgst|cess)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    bool qty = false;
    bool rate = false;
    for (const auto &[index, text] : texts) {
        if (index >= headings.size() || !_figureIn(text))
            continue;
        qty = qty || headings[index].column == Column::qty;
        rate = rate || headings[index].column == Column::rate;
    }
    const QString description = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
    if (!qty || !rate || description.isEmpty() || totalsOnly.match(description).hasMatch())
        return false;
    const RowRead read = _readRow(headings, texts, QString());
    return read.line && read.checked;
}

// Whether a row that ends the items by its words is a line's own tax row: it names a tax part and holds no other
// total's words.
bool _mayBeTaxRow(const std::vector<HeadingCell> &headings, const std::map<std::size_t, QString> &texts,
                  const QString &first)
{
    const QString description = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
    if (!_taxRowWords().match(description.isEmpty() ? first : description).hasMatch())
        return false;
    return std::none_of(texts.begin(), texts.end(),
                        [&](const auto &entry) { return _hp().totalsPhrase.match(entry.second).hasMatch(); });
}

// Where the pieces between two items part: at the widest gap between them, the pieces above it with the item
// above (a description running on), those below with the item below (a description written over its figures).
// Of gaps as wide, the first when the item below has no description of its own, else the last. Returns how many
// of the pieces go with the item above.
std::size_t _parting(const std::vector<double> &gaps, bool belowHasDescription)
{
    double widest = -HUGE_VAL;
    for (const double g : gaps)
        widest = std::max(widest, g);
    std::size_t at = 0;
    bool found = false;
    for (std::size_t k = 0; k < gaps.size(); ++k)
        if (gaps[k] >= widest - 0.75) {
            if (!found || belowHasDescription)
                at = k;
            found = true;
        }
    return at;
}

// Whether a piece has a text standing across a column of the table: over the whole of another column's heading
// than the one it begins under. No cell of the table does; a sentence outside it that shares a baseline with its
// last rows ("Goods are dispatched at the buyer's risk." beside the totals) does.
bool _acrossColumns(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const Unit &unit)
{
    for (const qsizetype r : unit.rows)
        for (const Cell &cell : rows[r]) {
            if (_trimmed(cell.text).isEmpty())
                continue;
            for (const HeadingCell &h : headings)
                if (h.cell.left > cell.left + 0.5 && h.cell.right <= cell.right && h.cell.right > h.cell.left)
                    return true;
        }
    return false;
}

// The item lines of a table whose rows are placed across a page. The rows under the heading are gathered into
// units (a table row's lines standing close together), each an item, a line's own tax row, or a piece of an
// item; the pieces go to the item they stand nearest to, and each item is read with its pieces.
void _readPlacedRows(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const std::set<Column> &keys,
                     bool fromText, ItemTable &table, QStringList &problems)
{
    static const QRegularExpression totalWord(QStringLiteral("^(?:grand\\s*)?total\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression continued(QStringLiteral("^continued\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    std::vector<Unit> units;
    qsizetype totalRow = -1;
    int misses = 0;
    int runOn = 0;
    bool anyItem = false;
    qsizetype i = table.headerEnd + 1;
    const auto barrier = [&] {
        if (!units.empty() && units.back().kind != Unit::Kind::barrier)
            units.push_back(Unit{Unit::Kind::barrier, {}, {}, 0, 0, std::nullopt});
    };
    while (i < rows.size()) {
        checkImportCancelled();
        if (_isBlank(rows[i])) {
            ++i;
            continue;
        }
        // The heading written again (a later page's): it and the page's lines above it since the last item (the
        // page's foot, the next page's letterhead) are no part of any line.
        if (anyItem && _mayBeHeading(rows[i]) && !_hasFigure(rows[i])) {
            std::vector<HeadingCell> again = _headingsOf(rows[i]);
            if (_isHeading(again)) {
                _placeAmounts(again);
                std::set<Column> againKeys;
                for (const HeadingCell &h : again)
                    againKeys.insert(h.column);
                if (againKeys.size() >= 3 &&
                    std::includes(keys.begin(), keys.end(), againKeys.begin(), againKeys.end())) {
                    while (!units.empty() && units.back().kind == Unit::Kind::fragment)
                        units.pop_back();
                    barrier();
                    ++i;
                    while (i < rows.size() && _continuesHeading(rows[i], headings))
                        ++i;
                    misses = 0;
                    runOn = 0;
                    continue;
                }
            }
        }
        std::map<std::size_t, QString> texts = _byColumn(headings, rows[i], false);
        QString first;
        bool taxRow = false;
        if (_endsItems(headings, rows[i], texts, &first) && !_itemDespiteWords(headings, texts)) {
            // A tax row is a line's own only under an item.
            taxRow = anyItem && _mayBeTaxRow(headings, texts, first);
            if (!taxRow) {
                if (totalWord.match(first).hasMatch() ||
                    totalWord.match(_textsOf(headings, texts, [](Column c) { return c == Column::description; }))
                        .hasMatch())
                    totalRow = i;
                // A page's "Continued" runs on to the next page's heading; anything else ends the items.
                const qsizetype resume =
                    continued.match(first).hasMatch() ? _resumeAfter(rows, headings, keys, i + 1) : -1;
                if (resume < 0)
                    break;
                totalRow = -1;
                barrier();
                i = resume;
                misses = 0;
                runOn = 0;
                continue;
            }
        }
        Unit unit;
        unit.rows.push_back(i);
        unit.texts.push_back(std::move(texts));
        unit.top = unit.bottom = rowDown(rows[i]);
        // A line written with single spaces: a text's, or a page's standing across the columns.
        const bool lone = rows[i].size() == 1 && headings.size() > 1 &&
                          (fromText || std::count_if(headings.begin(), headings.end(), [&](const HeadingCell &h) {
                                           return _overlap(rows[i].front().left, rows[i].front().right, h.cell.left,
                                                           h.cell.right) > 0;
                                       }) > 1);
        if (lone && !taxRow)
            unit.lone = _readLoneLine(headings, rows[i].front().text);
        ++i;
        // The other lines of the same table row.
        while (!taxRow && !unit.lone && i < rows.size() && !_isBlank(rows[i]) &&
               rowDown(rows[i]) - unit.bottom < kSameRowLine) {
            std::map<std::size_t, QString> more = _byColumn(headings, rows[i], false);
            QString moreFirst;
            if (_endsItems(headings, rows[i], more, &moreFirst))
                break;
            unit.rows.push_back(i);
            unit.texts.push_back(std::move(more));
            unit.bottom = rowDown(rows[i]);
            ++i;
        }
        unit.kind = _kindOf(headings, unit);
        units.push_back(std::move(unit));
        // Pieces with figures that make no item are misses, two in a row end the items; so does a fourth piece of
        // text in a row.
        const Unit &last = units.back();
        const bool figure = std::any_of(last.texts.begin(), last.texts.end(), [&](const auto &rowTexts) {
            return std::any_of(rowTexts.begin(), rowTexts.end(), [&](const auto &entry) {
                return !_isTextColumn(headings[entry.first].column) && _figureIn(entry.second);
            });
        });
        if (last.kind == Unit::Kind::item) {
            anyItem = true;
            misses = 0;
            runOn = 0;
        } else if (last.kind == Unit::Kind::fragment && (figure || last.lone || ++runOn > 3)) {
            ++misses;
        }
        if (misses >= 2) {
            const qsizetype resume = _resumeAfter(rows, headings, keys, i);
            if (resume < 0)
                break;
            barrier();
            i = resume;
            misses = 0;
            runOn = 0;
        }
    }

    // A line's own tax rows: when an item follows them, or an item names its tax part in a column of its own.
    // Otherwise the tax rows are the bill's, and the items end at the first of them.
    bool lineTaxes = false;
    for (const Unit &u : units)
        if (u.kind == Unit::Kind::item)
            for (const auto &texts : u.texts)
                lineTaxes = lineTaxes || _namesTaxPart(headings, texts);
    bool anyItemBelow = false;
    for (std::size_t k = units.size(); k-- > 0 && !lineTaxes;) {
        anyItemBelow = anyItemBelow || units[k].kind == Unit::Kind::item;
        lineTaxes = units[k].kind == Unit::Kind::tax && anyItemBelow;
    }
    if (!lineTaxes)
        for (std::size_t k = 0; k < units.size(); ++k)
            if (units[k].kind == Unit::Kind::tax) {
                units.resize(k);
                totalRow = -1;
                break;
            }

    // Each piece to its item.
    std::vector<std::ptrdiff_t> owner(units.size(), -1);
    std::vector<std::size_t> items;
    for (std::size_t k = 0; k < units.size(); ++k)
        if (units[k].kind == Unit::Kind::item)
            items.push_back(k);
    if (items.empty())
        return;
    // The table's row pitch: the least distance from one item to the next, or from the heading to the first.
    double pitch = units[items.front()].top - rowDown(rows[table.headerEnd]);
    for (std::size_t k = 1; k < items.size(); ++k)
        pitch = std::min(pitch, units[items[k]].top - units[items[k - 1]].top);
    const auto ownDescription = [&](const Unit &u) {
        for (const auto &texts : u.texts) {
            const QString d = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
            if (!d.isEmpty() && !_hp().inlineQtyRate.match(d).hasMatch())
                return true;
        }
        return false;
    };
    std::ptrdiff_t above = -1; // the item above, while no barrier stands between
    std::size_t k = 0;
    while (k < units.size()) {
        if (units[k].kind == Unit::Kind::item) {
            owner[k] = std::ptrdiff_t(k);
            above = std::ptrdiff_t(k);
            ++k;
            continue;
        }
        if (units[k].kind == Unit::Kind::barrier) {
            above = -1;
            ++k;
            continue;
        }
        // A run of pieces and tax rows up to the next item or barrier.
        std::size_t end = k;
        while (end < units.size() && units[end].kind != Unit::Kind::item && units[end].kind != Unit::Kind::barrier)
            ++end;
        const bool itemBelow = end < units.size() && units[end].kind == Unit::Kind::item;
        // Tax rows and the pieces before the last of them are the item above's.
        std::size_t from = k;
        if (above >= 0)
            for (std::size_t j = k; j < end; ++j)
                if (units[j].kind == Unit::Kind::tax)
                    from = j + 1;
        for (std::size_t j = k; j < from; ++j)
            owner[j] = above;
        if (from < end) {
            if (above < 0 && itemBelow) {
                for (std::size_t j = from; j < end; ++j)
                    owner[j] = std::ptrdiff_t(end);
            } else if (above >= 0 && itemBelow) {
                std::vector<double> gaps;
                double last = units[from - 1].bottom;
                if (from == k)
                    last = units[std::size_t(above)].bottom;
                for (std::size_t j = from; j <= end; ++j) {
                    gaps.push_back(units[j].top - last);
                    last = units[j].bottom;
                }
                const std::size_t upper = _parting(gaps, ownDescription(units[end]));
                for (std::size_t j = from; j < end; ++j)
                    owner[j] = j < from + upper ? above : std::ptrdiff_t(end);
            } else if (above >= 0) {
                // After the last item (or before a page's end): the pieces that stand closer than a row apart, up
                // to one that stands across the table's columns.
                double last = from == k ? units[std::size_t(above)].bottom : units[from - 1].bottom;
                for (std::size_t j = from;
                     j < end && units[j].top - last < pitch - 1.0 && !_acrossColumns(rows, headings, units[j]); ++j) {
                    owner[j] = above;
                    last = units[j].bottom;
                }
            }
        }
        k = end;
    }

    // Each item read with its pieces: the description's lines in order, a column's figure from the item's own
    // rows (from its pieces when they alone write it), its tax rows' rates as its GST rate.
    std::vector<std::vector<std::size_t>> bands(units.size());
    for (std::size_t j = 0; j < units.size(); ++j)
        if (owner[j] >= 0)
            bands[std::size_t(owner[j])].push_back(j);
    for (const std::size_t item : items) {
        checkImportCancelled();
        const std::vector<std::size_t> &band = bands[item];
        const Unit &own = units[item];
        RowRead read;
        std::vector<qsizetype> bandRows;
        for (const std::size_t j : band)
            bandRows.insert(bandRows.end(), units[j].rows.begin(), units[j].rows.end());
        if (own.lone) {
            read = *own.lone;
        } else {
            QStringList descriptions;
            QStringList pendingLines;
            std::map<std::size_t, QString> merged;
            std::map<std::size_t, QString> fromPieces;
            const bool inlineItem = !ownDescription(own);
            for (const std::size_t j : band) {
                if (units[j].kind == Unit::Kind::tax)
                    continue;
                const bool isOwn = j == item;
                for (const auto &texts : units[j].texts)
                    for (const auto &[index, text] : texts) {
                        const Column c = headings[index].column;
                        if (c == Column::description) {
                            if (isOwn && inlineItem)
                                merged[index] = text;
                            else if (inlineItem)
                                pendingLines << text;
                            else
                                descriptions << text;
                            continue;
                        }
                        std::map<std::size_t, QString> &into = isOwn || _isTextColumn(c) ? merged : fromPieces;
                        into[index] = into[index].isEmpty() ? text : into[index] + QLatin1Char(' ') + text;
                    }
            }
            for (const auto &[index, text] : fromPieces)
                if (!merged.count(index))
                    merged[index] = text;
            if (!inlineItem)
                for (std::size_t h = 0; h < headings.size(); ++h)
                    if (headings[h].column == Column::description) {
                        merged[h] = _cleanDescription(descriptions);
                        break;
                    }
            read = _readRow(headings, merged, _cleanDescription(pendingLines));
        }
        if (!read.line && !read.problem)
            continue; // no item after all: its rows are not the table's
        table.tableRows.insert(table.tableRows.end(), bandRows.begin(), bandRows.end());
        if (read.problem) {
            problems << *read.problem;
            continue;
        }
        double taxRows = 0;
        for (const std::size_t j : band)
            if (units[j].kind == Unit::Kind::tax)
                taxRows += _taxRowRate(headings, units[j]);
        if (taxRows > 0 && !read.gstWhole)
            read.line->gstRate += taxRows;
        table.lines.push_back(*read.line);
        table.amounts.push_back(read.amount);
        table.checked.push_back(read.checked);
        table.gstRead.push_back(read.gstRead);
    }
    std::sort(table.tableRows.begin(), table.tableRows.end());
    table.totalRow = totalRow;
}

// ---- Item lines printed without a heading row ----

// A row written as "description, quantity, rate, amount" (a unit after the quantity, "x", "@", "=", dot leaders,
// "Rs." and "/-" allowed between), whose quantity × rate gives its amount.
std::optional<CapturedLine> _headinglessLine(const Row &row)
{
    static const QRegularExpression number(QStringLiteral("^\\d[\\d,]*(?:\\.\\d+)?$"));
    static const QRegularExpression money(QStringLiteral("^(?:rs\\.?|inr|\\x{20B9})"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression joiner(QStringLiteral("^(?:x|\\x{00D7}|\\*|@|=|-|:|\\.+|rs\\.?|\\x{20B9}|/-)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression serial(QStringLiteral("^\\s*\\d{1,3}[.)]?\\s+(?=\\D)"));
    static const QRegularExpression leaders(QStringLiteral("[\\s.\\-:_]+$"));
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    const QString text = _trimmed(rowText(row));
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The words from the right: amount, rate, quantity (a unit after it), with joiners between.
    struct Figure
    {
        double value = 0;
        qsizetype word = 0;
    };
    std::vector<Figure> figures;
    QString unit;
    qsizetype k = words.size() - 1;
    while (k >= 0 && figures.size() < 3) {
        QString w = words[k];
        if (w.endsWith(QStringLiteral("/-")))
            w.chop(2);
        w.remove(money);
        if (number.match(w).hasMatch()) {
            const std::optional<double> v = _amountIn(w);
            if (!v)
                return std::nullopt;
            figures.push_back({*v, k});
        } else if (joiner.match(w).hasMatch() || w.isEmpty()) {
            // passed over
        } else if (figures.size() == 2 && unit.isEmpty() && w.size() <= 5 &&
                   std::all_of(w.begin(), w.end(), [](QChar c) { return c.isLetter() || c == u'.'; })) {
            unit = w;
        } else {
            return std::nullopt;
        }
        --k;
    }
    if (figures.size() < 3)
        return std::nullopt;
    const double amount = figures[0].value;
    const double rate = figures[1].value;
    const double qty = figures[2].value;
    if (!(qty > 0) || !(rate > 0) || !_agree(qty * rate, amount))
        return std::nullopt;
    QString description = words.mid(0, figures[2].word).join(QLatin1Char(' '));
    description.remove(serial);
    description.remove(leaders);
    description = _trimmed(description);
    if (!letter.match(description).hasMatch() || _hp().endWords.match(description).hasMatch() ||
        _hp().totalsPhrase.match(description).hasMatch())
        return std::nullopt;
    CapturedLine line;
    line.description = cutImportedText(description, kMaxImportedName);
    line.qty = qty;
    line.unit = cutImportedText(unit, kMaxImportedName);
    line.rate = rate;
    if (_lineProblem(line, {}))
        return std::nullopt;
    return line;
}

// The item lines of a bill printed without a heading row: a run of rows each "description, quantity, rate,
// amount" whose figures check, ending where the totals begin; at least two of them, so that a sentence with
// three numbers in it is never an item.
void _readHeadingless(const QList<Row> &rows, ItemTable &table)
{
    std::vector<std::pair<qsizetype, CapturedLine>> found;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        checkImportCancelled();
        if (_isBlank(rows[r]))
            continue;
        QString first;
        for (const Cell &c : rows[r])
            if (!_trimmed(c.text).isEmpty()) {
                first = _trimmed(c.text);
                break;
            }
        if (!found.empty() && _hp().endWords.match(first).hasMatch())
            break;
        if (std::optional<CapturedLine> line = _headinglessLine(rows[r]))
            found.emplace_back(r, std::move(*line));
    }
    if (found.size() < 2)
        return;
    table.lines.clear();
    table.amounts.clear();
    table.checked.clear();
    table.gstRead.clear();
    for (auto &[r, line] : found) {
        table.tableRows.push_back(r);
        table.amounts.push_back(_paiseRound(line.qty * line.rate));
        table.checked.push_back(true);
        table.gstRead.push_back(false);
        table.lines.push_back(std::move(line));
    }
    std::sort(table.tableRows.begin(), table.tableRows.end());
}

} // namespace

bool ItemTable::contains(qsizetype row) const
{
    return std::binary_search(tableRows.begin(), tableRows.end(), row);
}

HeadingCell headingOf(const Cell &cell)
{
    HeadingCell h;
    h.cell = cell;
    const QString text = _simple(cell.text);
    h.column = _columnOf(text);
    if (h.column == Column::other && text.contains(QLatin1Char('/'))) {
        // Two languages side by side ("Matra / Qty"): the part that names a column.
        for (const QString &part : text.split(QLatin1Char('/'))) {
            const Column c = _columnOf(_trimmed(part));
            if (c != Column::other) {
                h.column = c;
                break;
            }
        }
    }
    h.percent = _hp().percent.match(text).hasMatch();
    static const QRegularExpression withTax(
        QStringLiteral("\\b(?:incl?\\.?|inclusive|including|with)\\s*(?:of\\s*)?(?:all\\s*)?(?:gst|tax(?:es)?)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    h.withTax = (h.column == Column::rate || h.column == Column::amount) && withTax.match(text).hasMatch();
    if (h.column == Column::qty || h.column == Column::rate)
        h.unit = _headingUnit(cell.text);
    return h;
}

ItemTable readItemTable(const QList<Row> &rows, RowsFrom from, QStringList &problems)
{
    const bool sheets = from == RowsFrom::sheet;
    ItemTable table;
    std::vector<HeadingCell> headings;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        checkImportCancelled();
        if (!_mayBeHeading(rows[i]))
            continue;
        std::vector<HeadingCell> h = _headingsOf(rows[i]);
        if (!_isHeading(h) || _hasFigure(rows[i]))
            continue;
        table.header = i;
        table.headerEnd = i;
        // Headings of two or three rows: the row above and the rows below that hold the rest of them.
        const auto near = [&](qsizetype a, qsizetype b) {
            return std::abs(rowDown(rows[a]) - rowDown(rows[b])) <= kRowStep * 1.25;
        };
        if (!sheets && i > 0 && near(i - 1, i) && _continuesHeading(rows[i - 1], h)) {
            _joinHeadingRow(h, rows[i - 1], true);
            table.header = i - 1;
        }
        for (qsizetype k = i + 1; k < rows.size() && k <= i + 2 && near(k - 1, k); ++k) {
            if (!_continuesHeading(rows[k], h))
                break;
            // A first item's description written half a line over its figures (which have none beside them) is
            // no heading.
            if (!sheets && k + 1 < rows.size() && rowDown(rows[k + 1]) - rowDown(rows[k]) < kSameRowLine &&
                _hasFigure(rows[k + 1]) && !_describes(h, rows[k + 1]))
                break;
            _joinHeadingRow(h, rows[k], false);
            table.headerEnd = k;
        }
        headings = std::move(h);
        break;
    }
    if (table.header < 0) {
        _readHeadingless(rows, table);
        return table;
    }
    _placeAmounts(headings);
    for (const HeadingCell &h : headings) {
        if ((h.column == Column::amount || h.column == Column::taxable) && !table.amountColumn)
            table.amountColumn = h.cell;
        if (h.column == Column::total)
            table.totalColumn = h.cell;
    }
    table.headings = headings;
    std::set<Column> keys;
    for (const HeadingCell &h : headings)
        keys.insert(h.column);
    if (!sheets) {
        _readPlacedRows(rows, headings, keys, from == RowsFrom::text, table, problems);
        if (table.lines.empty() && problems.isEmpty())
            _readHeadingless(rows, table);
        return table;
    }
    const qsizetype headingCells = rows[table.headerEnd].size();

    // A sheet's rows, each an item row of its own.
    int misses = 0;
    const auto add = [&](const RowRead &read, qsizetype row) {
        table.lines.push_back(*read.line);
        table.amounts.push_back(read.amount);
        table.checked.push_back(read.checked);
        table.gstRead.push_back(read.gstRead);
        table.tableRows.push_back(row);
        misses = 0;
    };
    const auto resumeAfter = [&](qsizetype after) { return _resumeAfter(rows, headings, keys, after); };
    static const QRegularExpression totalWord(QStringLiteral("^(?:grand\\s*)?total\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression continued(QStringLiteral("^continued\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    qsizetype i = table.headerEnd + 1;
    while (i < rows.size()) {
        checkImportCancelled();
        const Row &row = rows[i];
        if (_isBlank(row)) {
            ++i;
            continue;
        }
        QString first;
        for (const Cell &c : row)
            if (!_trimmed(c.text).isEmpty()) {
                first = _trimmed(c.text);
                break;
            }
        const std::map<std::size_t, QString> texts = _byColumn(headings, row, true);
        QString description;
        for (const auto &[index, text] : texts)
            if (headings[index].column == Column::description)
                description += text;
        description = _trimmed(description);
        bool totalsBeside = false;
        for (const auto &[index, text] : texts)
            if (headings[index].column != Column::description && _hp().totalsPhrase.match(text).hasMatch())
                totalsBeside = true;
        if ((_hp().endWords.match(first).hasMatch() || _hp().endWords.match(description).hasMatch() || totalsBeside) &&
            !_itemDespiteWords(headings, texts)) {
            if (totalWord.match(first).hasMatch() || totalWord.match(description).hasMatch())
                table.totalRow = i;
            // A page's "Continued" runs on to the next page's heading; anything else ends the items.
            const qsizetype resume = continued.match(first).hasMatch() ? resumeAfter(i + 1) : -1;
            if (resume < 0)
                break;
            i = resume;
            misses = 0;
            continue;
        }
        std::optional<RowRead> read;
        bool tooWide = false;
        QStringList cells;
        qsizetype filled = 0;
        for (qsizetype c = 0; c < row.size(); ++c) {
            cells << _trimmed(row[c].text);
            if (!cells.back().isEmpty())
                filled = c + 1;
        }
        if (filled > headingCells && headingCells > 0) {
            tooWide = true;
            read = _readTooWide(headings, cells, filled, headingCells, row.front().down, QString());
        }
        if (!read)
            read = _readRow(headings, texts, QString());
        if (tooWide && !read->line && !read->description.isEmpty()) {
            problems << QStringLiteral("Left out — Item row \"") +
                            cutImportedText(read->description, kMaxImportedName) +
                            QStringLiteral("\": it has more cells than the heading row (amounts with commas need "
                                           "quotes), so its figures cannot be told apart");
            table.tableRows.push_back(i);
            misses = 0;
            ++i;
            continue;
        }
        if (read->problem) {
            problems << *read->problem;
            table.tableRows.push_back(i);
            misses = 0;
            ++i;
            continue;
        }
        if (read->line) {
            add(*read, i);
            ++i;
            continue;
        }
        if (++misses < 2) {
            ++i;
            continue;
        }
        const qsizetype resume = resumeAfter(i + 1);
        if (resume < 0)
            break;
        i = resume;
        misses = 0;
    }
    return table;
}

} // namespace billread
