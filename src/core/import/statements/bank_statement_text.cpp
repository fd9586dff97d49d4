#include "core/import/statements/bank_statement_parser.h"

#include "core/import/statements/bank_statement_lines.h"
#include "core/import/statements/bank_statement_tokens.h"
#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/value_parsers.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <utility>

// The line reading of a PDF statement's text: a line that starts with a date is a transaction, its figures
// the numbers at its end (or on the lines of its block when it has none), the amount signed by a Cr/Dr mark or
// its sign, else by the balance chain; a neighbouring short line may lend it a narration or balance. An opening
// balance line, dated or not, starts the chain.

namespace {

// Lines shorter than this are never read.
constexpr qsizetype kMinLineChars = 8;
// Dates read at the start of a line: the transaction date, then a value date that is dropped.
constexpr int kMaxLeadingDates = 2;
// Lines a transaction's block may hold, the date line's rest included.
constexpr int kMaxBlockLines = 6;
// Length of a line before or after a date line that may lend it a narration or balance.
constexpr qsizetype kMaxNeighbourChars = 59;

const QRegularExpression &_openingBalance()
{
    static const QRegularExpression re =
        stmt::pattern("brought" BANK_WS "+forward|opening" BANK_WS "+balance|\\bbal(ance)?" BANK_WS "*b/f\\b", true);
    return re;
}

const QRegularExpression &_closingBalance()
{
    static const QRegularExpression re =
        stmt::pattern("carried" BANK_WS "+forward|closing" BANK_WS "+balance|\\bbal(ance)?" BANK_WS "*c/f\\b", true);
    return re;
}

const QRegularExpression &_statementNoise()
{
    static const QRegularExpression re = stmt::pattern(
        "page" BANK_WS "*total|page" BANK_WS "+\\d+" BANK_WS "+of" BANK_WS "+\\d+|visit" BANK_WS "+us" BANK_WS
        "+at|customer" BANK_WS "+care|toll" BANK_WS "+free|brought" BANK_WS "+forward|carried" BANK_WS
        "+forward|opening" BANK_WS "+balance|closing" BANK_WS "+balance|statement" BANK_WS "+of" BANK_WS
        "+account|grand" BANK_WS "+total|ifsc" BANK_WS "*:|account" BANK_WS "+for" BANK_WS "+the" BANK_WS "+period",
        true);
    return re;
}

const QRegularExpression &_leadingDate()
{
    static const QRegularExpression re = stmt::pattern(
        "^" BANK_WS "*(?:\\d{1,4}[.\\)]?" BANK_WS "+)?((?:\\d{1,2}[\\-/.]\\d{1,2}[\\-/.]\\d{2,4})|(?:\\d{4}-\\d{1,2}-"
        "\\d{1,2})|(?:\\d{1,2}(?:" BANK_WS "|-)[A-Za-z]{3}(?:" BANK_WS "|-)?\\d{2,4}))",
        false);
    return re;
}

// A figure of a line: a currency mark before it perhaps (part of the figure's text, so that it neither parts the
// figures of a line nor stays in its narration; parseAmount drops it), brackets or a minus, a Cr or Dr after it.
// An amount token is grouped as money with its paise, or grouped without them; a trailing number may be any figure.
const QRegularExpression &_amountToken()
{
    static const QRegularExpression re = stmt::pattern(
        stmt::currencyMarkBefore() + "\\(?-?" + stmt::figureWholePart() + "\\.\\d{1,2}\\)?(?:" BANK_WS "*(?:Cr|Dr))?|" +
            stmt::currencyMarkBefore() + "\\(?-?" + groupedFigurePattern() + "\\)?(?:" BANK_WS "*(?:Cr|Dr))?",
        true);
    return re;
}

const QRegularExpression &_trailingNumber()
{
    static const QRegularExpression re = stmt::pattern(stmt::currencyMarkBefore() + "-?\\(?" + stmt::figureWholePart() +
                                                           "(?:\\.\\d{1,2})?\\)?(?:" BANK_WS "*(?:Cr|Dr))?",
                                                       true);
    return re;
}

const QRegularExpression &_crWord()
{
    static const QRegularExpression re = stmt::pattern("\\bcr\\b", true);
    return re;
}

const QRegularExpression &_drWord()
{
    static const QRegularExpression re = stmt::pattern("\\bdr\\b", true);
    return re;
}

const QRegularExpression &_loneMark()
{
    static const QRegularExpression re = stmt::pattern("^(Cr|Dr)$", true);
    return re;
}

struct Number
{
    QString text;
    qsizetype start = 0;
    qsizetype end = 0;
};

QList<Number> _matches(const QRegularExpression &re, const QString &text)
{
    QList<Number> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append(Number{m.captured(0), m.capturedStart(0), m.capturedEnd(0)});
    }
    return out;
}

// The numbers at the end of a line: walking back from the last, each must stand right before the one taken
// after it (only white space between, or a "-" alone: an empty cell between two columns of figures), read as an
// amount and hold a point or a comma, so that reference digits ("UPI-ABC-123") stay in the narration.
QList<Number> _trailingNumbers(const QString &line)
{
    const QList<Number> all = _matches(_trailingNumber(), line);
    QList<Number> taken;
    qsizetype limit = line.size();
    for (qsizetype k = all.size() - 1; k >= 0; --k) {
        const Number &n = all[k];
        const QStringView between = QStringView(line).sliced(n.end, limit - n.end);
        if (!stmt::isBlank(between) && (taken.isEmpty() || between.trimmed() != u"-"))
            break;
        static const QRegularExpression mark = stmt::pattern(u'^' + stmt::currencyMarkBefore(), true);
        const QString figure = QString(n.text).remove(mark);
        if (!parseAmount(n.text) || !(figure.contains(u'.') || figure.contains(u',')))
            break;
        taken.prepend(n);
        limit = n.start;
    }
    return taken;
}

QString _withoutMatches(const QString &text, const QList<Number> &matches)
{
    if (matches.isEmpty())
        return text;
    QStringList pieces;
    qsizetype from = 0;
    for (const Number &m : matches) {
        pieces.append(text.sliced(from, m.start - from));
        from = m.end;
    }
    pieces.append(text.sliced(from));
    return pieces.join(u' ');
}

// A balance as printed: a Dr mark means overdrawn, whatever parseAmount makes of it.
std::optional<double> _balanceValue(const QString &text)
{
    const std::optional<double> value = parseAmount(text);
    if (!value)
        return std::nullopt;
    return stmt::signedBy(*value, stmt::suffixMark(text));
}
// A narration without the cells at its ends that hold only "-" (an empty cheque number, an empty side of the
// money columns), which a line's text runs into it.
QString _withoutDashCells(QString narration)
{
    while (narration == u'-' || narration.startsWith(QLatin1StringView("- ")))
        narration = narration.sliced(std::min<qsizetype>(2, narration.size()));
    while (narration.endsWith(QLatin1StringView(" -")))
        narration.chop(2);
    return narration;
}

// A neighbour of a date line that may lend it a narration or a balance.
bool _usableNeighbour(const QString &line)
{
    return !line.isEmpty() && line.size() <= kMaxNeighbourChars && !_leadingDate().match(line).hasMatch() &&
           !_statementNoise().match(line).hasMatch();
}

// The date a line starts with, the rest of the line after it. A line may start with two dates (its date and its
// value date): the first is the line's.
std::optional<QDate> _leadingDates(QString &rest)
{
    std::optional<QDate> date;
    for (int k = 0; k < kMaxLeadingDates; ++k) {
        const QRegularExpressionMatch m = _leadingDate().match(rest);
        if (!m.hasMatch())
            break;
        const std::optional<QDate> read = parseDateFlexible(m.captured(1), true);
        if (!read)
            break;
        if (!date)
            date = read;
        rest = rest.sliced(m.capturedEnd(0));
    }
    return date;
}

// An opening or closing balance without a date: the first figure after its words lends the chain its balance.
void _undatedSummary(const QString &line, int number, QList<stmt::ChainLine> &chain)
{
    for (const auto &[re, summary] : {std::pair{&_openingBalance(), stmt::Summary::opening},
                                      std::pair{&_closingBalance(), stmt::Summary::closing}}) {
        const QRegularExpressionMatch m = re->match(line);
        if (!m.hasMatch())
            continue;
        const QList<Number> tokens = _matches(_amountToken(), line.sliced(m.capturedEnd(0)));
        if (!tokens.isEmpty()) {
            stmt::ChainLine lender;
            lender.number = number;
            lender.row.balance = stmt::importableBalance(_balanceValue(tokens.first().text));
            lender.summary = summary;
            if (lender.row.balance)
                chain.append(lender);
        }
        break;
    }
}

// A date line without figures and the lines below it that hold its narration and figures: up to the next date,
// a statement's noise or two blank lines. lastTaken is the index of the last line taken.
QStringList _blockBelow(const QStringList &lines, qsizetype current, const QString &rest, qsizetype &lastTaken)
{
    QStringList block{rest};
    int blanks = 0;
    for (qsizetype j = current + 1; j < lines.size() && block.size() < kMaxBlockLines; ++j) {
        const QString &next = lines[j];
        if (next.isEmpty()) {
            if (++blanks >= 2)
                break;
            continue;
        }
        // A dated opening or closing balance whose words stand on the line below its date is taken whole.
        const bool summaryBelowDate =
            block.size() == 1 && stmt::isBlank(block.first()) && stmt::summaryOf(next) != stmt::Summary::none;
        if (_leadingDate().match(next).hasMatch() || (_statementNoise().match(next).hasMatch() && !summaryBelowDate))
            break;
        blanks = 0;
        block.append(next);
        lastTaken = j;
    }
    return block;
}

// What the lines beside a date line with its figures on it lend it: the line above, its balance (for a lone
// figure) and its narration (for none); the line below, its narration.
void _fromNeighbours(const QStringList &lines, qsizetype current, qsizetype figures, QString &narration,
                     std::optional<double> &lineBalance)
{
    if ((narration.isEmpty() || figures == 1) && current > 0) {
        const QString &previous = lines[current - 1];
        if (_usableNeighbour(previous)) {
            const QList<Number> tokens = _matches(_amountToken(), previous);
            if (figures == 1 && tokens.size() == 1)
                lineBalance = _balanceValue(tokens.first().text);
            if (narration.isEmpty())
                narration = stmt::collapseTrim(_withoutMatches(previous, tokens));
        }
    }
    if (narration.isEmpty() && current + 1 < lines.size()) {
        const QString &next = lines[current + 1];
        if (_usableNeighbour(next)) {
            QString candidate = stmt::collapseTrim(_withoutMatches(next, _matches(_amountToken(), next)));
            if (_loneMark().match(candidate).hasMatch())
                candidate.clear();
            if (!candidate.isEmpty())
                narration = candidate;
        }
    }
}

// A dated line's figures as read, with what its neighbours lent it.
struct LineFigures
{
    QDate date;
    const QString &narration;
    const QList<Number> &numbers;
    const QList<double> &values;
    std::optional<double> lineBalance;
    const QString &markText; // where a lone figure's Cr or Dr is looked for
    int number = 0;
};

// A dated line's amount, direction and balance; none for a line without an amount (listed as skipped).
std::optional<stmt::ChainLine> _amountLine(const LineFigures &f, StatementParseResult &result)
{
    // The amount is the figure before the balance, or the one figure; its direction is its own Cr or Dr, or its
    // minus, brackets or plus (a lone figure without a balance: a Cr or Dr anywhere on its line). Without them its
    // column's convention or the balance chain settles it.
    stmt::ChainLine chained;
    chained.number = f.number;
    std::optional<double> balance;
    qsizetype amountAt = f.numbers.size() >= 2 ? f.numbers.size() - 2 : 0;
    // A sheet's two columns of money in and out, the empty one written 0.00: the amount is the other, and the
    // balance chain settles its direction.
    if (f.numbers.size() >= 3 && r2(f.values[amountAt]) == 0 && r2(f.values[amountAt - 1]) != 0)
        --amountAt;
    const Number &amountNumber = f.numbers[amountAt];
    const double printed = f.values[amountAt];
    if (f.numbers.size() >= 2)
        balance = stmt::signedBy(f.values.last(), stmt::suffixMark(f.numbers.last().text));
    else if (f.lineBalance)
        balance = f.lineBalance;
    const bool ownFigure = f.numbers.size() >= 2 || f.lineBalance;
    const QString &marks = ownFigure ? amountNumber.text : f.markText;
    const stmt::Mark suffix = stmt::suffixMark(amountNumber.text);
    double amount = std::abs(printed);
    if (suffix == stmt::Mark::Cr || amountNumber.text.startsWith(u'+')) {
        chained.sign = stmt::Written::creditMark;
    } else if (suffix == stmt::Mark::Dr || printed < 0) {
        amount = -amount;
        chained.sign = stmt::Written::debitMark;
    } else if (_crWord().match(marks).hasMatch()) {
        chained.sign = stmt::Written::own;
    } else if (_drWord().match(marks).hasMatch()) {
        amount = -amount;
        chained.sign = stmt::Written::own;
    } else {
        chained.sign = stmt::Written::bare;
    }
    if (r2(amount) == 0) { // less than half a paisa is no amount
        result.skipped.append(f.number);
        return std::nullopt;
    }
    balance = stmt::importableBalance(balance);
    chained.row = BankRow{f.date, f.narration.isEmpty() ? stmt::kNoNarration : stmt::narrationText(f.narration),
                          QString(), isImportableAmount(amount) ? r2(amount) : amount, balance};
    chained.written = amountNumber.text;
    // A line written twice, its balance included, may be read once.
    if (balance) {
        QStringList figures{QString::number(*balance, 'f', 2)};
        for (const Number &n : f.numbers)
            figures.append(n.text);
        chained.repeat = stmt::repeatKey(f.date, f.narration, QString(), figures);
    }
    return chained;
}

// The rows of print that go on with the narration of the line above them though they start with a date and hold a
// figure, as a narrow column wraps an interest's or a TDS's narration that names its period and base ("…Int.Pd
// 01-04-2026 to" over "29-06-2026 on product 45,67,890.00"): a line without a balance, a sign or a mark of its own
// whose date goes back against the order of the lines on either side of it. Where four of the other lines in five
// carry balances and the line above has one, its text joins that line's narration; elsewhere nothing tells it from a
// line entered late, and it is listed as a row that could not be placed. Either way it is no line.
void _placeLines(QList<stmt::ChainLine> &chain, QStringList &texts, StatementParseResult &result)
{
    QList<qsizetype> lines; // the chain's lines, without its balance rows
    for (qsizetype k = 0; k < chain.size(); ++k) {
        if (chain[k].summary == stmt::Summary::none)
            lines.append(k);
    }
    if (lines.size() < 3)
        return;
    const bool oldestFirst = chain[lines.first()].row.date <= chain[lines.last()].row.date;
    const auto before = [&](const QDate &a, const QDate &b) { return oldestFirst ? a < b : a > b; };
    QList<qsizetype> placed;                       // the lines kept
    QList<std::pair<qsizetype, qsizetype>> astray; // a line out of place, and the line above it
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const stmt::ChainLine &line = chain[lines[i]];
        if (i > 0 && !placed.isEmpty() && !line.row.balance && line.sign == stmt::Written::bare &&
            before(line.row.date, chain[placed.last()].row.date) &&
            (i + 1 == lines.size() || !before(chain[lines[i + 1]].row.date, chain[placed.last()].row.date))) {
            astray.append({lines[i], placed.last()});
            continue;
        }
        placed.append(lines[i]);
    }
    if (astray.isEmpty())
        return;
    const qsizetype withBalance =
        std::count_if(placed.begin(), placed.end(), [&](qsizetype k) { return chain[k].row.balance.has_value(); });
    const bool balances = withBalance * 5 >= placed.size() * 4;
    for (const auto &[k, above] : astray) {
        stmt::ChainLine &line = chain[k];
        if (balances && chain[above].row.balance) {
            QString &narration = chain[above].row.narration;
            narration = stmt::narrationText(
                stmt::joinPieces({narration == stmt::kNoNarration ? QString() : narration, texts[k]}));
            continue;
        }
        result.skipped.append(line.number);
        result.rowErrors.append(
            {line.number, QStringLiteral("The row dated ") + QLocale::c().toString(line.row.date, "d MMM yyyy") +
                              QStringLiteral(" with the figure ") + line.written +
                              QStringLiteral(" stands against the order of the dates around it, with no balance "
                                             "and nothing that says its direction; it is left out.")});
    }
    for (qsizetype n = astray.size() - 1; n >= 0; --n) {
        chain.removeAt(astray[n].first);
        texts.removeAt(astray[n].first);
    }
}

} // namespace

std::optional<StatementParseResult> parseStatementText(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = trimImportText(line);

    StatementParseResult result;
    QList<stmt::ChainLine> chain;
    QStringList texts; // each chained line's text as printed: its date line, and the block below it
    const auto lineNumber = [](qsizetype i) { return int(std::min<qsizetype>(i + 1, INT_MAX)); };
    qsizetype i = 0;
    while (i < lines.size()) {
        checkImportCancelled();
        const qsizetype current = i;
        const QString &line = lines[current];
        i = current + 1;
        if (line.size() < kMinLineChars)
            continue;

        QString rest = line;
        const std::optional<QDate> date = _leadingDates(rest);
        if (!date) {
            const qsizetype before = chain.size();
            _undatedSummary(line, lineNumber(current), chain);
            if (chain.size() > before)
                texts.append(line);
            continue;
        }

        QList<Number> numbers = _trailingNumbers(rest);
        QString narration;
        QString markText = rest; // where a lone figure's Cr or Dr is looked for
        QString printed = line;  // the line's text as printed
        const bool single = !numbers.isEmpty();
        if (single) {
            narration = stmt::collapseTrim(rest.left(numbers.first().start));
        } else {
            qsizetype lastTaken = current;
            const QStringList block = _blockBelow(lines, current, rest, lastTaken);
            const QString joined = stmt::joinPieces(block);
            numbers = _matches(_amountToken(), joined);
            if (numbers.isEmpty()) {
                result.skipped.append(lineNumber(current));
                continue;
            }
            i = lastTaken + 1;
            narration =
                stmt::collapseTrim(joined.left(numbers.first().start) + u' ' + joined.sliced(numbers.last().end));
            markText = joined;
            printed = stmt::joinPieces(QStringList{line} + block.mid(1));
        }

        QList<double> values;
        for (const Number &n : numbers) {
            const std::optional<double> value = parseAmount(n.text);
            if (!value)
                break;
            values.append(*value);
        }
        if (values.size() != numbers.size()) {
            result.skipped.append(lineNumber(current));
            continue;
        }

        std::optional<double> lineBalance;
        if (single)
            _fromNeighbours(lines, current, numbers.size(), narration, lineBalance);
        narration = _withoutDashCells(narration);

        // A line whose words call it an opening, a closing or a total is a line all the same unless its figures
        // prove them (stmt::settleLines); one without an amount (its figures nought but its balance) gives the chain
        // its balance, or is no line.
        const LineFigures figures{*date, narration, numbers, values, lineBalance, markText, lineNumber(current)};
        const stmt::Summary summary = stmt::summaryOf(narration);
        StatementParseResult unread;
        std::optional<stmt::ChainLine> chained = _amountLine(figures, summary == stmt::Summary::none ? result : unread);
        if (summary != stmt::Summary::none && !chained) {
            if (summary != stmt::Summary::total) {
                stmt::ChainLine lender;
                lender.number = lineNumber(current);
                lender.row.date = *date;
                lender.row.balance =
                    stmt::importableBalance(stmt::signedBy(values.last(), stmt::suffixMark(numbers.last().text)));
                lender.summary = summary;
                chain.append(lender);
                texts.append(printed);
            }
            continue;
        }
        if (chained) {
            if (summary != stmt::Summary::none) {
                chained->worded = summary;
                chained->label = narration;
                chained->figures = values;
                chained->loneFigure = numbers.size() == 1 && !lineBalance;
            }
            chain.append(std::move(*chained));
            texts.append(printed);
        }
    }
    _placeLines(chain, texts, result);
    stmt::settleLines(chain, result);
    if (result.rows.isEmpty())
        return std::nullopt;
    return result;
}
