#pragma once

// The stages of the positional reading of a statement PDF's words, shared between the files that hold them:
// the words and rows of print (bank_statement_print_rows), the heading row and its columns
// (bank_statement_heading), the rows read against the columns (bank_statement_row_reading), the wrapped cells
// joined to their rows (bank_statement_wrapped_cells), and the pages read into lines (bank_statement_positions).
// Private to the statements room.

#include "core/import/statements/bank_statement_parser.h"

#include "core/import/statements/bank_statement_lines.h"
#include "core/import/statements/bank_statement_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/tables/value_parsers.h"

#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <utility>

namespace stmt::positional {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The rows of print of one heading stand within this distance of each other, or within this many times the size of
// their text where that is larger.
constexpr double kHeadingRowGap = 12;
constexpr double kHeadingRowEms = 1.3;
// A qualifier word ("Amt.", "(INR)") belongs to the heading before it when it starts this close to it.
constexpr double kQualifierGap = 12;
// Two rows of print of a text column closer than this share of the pitch stand on each other: their letters
// overlap on the page, and whose words are whose cannot be told.
constexpr double kOverprintPitches = 0.6;
// The distance between the rows of print of one cell when a page shows none to measure.
constexpr double kDefaultPitch = 10;
// Two rows of print are one pitch apart when their distance is the pitch within this share of it ...
constexpr double kPitchShare = 0.045;
// ... or within this many units, whichever is more.
constexpr double kPitchSlack = 0.4;
// A row of print that continues a cell (the row above had no room for its first word) stands at most this many
// pitches below it, where a writer spaces the rows of one cell unevenly.
constexpr double kWrapGapPitches = 1.25;
// A row of the table holding only text that goes on with the line above it stands at most this many of the page's
// steps from one line to the next below that line's last row of print; a footer stands further off.
constexpr double kContinuationSteps = 1.5;
// A row of print that leaves more than this share of its column's room free at its end was not filled: where rows of
// print stand as far apart as lines, a row of text alone so short is a row of the table of its own, not the first row
// of the wrapped cell of the line below it.
constexpr double kUnfilledShare = 0.25;
// A date and an amount are one line's when they stand this many pitches apart or less.
constexpr double kDatePairingPitches = 1.6;
// The rows of print of a date wrapped in its cell stand this many pitches apart or less.
constexpr double kDateWrapPitches = 1.6;
// A date with no amount beside it is listed when it stands within this many pitches below the page's last line.
constexpr double kTrailingDatePitches = 3;
// A line whose words stand on baselines further apart than this is two rows of print run together.
constexpr double kBaselineGap = 1.2;

struct Line
{
    double y = 0;
    QList<PositionedWord> words; // left to right
    int number = 0;              // the row's place among the document's rows of print, from 1
};

enum class ColumnKind
{
    other,
    date,
    valueDate,
    narration,
    reference,
    indicator,
    debit,
    credit,
    amount,
    balance,
    serial, // "S No.", "Sl. No.": the lines' numbers, never a figure
};

struct Column
{
    ColumnKind kind = ColumnKind::other;
    double from = -kInfinity; // where the column begins ...
    double to = kInfinity;    // ... and where the next one does
};

struct Table
{
    QList<Column> columns; // left to right

    int at(double x) const
    {
        const auto it =
            std::upper_bound(columns.begin(), columns.end(), x, [](double v, const Column &c) { return v < c.to; });
        return it == columns.end() ? int(columns.size()) - 1 : int(it - columns.begin());
    }
    int of(ColumnKind kind) const
    {
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (columns[k].kind == kind)
                return int(k);
        }
        return -1;
    }
};

// A heading cell: the words of one column's name, on one or more rows of print.
struct HeadingCell
{
    QList<PositionedWord> words;
    double left = 0;
    double right = 0;
    QString text;
    ColumnKind kind = ColumnKind::other;
};

enum class Prefer
{
    widest,
    leftmost,
    rightmost,
    beforeHeading, // the last before the next heading's start, else the widest
};

struct Heading
{
    Table table;
    double bottom = 0;   // y of its lowest row of print
    qsizetype first = 0; // its rows of print, as indexes into the lines it was found in
    qsizetype last = 0;
};

enum class Align
{
    top,
    middle,
    bottom,
};

struct Row
{
    int number = 0; // the row of print with its figures
    double y = 0;
    QString date;
    bool dated = false;
    QString reference;                  // a reference stuck to the date
    QList<QStringList> columnPieces[2]; // narration, reference: one piece per row of print
    QString figures[4];                 // debit, credit, amount, balance as printed
    QString indicator;                  // the Dr/Cr beside a single amount
    QString balanceIndicator;           // the Dr/Cr beside the balance
    QString label;                     // text of the date column that is no date
    bool narrationOverprinted = false; // a row of print of its narration stands on another's (see _giveText)
    bool summaryFigures = false;       // undated, under a summary's heading (see _isSummaryFigures)
    QList<double> summaryValues;       // the figures of its row of print, for a summary's

    // Its figures as printed, joined with ", ".
    QString figureText() const
    {
        QStringList out;
        for (const QString &f : figures) {
            if (!f.isEmpty())
                out.append(f);
        }
        return out.join(QStringLiteral(", "));
    }
};

struct Unread
{
    int number = 0;
    QString text;
};

struct State
{
    std::optional<Table> table;
    QList<Row> rows;
    QList<Unread> unread;
    int lines = 0;
    std::array<int, 3> votes{}; // top, middle, bottom
    double pitch = 0;
    QList<PositionedWord> lastCell[2]; // narration, reference: the lowest cell of the column on the pages read
};

// One data row of print split into its columns' words.
struct Split
{
    const Line *line = nullptr;
    QList<QList<PositionedWord>> cells; // per column
    bool anchor = false;                // a figure in an amount column
};

// A date read from the date column, perhaps over two or three rows of print.
struct DateCell
{
    QString text;
    double top = 0;
    double bottom = 0;
    int number = 0;
    QString glued; // text stuck to the date, a reference
};

struct TextPiece
{
    qsizetype row = 0; // index into the page's rows of print
    double y = 0;      // the baseline of its words
    QStringList words;
    bool wrapped = false; // the row of print above it in its column had no room for its first word
    double spare = 0;     // the share of its column's room its row of print leaves free at its end
};

// One page's rows of print read against the table's columns.
struct PrintPage
{
    QList<Line> lines;
    QList<QList<bool>> figureWords; // per row of print, which of its words are figures
    std::optional<Heading> heading; // the table's heading, when the page has one
    const Table *table = nullptr;
    QList<Split> rows;                      // the rows of print under the heading
    QList<qsizetype> anchors;               // indexes into rows of the rows with figures, top first
    QMap<qsizetype, qsizetype> anchorOfRow; // row -> index into anchors
    double pitch = 0;
    double lineStep = 0; // the most common distance from one line's row of figures to the next's

    double yOf(qsizetype anchor) const { return rows[anchors[anchor]].line->y; }
};

bool _isWholeDate(const QString &text);
const QRegularExpression &_dateStartRe();
const QRegularExpression &_dateRestRe();

// A date column's cell on one row of print, with what its text makes of it.
struct DateText
{
    QString text;
    bool whole = false; // a whole date
    bool start = false; // the start of one that may go on below
    bool rest = false;  // what a date started above goes on with

    explicit DateText(const QString &t)
        : text(t), whole(_isWholeDate(t)), start(!whole && _dateStartRe().match(t).hasMatch()),
          rest(_dateRestRe().match(t).hasMatch())
    {
    }
};

struct PageDates
{
    QList<DateCell> dates;
    QMap<qsizetype, QString> labels; // the date column's text that is no date, by row
};

// A text column's rows of print one pitch apart, each after the first where the one above it wrapped: one cell, or
// the cells of several lines run together.
struct TextRun
{
    QList<TextPiece> pieces;
    QList<qsizetype> anchors; // the rows of figures standing within it, as indexes into the page's anchors
    qsizetype owner = -1;     // index into the page's anchors; -1 for none yet, -2 when given out piece by piece
    bool carried = false;     // continues the last line of the page before
};

const QRegularExpression &_figureRe();
const QRegularExpression &_markRe();
const QRegularExpression &_wholeNumberRe();
const QRegularExpression &_wholeDateRe();
const QRegularExpression &_dateStartRe();
const QRegularExpression &_dateRestRe();
const QRegularExpression &_dateGluedRe();
const QRegularExpression &_noiseRe();
QList<PositionedWord> _splitRunTogether(const QList<PositionedWord> &words);
bool _isFigure(const QString &text);
bool _isMark(const QString &text);
bool _finite(const PositionedWord &w);
QList<Line> _splitBaselines(const QList<Line> &lines);
QList<Line> _groupLines(const QList<PositionedWord> &words);
QString _textOf(const QList<PositionedWord> &words);
bool _isNoise(const QString &text);
bool _isSummaryHeadingLine(const Line &line);
bool _isFigureKind(ColumnKind kind);
double _charWidth(const PositionedWord &w);
void _finishCell(HeadingCell &cell);
ColumnKind _columnKindOf(const QString &text);
QList<HeadingCell> _headingCells(QList<PositionedWord> words);
QList<std::pair<double, double>> _covered(const QList<const Line *> &lines);
QList<HeadingCell> _splitByFigures(const QList<HeadingCell> &cells, const QList<const Line *> &figureLines);
double _gapBetween(double from, double to, const QList<const Line *> &lines, Prefer prefer, double nextHeading);
bool _isMonthName(QStringView word);
bool _isDay(QStringView word);
bool _mayStartDate(const QString &word, const QString &next);
QList<Line> _partingLines(const QList<Line> &lines, qsizetype from);
std::optional<Heading> _headingAt(const QList<Line> &lines, qsizetype seed);
std::optional<Heading> _findHeading(const QList<Line> &lines, qsizetype from = 0);
int _figureSlot(ColumnKind kind);
std::optional<double> _mostCommon(const QList<double> &distances);
double _pitchOf(const QList<double> &wrapped, const QList<Split> &rows, const Table &table, double before);
bool _onePitch(double distance, double pitch);
std::optional<QDate> _wholeDate(const QString &text);
bool _isWholeDate(const QString &text);
QString _joinDate(const QString &head, const QString &rest);
QList<TextPiece> _columnPieces(const QList<Split> &rows, int column, const Table &table,
                               const QList<PositionedWord> &before);
QString _dmy(const QDate &date);
QString _textOfColumn(const Row &row, int column);
QString _labelOf(const Row &row);
QList<Split> _splitRows(const PrintPage &page);
double _pagePitch(const PrintPage &page, const QList<TextPiece> (&piecesOf)[2],
                  const QMap<qsizetype, DateText> &dateTexts, double before);
PageDates _readDates(const PrintPage &page, const QMap<qsizetype, DateText> &dateTexts, State &state);
// Each row of figures' date; `undatedAbove` is the last line of the page before when it has none, which a date
// heading this page above every row of figures completes (a row broken at the page's foot).
QList<qsizetype> _pairDates(const PrintPage &page, const QList<DateCell> &dates, QList<Unread> &unread,
                            Row *undatedAbove);
bool _indicatorSignsBalance(const Table &table, qsizetype column);
QList<Row> _figureRows(const PrintPage &page, const PageDates &dates, const QList<qsizetype> &dateOfAnchor);
QList<double> _overprintedRows(const PrintPage &page, const QList<TextPiece> &pieces);
QList<TextRun> _runsOf(const PrintPage &page, const QList<TextPiece> &pieces);
bool _textOnly(const PrintPage &page, qsizetype row);
bool _rowsAreLines(const PrintPage &page);
qsizetype _continuedLine(const PrintPage &page, const QList<TextRun> &runs, qsizetype r);
void _giveText(const PrintPage &page, const QList<TextPiece> (&piecesOf)[2], State &state, QList<Row> &pageRows);
bool _isSummaryFigures(const PrintPage &page, qsizetype anchor);
QList<qsizetype> _tableStarts(const QList<Line> &lines, std::optional<Heading> &first);
void _readTable(QList<Line> lines, std::optional<Heading> heading, State &state);
void _readPage(const QList<PositionedWord> &pageWords, State &state);

} // namespace stmt::positional
