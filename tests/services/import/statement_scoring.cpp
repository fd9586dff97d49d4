#include "statement_scoring.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace statement_scoring {

Truth readTruth(const QString &path)
{
    Truth truth;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return truth;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(u'#')) {
            truth.cut = truth.cut || line == QLatin1String("# cut: yes");
            truth.locked = truth.locked || line == QLatin1String("# locked: yes");
            truth.refused = truth.refused || line == QLatin1String("# refused: yes");
            if (line.startsWith(QLatin1String("# variant: ")))
                truth.variant = line.sliced(11).trimmed();
            static const QRegularExpression known(
                QStringLiteral("^# known: (\\d+) (narrations?|balances?|lines?) "));
            if (const QRegularExpressionMatch m = known.match(line); m.hasMatch()) {
                const QString what = m.captured(2);
                (what.startsWith(QLatin1String("narration")) ? truth.knownNarrations
                 : what.startsWith(QLatin1String("balance")) ? truth.knownBalances
                                                             : truth.knownLines) = m.captured(1).toInt();
            }
            continue;
        }
        const QStringList parts = line.split(u'|');
        if (parts.size() < 3)
            continue;
        TruthLine t{QDate::fromString(parts[0], Qt::ISODate), parts[1].toDouble(), std::nullopt,
                    parts.size() > 3 && parts[3] == u'?', parts.size() > 4 ? parts.mid(4).join(u'|') : QString()};
        if (!parts[2].isEmpty())
            t.balance = parts[2].toDouble();
        truth.lines.append(t);
    }
    return truth;
}

bool samePaise(double a, double b)
{
    return std::llround(a * 100) == std::llround(b * 100);
}

namespace {

QString numbersOf(const QList<int> &numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString::number(n);
    return out.join(u',');
}

} // namespace

QString saidOf(const StatementRead &read)
{
    QStringList said;
    if (read.error)
        said << QStringLiteral("error: ") + read.error->left(50);
    if (read.notice)
        said << QStringLiteral("notice: ") + read.notice->left(50);
    if (read.parsed) {
        const StatementParseResult &r = *read.parsed;
        if (!r.skipped.isEmpty())
            said << QStringLiteral("skipped ") + numbersOf(r.skipped);
        if (!r.rowErrors.isEmpty())
            said << QStringLiteral("row errors %1").arg(r.rowErrors.size());
        if (!r.guessedLines.isEmpty())
            said << QStringLiteral("guessed ") + numbersOf(r.guessedLines);
        if (!r.againstBalance.isEmpty())
            said << QStringLiteral("against balance ") + numbersOf(r.againstBalance);
        for (const BalanceBreak &b : r.balanceBreaks)
            said << QStringLiteral("break %1-%2").arg(b.above.number).arg(b.below.number);
        if (!r.overprintedNarrations.isEmpty())
            said << QStringLiteral("overprinted %1").arg(r.overprintedNarrations.size());
    }
    return said.isEmpty() ? QStringLiteral("-") : said.join(QStringLiteral("; "));
}

bool saysSomethingIsMissing(const StatementRead &read)
{
    return read.error || read.notice ||
           (read.parsed && (!read.parsed->skipped.isEmpty() || !read.parsed->balanceBreaks.isEmpty()));
}

namespace {

// What the reading says of a whole file, held against the truth: a line lost is said (a row left out, a notice, a
// refusal) or not; a row said to be left out where no line is lost, a line said to go against its balance though
// read in its direction, a break in the balance where no line is lost or turned, a summary said where a line is
// lost, and a notice over a whole file are not so.
void wordsOf(const Truth &truth, const StatementRead &read, const QList<bool> &asRead, Tally &t)
{
    const StatementParseResult parsed = read.parsed.value_or(StatementParseResult{});
    QSet<int> leftOut(parsed.skipped.begin(), parsed.skipped.end());
    qsizetype unnumbered = 0;
    for (const StatementRowError &e : parsed.rowErrors) {
        if (e.number > 0)
            leftOut.insert(e.number);
        else
            ++unnumbered;
    }
    const qsizetype said = leftOut.size() + unnumbered;
    t.unsaid = read.error || read.notice ? 0 : int(std::max<qsizetype>(0, t.missing - said));
    if (truth.cut || truth.locked || truth.refused)
        return;
    t.untrue += int(std::max<qsizetype>(0, said - t.missing));
    for (int number : parsed.againstBalance) {
        const qsizetype k = parsed.lineNumbers.indexOf(number);
        t.untrue += k >= 0 && asRead.value(k) ? 1 : 0;
    }
    if (t.missing == 0 && t.wrongDirection == 0)
        t.untrue += int(parsed.balanceBreaks.size());
    t.untrue += int(std::min<qsizetype>(parsed.summaryRows.size(), t.missing));
    t.untrue += read.notice ? 1 : 0;
}

} // namespace

// The first row read, not yet used, of a truth line's date and amount (either way), marked used; -1 where none is.
qsizetype matchOf(const TruthLine &line, const QList<BankRow> &rows, QList<bool> &used)
{
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (!used[k] && rows[k].date == line.date && samePaise(std::abs(rows[k].amount), std::abs(line.amount))) {
            used[k] = true;
            return k;
        }
    }
    return -1;
}

// One statement read through the bank import screen's reader and held against its truth, line by line. A
// narration not as printed fails the test where `strict`.
Tally tallyOf(const Truth &truth, const StatementRead &read, bool strict)
{
    const StatementParseResult parsed = read.parsed.value_or(StatementParseResult{});
    const QList<BankRow> &rows = parsed.rows;
    Tally t;
    QList<bool> used(rows.size(), false);
    QList<bool> asRead(rows.size(), false); // a truth line's, in its direction
    for (const TruthLine &line : truth.lines) {
        const qsizetype found = matchOf(line, rows, used);
        if (found < 0) {
            ++t.missing;
            continue;
        }
        const BankRow &row = rows[found];
        asRead[found] = samePaise(row.amount, line.amount);
        // A narration ending in "*" is cut at its cell's edge where the sheet was printed: what is read is
        // its start. One starting with "*" ran up over the row above, its first lines hidden: what is read is
        // its end.
        const QString narration = row.narration.simplified();
        const bool asPrinted =
            line.narration.endsWith(u'*')     ? !narration.isEmpty() && line.narration.chopped(1).startsWith(narration)
            : line.narration.startsWith(u'*') ? !narration.isEmpty() && line.narration.sliced(1).endsWith(narration)
                                              : narration == line.narration;
        const bool listed = parsed.overprintedNarrations.contains(parsed.lineNumbers.value(found));
        if (!asPrinted && listed) {
            ++t.listedNarration;
        } else if (!asPrinted) {
            ++t.wrongNarration;
            if (strict)
                std::printf("  narration \"%s\" for \"%s\"\n", qPrintable(row.narration), qPrintable(line.narration));
        }
        const bool guessed = parsed.guessedLines.contains(parsed.lineNumbers.value(found));
        // A guess a narration's "BY" (money in) or "TO" (money out) leads goes the way the line went.
        const bool worded =
            line.narration.startsWith(QLatin1String("BY ")) || line.narration.startsWith(QLatin1String("TO "));
        if (guessed && line.untold && worded && !samePaise(row.amount, line.amount))
            ++t.wrongDirection;
        else if (guessed && line.untold)
            ++t.guessed; // the file does not tell, and the reading says it guessed
        else if (guessed || !samePaise(row.amount, line.amount))
            ++t.wrongDirection;
        else if (line.balance.has_value() != row.balance.has_value() ||
                 (line.balance && !samePaise(*line.balance, *row.balance)))
            ++t.wrongBalance;
        else
            ++t.right;
    }
    for (bool u : used)
        t.extra += u ? 0 : 1;
    wordsOf(truth, read, asRead, t);
    return t;
}

void add(Tally &all, const Tally &t)
{
    all.right += t.right;
    all.wrongDirection += t.wrongDirection;
    all.wrongBalance += t.wrongBalance;
    all.missing += t.missing;
    all.extra += t.extra;
    all.guessed += t.guessed;
    all.wrongNarration += t.wrongNarration;
    all.listedNarration += t.listedNarration;
    all.unsaid += t.unsaid;
    all.untrue += t.untrue;
}

void printHeading()
{
    std::printf("%-46s %5s %5s %5s %5s %5s %5s %5s %5s %6s %6s  %s\n", "statement", "lines", "right", "dir", "bal",
                "miss", "extra", "guess", "narr", "unsaid", "untrue", "said");
}

void printRow(const QString &name, qsizetype lines, const Tally &t, const QString &said)
{
    std::printf("%-46s %5lld %5d %5d %5d %5d %5d %5d %5d %6d %6d  %s\n", qPrintable(name), (long long)lines, t.right,
                t.wrongDirection, t.wrongBalance, t.missing, t.extra, t.guessed, t.wrongNarration, t.unsaid, t.untrue,
                qPrintable(said));
}

void printAll(const char *what, const Tally &all)
{
    std::printf("%s: %d right, %d wrong direction, %d wrong balance, %d missing, %d extra, %d guessed and listed; "
                "%d narrations not as printed, %d more listed as printed over other text; %d lines lost unsaid, %d "
                "words not so\n",
                what, all.right, all.wrongDirection, all.wrongBalance, all.missing, all.extra, all.guessed,
                all.wrongNarration, all.listedNarration, all.unsaid, all.untrue);
    std::fflush(stdout);
}

} // namespace statement_scoring
