#include "core/import/statements/bank_statement_lines.h"

#include "core/format/money.h"
#include "core/import/statements/bank_statement_tokens.h"
#include "core/import/import_limits.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

using stmt::kPaisaTolerance;

// A balance move is a line's amount when the two agree to the paisa.
bool _samePaise(double a, double b)
{
    return stmt::samePaise(a, b);
}

bool _isBalanceRow(const stmt::ChainLine &line)
{
    return line.balanceRow();
}

// Whether the balance moved from `from` to `to` by the line's amount: its signed amount when its direction is
// given, its size either way otherwise.
bool _moveFits(double from, double to, const stmt::ChainLine &line)
{
    const double move = to - from;
    return line.given() ? _samePaise(move, line.row.amount) : _samePaise(std::abs(move), std::abs(line.row.amount));
}

// Whether the file lists its newest line first: the way more neighbouring balances follow from each other (in
// the order read, each balance is the one above moved by its own line; newest first, the one below moved by the
// line above); on a tie, later dates above earlier ones; then an opening balance at the foot or a closing balance
// at the head.
bool _newestFirst(const QList<stmt::ChainLine> &lines)
{
    int oldestHolds = 0;
    int newestHolds = 0;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const stmt::ChainLine &above = lines[k - 1];
        const stmt::ChainLine &below = lines[k];
        if (!above.row.balance || !below.row.balance)
            continue;
        if (!_isBalanceRow(below) && _moveFits(*above.row.balance, *below.row.balance, below))
            ++oldestHolds;
        if (!_isBalanceRow(above) && _moveFits(*below.row.balance, *above.row.balance, above))
            ++newestHolds;
    }
    if (oldestHolds != newestHolds)
        return newestHolds > oldestHolds;

    const auto first = std::find_if(lines.begin(), lines.end(), [](const stmt::ChainLine &l) { return !_isBalanceRow(l); });
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const stmt::ChainLine &l) { return !_isBalanceRow(l); });
    if (first == lines.end())
        return false;
    if (first->row.date != last->row.date)
        return first->row.date > last->row.date;
    int placed = 0; // the balance rows' say: + newest first, - oldest first
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const bool beforeLines = k < first - lines.begin();
        const bool afterLines = k > (lines.rend() - last) - 1;
        if (lines[k].summary == stmt::Summary::opening)
            placed += afterLines ? 1 : beforeLines ? -1 : 0;
        else if (lines[k].summary == stmt::Summary::closing)
            placed += beforeLines ? 1 : afterLines ? -1 : 0;
    }
    return placed > 0;
}

// Every summary label holds "bal", "b/f", "c/f", "forward" or "total" in some case; most narrations hold none,
// and one pass over them spares the patterns.
bool _mayBeSummary(QStringView label)
{
    const auto lower = [&](qsizetype i) {
        const char16_t c = label[i].unicode();
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    const auto at = [&](qsizetype i, std::u16string_view word) {
        if (i + qsizetype(word.size()) > label.size())
            return false;
        for (qsizetype k = 0; k < qsizetype(word.size()); ++k) {
            if (lower(i + k) != word[size_t(k)])
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < label.size(); ++i) {
        switch (lower(i)) {
        case u'b':
            if (at(i, u"bal") || at(i, u"b/f"))
                return true;
            break;
        case u'c':
            if (at(i, u"c/f"))
                return true;
            break;
        case u'f':
            if (at(i, u"forward"))
                return true;
            break;
        case u't':
            if (at(i, u"total"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// The direction a narration's first word gives by the way Indian banks write one: "BY CASH DEPOSIT", "BY
// TRANSFER-NEFT …" for money in, "TO ATM WDL", "TO CHQ 500123" for money out; 0 for any other narration.
int _wordedDirection(const QString &narration)
{
    static const QRegularExpression worded =
        stmt::pattern("^" BANK_WS "*(by|to)(" BANK_WS "|[-:.])+[A-Za-z0-9]", true);
    const QRegularExpressionMatch m = worded.match(narration);
    if (!m.hasMatch())
        return 0;
    return m.captured(1).compare(QLatin1String("by"), Qt::CaseInsensitive) == 0 ? 1 : -1;
}

// A bare amount in a column whose figures of one direction only carry a mark (a minus, brackets, Dr; or a plus, Cr)
// is of the other direction, as the column's convention writes it: given, not guessed. Every figure the column
// writes shows its convention, a refused one too.
void _takeConvention(const QList<stmt::ChainLine> &source, QList<stmt::ChainLine> &lines)
{
    bool debits = false;
    bool credits = false;
    for (const stmt::ChainLine &line : source) {
        debits = debits || line.sign == stmt::Written::debitMark;
        credits = credits || line.sign == stmt::Written::creditMark;
    }
    if (debits == credits)
        return;
    for (stmt::ChainLine &line : lines) {
        if (line.sign != stmt::Written::bare || _isBalanceRow(line))
            continue;
        line.row.amount = (debits ? 1 : -1) * std::abs(line.row.amount);
        line.sign = stmt::Written::own;
    }
}

// The lines without those written twice: a line that repeats an earlier one (its `repeat` key) is the same line again
// only where the balance did not move by its amount from the line before it (newest first, where the line before
// did not move by its own amount from it). A payment debited and credited back twice in a day moves the balance on
// each of its lines: none of them is a repeat.
QList<stmt::ChainLine> _withoutRepeats(const QList<stmt::ChainLine> &lines, bool newestFirst,
                                       StatementParseResult &result)
{
    QList<stmt::ChainLine> kept;
    kept.reserve(lines.size());
    QSet<QString> seen;
    for (const stmt::ChainLine &line : lines) {
        if (!line.repeat.isEmpty() && seen.contains(line.repeat)) {
            const stmt::ChainLine *before = kept.isEmpty() ? nullptr : &kept.last();
            bool moved = false;
            if (before && before->row.balance && line.row.balance) {
                const stmt::ChainLine &mover = newestFirst ? *before : line;
                const double move =
                    newestFirst ? *before->row.balance - *line.row.balance : *line.row.balance - *before->row.balance;
                moved = !_isBalanceRow(mover) && _moveFits(0, move, mover);
            }
            if (!moved) {
                ++result.repeatedLines;
                continue;
            }
        }
        if (!line.repeat.isEmpty())
            seen.insert(line.repeat);
        kept.append(line);
    }
    return kept;
}

BalanceBreak::Side _side(const stmt::ChainLine &line)
{
    return {line.number, line.row.date,
            _isBalanceRow(line) ? std::nullopt : std::optional<double>(line.row.amount)};
}

} // namespace

namespace stmt {

Summary summaryOf(const QString &label)
{
    static const QRegularExpression opening = pattern(
        "^(opening" BANK_WS "+bal(ance)?|bal(ance)?" BANK_WS "*(b/?f|brought" BANK_WS "+forward|forward)|b/?f\\b|"
        "brought" BANK_WS "+forward)",
        true);
    static const QRegularExpression closing = pattern(
        "^(closing" BANK_WS "+bal(ance)?|bal(ance)?" BANK_WS "*(c/?f|carried" BANK_WS "+forward)|c/?f\\b|"
        "carried" BANK_WS "+forward)",
        true);
    static const QRegularExpression total =
        pattern("^((grand|page|sub|transaction)(-|" BANK_WS ")*)?totals?\\b(" BANK_WS "*(debits?|credits?|"
                "withdrawals?|deposits?|amount|dr|cr|for\\b.*|of\\b.*|as\\b.*|[:(].*))*(" BANK_WS "|[:.])*$",
                true);
    if (!_mayBeSummary(label))
        return Summary::none;
    const QString text = collapseTrim(label);
    if (text.isEmpty())
        return Summary::none;
    if (opening.match(text).hasMatch())
        return Summary::opening;
    if (closing.match(text).hasMatch())
        return Summary::closing;
    if (total.match(text).hasMatch())
        return Summary::total;
    return Summary::none;
}

int summaryNames(const QString &text)
{
    static const QRegularExpression names =
        pattern("\\b(opening|closing|clos\\.?" BANK_WS "*bal)|\\bcount\\b|\\bno\\.?" BANK_WS "*of\\b|\\btotal\\b|"
                "\\b(debits|credits|withdrawals|deposits)\\b|\\b[bc]/f\\b|\\b(brought|carried)" BANK_WS "+forward",
                true);
    int count = 0;
    auto it = names.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

bool isSummaryHeading(const QStringList &cells)
{
    int filled = 0;
    int naming = 0;
    for (const QString &cell : cells) {
        const QString text = trimImportText(cell);
        if (text.isEmpty())
            continue;
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
            return false;
        ++filled;
        naming += summaryNames(text) > 0 ? 1 : 0;
    }
    return filled >= 2 && naming >= 2 && !isHeading(cells);
}

bool sumsUpTheLines(const QList<double> &figures, const StatementParseResult &result)
{
    if (result.rows.isEmpty())
        return false;
    double debits = 0;
    double credits = 0;
    int debitCount = 0;
    int creditCount = 0;
    for (const BankRow &row : result.rows) {
        (row.amount < 0 ? debits : credits) += std::abs(row.amount);
        ++(row.amount < 0 ? debitCount : creditCount);
    }
    QList<double> money{r2(debits), r2(credits)};
    // The balances at the ends, in the order the chain runs.
    const BankRow &oldest = result.newestFirst ? result.rows.last() : result.rows.first();
    const BankRow &newest = result.newestFirst ? result.rows.first() : result.rows.last();
    if (oldest.balance)
        money << r2(*oldest.balance - oldest.amount);
    if (newest.balance)
        money << *newest.balance;
    int counts = 0;
    for (double figure : figures) {
        if (std::any_of(money.begin(), money.end(), [&](double m) {
                return std::abs(m) > kPaisaTolerance && _samePaise(std::abs(m), std::abs(figure));
            }))
            return true;
        counts += _samePaise(figure, debitCount) || _samePaise(figure, creditCount) ? 1 : 0;
    }
    return counts >= 2;
}

void settleLines(const QList<ChainLine> &source, StatementParseResult &result, bool listSkipped)
{
    QList<ChainLine> lines;
    lines.reserve(source.size());
    for (const ChainLine &line : source) {
        if (!_isBalanceRow(line) && !isImportableAmount(line.row.amount)) {
            if (listSkipped)
                result.skipped.append(line.number);
            result.rowErrors.append({line.number, amountTooLargeText(line.written)});
            continue;
        }
        lines.append(line);
    }
    _takeConvention(source, lines);
    result.newestFirst = _newestFirst(lines);
    provenSummaries(lines, result.newestFirst, result);
    lines = _withoutRepeats(lines, result.newestFirst, result);

    // In the order the balance chain runs (oldest first): the last balance printed and what the lines since have
    // moved it by, as long as each of their directions is known.
    const qsizetype n = lines.size();
    const auto at = [&](qsizetype k) -> ChainLine & { return lines[result.newestFirst ? n - 1 - k : k]; };
    qsizetype firstLine = -1;
    qsizetype lastLine = -1;
    for (qsizetype k = 0; k < n; ++k) {
        if (!_isBalanceRow(at(k))) {
            if (firstLine < 0)
                firstLine = k;
            lastLine = k;
        }
    }
    std::optional<double> anchor;
    double movedSince = 0;
    int linesSince = 0; // lines without a balance since the anchor
    bool guessedSince = false;
    const ChainLine *previous = nullptr;
    QList<int> guessed;
    for (qsizetype k = 0; k < n; ++k) {
        ChainLine &line = at(k);
        // An opening balance after every line, or a closing one before them, stands at the wrong end of the chain.
        if ((line.summary == Summary::opening && k > lastLine && lastLine >= 0) ||
            (line.summary == Summary::closing && k < firstLine))
            continue;
        const bool balanceRow = _isBalanceRow(line);
        bool moveIsItsSize = false;
        bool wasGuessed = false;
        if (!balanceRow) {
            const double size = std::abs(line.row.amount);
            int move = 0;
            if (anchor && !guessedSince && line.row.balance) {
                const double moved = *line.row.balance - (*anchor + movedSince);
                if (_samePaise(std::abs(moved), size) && std::abs(moved) > kPaisaTolerance)
                    move = moved > 0 ? 1 : -1;
            }
            moveIsItsSize = move != 0;
            if (!line.given()) {
                if (move != 0) {
                    line.row.amount = move * size;
                } else {
                    // Nothing on the statement tells: a "BY" or "TO" narration leads the guess, else money out.
                    line.row.amount = (_wordedDirection(line.row.narration) > 0 ? 1 : -1) * size;
                    guessed.append(line.number);
                    wasGuessed = true;
                }
            } else if (move != 0 && (move > 0) != (line.row.amount > 0)) {
                result.againstBalance.append(line.number);
            }
        }
        if (line.row.balance) {
            if (anchor && !guessedSince && previous) {
                const double expected = *anchor + movedSince + (balanceRow ? 0.0 : line.row.amount);
                if (!_samePaise(expected, *line.row.balance) && !moveIsItsSize) {
                    const bool previousAbove = !result.newestFirst;
                    result.balanceBreaks.append(previousAbove ? BalanceBreak{_side(*previous), _side(line)}
                                                              : BalanceBreak{_side(line), _side(*previous)});
                    // Its balance moved from the one just before by another sum than its amount: its figures may
                    // be two lines' run together (a damaged file), so it is listed with the break, not taken
                    // as sure.
                    if (!balanceRow && linesSince == 0 && !wasGuessed)
                        result.againstBalance.append(line.number);
                }
            }
            anchor = line.row.balance;
            movedSince = 0;
            linesSince = 0;
            guessedSince = false;
        } else if (!balanceRow) {
            movedSince += line.row.amount;
            ++linesSince;
            guessedSince = guessedSince || wasGuessed;
        }
        previous = &line;
    }

    std::sort(result.skipped.begin(), result.skipped.end());
    std::sort(result.summaryRows.begin(), result.summaryRows.end());
    std::stable_sort(result.summaryReasons.begin(), result.summaryReasons.end(),
                     [](const StatementRowError &a, const StatementRowError &b) { return a.number < b.number; });
    std::stable_sort(result.rowErrors.begin(), result.rowErrors.end(),
                     [](const StatementRowError &a, const StatementRowError &b) { return a.number < b.number; });
    std::sort(guessed.begin(), guessed.end());
    result.guessedSigns += int(guessed.size());
    result.guessedLines += guessed;
    std::sort(result.againstBalance.begin(), result.againstBalance.end());
    std::sort(result.balanceBreaks.begin(), result.balanceBreaks.end(),
              [](const BalanceBreak &a, const BalanceBreak &b) { return a.above.number < b.above.number; });
    for (const ChainLine &line : lines) {
        if (_isBalanceRow(line))
            continue;
        BankRow row = line.row;
        row.amount = r2(row.amount);
        result.rows.append(std::move(row));
        result.lineNumbers.append(line.number);
    }
}

} // namespace stmt
