#pragma once

#include "core/import/statements/bank_statement_parser.h"

#include <QList>
#include <QString>

// The rules every reading of a statement shares, each with its one home here: which rows only sum up (an opening
// or closing balance, a total, a summary under a heading of its own), and how the lines read are settled into the
// result: amounts too large refused, a line written twice read once, the file's order found from its balance
// chain, each line's direction given by its column, mark or sign or its column's convention, else by the
// balance's move of its size, else guessed (a narration's "BY" or "TO" leading the guess); and where the chain
// breaks. Used by the sheet, PDF text and PDF positioned readings of bank_statement_parser; nothing outside them.

namespace stmt {

// What a row's label makes of it: a statement line, or a row that only sums up.
enum class Summary
{
    none,
    opening, // "Opening balance", "Balance brought forward", "B/F": its balance starts the chain
    closing, // "Closing balance", "Carried forward", "C/F": its balance ends the chain
    total,   // "Total", "Grand total", "Page total", "Total debits": no line, no balance
};

// The summary a label (a narration, or the text of a row without its figures) names; none for a line.
Summary summaryOf(const QString &label);

// How many names of a statement summary's figures a text holds: an opening or closing balance, a count of debits
// or credits, debits, credits, withdrawals or deposits, a total, a balance brought or carried forward. A column's
// own heading ("Withdrawal (Dr)", "Deposit (Cr)", "Balance") names none.
int summaryNames(const QString &text);
// Whether a row of cells heads a statement's summary ("Opening Balance / Dr Count / Cr Count / Debits / Credits /
// Closing Bal"): two cells or more, none with a digit, two or more naming a summary's figures, and no heading of
// the lines' columns (isHeading).
bool isSummaryHeading(const QStringList &cells);

// Whether the figures of a row under a summary's heading sum up the lines read: one of them is the total of the
// debits or of the credits, or the balance before the first line or after the last; or two of them are the counts
// of the debits and the credits.
bool sumsUpTheLines(const QList<double> &figures, const StatementParseResult &result);

// How a line's amount is written, as far as its direction goes. In one amount column whose debits carry a minus,
// brackets or a Dr and whose credits carry nothing, a bare figure is a credit; in one whose credits carry a plus or
// a Cr and whose debits carry nothing, a bare figure is a debit.
enum class Written
{
    own,        // its direction is its own: a debit or credit column, or a word of its line
    debitMark,  // in one amount column, with a minus, brackets or a Dr after it or beside it
    creditMark, // in one amount column, with a plus or a Cr after it or beside it
    bare,       // in one amount column, unsigned and unmarked
};

// One line as a reading found it, before its direction is settled; or a row that only gives its balance.
struct ChainLine
{
    int number = 0; // the 1-based source row or text line
    BankRow row;    // row.amount is signed when `given`, else the size as printed; unused for a balance row
    Written sign = Written::bare;    // how its amount is written
    Summary summary = Summary::none; // opening or closing: a row that only gives the chain its balance
    QString written;                 // the amount as the file writes it, for the refusal of one too large
    QString repeat;                  // the line as the file writes it, balance included (repeatKey); empty without one
    // What its words call a dated row that carries a figure ("TOTAL", "Opening Balance", "B/F …"): a line all the
    // same, unless its figures prove the words (settleLines). Its figures as printed (any of which may be the sum
    // it names) and its words, for the reason it is left out.
    Summary worded = Summary::none;
    QList<double> figures;
    QString label;
    // A worded row of a reading without columns that shows one figure: its balance, where the lines around it show
    // an amount and a balance, rather than an amount.
    bool loneFigure = false;

    // Whether its direction came from a debit/credit column, a Dr/Cr mark, a minus or brackets, or its column's
    // convention.
    bool given() const { return sign != Written::bare; }
    // Whether it only gives the chain its balance: an opening or a closing balance.
    bool balanceRow() const { return summary == Summary::opening || summary == Summary::closing; }
};

// Two figures agree to the paisa (within a little more than half a paisa either way).
inline constexpr double kPaisaTolerance = 0.006;
inline bool samePaise(double a, double b)
{
    return (a > b ? a - b : b - a) <= kPaisaTolerance;
}

// The rows whose words call them a summary (ChainLine::worded), each settled by its figures, in the order the balance
// chain runs (newest first, from the foot up): where balances run, a row by whose amount the balance moved is a line;
// an opening is proven where only summaries stand before it and it shows the balance before the first line, moved by
// nothing; a closing where only summaries stand after it and it shows the balance after the last line; a total where
// it shows the sum of the debits or of the credits of two or more lines above it in the file (since its first line,
// or the last total), moving no balance. A proven opening or closing becomes a balance row of the chain, a proven
// total is dropped; each is listed in summaryRows with its reason in summaryReasons. Any other such row is a line, but
// for the one figure of a reading without columns (loneFigure) where most lines show an amount and a balance: an
// opening's or closing's is its balance, and a total's is left out and listed with its reason.
void provenSummaries(QList<ChainLine> &lines, bool newestFirst, StatementParseResult &result);

// Settles the lines in source order into `result`: a row whose words call it a summary is one only where its figures
// prove it (provenSummaries), else it is a line like any other; an amount past the limit is refused and listed (its
// number in `skipped` too when listSkipped); a line that repeats an earlier one (its `repeat` key) is the same line written
// twice, and read once, only where its balance did not move by its amount from the line before it (a payment
// debited and credited back twice in a day moves the balance on each line: no line of it is a repeat); a bare
// amount takes its direction from its column's convention (Written); the file's order is the way its balance chain
// holds (dates and the place of its opening and closing balances decide a tie); in that order a line without a
// given direction takes the direction of its balance's move when the move is its amount to the paisa, and is
// otherwise guessed and listed: money in where its narration begins "BY", as Indian banks write money in ("BY
// CASH DEPOSIT"), else money out; a given direction against a move of its size is kept and listed; wherever a
// printed balance does not follow from the one before and the lines between, the break is listed, and a line whose
// balance moved from the one just before by another sum than its amount is listed with it (in againstBalance).
void settleLines(const QList<ChainLine> &lines, StatementParseResult &result, bool listSkipped = true);

} // namespace stmt
