#pragma once

#include "core/import/statements/bank_statement_parser.h"

#include <QList>
#include <QString>

// The rules every reading of a statement shares, each with its one home here: which rows only sum up (an opening
// or closing balance, a total), and how the lines read are settled into the result: amounts too large refused,
// the file's order found from its balance chain, each line's direction given by its column, mark or sign, else by
// the balance's move of its size, else guessed (a narration's "BY" or "TO" leading the guess); and where the chain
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

// One line as a reading found it, before its direction is settled; or a row that only gives its balance.
struct ChainLine
{
    int number = 0; // the 1-based source row or text line
    BankRow row;    // row.amount is signed when `given`, else the size as printed; unused for a balance row
    bool given = false;              // the direction came from a debit/credit column, a Dr/Cr mark, a minus or brackets
    Summary summary = Summary::none; // opening or closing: a row that only gives the chain its balance
    QString written;                 // the amount as the file writes it, for the refusal of one too large
};

// Settles the lines in source order into `result`: an amount past the limit is refused and listed (its number in
// `skipped` too when listSkipped); the file's order is the way its balance chain holds (dates and the place of
// its opening and closing balances decide a tie); in that order a line without a given direction takes the
// direction of its balance's move when the move is its amount to the paisa, and is otherwise guessed and listed:
// money in where its narration begins "BY", as Indian banks write money in ("BY CASH DEPOSIT"), else money out;
// a given direction against a move of its size is kept and listed; wherever a printed balance does not follow
// from the one before and the lines between, the break is listed, and a line whose balance moved from the one
// just before by another sum than its amount is listed with it (in againstBalance).
void settleLines(const QList<ChainLine> &lines, StatementParseResult &result, bool listSkipped = true);

} // namespace stmt
