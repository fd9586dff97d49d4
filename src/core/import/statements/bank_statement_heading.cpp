#include "core/import/statements/bank_statement_positional.h"

// Finding the heading row of a statement PDF's table and placing its columns.

namespace stmt::positional {

// Columns

bool _isFigureKind(ColumnKind kind)
{
    return kind == ColumnKind::debit || kind == ColumnKind::credit || kind == ColumnKind::amount ||
           kind == ColumnKind::balance;
}

double _charWidth(const PositionedWord &w)
{
    return (w.right - w.left) / double(std::max<qsizetype>(1, w.text.size()));
}

void _finishCell(HeadingCell &cell)
{
    std::stable_sort(cell.words.begin(), cell.words.end(), [](const PositionedWord &a, const PositionedWord &b) {
        return std::abs(a.y - b.y) > kSameRowTolerance ? a.y > b.y : a.left < b.left;
    });
    cell.left = kInfinity;
    cell.right = -kInfinity;
    QStringList texts;
    for (const PositionedWord &w : cell.words) {
        cell.left = std::min(cell.left, w.left);
        cell.right = std::max(cell.right, w.right);
        texts.append(w.text);
    }
    cell.text = texts.join(u' ');
}

ColumnKind _columnKindOf(const QString &text)
{
    const QString cell = text.trimmed().toLower();
    const std::optional<stmt::Heading> heading = stmt::headingOf(cell);
    if (!heading)
        return ColumnKind::other;
    switch (*heading) {
    case stmt::Heading::date:
        return ColumnKind::date;
    case stmt::Heading::narration:
        return ColumnKind::narration;
    case stmt::Heading::reference:
        return ColumnKind::reference;
    case stmt::Heading::indicator:
        return ColumnKind::indicator;
    case stmt::Heading::debit:
        // "Withdrawal/Deposit", "Debit / Credit": one column for both directions.
        return stmt::namesHeading(stmt::Heading::credit, cell) ? ColumnKind::amount : ColumnKind::debit;
    case stmt::Heading::credit:
        return ColumnKind::credit;
    case stmt::Heading::balance:
        return ColumnKind::balance;
    case stmt::Heading::amount:
        return ColumnKind::amount;
    }
    return ColumnKind::other;
}

// The words of the heading rows gathered into cells: words stacked over each other, words a space apart on one
// row of print, and the qualifiers after a name ("Withdrawal Amt. (INR)") belong to one cell.
QList<HeadingCell> _headingCells(QList<PositionedWord> words)
{
    std::stable_sort(words.begin(), words.end(),
                     [](const PositionedWord &a, const PositionedWord &b) { return a.left < b.left; });
    const qsizetype n = words.size();
    QList<qsizetype> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const auto find = [&](qsizetype i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            const PositionedWord &a = words[i];
            const PositionedWord &b = words[j];
            const bool sameRow = std::abs(a.y - b.y) <= kSameRowTolerance;
            bool join = false;
            if (!sameRow) {
                join = std::min(a.right, b.right) - std::max(a.left, b.left) > 0;
            } else {
                // The next word on the row (nothing of the row stands between them).
                bool next = true;
                for (qsizetype k = i + 1; k < j && next; ++k)
                    next = std::abs(words[k].y - a.y) > kSameRowTolerance;
                const double gap = b.left - a.right;
                const double charWidth = std::max(_charWidth(a), _charWidth(b));
                // A heading word that starts right where the word before it ends, no space apart, starts a cell:
                // the one before was cut at its cell's edge ("Withdrawal Amo" against "Deposit Amount").
                const bool cut = gap < 0.2 * charWidth && !b.text.isEmpty() && b.text.front().isUpper() &&
                                 stmt::startsHeading(b.text);
                // Words a word apart are one cell, by the one rule of the page's rows and cells (page_rows.h); a
                // qualifier ("Amt.", "(INR)") belongs to the name before it a little further off.
                join = next && !cut &&
                       (wordGapBetween(a, b) != WordGap::cell ||
                        (gap <= kQualifierGap && stmt::headingQualifierRe().match(b.text).hasMatch()));
            }
            if (join)
                parent[find(j)] = find(i);
        }
    }
    std::map<qsizetype, HeadingCell> byRoot;
    for (qsizetype i = 0; i < n; ++i)
        byRoot[find(i)].words.append(words[i]);
    QList<HeadingCell> cells;
    for (auto &[root, cell] : byRoot) {
        _finishCell(cell);
        cells.append(cell);
    }
    return cells;
}

// The stretches of x the words cover, merged where less than a character's width parts them (the space between
// the words of one cell).
QList<std::pair<double, double>> _covered(const QList<const Line *> &lines)
{
    struct Span
    {
        double left;
        double right;
        double charWidth;
    };
    QList<Span> spans;
    for (const Line *line : lines) {
        for (const PositionedWord &w : line->words)
            spans.append({w.left, w.right, _charWidth(w)});
    }
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.left < b.left; });
    QList<std::pair<double, double>> merged;
    double charWidth = 0;
    for (const Span &span : spans) {
        if (!merged.isEmpty() && span.left <= merged.last().second + std::max(charWidth, span.charWidth)) {
            merged.last().second = std::max(merged.last().second, span.right);
        } else {
            merged.append({span.left, span.right});
        }
        charWidth = span.charWidth;
    }
    return merged;
}

// A heading cell whose words stand over columns the figures keep apart ("Txn Date" run into "Value Date") is
// split where they do.
QList<HeadingCell> _splitByFigures(const QList<HeadingCell> &cells, const QList<const Line *> &figureLines)
{
    const QList<std::pair<double, double>> columns = _covered(figureLines);
    QList<HeadingCell> out;
    for (const HeadingCell &cell : cells) {
        std::map<qsizetype, HeadingCell> parts;
        qsizetype last = -1;
        for (const PositionedWord &w : cell.words) {
            // A word cut at its cell's edge ("Transaction Da") goes with the word before it, wherever it printed.
            if (last >= 0 && stmt::cutHeadingWord(w.text)) {
                parts[last].words.append(w);
                continue;
            }
            qsizetype best = -1;
            double overlap = 0;
            for (qsizetype k = 0; k < columns.size(); ++k) {
                const double o = std::min(w.right, columns[k].second) - std::max(w.left, columns[k].first);
                if (o > overlap) {
                    overlap = o;
                    best = k;
                }
            }
            if (best < 0)
                best = last;
            last = best;
            parts[best].words.append(w);
        }
        if (parts.size() < 2 || parts.contains(-1)) {
            out.append(cell);
            continue;
        }
        for (auto &[column, part] : parts) {
            _finishCell(part);
            out.append(part);
        }
    }
    return out;
}

// Where the words between two x positions leave a stretch covered by the fewest of them: the middle of the one
// beside a column of figures (text reaches out from its heading, figures stand aligned, so the gap beside the
// figures is the column's edge), or, between two columns of text, of the last one before the next heading starts
// (a column's text starts at its heading or left of it), else of the widest.
double _gapBetween(double from, double to, const QList<const Line *> &lines, Prefer prefer, double nextHeading)
{
    if (!(to > from))
        return from;
    // Coverage changes at word edges: +1 at a left edge, -1 at a right edge.
    QList<std::pair<double, int>> edges;
    QList<double> charWidths;
    int base = 0;
    for (const Line *line : lines) {
        for (const PositionedWord &w : line->words) {
            if (w.right <= from || w.left >= to)
                continue;
            charWidths.append(_charWidth(w));
            if (w.left <= from)
                ++base;
            else
                edges.append({w.left, 1});
            if (w.right < to)
                edges.append({w.right, -1});
        }
    }
    std::sort(edges.begin(), edges.end());
    QList<std::pair<int, std::pair<double, double>>> stretches; // coverage, [a, b)
    int depth = base;
    double at = from;
    for (const auto &[x, step] : edges) {
        if (x > at)
            stretches.append({depth, {at, x}});
        depth += step;
        at = std::max(at, x);
    }
    if (to > at)
        stretches.append({depth, {at, to}});
    if (stretches.isEmpty())
        return (from + to) / 2;
    // Beside a column of dates or figures, a gap no wider than a space parts the words of one cell ("31 May
    // 2024"), not two columns. (Two columns of text may stand a space apart.)
    if (prefer != Prefer::beforeHeading && !charWidths.isEmpty()) {
        std::nth_element(charWidths.begin(), charWidths.begin() + charWidths.size() / 2, charWidths.end());
        const double space = 0.7 * charWidths[charWidths.size() / 2];
        for (qsizetype k = 1; k + 1 < stretches.size(); ++k) {
            auto &[covering, span] = stretches[k];
            if (covering == 0 && span.second - span.first <= space)
                covering = 1;
        }
    }
    int fewest = INT_MAX;
    for (const auto &s : stretches)
        fewest = std::min(fewest, s.first);
    const std::pair<double, double> *best = nullptr;
    const std::pair<double, double> *widest = nullptr;
    for (const auto &s : stretches) {
        if (s.first != fewest)
            continue;
        if (!widest || s.second.second - s.second.first > widest->second - widest->first)
            widest = &s.second;
        if (!best || prefer == Prefer::rightmost ||
            (prefer == Prefer::beforeHeading && s.second.second <= nextHeading + kSameRowTolerance))
            best = &s.second;
    }
    if (prefer == Prefer::widest || (prefer == Prefer::beforeHeading && best->second > nextHeading + kSameRowTolerance))
        best = widest;
    return (best->first + best->second) / 2;
}

// Each heading cell's column kind: each kind names one column; of two date columns the transaction date's is kept,
// the other is a value date. Gives the date column's cell (-1 for none) and the kinds named.
void _nameKinds(QList<HeadingCell> &cells, int &dateCell, std::set<ColumnKind> &taken)
{
    int dateRank = -1;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        HeadingCell &cell = cells[k];
        const QString named = stmt::wholeHeading(cell.text);
        cell.kind = _columnKindOf(named);
        if (cell.kind == ColumnKind::date) {
            const int rank = stmt::dateHeadingRank(named.toLower());
            if (rank > dateRank) {
                if (dateCell >= 0)
                    cells[dateCell].kind = ColumnKind::valueDate;
                dateCell = int(k);
                dateRank = rank;
            } else {
                cell.kind = ColumnKind::valueDate;
            }
        } else if (cell.kind != ColumnKind::other && !taken.insert(cell.kind).second &&
                   cell.kind != ColumnKind::indicator) {
            // A kind names one column; but a Dr/Cr column may stand beside the amount and another beside the balance.
            cell.kind = ColumnKind::other;
        } else if (cell.kind == ColumnKind::other && stmt::serialHeadingRe().match(named).hasMatch()) {
            cell.kind = ColumnKind::serial;
        }
    }
}

// The narration cell of a heading without one, between the date cell and the next: it starts where the dates end.
void _addNarration(QList<HeadingCell> &cells, int dateCell, const QList<const Line *> &below)
{
    if (dateCell + 1 >= cells.size())
        return;
    HeadingCell narration;
    narration.kind = ColumnKind::narration;
    narration.left = cells[dateCell].right;
    narration.right = cells[dateCell + 1].left;
    if (narration.right > narration.left) {
        // Its start is where the dates end.
        double datesEnd = cells[dateCell].right;
        for (const Line *line : below) {
            for (const PositionedWord &w : line->words) {
                if (w.left < cells[dateCell].right && _wholeDateRe().match(w.text).hasMatch())
                    datesEnd = std::max(datesEnd, w.right);
            }
        }
        narration.left = std::min(datesEnd, narration.right);
        cells.insert(dateCell + 1, narration);
    }
}

// Where each column of figures stands: its figures, set to one edge of the column, stand right of the column's
// heading or under it, and end before the next heading starts (a heading is set left, in the middle or right).
QList<std::optional<std::pair<double, double>>> _figureSpans(const QList<HeadingCell> &cells,
                                                             const QList<const Line *> &below)
{
    QList<std::optional<std::pair<double, double>>> figureSpans(cells.size());
    {
        QList<const Line *> figureWords;
        QList<Line> kept;
        kept.reserve(below.size());
        for (const Line *line : below) {
            Line only{line->y, {}, line->number};
            for (const PositionedWord &w : line->words) {
                if (_isFigure(w.text))
                    only.words.append(w);
            }
            kept.append(only);
        }
        for (const Line &line : kept)
            figureWords.append(&line);
        for (const auto &[left, right] : _covered(figureWords)) {
            qsizetype owner = -1;
            for (qsizetype k = 0; k < cells.size(); ++k) {
                if (!cells[k].words.isEmpty() && cells[k].left < right - 0.5 &&
                    (owner < 0 || cells[k].left > cells[owner].left))
                    owner = k;
            }
            if (owner < 0 || !_isFigureKind(cells[owner].kind))
                continue;
            std::optional<std::pair<double, double>> &span = figureSpans[owner];
            span =
                span ? std::pair{std::min(span->first, left), std::max(span->second, right)} : std::pair{left, right};
        }
    }
    return figureSpans;
}

// Where each column parts from the next: between columns of figures, the gap between their figures; after the
// lines' numbers, where they end; else the gap the words below leave between the headings.
void _placeColumns(const QList<HeadingCell> &cells, const QList<std::optional<std::pair<double, double>>> &figureSpans,
                   const QList<const Line *> &below, const QList<const Line *> &figureLines, Table &table)
{
    for (qsizetype k = 0; k + 1 < cells.size(); ++k) {
        const HeadingCell &a = cells[k];
        const HeadingCell &b = cells[k + 1];
        // Between two columns of figures, the gap between their figures.
        if (figureSpans[k] && figureSpans[k + 1] && figureSpans[k]->second < figureSpans[k + 1]->first) {
            const double boundary = (figureSpans[k]->second + figureSpans[k + 1]->first) / 2;
            table.columns[k].to = boundary;
            table.columns[k + 1].from = boundary;
            continue;
        }
        // The lines' numbers, set to the right of their column, end where it does: the next column's text may
        // start less than a space after them ("1 02-09-2026").
        if (a.kind == ColumnKind::serial) {
            double edge = -kInfinity;
            for (const Line *line : figureLines) {
                for (const PositionedWord &w : line->words) {
                    if (w.right > a.left && w.right < b.left + 0.5 * _charWidth(w) &&
                        _wholeNumberRe().match(w.text).hasMatch())
                        edge = std::max(edge, w.right);
                }
            }
            if (edge > -kInfinity) {
                table.columns[k].to = edge;
                table.columns[k + 1].from = edge;
                continue;
            }
        }
        // Dates and figures stand aligned in their columns; text reaches out from its heading.
        const auto aligned = [](ColumnKind kind) {
            return _isFigureKind(kind) || kind == ColumnKind::date || kind == ColumnKind::valueDate;
        };
        const Prefer prefer = aligned(a.kind) && aligned(b.kind) ? Prefer::widest
                              : aligned(b.kind)                  ? Prefer::rightmost
                              : aligned(a.kind)                  ? Prefer::leftmost
                                                                 : Prefer::beforeHeading;
        // The gap is sought between the headings' middles, and outside the figures of either.
        double from = a.words.isEmpty() ? a.left : (a.left + a.right) / 2;
        double to = (b.left + b.right) / 2;
        if (figureSpans[k] && figureSpans[k]->second < to)
            from = std::max(from, figureSpans[k]->second);
        if (figureSpans[k + 1] && figureSpans[k + 1]->first > from)
            to = std::min(to, figureSpans[k + 1]->first);
        double boundary;
        if (b.words.isEmpty())
            boundary = b.left; // the narration made for a heading without one starts where the dates end
        else
            boundary = _gapBetween(from, to, below, prefer, b.left);
        table.columns[k].to = boundary;
        table.columns[k + 1].from = boundary;
    }
}

// Whether a word is a month's name, perhaps shortened or followed by a point or a comma ("Apr", "April,").
bool _isMonthName(QStringView word)
{
    static const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    qsizetype letters = 0;
    while (letters < word.size() && word[letters].isLetter())
        ++letters;
    if (letters < 3 || letters > 9 || word.size() - letters > 1)
        return false;
    return std::any_of(std::begin(months), std::end(months), [&](const char *month) {
        return word.first(3).compare(QLatin1StringView(month), Qt::CaseInsensitive) == 0;
    });
}

// Whether a word is a day of a month: one or two digits, perhaps "st", "nd", "rd" or "th", a point or a comma.
bool _isDay(QStringView word)
{
    qsizetype digits = 0;
    while (digits < word.size() && word[digits].isDigit())
        ++digits;
    if (digits < 1 || digits > 2)
        return false;
    QStringView rest = word.sliced(digits);
    if (rest.endsWith(u',') || rest.endsWith(u'.'))
        rest.chop(1);
    return rest.isEmpty() || (rest.size() == 2 && rest.front().isLetter() && rest.back().isLetter());
}

// Whether two words may begin a date written in words: a day and a month's name ("17 Apr"), or a month's name and a
// day ("Apr 17,").
bool _mayStartDate(const QString &word, const QString &next)
{
    return (_isDay(word) && _isMonthName(next)) || (_isMonthName(word) && !next.isEmpty() && next.front().isDigit());
}

// The rows of print from `from` on as they set where the columns part, up to a summary's own heading (whose figures
// stand under columns of their own): an opening or closing balance or a total written as a sentence across the
// columns ("Closing Balance: 14,829.65") sets nothing, nor does a rule drawn in dashes; a date written in words
// ("17 Apr 2024") is one word, so that no column edge falls inside it.
QList<Line> _partingLines(const QList<Line> &lines, qsizetype from)
{
    // A rule: three or more of these and nothing else.
    const auto isRule = [](const QString &text) {
        return text.size() >= 3 &&
               std::all_of(text.begin(), text.end(), [](QChar c) { return QStringView(u"-=_*~.").contains(c); });
    };
    QList<Line> out;
    out.reserve(lines.size() - std::min(from, lines.size()));
    for (qsizetype k = from; k < lines.size(); ++k) {
        const Line &line = lines[k];
        // The table ends where a summary's own heading starts: its figures stand under other columns.
        if (_isSummaryHeadingLine(line))
            break;
        // A summary written as a sentence begins with a word; a line that begins with its date is none.
        if (!line.words.isEmpty() && !line.words.first().text.isEmpty() && line.words.first().text.front().isLetter() &&
            stmt::summaryOf(_textOf(line.words)) != stmt::Summary::none)
            continue;
        // The line's words once one of them changes; the line itself, shared, while none does.
        QList<PositionedWord> words;
        bool changed = false;
        const auto change = [&](qsizetype before) {
            if (!changed)
                words = line.words.mid(0, before);
            changed = true;
        };
        for (qsizetype i = 0; i < line.words.size(); ++i) {
            const PositionedWord &w = line.words[i];
            if (isRule(w.text)) {
                change(i);
                continue;
            }
            qsizetype last = i;
            if (i + 1 < line.words.size() && _mayStartDate(w.text, line.words[i + 1].text)) {
                for (qsizetype j = std::min(i + 2, line.words.size() - 1); j > i && last == i; --j) {
                    QStringList texts;
                    for (qsizetype n = i; n <= j; ++n)
                        texts << line.words[n].text;
                    if (_isWholeDate(texts.join(u' ')))
                        last = j;
                }
            }
            if (last > i) {
                change(i);
                QStringList texts;
                for (qsizetype n = i; n <= last; ++n)
                    texts << line.words[n].text;
                words.append({texts.join(u' '), w.left, line.words[last].right, line.y});
                i = last;
            } else if (changed) {
                words.append(w);
            }
        }
        out.append(changed ? Line{line.y, words, line.number} : line);
    }
    return out;
}

// The heading rows around a row of print that names a column of figures: the rows above and below it, each close
// to the next, whose words are all names of columns or parts of them. Cells of a date column and of an amount,
// debit or credit column make it a statement's heading; the lines below it set where its columns part.
std::optional<Heading> _headingAt(const QList<Line> &lines, qsizetype seed)
{
    // A row of print of a heading names something: a rule of dashes under it is none of it. Its words name columns
    // or are parts of their names; a heading may also name columns the statement's lines do not need ("Branch
    // Name", "Txn No."), as long as it holds no figure or date and names at least three columns of its own, more
    // than the words it holds besides.
    const auto headingRow = [](const Line &line) {
        const QList<PositionedWord> words = _splitRunTogether(line.words);
        const bool named = std::any_of(words.begin(), words.end(), [](const PositionedWord &w) {
            return std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isLetter(); });
        });
        if (!named)
            return false;
        int naming = 0;
        int parts = 0;
        int others = 0;
        bool digits = false;
        for (const PositionedWord &w : words) {
            digits = digits || std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isDigit(); });
            if (stmt::headingOf(w.text))
                ++naming;
            else if (stmt::headingQualifierRe().match(w.text).hasMatch() || stmt::isHeadingFragment(w.text) ||
                     stmt::cutHeadingWord(w.text))
                ++parts;
            else
                ++others;
        }
        return others == 0 || (!digits && naming >= 3 && others < naming);
    };
    if (!headingRow(lines[seed]))
        return std::nullopt;
    qsizetype first = seed;
    qsizetype last = seed;
    // Two rows of a heading stand a line of their text apart, a little more with a writer's leading.
    const auto rowGap = [&](qsizetype a, qsizetype b) {
        double em = 0;
        for (const Line *line : {&lines[a], &lines[b]}) {
            for (const PositionedWord &w : line->words)
                em = std::max(em, double(w.em));
        }
        return std::max(kHeadingRowGap, kHeadingRowEms * em);
    };
    while (first > 0 && lines[first - 1].y - lines[first].y <= rowGap(first - 1, first) && headingRow(lines[first - 1]))
        --first;
    while (last + 1 < lines.size() && lines[last].y - lines[last + 1].y <= rowGap(last, last + 1) &&
           headingRow(lines[last + 1]))
        ++last;

    QList<PositionedWord> words;
    for (qsizetype k = first; k <= last; ++k)
        words += _splitRunTogether(lines[k].words);
    const QList<Line> parting = _partingLines(lines, last + 1);
    QList<const Line *> below;
    QList<const Line *> figureLines;
    for (const Line &line : parting) {
        below.append(&line);
        if (std::any_of(line.words.begin(), line.words.end(),
                        [](const PositionedWord &w) { return _isFigure(w.text); }))
            figureLines.append(&line);
    }
    QList<HeadingCell> cells = _splitByFigures(_headingCells(words), figureLines);
    std::sort(cells.begin(), cells.end(),
              [](const HeadingCell &a, const HeadingCell &b) { return a.left + a.right < b.left + b.right; });

    int dateCell = -1;
    std::set<ColumnKind> taken;
    _nameKinds(cells, dateCell, taken);
    if (dateCell < 0 || !(taken.contains(ColumnKind::debit) || taken.contains(ColumnKind::credit) ||
                          taken.contains(ColumnKind::amount)))
        return std::nullopt;
    // A heading without a narration column: the text between the date and the next column is the narration.
    if (!taken.contains(ColumnKind::narration))
        _addNarration(cells, dateCell, below);

    Heading heading;
    heading.bottom = lines[last].y;
    heading.first = first;
    heading.last = last;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        Column column;
        column.kind = cells[k].kind;
        heading.table.columns.append(column);
    }
    const QList<std::optional<std::pair<double, double>>> figureSpans = _figureSpans(cells, below);
    _placeColumns(cells, figureSpans, below, figureLines, heading.table);
    return heading;
}

std::optional<Heading> _findHeading(const QList<Line> &lines, qsizetype from)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        // A heading begins with a name, never with digits (a line's date or number).
        if (lines[i].words.isEmpty() ||
            std::any_of(lines[i].words.first().text.begin(), lines[i].words.first().text.end(),
                        [](QChar c) { return c.isDigit(); }))
            continue;
        // The words that may name a column of figures hold one of these; the patterns are tried on them alone.
        static const char16_t *const stems[] = {u"dr", u"cr", u"deb", u"dep", u"bal", u"am", u"paid", u"flow", u"wdl"};
        const bool namesFigures =
            std::any_of(lines[i].words.begin(), lines[i].words.end(), [](const PositionedWord &w) {
                if (std::none_of(std::begin(stems), std::end(stems), [&](const char16_t *stem) {
                        return w.text.contains(QStringView(stem), Qt::CaseInsensitive);
                    }))
                    return false;
                const std::optional<stmt::Heading> h = stmt::headingOf(w.text);
                return h == stmt::Heading::debit || h == stmt::Heading::credit || h == stmt::Heading::amount ||
                       h == stmt::Heading::balance;
            });
        if (!namesFigures)
            continue;
        if (std::optional<Heading> heading = _headingAt(lines, i))
            return heading;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------------
} // namespace stmt::positional
