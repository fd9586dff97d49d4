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

// The positional reading of a PDF statement's words, read as the table it was printed from. The heading row (whose
// names may stand over two or three rows of print, "Txn" over "Date") names the columns; each column reaches to
// the gap the words below leave between its heading and the next. A line with a figure in an amount column is a
// statement line; its date is the date in the date column beside it, which may wrap over rows of print ("2 May"
// over "2026"); the text a cell wraps over further rows of print is given to the line whose cell it is, told by the
// spacing of the rows and by where a row of print had to wrap. A date without an amount, or an amount without a
// date, is no line: it is listed as left out.

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Words within this distance of each other's y form one row of print.
constexpr double kLineTolerance = 2.5;
// The rows of print of one heading stand within this distance of each other.
constexpr double kHeadingRowGap = 12;
// A qualifier word ("Amt.", "(INR)") belongs to the heading before it when it starts this close to it.
constexpr double kQualifierGap = 12;
// The distance between the rows of print of one cell when a page shows none to measure.
constexpr double kDefaultPitch = 10;
// Two rows of print are one pitch apart when their distance is the pitch within this share of it ...
constexpr double kPitchShare = 0.045;
// ... or within this many units, whichever is more.
constexpr double kPitchSlack = 0.4;
// A date and an amount are one line's when they stand this many pitches apart or less.
constexpr double kDatePairingPitches = 1.6;
// The rows of print of a date wrapped in its cell stand this many pitches apart or less.
constexpr double kDateWrapPitches = 1.6;
// A date with no amount beside it is listed when it stands within this many pitches below the page's last line.
constexpr double kTrailingDatePitches = 3;

const QRegularExpression &_figureRe()
{
    static const QRegularExpression re =
        stmt::pattern("^\\(?-?(\\d{1,3}(,\\d{2,3})*|\\d+)\\.\\d{2}\\)?-?(" BANK_WS "?(cr|dr)\\.?)?$", true);
    return re;
}

const QRegularExpression &_markRe()
{
    static const QRegularExpression re = stmt::pattern("^\\(?(cr|dr)\\.?\\)?$", true);
    return re;
}

const QRegularExpression &_qualifierRe()
{
    static const QRegularExpression re = stmt::pattern("^(amt\\.?|amount|\\(?(rs|inr)\\.?\\)?|\\(.*\\))$", true);
    return re;
}

// The heading of a column of the lines' numbers: "S No.", "Sl. No.", "Sr. No.", "Serial Number".
const QRegularExpression &_serialHeadingRe()
{
    static const QRegularExpression re =
        stmt::pattern("^(s|sl|sr|serial)\\.?" BANK_WS "*(no|nos|num|number)\\.?$", true);
    return re;
}

const QRegularExpression &_wholeNumberRe()
{
    static const QRegularExpression re = stmt::pattern("^\\d{1,6}$", false);
    return re;
}

// A whole date as statements print one: 03/04/2024, 2024-04-03, 3 Apr 2024, 03-Apr-24, Apr 3, 2024.
const QRegularExpression &_wholeDateRe()
{
    static const QRegularExpression re =
        stmt::pattern("^(\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{2,4}|\\d{4}-\\d{1,2}-\\d{1,2}|\\d{1,2}(st|nd|rd|th)?[-/." BANK_WS
                      "]*[A-Za-z]{3,9}\\.?[-/.,'" BANK_WS "]*\\d{2,4}|[A-Za-z]{3,9}\\.?[-/." BANK_WS
                      "]+\\d{1,2}(st|nd|rd|th)?[-/.,'" BANK_WS "]+\\d{2,4})$",
                      false);
    return re;
}

// The start of a date that may go on in the row of print below: a day, with or without its month.
const QRegularExpression &_dateStartRe()
{
    static const QRegularExpression re =
        stmt::pattern("^(\\d{1,2}([-/.]|" BANK_WS "|$)|\\d{4}-|[A-Za-z]{3,9}\\.?[-/." BANK_WS "]+\\d{1,2}\\b)", false);
    return re;
}

// What a date wrapped in its cell goes on with: its month, its year, or both.
const QRegularExpression &_dateRestRe()
{
    static const QRegularExpression re = stmt::pattern(
        "^([-/.']?[A-Za-z]{3,9}\\.?([-/.,'" BANK_WS "]*\\d{2,4})?|[-/.']?\\d{2,4}|[-/.]\\d{1,2}[-/.]\\d{2,4})$", false);
    return re;
}

// A date with text stuck to it: 03/04/2024NEFT.
const QRegularExpression &_dateGluedRe()
{
    static const QRegularExpression re = stmt::pattern("^(\\d{2}[/-]\\d{2}[/-]\\d{2,4})([A-Za-z]\\S*)$", false);
    return re;
}

const QRegularExpression &_noiseRe()
{
    static const QRegularExpression re = stmt::pattern(
        "PAGE" BANK_WS "*TOTAL|PAGE" BANK_WS "+\\d+" BANK_WS "+OF" BANK_WS "+\\d+|PAGE" BANK_WS "+\\d+" BANK_WS
        "*$|VISIT" BANK_WS "+US" BANK_WS "+AT|CUSTOMER" BANK_WS "+CARE|TOLL" BANK_WS "+FREE|BROUGHT" BANK_WS
        "+FORWARD|CARRIED" BANK_WS "+FORWARD|B/?F" BANK_WS "*:|C/?F" BANK_WS "*:|TOTAL" BANK_WS "*\\(|END" BANK_WS
        "+OF" BANK_WS "+REPORT|HTTPS?://|^\\d{2}[-/]\\d{2}[-/]\\d{4}" BANK_WS "+\\d{2}:\\d{2}(:\\d{2})?" BANK_WS,
        false);
    return re;
}

const char *const kNoisePhrases[] = {"OPENING BALANCE", "CLOSING BALANCE", "STATEMENT OF",
                                     "ACCOUNT SUMMARY", "GRAND TOTAL",     "SUB TOTAL"};

// Words that stand in a heading row without naming a column themselves: "Txn" over "Date", "Ref" over "No.".
bool _headingFragment(const QString &word)
{
    static const std::set<QString> fragments = {
        "txn",  "tran", "trans", "transaction", "value",   "val",     "posting", "post",
        "book", "no",   "nos",   "number",      "num",     "sl",      "sr",      "serial",
        "s",    "amt",  "inr",   "rs",          "closing", "opening", "running", "available",
        "type", "mode", "id",    "of",          "and",     "in",      "or",      "the"};
    const QString l = stmt::letters(word);
    if (l.isEmpty()) // punctuation alone ("/", "-"); never a figure or a date
        return std::none_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    return fragments.contains(l);
}

// The heading words a sheet program may print cut at their cell's edge ("Withdrawal Amo", "Transaction Da",
// "Cheque Numb"), where the next column's heading begins.
const char *const kCuttableHeadingWords[] = {"amount",   "date",       "number",      "balance",     "deposit",
                                             "deposits", "withdrawal", "withdrawals", "debit",       "credit",
                                             "cheque",   "remarks",    "narration",   "particulars", "description",
                                             "details",  "reference",  "transaction", "value"};

// The heading word a word is the start of, cut at its cell's edge: "Amo" and "Amoun" are "amount", "Da" is
// "date"; none for a word that names a heading or a part of one itself, is too short, or starts more than one.
std::optional<QString> _cutHeadingWord(const QString &word)
{
    const QString l = stmt::letters(word);
    if (l.size() < 2 || l.size() != word.size() || stmt::headingOf(word) || _headingFragment(word))
        return std::nullopt;
    std::optional<QString> whole;
    for (const char *candidate : kCuttableHeadingWords) {
        const QLatin1StringView full(candidate);
        if (full.size() > l.size() && full.startsWith(l)) {
            if (whole && !full.startsWith(*whole) && !whole->startsWith(full))
                return std::nullopt;
            if (!whole || full.size() < whole->size())
                whole = QString(full);
        }
    }
    return whole;
}

// A heading cell's text with a word cut at its cell's edge written whole, to tell the column it names.
QString _wholeHeading(const QString &text)
{
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words) {
        if (const std::optional<QString> whole = _cutHeadingWord(word))
            word = *whole;
    }
    return words.join(u' ');
}

// Whether a word of a heading row starts a column's heading of its own: it names one, or is a part of one.
bool _startsHeading(const QString &word)
{
    return stmt::headingOf(word) || _headingFragment(word);
}

// About how wide a character prints, in thousandths of its text size (a sans-serif face's widths): enough to tell
// where in a word that runs two headings together the second begins.
int _glyphWidth(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'i' || u == u'j' || u == u'l' || u == u'.' || u == u',' || u == u':' || u == u';' || u == u'\'' ||
        u == u'I' || u == u'!' || u == u'|')
        return 250;
    if (u == u'f' || u == u't' || u == u'r' || u == u'(' || u == u')' || u == u'-' || u == u'/')
        return 320;
    if (u == u'm' || u == u'M' || u == u'W')
        return 860;
    if (u == u'w')
        return 720;
    if (u >= u'A' && u <= u'Z')
        return 690;
    return 550;
}

// A row of print's words with the words that run two columns' headings together split where the second begins
// ("AmoDeposit", "No.Txn", "NumbTransaction": a small letter, a point or a bracket, then a capital that starts a
// heading word). The parts stand against each other, no space apart: where one cell's text was cut, the next's
// begins.
QList<PositionedWord> _splitRunTogether(const QList<PositionedWord> &words)
{
    QList<PositionedWord> out;
    out.reserve(words.size());
    for (const PositionedWord &word : words) {
        PositionedWord rest = word;
        for (qsizetype i = 1; i < rest.text.size(); ++i) {
            const QChar before = rest.text[i - 1];
            const QChar here = rest.text[i];
            if (!(here.unicode() >= u'A' && here.unicode() <= u'Z') ||
                !((before.unicode() >= u'a' && before.unicode() <= u'z') || before == u'.' || before == u')'))
                continue;
            qsizetype end = i + 1;
            while (end < rest.text.size() && rest.text[end].isLetter())
                ++end;
            if (!_startsHeading(rest.text.mid(i, end - i)))
                continue;
            int total = 0;
            int head = 0;
            for (qsizetype k = 0; k < rest.text.size(); ++k) {
                total += _glyphWidth(rest.text[k]);
                if (k < i)
                    head += _glyphWidth(rest.text[k]);
            }
            const double at = rest.left + (rest.right - rest.left) * head / std::max(1, total);
            out.append(PositionedWord{rest.text.left(i), rest.left, at, rest.y});
            rest = PositionedWord{rest.text.mid(i), at, rest.right, rest.y};
            i = 0;
        }
        out.append(rest);
    }
    // A word cut at its cell's edge may print past it, over the start of the next heading: it ends where that
    // begins.
    std::stable_sort(out.begin(), out.end(),
                     [](const PositionedWord &a, const PositionedWord &b) { return a.left < b.left; });
    for (qsizetype k = 0; k + 1 < out.size(); ++k) {
        PositionedWord &a = out[k];
        const PositionedWord &b = out[k + 1];
        if (b.left < a.right && b.left > a.left && !b.text.isEmpty() && b.text.front().isUpper() &&
            _startsHeading(b.text))
            a.right = b.left;
    }
    return out;
}

bool _isFigure(const QString &text)
{
    // Every figure has its paise after a point: most words have none, and need no pattern.
    return text.contains(u'.') && _figureRe().match(text).hasMatch();
}

bool _isMark(const QString &text)
{
    return _markRe().match(text).hasMatch();
}

bool _finite(const PositionedWord &w)
{
    return std::isfinite(w.left) && std::isfinite(w.right) && std::isfinite(w.y);
}

// ---------------------------------------------------------------------------------------------------------------
// Rows of print

struct Line
{
    double y = 0;
    QList<PositionedWord> words; // left to right
    int number = 0;              // the row's place among the document's rows of print, from 1
};

// A line whose words stand on baselines further apart than this is two rows of print run together.
constexpr double kBaselineGap = 1.2;

// Each line's words split where their baselines part by more than kBaselineGap: the words of one row of print
// stand on one baseline (within a little), while a sheet's cell whose wrapped text runs up over the row above
// prints its lines a little off that row's baseline.
QList<Line> _splitBaselines(const QList<Line> &lines)
{
    QList<Line> out;
    out.reserve(lines.size());
    for (const Line &line : lines) {
        QList<PositionedWord> words = line.words;
        std::stable_sort(words.begin(), words.end(),
                         [](const PositionedWord &a, const PositionedWord &b) { return a.y > b.y; });
        qsizetype start = 0;
        for (qsizetype k = 1; k <= words.size(); ++k) {
            if (k < words.size() && words[k - 1].y - words[k].y <= kBaselineGap)
                continue;
            if (start == 0 && k == words.size()) {
                out.append(line);
                break;
            }
            Line part{words[start].y, words.mid(start, k - start), 0};
            out.append(part);
            start = k;
        }
    }
    return out;
}

// Each word joins the first line made (in order of making) whose y is within the tolerance of its own,
// otherwise it starts a line. Lines are indexed by y: as a new line starts only where no line is within the
// tolerance, any window of twice the tolerance holds at most three lines, and a page stays near-linear.
QList<Line> _groupLines(const QList<PositionedWord> &words)
{
    QList<Line> lines;
    std::multimap<double, qsizetype> byY;
    for (const PositionedWord &word : words) {
        qsizetype target = -1;
        for (auto it = byY.lower_bound(word.y - 2 * kLineTolerance);
             it != byY.end() && it->first <= word.y + 2 * kLineTolerance; ++it) {
            if (std::abs(lines[it->second].y - word.y) <= kLineTolerance && (target < 0 || it->second < target))
                target = it->second;
        }
        if (target < 0) {
            target = lines.size();
            lines.append(Line{word.y, {}, 0});
            byY.emplace(word.y, target);
        }
        lines[target].words.append(word);
    }
    lines = _splitBaselines(lines);
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.y > b.y; });
    for (Line &line : lines) {
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PositionedWord &a, const PositionedWord &b) { return a.left < b.left; });
    }
    return lines;
}

QString _textOf(const QList<PositionedWord> &words)
{
    QStringList texts;
    for (const PositionedWord &w : words)
        texts.append(w.text);
    return texts.join(u' ');
}

bool _isNoise(const QString &text)
{
    const QString upper = text.toUpper();
    for (const char *phrase : kNoisePhrases) {
        if (upper.contains(QLatin1StringView(phrase)))
            return true;
    }
    return _noiseRe().match(upper).hasMatch();
}

// ---------------------------------------------------------------------------------------------------------------
// Columns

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

bool _isFigureKind(ColumnKind kind)
{
    return kind == ColumnKind::debit || kind == ColumnKind::credit || kind == ColumnKind::amount ||
           kind == ColumnKind::balance;
}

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

double _charWidth(const PositionedWord &w)
{
    return (w.right - w.left) / double(std::max<qsizetype>(1, w.text.size()));
}

void _finishCell(HeadingCell &cell)
{
    std::stable_sort(cell.words.begin(), cell.words.end(), [](const PositionedWord &a, const PositionedWord &b) {
        return std::abs(a.y - b.y) > kLineTolerance ? a.y > b.y : a.left < b.left;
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
            const bool sameRow = std::abs(a.y - b.y) <= kLineTolerance;
            bool join = false;
            if (!sameRow) {
                join = std::min(a.right, b.right) - std::max(a.left, b.left) > 0;
            } else {
                // The next word on the row (nothing of the row stands between them).
                bool next = true;
                for (qsizetype k = i + 1; k < j && next; ++k)
                    next = std::abs(words[k].y - a.y) > kLineTolerance;
                const double gap = b.left - a.right;
                const double charWidth = std::max(_charWidth(a), _charWidth(b));
                // A heading word that starts right where the word before it ends, no space apart, starts a cell:
                // the one before was cut at its cell's edge ("Withdrawal Amo" against "Deposit Amount").
                const bool cut =
                    gap < 0.2 * charWidth && !b.text.isEmpty() && b.text.front().isUpper() && _startsHeading(b.text);
                join = next && !cut &&
                       (gap <= 0.9 * charWidth || (gap <= kQualifierGap && _qualifierRe().match(b.text).hasMatch()));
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
            if (last >= 0 && _cutHeadingWord(w.text)) {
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

enum class Prefer
{
    widest,
    leftmost,
    rightmost,
    beforeHeading, // the last before the next heading's start, else the widest
};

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
            (prefer == Prefer::beforeHeading && s.second.second <= nextHeading + kLineTolerance))
            best = &s.second;
    }
    if (prefer == Prefer::widest || (prefer == Prefer::beforeHeading && best->second > nextHeading + kLineTolerance))
        best = widest;
    return (best->first + best->second) / 2;
}

struct Heading
{
    Table table;
    double bottom = 0; // y of its lowest row of print
};

// The heading rows around a row of print that names a column of figures: the rows above and below it, each close
// to the next, whose words are all names of columns or parts of them. Cells of a date column and of an amount,
// debit or credit column make it a statement's heading; the lines below it set where its columns part.
std::optional<Heading> _headingAt(const QList<Line> &lines, qsizetype seed)
{
    const auto headingRow = [](const Line &line) {
        const QList<PositionedWord> words = _splitRunTogether(line.words);
        return std::all_of(words.begin(), words.end(), [](const PositionedWord &w) {
            return stmt::headingOf(w.text) || _qualifierRe().match(w.text).hasMatch() || _headingFragment(w.text) ||
                   _cutHeadingWord(w.text);
        });
    };
    if (!headingRow(lines[seed]))
        return std::nullopt;
    qsizetype first = seed;
    qsizetype last = seed;
    while (first > 0 && lines[first - 1].y - lines[first].y <= kHeadingRowGap && headingRow(lines[first - 1]))
        --first;
    while (last + 1 < lines.size() && lines[last].y - lines[last + 1].y <= kHeadingRowGap &&
           headingRow(lines[last + 1]))
        ++last;

    QList<PositionedWord> words;
    for (qsizetype k = first; k <= last; ++k)
        words += _splitRunTogether(lines[k].words);
    QList<const Line *> below;
    QList<const Line *> figureLines;
    for (qsizetype k = last + 1; k < lines.size(); ++k) {
        below.append(&lines[k]);
        if (std::any_of(lines[k].words.begin(), lines[k].words.end(),
                        [](const PositionedWord &w) { return _isFigure(w.text); }))
            figureLines.append(&lines[k]);
    }
    QList<HeadingCell> cells = _splitByFigures(_headingCells(words), figureLines);
    std::sort(cells.begin(), cells.end(),
              [](const HeadingCell &a, const HeadingCell &b) { return a.left + a.right < b.left + b.right; });

    // Each kind names one column; of two date columns the transaction date's is kept, the other is a value date.
    int dateCell = -1;
    int dateRank = -1;
    std::set<ColumnKind> taken;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        HeadingCell &cell = cells[k];
        const QString named = _wholeHeading(cell.text);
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
        } else if (cell.kind != ColumnKind::other && !taken.insert(cell.kind).second) {
            cell.kind = ColumnKind::other;
        } else if (cell.kind == ColumnKind::other && _serialHeadingRe().match(named).hasMatch()) {
            cell.kind = ColumnKind::serial;
        }
    }
    if (dateCell < 0 || !(taken.contains(ColumnKind::debit) || taken.contains(ColumnKind::credit) ||
                          taken.contains(ColumnKind::amount)))
        return std::nullopt;
    // A heading without a narration column: the text between the date and the next column is the narration.
    if (!taken.contains(ColumnKind::narration) && dateCell + 1 < cells.size()) {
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

    Heading heading;
    heading.bottom = lines[last].y;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        Column column;
        column.kind = cells[k].kind;
        heading.table.columns.append(column);
    }
    // Where each column of figures stands: its figures, set to one edge of the column, stand right of the column's
    // heading or under it, and end before the next heading starts (a heading is set left, in the middle or right).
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
    for (qsizetype k = 0; k + 1 < cells.size(); ++k) {
        const HeadingCell &a = cells[k];
        const HeadingCell &b = cells[k + 1];
        // Between two columns of figures, the gap between their figures.
        if (figureSpans[k] && figureSpans[k + 1] && figureSpans[k]->second < figureSpans[k + 1]->first) {
            const double boundary = (figureSpans[k]->second + figureSpans[k + 1]->first) / 2;
            heading.table.columns[k].to = boundary;
            heading.table.columns[k + 1].from = boundary;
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
                heading.table.columns[k].to = edge;
                heading.table.columns[k + 1].from = edge;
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
        heading.table.columns[k].to = boundary;
        heading.table.columns[k + 1].from = boundary;
    }
    return heading;
}

std::optional<Heading> _findHeading(const QList<Line> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool namesFigures =
            std::any_of(lines[i].words.begin(), lines[i].words.end(), [](const PositionedWord &w) {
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
// Statement lines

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
    QString indicator;
    QString label; // text of the date column that is no date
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
};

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

// One data row of print split into its columns' words.
struct Split
{
    const Line *line = nullptr;
    QList<QList<PositionedWord>> cells; // per column
    bool anchor = false;                // a figure in an amount column
};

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
};

// A text column's rows of print, top first, each marked when it is where the row above it wrapped: the row above
// ended too near the column's right edge (the furthest any of its rows reaches) to take this one's first word.
QList<TextPiece> _columnPieces(const QList<Split> &rows, int column, const Table &table)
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
    const QList<PositionedWord> *above = nullptr;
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

    double yOf(qsizetype anchor) const { return rows[anchors[anchor]].line->y; }
};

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
    wrapped.erase(std::remove_if(wrapped.begin(), wrapped.end(), [](double d) { return d < 3 || d > 40; }),
                  wrapped.end());
    return _pitchOf(wrapped, rows, *page.table, before);
}

struct PageDates
{
    QList<DateCell> dates;
    QMap<qsizetype, QString> labels; // the date column's text that is no date, by row
};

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
QList<qsizetype> _pairDates(const PrintPage &page, const QList<DateCell> &dates, QList<Unread> &unread)
{
    const QList<qsizetype> &anchors = page.anchors;
    const auto distance = [](const DateCell &d, double y) {
        if (y <= d.top + kLineTolerance && y >= d.bottom - kLineTolerance)
            return 0.0;
        return std::min(std::abs(y - d.top), std::abs(y - d.bottom));
    };
    QList<qsizetype> nearestAnchor(dates.size(), -1);
    for (qsizetype d = 0; d < dates.size(); ++d) {
        // Anchors are top first: the first below the date's top, and its neighbours.
        const auto it = std::lower_bound(anchors.begin(), anchors.end(), dates[d].top + kLineTolerance,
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
        unread.append({dates[d].number, QStringLiteral("The line dated ") + _dmy(*date) +
                                            QStringLiteral(" shows no amount that could be read; it is left out.")});
    }
    return nearestDate;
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
                row.indicator = _textOf(split.cells[c]);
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
                QString &slot = kind == ColumnKind::indicator ? row.indicator : row.figures[_figureSlot(kind)];
                if (kind == ColumnKind::indicator ? slot.isEmpty() : !slot.isEmpty() && slot.indexOf(u' ') < 0)
                    slot = kind == ColumnKind::indicator ? rows[i].cells[c].first().text
                                                         : slot + u' ' + rows[i].cells[c].first().text;
                break;
            }
        }
    }
    return pageRows;
}

// A text column's rows of print one pitch apart, each after the first where the one above it wrapped: one cell, or
// the cells of several lines run together.
struct TextRun
{
    QList<TextPiece> pieces;
    QList<qsizetype> anchors; // the rows of figures standing within it, as indexes into the page's anchors
    qsizetype owner = -1;     // index into the page's anchors; -1 for none yet, -2 when given out piece by piece
    bool carried = false;     // continues the last line of the page before
};

QList<TextRun> _runsOf(const PrintPage &page, const QList<TextPiece> &pieces)
{
    QList<TextRun> runs;
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        bool joins = false;
        if (k > 0) {
            const TextPiece &above = pieces[k - 1];
            const TextPiece &here = pieces[k];
            const bool bothFigures = page.rows[above.row].anchor && page.rows[here.row].anchor;
            joins = !bothFigures && here.wrapped && _onePitch(above.y - here.y, page.pitch);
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
            run.anchors = within(run, std::max(kLineTolerance, page.pitch / 2));
    }
    return runs;
}

// The text columns (narration and reference): each column's rows of print in runs one pitch apart, a run broken
// where a row of print ended with room to spare for the next one's first word (it did not wrap: a new cell
// starts); each run is the cell of the line whose figures stand within it. Where several lines' cells run
// together, the table's alignment (its cells set at their tops, middles or feet, counted over the pages read so
// far from the cells of one line over two rows of print or more) tells which rows of print are whose.
void _giveText(const PrintPage &page, const QList<TextPiece> (&piecesOf)[2], State &state, QList<Row> &pageRows)
{
    const QList<Split> &rows = page.rows;
    const QList<qsizetype> &anchors = page.anchors;
    QList<TextRun> runsOf[2] = {_runsOf(page, piecesOf[0]), _runsOf(page, piecesOf[1])};
    for (QList<TextRun> &runs : runsOf) {
        for (TextRun &run : runs) {
            if (run.anchors.size() != 1)
                continue;
            run.owner = run.anchors.first();
            if (run.pieces.size() < 2)
                continue;
            const double y = page.yOf(run.owner);
            if (std::abs(y - run.pieces.first().y) <= kLineTolerance)
                ++state.votes[size_t(Align::top)];
            else if (std::abs(y - run.pieces.last().y) <= kLineTolerance)
                ++state.votes[size_t(Align::bottom)];
            else
                ++state.votes[size_t(Align::middle)];
        }
    }
    std::optional<Align> align;
    {
        const auto best = std::max_element(state.votes.begin(), state.votes.end());
        if (*best > 0 && std::count(state.votes.begin(), state.votes.end(), *best) == 1)
            align = Align(int(best - state.votes.begin()));
    }
    // Of two lines a piece of text stands between, the one whose cell it is by the table's alignment; without one
    // known, the nearer.
    const auto chooseBetween = [&](qsizetype above, qsizetype below, double y) {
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
    };
    // The rows of print given to each line, by column, with their y: a line's rows are put in order at the end.
    QList<std::array<QList<std::pair<double, QStringList>>, 2>> collected(anchors.size());
    for (int t = 0; t < 2; ++t) {
        QList<TextRun> &runs = runsOf[t];
        for (TextRun &run : runs) {
            if (run.anchors.size() < 2)
                continue;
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
                        target = chooseBetween(above, below, piece.y);
                    collected[target][t].append({piece.y, piece.words});
                }
                if (g > 0)
                    carry = gaps[g].size() - std::min(carry, gaps[g].size());
            }
            run.owner = -2;
        }
        // A run with no figures within it: the cell's first rows of print at the head of a page continue the
        // last line of the page before; other runs join the run one pitch above or below them that has a line.
        for (qsizetype r = 0; r < runs.size(); ++r) {
            TextRun &run = runs[r];
            if (run.owner != -1 || !run.anchors.isEmpty())
                continue;
            const bool headOfPage = anchors.isEmpty() || run.pieces.first().y > page.yOf(0);
            if (r == 0 && headOfPage && page.heading && !state.rows.isEmpty()) {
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
            run.owner = chooseBetween(ownerOf(r - 1), ownerOf(r + 1), run.pieces.first().y);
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
    for (qsizetype a = 0; a < anchors.size(); ++a) {
        for (int t = 0; t < 2; ++t) {
            std::stable_sort(collected[a][t].begin(), collected[a][t].end(),
                             [](const auto &x, const auto &y) { return x.first > y.first; });
            for (const auto &[at, piece] : collected[a][t])
                pageRows[a].columnPieces[t].append(piece);
        }
    }
}

// Whether a row of figures is a summary's ("Opening Balance  Total Debits  Total Credits  Closing Balance" on one
// of the two rows of print above it, with no figures between), no line.
bool _isSummaryFigures(const PrintPage &page, qsizetype anchor)
{
    const qsizetype at = page.rows[page.anchors[anchor]].line - page.lines.constData();
    for (qsizetype i = at - 1; i >= 0 && i >= at - 2; --i) {
        if (page.figureWords[i].contains(true))
            return false;
        const QString upper = _textOf(page.lines[i].words).toUpper();
        int named = 0;
        for (const char *phrase :
             {"OPENING BALANCE", "CLOSING BALANCE", "TOTAL DEBIT", "TOTAL CREDIT", "TOTAL WITHDRAWAL", "TOTAL DEPOSIT"})
            named += upper.contains(QLatin1StringView(phrase)) ? 1 : 0;
        if (named >= 2)
            return true;
    }
    return false;
}

void _readPage(const QList<PositionedWord> &pageWords, State &state)
{
    PrintPage page;
    {
        QList<PositionedWord> words;
        words.reserve(pageWords.size());
        for (const PositionedWord &w : pageWords) {
            if (_finite(w))
                words.append(w);
        }
        page.lines = _groupLines(words);
    }
    const int firstNumber = state.lines + 1;
    for (qsizetype i = 0; i < page.lines.size(); ++i)
        page.lines[i].number = firstNumber + int(std::min<qsizetype>(i, INT_MAX - firstNumber));
    state.lines += int(std::min<qsizetype>(page.lines.size(), INT_MAX - state.lines));
    if (page.lines.isEmpty())
        return;

    page.heading = _findHeading(page.lines);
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

    const int dateColumn = table.of(ColumnKind::date);
    QMap<qsizetype, DateText> dateTexts; // the date column's cells, by row
    for (qsizetype i = 0; i < page.rows.size() && dateColumn >= 0; ++i) {
        if (!page.rows[i].cells[dateColumn].isEmpty())
            dateTexts.insert(i, DateText(_textOf(page.rows[i].cells[dateColumn])));
    }
    const QList<TextPiece> piecesOf[2] = {_columnPieces(page.rows, table.of(ColumnKind::narration), table),
                                          _columnPieces(page.rows, table.of(ColumnKind::reference), table)};
    page.pitch = _pagePitch(page, piecesOf, dateTexts, state.pitch);
    state.pitch = page.pitch;

    const PageDates dates = _readDates(page, dateTexts, state);
    const QList<qsizetype> dateOfAnchor = _pairDates(page, dates.dates, state.unread);
    QList<Row> pageRows = _figureRows(page, dates, dateOfAnchor);
    _giveText(page, piecesOf, state, pageRows);

    for (qsizetype a = 0; a < page.anchors.size(); ++a) {
        // A row of figures without a date on a footer's or running title's row of print is none of the table's;
        // an opening or closing balance is told by its label.
        const Row &row = pageRows[a];
        if (_isSummaryFigures(page, a) || (!row.dated && stmt::summaryOf(_labelOf(row)) == stmt::Summary::none &&
                                           _isNoise(_textOf(page.rows[page.anchors[a]].line->words))))
            continue;
        state.rows.append(row);
    }
}

} // namespace

std::optional<StatementParseResult> parseStatementPositional(const QList<QList<PositionedWord>> &pages)
{
    State state;
    for (const QList<PositionedWord> &page : pages)
        _readPage(page, state);

    StatementParseResult result;
    QList<stmt::ChainLine> read;
    std::set<QString> seen; // the lines with a balance read so far, by repeatKey
    for (const Row &row : state.rows) {
        const QString narration = stmt::narrationText(_textOfColumn(row, 0));
        QString reference = _textOfColumn(row, 1);
        if (reference.isEmpty())
            reference = row.reference;
        const QString &balanceText = row.figures[3];
        std::optional<double> balance;
        if (!balanceText.isEmpty()) {
            if (const std::optional<double> value = parseAmount(balanceText))
                balance = stmt::signedBy(*value, stmt::suffixMark(balanceText));
        }
        const stmt::Summary summary = stmt::summaryOf(_labelOf(row));
        if (summary != stmt::Summary::none) {
            // An opening or closing balance takes its place in the chain; a total is no line.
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
            QStringList figures;
            for (const QString &f : row.figures) {
                if (!f.isEmpty())
                    figures.append(f);
            }
            state.unread.append({row.number, QStringLiteral("The line with the figures ") +
                                                 figures.join(QStringLiteral(", ")) +
                                                 QStringLiteral(" shows no date that could be read; it is left out.")});
            continue;
        }
        const auto valueOf = [](const QString &text) -> std::optional<double> {
            return text.isEmpty() ? std::nullopt : parseAmount(text);
        };
        const std::optional<double> debit = valueOf(row.figures[0]);
        const std::optional<double> credit = valueOf(row.figures[1]);
        const std::optional<double> single = valueOf(row.figures[2]);
        // A withdrawal over a deposit when a line has both; a single amount signed by its own mark, its indicator,
        // or its minus or brackets.
        double amount = 0;
        bool given = true;
        const QString *written = &row.figures[0];
        if (debit && r2(*debit) != 0) {
            amount = -std::abs(*debit);
        } else if (credit && r2(*credit) != 0) {
            amount = std::abs(*credit);
            written = &row.figures[1];
        } else if (single && r2(*single) != 0) {
            written = &row.figures[2];
            stmt::Mark mark = stmt::suffixMark(row.figures[2]);
            if (mark == stmt::Mark::None)
                mark = stmt::markOf(row.indicator);
            const bool signedBySign = *single < 0;
            amount = mark != stmt::Mark::None ? stmt::signedBy(*single, mark) : *single;
            given = mark != stmt::Mark::None || signedBySign;
        } else {
            state.unread.append(
                {row.number, QStringLiteral("The line dated ") + _dmy(*date) +
                                 QStringLiteral(" shows no amount that could be read; it is left out.")});
            continue;
        }
        // A line written twice, its balance included, is read once.
        if (balance && isImportableAmount(amount) &&
            !seen.insert(stmt::repeatKey(*date, narration, reference,
                                         {row.figures[0], row.figures[1], row.figures[2], row.figures[3]}))
                 .second) {
            ++result.repeatedLines;
            continue;
        }
        stmt::ChainLine line;
        line.number = row.number;
        line.row = BankRow{*date, narration.isEmpty() ? stmt::kNoNarration : narration, stmt::referenceText(reference),
                           isImportableAmount(amount) ? r2(amount) : amount, stmt::importableBalance(balance)};
        line.given = given;
        line.written = *written;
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
    return result;
}
