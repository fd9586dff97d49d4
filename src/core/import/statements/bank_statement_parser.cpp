#include "core/import/statements/bank_statement_parser.h"

#include "core/import/statements/bank_statement_tokens.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

// Choosing among the readings of a PDF statement: the balance chain each reading's lines make, then how many of its
// lines stand in date order, its rows, its guessed directions, the lines it could not read and what it carries
// besides figures. The stages themselves live beside this file:
// bank_statement_columns, bank_statement_values, bank_statement_text and bank_statement_positions.

namespace {

// Two balances chain when the previous one plus the line's amount is within this of the line's balance.
constexpr double kChainTolerance = 1.0;

} // namespace

namespace {

template <class Rows> int _chainScore(const Rows &rows)
{
    int score = 0;
    std::optional<double> last;
    for (const BankRow &row : rows) {
        if (!row.balance || *row.balance == 0)
            continue;
        if (last && std::abs(*last + row.amount - *row.balance) <= kChainTolerance)
            ++score;
        last = row.balance;
    }
    return score;
}

} // namespace

int balanceChainScore(const StatementParseResult &result)
{
    struct Reversed
    {
        const QList<BankRow> &rows;
        auto begin() const { return rows.crbegin(); }
        auto end() const { return rows.crend(); }
    };
    return std::max(_chainScore(result.rows), _chainScore(Reversed{result.rows}));
}

int datesInOrder(const StatementParseResult &result)
{
    // The longest run of lines, not necessarily next to each other, whose dates never go back in the order the
    // file lists them (never forward, for a file listed newest first).
    std::vector<qint64> tails;
    for (const BankRow &row : result.rows) {
        const qint64 day = result.newestFirst ? -row.date.toJulianDay() : row.date.toJulianDay();
        const auto it = std::upper_bound(tails.begin(), tails.end(), day);
        if (it == tails.end())
            tails.push_back(day);
        else
            *it = day;
    }
    return int(tails.size());
}

int statementRichness(const StatementParseResult &result)
{
    int richness = 0;
    for (const BankRow &row : result.rows)
        richness += (row.narration != stmt::kNoNarration ? 1 : 0) + (row.reference.isEmpty() ? 0 : 1);
    return richness;
}

namespace {

// Whether two readings read the same line: its date, its amount's size and its balance.
bool _sameLine(const BankRow &a, const BankRow &b)
{
    return a.date == b.date && std::abs(std::abs(a.amount) - std::abs(b.amount)) < 0.005 &&
           a.balance.has_value() == b.balance.has_value() && (!a.balance || std::abs(*a.balance - *b.balance) < 0.005);
}

// A narration reduced to what any reading of it keeps: its letters and digits, lower-cased; empty for a line read
// without a narration of its own.
QString _narrationKey(const QString &narration)
{
    if (narration == stmt::kNoNarration)
        return {};
    QString key;
    key.reserve(narration.size());
    for (QChar c : narration) {
        if (c.isLetterOrNumber())
            key += c.toLower();
    }
    return key;
}

// Whether two readings' narrations of a line agree: one holds the other whole from its start (a reading may leave
// a wrapped cell's last rows of print to no line, or read its first rows only). A line read without a narration
// agrees with none.
bool _narrationsAgree(const QString &x, const QString &y)
{
    if (x.isEmpty() || y.isEmpty())
        return false;
    return x.size() <= y.size() ? y.startsWith(x) : x.startsWith(y);
}

// The lines of `other` that are the chosen reading's own lines, paired one to one in the order both list them:
// a pair agrees in date, amount's size, balance and narration, and neither side of it could be another line of
// its reading just as well (two lines of one day and one amount that the narrations do not tell apart pair with
// nothing). -1 for a line without its pair. Lines are compared only with those of their day and amount.
QList<qsizetype> _pairLines(const StatementParseResult &chosen, const StatementParseResult &other)
{
    using Key = std::pair<qint64, qint64>; // the day, the amount's size in paise
    const auto keyOf = [](const BankRow &row) {
        return Key{row.date.toJulianDay(), std::llround(std::abs(row.amount) * 100)};
    };
    std::map<Key, QList<qsizetype>> chosenOf;
    std::map<Key, QList<qsizetype>> otherOf;
    QStringList chosenNarrations;
    QStringList otherNarrations;
    for (qsizetype i = 0; i < chosen.rows.size(); ++i) {
        chosenOf[keyOf(chosen.rows[i])].append(i);
        chosenNarrations.append(_narrationKey(chosen.rows[i].narration));
    }
    for (qsizetype k = 0; k < other.rows.size(); ++k) {
        otherOf[keyOf(other.rows[k])].append(k);
        otherNarrations.append(_narrationKey(other.rows[k].narration));
    }
    const auto agree = [&](qsizetype i, qsizetype k) {
        return _sameLine(chosen.rows[i], other.rows[k]) && _narrationsAgree(chosenNarrations[i], otherNarrations[k]);
    };
    QList<qsizetype> pairOf(chosen.rows.size(), -1);
    qsizetype from = 0; // pairs keep the order both readings list their lines in
    for (qsizetype i = 0; i < chosen.rows.size(); ++i) {
        const Key key = keyOf(chosen.rows[i]);
        const auto candidates = otherOf.find(key);
        if (candidates == otherOf.end())
            continue;
        qsizetype found = -1;
        int matches = 0;
        for (qsizetype k : candidates->second) {
            if (k >= from && agree(i, k)) {
                found = found < 0 ? k : found;
                ++matches;
            }
        }
        if (matches != 1)
            continue;
        // Nor may another line of the chosen reading agree with that one.
        int rivals = 0;
        for (qsizetype j : chosenOf[key])
            rivals += agree(j, found) ? 1 : 0;
        if (rivals != 1)
            continue;
        pairOf[i] = found;
        from = found + 1;
    }
    return pairOf;
}

// A line the chosen reading had to guess the direction of takes it from another reading that read the same line,
// paired with it one to one (date, amount, balance, narration and order agree), with its direction given by a
// column or a mark there: the line reads as that reading found it, and is no guess. A line without such a pair
// stays a guess, and is listed as one.
void _takeGivenDirections(StatementParseResult &chosen, const PdfStatementReadings &readings)
{
    if (chosen.guessedLines.isEmpty())
        return;
    QList<std::optional<double>> given(chosen.rows.size());
    for (const std::optional<StatementParseResult> *other :
         {&readings.positional, &readings.positionedText, &readings.plainText}) {
        if (!*other)
            continue;
        const QList<qsizetype> pairOf = _pairLines(chosen, **other);
        for (qsizetype i = 0; i < chosen.rows.size(); ++i) {
            const qsizetype k = pairOf[i];
            if (given[i] || k < 0 || (*other)->guessedLines.contains((*other)->lineNumbers[k]))
                continue;
            given[i] = (*other)->rows[k].amount;
        }
    }
    for (qsizetype i = 0; i < chosen.rows.size(); ++i) {
        const int number = chosen.lineNumbers[i];
        if (!given[i] || !chosen.guessedLines.contains(number))
            continue;
        chosen.rows[i].amount = *given[i];
        chosen.guessedLines.removeAll(number);
        --chosen.guessedSigns;
    }
}

// A line read by a reading of the lines whose narration the reading by columns found printed over other text
// is listed as such too: a line-by-line reading mixes such words no less.
void _takeOverprinted(StatementParseResult &chosen, const std::optional<StatementParseResult> &positional)
{
    if (!positional || positional->overprintedNarrations.isEmpty())
        return;
    for (qsizetype i = 0; i < chosen.rows.size(); ++i) {
        for (qsizetype k = 0; k < positional->rows.size(); ++k) {
            if (positional->overprintedNarrations.contains(positional->lineNumbers[k]) &&
                _sameLine(positional->rows[k], chosen.rows[i])) {
                chosen.overprintedNarrations.append(chosen.lineNumbers[i]);
                break;
            }
        }
    }
}

// A line a reading of the lines ran into one narration with the reference beside it (a line's text has no
// columns) is read as the reading by columns parts it, where that reading read the same line, paired one to one:
// its narration and its reference from their own columns.
void _takeReferences(StatementParseResult &chosen, const std::optional<StatementParseResult> &positional)
{
    if (!positional)
        return;
    const QList<qsizetype> pairOf = _pairLines(chosen, *positional);
    for (qsizetype i = 0; i < chosen.rows.size(); ++i) {
        if (pairOf[i] < 0)
            continue;
        BankRow &row = chosen.rows[i];
        const BankRow &parted = positional->rows[pairOf[i]];
        if (!row.reference.isEmpty() || parted.reference.isEmpty() ||
            _narrationKey(row.narration) != _narrationKey(parted.narration + parted.reference))
            continue;
        row.narration = parted.narration;
        row.reference = parted.reference;
    }
}

} // namespace

namespace {

// The lines a reading offers that it could not place, each with a direction it had to guess: without a balance where
// four lines in five of the reading carry one, or with a date that goes back against the lines on either side of it.
// Such a line is as likely a row of print that goes on with a narration.
qsizetype _unplaced(const StatementParseResult &r)
{
    const qsizetype n = r.rows.size();
    if (n < 3 || r.guessedLines.isEmpty())
        return 0;
    const qsizetype withBalance =
        std::count_if(r.rows.begin(), r.rows.end(), [](const BankRow &row) { return row.balance.has_value(); });
    const bool balances = withBalance * 5 >= n * 4;
    const bool oldestFirst = r.newestFirst ? false : r.rows.first().date <= r.rows.last().date;
    const auto before = [&](const QDate &a, const QDate &b) { return oldestFirst ? a < b : a > b; };
    qsizetype unplaced = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!r.guessedLines.contains(r.lineNumbers.value(i)))
            continue;
        const bool dips = i > 0 && before(r.rows[i].date, r.rows[i - 1].date) &&
                          (i + 1 == n || !before(r.rows[i + 1].date, r.rows[i - 1].date));
        unplaced += (balances && !r.rows[i].balance) || dips ? 1 : 0;
    }
    return unplaced;
}

} // namespace

std::optional<StatementParseResult> chooseStatementReading(const PdfStatementReadings &readings)
{
    // Each candidate's standing, compared in order; a later candidate must stand strictly higher to win. The reading
    // by columns goes first: it knows whose cell a wrapped row of print is, where the text readings take a line at a
    // time.
    using Standing = std::tuple<int, int, qsizetype, int, qsizetype, int>;
    const auto standingOf = [](const StatementParseResult &r) {
        return Standing{balanceChainScore(r), datesInOrder(r),   r.rows.size() - _unplaced(r),
                        -r.guessedSigns,      -r.skipped.size(), statementRichness(r)};
    };
    const std::optional<StatementParseResult> *best = nullptr;
    Standing bestStanding;
    for (const std::optional<StatementParseResult> *candidate :
         {&readings.positional, &readings.positionedText, &readings.plainText}) {
        if (!*candidate)
            continue;
        const Standing standing = standingOf(**candidate);
        if (!best || standing > bestStanding) {
            best = candidate;
            bestStanding = standing;
        }
    }
    if (!best)
        return std::nullopt;
    StatementParseResult chosen = **best;
    _takeGivenDirections(chosen, readings);
    if (best != &readings.positional) {
        _takeOverprinted(chosen, readings.positional);
        _takeReferences(chosen, readings.positional);
    }
    return chosen;
}

std::optional<StatementParseResult> parseStatementPdf(const PdfTextRead &text)
{
    PdfStatementReadings readings;
    readings.plainText = parseStatementText(text.plain);
    if (!stmt::isBlank(text.byPosition))
        readings.positionedText = parseStatementText(text.byPosition);
    readings.positional = parseStatementPositional(text.wordsByPage);
    return chooseStatementReading(readings);
}

std::optional<StatementParseResult> parseStatementPdf(const QByteArray &bytes)
{
    return parseStatementPdf(readPdfText(bytes));
}
