#pragma once

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The small pieces every stage of the statement reader shares: its patterns' white space, blank and collapsed
// texts, the Dr/Cr marks that sign an amount, references and narrations as a line keeps them, and the words of a
// statement's heading (every stage that looks for a heading takes them from here). Used by the column, row and PDF
// stages of bank_statement_parser; nothing outside them.

// White space in the statement patterns: the Unicode White_Space characters (no-break space included) and the
// byte-order mark, as isImportSpace has it. Plain \s would be ASCII only, since no pattern here uses
// Unicode properties (those would also let \d match other scripts' digits).
#define BANK_WS                                                                                                        \
    "[\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"     \
    "\\x{FEFF}]"

namespace stmt {

// A pattern compiled and optimised once by its caller's static.
QRegularExpression pattern(const char *source, bool caseInsensitive);
QRegularExpression pattern(const QString &source, bool caseInsensitive);

// A figure as the statements write one, for the readings' patterns to build on: a currency mark before it, stuck or
// a space apart ("₹1,250.00", "Rs. 1,250.00", "INR1,250.00"), perhaps; its whole part grouped as money or not
// grouped; then its paise after a point. The mark and the grouping are value_parsers.h's, the one pattern of each.
// Regular expressions' sources: the optional mark, and the whole part (a non-capturing group each).
QString currencyMarkBefore();
QString figureWholePart();

bool isBlank(QStringView text);

// Runs of two or more white-space characters as one space, the ends trimmed.
QString collapseTrim(const QString &text);

enum class Mark
{
    None,
    Dr,
    Cr
};

// A cell of a Dr/Cr indicator column: DR, CR, D, C, Debit or Credit, with an optional full stop, any case.
Mark markOf(const QString &cell);
// A Dr or Cr written after an amount ("1,250.00 Dr", "2,500.00CR."), as parseAmount cuts it off.
Mark suffixMark(const QString &cell);
// The value made negative by Dr, positive by Cr, as it stands without a mark.
double signedBy(double value, Mark mark);

// A reference as a line keeps it: trimmed, none for a run of dashes (the bank's way of writing none), cut to a
// reference's length.
QString referenceText(const QString &text);
// A narration as a line keeps it: cut to a narration's length.
QString narrationText(const QString &text);

// A balance as a line keeps it: none past the largest amount.
std::optional<double> importableBalance(const std::optional<double> &balance);

// Pieces of a narration that wrapped (in its cell, or over lines of a PDF) joined into one: with a space,
// or without one where the piece before ends a word split at "-" or "/" ("UPI/123456/" and "ACME").
QString joinPieces(const QStringList &pieces);
// A narration cell holding line breaks: its lines joined as wrapped pieces.
QString cellNarration(const QString &cell);

// The key under which a statement line repeats exactly: its date, narration, reference and its figures as the
// statement writes them (amount cells, marks, balance), each trimmed.
QString repeatKey(const QDate &date, const QString &narration, const QString &reference, const QStringList &figures);

// The kinds of column a statement's heading names, in the order a heading cell is tested. The indicator ("Dr/Cr")
// comes before debit and credit, whose "dr"/"cr" would otherwise take it. The sheet reading's header row and the
// positioned reading's header words are both named by these.
enum class Heading
{
    date,
    narration,
    reference,
    indicator,
    debit,
    credit,
    balance,
    amount,
};
inline constexpr int kHeadingCount = 8;
// Whether a heading cell, lower-cased and trimmed, names a column of the kind.
bool namesHeading(Heading kind, const QString &cell);
// The first kind, in the order above, that a heading word or cell names; none for any other text.
std::optional<Heading> headingOf(const QString &text);

// Whether a row of cells is a heading of a statement's lines: its cells name a date column and a column of amounts
// (debit, credit or amount), and none holds a figure. A heading is a heading wherever it stands: repeated on every
// page of a workbook converted from a PDF, it is no line and nothing unread.
bool isHeading(const QStringList &cells);

// How strongly a date heading, lower-cased and trimmed, names the transaction date: "Txn Date" (2) over "Date" (1)
// over "Value Date" (0).
int dateHeadingRank(const QString &cell);

// The words of a positioned heading besides the names above. A qualifier stands after a heading and belongs to
// it ("Amt.", "(INR)"); a serial heading names a column of the lines' numbers ("S No.", "Sl. No."); a fragment
// stands in a heading row without naming a column itself ("Txn" over "Date", "Ref" over "No.").
const QRegularExpression &headingQualifierRe();
const QRegularExpression &serialHeadingRe();
bool isHeadingFragment(const QString &word);
// The heading word a word is the start of, as a sheet program prints a heading cut at its cell's edge ("Amo",
// "Transaction Da"); none for a word that names a heading or a part of one itself, is too short, or starts more
// than one.
std::optional<QString> cutHeadingWord(const QString &word);
// A heading cell's text with a word cut at its cell's edge written whole, to tell the column it names.
QString wholeHeading(const QString &text);
// Whether a word of a heading row starts a column's heading of its own: it names one, or is a part of one.
bool startsHeading(const QString &word);

// The letters a to z of the text, lower-cased.
QString letters(const QString &text);

// The text a reading gives a line without a narration.
inline const QString kNoNarration = QStringLiteral("Bank transaction");

} // namespace stmt
