// The bank statement corpus: statements in the shapes net banking exports them (tests/fixtures/statements, made by
// make_statements.py there), each read through the bank import screen's reader and compared line by line with
// its truth file. A line is right, read in the wrong direction, with a wrong balance, missing, extra, or guessed
// (its direction taken as money out because nothing on the file gave it); apart from that, its narration is the
// one the file prints or not (a cell wrapped over rows of print read whole and given to its own line).
#include "services/import/import_files.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace statement_corpus_test {

const QString kDir = QStringLiteral(VARNELO_FIXTURES_DIR "/statements/");

struct TruthLine
{
    QDate date;
    double amount = 0;
    std::optional<double> balance;
    bool untold = false; // the file does not tell its direction: it may be guessed, and listed
    QString narration;   // as the file prints it, white space collapsed
};

struct Truth
{
    QList<TruthLine> lines;
    bool cut = false;    // cut short or damaged: lines may be missing, but must be said
    bool locked = false; // opens only with its password: nothing is read, and the reading says it is locked
};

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

struct Tally
{
    int right = 0;
    int wrongDirection = 0;
    int wrongBalance = 0;
    int missing = 0;
    int extra = 0;
    int guessed = 0;
    int wrongNarration = 0; // read, but its narration is not the one printed
};

QString numbersOf(const QList<int> &numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString::number(n);
    return out.join(u',');
}

// What the reading said besides its lines, in a few words.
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
    }
    return said.isEmpty() ? QStringLiteral("-") : said.join(QStringLiteral("; "));
}

// Whether the reading says, before the import, that it could not read the whole file.
bool saysSomethingIsMissing(const StatementRead &read)
{
    return read.error || read.notice ||
           (read.parsed && (!read.parsed->skipped.isEmpty() || !read.parsed->balanceBreaks.isEmpty()));
}

// One statement read through the bank import screen's reader and held against its truth, line by line. A
// narration not as printed fails the test where `strict`.
Tally tallyOf(const Truth &truth, const StatementRead &read, bool strict)
{
    const StatementParseResult parsed = read.parsed.value_or(StatementParseResult{});
    const QList<BankRow> &rows = parsed.rows;
    Tally t;
    QList<bool> used(rows.size(), false);
    for (const TruthLine &line : truth.lines) {
        qsizetype found = -1;
        for (qsizetype k = 0; k < rows.size() && found < 0; ++k) {
            if (!used[k] && rows[k].date == line.date && samePaise(std::abs(rows[k].amount), std::abs(line.amount)))
                found = k;
        }
        if (found < 0) {
            ++t.missing;
            continue;
        }
        used[found] = true;
        const BankRow &row = rows[found];
        // A narration ending in "*" is cut at its cell's edge where the sheet was printed: what is read is
        // its start.
        const QString narration = row.narration.simplified();
        const bool asPrinted = line.narration.endsWith(u'*')
                                   ? !narration.isEmpty() && line.narration.chopped(1).startsWith(narration)
                                   : narration == line.narration;
        if (!asPrinted) {
            ++t.wrongNarration;
            if (strict)
                ADD_FAILURE() << "narration " << row.narration.toStdString() << " for "
                              << line.narration.toStdString();
        }
        const bool guessed = parsed.guessedLines.contains(parsed.lineNumbers.value(found));
        if (guessed && line.untold)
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
}

void printHeading()
{
    std::printf("%-38s %5s %5s %5s %5s %5s %5s %5s %5s  %s\n", "statement", "lines", "right", "dir", "bal", "miss",
                "extra", "guess", "narr", "said");
}

void printRow(const QString &name, qsizetype lines, const Tally &t, const QString &said)
{
    std::printf("%-38s %5lld %5d %5d %5d %5d %5d %5d %5d  %s\n", qPrintable(name), (long long)lines, t.right,
                t.wrongDirection, t.wrongBalance, t.missing, t.extra, t.guessed, t.wrongNarration, qPrintable(said));
}

void printAll(const char *what, const Tally &all)
{
    std::printf("%s: %d right, %d wrong direction, %d wrong balance, %d missing, %d extra, %d guessed and listed; "
                "%d narrations not as printed\n",
                what, all.right, all.wrongDirection, all.wrongBalance, all.missing, all.extra, all.guessed,
                all.wrongNarration);
    std::fflush(stdout);
}

// Every line of a whole statement is read once, with its date, amount, balance and direction, or, where the file
// does not tell its direction, guessed and listed; nothing is extra. A file cut short or damaged gives every line
// it reads right and says that lines are missing.
TEST(StatementCorpus, EveryLineOnceInItsDirection)
{
    const QStringList files = QDir(kDir).entryList({"*.csv", "*.txt", "*.xlsx", "*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 20);
    printHeading();
    Tally all;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const Truth truth = readTruth(kDir + name + QStringLiteral(".truth"));
        ASSERT_FALSE(truth.lines.isEmpty()) << name.toStdString() << " has no truth file";
        const StatementRead read = readStatementFile(PickedFile{kDir + name, name});
        const StatementParseResult parsed = read.parsed.value_or(StatementParseResult{});
        const QList<BankRow> &rows = parsed.rows;
        ASSERT_EQ(parsed.lineNumbers.size(), rows.size());

        const Tally t = tallyOf(truth, read, true);
        printRow(name, truth.lines.size(), t, saidOf(read));
        add(all, t);
        EXPECT_EQ(t.wrongDirection, 0);
        EXPECT_EQ(t.wrongBalance, 0);
        EXPECT_EQ(t.extra, 0);
        if (truth.locked) {
            EXPECT_TRUE(read.error && read.error->contains(QStringLiteral("locked with a password")));
            EXPECT_TRUE(rows.isEmpty());
        } else if (truth.cut) {
            EXPECT_TRUE(t.missing == 0 || saysSomethingIsMissing(read)) << "lines are missing without a word";
            EXPECT_TRUE(read.notice || read.error) << "a file cut short or damaged is imported as if whole";
        } else {
            EXPECT_EQ(t.missing, 0);
            EXPECT_FALSE(read.error);
        }
    }
    printAll("all", all);
}

// Statements of the corpus printed through the PDF writers of a desktop (tests/fixtures/pdf_writers, made by
// make_writer_corpus.py there), named STATEMENT__WRITER.pdf: scored apart, file by file and writer by writer,
// and printed; none of their lines fails the test.
TEST(StatementCorpus, WriterCorpusIsScoredApart)
{
    const QString dir = QStringLiteral(VARNELO_FIXTURES_DIR "/pdf_writers/");
    const QStringList truths = QDir(dir).entryList({"*.pdf.truth"}, QDir::Files, QDir::Name);
    ASSERT_GE(truths.size(), 3);
    printHeading();
    Tally all;
    std::map<QString, std::pair<qsizetype, Tally>> byWriter;
    for (const QString &truthName : truths) {
        const QString name = truthName.chopped(6);
        const Truth truth = readTruth(dir + truthName);
        ASSERT_FALSE(truth.lines.isEmpty()) << truthName.toStdString();
        EXPECT_TRUE(QFile::exists(dir + name)) << name.toStdString();
        const StatementRead read = readStatementFile(PickedFile{dir + name, name});
        const Tally t = tallyOf(truth, read, false);
        printRow(name, truth.lines.size(), t, saidOf(read));
        add(all, t);
        auto &[lines, tally] = byWriter[name.section(QStringLiteral("__"), 1).chopped(4)];
        lines += truth.lines.size();
        add(tally, t);
    }
    std::printf("\n%-22s %5s %5s %5s %5s %5s %5s %5s\n", "writer", "lines", "right", "dir", "bal", "miss", "extra",
                "narr");
    for (const auto &[writer, counts] : byWriter) {
        const Tally &t = counts.second;
        std::printf("%-22s %5lld %5d %5d %5d %5d %5d %5d\n", qPrintable(writer), (long long)counts.first, t.right,
                    t.wrongDirection, t.wrongBalance, t.missing, t.extra, t.wrongNarration);
    }
    printAll("writers", all);
}

} // namespace statement_corpus_test
