#include "core/import/statements/bank_statement_lines.h"

#include "core/format/money.h"
#include "core/import/statements/bank_statement_tokens.h"

#include <QLocale>

#include <cmath>

// Which dated rows that carry a figure are what their words say: a total, an opening or a closing balance. Words
// alone never drop such a row ("TOTAL ENERGIES", "B/F TRANSFER FROM SB A/C" are payees and transfers as often as
// summaries): only its figures prove them.

namespace {

constexpr double kPaisa = stmt::kPaisaTolerance;

bool _same(double a, double b)
{
    return stmt::samePaise(a, b);
}

bool _isBalanceRow(const stmt::ChainLine &line)
{
    return line.balanceRow();
}

// Whether one of the row's figures is the figure, to the paisa, sign aside.
bool _showsFigure(const stmt::ChainLine &line, double figure)
{
    if (std::abs(figure) <= kPaisa)
        return false;
    if (_same(std::abs(line.row.amount), std::abs(figure)))
        return true;
    for (double f : line.figures) {
        if (_same(std::abs(f), std::abs(figure)))
            return true;
    }
    return false;
}

// A worded row's place in the balance chain, and what the chain around it knows: the balance just before it and
// the line just after it, with that line's amount signed where its direction is told (by its column, mark or sign,
// or by its own balance's move from the one before it).
class Chain
{
public:
    Chain(const QList<stmt::ChainLine> &lines, bool newestFirst) : m_lines(lines), m_newestFirst(newestFirst)
    {
        const qsizetype n = lines.size();
        m_signed.resize(n);
        for (const stmt::ChainLine &line : lines)
            m_worded.append(line.worded != stmt::Summary::none);
        for (qsizetype k = 0; k < n; ++k) {
            const stmt::ChainLine &line = at(k);
            if (_isBalanceRow(line))
                continue;
            std::optional<double> &sign = m_signed[indexOf(k)];
            if (line.given()) {
                sign = line.row.amount;
            } else if (k > 0 && line.row.balance && at(k - 1).row.balance) {
                const double move = *line.row.balance - *at(k - 1).row.balance;
                if (_same(std::abs(move), std::abs(line.row.amount)) && std::abs(move) > kPaisa)
                    sign = move;
            }
        }
    }

    qsizetype size() const { return m_lines.size(); }
    // The chain runs oldest first: position k is the file's row k, or the k-th from the foot newest first.
    qsizetype indexOf(qsizetype k) const { return m_newestFirst ? m_lines.size() - 1 - k : k; }
    qsizetype positionOf(qsizetype index) const { return indexOf(index); }
    const stmt::ChainLine &at(qsizetype k) const { return m_lines[indexOf(k)]; }
    std::optional<double> signedAt(qsizetype k) const { return m_signed[indexOf(k)]; }
    std::optional<double> signedOf(qsizetype index) const { return m_signed[index]; }

    // Whether the row at position k moved the balance by its amount: its own balance from the one before it, or,
    // without one, the balance after the line below it from the one before it, less that line's own amount.
    bool movedBy(qsizetype k) const
    {
        const stmt::ChainLine &line = at(k);
        const double amount = std::abs(line.row.amount);
        if (k == 0 || !at(k - 1).row.balance || amount <= kPaisa)
            return false;
        const double before = *at(k - 1).row.balance;
        if (line.row.balance)
            return _same(std::abs(*line.row.balance - before), amount);
        if (k + 1 >= size())
            return false;
        const stmt::ChainLine &next = at(k + 1);
        const std::optional<double> nextAmount = signedAt(k + 1);
        if (!next.row.balance || !nextAmount || _isBalanceRow(next))
            return false;
        return _same(std::abs(*next.row.balance - before - *nextAmount), amount);
    }

    // Whether the row at position k is a line that no words call a summary.
    bool plainLine(qsizetype k) const { return !_isBalanceRow(at(k)) && !m_worded[indexOf(k)]; }

    // Whether only balance rows and rows whose words call them summaries stand before (or after) position k.
    bool noLineBefore(qsizetype k) const
    {
        for (qsizetype j = 0; j < k; ++j) {
            if (plainLine(j))
                return false;
        }
        return true;
    }
    bool noLineAfter(qsizetype k) const
    {
        for (qsizetype j = k + 1; j < size(); ++j) {
            if (plainLine(j))
                return false;
        }
        return true;
    }

    // The balance before the first line after position k that the row at k shows: that line's balance less its own
    // amount (either way where its direction is not told yet).
    std::optional<double> balanceBeforeLines(qsizetype k) const
    {
        for (qsizetype j = k + 1; j < size(); ++j) {
            if (!plainLine(j))
                continue;
            if (!at(j).row.balance)
                return std::nullopt;
            const double balance = *at(j).row.balance;
            const double amount = at(j).row.amount;
            for (double before : signedAt(j) ? QList<double>{balance - *signedAt(j)}
                                              : QList<double>{balance - std::abs(amount), balance + std::abs(amount)}) {
                if (_showsFigure(at(k), r2(before)))
                    return r2(before);
            }
            return std::nullopt;
        }
        return std::nullopt;
    }
    // The balance after the last line before position k.
    std::optional<double> balanceAfterLines(qsizetype k) const
    {
        for (qsizetype j = k - 1; j >= 0; --j) {
            if (plainLine(j))
                return at(j).row.balance;
        }
        return std::nullopt;
    }

private:
    const QList<stmt::ChainLine> &m_lines;
    bool m_newestFirst;
    QList<std::optional<double>> m_signed; // by index in the file
    QList<bool> m_worded;                  // by index in the file: its words call it a summary
};

// The debits and the credits of the lines above a row in the file, since the file's first line and since the last
// total proven; unknown once a line among them has no direction told.
struct Sums
{
    double debits = 0;
    double credits = 0;
    int lines = 0;
    bool known = true;

    void add(const std::optional<double> &amount)
    {
        ++lines;
        if (!amount)
            known = false;
        else
            (*amount < 0 ? debits : credits) += std::abs(*amount);
    }
    bool sumUp(const stmt::ChainLine &line) const
    {
        return known && lines >= 2 && (_showsFigure(line, r2(debits)) || _showsFigure(line, r2(credits)));
    }
};

QString _rowText(const stmt::ChainLine &line)
{
    return QStringLiteral("The row dated ") + QLocale::c().toString(line.row.date, QStringLiteral("d MMM yyyy")) +
           QStringLiteral(", \"") + line.label + QStringLiteral("\", with the figure ") + line.written;
}

// Whether most of the reading's lines (those that show more than one figure, or one without words of a summary)
// carry a balance.
bool _balancesRun(const QList<stmt::ChainLine> &lines)
{
    qsizetype plain = 0;
    qsizetype withBalance = 0;
    for (const stmt::ChainLine &line : lines) {
        if (_isBalanceRow(line) || (line.worded != stmt::Summary::none && line.loneFigure))
            continue;
        ++plain;
        withBalance += line.row.balance ? 1 : 0;
    }
    return plain > 0 && withBalance * 5 >= plain * 4;
}

} // namespace

namespace stmt {

void provenSummaries(QList<ChainLine> &lines, bool newestFirst, StatementParseResult &result)
{
    if (std::none_of(lines.begin(), lines.end(), [](const ChainLine &l) { return l.worded != Summary::none; }))
        return;
    const Chain chain(lines, newestFirst);
    const bool balancesRun = _balancesRun(lines);
    QList<bool> dropped(lines.size(), false);
    Sums sinceStart;
    Sums sinceTotal;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ChainLine &line = lines[i];
        if (_isBalanceRow(line))
            continue;
        if (line.worded == Summary::none) {
            sinceStart.add(chain.signedOf(i));
            sinceTotal.add(chain.signedOf(i));
            continue;
        }
        const qsizetype k = chain.positionOf(i);
        const Summary worded = line.worded;
        line.worded = Summary::none;
        // Where balances run, a row by whose amount the balance moved is a line, whatever its words say.
        if (chain.movedBy(k)) {
            sinceStart.add(chain.signedOf(i));
            sinceTotal.add(chain.signedOf(i));
            continue;
        }
        std::optional<double> balance; // an opening or closing balance proven by the row's figures
        bool total = false;
        if (worded == Summary::opening && chain.noLineBefore(k)) {
            const std::optional<double> before = chain.balanceBeforeLines(k);
            if (before && _showsFigure(line, *before) && (!line.row.balance || _same(*line.row.balance, *before)))
                balance = before;
        } else if (worded == Summary::closing && chain.noLineAfter(k)) {
            const std::optional<double> after = chain.balanceAfterLines(k);
            if (after && _showsFigure(line, *after) && (!line.row.balance || _same(*line.row.balance, *after)))
                balance = after;
        } else if (worded == Summary::total) {
            const bool movesNothing = !line.row.balance || (k > 0 && chain.at(k - 1).row.balance &&
                                                            _same(*line.row.balance, *chain.at(k - 1).row.balance));
            total = movesNothing && (sinceTotal.sumUp(line) || sinceStart.sumUp(line));
        }
        if (balance) {
            line.summary = worded;
            line.row.balance = balance;
            // One figure of a reading without columns was its balance all along: nothing is left out.
            if (line.loneFigure)
                continue;
            result.summaryRows.append(line.number);
            result.summaryReasons.append(
                {line.number, _rowText(line) +
                                  (worded == Summary::opening
                                       ? QStringLiteral(", is the balance before the first line and moves nothing; "
                                                        "it is taken as the opening balance, not a transaction.")
                                       : QStringLiteral(", is the balance after the last line and moves nothing; it "
                                                        "is taken as the closing balance, not a transaction."))});
            continue;
        }
        if (total) {
            dropped[i] = true;
            sinceTotal = Sums{};
            result.summaryRows.append(line.number);
            result.summaryReasons.append(
                {line.number, _rowText(line) + QStringLiteral(", adds up the lines above it; it is taken as their "
                                                              "total, not a transaction.")});
            continue;
        }
        // A reading without columns whose lines show an amount and a balance: a summary's one figure is its balance.
        if (line.loneFigure && balancesRun) {
            if (worded == Summary::total) {
                dropped[i] = true;
                result.skipped.append(line.number);
                result.rowErrors.append(
                    {line.number, _rowText(line) + QStringLiteral(", shows one figure where the lines show an amount "
                                                                  "and a balance, and does not add up the lines "
                                                                  "above it; it is left out.")});
            } else {
                line.summary = worded;
                line.row.balance = importableBalance(line.row.amount);
            }
            continue;
        }
        sinceStart.add(chain.signedOf(i));
        sinceTotal.add(chain.signedOf(i));
    }
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (dropped[i])
            lines.removeAt(i);
    }
}

} // namespace stmt
