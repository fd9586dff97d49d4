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

// Placing a row's texts in the heading's columns: a word under its heading, a figure under the column it
// stands in, a description running across its neighbours; and a delimited sheet's rows whose unquoted grouped
// amounts split into more cells than the heading has.

namespace billread::itemtable {

namespace {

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
    // In the gap past a code's or unit's column, right before a description's heading centred over short
    // descriptions ("Part No." then "Description"): the description's.
    if (left && headings[*left].column != Column::description && piece.left >= headings[*left].cell.right) {
        std::optional<std::size_t> right;
        for (std::size_t i = 0; i < headings.size(); ++i)
            if (headings[i].cell.left >= piece.left && (!right || headings[i].cell.left < headings[*right].cell.left))
                right = i;
        if (right && headings[*right].column == Column::description)
            return right;
    }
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

// ---- Rows of a delimited sheet whose unquoted grouped amounts split into more cells than the heading row ----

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
    if (!isGroupedFigureHead(cells[from]))
        return;
    QString joined = cells[from];
    for (qsizetype end = from + 1; end < cells.size(); ++end) {
        const bool last = cells[end].contains(QLatin1Char('.')) || end + 1 == cells.size();
        if (!isGroupedFigurePiece(cells[end], last))
            break;
        joined += QLatin1Char(',') + cells[end];
        QStringList next = sofar;
        next << joined;
        _joinings(cells, end + 1, count - 1, next, out);
        if (cells[end].contains(QLatin1Char('.')))
            break;
    }
}

} // namespace

const HeadingCell *_headingAt(const std::vector<HeadingCell> &headings, std::size_t index)
{
    return index < headings.size() ? &headings[index] : nullptr;
}

bool _looksLikeFigure(const QString &text)
{
    static const QRegularExpression figure(
        QStringLiteral("^[\\s(\\-]*(?:\\x{20B9}|rs\\.?|inr)?\\s*\\d[\\d,]*(?:\\.\\d+)?\\s*%?[\\s)]*$"),
        QRegularExpression::CaseInsensitiveOption);
    // A figure has a digit; most words of a description have none.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) && figure.match(text).hasMatch();
}

namespace {

// A text added to a column's texts, after a space.
void _addText(ColumnTexts &texts, std::size_t column, const QString &text)
{
    QString &into = texts[column];
    into = into.isEmpty() ? text : into + QLatin1Char(' ') + text;
}

// A sheet's row by column: each cell in the column whose heading stands over it.
ColumnTexts _sheetByColumn(const std::vector<HeadingCell> &headings, const Row &row)
{
    ColumnTexts texts;
    for (const Cell &cell : row) {
        const QString text = _trimmed(cell.text);
        if (text.isEmpty())
            continue;
        for (std::size_t i = 0; i < headings.size(); ++i)
            if (headings[i].cell.left <= cell.left && cell.left < headings[i].cell.right + 0.01) {
                _addText(texts, i, text);
                break;
            }
    }
    return texts;
}

// A row's cells, each that stands over more than one heading split at its wide gaps.
Row _splitOverHeadings(const std::vector<HeadingCell> &headings, const Row &row)
{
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
    return cells;
}

// The figure at word `k`, with the unit written after it ("12 kg"); `k` moves past the unit.
Piece _figureWithUnit(const std::vector<Piece> &words, std::size_t &k)
{
    Piece figure = words[k];
    if (k + 1 < words.size() && _hp().unitWord.match(words[k + 1].text).hasMatch()) {
        figure.text += QLatin1Char(' ') + words[k + 1].text;
        figure.right = words[k + 1].right;
        ++k;
    }
    return figure;
}

// A description run into its neighbours ("1 GI Pipe 1 inch", "2 Ball Valve 1 inch 8481 10"), its run beginning
// at word `from`: its serial number to the serial column, and its words, numbers among them, to the description
// (column `d`) up to where the next column's heading begins; the words after it placed as they are.
void _placeDescriptionRun(const std::vector<HeadingCell> &headings, const std::vector<Piece> &words, std::size_t d,
                          std::size_t from, ColumnTexts &texts, std::vector<Piece> &figures)
{
    for (std::size_t w = 0; w < from; ++w) {
        static const QRegularExpression serialNumber(QStringLiteral("^\\d{1,3}[.)]?$"));
        if (w == 0 && _serialColumn(headings) && serialNumber.match(words[0].text).hasMatch())
            _addText(texts, *_serialColumn(headings), words[0].text);
        else
            figures.push_back(words[w]);
    }
    const double end = _descriptionEnd(headings, d);
    std::size_t k = from;
    while (k < words.size() && words[k].left < end)
        ++k;
    // A figure ending the run that reaches into the next column is that column's ("… leaf, 0902").
    while (k > from + 1 && _looksLikeFigure(words[k - 1].text) && words[k - 1].right > end)
        --k;
    QStringList run;
    for (std::size_t w = from; w < k; ++w)
        run << words[w].text;
    _addText(texts, d, run.join(QLatin1Char(' ')));
    for (; k < words.size(); ++k) {
        if (_looksLikeFigure(words[k].text))
            figures.push_back(_figureWithUnit(words, k));
        else if (const auto column = _textColumn(headings, words[k]))
            _addText(texts, *column, words[k].text);
    }
}

// A cell's words to the headings they stand under (the words under one heading joined), its figures (and a unit
// after a quantity) placed with the row's others.
void _placeWords(const std::vector<HeadingCell> &headings, const std::vector<Piece> &words, ColumnTexts &texts,
                 std::vector<Piece> &figures)
{
    std::optional<std::size_t> current;
    QString run;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const Piece &w = words[k];
        if (_looksLikeFigure(w.text)) {
            figures.push_back(_figureWithUnit(words, k));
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
            _addText(texts, *current, run);
        current = column;
        run = w.text;
    }
    if (current)
        _addText(texts, *current, run);
}

} // namespace

// A row's texts by column. A sheet's cells stand in their columns. Elsewhere a text goes to the column it begins
// under (a description may run on past its heading), and the figures (a quantity with its unit among them) are
// placed under the figure columns in their order; a cell that holds figures and words standing over several
// columns ("1 Cotton Yarn") is read word by word.
ColumnTexts _byColumn(const std::vector<HeadingCell> &headings, const Row &row, bool sheets)
{
    if (sheets)
        return _sheetByColumn(headings, row);
    ColumnTexts texts;
    const auto add = [&](std::size_t column, const QString &text) { _addText(texts, column, text); };
    std::vector<Piece> figures;
    // A quantity's unit has letters.
    const auto isQuantity = [](const QString &text) {
        if (!hasLetter(text))
            return false;
        const QRegularExpressionMatch q = _hp().leadingNumber.match(text);
        return q.hasMatch() && _hp().unitWord.match(_trimmed(q.captured(2))).hasMatch();
    };
    const auto overUnit = [&](const Cell &cell) {
        return std::any_of(headings.begin(), headings.end(), [&](const HeadingCell &h) {
            return h.column == Column::unit && _overlap(cell.left, cell.right, h.cell.left, h.cell.right) > 0;
        });
    };
    for (const Cell &cell : _splitOverHeadings(headings, row)) {
        const QString text = _trimmed(cell.text);
        if (text.isEmpty())
            continue;
        const Piece whole{text, cell.left, cell.right};
        const std::vector<Piece> words = _words(cell);
        const auto over = std::count_if(headings.begin(), headings.end(), [&](const HeadingCell &h) {
            return _overlap(cell.left, cell.right, h.cell.left, h.cell.right) > 0;
        });
        const bool quantity = isQuantity(text);
        const bool figure = _looksLikeFigure(text);
        // A figure and the unit in the column after it ("62.50 Kg" under Rate and per): the figure among the
        // figures, the unit in its column.
        if (quantity && !figure && over > 1 && words.size() == 2 && overUnit(cell) &&
            !_hp().unitWord.match(words[0].text).hasMatch()) {
            figures.push_back(words[0]);
            if (const auto column = _textColumn(headings, words[1]))
                add(*column, words[1].text);
            continue;
        }
        if (figure || quantity) {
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
        // A cell over several headings, with figures in it: a description run into its neighbours, else its
        // words to the headings they stand under.
        std::size_t from = 0;
        if (const std::optional<std::size_t> d = _descriptionRun(headings, cell, words, from))
            _placeDescriptionRun(headings, words, *d, from, texts, figures);
        else
            _placeWords(headings, words, texts, figures);
    }
    std::sort(figures.begin(), figures.end(), [](const Piece &a, const Piece &b) { return a.left < b.left; });
    const std::vector<std::optional<std::size_t>> placed = _placeFigures(headings, figures);
    for (std::size_t k = 0; k < figures.size(); ++k)
        if (placed[k])
            add(*placed[k], figures[k].text);
    return texts;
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

} // namespace billread::itemtable
