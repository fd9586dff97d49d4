#include "core/import/statements/bank_statement_positional.h"

// The positional reading of a PDF statement's words, read as the table it was printed from. The heading row (whose
// names may stand over two or three rows of print, "Txn" over "Date") names the columns; each column reaches to
// the gap the words below leave between its heading and the next. A line with a figure in an amount column is a
// statement line; its date is the date in the date column beside it, which may wrap over rows of print ("2 May"
// over "2026"); the text a cell wraps over further rows of print is given to the line whose cell it is, told by the
// spacing of the rows and by where a row of print had to wrap. A date without an amount, or an amount without a
// date, is no line: it is listed as left out.

namespace stmt::positional {

// Whether a row of figures stands under a summary's heading ("Opening Balance  Dr Count  Cr Count  Debits  Credits
// Closing Bal" on one of the two rows of print above it, with no figures between): a summary's, told by the lines
// its figures sum up once they are read.
bool _isSummaryFigures(const PrintPage &page, qsizetype anchor)
{
    const qsizetype at = page.rows[page.anchors[anchor]].line - page.lines.constData();
    for (qsizetype i = at - 1; i >= 0 && i >= at - 2; --i) {
        if (page.figureWords[i].contains(true))
            return false;
        if (_isSummaryHeadingLine(page.lines[i]))
            return true;
    }
    return false;
}

// Where each table of a page begins: the first at the page's top, each later one at its heading's first row of print
// (a page may hold a month's lines under one heading and the next month's under another). Gives the first table's
// heading too, found over the whole page.
QList<qsizetype> _tableStarts(const QList<Line> &lines, std::optional<Heading> &first)
{
    QList<qsizetype> starts{0};
    first = _findHeading(lines);
    std::optional<Heading> heading = first;
    while (heading && (heading = _findHeading(lines, heading->last + 1))) {
        if (heading->first > starts.last())
            starts.append(heading->first);
    }
    return starts;
}

void _readPage(const QList<PositionedWord> &pageWords, State &state)
{
    QList<Line> lines;
    {
        QList<PositionedWord> words;
        words.reserve(pageWords.size());
        for (const PositionedWord &w : pageWords) {
            if (_finite(w))
                words.append(w);
        }
        lines = _groupLines(words);
    }
    const int firstNumber = state.lines + 1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i].number = firstNumber + int(std::min<qsizetype>(i, INT_MAX - firstNumber));
    state.lines += int(std::min<qsizetype>(lines.size(), INT_MAX - state.lines));
    if (lines.isEmpty())
        return;
    std::optional<Heading> heading;
    const QList<qsizetype> starts = _tableStarts(lines, heading);
    if (starts.size() == 1) {
        _readTable(std::move(lines), std::move(heading), state);
        return;
    }
    for (qsizetype t = 0; t < starts.size(); ++t) {
        const qsizetype end = t + 1 < starts.size() ? starts[t + 1] : lines.size();
        QList<Line> part = lines.mid(starts[t], end - starts[t]);
        std::optional<Heading> partHeading = _findHeading(part);
        _readTable(std::move(part), std::move(partHeading), state);
    }
}

// One table of a page: its rows of print read under its heading (found in them), or, on a page without one, under
// the heading of the page before.
void _readTable(QList<Line> lines, std::optional<Heading> heading, State &state)
{
    PrintPage page;
    page.lines = std::move(lines);
    page.heading = std::move(heading);
    if (page.heading)
        state.table = page.heading->table;
    if (!state.table)
        return;
    page.table = &*state.table;
    const Table &table = *page.table;

    page.figureWords.reserve(page.lines.size());
    for (const Line &line : page.lines) {
        QList<bool> figures(line.words.size());
        for (qsizetype k = 0; k < line.words.size(); ++k)
            figures[k] = _isFigure(line.words[k].text);
        page.figureWords.append(figures);
    }
    page.rows = _splitRows(page);
    if (page.rows.isEmpty())
        return;
    for (qsizetype i = 0; i < page.rows.size(); ++i) {
        if (page.rows[i].anchor) {
            page.anchorOfRow.insert(i, page.anchors.size());
            page.anchors.append(i);
        }
    }
    QList<double> lineDistances;
    for (qsizetype a = 1; a < page.anchors.size(); ++a)
        lineDistances.append(page.yOf(a - 1) - page.yOf(a));
    page.lineStep = _mostCommon(lineDistances).value_or(0);

    const int dateColumn = table.of(ColumnKind::date);
    QMap<qsizetype, DateText> dateTexts; // the date column's cells, by row
    for (qsizetype i = 0; i < page.rows.size() && dateColumn >= 0; ++i) {
        if (!page.rows[i].cells[dateColumn].isEmpty())
            dateTexts.insert(i, DateText(_textOf(page.rows[i].cells[dateColumn])));
    }
    const int textColumns[2] = {table.of(ColumnKind::narration), table.of(ColumnKind::reference)};
    const QList<TextPiece> piecesOf[2] = {_columnPieces(page.rows, textColumns[0], table, state.lastCell[0]),
                                          _columnPieces(page.rows, textColumns[1], table, state.lastCell[1])};
    for (int t = 0; t < 2; ++t) {
        if (!piecesOf[t].isEmpty())
            state.lastCell[t] = page.rows[piecesOf[t].last().row].cells[textColumns[t]];
    }
    page.pitch = _pagePitch(page, piecesOf, dateTexts, state.pitch);
    state.pitch = page.pitch;

    const PageDates dates = _readDates(page, dateTexts, state);
    // The last line of the page before, when it has no date and is a line (no opening or closing balance).
    Row *undatedAbove = !page.heading || state.rows.isEmpty() || state.rows.last().dated ||
                                stmt::summaryOf(_labelOf(state.rows.last())) != stmt::Summary::none
                            ? nullptr
                            : &state.rows.last();
    const QList<qsizetype> dateOfAnchor = _pairDates(page, dates.dates, state.unread, undatedAbove);
    QList<Row> pageRows = _figureRows(page, dates, dateOfAnchor);
    _giveText(page, piecesOf, state, pageRows);

    for (qsizetype a = 0; a < page.anchors.size(); ++a) {
        // A row of figures without a date on a footer's or running title's row of print is none of the table's;
        // an opening or closing balance is told by its label.
        Row &row = pageRows[a];
        if (!row.dated && stmt::summaryOf(_labelOf(row)) == stmt::Summary::none &&
            _isNoise(_textOf(page.rows[page.anchors[a]].line->words)))
            continue;
        row.summaryFigures = !row.dated && _isSummaryFigures(page, a);
        if (row.summaryFigures) {
            for (const PositionedWord &w : page.rows[page.anchors[a]].line->words) {
                if (const std::optional<double> value = _isFigure(w.text) ? parseAmount(w.text) : std::nullopt)
                    row.summaryValues.append(*value);
            }
        }
        state.rows.append(row);
    }
}

} // namespace stmt::positional

using namespace stmt::positional;

namespace {

// A summary's figures that sum up the lines read are no line; others could not be read, and are listed.
void _listUnsummed(const QList<const Row *> &summaries, StatementParseResult &result)
{
    for (const Row *summary : summaries) {
        if (stmt::sumsUpTheLines(summary->summaryValues, result))
            continue;
        result.skipped.append(summary->number);
        result.rowErrors.append({summary->number, QStringLiteral("The figures ") + summary->figureText() +
                                                      QStringLiteral(" under a summary do not sum up the lines read; "
                                                                     "they are left out.")});
    }
    std::sort(result.skipped.begin(), result.skipped.end());
    std::stable_sort(result.rowErrors.begin(), result.rowErrors.end(),
                     [](const StatementRowError &a, const StatementRowError &b) { return a.number < b.number; });
}

// A line's amount from its figures: a withdrawal over a deposit when it has both; a single amount signed by its own
// mark, its indicator, or its minus, brackets or plus; a bare one by its column's convention or the balance chain.
// How it is written, the figure it was read from, and every figure it shows. None without an amount.
struct RowFigures
{
    double amount = 0;
    stmt::Written sign = stmt::Written::own;
    const QString *written = nullptr;
    QList<double> shown;
};

std::optional<RowFigures> _figuresOf(const Row &row)
{
    const auto valueOf = [](const QString &text) -> std::optional<double> {
        return text.isEmpty() ? std::nullopt : parseAmount(text);
    };
    const std::optional<double> debit = valueOf(row.figures[0]);
    const std::optional<double> credit = valueOf(row.figures[1]);
    const std::optional<double> single = valueOf(row.figures[2]);
    RowFigures out;
    for (const std::optional<double> &figure : {debit, credit, single}) {
        if (figure)
            out.shown.append(*figure);
    }
    if (debit && r2(*debit) != 0) {
        out.amount = -std::abs(*debit);
        out.written = &row.figures[0];
    } else if (credit && r2(*credit) != 0) {
        out.amount = std::abs(*credit);
        out.written = &row.figures[1];
    } else if (single && r2(*single) != 0) {
        out.written = &row.figures[2];
        stmt::Mark mark = stmt::suffixMark(row.figures[2]);
        if (mark == stmt::Mark::None)
            mark = stmt::markOf(row.indicator);
        out.amount = mark != stmt::Mark::None ? stmt::signedBy(*single, mark) : *single;
        out.sign = mark == stmt::Mark::Dr || (mark == stmt::Mark::None && *single < 0) ? stmt::Written::debitMark
                   : mark == stmt::Mark::Cr || row.figures[2].startsWith(u'+')         ? stmt::Written::creditMark
                                                                                       : stmt::Written::bare;
    } else {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<StatementParseResult> parseStatementPositional(const QList<QList<PositionedWord>> &pages)
{
    State state;
    for (const QList<PositionedWord> &page : pages)
        _readPage(page, state);

    StatementParseResult result;
    QList<stmt::ChainLine> read;
    QSet<int> overprinted;        // the rows of print of lines whose narration stands on another's
    QList<const Row *> summaries; // rows of figures under a summary's heading
    for (const Row &row : state.rows) {
        if (row.summaryFigures) {
            summaries.append(&row);
            continue;
        }
        if (row.narrationOverprinted)
            overprinted.insert(row.number);
        const QString narration = stmt::narrationText(_textOfColumn(row, 0));
        QString reference = _textOfColumn(row, 1);
        if (reference.isEmpty())
            reference = row.reference;
        const QString &balanceText = row.figures[3];
        std::optional<double> balance;
        if (!balanceText.isEmpty()) {
            if (const std::optional<double> value = parseAmount(balanceText)) {
                // Its own Dr or Cr after it, else the one in its indicator column.
                stmt::Mark mark = stmt::suffixMark(balanceText);
                if (mark == stmt::Mark::None)
                    mark = stmt::markOf(row.balanceIndicator);
                balance = stmt::signedBy(*value, mark);
            }
        }
        const QString label = _labelOf(row);
        const stmt::Summary summary = stmt::summaryOf(label);
        if (summary != stmt::Summary::none && !(_figuresOf(row) && _wholeDate(row.date))) {
            // An opening or closing balance without an amount takes its place in the chain; a total is no line.
            if (summary == stmt::Summary::total)
                continue;
            stmt::ChainLine lender;
            lender.number = row.number;
            lender.row.date = row.dated ? parseDateFlexible(row.date, true).value_or(QDate()) : QDate();
            lender.row.balance = stmt::importableBalance(balance);
            lender.summary = summary;
            if (lender.row.balance)
                read.append(lender);
            continue;
        }
        const std::optional<QDate> date = _wholeDate(row.date);
        if (!date) {
            state.unread.append({row.number, QStringLiteral("The line with the figures ") + row.figureText() +
                                                 QStringLiteral(" shows no date that could be read; it is left out.")});
            continue;
        }
        const std::optional<RowFigures> figures = _figuresOf(row);
        if (!figures) {
            state.unread.append(
                {row.number, QStringLiteral("The line dated ") + _dmy(*date) +
                                 QStringLiteral(" shows no amount that could be read; it is left out.")});
            continue;
        }
        const double amount = figures->amount;
        stmt::ChainLine line;
        line.number = row.number;
        line.row = BankRow{*date, narration.isEmpty() ? stmt::kNoNarration : narration, stmt::referenceText(reference),
                           isImportableAmount(amount) ? r2(amount) : amount, stmt::importableBalance(balance)};
        line.sign = figures->sign;
        line.written = *figures->written;
        // A line whose words call it an opening, a closing or a total is one unless its figures prove them.
        if (summary != stmt::Summary::none) {
            line.worded = summary;
            line.label = label;
            line.figures = figures->shown;
        }
        // A line written twice, its balance included, may be read once.
        if (balance && isImportableAmount(amount))
            line.repeat = stmt::repeatKey(
                *date, narration, reference,
                {row.figures[0], row.figures[1], row.figures[2], row.indicator, row.figures[3], row.balanceIndicator});
        read.append(std::move(line));
    }
    // What could not be read is said with the lines that could, by the number of its row of print.
    std::stable_sort(state.unread.begin(), state.unread.end(),
                     [](const Unread &a, const Unread &b) { return a.number < b.number; });
    for (const Unread &unread : state.unread) {
        result.skipped.append(unread.number);
        result.rowErrors.append({unread.number, unread.text});
    }
    stmt::settleLines(read, result);
    if (result.rows.isEmpty())
        return std::nullopt;
    _listUnsummed(summaries, result);
    for (int number : std::as_const(result.lineNumbers)) {
        if (overprinted.contains(number))
            result.overprintedNarrations.append(number);
    }
    return result;
}
