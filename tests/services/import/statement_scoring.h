#pragma once

// Scoring a statement's reading against its truth file (tests/fixtures/statements/README.md gives the form), line by
// line: a line is right, read in the wrong direction, with a wrong balance, missing, extra, or guessed (its direction
// taken as money out because nothing on the file gave it); apart from that, its narration is the one the file prints
// or not. What the reading says besides its lines is held against the truth too: a line lost without a word, and a
// word that is not so (a row said to be left out where no line is lost, a line said to go against its balance though
// read as printed, a break in the balance where nothing is missing, a summary said where a line is lost). Shared by
// the corpus's test and the test of its variants.
#include "core/import/import_readers.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace statement_scoring {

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
    QString variant; // "# variant: a", "b" or "c": the rule a variant of a statement tries (make_variants.py)
    bool cut = false;    // cut short or damaged: lines may be missing, but must be said
    bool locked = false; // opens only with its password: nothing is read, and the reading says it is locked
    bool refused = false; // a format that is not read: nothing is read, and the reading says why
    // Gaps of the reading known and not yet mended, each named in the truth file with its cause ("# known: 2
    // narrations ..."): the file may read that many narrations not as printed, or lines without their balance,
    // and no more.
    int knownNarrations = 0;
    int knownBalances = 0;
    // "# known: N lines ...": a shape the reading does not take yet; up to N of its lines may be missing, extra or
    // read in the wrong direction (and a file that reads nothing may say so), and no more.
    int knownLines = 0;
};

struct Tally
{
    int right = 0;
    int wrongDirection = 0;
    int wrongBalance = 0;
    int missing = 0;
    int extra = 0;
    int guessed = 0;
    int wrongNarration = 0;  // read, but its narration is not the one printed, and nothing said of it
    int listedNarration = 0; // not as printed, and listed as printed over other text
    int unsaid = 0;          // lines lost without a word
    int untrue = 0;          // words said of the file that are not so
};

// The truth file at the path; no lines where there is none.
Truth readTruth(const QString &path);
bool samePaise(double a, double b);
// What the reading said besides its lines, in a few words.
QString saidOf(const StatementRead &read);
// Whether the reading says, before the import, that it could not read the whole file.
bool saysSomethingIsMissing(const StatementRead &read);
// One statement read and held against its truth, line by line. A narration not as printed is printed where `strict`.
// The first row read, not yet used, of a truth line's date and amount (either way), marked used; -1 where none is.
qsizetype matchOf(const TruthLine &line, const QList<BankRow> &rows, QList<bool> &used);
Tally tallyOf(const Truth &truth, const StatementRead &read, bool strict);
void add(Tally &all, const Tally &t);
void printHeading();
void printRow(const QString &name, qsizetype lines, const Tally &t, const QString &said);
void printAll(const char *what, const Tally &all);

} // namespace statement_scoring
