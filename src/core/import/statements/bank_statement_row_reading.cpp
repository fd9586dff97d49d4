#include "core/import/statements/bank_statement_positional.h"

// Reading the rows of print under the heading: each row split into the columns, the dates read (over wrapped
// rows of print too), and each row of figures given its date, its figures and its marks.

namespace stmt::positional {

// Statement lines

int _figureSlot(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::debit:
        return 0;
    case ColumnKind::credit:
        return 1;
    case ColumnKind::amount:
        return 2;
    default:
        return 3;
    }
}

// The most common of the distances, in quarter units with their neighbours either side; on a tie the smaller.
// None for no distance.
std::optional<double> _mostCommon(const QList<double> &distances)
{
    std::map<int, int> counts;
    for (double d : distances)
        ++counts[int(std::lround(d * 4))];
    int best = -1;
    int bestCount = 0;
    for (const auto &[quarters, count] : counts) {
        const int around = count + (counts.contains(quarters - 1) ? counts.at(quarters - 1) : 0) +
                           (counts.contains(quarters + 1) ? counts.at(quarters + 1) : 0);
        if (around > bestCount) {
            bestCount = around;
            best = quarters;
        }
    }
    if (best < 0)
        return std::nullopt;
    return double(best) / 4;
}

// The distance between the rows of print of one cell: the most common distance between rows that wrapped into
// the next (a date's day over its year, a narration's row that had no room for the next word); without any, the
// page before's, or the most common distance between the rows of the text columns (a table of one-row cells).
double _pitchOf(const QList<double> &wrapped, const QList<Split> &rows, const Table &table, double before)
{
    if (const std::optional<double> pitch = _mostCommon(wrapped))
        return *pitch;
    if (before > 0)
        return before;
    QList<double> distances;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const ColumnKind kind = table.columns[c].kind;
        if (kind != ColumnKind::date && kind != ColumnKind::narration && kind != ColumnKind::reference)
            continue;
        const Split *previous = nullptr;
        for (const Split &row : rows) {
            if (row.cells[c].isEmpty())
                continue;
            if (previous) {
                const double d = previous->line->y - row.line->y;
                if (d >= 3 && d <= 40)
                    distances.append(d);
            }
            previous = &row;
        }
    }
    return _mostCommon(distances).value_or(kDefaultPitch);
}

bool _onePitch(double distance, double pitch)
{
    return std::abs(distance - pitch) <= std::max(kPitchSlack, kPitchShare * pitch);
}

// The date a text writes whole (day, month and year); none for a part of one or any other text.
std::optional<QDate> _wholeDate(const QString &text)
{
    if (!_wholeDateRe().match(text).hasMatch())
        return std::nullopt;
    return parseDateFlexible(text, true);
}

bool _isWholeDate(const QString &text)
{
    return _wholeDate(text).has_value();
}

QString _joinDate(const QString &head, const QString &rest)
{
    const bool tight = head.endsWith(u'-') || head.endsWith(u'/') || head.endsWith(u'.') || rest.startsWith(u'-') ||
                       rest.startsWith(u'/') || rest.startsWith(u'.');
    return tight ? head + rest : head + u' ' + rest;
}

// A text column's rows of print, top first, each marked when it is where the row above it wrapped: the row above
// ended too near the column's right edge (the furthest any of its rows reaches) to take this one's first word. The
// row above the page's first is `before`, the column's lowest cell on the page before (none on the first page).
QList<TextPiece> _columnPieces(const QList<Split> &rows, int column, const Table &table,
                               const QList<PositionedWord> &before)
{
    QList<TextPiece> pieces;
    if (column < 0)
        return pieces;
    double room = -kInfinity;
    for (const Split &row : rows) {
        if (!row.cells[column].isEmpty())
            room = std::max(room, row.cells[column].last().right);
    }
    room = std::min(room, table.columns[column].to);
    const QList<PositionedWord> *above = before.isEmpty() ? nullptr : &before;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QList<PositionedWord> &cell = rows[i].cells[column];
        if (cell.isEmpty())
            continue;
        TextPiece piece;
        piece.row = i;
        // Where the cell's own words stand, which may be a little off the row of print they joined (a writer that
        // set a wrapped cell's lines apart from the row's figures): the cell's rows of print keep their own pitch.
        double sum = 0;
        for (const PositionedWord &w : cell) {
            piece.words.append(w.text);
            sum += w.y;
        }
        piece.y = sum / double(cell.size());
        piece.spare = (room - cell.last().right) / std::max(1.0, room - cell.first().left);
        if (above) {
            const PositionedWord &end = above->last();
            const bool split = end.text.endsWith(u'-') || end.text.endsWith(u'/');
            const double space = split ? 0 : 0.45 * _charWidth(end);
            piece.wrapped = end.right + space + (cell.first().right - cell.first().left) > room + 0.5;
        }
        above = &cell;
        pieces.append(piece);
    }
    return pieces;
}

QString _dmy(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("d MMM yyyy"));
}

QString _textOfColumn(const Row &row, int column)
{
    QStringList texts;
    for (const QStringList &piece : row.columnPieces[column])
        texts.append(piece.join(u' '));
    return stmt::joinPieces(texts);
}

// What names a line: the text of its date column that is no date, and its narration.
QString _labelOf(const Row &row)
{
    return stmt::joinPieces({row.label, _textOfColumn(row, 0)});
}

// A word that runs from a narration's cell into the next column's, as a sheet program prints a narration cut at its
// cell's edge with the next cell's number flush after it ("PUNE964207"): parted where its letters give way to digits
// (or its digits to letters) at the edge, within a character and a half of it; none for any other word.
std::optional<std::pair<PositionedWord, PositionedWord>> _cutAtEdge(const PositionedWord &w, double edge)
{
    qsizetype best = -1;
    double nearest = 1.5 * _charWidth(w);
    for (qsizetype i = 1; i < w.text.size(); ++i) {
        const QChar a = w.text[i - 1];
        const QChar b = w.text[i];
        if (!((a.isLetter() && b.isDigit()) || (a.isDigit() && b.isLetter())))
            continue;
        const double off = std::abs(characterLeft(w, i) - edge);
        if (off <= nearest) {
            nearest = off;
            best = i;
        }
    }
    if (best < 0)
        return std::nullopt;
    return partWord(w, best);
}

// The rows of print under the heading, split into the table's columns; a footer, a page number or a running title
// without figures is none of the table's.
QList<Split> _splitRows(const PrintPage &page)
{
    const Table &table = *page.table;
    QList<Split> rows;
    for (qsizetype l = 0; l < page.lines.size(); ++l) {
        checkImportCancelled();
        const Line &line = page.lines[l];
        if (page.heading && line.y >= page.heading->bottom - kBaselineGap)
            continue;
        Split split;
        split.line = &line;
        split.cells.resize(table.columns.size());
        // A word stands in the column that holds its start, a figure in the one that holds its end: a cell's text
        // starts at its left (and may run over its edge), a figure is set to the right or stays within its cell.
        for (qsizetype k = 0; k < line.words.size(); ++k) {
            const PositionedWord &w = line.words[k];
            const bool figure = page.figureWords[l][k];
            const int c = table.at(figure ? w.right - 0.5 : w.left + 0.5);
            const int end = table.at(w.right - 0.5);
            if (!figure && end != c && table.columns[c].kind == ColumnKind::narration) {
                if (const auto parts = _cutAtEdge(w, table.columns[c].to)) {
                    split.cells[c].append(parts->first);
                    split.cells[end].append(parts->second);
                    continue;
                }
            }
            split.cells[c].append(w);
            split.anchor = split.anchor || (figure && _isFigureKind(table.columns[c].kind));
        }
        // A row with figures may yet be an opening or closing balance, told later.
        if (!split.anchor && _isNoise(_textOf(line.words)))
            continue;
        rows.append(split);
    }
    return rows;
}

// The distance between the rows of print of one cell on the page: measured between the rows that wrapped into the
// next, a narration's or a date's day over its year.
double _pagePitch(const PrintPage &page, const QList<TextPiece> (&piecesOf)[2],
                  const QMap<qsizetype, DateText> &dateTexts, double before)
{
    const QList<Split> &rows = page.rows;
    QList<double> wrapped;
    for (const QList<TextPiece> &pieces : piecesOf) {
        for (qsizetype k = 1; k < pieces.size(); ++k) {
            if (pieces[k].wrapped && !(rows[pieces[k - 1].row].anchor && rows[pieces[k].row].anchor))
                wrapped.append(pieces[k - 1].y - pieces[k].y);
        }
    }
    const Split *start = nullptr;
    for (auto it = dateTexts.begin(); it != dateTexts.end(); ++it) {
        const Split &row = rows[it.key()];
        if (start && it->rest)
            wrapped.append(start->line->y - row.line->y);
        start = it->start ? &row : nullptr;
    }
    // A cell's rows of print stand no further apart than two lines' rows of figures mostly do: a distance wider than
    // that is none of a cell's (a footer under a last line that did not end where it wrapped).
    const double lines = page.lineStep > 0 ? page.lineStep : 40;
    const double widest = std::min(40.0, lines + std::max(kPitchSlack, kPitchShare * lines));
    wrapped.erase(std::remove_if(wrapped.begin(), wrapped.end(), [&](double d) { return d < 3 || d > widest; }),
                  wrapped.end());
    return _pitchOf(wrapped, rows, *page.table, before);
}

// The date column's rows of print read top down; a date that does not end on its row goes on with the month or
// year in the rows below, and a date the page before left unfinished at its foot ends at the head of this one.
PageDates _readDates(const PrintPage &page, const QMap<qsizetype, DateText> &dateTexts, State &state)
{
    PageDates out;
    std::optional<DateCell> open;
    bool openWhole = false;
    const auto close = [&] {
        if (open)
            out.dates.append(*open);
        open.reset();
    };
    Row *unfinished =
        !state.rows.isEmpty() && !state.rows.last().date.isEmpty() && !_isWholeDate(state.rows.last().date)
            ? &state.rows.last()
            : nullptr;
    for (auto it = dateTexts.begin(); it != dateTexts.end(); ++it) {
        const qsizetype i = it.key();
        const DateText *cell = &*it;
        std::optional<DateText> unglued;
        QString glued;
        if (const QRegularExpressionMatch m = _dateGluedRe().match(cell->text); m.hasMatch()) {
            unglued.emplace(m.captured(1));
            cell = &*unglued;
            glued = m.captured(2);
        }
        const double y = page.rows[i].line->y;
        const bool headOfPage = page.heading && (page.anchors.isEmpty() || y > page.yOf(0));
        if (unfinished && headOfPage && cell->rest) {
            unfinished->date = _joinDate(unfinished->date, cell->text);
            unfinished = nullptr;
            continue;
        }
        unfinished = nullptr;
        if (open && !openWhole && cell->rest && open->bottom - y <= kDateWrapPitches * page.pitch) {
            open->text = _joinDate(open->text, cell->text);
            open->bottom = y;
            openWhole = _isWholeDate(open->text);
            continue;
        }
        close();
        if (cell->whole || cell->start) {
            open = DateCell{cell->text, y, y, page.rows[i].line->number, glued};
            openWhole = cell->whole;
        } else {
            out.labels[i] = cell->text;
        }
    }
    close();
    return out;
}

// Each date goes with the figures it stands beside: the row of figures nearest to it, when that date is also the
// nearest to those figures. A whole date with no figures beside it, standing in the table, is a line that could not
// be read. Returns the date of each row of figures, -1 for none.
QList<qsizetype> _pairDates(const PrintPage &page, const QList<DateCell> &dates, QList<Unread> &unread,
                            Row *undatedAbove)
{
    const QList<qsizetype> &anchors = page.anchors;
    const auto distance = [](const DateCell &d, double y) {
        if (y <= d.top + kSameRowTolerance && y >= d.bottom - kSameRowTolerance)
            return 0.0;
        return std::min(std::abs(y - d.top), std::abs(y - d.bottom));
    };
    QList<qsizetype> nearestAnchor(dates.size(), -1);
    for (qsizetype d = 0; d < dates.size(); ++d) {
        // Anchors are top first: the first below the date's top, and its neighbours.
        const auto it = std::lower_bound(anchors.begin(), anchors.end(), dates[d].top + kSameRowTolerance,
                                         [&](qsizetype a, double y) { return page.rows[a].line->y > y; });
        const qsizetype at = it - anchors.begin();
        double best = kInfinity;
        for (qsizetype k = std::max<qsizetype>(0, at - 1); k < std::min(anchors.size(), at + 3); ++k) {
            const double dist = distance(dates[d], page.yOf(k));
            if (dist < best) {
                best = dist;
                nearestAnchor[d] = k;
            }
        }
        if (best > kDatePairingPitches * page.pitch)
            nearestAnchor[d] = -1;
    }
    QList<double> bestDistance(anchors.size(), kInfinity);
    QList<qsizetype> nearestDate(anchors.size(), -1);
    for (qsizetype d = 0; d < dates.size(); ++d) {
        const qsizetype a = nearestAnchor[d];
        if (a < 0)
            continue;
        const double dist = distance(dates[d], page.yOf(a));
        if (dist < bestDistance[a]) {
            bestDistance[a] = dist;
            nearestDate[a] = d;
        }
    }
    QSet<qsizetype> paired;
    for (qsizetype a = 0; a < anchors.size(); ++a) {
        if (nearestDate[a] >= 0)
            paired.insert(nearestDate[a]);
    }
    const double lowest = anchors.isEmpty() ? kInfinity : page.yOf(anchors.size() - 1);
    for (qsizetype d = 0; d < dates.size(); ++d) {
        if (paired.contains(d) || dates[d].top < lowest - kTrailingDatePitches * page.pitch)
            continue;
        const std::optional<QDate> date = _wholeDate(dates[d].text);
        if (!date)
            continue;
        // A row broken at the page's foot: its figures end the page before without a date, and its date heads
        // this page above every row of figures. The two are one line.
        const bool headsPage = d == 0 && (anchors.isEmpty() || dates[d].bottom > page.yOf(0));
        if (headsPage && undatedAbove && !undatedAbove->dated) {
            undatedAbove->date = dates[d].text;
            undatedAbove->dated = true;
            undatedAbove->reference = dates[d].glued;
            continue;
        }
        unread.append({dates[d].number, QStringLiteral("The line dated ") + _dmy(*date) +
                                            QStringLiteral(" shows no amount that could be read; it is left out.")});
    }
    return nearestDate;
}

// Whether an indicator column signs the balance: the single amount or balance column nearest on its left is the
// balance's (on its right when none is left of it). A bank with one amount column writes "Dr"/"Cr" beside it; one
// with debit and credit columns writes it beside the balance, as an overdrawn account needs.
bool _indicatorSignsBalance(const Table &table, qsizetype column)
{
    for (qsizetype c = column - 1; c >= 0; --c) {
        if (table.columns[c].kind == ColumnKind::amount || table.columns[c].kind == ColumnKind::balance)
            return table.columns[c].kind == ColumnKind::balance;
    }
    for (qsizetype c = column + 1; c < table.columns.size(); ++c) {
        if (table.columns[c].kind == ColumnKind::amount || table.columns[c].kind == ColumnKind::balance)
            return table.columns[c].kind == ColumnKind::balance;
    }
    return false;
}

// The page's statement lines, one per row of figures: its date, the text of its date column that is no date, its
// figures with a Cr or Dr written after them, and its indicator; a Cr, Dr or indicator wrapped onto the row of print
// above or below its figures is theirs.
QList<Row> _figureRows(const PrintPage &page, const PageDates &dates, const QList<qsizetype> &dateOfAnchor)
{
    const Table &table = *page.table;
    const QList<Split> &rows = page.rows;
    QList<Row> pageRows(page.anchors.size());
    for (qsizetype a = 0; a < page.anchors.size(); ++a) {
        const Split &split = rows[page.anchors[a]];
        Row &row = pageRows[a];
        row.number = split.line->number;
        row.y = split.line->y;
        if (dateOfAnchor[a] >= 0) {
            const DateCell &date = dates.dates[dateOfAnchor[a]];
            row.date = date.text;
            row.dated = true;
            row.reference = date.glued;
        }
        row.label = dates.labels.value(page.anchors[a]);
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const ColumnKind kind = table.columns[c].kind;
            if (kind == ColumnKind::indicator) {
                (_indicatorSignsBalance(table, c) ? row.balanceIndicator : row.indicator) = _textOf(split.cells[c]);
            } else if (_isFigureKind(kind)) {
                QStringList parts;
                for (const PositionedWord &w : split.cells[c]) {
                    if (parts.isEmpty() ? _isFigure(w.text) : _isMark(w.text))
                        parts.append(w.text);
                    if (parts.size() == 2)
                        break;
                }
                row.figures[_figureSlot(kind)] = parts.join(u' ');
            }
        }
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].anchor)
            continue;
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const ColumnKind kind = table.columns[c].kind;
            if ((!_isFigureKind(kind) && kind != ColumnKind::indicator) || rows[i].cells[c].size() != 1 ||
                !_isMark(rows[i].cells[c].first().text))
                continue;
            for (qsizetype k : {i - 1, i + 1}) {
                if (k < 0 || k >= rows.size() || !rows[k].anchor ||
                    !_onePitch(std::abs(rows[k].line->y - rows[i].line->y), page.pitch))
                    continue;
                Row &row = pageRows[page.anchorOfRow.value(k)];
                QString &slot = kind != ColumnKind::indicator    ? row.figures[_figureSlot(kind)]
                                : _indicatorSignsBalance(table, c) ? row.balanceIndicator
                                                                   : row.indicator;
                if (kind == ColumnKind::indicator ? slot.isEmpty() : !slot.isEmpty() && slot.indexOf(u' ') < 0)
                    slot = kind == ColumnKind::indicator ? rows[i].cells[c].first().text
                                                         : slot + u' ' + rows[i].cells[c].first().text;
                break;
            }
        }
    }
    return pageRows;
}

} // namespace stmt::positional
