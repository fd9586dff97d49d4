#include "core/import/bills/bill_lines.h"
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

// The item lines of a bill, read by the item table's columns. The heading row is found first (a description
// column and a quantity, rate or amount column); headings written over two or three rows are joined; then each
// row under it is read cell by cell into the columns its cells stand in, until a total's row or two rows that
// are no item. A table that runs on to another page under the same heading is read on there.

namespace billread::itemtable {

namespace {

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
    line.description = cutImportedText(description, kMaxImportedDescription);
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
    table.free.clear();
    for (auto &[r, line] : found) {
        table.tableRows.push_back(r);
        table.amounts.push_back(_paiseRound(line.qty * line.rate));
        table.checked.push_back(true);
        table.gstRead.push_back(false);
        table.free.push_back(0);
        table.lines.push_back(std::move(line));
    }
    std::sort(table.tableRows.begin(), table.tableRows.end());
}

// A heading row whose columns name no description but an amount and two more (a courier's "Booking Date",
// "Consignment No.", "Weight (kg)", "Amount"): the rows with figures under it, down to the totals, counted.
qsizetype _rowsWithoutDescription(const QList<Row> &rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (_hasFigure(rows[i]) || rows[i].size() < 4)
            continue;
        const std::vector<HeadingCell> h = _headingsOf(rows[i]);
        const auto named =
            std::count_if(h.begin(), h.end(), [](const HeadingCell &c) { return c.column != Column::other; });
        const bool amount = std::any_of(h.begin(), h.end(), [](const HeadingCell &c) {
            return c.column == Column::amount || c.column == Column::total || c.column == Column::taxable;
        });
        // A summary by HSN or by rate names its taxes; an item table without descriptions names none.
        const bool describes = std::any_of(h.begin(), h.end(), [](const HeadingCell &c) {
            return c.column == Column::description || c.column == Column::taxable || c.column == Column::gst ||
                   (c.column >= Column::cgstRate && c.column <= Column::cessAmount);
        });
        if (named < 3 || !amount || describes)
            continue;
        qsizetype counted = 0;
        for (qsizetype k = i + 1; k < rows.size() && !_isBlank(rows[k]); ++k) {
            const QString first = rows[k].isEmpty() ? QString() : _trimmed(rows[k].front().text);
            if (_hp().endWords.match(first).hasMatch() || _hp().totalsPhrase.match(rowText(rows[k])).hasMatch())
                break;
            const std::vector<Token> tokens = classifyRow(rows[k]);
            if (std::count_if(tokens.begin(), tokens.end(), [](const Token &t) { return t.kind == Kind::amount; }) < 1)
                break;
            ++counted;
        }
        if (counted >= 2)
            return counted;
    }
    return 0;
}

// The rows that stand closer than a line above and below heading row `i`, each of short words and no figure: the
// letters of narrow headings wrapped inside their cells ("S" over "r", "HS" over "N"), the row's headings of one
// line centred between them. With `i`, top to bottom.
std::vector<qsizetype> _headingBand(const QList<Row> &rows, qsizetype i)
{
    static const QRegularExpression notHeading(QStringLiteral("[:\\d]"));
    const auto fits = [&](const Row &row) {
        return !_isBlank(row) && !_hasFigure(row) && std::all_of(row.begin(), row.end(), [](const Cell &c) {
            const QString text = _trimmed(c.text);
            return text.size() <= 24 && !notHeading.match(text).hasMatch();
        });
    };
    constexpr qsizetype kMostLines = 6; // a heading's letters one to a line, either side
    qsizetype first = i;
    while (first > 0 && i - first < kMostLines && rowDown(rows[first]) - rowDown(rows[first - 1]) < kSameRowLine &&
           fits(rows[first - 1]))
        --first;
    qsizetype last = i;
    while (last + 1 < rows.size() && last - i < kMostLines &&
           rowDown(rows[last + 1]) - rowDown(rows[last]) < kSameRowLine && fits(rows[last + 1]))
        ++last;
    std::vector<qsizetype> band;
    for (qsizetype k = first; k <= last; ++k)
        band.push_back(k);
    return band;
}

std::ptrdiff_t _named(const std::vector<HeadingCell> &h)
{
    return std::count_if(h.begin(), h.end(), [](const HeadingCell &c) { return c.column != Column::other; });
}

// The bill's heading row (with the rows above and below that hold the rest of its headings) marked in `table`;
// its headings, none when the bill has no heading row.
std::vector<HeadingCell> _findHeading(const QList<Row> &rows, bool sheets, ItemTable &table)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        checkImportCancelled();
        // A row that names no description may still be the middle of a heading whose description wraps
        // ("Partic" over "ulars"): one with a row closer than a line above or below it.
        const bool describes = _mayBeHeading(rows[i]);
        const auto close = [&](qsizetype a, qsizetype b) {
            return a >= 0 && b < rows.size() && rowDown(rows[b]) - rowDown(rows[a]) < kSameRowLine;
        };
        if ((!describes && (sheets || !(close(i - 1, i) || close(i, i + 1)))) || _hasFigure(rows[i]))
            continue;
        std::vector<HeadingCell> h = describes ? _headingsOf(rows[i]) : std::vector<HeadingCell>{};
        const bool alone = describes && _isHeading(h);
        qsizetype header = i;
        qsizetype headerEnd = i;
        if (alone) {
            // Headings of two or three rows: the row above and the rows below that hold the rest of them.
            const auto near = [&](qsizetype a, qsizetype b) {
                return std::abs(rowDown(rows[a]) - rowDown(rows[b])) <= kRowStep * 1.25;
            };
            if (!sheets && i > 0 && near(i - 1, i) && _continuesHeading(rows[i - 1], h)) {
                _joinHeadingRow(h, rows[i - 1], true);
                header = i - 1;
            }
            for (qsizetype k = i + 1; k < rows.size() && k <= i + 2 && near(k - 1, k); ++k) {
                if (!_continuesHeading(rows[k], h))
                    break;
                // A first item's description written half a line over its figures (which have none beside them)
                // is no heading.
                if (!sheets && k + 1 < rows.size() && rowDown(rows[k + 1]) - rowDown(rows[k]) < kSameRowLine &&
                    _hasFigure(rows[k + 1]) && !_describes(h, rows[k + 1]))
                    break;
                _joinHeadingRow(h, rows[k], false);
                headerEnd = k;
            }
        }
        // Headings wrapped inside narrow cells, a letter or two a line ("Q", "t", "y" under one another), the
        // others centred between: each cell's pieces joined, where that names more columns.
        if (!sheets) {
            const std::vector<qsizetype> band = _headingBand(rows, i);
            // Where a row of the band names a description, that row is the heading's middle, read as such.
            if (!describes &&
                std::any_of(band.begin(), band.end(), [&](qsizetype k) { return _mayBeHeading(rows[k]); }))
                continue;
            int joined = 0;
            const std::optional<Row> stacked =
                band.size() > 1 ? _stackedRow(rows, band, rowDown(rows[i]), &joined) : std::nullopt;
            if (stacked && joined > 0) {
                std::vector<HeadingCell> wrapped = _headingsOf(*stacked);
                if (_isHeading(wrapped) && (!alone || _named(wrapped) > _named(h))) {
                    table.header = band.front();
                    table.headerEnd = band.back();
                    return wrapped;
                }
            }
        }
        if (!alone)
            continue;
        table.header = header;
        table.headerEnd = headerEnd;
        return h;
    }
    return {};
}

// A sheet's rows under the heading, each an item row of its own, up to a total's row or two rows that are no
// item (a page's "Continued" runs on to the next page's heading).
void _readSheetRows(const QList<Row> &rows, const std::vector<HeadingCell> &headings, const std::set<Column> &keys,
                    ItemTable &table, QStringList &problems)
{
    const qsizetype headingCells = rows[table.headerEnd].size();
    int misses = 0;
    const auto add = [&](const RowRead &read, qsizetype row) {
        table.lines.push_back(*read.line);
        table.amounts.push_back(read.amount);
        table.checked.push_back(read.checked);
        table.gstRead.push_back(read.gstRead);
        table.free.push_back(read.free);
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
        const ColumnTexts texts = _byColumn(headings, row, true);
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
}

} // namespace

} // namespace billread::itemtable

namespace billread {

bool ItemTable::contains(qsizetype row) const
{
    return std::binary_search(tableRows.begin(), tableRows.end(), row);
}

HeadingCell headingOf(const Cell &cell)
{
    HeadingCell h;
    h.cell = cell;
    const QString text = itemtable::_simple(cell.text);
    h.column = itemtable::_columnOf(text);
    if (h.column == Column::other && text.contains(QLatin1Char('/'))) {
        // Two languages side by side ("Matra / Qty"): the part that names a column.
        for (const QString &part : text.split(QLatin1Char('/'))) {
            const Column c = itemtable::_columnOf(itemtable::_trimmed(part));
            if (c != Column::other) {
                h.column = c;
                break;
            }
        }
    }
    h.percent = itemtable::_hp().percent.match(text).hasMatch();
    static const QRegularExpression withTax(
        QStringLiteral("\\b(?:incl?\\.?|inclusive|including|with)\\s*(?:of\\s*)?(?:all\\s*)?(?:gst|tax(?:es)?)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    h.withTax = (h.column == Column::rate || h.column == Column::amount) && withTax.match(text).hasMatch();
    if (h.column == Column::qty || h.column == Column::rate)
        h.unit = itemtable::_headingUnit(cell.text);
    return h;
}

ItemTable readItemTable(const QList<Row> &rows, RowsFrom from, QStringList &problems)
{
    const bool sheets = from == RowsFrom::sheet;
    ItemTable table;
    std::vector<HeadingCell> headings = itemtable::_findHeading(rows, sheets, table);
    if (table.header < 0) {
        itemtable::_readHeadingless(rows, table);
        if (table.lines.empty())
            table.rowsWithoutDescription = itemtable::_rowsWithoutDescription(rows);
        return table;
    }
    itemtable::_placeAmounts(headings);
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
        itemtable::_readPlacedRows(rows, headings, keys, from == RowsFrom::text, table, problems);
        if (table.lines.empty() && problems.isEmpty())
            itemtable::_readHeadingless(rows, table);
        return table;
    }
    itemtable::_readSheetRows(rows, headings, keys, table, problems);
    return table;
}

} // namespace billread
