#include "core/import/statements/bank_statement_positional.h"

// Joining the rows of print of a wrapped narration or reference cell to the line whose cell it is.

namespace stmt::positional {

// Whether a row of print holds words in the text columns only: no date, no figure.
bool _textOnly(const PrintPage &page, qsizetype row)
{
    const Split &split = page.rows[row];
    for (qsizetype c = 0; c < page.table->columns.size(); ++c) {
        const ColumnKind kind = page.table->columns[c].kind;
        if (!split.cells[c].isEmpty() && kind != ColumnKind::narration && kind != ColumnKind::reference)
            return false;
    }
    return true;
}

// Whether the page's rows of print stand as far apart as its lines do: nothing tells a cell's row of print from a row
// of the table of its own, so a row of text alone is a row of its own, going on with the line above it.
bool _rowsAreLines(const PrintPage &page)
{
    return page.lineStep > 0 && _onePitch(page.lineStep, page.pitch);
}

QList<TextRun> _runsOf(const PrintPage &page, const QList<TextPiece> &pieces)
{
    const bool rowsAreLines = _rowsAreLines(page);
    QList<TextRun> runs;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        bool joins = false;
        if (k > 0) {
            const TextPiece &above = pieces[k - 1];
            const TextPiece &here = pieces[k];
            const bool bothFigures = page.rows[above.row].anchor && page.rows[here.row].anchor;
            // Where rows of print stand as far apart as lines, a short row of text alone above a line's figures is a
            // row of the table of its own: the next line's first word not fitting after it (a long reference) makes
            // it no wrapped cell.
            const bool ownRowAbove = rowsAreLines && !page.rows[above.row].anchor && page.rows[here.row].anchor &&
                                     above.spare > kUnfilledShare && _textOnly(page, above.row);
            joins = !bothFigures && !ownRowAbove && here.wrapped && _onePitch(above.y - here.y, page.pitch);
        }
        if (!joins)
            runs.append(TextRun{});
        runs.last().pieces.append(pieces[k]);
    }
    // The figures within a run: those between its first and last rows of print, or beside one of them; a run
    // that has none takes those within half a pitch of its ends (a cell set in its middle beside one row of
    // figures).
    const auto within = [&](const TextRun &run, double slack) {
        QList<qsizetype> found;
        const double top = run.pieces.first().y;
        const double bottom = run.pieces.last().y;
        const auto it = std::lower_bound(page.anchors.begin(), page.anchors.end(), top + slack,
                                         [&](qsizetype a, double y) { return page.rows[a].line->y > y; });
        for (qsizetype k = it - page.anchors.begin(); k < page.anchors.size() && page.yOf(k) >= bottom - slack; ++k)
            found.append(k);
        return found;
    };
    for (TextRun &run : runs) {
        run.anchors = within(run, kBaselineGap);
        if (run.anchors.isEmpty())
            run.anchors = within(run, std::max(kSameRowTolerance, page.pitch / 2));
    }
    return runs;
}

// The rows of print given to each line of a page, by text column, with their y.
using Collected = QList<std::array<QList<std::pair<double, QStringList>>, 2>>;

// The table's alignment (its cells set at their tops, middles or feet), counted over the pages read so far from the
// runs that are one line's cell over two rows of print or more; none while no one alignment leads. Each run that
// holds one line's figures is given to that line.
std::optional<Align> _alignment(const PrintPage &page, QList<TextRun> (&runsOf)[2], State &state)
{
    for (QList<TextRun> &runs : runsOf) {
        for (TextRun &run : runs) {
            if (run.anchors.size() != 1)
                continue;
            run.owner = run.anchors.first();
            if (run.pieces.size() < 2)
                continue;
            const double y = page.yOf(run.owner);
            if (std::abs(y - run.pieces.first().y) <= kSameRowTolerance)
                ++state.votes[size_t(Align::top)];
            else if (std::abs(y - run.pieces.last().y) <= kSameRowTolerance)
                ++state.votes[size_t(Align::bottom)];
            else
                ++state.votes[size_t(Align::middle)];
        }
    }
    const auto best = std::max_element(state.votes.begin(), state.votes.end());
    if (*best > 0 && std::count(state.votes.begin(), state.votes.end(), *best) == 1)
        return Align(int(best - state.votes.begin()));
    return std::nullopt;
}

// Of two lines a piece of text stands between, the one whose cell it is by the table's alignment; without one
// known, the nearer.
qsizetype _chooseBetween(const PrintPage &page, std::optional<Align> align, qsizetype above, qsizetype below, double y)
{
    if (above < 0)
        return below;
    if (below < 0)
        return above;
    if (align == Align::top)
        return above;
    if (align == Align::bottom)
        return below;
    const double up = page.yOf(above) - y;
    const double down = y - page.yOf(below);
    return down < up ? below : above;
}

// A run in which several lines' cells run together, shared out between them.
void _shareRun(const PrintPage &page, const TextRun &run, std::optional<Align> align, int t, Collected &collected)
{
    const QList<Split> &rows = page.rows;
    // Several lines' cells run together: each row of print goes to the line it stands with; the rows
    // between two lines go by the table's alignment: to the line above when cells are set at their tops,
    // to the line below when set at their feet, and, set in their middles, as many below a line as it has
    // above it.
    const qsizetype m = run.anchors.size();
    QList<QList<const TextPiece *>> gaps(m + 1); // before the first line, between lines, after the last
    for (const TextPiece &piece : run.pieces) {
        if (rows[piece.row].anchor) {
            collected[page.anchorOfRow.value(piece.row)][t].append({piece.y, piece.words});
            continue;
        }
        qsizetype g = 0;
        while (g < m && page.yOf(run.anchors[g]) > piece.y)
            ++g;
        gaps[g].append(&piece);
    }
    qsizetype carry = gaps[0].size();
    for (qsizetype g = 0; g <= m; ++g) {
        for (qsizetype k = 0; k < gaps[g].size(); ++k) {
            const TextPiece &piece = *gaps[g][k];
            const qsizetype above = g > 0 ? run.anchors[g - 1] : -1;
            const qsizetype below = g < m ? run.anchors[g] : -1;
            qsizetype target;
            if (above < 0 || below < 0)
                target = above < 0 ? below : above;
            else if (align == Align::middle)
                target = k < carry ? above : below;
            else
                target = _chooseBetween(page, align, above, below, piece.y);
            collected[target][t].append({piece.y, piece.words});
        }
        if (g > 0)
            carry = gaps[g].size() - std::min(carry, gaps[g].size());
    }
}

// The baselines of a text column's rows of print that stand on another row of print of the column, closer than
// kOverprintPitches of the pitch: a sheet printed with rows one line high whose wrapped cells run up over the rows
// above. Such a cell's words cannot be told from its neighbours', so its line is listed for review.
QList<double> _overprintedRows(const PrintPage &page, const QList<TextPiece> &pieces)
{
    QList<double> ys;
    for (const TextPiece &piece : pieces)
        ys.append(piece.y);
    std::sort(ys.begin(), ys.end());
    QList<double> out;
    for (qsizetype k = 1; k < ys.size(); ++k) {
        if (ys[k] - ys[k - 1] < kOverprintPitches * page.pitch) {
            if (out.isEmpty() || out.last() != ys[k - 1])
                out.append(ys[k - 1]);
            out.append(ys[k]);
        }
    }
    return out;
}

// The line a run of text that no line's cell holds goes on with: a row of the table of its own, its rows of print
// holding words in the text columns only (no date, no figure, none of a summary's or a page's words), standing under
// a line of the page no further below that line's last row of print than kContinuationSteps of the page's steps from
// one line to the next (a footer stands further off). -1 for none.
qsizetype _continuedLine(const PrintPage &page, const QList<TextRun> &runs, qsizetype r)
{
    const TextRun &run = runs[r];
    for (const TextPiece &piece : run.pieces) {
        if (!_textOnly(page, piece.row))
            return -1;
        const QString text = _textOf(page.rows[piece.row].line->words);
        if (stmt::summaryOf(text) != stmt::Summary::none || _isNoise(text))
            return -1;
    }
    const double top = run.pieces.first().y;
    qsizetype above = -1;
    for (qsizetype a = 0; a < page.anchors.size() && page.yOf(a) > top; ++a)
        above = a;
    if (above < 0)
        return -1;
    double lowest = page.yOf(above);
    if (r > 0 && runs[r - 1].owner == above)
        lowest = std::min(lowest, runs[r - 1].pieces.last().y);
    const double step = page.lineStep > 0 ? page.lineStep : 2 * page.pitch;
    return lowest - top <= kContinuationSteps * step ? above : -1;
}

// The text columns (narration and reference): each column's rows of print in runs one pitch apart, a run broken
// where a row of print ended with room to spare for the next one's first word (it did not wrap: a new cell
// starts); each run is the cell of the line whose figures stand within it. Where several lines' cells run
// together, the table's alignment (its cells set at their tops, middles or feet, counted over the pages read so
// far from the cells of one line over two rows of print or more) tells which rows of print are whose.
void _giveText(const PrintPage &page, const QList<TextPiece> (&piecesOf)[2], State &state, QList<Row> &pageRows)
{
    const QList<qsizetype> &anchors = page.anchors;
    QList<TextRun> runsOf[2] = {_runsOf(page, piecesOf[0]), _runsOf(page, piecesOf[1])};
    const std::optional<Align> align = _alignment(page, runsOf, state);
    // The rows of print given to each line, by column, with their y: a line's rows are put in order at the end.
    Collected collected(anchors.size());
    const bool rowsAreLines = _rowsAreLines(page);
    for (int t = 0; t < 2; ++t) {
        QList<TextRun> &runs = runsOf[t];
        for (TextRun &run : runs) {
            if (run.anchors.size() < 2)
                continue;
            _shareRun(page, run, align, t, collected);
            run.owner = -2;
        }
        // A run with no figures within it: the cell's first rows of print at the head of a page continue the
        // last line of the page before; other runs join the run one pitch above or below them that has a line.
        for (qsizetype r = 0; r < runs.size(); ++r) {
            TextRun &run = runs[r];
            if (run.owner != -1 || !run.anchors.isEmpty())
                continue;
            // A page without a heading has a head of its own (a running title, an address): only a run whose first
            // row of print is where the page before's last row wrapped continues that line.
            const bool headOfPage = anchors.isEmpty() || run.pieces.first().y > page.yOf(0);
            if (r == 0 && headOfPage && (page.heading || run.pieces.first().wrapped) && !state.rows.isEmpty()) {
                run.carried = true;
                continue;
            }
            const auto ownerOf = [&](qsizetype k) -> qsizetype {
                if (k < 0 || k >= runs.size() || runs[k].owner < 0)
                    return -1;
                const double gap = k < r ? runs[k].pieces.last().y - run.pieces.first().y
                                         : run.pieces.last().y - runs[k].pieces.first().y;
                return _onePitch(gap, page.pitch) ? runs[k].owner : -1;
            };
            // Where the rows of print stand as far apart as the lines, a row of text alone goes on with the line
            // above it, never with the line below.
            const bool ownRow = rowsAreLines && std::all_of(run.pieces.begin(), run.pieces.end(), [&](const TextPiece &p) {
                return _textOnly(page, p.row);
            });
            run.owner = _chooseBetween(page, align, ownerOf(r - 1), ownRow ? -1 : ownerOf(r + 1), run.pieces.first().y);
            // A run that a cell wraps into or out of (the row above it had no room for its first word, or it had
            // none for the first word of the run below) but that stands not quite a pitch from it, as a writer that
            // spaces its rows unevenly or breaks a row at the page's foot sets it, is still that cell's: it joins
            // the nearer of the two, within a little more than a pitch.
            if (run.owner < 0) {
                const double limit = kWrapGapPitches * page.pitch;
                const double above = r > 0 && runs[r - 1].owner >= 0 && run.pieces.first().wrapped
                                         ? runs[r - 1].pieces.last().y - run.pieces.first().y
                                         : kInfinity;
                const double below = r + 1 < runs.size() && runs[r + 1].owner >= 0 &&
                                             runs[r + 1].pieces.first().wrapped
                                         ? run.pieces.last().y - runs[r + 1].pieces.first().y
                                         : kInfinity;
                if (std::min(above, below) < limit)
                    run.owner = above <= below ? runs[r - 1].owner : runs[r + 1].owner;
            }
            // The rows of print one pitch under the cell carried over from the page before are that cell's too.
            if (run.owner < 0 && r > 0 && runs[r - 1].carried &&
                _onePitch(runs[r - 1].pieces.last().y - run.pieces.first().y, page.pitch)) {
                run.carried = true;
                continue;
            }
            // A row of the table of text alone goes on with the line above it.
            if (run.owner < 0)
                run.owner = _continuedLine(page, runs, r);
        }
        for (const TextRun &run : runs) {
            if (run.carried) {
                for (const TextPiece &piece : run.pieces)
                    state.rows.last().columnPieces[t].append(piece.words);
            } else if (run.owner >= 0) {
                for (const TextPiece &piece : run.pieces)
                    collected[run.owner][t].append({piece.y, piece.words});
            }
        }
    }
    const QList<double> overprinted = _overprintedRows(page, piecesOf[0]);
    for (qsizetype a = 0; a < anchors.size(); ++a) {
        pageRows[a].narrationOverprinted =
            std::any_of(collected[a][0].begin(), collected[a][0].end(),
                        [&](const auto &piece) { return overprinted.contains(piece.first); });
        for (int t = 0; t < 2; ++t) {
            std::stable_sort(collected[a][t].begin(), collected[a][t].end(),
                             [](const auto &x, const auto &y) { return x.first > y.first; });
            for (const auto &[at, piece] : collected[a][t])
                pageRows[a].columnPieces[t].append(piece);
        }
    }
}

} // namespace stmt::positional
