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
#include <span>

// Joining the lines of a page or a text into item rows: a description running on under its figures or
// written over them, a figure's cell of two lines, the item's own tax rows.

namespace billread::itemtable {

namespace {

// The heading of the tax summary under the items ("GST%  Taxable  CGST  SGST"): cells that name a tax's figures and
// no figure.
bool _namesTaxSummary(const Row &row)
{
    static const QRegularExpression taxHeading(
        QStringLiteral("^(?:gst|igst|tax)\\s*(?:%|rate|\\(\\s*%\\s*\\))|^taxable\\b|^(?:cgst|sgst|utgst|igst)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const auto names = [](const Cell &c) { return hasLetter(c.text) && taxHeading.match(_trimmed(c.text)).hasMatch(); };
    return std::count_if(row.begin(), row.end(), names) >= 2 &&
           std::none_of(row.begin(), row.end(), [](const Cell &c) { return _figureIn(c.text); });
}

// Whether a row ends the items: a total's or a tax's words first, or a figure of the totals beside them.
bool _endsItems(const std::vector<HeadingCell> &headings, const Row &row, const ColumnTexts &texts, QString *first)
{
    for (const Cell &c : row)
        if (!_trimmed(c.text).isEmpty()) {
            *first = _trimmed(c.text);
            break;
        }
    const QString description = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
    // A total's words, and the words that end the items, all have letters.
    for (const auto &[index, text] : texts)
        if (headings[index].column != Column::description && hasLetter(text) &&
            _hp().totalsPhrase.match(text).hasMatch())
            return true;
    // A line of the tax summary written across the columns ("GST 18% taxable 2,930.00 CGST 263.70 …").
    if (row.size() == 1 && _hp().totalsPhrase.match(*first).hasMatch())
        return true;
    if (_namesTaxSummary(row))
        return true;
    return (hasLetter(*first) && _hp().endWords.match(*first).hasMatch()) ||
           (hasLetter(description) && _hp().endWords.match(description).hasMatch());
}

// Whether a row that ends the items by its words is a line's own tax row: it names a tax part and holds no other
// total's words.
bool _mayBeTaxRow(const std::vector<HeadingCell> &headings, const ColumnTexts &texts, const QString &first)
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

} // namespace

// Whether a row that begins with a total's or a tax's word ("Roundup Herbicide 1L", "Round stickers 50mm", "Total
// Station tripod labels") is an item all the same: it writes its own quantity, rate and amount, and they check.
bool _itemDespiteWords(const std::vector<HeadingCell> &headings, const ColumnTexts &texts)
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

namespace {

// The heading written again (a later page's), of the same columns as the table's.
bool _repeatedHeading(const Row &row, const std::set<Column> &keys)
{
    if (!_mayBeHeading(row) || _hasFigure(row))
        return false;
    std::vector<HeadingCell> again = _headingsOf(row);
    if (!_isHeading(again))
        return false;
    _placeAmounts(again);
    std::set<Column> againKeys;
    for (const HeadingCell &h : again)
        againKeys.insert(h.column);
    return againKeys.size() >= 3 && std::includes(keys.begin(), keys.end(), againKeys.begin(), againKeys.end());
}

// Whether a unit writes text under the description's heading alone: a description's lines, of which an item
// written over several lines between two others has many.
bool _descriptionAlone(const std::vector<HeadingCell> &headings, const Unit &unit)
{
    bool any = false;
    for (const ColumnTexts &texts : unit.texts)
        for (const auto &[index, text] : texts) {
            if (index >= headings.size() || headings[index].column != Column::description)
                return false;
            any = true;
        }
    return any;
}

// Whether every written cell of `a` stands over or under one of `b`.
bool _eachOver(const Row &a, const Row &b)
{
    return std::all_of(a.begin(), a.end(), [&](const Cell &cell) {
        return _trimmed(cell.text).isEmpty() || std::any_of(b.begin(), b.end(), [&](const Cell &other) {
                   return !_trimmed(other.text).isEmpty() &&
                          _overlap(cell.left, cell.right, other.left, other.right) > 0;
               });
    });
}

// Whether row `c`, a whole line under the unit, carries on its cells wrapped in narrow columns: the unit's lines
// stand half a line apart (`step`: cells of one line centred beside cells of two), `c` a line under the row it
// carries on, and every text of the outer row (`c`, or the unit's one row when `c` is its second line and the
// rows under `c` stand half a line apart) goes on from a cell of the row a line from it, and none is a
// description's: a figure's or a code's lines ("7", "1", ".", "4", "0" of a rate).
bool _wrapsOn(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const Unit &unit, qsizetype c,
              double step)
{
    constexpr double kSlack = 0.75;
    const double gap = rowDown(rows[c]) - unit.bottom;
    double half = step;
    qsizetype outer = c;
    qsizetype partner = -1;
    if (unit.rows.size() == 1) {
        if (c + 1 >= rows.size() || _isBlank(rows[c + 1]))
            return false;
        half = rowDown(rows[c + 1]) - rowDown(rows[c]);
        outer = unit.rows.front();
        partner = c;
    } else {
        for (std::size_t k = 0; k < unit.rows.size(); ++k)
            if (std::abs(unit.downs[k] - (rowDown(rows[c]) - 2 * half)) <= kSlack)
                partner = unit.rows[k];
    }
    if (partner < 0 || !(half > 1.0 && half < kSameRowLine) || std::abs(gap - 2 * half) > kSlack)
        return false;
    const ColumnTexts texts = _byColumn(headings, rows[outer], false);
    if (std::any_of(texts.begin(), texts.end(), [&](const auto &entry) {
            return entry.first < headings.size() && headings[entry.first].column == Column::description;
        }))
        return false;
    return _eachOver(rows[outer], rows[partner]);
}

// Whether the rows from `i` that make one table row of cells wrapped in narrow columns end the items, read with
// each cell's pieces joined (and in `summary` whether they are a tax summary's headings): a total's label and
// figure over two lines ("Sub" over "Total", "35,01" over "6.00"), the tax summary's headings broken over several
// ("Tax" over "able"; "C", "GS", "T"). The rows are those closer than a line, or a second a line under the first
// whose cells go on from its cells, each from one.
bool _endsWrapped(const QList<Row> &rows, qsizetype i, const std::vector<HeadingCell> &headings, QString *first,
                  bool *summary)
{
    constexpr std::size_t kMostLines = 12;
    std::vector<qsizetype> band{i};
    for (qsizetype k = i + 1; k < rows.size() && band.size() < kMostLines && !_isBlank(rows[k]); ++k) {
        const double gap = rowDown(rows[k]) - rowDown(rows[k - 1]);
        if (gap < kSameRowLine || (band.size() == 1 && gap < kRowStep && rows[k].size() <= rows[i].size() &&
                                   _eachOver(rows[k], rows[i]) && _eachOver(rows[i], rows[k]))) {
            band.push_back(k);
            continue;
        }
        break;
    }
    if (band.size() < 2)
        return false;
    const std::optional<Row> stacked = _stackedRow(rows, band, rowDown(rows[i]));
    if (!stacked)
        return false;
    const ColumnTexts texts = _byColumn(headings, *stacked, false);
    QString joinedFirst;
    if (!_endsItems(headings, *stacked, texts, &joinedFirst) || _itemDespiteWords(headings, texts))
        return false;
    *first = joinedFirst;
    *summary = _namesTaxSummary(*stacked);
    return true;
}

// The unit that begins at row `i` (its texts by column given), with the other lines of the same table row; `i`
// moves past them.
Unit _unitAt(const QList<Row> &rows, qsizetype &i, const std::vector<HeadingCell> &headings, ColumnTexts texts,
             bool taxRow, bool fromText)
{
    Unit unit;
    unit.rows.push_back(i);
    unit.texts.push_back(std::move(texts));
    unit.top = unit.bottom = rowDown(rows[i]);
    // A line written with single spaces: a text's, or a page's standing across the columns.
    const bool lone =
        rows[i].size() == 1 && headings.size() > 1 &&
        (fromText || std::count_if(headings.begin(), headings.end(), [&](const HeadingCell &h) {
                         return _overlap(rows[i].front().left, rows[i].front().right, h.cell.left, h.cell.right) > 0;
                     }) > 1);
    if (lone && !taxRow)
        if (std::optional<RowRead> read = _readLoneLine(headings, rows[i].front().text))
            unit.lone = std::make_shared<const RowRead>(std::move(*read));
    unit.downs.push_back(unit.top);
    ++i;
    // The other lines of the same table row: those closer than a line, and those a line apart that carry on the
    // cells wrapped in narrow columns.
    double step = HUGE_VAL;
    while (!taxRow && !unit.lone && i < rows.size() && !_isBlank(rows[i])) {
        const double gap = rowDown(rows[i]) - unit.bottom;
        if (gap >= kSameRowLine && !_wrapsOn(rows, headings, unit, i, step))
            break;
        ColumnTexts more = _byColumn(headings, rows[i], false);
        QString moreFirst;
        if (_endsItems(headings, rows[i], more, &moreFirst))
            break;
        if (gap < kSameRowLine)
            step = std::min(step, gap);
        unit.rows.push_back(i);
        unit.texts.push_back(std::move(more));
        unit.bottom = rowDown(rows[i]);
        unit.downs.push_back(unit.bottom);
        ++i;
    }
    unit.kind = _kindOf(headings, unit);
    // Every unit of the table is kept until the table is read.
    for (ColumnTexts &rowTexts : unit.texts)
        rowTexts.squeeze();
    unit.rows.shrink_to_fit();
    unit.texts.shrink_to_fit();
    unit.downs.shrink_to_fit();
    return unit;
}

// The rows under the heading gathered into units, up to the end of the items (a total's row, the bill's words,
// two misses); a later page's heading and a page's "Continued" leave a barrier. `totalRow` is the table's own
// Total row, when it ends with one.
std::vector<Unit> _gatherUnits(const QList<Row> &rows, const std::vector<HeadingCell> &headings,
                               const std::set<Column> &keys, bool fromText, qsizetype headerEnd, qsizetype &totalRow,
                               bool &wrappedSummary)
{
    static const QRegularExpression totalWord(QStringLiteral("^(?:grand\\s*)?total\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression continued(QStringLiteral("^continued\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    std::vector<Unit> units;
    // At most a unit (or a barrier) for each row under the heading: a long bill's units are not moved as they grow.
    units.reserve(std::size_t(std::max<qsizetype>(rows.size() - headerEnd - 1, 0)));
    int misses = 0;
    int runOn = 0;
    bool anyItem = false;
    qsizetype i = headerEnd + 1;
    const auto barrier = [&] {
        if (!units.empty() && units.back().kind != Unit::Kind::barrier)
            units.push_back(Unit{Unit::Kind::barrier, {}, {}, 0, 0, nullptr});
    };
    while (i < rows.size()) {
        checkImportCancelled();
        if (_isBlank(rows[i])) {
            ++i;
            continue;
        }
        // The heading written again (a later page's): it and the page's lines above it since the last item (the
        // page's foot, the next page's letterhead) are no part of any line.
        if (anyItem && _repeatedHeading(rows[i], keys)) {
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
        ColumnTexts texts = _byColumn(headings, rows[i], false);
        QString first;
        bool taxRow = false;
        bool summary = false;
        if ((_endsItems(headings, rows[i], texts, &first) || _endsWrapped(rows, i, headings, &first, &summary)) &&
            !_itemDespiteWords(headings, texts)) {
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
                if (resume < 0) {
                    wrappedSummary = summary;
                    break;
                }
                totalRow = -1;
                barrier();
                i = resume;
                misses = 0;
                runOn = 0;
                continue;
            }
        }
        units.push_back(_unitAt(rows, i, headings, std::move(texts), taxRow, fromText));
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
        } else if (last.kind == Unit::Kind::fragment &&
                   (figure || last.lone || ++runOn > (_descriptionAlone(headings, last) ? 12 : 3))) {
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
    return units;
}

// A line's own tax rows: when an item follows them, or an item names its tax part in a column of its own.
// Otherwise the tax rows are the bill's, and the items end at the first of them (and so the table at no Total
// row of its own).
void _leaveBillTaxes(const std::vector<HeadingCell> &headings, std::vector<Unit> &units, qsizetype &totalRow)
{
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
}

// The unit writes a description of its own (not only "2 x 450.00" under the description's heading).
bool _ownDescription(const std::vector<HeadingCell> &headings, const Unit &u)
{
    for (const auto &texts : u.texts) {
        const QString d = _textsOf(headings, texts, [](Column c) { return c == Column::description; });
        if (!d.isEmpty() && !_hp().inlineQtyRate.match(d).hasMatch())
            return true;
    }
    return false;
}

// Each unit's item (its index in `units`), -1 for none: an item is its own; tax rows and the pieces before the
// last of them are the item above's; other pieces go to the item they stand nearest to. `headingDown` is where
// the heading's last row stands.
std::vector<std::ptrdiff_t> _ownersOf(const QList<Row> &rows, const std::vector<HeadingCell> &headings,
                                      const std::vector<Unit> &units, const std::vector<std::size_t> &items,
                                      double headingDown)
{
    std::vector<std::ptrdiff_t> owner(units.size(), -1);
    // The table's row pitch: the least distance from one item to the next, or from the heading to the first.
    double pitch = units[items.front()].top - headingDown;
    for (std::size_t k = 1; k < items.size(); ++k)
        pitch = std::min(pitch, units[items[k]].top - units[items[k - 1]].top);
    std::ptrdiff_t above = -1; // the item above, while no barrier stands between
    // The last item before a page's end, while the next page's first pieces are read; and those pieces: a
    // description's lines that may be its name running on over the page.
    std::ptrdiff_t pageAbove = -1;
    struct PageTop
    {
        std::size_t from;
        std::size_t end;
        std::ptrdiff_t item;
    };
    std::vector<PageTop> pageTops;
    std::size_t k = 0;
    while (k < units.size()) {
        if (units[k].kind == Unit::Kind::item) {
            owner[k] = std::ptrdiff_t(k);
            above = std::ptrdiff_t(k);
            ++k;
            continue;
        }
        if (units[k].kind == Unit::Kind::barrier) {
            pageAbove = above >= 0 && std::size_t(above) + 1 == k ? above : -1;
            above = -1;
            ++k;
            continue;
        }
        const bool pageTop = pageAbove >= 0 && units[k - 1].kind == Unit::Kind::barrier;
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
                if (pageTop && _ownDescription(headings, units[end]) &&
                    std::all_of(units.begin() + std::ptrdiff_t(from), units.begin() + std::ptrdiff_t(end),
                                [&](const Unit &u) { return !u.lone && _descriptionAlone(headings, u); }))
                    pageTops.push_back(PageTop{from, end, pageAbove});
            } else if (above >= 0 && itemBelow) {
                std::vector<double> gaps;
                double last = units[from - 1].bottom;
                if (from == k)
                    last = units[std::size_t(above)].bottom;
                for (std::size_t j = from; j <= end; ++j) {
                    gaps.push_back(units[j].top - last);
                    last = units[j].bottom;
                }
                const std::size_t upper = _parting(gaps, _ownDescription(headings, units[end]));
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
    // A description's lines at the top of a page, over an item that names itself, are the name of the page
    // before's last item running on ("Bearing" at the foot of one page, "6224ZZ" over the next page's rows), as a
    // name runs on under its figures on one page; unless the table writes its descriptions over their figures,
    // where they are the item's below.
    const auto atPageTop = [&](std::size_t j) {
        return std::any_of(pageTops.begin(), pageTops.end(),
                           [&](const PageTop &t) { return j >= t.from && j < t.end; });
    };
    bool overFigures = false;
    for (std::size_t j = 0; j < units.size() && !overFigures; ++j)
        overFigures = units[j].kind == Unit::Kind::fragment && owner[j] > std::ptrdiff_t(j) && !atPageTop(j);
    if (!overFigures)
        for (const PageTop &t : pageTops)
            for (std::size_t j = t.from; j < t.end; ++j)
                owner[j] = t.item;
    return owner;
}

// An item read with its pieces (`band`, the item among them): the description's lines in order, a column's
// figure from the item's own rows (from its pieces when they alone write it).
RowRead _readItem(const std::vector<HeadingCell> &headings, const std::vector<Unit> &units,
                  std::span<const std::size_t> band, std::size_t item)
{
    const Unit &own = units[item];
    if (own.lone)
        return *own.lone;
    QStringList descriptions;
    QStringList pendingLines;
    ColumnTexts merged;
    ColumnTexts fromPieces;
    const bool inlineItem = !_ownDescription(headings, own);
    // The item's own lines half a line apart: a cell's lines a whole line apart are the pieces of one cell
    // wrapped in its narrow column, a figure broken among them joined again.
    double half = HUGE_VAL;
    for (std::size_t r = 1; r < own.downs.size(); ++r)
        half = std::min(half, own.downs[r] - own.downs[r - 1]);
    std::map<std::size_t, double> lastDown;
    for (const std::size_t j : band) {
        if (units[j].kind == Unit::Kind::tax)
            continue;
        const bool isOwn = j == item;
        for (std::size_t r = 0; r < units[j].texts.size(); ++r)
            for (const auto &[index, text] : units[j].texts[r]) {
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
                ColumnTexts &into = isOwn || _isTextColumn(c) ? merged : fromPieces;
                const double down = r < units[j].downs.size() ? units[j].downs[r] : 0.0;
                std::optional<QString> joined;
                if (isOwn && !into[index].isEmpty() && lastDown.count(index))
                    joined = _figureJoined(into[index], text,
                                           half < kSameRowLine && std::abs(down - lastDown[index] - 2 * half) <= 0.75);
                into[index] = into[index].isEmpty() ? text : joined.value_or(into[index] + QLatin1Char(' ') + text);
                if (isOwn)
                    lastDown[index] = down;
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
    return _readRow(headings, merged, _cleanDescription(pendingLines));
}

} // namespace

// The item lines of a table whose rows are placed across a page, in stages: the rows under the heading gathered
// into units (a table row's lines standing close together), each an item, a line's own tax row, or a piece of
// an item; the bill's own tax rows left out; the pieces given to the item they stand nearest to; each item read
// with its pieces, its tax rows' rates as its GST rate.
void _readPlacedRows(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const std::set<Column> &keys,
                     bool fromText, ItemTable &table, QStringList &problems)
{
    qsizetype totalRow = -1;
    std::vector<Unit> units =
        _gatherUnits(rows, headings, keys, fromText, table.headerEnd, totalRow, table.wrappedSummary);
    _leaveBillTaxes(headings, units, totalRow);
    std::vector<std::size_t> items;
    for (std::size_t k = 0; k < units.size(); ++k)
        if (units[k].kind == Unit::Kind::item)
            items.push_back(k);
    if (items.empty())
        return;
    const std::vector<std::ptrdiff_t> owner = _ownersOf(rows, headings, units, items, rowDown(rows[table.headerEnd]));

    // Each unit's band, the units it owns in order: one list for all of them, each band a stretch of it (a long
    // bill's table has a band for each of its hundreds of thousands of units).
    std::vector<std::size_t> bandStart(units.size() + 1, 0);
    for (std::size_t j = 0; j < units.size(); ++j)
        if (owner[j] >= 0)
            ++bandStart[std::size_t(owner[j]) + 1];
    for (std::size_t k = 0; k < units.size(); ++k)
        bandStart[k + 1] += bandStart[k];
    std::vector<std::size_t> owned(bandStart.back());
    {
        std::vector<std::size_t> next(bandStart.begin(), bandStart.end() - 1);
        for (std::size_t j = 0; j < units.size(); ++j)
            if (owner[j] >= 0)
                owned[next[std::size_t(owner[j])]++] = j;
    }
    // A line for each item at most.
    table.lines.reserve(table.lines.size() + items.size());
    table.amounts.reserve(table.amounts.size() + items.size());
    table.checked.reserve(table.checked.size() + items.size());
    table.gstRead.reserve(table.gstRead.size() + items.size());
    table.free.reserve(table.free.size() + items.size());
    for (const std::size_t item : items) {
        checkImportCancelled();
        const std::span<const std::size_t> band(owned.data() + bandStart[item], owned.data() + bandStart[item + 1]);
        RowRead read = _readItem(headings, units, band, item);
        if (!read.line && !read.problem)
            continue; // no item after all: its rows are not the table's
        for (const std::size_t j : band)
            table.tableRows.insert(table.tableRows.end(), units[j].rows.begin(), units[j].rows.end());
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
        table.lines.push_back(std::move(*read.line));
        table.amounts.push_back(read.amount);
        table.checked.push_back(read.checked);
        table.gstRead.push_back(read.gstRead);
        table.free.push_back(read.free);
    }
    std::sort(table.tableRows.begin(), table.tableRows.end());
    table.totalRow = totalRow;
}

} // namespace billread::itemtable
