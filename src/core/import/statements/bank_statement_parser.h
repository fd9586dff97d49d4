#pragma once

// The statements room: the sheets of a statement file, or the words and text of a statement PDF, come in;
// statement lines go out, each dated, with its direction (money in or out) and its balance checked against the
// line before it. bank_statement_parser is the room's face; the files beside it are its stages (columns, rows,
// the PDF readings by text and by position, the direction and balance rules).

#include "core/import/pdf/pdf_text.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// Reading bank statements into dated, signed lines: the column layout of a statement sheet (found from its
// header row or inferred from its first transaction), the rows read with that layout, and three readings of
// a PDF's text layer (plain lines, position-ordered lines, positioned words) with the score that chooses
// among them. Pure functions over values; nothing here reads files or raises, except fromJson's type error.

// A stored layout holding a value of the wrong kind (a text where a number belongs); callers treat it as no
// saved layout.
class BankColumnMapTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The column layout of a statement sheet. Columns are 0-based; -1 means no such column. headerRow is the
// row naming the columns, -1 when the layout was inferred without one. drCr and balanceDrCr are the
// "Dr"/"Cr" indicator columns that sign a one-column amount and the balance.
struct BankColumnMap
{
    int headerRow = 0;
    int date = -1;
    int narration = -1;
    int reference = -1;
    int debit = -1;
    int credit = -1;
    int amount = -1;
    int balance = -1;
    bool dayFirst = true;
    int drCr = -1;
    int balanceDrCr = -1;

    // A date column and at least one of amount, debit and credit.
    bool isUsable() const;

    BankColumnMap copyWith(std::optional<int> headerRow = {}, std::optional<int> date = {},
                           std::optional<int> narration = {}, std::optional<int> reference = {},
                           std::optional<int> debit = {}, std::optional<int> credit = {},
                           std::optional<int> amount = {}, std::optional<int> balance = {},
                           std::optional<bool> dayFirst = {}, std::optional<int> drCr = {},
                           std::optional<int> balanceDrCr = {}) const;

    // Keys headerRow, date, narration, reference, debit, credit, amount, balance, dayFirst in this order;
    // drCr and balanceDrCr follow only when set, so a layout without indicators keeps its stored text.
    nlohmann::ordered_json toJson() const;
    // toJson as compact text, the form stored on an import.
    QString toJsonText() const;
    // Missing or null keys: headerRow 0, columns -1, dayFirst true; fractions are cut off. Raises
    // BankColumnMapTypeError for a value of the wrong kind, a number beyond a column index or a non-object.
    static BankColumnMap fromJson(const nlohmann::ordered_json &object);

    // The header row reduced to its letters a to z, lower-cased, empty cells dropped, joined with "|".
    static QString signatureOf(const QStringList &cells);

    bool operator==(const BankColumnMap &) const = default;
};

// One statement line. amount is positive for money into the account, negative for money out, never zero, and
// at most kMaxAmount either way; a balance past that is read as none. The narration holds at most
// kMaxImportedNarration characters and the reference kMaxImportedReference, cut with "…" (import_limits.h).
struct BankRow
{
    QDate date;
    QString narration;
    QString reference;
    double amount = 0;
    std::optional<double> balance;

    // The duplicate key: date as y-M-d, amount with two decimals, narration lower-cased with its white space
    // collapsed, joined by "~". The reference and the balance take no part.
    QString fingerprint() const;

    bool operator==(const BankRow &) const = default;
};

// Why a line was left out, where the reading can say: its 1-based row or text-line number (0 in the positional
// reading, which has none) and the sentence, such as "Amount too large: …" (import_limits.h).
struct StatementRowError
{
    int number = 0;
    QString text;

    bool operator==(const StatementRowError &) const = default;
};

// Where the running balance does not follow: the balance printed on the line below is not the balance above
// moved by the lines between, so lines may be missing between the two. Each side is a line read (with its
// date and amount) or a row that only gave a balance (an opening or closing balance: no amount, perhaps no
// date). Numbers are 1-based source rows or text lines as in `skipped`.
struct BalanceBreak
{
    struct Side
    {
        int number = 0;
        QDate date;
        std::optional<double> amount;

        bool operator==(const Side &) const = default;
    };
    Side above;
    Side below;

    bool operator==(const BalanceBreak &) const = default;
};

// What every statement reading returns: the lines read in source order, and the 1-based numbers of the
// source rows (or text lines) that looked like transactions but could not be read.
struct StatementParseResult
{
    QList<BankRow> rows;
    QList<int> skipped;
    // The 1-based source row or text line of each line in `rows`, in the same order.
    QList<int> lineNumbers;
    // Lines whose direction nothing on the statement gave (no debit or credit column, no Cr/Dr mark or sign,
    // no balance move of their size), so the reading guessed it: money in for a narration that begins "BY", else
    // money out; and their source numbers.
    int guessedSigns = 0;
    QList<int> guessedLines;
    // Lines that repeated an earlier line of the source in everything, running balance included, and were
    // read once.
    int repeatedLines = 0;
    // The 1-based source row numbers of lines whose direction, given by their column, mark or sign, goes
    // against the move of their running balance, or whose balance moved from the one just before by another sum
    // than their amount (a line made of two lines' figures, as a damaged file gives): read as the statement
    // writes them, and listed for review (the latter beside their break in balanceBreaks).
    QList<int> againstBalance;
    // The lines left out for a reason of their own, in source order: an amount past kMaxAmount, a last row the
    // file cuts off. (Their numbers are in `skipped` too, except in the positional reading.)
    QList<StatementRowError> rowErrors;
    // Where the running balance breaks between two lines read, in source order.
    QList<BalanceBreak> balanceBreaks;
    // The source numbers of lines whose narration the file prints over other text (a PDF whose wrapped cells run
    // over the rows beside them): its words may be mixed with its neighbours', so the line is listed for review.
    QList<int> overprintedNarrations;
    // The 1-based numbers of the rows that sum the statement up (a workbook's "Opening Balance / Debits / Credits /
    // Closing Balance" under a heading of its own with its figures below; a dated row whose figures prove its words a
    // summary): no lines, and none unread.
    QList<int> summaryRows;
    // Why each dated row that carries a figure was left out as a summary, in source order: its figures are the sum
    // of the lines above it, or the balance before the first line or after the last, moved by nothing. (Their
    // numbers are in summaryRows too.)
    QList<StatementRowError> summaryReasons;
    // The file lists its newest line first (told by the way its balance chain holds, else by its dates).
    bool newestFirst = false;

    bool operator==(const StatementParseResult &) const = default;
};

// The layout of a sheet: the best header row among the first 40, else one inferred from the first row that
// holds a date and a number. None when neither is found.
std::optional<BankColumnMap> detectColumns(const QList<QStringList> &rows);

// The rows after the layout's header row read as statement lines. A line's direction is its debit or credit
// column, its Dr/Cr mark (suffix or indicator column) or its sign in a signed amount column; without any, the
// move of the running balance from the line before (in the order the balance chain runs) by the line's amount;
// without that, guessed and counted in guessedSigns: money in for a narration that begins "BY" (as Indian banks
// write money in), else money out. An opening, closing or total row without an amount is no line, and an opening or
// closing balance takes its place in the chain; a dated row with an amount is a line whatever its words say, unless
// its figures prove them (the sum of the lines above it, or the balance before the first line or after the last,
// moved by nothing). A row of text alone under a line (no date, no figure, its text in the narration or reference
// column) goes on with that line's narration or reference. Amounts under half a paisa are no amount; amounts are
// kept to the paisa.
StatementParseResult parseRows(const QList<QStringList> &rows, const BankColumnMap &layout);

// Statement lines from plain text lines (the text of extractPdfText or extractPdfTextByPosition); none when
// no line was read.
std::optional<StatementParseResult> parseStatementText(const QString &text);

// Statement lines from the positioned words of each page (extractPdfWordsByPage), columns found from the
// header words' positions; none without a recognisable header or when no line was read.
std::optional<StatementParseResult> parseStatementPositional(const QList<QList<PositionedWord>> &pages);

// How many lines' balances follow from the previous balance and the line's amount (within 1 rupee), walking the
// lines in the order that scores higher: as listed, or from the last up (a statement listed newest first).
int balanceChainScore(const StatementParseResult &result);

// The three readings of a PDF in their order of preference: the plain text, the position-ordered text
// (only when not blank) and the positioned words. Readings that read nothing are absent.
struct PdfStatementReadings
{
    std::optional<StatementParseResult> plainText;
    std::optional<StatementParseResult> positionedText;
    std::optional<StatementParseResult> positional;
};

// How many of a reading's lines stand in date order: the most that can be kept, in the order the file lists them,
// with dates that never go back (never forward, for a file listed newest first). A reading that took a date from
// the wrong column or a line's text has lines out of order.
int datesInOrder(const StatementParseResult &result);

// How much a reading carries besides its figures: its lines with a narration of their own (not the
// "Bank transaction" it writes for none) and its lines with a reference.
int statementRichness(const StatementParseResult &result);

// The best of the readings: the highest balance-chain score, then the most lines in date order (datesInOrder), then
// the most rows (not counting a line with a guessed direction that has no balance where four lines in five of the
// reading carry one, or whose date goes back against the lines on either side of it: a row it could not place), then
// the fewest lines whose direction had to be guessed, then the fewest lines it could not read,
// then the richest (statementRichness), then the earlier reading. A line whose direction the best reading guessed
// takes it from another reading that read the same line (date, amount's size, balance) with its direction given
// by a column or a mark, and is then no guess.
std::optional<StatementParseResult> chooseStatementReading(const PdfStatementReadings &readings);

// Reads a PDF's text layer all three ways and keeps the best reading; none when nothing was read.
std::optional<StatementParseResult> parseStatementPdf(const PdfTextRead &text);
// The same for the file's bytes, read once through readPdfText.
std::optional<StatementParseResult> parseStatementPdf(const QByteArray &bytes);
