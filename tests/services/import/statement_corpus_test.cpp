// The bank statement corpus: statements in the shapes net banking exports them (tests/fixtures/statements, made by
// make_statements.py there), each read through the bank import screen's reader and compared line by line with
// its truth file. A line is right, read in the wrong direction, with a wrong balance, missing, extra, or guessed
// (its direction taken as money out because nothing on the file gave it); apart from that, its narration is the
// one the file prints or not (a cell wrapped over rows of print read whole and given to its own line). What the
// reading says besides its lines is held against the truth too: a line lost without a word, and a word that is not
// so (a row said to be left out where no line is lost, a line said to go against its balance though read as
// printed, a break in the balance where nothing is missing, a summary said where a line is lost).
#include "services/import/import_files.h"
#include "services/import/statement_scoring.h"
#include "services/ledger/ledger_pdf.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace statement_corpus_test {

using namespace statement_scoring;

const QString kDir = QStringLiteral(VARNELO_FIXTURES_DIR "/statements/");

// Every line of a whole statement is read once, with its date, amount, balance and direction, or, where the file
// does not tell its direction, guessed and listed; nothing is extra. A file cut short or damaged gives every line
// it reads right and says that lines are missing.
TEST(StatementCorpus, EveryLineOnceInItsDirection)
{
    const QStringList files =
        QDir(kDir).entryList({"*.csv", "*.txt", "*.xlsx", "*.xls", "*.pdf"}, QDir::Files, QDir::Name);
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
        EXPECT_LE(t.wrongBalance, truth.knownBalances);
        EXPECT_LE(t.wrongNarration, truth.knownNarrations) << "narrations not as printed (listed above)";
        if (truth.knownLines > 0) {
            EXPECT_LE(t.wrongDirection + t.missing + t.extra, truth.knownLines) << "more lines astray than known";
            continue;
        }
        EXPECT_EQ(t.wrongDirection, 0);
        EXPECT_EQ(t.extra, 0);
        EXPECT_EQ(t.unsaid, 0) << "lines lost without a word";
        EXPECT_EQ(t.untrue, 0) << "words said of the file that are not so: " << saidOf(read).toStdString();
        if (truth.refused) {
            EXPECT_TRUE(read.error) << "a format that is not read is refused in words";
            EXPECT_TRUE(rows.isEmpty());
        } else if (truth.locked) {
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

// A drawn statement whose rows of print stand apart (none on another), whose last line's amount stands astray in
// the narration column above a footer, and whose cheque line has its number in a "Chq./Ref.No." column: no line is
// listed as printed over other text, and the cheque's number is its reference, not part of its narration.
TEST(StatementCorpus, LinesStandingApartAreNotListedAsPrintedOverOthers)
{
    const QString name = QStringLiteral("drawn_wd_dep_pairs_amount_astray.pdf");
    const StatementRead read = readStatementFile(PickedFile{kDir + name, name});
    ASSERT_TRUE(read.parsed);
    EXPECT_TRUE(read.parsed->overprintedNarrations.isEmpty());
    const auto cheque = std::find_if(read.parsed->rows.begin(), read.parsed->rows.end(), [](const BankRow &row) {
        return row.narration.startsWith(QLatin1String("CHQ PAID"));
    });
    ASSERT_NE(cheque, read.parsed->rows.end());
    EXPECT_EQ(cheque->narration, QStringLiteral("CHQ PAID 004512 SAI TRANSPORT"));
    EXPECT_EQ(cheque->reference, QStringLiteral("004512"));
}

// Statements of the corpus printed through the PDF writers of a desktop (tests/fixtures/pdf_writers, made by
// make_writer_corpus.py there), named STATEMENT__WRITER.pdf: scored file by file and writer by writer, and
// printed; every line is read once, in its direction, with its balance and its narration as printed.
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
        EXPECT_EQ(t.missing, 0) << name.toStdString();
        EXPECT_EQ(t.extra, 0) << name.toStdString();
        EXPECT_EQ(t.wrongBalance, 0) << name.toStdString();
        EXPECT_EQ(t.wrongDirection, 0) << name.toStdString();
        EXPECT_EQ(t.wrongNarration, 0) << name.toStdString();
        EXPECT_EQ(t.untrue, 0) << name.toStdString() << ": " << saidOf(read).toStdString();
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

// This program's own ledger of a bank account printed to PDF, its particulars in Indian scripts wrapped over three
// and five lines of their cell beside single-line ones. own_ledger_wrapped_indian.pdf in the corpus is this ledger
// as the writer printed it (written again, with its truth file, when VARNELO_UPDATE_STATEMENT_CORPUS is set); the
// ledger printed now must read the same: every line whole, in its direction, its narration all of its cell.
AccountLedger ownLedger()
{
    const QStringList particulars = {
        QStringLiteral("Opening deposit"),
        QStringLiteral("श्री गणेश ट्रेडर्स से माल की बिक्री का भुगतान बिल संख्या 4471 मई महीने का बकाया"),
        QStringLiteral("ATM cash"),
        QStringLiteral("சென்னை சில்க்ஸ் நிறுவனத்திற்கு துணி வாங்கிய தொகை மற்றும் போக்குவரத்து கட்டணம் ஜூன் மாதம் "
                       "இரண்டாம் தவணை கடன் தொகை திருப்பிச் செலுத்துதல் வங்கி மூலம் காசோலை எண் 500123 மீதமுள்ள தொகை "
                       "அடுத்த மாதம்"),
        QStringLiteral(
            "ಬೆಂಗಳೂರು ಹಾರ್ಡ್‌ವೇರ್ ಅಂಗಡಿಗೆ ಪಾವತಿ"),
        QStringLiteral("মহেশ এন্টারপ্রাইজ থেকে প্রাপ্ত অর্থ চালান নম্বর 2231 জুলাই মাসের সরবরাহ বাবদ"),
        QStringLiteral("Bank charges"),
        QStringLiteral("राजेश ट्रांसपोर्ट कंपनी को माल ढुलाई का भाड़ा नागपुर से पुणे तक तीन गाड़ियों का किराया और "
                       "चुंगी कर सहित कुल भुगतान चेक संख्या 004518 द्वारा जून महीने के बिल"),
        QStringLiteral("ਪੰਜਾਬ ਟ੍ਰੇਡਰਜ਼ ਤੋਂ ਪ੍ਰਾਪਤ ਰਕਮ"),
        QStringLiteral("ગુજરાત સ્ટીલ વર્ક્સ ને લોખંડ ની ખરીદી નું ચુકવણું બિલ નંબર 882 ઓગસ્ટ મહિનો"),
        QStringLiteral("Interest credited"),
        QStringLiteral("കേരള സ്പൈസസ് കമ്പനിയിൽ നിന്ന് ലഭിച്ച തുക ഇൻവോയ്സ് നമ്പർ 3390 സെപ്റ്റംബർ മാസം ഏലം "
                       "കുരുമുളക് എന്നിവയുടെ വിതരണം ബാക്കി തുക അടുത്ത മാസം ലഭിക്കും"),
    };
    const double debits[] = {25000, 18450.5, 0, 0, 0, 32120, 0, 0, 7600, 0, 412.35, 54300.75};
    const double credits[] = {0, 0, 2000, 15700.25, 3499, 0, 118, 21450, 0, 9875.4, 0, 0};
    AccountLedger ledger;
    ledger.type = AccountType::asset;
    ledger.openingBalance = 5000;
    double balance = ledger.openingBalance;
    for (qsizetype i = 0; i < particulars.size(); ++i) {
        LedgerRow row;
        row.date = QDateTime(QDate(2026, 4, 1).addDays(i * 3), QTime(10, 0));
        row.particulars = particulars[i];
        row.reference = QStringLiteral("Entry #%1").arg(201 + i);
        row.debit = debits[i];
        row.credit = credits[i];
        balance = std::round((balance + row.debit - row.credit) * 100) / 100;
        row.balance = balance;
        ledger.rows.push_back(row);
    }
    ledger.closingBalance = balance;
    return ledger;
}

// The ledger's lines as a statement reads them: a debit (money into the bank in the books) sits in the Debit
// column, which a statement's reader takes as money out, and a balance on the Dr side reads as below nought: the
// figures turn over together and the chain holds.
QList<TruthLine> ownLedgerTruth(const AccountLedger &ledger)
{
    QList<TruthLine> lines;
    for (const LedgerRow &row : ledger.rows)
        lines.append({row.date.date(), row.credit - row.debit, -row.balance, false, row.particulars.simplified()});
    return lines;
}

TEST(StatementCorpus, OwnLedgerWithWrappedIndianParticularsReadsWhole)
{
    const AccountLedger ledger = ownLedger();
    const QByteArray pdf =
        renderLedgerPdf(LedgerLetterhead::fromSettings({{"business_name", "Asha Traders"}}), ledger,
                        QStringLiteral("Current Account 50100098765432"), std::nullopt, {},
                        QDateTime(QDate(2026, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
    const QList<TruthLine> truth = ownLedgerTruth(ledger);
    const QString name = QStringLiteral("own_ledger_wrapped_indian.pdf");
    if (qEnvironmentVariableIsSet("VARNELO_UPDATE_STATEMENT_CORPUS")) {
        QFile file(kDir + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        QFile truthFile(kDir + name + QStringLiteral(".truth"));
        ASSERT_TRUE(truthFile.open(QIODevice::WriteOnly));
        QTextStream out(&truthFile);
        out << "# statement: " << name << "\n# cut: no\n";
        for (const TruthLine &line : truth)
            out << line.date.toString(Qt::ISODate) << '|' << QString::number(line.amount, 'f', 2) << '|'
                << QString::number(*line.balance, 'f', 2) << "||" << line.narration << '\n';
    }
    const StatementRead read = readStatement(ImportFile{pdf, name});
    ASSERT_TRUE(read.parsed) << (read.error ? read.error->toStdString() : std::string());
    const StatementParseResult &parsed = *read.parsed;
    ASSERT_EQ(parsed.rows.size(), truth.size());
    for (qsizetype i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE(i);
        const BankRow &row = parsed.rows[i];
        EXPECT_EQ(row.date, truth[i].date);
        EXPECT_TRUE(samePaise(row.amount, truth[i].amount)) << row.amount;
        ASSERT_TRUE(row.balance);
        EXPECT_TRUE(samePaise(*row.balance, *truth[i].balance)) << *row.balance;
        EXPECT_EQ(row.narration.simplified().normalized(QString::NormalizationForm_C),
                  truth[i].narration.normalized(QString::NormalizationForm_C));
    }
    EXPECT_TRUE(parsed.guessedLines.isEmpty());
    EXPECT_TRUE(parsed.balanceBreaks.isEmpty());
    EXPECT_TRUE(parsed.skipped.isEmpty());
    EXPECT_FALSE(read.notice);
}

// Under a statement's row of the table, each of its lines the reading did not give as printed: lost, turned (read
// in the other direction, or guessed where the file tells it), or with its narration not as printed; then each line
// read that no truth line is.
void printAstray(const Truth &truth, const StatementRead &read)
{
    const StatementParseResult parsed = read.parsed.value_or(StatementParseResult{});
    const QList<BankRow> &rows = parsed.rows;
    QList<bool> used(rows.size(), false);
    const auto print = [](const char *what, const QDate &date, double amount, const QString &narration) {
        std::printf("    %-6s %s %12.2f  %s\n", what, qPrintable(date.toString(Qt::ISODate)), amount,
                    qPrintable(narration));
    };
    for (const TruthLine &line : truth.lines) {
        const qsizetype found = matchOf(line, rows, used);
        if (found < 0) {
            print("lost", line.date, line.amount, line.narration);
            continue;
        }
        const BankRow &row = rows[found];
        const bool guessed = parsed.guessedLines.contains(parsed.lineNumbers.value(found));
        if (!samePaise(row.amount, line.amount) || (guessed && !line.untold))
            print(guessed ? "guess" : "turned", row.date, row.amount, line.narration);
        if (row.narration.simplified() != line.narration)
            print("narr", row.date, row.amount, row.narration.simplified() + QStringLiteral("  [printed: ") +
                                                    line.narration + u']');
    }
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (!used[k])
            print("extra", rows[k].date, rows[k].amount, rows[k].narration.simplified());
    }
}

// Statements written to trip the reader where banks and office programs trip it (tests/fixtures/statements/
// adversary, made by make_adversary.py there): lines narrated like summaries and openings, real summaries proved by
// their figures, narrations continued in rows of their own, title lines full of other separators. Every line is
// scored as the corpus scores it, and every word the reading says held against the truth; the table is printed.
// A scoring run, asked for with VARNELO_STATEMENTS_ADVERSARY=1: it holds the suite to nothing.
TEST(StatementCorpus, AdversaryStatementsAreScoredWhenAsked)
{
    if (!qEnvironmentVariableIsSet("VARNELO_STATEMENTS_ADVERSARY"))
        GTEST_SKIP() << "set VARNELO_STATEMENTS_ADVERSARY=1 to score the adversary statements";
    const QString dir = kDir + QStringLiteral("adversary/");
    const QStringList files =
        QDir(dir).entryList({"*.csv", "*.txt", "*.xlsx", "*.xls", "*.pdf"}, QDir::Files, QDir::Name);
    printHeading();
    Tally all;
    qsizetype lines = 0;
    for (const QString &name : files) {
        const Truth truth = readTruth(dir + name + QStringLiteral(".truth"));
        const StatementRead read = readStatementFile(PickedFile{dir + name, name});
        const Tally t = tallyOf(truth, read, false);
        printRow(name, truth.lines.size(), t, saidOf(read));
        printAstray(truth, read);
        add(all, t);
        lines += truth.lines.size();
    }
    std::printf("%lld lines in %lld statements\n", (long long)lines, (long long)files.size());
    printAll("adversary", all);
}

} // namespace statement_corpus_test
