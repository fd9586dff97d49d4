#include "core/import/statements/bank_statement_parser.h"

#include "core/import/statements/bank_statement_lines.h"
#include "core/import/import_limits.h"
#include "core/import/import_test_support.h"
#include "core/import/tables/table_reader.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace bank_statement_parser_test {

using namespace importtest;

namespace {

using Rows = QList<QStringList>;

inline void PrintTo(const BankRow &row, std::ostream *os)
{
    *os << row.fingerprint().toStdString() << " ref=" << row.reference.toStdString();
    if (row.balance)
        *os << " bal=" << *row.balance;
}

BankColumnMap layoutOf(int date, int narration, int reference, int debit, int credit, int amount, int balance,
                       int headerRow = 0)
{
    BankColumnMap m;
    m.headerRow = headerRow;
    m.date = date;
    m.narration = narration;
    m.reference = reference;
    m.debit = debit;
    m.credit = credit;
    m.amount = amount;
    m.balance = balance;
    return m;
}

// Every balance follows from the one before and the line's amount, to the paisa.
void expectChained(const QList<BankRow> &rows)
{
    for (qsizetype i = 1; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i - 1].balance && rows[i].balance) << "line " << i;
        EXPECT_NEAR(*rows[i - 1].balance + rows[i].amount, *rows[i].balance, 0.005) << "line " << i + 1;
    }
}

// A word of a proportional font 4.2 units a character wide, as Poppler gives it: its text size and a space of its
// font (a Helvetica space is 0.28 of its size) known.
PositionedWord word(const QString &text, double left, double y)
{
    PositionedWord w{text, left, left + 4.2 * double(text.size()), y};
    w.em = 8.4f;
    w.space = 2.35f;
    return w;
}

// A word whose right edge is at `right`, as figures stand in their columns.
PositionedWord figure(const QString &text, double right, double y)
{
    return word(text, right - 4.2 * double(text.size()), y);
}

// One text cell of a hand-made statement page, at an absolute position.
struct Cell
{
    double x;
    double y;
    QByteArray text;
};

// A PDF with one content stream per page and one text object per cell, placed with Tm (literal strings).
QByteArray statementPdf(const QList<QList<Cell>> &pages)
{
    QList<PdfStream> streams;
    for (const QList<Cell> &page : pages) {
        QByteArray content;
        for (const Cell &cell : page) {
            QByteArray text = cell.text;
            text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
            content += "BT /F1 9 Tf 1 0 0 1 " + QByteArray::number(cell.x) + ' ' + QByteArray::number(cell.y) +
                       " Tm (" + text + ") Tj ET\n";
        }
        streams.append(PdfStream{"", content});
    }
    return makePdf(streams);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Columns

TEST(BankColumns, FindsTheHeaderRowAndItsColumns)
{
    struct Case
    {
        const char *what;
        QStringList header;
        BankColumnMap expected;
    };
    BankColumnMap indicators = layoutOf(0, 1, -1, -1, -1, 2, 4);
    indicators.drCr = 3;
    indicators.balanceDrCr = 5;
    const Case cases[] = {
        {"plain", {"Date", "Description", "Debit", "Credit", "Balance"}, layoutOf(0, 1, -1, 2, 3, -1, 4)},
        {"Dr/Cr indicators beside the amount and the balance",
         {"Txn Date", "Description", "Amount", "Dr / Cr", "Balance", "Cr/Dr"},
         indicators},
        {"short names",
         {"Txn Date", "Particulars", "CHQNO", "Withdrawal Amt", "Deposit Amt", "BAL"},
         layoutOf(0, 1, 2, 3, 4, -1, 5)},
        {"more short names", {"Tran Date", "Chq No", "Remarks", "Wdl", "Dep", "Bal."}, layoutOf(0, 2, 1, 3, 4, -1, 5)},
        {"abbreviated reference and amount",
         {"Txn Dt", "Chq/Ref", "Narration", "Txn Amt", "Closing Bal"},
         layoutOf(0, 2, 1, -1, -1, 3, 4)},
        {"transaction date after a value date",
         {"Value Date", "Transaction Date", "Description", "Debit", "Credit", "Balance"},
         layoutOf(1, 2, -1, 3, 4, -1, 5)},
        {"transaction date before a value date",
         {"Txn Date", "Value Dt", "Narration", "Withdrawal", "Deposit", "Balance"},
         layoutOf(0, 2, -1, 3, 4, -1, 5)},
        {"a plain date over a value date",
         {"Value Date", "Date", "Details", "Amount", "Balance"},
         layoutOf(1, 2, -1, -1, -1, 3, 4)},
        {"remarks are a narration, withdrawal amount a debit",
         {"Date", "Transaction Remarks", "Withdrawal Amt.", "Deposit Amt.", "Balance"},
         layoutOf(0, 1, -1, 2, 3, -1, 4)},
        {"a second balance amount becomes the amount",
         {"Date", "Narration", "Balance Amount", "Balance Amount"},
         layoutOf(0, 1, -1, -1, -1, 3, 2)},
        {"a reference of cheque, UTR or instrument",
         {"Posting Date", "UTR", "Payee", "Paid Out", "Paid In", "Balance"},
         layoutOf(0, 2, 1, 3, 4, -1, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<BankColumnMap> layout = detectColumns({c.header, {"01/04/2024", "x", "1.00"}});
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->toJsonText(), c.expected.toJsonText());
    }
}

TEST(BankColumns, HeaderAfterPreambleAndTheUpperOfEqualHeaders)
{
    const Rows preamble = {{"State Bank"},
                           {"Account Name", "ACME TRADERS"},
                           {"Account Number", "0001234567"},
                           {"Period", "01/04/2024 to 30/04/2024"},
                           {""},
                           {"Date", "Narration", "Chq./Ref.No.", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"},
                           {"01/04/2024", "UPI/ACME", "-", "500.00", "", "9,500.00"}};
    const std::optional<BankColumnMap> layout = detectColumns(preamble);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->headerRow, 5);
    const StatementParseResult read = parseRows(preamble, *layout);
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows[0].amount, -500);
    EXPECT_EQ(read.rows[0].reference, QString()); // "-" is no reference
    EXPECT_TRUE(read.skipped.isEmpty());

    const Rows twoHeaders = {{"x"},
                             {"Date", "Narration", "Debit", "Credit", "Balance"},
                             {"01/04/2024", "a", "1.00", "", "1.00"},
                             {"Date", "Details", "Withdrawal", "Deposit", "Balance"}};
    EXPECT_EQ(detectColumns(twoHeaders)->headerRow, 1);

    // A better score lower down wins; rows past the first 40 are not looked at.
    Rows lower = {{"Date", "Amount"}, {"Date", "Narration", "Debit", "Credit", "Balance"}};
    EXPECT_EQ(detectColumns(lower)->headerRow, 1);
    Rows near(39, QStringList{"preamble"});
    near.append({"Date", "Narration", "Debit", "Credit", "Balance"});
    near.append({"01/04/2024", "UPI", "500.00", "", "10,500.00"});
    EXPECT_EQ(detectColumns(near)->headerRow, 39);
    Rows far = near;
    far.prepend({"preamble"});
    EXPECT_FALSE(detectColumns(far)); // neither header nor transaction within the first 40 rows
}

TEST(BankColumns, IndicatorColumnsFoundByTheirCells)
{
    struct Case
    {
        const char *what;
        Rows rows;
        int drCr;
        int balanceDrCr;
        int debit;
    };
    const Case cases[] = {
        {"an unnamed column of DR and CR beside the amount",
         {{"Date", "Particulars", "Amount", "Type", "Balance"},
          {"01/04/2024", "RENT", "500.00", "DR", "9,500.00"},
          {"02/04/2024", "SALE", "800.00", "cr.", "10,300.00"}},
         3,
         -1,
         -1},
        {"a Debit/Credit header over marks is an indicator, not the debit column",
         {{"Date", "Particulars", "Amount", "Debit/Credit", "Balance", ""},
          {"01/04/2024", "RENT", "500.00", "D", "9,500.00", "Cr"},
          {"02/04/2024", "SALE", "800.00", "C", "10,300.00", "Cr"}},
         3,
         5,
         -1},
        {"a column of C alone is a status, not an indicator",
         {{"Date", "Particulars", "Amount", "Status", "Balance"},
          {"01/04/2024", "RENT", "-500.00", "C", "9,500.00"},
          {"02/04/2024", "SALE", "800.00", "C", "10,300.00"}},
         -1,
         -1,
         -1},
        {"a Dr / Cr column after the balance that marks each line: the chain holds with the amounts signed by it",
         {{"Date", "Particulars", "Amount", "Balance", "Dr / Cr"},
          {"01/04/2024", "OPENING", "10,000.00", "10,000.00", "CR"},
          {"02/04/2024", "RENT", "500.00", "9,500.00", "DR"},
          {"03/04/2024", "SALE", "800.00", "10,300.00", "CR"},
          {"04/04/2024", "FUEL", "300.00", "10,000.00", "DR"}},
         4,
         -1,
         -1},
        {"a Dr / Cr column after an overdrawn balance: the chain holds with the balances signed by it",
         {{"Date", "Particulars", "Amount", "Balance", "Dr/Cr"},
          {"01/04/2024", "RENT", "500.00", "1,000.00", "DR"},
          {"02/04/2024", "RENT", "500.00", "1,500.00", "DR"},
          {"03/04/2024", "SALE", "2,000.00", "500.00", "CR"},
          {"04/04/2024", "FEE", "100.00", "400.00", "CR"}},
         -1,
         4,
         -1},
        {"without a header, a mark beside a number",
         {{"01/04/2024", "UPI/ACME TRADERS", "500.00", "Dr", "9,500.00", "Cr"}},
         3,
         5,
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<BankColumnMap> layout = detectColumns(c.rows);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->drCr, c.drCr);
        EXPECT_EQ(layout->balanceDrCr, c.balanceDrCr);
        EXPECT_EQ(layout->debit, c.debit);
        EXPECT_EQ(layout->amount, 2);
        EXPECT_EQ(layout->narration, 1);
    }
}

TEST(BankColumns, InfersTheLayoutWithoutAHeader)
{
    struct Case
    {
        const char *what;
        Rows rows;
        BankColumnMap expected;
    };
    const Case cases[] = {
        {"amount and balance",
         {{"01/04/2024", "UPI/123456/ACME TRADERS", "500.00", "10,500.00"}},
         layoutOf(0, 1, -1, -1, -1, 2, 3, -1)},
        {"one number", {{"Statement"}, {"x", "01/04/2024", "RENT", "500.00"}}, layoutOf(1, 2, -1, -1, -1, 3, -1, 0)},
        {"three or more numbers: debit, credit, last as balance",
         {{"01/04/2024", "500.00", "", "NEFT SALARY", "7", "10,500.00"}},
         layoutOf(0, 3, -1, 1, 4, -1, 5, -1)},
        {"the longest text is the narration",
         {{"01/04/2024", "UPI", "ACME TRADERS", "ACME", "500.00"}},
         layoutOf(0, 2, -1, -1, -1, 4, -1, -1)},
        {"no narration", {{"01/04/2024", "500.00", "9,500.00"}}, layoutOf(0, -1, -1, -1, -1, 1, 2, -1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<BankColumnMap> layout = detectColumns(c.rows);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->toJsonText(), c.expected.toJsonText());
    }
    EXPECT_FALSE(detectColumns({{"Name", "Amount"}, {"ACME", "500.00"}}));
    EXPECT_FALSE(detectColumns({{"01/04/2024", "only text"}}));
    EXPECT_FALSE(detectColumns({}));
}

// ---------------------------------------------------------------------------------------------------------
// Rows

TEST(BankRows, SignsAndSkipsRows)
{
    const BankColumnMap layout = layoutOf(0, 1, 2, 3, 4, -1, 5);
    const Rows rows = {
        {"Date", "Narration", "Ref", "Debit", "Credit", "Balance"},
        {"01/04/2024", "debit only", "", "500.00", "", "9,500.00"},       // row 2
        {"02/04/2024", "credit only", "", "", "1,000.00", "10,500.00"},   // row 3
        {"03/04/2024", "both", "", "250", "1000", ""},                    // row 4
        {"04/04/2024", "both zero", "", "0.00", "0.00", ""},              // row 5: skipped
        {"", "", "", "", "", ""},                                         // row 6: blank, no trace
        {"2", "serial day", "", "10", "", ""},                            // row 7
        {"Opening Balance", "", "", "", "", "10,000.00"},                 // row 8: passed over
        {"Opening Balance", "", "", "10,000.00", "", ""},                 // row 9: no line either
        {"05/04/2024", "short row", "Q1", "75"},                          // row 10
        {"06/04/2024", "unreadable", "", "abc", "", ""},                  // row 11: skipped
        {"07/04/2024", "NEFT  Rent\nAPRIL", "UTR1", "", "(200.00)", "x"}, // row 12
        {"45383.75", "serial with a time", "", "1", "", ""},              // row 13
    };
    const StatementParseResult read = parseRows(rows, layout);
    EXPECT_EQ(read.skipped, QList<int>({5, 11}));
    ASSERT_EQ(read.rows.size(), 7);
    EXPECT_EQ(read.lineNumbers, QList<int>({2, 3, 4, 7, 10, 12, 13}));
    const QList<BankRow> expected = {
        {QDate(2024, 4, 1), "debit only", "", -500, 9500},
        {QDate(2024, 4, 2), "credit only", "", 1000, 10500},
        {QDate(2024, 4, 3), "both", "", 1000, std::nullopt},
        {QDate(1900, 1, 1), "serial day", "", -10, std::nullopt},
        {QDate(2024, 4, 5), "short row", "Q1", -75, std::nullopt},
        {QDate(2024, 4, 7), "NEFT  Rent APRIL", "UTR1", 200, std::nullopt},
        {QDate(2024, 4, 1), "serial with a time", "", -1, std::nullopt},
    };
    EXPECT_EQ(read.rows, expected);

    // Month-first dates, and a layout whose header row is -1 starts at row 0.
    BankColumnMap usDates = layoutOf(0, 1, -1, -1, -1, 2, -1, -1);
    usDates.dayFirst = false;
    const StatementParseResult us = parseRows({{"04/03/2024", "x", "5.00"}}, usDates);
    ASSERT_EQ(us.rows.size(), 1);
    EXPECT_EQ(us.rows[0].date, QDate(2024, 4, 3));
}

// A workbook's summary under its own heading (figures written as text or as numbers) is named as a summary where its
// figures sum up the lines read: no line, nothing unread; figures under such a heading that sum up nothing could not
// be read. A heading repeated part-way is a heading, its "(Dr)", "(Cr)" and "Balance" no summary's names, so the line
// under it (its date a day number, as a workbook converted from a PDF stores it) is a line. Figures under a row that
// only looks like a summary's heading, or with a date, stay lines.
TEST(BankRows, ASummaryUnderItsOwnHeadingIsNamedAsOne)
{
    const BankColumnMap layout = layoutOf(0, 1, -1, 2, 3, -1, 4);
    const QStringList heading = {"Date", "Narration", "Withdrawal (Dr)", "Deposit (Cr)", "Balance"};
    const Rows rows = {
        heading,
        {"01/04/2024", "ATM", "500.00", "", "4,500.00"},                                 // row 2
        {"Page 1 of 2"},                                                                 // row 3
        heading,                                                                         // row 4: repeated
        {"45384", "SALARY", "", "1,000.00", "5,500.00"},                                 // row 5
        {"", "", "", "", ""},                                                            //
        {"STATEMENT SUMMARY :-"},                                                        // row 7
        {"Opening Balance", "Dr Count", "Cr Count", "Debits", "Credits", "Closing Bal"}, // row 8
        {"5,000.00", "1", "1", "500.00", "1,000.00", "5,500.00"},                        // row 9: the summary
        {"Opening Balance", "Debits", "Credits", "Closing Balance"},                     // row 10
        {"5000", "500", "1000", "5500"},                                                 // row 11: numbers too
        {"Total Debits", "Total Credits"},                                               // row 12
        {"7,700.00", "9,900.00"},                                                        // row 13: sums nothing
        {"Generated On", "Generated By"},                                                // row 14: no heading
        {"", "", "12.00", "", ""},                                                       // row 15: unread
    };
    const StatementParseResult read = parseRows(rows, layout);
    EXPECT_EQ(read.lineNumbers, QList<int>({2, 5}));
    EXPECT_EQ(read.rows[1].date, QDate(2024, 4, 2));
    EXPECT_EQ(read.summaryRows, QList<int>({9, 11}));
    EXPECT_EQ(read.skipped, QList<int>({13, 15}));
}

// A dated row with an amount is a line whatever its words say ("B/F TRANSFER …", "TOTAL ENERGIES", "Total"), unless its
// figures prove the words: where balances run, a row by whose amount the balance moved is a line; an opening shows the
// balance before the first line and moves nothing, a closing the balance after the last, a total the sum of the
// debits or the credits of two or more lines above it. Every such row left out is listed with its reason, and
// nothing is said against the lines around it.
TEST(BankRows, AWordedRowWithAnAmountIsALineUnlessItsFiguresProveTheWords)
{
    const QStringList heading = {"Date", "Narration", "Debit", "Credit", "Balance"};
    struct Case
    {
        const char *name;
        bool balance;
        Rows rows;
        QList<int> lines;
        QList<double> amounts;
        QList<int> summaries;
    };
    const Case cases[] = {
        {"balances run",
         true,
         {heading,
          {"01/04/2024", "Opening Balance", "", "", "10,000.00"},                    // row 2: a balance only
          {"01/04/2024", "B/F TRANSFER FROM SB A/C 0012", "", "5,000.00", "15,000.00"}, // row 3
          {"02/04/2024", "TOTAL ENERGIES FUEL", "1,200.00", "", "13,800.00"},        // row 4
          {"03/04/2024", "Total", "300.00", "", "13,500.00"},                        // row 5
          {"03/04/2024", "Closing Balance", "", "", "13,500.00"}},                   // row 6: a balance only
         {3, 4, 5},
         {5000, -1200, -300},
         {}},
        {"figures prove the words",
         true,
         {heading,
          {"01/04/2024", "Opening Balance", "", "10,000.00", "10,000.00"}, // row 2: the balance before row 3
          {"01/04/2024", "ATM", "500.00", "", "9,500.00"},                   // row 3
          {"02/04/2024", "SALARY", "", "2,000.00", "11,500.00"},             // row 4
          {"02/04/2024", "TOTAL", "500.00", "2,000.00", ""},                 // row 5: the sums of rows 3 and 4
          {"02/04/2024", "Closing Balance", "", "11,500.00", "11,500.00"}},  // row 6: the balance after row 4
         {3, 4},
         {-500, 2000},
         {2, 5, 6}},
        {"no balance",
         false,
         {heading,
          {"01/04/2024", "Total for April", "", "1,500.00"}, // row 2: nothing above it to add up
          {"02/04/2024", "ATM", "700.00", ""},                // row 3
          {"03/04/2024", "SALARY", "", "800.00"},             // row 4
          {"03/04/2024", "TOTAL", "700.00", "2,300.00"},      // row 5: the credits of rows 2 and 4
          {"04/04/2024", "Grand Total", "300.00", ""},        // row 6: adds up nothing
          {"05/04/2024", "B/F", "", "250.00"}},               // row 7
         {2, 3, 4, 6, 7},
         {1500, -700, 800, -300, 250},
         {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StatementParseResult read = parseRows(c.rows, layoutOf(0, 1, -1, 2, 3, -1, c.balance ? 4 : -1));
        EXPECT_EQ(read.lineNumbers, c.lines);
        QList<double> amounts;
        for (const BankRow &row : read.rows)
            amounts.append(row.amount);
        EXPECT_EQ(amounts, c.amounts);
        EXPECT_EQ(read.summaryRows, c.summaries);
        QList<int> reasons;
        for (const StatementRowError &reason : read.summaryReasons)
            reasons.append(reason.number);
        EXPECT_EQ(reasons, c.summaries);
        EXPECT_TRUE(read.againstBalance.isEmpty());
        EXPECT_TRUE(read.balanceBreaks.isEmpty());
        EXPECT_TRUE(read.guessedLines.isEmpty());
        EXPECT_TRUE(read.skipped.isEmpty());
    }
    const StatementParseResult proven =
        parseRows(cases[1].rows, layoutOf(0, 1, -1, 2, 3, -1, 4));
    ASSERT_EQ(proven.summaryReasons.size(), 3);
    EXPECT_EQ(proven.summaryReasons[1].text,
              QStringLiteral("The row dated 2 Apr 2024, \"TOTAL\", with the figure 2,000.00, adds up the lines above it; "
                             "it is taken as their total, not a transaction."));
    EXPECT_TRUE(proven.summaryReasons[0].text.contains(QStringLiteral("taken as the opening balance")));
    EXPECT_TRUE(proven.summaryReasons[2].text.contains(QStringLiteral("taken as the closing balance")));
}

// A row of text alone under a line (no date, no figure, its text in the narration or reference column) goes on with
// that line's narration or reference; after a blank row, in another column, with a figure or a page's number it does
// not.
TEST(BankRows, ATextRowUnderALineGoesOnWithIt)
{
    const Rows rows = {
        {"Date", "Narration", "Ref", "Debit", "Credit", "Balance"},
        {"01/04/2024", "NEFT CR-SHREE", "N123", "", "1,000.00", "11,000.00"}, // row 2
        {"", "GANESH TRADERS", "", "", "", ""},                               // row 3: goes on with row 2
        {"", "PUNE BRANCH", "REF 9", "", "", ""},                             // row 4: and this
        {"02/04/2024", "ATM", "", "500.00", "", "10,500.00"},                 // row 5
        {"", "", "", "", "", ""},                                             //
        {"", "AFTER A BLANK ROW", "", "", "", ""},                            // row 7: passed over
        {"03/04/2024", "UPI", "", "100.00", "", "10,400.00"},                 // row 8
        {"Computer generated statement", "", "", "", "", ""},                 // row 9: another column
        {"04/04/2024", "CHQ", "", "50.00", "", "10,350.00"},                  // row 10
        {"", "12.00", "", "", "", ""},                                        // row 11: a figure
        {"05/04/2024", "POS", "", "25.00", "", "10,325.00"},                  // row 12
        {"", "Page 2 of 3", "", "", "", ""},                                  // row 13: a page's number
    };
    const StatementParseResult read = parseRows(rows, layoutOf(0, 1, 2, 3, 4, -1, 5));
    ASSERT_EQ(read.rows.size(), 5);
    EXPECT_EQ(read.rows[0].narration, QStringLiteral("NEFT CR-SHREE GANESH TRADERS PUNE BRANCH"));
    EXPECT_EQ(read.rows[0].reference, QStringLiteral("N123 REF 9"));
    EXPECT_EQ(read.rows[1].narration, QStringLiteral("ATM"));
    EXPECT_EQ(read.rows[2].narration, QStringLiteral("UPI"));
    EXPECT_EQ(read.rows[3].narration, QStringLiteral("CHQ"));
    EXPECT_EQ(read.rows[4].narration, QStringLiteral("POS"));
    EXPECT_TRUE(read.skipped.isEmpty());
    EXPECT_TRUE(read.balanceBreaks.isEmpty());
}

TEST(BankRows, DrCrIndicatorsAndSuffixesSignTheAmountAndTheBalance)
{
    BankColumnMap layout = layoutOf(0, 1, -1, -1, -1, 2, 4);
    layout.drCr = 3;
    layout.balanceDrCr = 5;
    const Rows rows = {
        {"Date", "Narration", "Amount", "Dr/Cr", "Balance", "Dr/Cr"},
        {"01/04/2024", "rent", "1,500.00", "DR", "500.00", "CR"},
        {"02/04/2024", "fuel", "800.00", "Dr.", "300.00", "Dr"},
        {"03/04/2024", "sale", "1,000.00", "c", "700.00", "c"},
        {"04/04/2024", "suffix", "1,250.00 Dr", "", "550.00DR.", ""},
        {"05/04/2024", "suffix cr", "50.00Cr", "Dr", "500.00 Dr", "Cr"},
        {"06/04/2024", "no mark", "-20.00", "", "520.00", "Dr"},
    };
    const StatementParseResult read = parseRows(rows, layout);
    ASSERT_EQ(read.rows.size(), 6);
    QList<double> amounts;
    QList<double> balances;
    for (const BankRow &row : read.rows) {
        amounts.append(row.amount);
        balances.append(row.balance.value_or(0));
    }
    EXPECT_EQ(amounts, QList<double>({-1500, -800, 1000, -1250, 50, -20}));
    EXPECT_EQ(balances, QList<double>({500, -300, 700, -550, -500, -520}));
    expectChained(read.rows);
}

// ---------------------------------------------------------------------------------------------------------
// JSON, signature, fingerprint

TEST(BankColumnMapJson, WritesItsKeysInOrderAndReadsThemBack)
{
    const BankColumnMap plain = layoutOf(0, 1, -1, 2, 3, -1, 4, 5);
    EXPECT_EQ(plain.toJsonText(), QStringLiteral("{\"headerRow\":5,\"date\":0,\"narration\":1,\"reference\":-1,"
                                                 "\"debit\":2,\"credit\":3,\"amount\":-1,\"balance\":4,"
                                                 "\"dayFirst\":true}"));
    const BankColumnMap marked = plain.copyWith({}, {}, {}, {}, -1, -1, 2, {}, false, 3, 6);
    EXPECT_EQ(marked.toJsonText(), QStringLiteral("{\"headerRow\":5,\"date\":0,\"narration\":1,\"reference\":-1,"
                                                  "\"debit\":-1,\"credit\":-1,\"amount\":2,\"balance\":4,"
                                                  "\"dayFirst\":false,\"drCr\":3,\"balanceDrCr\":6}"));
    EXPECT_EQ(BankColumnMap::fromJson(plain.toJson()), plain);
    EXPECT_EQ(BankColumnMap::fromJson(marked.toJson()), marked);
    EXPECT_EQ(plain.copyWith(), plain);

    const BankColumnMap empty = BankColumnMap::fromJson(nlohmann::ordered_json::object());
    EXPECT_EQ(empty, layoutOf(-1, -1, -1, -1, -1, -1, -1, 0));
    EXPECT_TRUE(empty.dayFirst);
    EXPECT_FALSE(empty.isUsable());

    const auto read = [](const char *text) { return BankColumnMap::fromJson(nlohmann::ordered_json::parse(text)); };
    EXPECT_EQ(read(R"({"date":3.9,"amount":-2.5,"headerRow":null,"dayFirst":null})"),
              layoutOf(3, -1, -1, -1, -1, -2, -1, 0));
    for (const char *bad : {R"({"date":"0"})", R"({"headerRow":true})", R"({"dayFirst":1})", R"({"balance":[1]})",
                            R"({"debit":1e12})", R"({"credit":-3000000000})", R"([1,2])", R"("text")"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(read(bad), BankColumnMapTypeError);
    }
}

TEST(BankColumnMapJson, SignatureOfAHeaderRow)
{
    EXPECT_EQ(BankColumnMap::signatureOf({"Txn Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.",
                                          "Deposit Amt.", "Closing Balance"}),
              QStringLiteral("txndate|narration|chqrefno|valuedt|withdrawalamt|depositamt|closingbalance"));
    EXPECT_EQ(BankColumnMap::signatureOf({"  DATE ", "", "12/04", "Amount (₹)"}), QStringLiteral("date|amount"));
    EXPECT_EQ(BankColumnMap::signatureOf({"1", "2.00", "--", ""}), QString());
}

TEST(BankRowFingerprint, KeysTheDateAmountAndNarration)
{
    const BankRow rent{QDate(2024, 4, 3), "NEFT  Rent APRIL  ", "REF1", -1500, 10000};
    EXPECT_EQ(rent.fingerprint(), QStringLiteral("2024-4-3~-1500.00~neft rent april"));
    BankRow twin = rent;
    twin.reference = "REF2";
    twin.balance = std::nullopt;
    twin.narration = QString::fromUtf8("\u00A0neft rent\tapril");
    EXPECT_EQ(twin.fingerprint(), rent.fingerprint());

    struct Case
    {
        double amount;
        const char *text;
    };
    // Halves go away from zero (printf would give 1000.12 and -0.12).
    for (const Case &c : {Case{25000.5, "25000.50"}, Case{1000.125, "1000.13"}, Case{-0.125, "-0.13"},
                          Case{1234567.891, "1234567.89"}, Case{-0.001, "0.00"}}) {
        const BankRow row{QDate(2024, 12, 25), "", "", c.amount, std::nullopt};
        EXPECT_EQ(row.fingerprint(), QStringLiteral("2024-12-25~") + c.text + u'~');
    }
}

// ---------------------------------------------------------------------------------------------------------
// Line reading

TEST(BankStatementText, ReadsTheAmountFromTheBalanceMoveOrAMark)
{
    const QString line = QStringLiteral("12. 01/04/2024 02/04/2024 NEFT-RENT APRIL 25,000.00 1,05,000.00");
    // The balance's move gives the direction only when it is the line's amount to the paisa; a mark always
    // does, and is listed when the balance moves the other way by the line's amount, or by another sum.
    struct Case
    {
        const char *what;
        QString text;
        double amount;
        bool guessed;
        bool against;
        bool broken; // the balance does not follow from the opening balance and the line
    };
    const Case cases[] = {
        {"no opening balance, no mark", line, -25000, true, false, false},
        {"balance went up by the amount", "Opening Balance 80,000.00\n" + line, 25000, false, false, false},
        {"balance went down by the amount", "Opening Balance 1,30,000.00\n" + line, -25000, false, false, false},
        {"no move", "Opening Balance 1,05,000.00\n" + line, -25000, true, false, true},
        {"a move of another size", "Opening Balance 70,000.00\n" + line, -25000, true, false, true},
        {"Cr against a balance falling by the amount",
         "Opening Balance 1,30,000.00\n12. 01/04/2024 02/04/2024 NEFT-RENT APRIL 25,000.00 Cr 1,05,000.00", 25000,
         false, true, false},
        {"Dr against a balance rising by the amount",
         "Opening Balance 80,000.00\n12. 01/04/2024 02/04/2024 NEFT-RENT APRIL 25,000.00 Dr 1,05,000.00", -25000, false,
         true, false},
        {"Dr with a move of another size: kept as marked, listed with its break",
         "Opening Balance 70,000.00\n12. 01/04/2024 NEFT-RENT APRIL 25,000.00 Dr 1,05,000.00", -25000, false, true,
         true},
        {"a dated opening balance starts the chain", "01/04/2024 OPENING BALANCE 80,000.00\n" + line, 25000, false,
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<StatementParseResult> read = parseStatementText(c.text);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->rows.size(), 1);
        const BankRow &row = read->rows[0];
        EXPECT_EQ(row.date, QDate(2024, 4, 1));
        EXPECT_EQ(row.narration, QStringLiteral("NEFT-RENT APRIL"));
        EXPECT_EQ(row.amount, c.amount);
        EXPECT_EQ(row.balance, 105000);
        EXPECT_TRUE(row.reference.isEmpty());
        EXPECT_EQ(read->guessedSigns, c.guessed ? 1 : 0);
        EXPECT_EQ(read->againstBalance.isEmpty(), !c.against);
        EXPECT_EQ(read->balanceBreaks.isEmpty(), !c.broken);
    }

    // One figure without a balance: money out unless a Cr stands in the line.
    struct Single
    {
        const char *text;
        double amount;
    };
    for (const Single &c :
         {Single{"03/04/2024 UPI-ABC-123 500.00", -500}, Single{"03/04/2024 SALARY 500.00 Cr", 500},
          Single{"03/04/2024 BY CR TRANSFER 500.00", 500}, Single{"03/04/2024 ATM WDL 500.00 Dr", -500}}) {
        SCOPED_TRACE(c.text);
        const auto read = parseStatementText(c.text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rows[0].amount, c.amount);
        EXPECT_FALSE(read->rows[0].balance);
    }
    EXPECT_EQ(parseStatementText("03/04/2024 UPI-ABC-123 500.00")->rows[0].narration, QStringLiteral("UPI-ABC-123"));
}

// The line reading keeps a dated line with an amount and a balance whatever its words say; a dated opening or closing
// balance that shows one figure, its balance, gives the chain its balance.
TEST(BankStatementText, AWordedLineWithAnAmountIsALine)
{
    const QString text = QStringLiteral("Date Particulars Debit Credit Balance\n"
                                        "01/04/2024 OPENING BALANCE 10,000.00\n"
                                        "01/04/2024 B/F TRANSFER FROM SB A/C 0012 5,000.00 15,000.00\n"
                                        "02/04/2024 TOTAL 1,000.00 14,000.00\n"
                                        "03/04/2024 Total for April 400.00 14,400.00\n"
                                        "03/04/2024 CLOSING BALANCE 14,400.00\n");
    const std::optional<StatementParseResult> read = parseStatementText(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 3);
    EXPECT_EQ(read->rows[0].amount, 5000);
    EXPECT_EQ(read->rows[1].amount, -1000);
    EXPECT_EQ(read->rows[2].amount, 400);
    EXPECT_TRUE(read->againstBalance.isEmpty());
    EXPECT_TRUE(read->balanceBreaks.isEmpty());
    EXPECT_TRUE(read->guessedLines.isEmpty());
    EXPECT_TRUE(read->summaryReasons.isEmpty());
}

TEST(BankStatementText, OverdrawnBalancesCarryTheirDrMark)
{
    const QString text = QStringLiteral("Opening Balance 1,000.00 Dr\n"
                                        "01/04/2024 ATM CASH 500.00 1,500.00 Dr\n"
                                        "02/04/2024 SALARY CREDIT 2,000.00 500.00 Cr\n");
    const auto read = parseStatementText(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 2);
    EXPECT_EQ(read->rows[0].amount, -500);
    EXPECT_EQ(read->rows[0].balance, -1500);
    EXPECT_EQ(read->rows[1].amount, 2000);
    EXPECT_EQ(read->rows[1].balance, 500);
    expectChained(read->rows);
}

namespace {

// The signed amounts of a reading's lines, in order.
QList<double> signedAmounts(const StatementParseResult &result)
{
    QList<double> out;
    for (const BankRow &row : result.rows)
        out << row.amount;
    return out;
}

} // namespace

// A currency mark before a figure, stuck to it or a space apart, is no part of the figure and none of the narration;
// "RS" at the end of a word stays in it.
TEST(BankStatementText, CurrencyMarksBeforeFiguresAreNoPartOfThem)
{
    const QString text = QStringLiteral("Opening Balance \u20B91,000.00\n"
                                        "01/04/2024 SHREE TRADERS \u20B9500.00 \u20B91,500.00\n"
                                        "02/04/2024 ATM WDL Rs.1,250.00 Rs.250.00\n"
                                        "03/04/2024 KRISHNA POLYMERS INR2,000.00 INR 2,250.00\n"
                                        "04/04/2024 SHREE TRADERS 250.00 2,000.00\n");
    const auto read = parseStatementText(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(signedAmounts(*read), QList<double>({500, -1250, 2000, -250}));
    QStringList narrations;
    for (const BankRow &row : read->rows)
        narrations << row.narration;
    EXPECT_EQ(narrations, QStringList({"SHREE TRADERS", "ATM WDL", "KRISHNA POLYMERS", "SHREE TRADERS"}));
    EXPECT_EQ(read->rows[1].balance, 250);
    EXPECT_TRUE(read->guessedLines.isEmpty());
}

TEST(BankStatementText, ReadsBlocksOverSeveralLines)
{
    struct Case
    {
        const char *what;
        QString text;
        QStringList narrations;
        QList<double> amounts;
        QList<int> skipped;
    };
    const Case cases[] = {
        {"a block ends at the next date line",
         "01/04/2024\nUPI/123456/\nACME TRADERS\n500.00 9,500.00\n02/04/2024 SALARY 1,000.00 10,500.00",
         {"UPI/123456/ACME TRADERS", "SALARY"},
         {-500, 1000},
         {}},
        {"a block holds six lines at most", "01/04/2024 IMPS\na\nb\nc\nd\ne\n500.00 9,500.00", {}, {}, {1}},
        {"a footer ends a block", "01/04/2024 IMPS\nPage 1 of 2\n500.00 9,500.00", {}, {}, {1}},
        {"one blank line is tolerated", "01/04/2024 IMPS\nACME\n\n500.00 9,500.00", {"IMPS ACME"}, {-500}, {}},
        {"two blank lines end the block", "01/04/2024 IMPS\nACME\n\n\n500.00 9,500.00", {}, {}, {1}},
        {"text after the figures joins the narration",
         "01/04/2024\nNEFT\n500.00 9,500.00 REF 77",
         {"NEFT REF 77"},
         {-500},
         {}},
        {"a line of seven characters is never read", "1/4/24\nRENT 500.00", {}, {}, {}},
        {"eight characters are", "01/04/24\nRENT 500.00", {"RENT"}, {-500}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = parseStatementText(c.text);
        if (c.amounts.isEmpty()) {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read);
        QStringList narrations;
        QList<double> amounts;
        for (const BankRow &row : read->rows) {
            narrations.append(row.narration);
            amounts.append(row.amount);
        }
        EXPECT_EQ(narrations, c.narrations);
        EXPECT_EQ(amounts, c.amounts);
        EXPECT_EQ(read->skipped, c.skipped);
    }

    // Skipped lines: a date line without figures, and an unreadable figure, which leaves the running
    // balance as it was for the next line's move.
    const auto read = parseStatementText(QStringLiteral("Opening Balance 10,000.00\n"
                                                        "01/04/2024 NO FIGURES HERE\n"
                                                        "02/04/2024\n"
                                                        "RENT (1,250.00) Cr\n"
                                                        "03/04/2024 SALE 1,000.00 11,000.00"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->skipped, QList<int>({2, 3}));
    ASSERT_EQ(read->rows.size(), 1);
    EXPECT_EQ(read->rows[0].amount, 1000);
}

TEST(BankStatementText, BorrowsNarrationAndBalanceFromNeighbours)
{
    struct Case
    {
        const char *what;
        QString text;
        QString narration;
        double amount;
        std::optional<double> balance;
    };
    const Case cases[] = {
        {"the line before gives the narration and, with one figure, the balance",
         "Opening Balance 10,000.00\nACME TRADERS 9,500.00\n01/04/2024 500.00", "ACME TRADERS", -500, 9500},
        {"the line before without figures", "Opening Balance 10,000.00\nACME TRADERS\n01/04/2024 500.00",
         "ACME TRADERS", -500, std::nullopt},
        {"the line after", "01/04/2024 02/04/2024 500.00 9,500.00\nRENT APRIL 500.00", "RENT APRIL", -500, 9500},
        {"a lone mark after is no narration", "01/04/2024 02/04/2024 500.00 9,500.00\n500.00 Cr", "Bank transaction",
         -500, 9500},
        {"a long line before is not used",
         "01/01/2024 X 1.00 1.00\nTHIS LINE IS FAR TOO LONG TO BE A NARRATION OF ANOTHER LINE, REALLY\n"
         "01/04/2024 500.00",
         "Bank transaction", -500, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = parseStatementText(c.text);
        ASSERT_TRUE(read);
        const BankRow &row = read->rows.last();
        EXPECT_EQ(row.narration, c.narration);
        EXPECT_EQ(row.amount, c.amount);
        EXPECT_EQ(row.balance, c.balance);
    }
    EXPECT_FALSE(parseStatementText(""));
    EXPECT_FALSE(parseStatementText("Statement of account\nNothing here"));
}

// ---------------------------------------------------------------------------------------------------------
// Positional reading

namespace {

// A header row at y 700: Date 30, Narration 80, Chq/Ref 260, Withdrawal 330, Deposit 420, Balance 510.
QList<PositionedWord> headerWords(double y = 700)
{
    return {word("Date", 30, y),        word("Narration", 80, y), word("Chq/Ref", 260, y),
            word("Withdrawal", 330, y), word("Deposit", 420, y),  word("Balance", 510, y)};
}

// The right edges of the header above: debit 372, credit 449.4, balance 539.4.
QList<PositionedWord> txnWords(const QString &date, const QStringList &narration, double y, const QString &debit,
                               const QString &credit, const QString &balance)
{
    QList<PositionedWord> out{word(date, 30, y)};
    double x = 80;
    for (const QString &w : narration) {
        out.append(word(w, x, y));
        x += 4.2 * double(w.size() + 1);
    }
    if (!debit.isEmpty())
        out.append(figure(debit, 372, y));
    if (!credit.isEmpty())
        out.append(figure(credit, 449, y));
    if (!balance.isEmpty())
        out.append(figure(balance, 539, y));
    return out;
}

} // namespace

TEST(BankStatementPositional, ReadsColumnsAcrossPages)
{
    QList<PositionedWord> page1 = headerWords();
    page1 += txnWords("01/04/2024", {"UPI/123456/"}, 680, "500.00", "", "9,500.00");
    page1 += {word("ACME", 80, 672), word("TRADERS", 101, 672)}; // wrapped narration, 8 below
    page1 += txnWords("02/04/2024", {"SALARY"}, 650, "", "2,000.00", "11,500.00");
    page1 += word("Page 1 of 2", 250, 40);
    // Page 2 has no header; its lines stand higher than page 1's header and are all read.
    QList<PositionedWord> page2 = txnWords("03/04/2024", {"ATM", "CASH"}, 760, "12,750.00", "", "1,250.00Dr");
    page2 += txnWords("04/04/2024", {"INTEREST"}, 740, "", "1,250.00", "0.00");
    const std::optional<StatementParseResult> read = parseStatementPositional({page1, page2});
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->skipped.isEmpty());
    const QList<BankRow> expected = {
        {QDate(2024, 4, 1), "UPI/123456/ACME TRADERS", "", -500, 9500},
        {QDate(2024, 4, 2), "SALARY", "", 2000, 11500},
        {QDate(2024, 4, 3), "ATM CASH", "", -12750, -1250},
        {QDate(2024, 4, 4), "INTEREST", "", 1250, 0},
    };
    EXPECT_EQ(read->rows, expected);
}

// Lines that set no column edge (a rule of dashes, a closing balance written across the columns) and a second
// table with its own heading further down the page, its columns placed otherwise: every line reads in its columns.
TEST(BankStatementPositional, EachTableOfAPageReadsUnderItsOwnHeading)
{
    QList<PositionedWord> page = headerWords();
    page += word(QString(120, u'-'), 30, 690);
    page += {word("01", 30, 680),       word("Apr", 42, 680),       word("2024", 59, 680),
             word("UPI/ACME", 80, 680), figure("500.00", 372, 680), figure("9,500.00", 539, 680)};
    page += {word("02", 30, 665),     word("Apr", 42, 665),         word("2024", 59, 665),
             word("SALARY", 80, 665), figure("2,000.00", 449, 665), figure("11,500.00", 539, 665)};
    page += {word("Closing", 30, 645), word("Balance:", 65, 645), word("11,500.00", 101, 645)};
    // May's table: the same headings, each 40 further right.
    for (PositionedWord w : headerWords(600)) {
        w.left += 40;
        w.right += 40;
        page.append(w);
    }
    page += {word("02/05/2024", 30, 580), word("RENT", 120, 580), figure("1,500.00", 412, 580),
             figure("10,000.00", 579, 580)};
    page += {word("03/05/2024", 30, 565), word("REFUND", 120, 565), figure("250.00", 489, 565),
             figure("10,250.00", 579, 565)};
    const std::optional<StatementParseResult> read = parseStatementPositional({page});
    ASSERT_TRUE(read);
    const QList<BankRow> expected = {
        {QDate(2024, 4, 1), "UPI/ACME", "", -500, 9500},
        {QDate(2024, 4, 2), "SALARY", "", 2000, 11500},
        {QDate(2024, 5, 2), "RENT", "", -1500, 10000},
        {QDate(2024, 5, 3), "REFUND", "", 250, 10250},
    };
    EXPECT_EQ(read->rows, expected);
    EXPECT_EQ(read->guessedSigns, 0);
}

TEST(BankStatementPositional, NothingWithoutAHeader)
{
    EXPECT_FALSE(parseStatementPositional({}));
    EXPECT_FALSE(parseStatementPositional({{}, txnWords("01/04/2024", {"X"}, 600, "1.00", "", "2.00")}));
    // A heading names a date column and a column of amounts; a balance is no amount, and a heading row holds
    // nothing but names.
    for (const QList<PositionedWord> &heading :
         {QList<PositionedWord>{word("Narration", 80, 700), word("Withdrawal", 330, 700), word("Deposit", 420, 700),
                                word("Balance", 510, 700)},
          QList<PositionedWord>{word("Date", 30, 700), word("Narration", 80, 700), word("Balance", 510, 700)},
          QList<PositionedWord>{word("Date", 30, 700), word("Withdrawal", 330, 700), word("ACME", 400, 700),
                                word("TRADERS", 430, 700)}}) {
        QList<PositionedWord> page = heading;
        page += txnWords("01/04/2024", {"X"}, 680, "1.00", "", "2.00");
        EXPECT_FALSE(parseStatementPositional({page}));
    }
    // Positions that are not numbers are left out rather than grouped.
    QList<PositionedWord> odd = headerWords();
    odd += txnWords("01/04/2024", {"X"}, 680, "1.00", "", "2.00");
    odd.append(PositionedWord{"NAN", 80, 90, std::nan("")});
    odd.append(PositionedWord{"INF", std::numeric_limits<double>::infinity(), 1, 675});
    const auto read = parseStatementPositional({odd});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows[0].narration, QStringLiteral("X"));
}

// ---------------------------------------------------------------------------------------------------------
// Score and choice

TEST(BankStatementChoice, ScoresBalanceChainsAndKeepsTheBest)
{
    const auto result = [](const QList<std::pair<double, std::optional<double>>> &lines) {
        StatementParseResult r;
        for (const auto &[amount, balance] : lines)
            r.rows.append(BankRow{QDate(2024, 4, 1), "x", "", amount, balance});
        return r;
    };
    EXPECT_EQ(balanceChainScore(result({{-500, 10000}, {-500, 9500}, {-500, 9499.5}})), 1);
    EXPECT_EQ(balanceChainScore(result({{-500, 10000}, {-500, 9500.9}, {100, 9600}})), 2);
    EXPECT_EQ(balanceChainScore(result({{-500, 10000}, {7, std::nullopt}, {-500, 0}, {-500, 9500}})), 1);
    EXPECT_EQ(balanceChainScore(result({{-500, std::nullopt}, {-500, std::nullopt}})), 0);
    EXPECT_EQ(balanceChainScore({}), 0);

    // Scores 5, 5 and 3 with 40, 42 and 50 rows keep the second.
    const auto withScore = [&](int score, int rows) {
        StatementParseResult r;
        double balance = 1000;
        for (int i = 0; i < rows; ++i) {
            balance += 10;
            r.rows.append(BankRow{QDate(2024, 4, 1), "x", "", 10, i <= score ? std::optional(balance) : std::nullopt});
        }
        EXPECT_EQ(balanceChainScore(r), score);
        return r;
    };
    const PdfStatementReadings readings{withScore(5, 40), withScore(5, 42), withScore(3, 50)};
    EXPECT_EQ(chooseStatementReading(readings)->rows.size(), 42);
    EXPECT_EQ(chooseStatementReading({withScore(2, 10), withScore(2, 10), std::nullopt})->rows.size(), 10);
    EXPECT_EQ(chooseStatementReading({std::nullopt, std::nullopt, withScore(0, 3)})->rows.size(), 3);
    EXPECT_FALSE(chooseStatementReading({}));
}

TEST(BankStatementChoice, AfterTheBalanceChainTheReadingWithItsDatesInOrderWins)
{
    const auto reading = [](const QList<int> &days, bool newestFirst = false, bool balances = false) {
        StatementParseResult r;
        r.newestFirst = newestFirst;
        double balance = 1000;
        for (int day : days) {
            balance += 10;
            r.rows.append(BankRow{QDate(2024, 4, day), "x", "", 10, balances ? std::optional(balance) : std::nullopt});
        }
        return r;
    };
    EXPECT_EQ(datesInOrder(reading({1, 2, 2, 5, 9})), 5);
    EXPECT_EQ(datesInOrder(reading({1, 28, 2, 3, 4})), 4); // one date taken from somewhere else
    EXPECT_EQ(datesInOrder(reading({9, 5, 5, 2}, true)), 4);
    EXPECT_EQ(datesInOrder(reading({9, 5, 5, 2})), 2);
    EXPECT_EQ(datesInOrder({}), 0);

    // No chain to tell them apart: the reading whose dates stand in order wins over one with more lines whose
    // dates jump about, wherever it stands.
    const StatementParseResult inOrder = reading({1, 2, 3, 4});
    const StatementParseResult jumping = reading({1, 20, 3, 15, 4});
    EXPECT_EQ(chooseStatementReading({jumping, std::nullopt, inOrder}), inOrder);
    EXPECT_EQ(chooseStatementReading({inOrder, jumping, std::nullopt}), inOrder);
    // The balance chain decides before the dates.
    const StatementParseResult chained = reading({1, 20, 3, 15, 4}, false, true);
    EXPECT_EQ(chooseStatementReading({inOrder, chained, std::nullopt}), chained);
    // Equal in all else, the reading that left fewer lines unread wins.
    StatementParseResult leftOut = inOrder;
    leftOut.skipped = {9};
    EXPECT_TRUE(chooseStatementReading({leftOut, inOrder, std::nullopt})->skipped.isEmpty());
}

// The reading kept had to guess a line's direction (the line reading of an office printout: no columns, and no
// balance before the first line) that another reading found in its column: the line takes that direction and is
// no guess. A line no other reading gives stays a guess.
TEST(BankStatementChoice, AGuessedDirectionTakesTheOneAnotherReadingFoundInItsColumn)
{
    const auto line = [](int day, double amount, double balance) {
        return BankRow{QDate(2026, 7, day), "x", "", amount, balance};
    };
    StatementParseResult text;
    text.rows = {line(1, -520247.45, 538247.45), line(1, -3390, 534857.45), line(2, -2712, 532145.45),
                 line(3, -100, 532045.45)};
    text.lineNumbers = {3, 4, 5, 6};
    text.guessedLines = {3};
    text.guessedSigns = 1;
    StatementParseResult positional; // one line short: it lost the last line's date
    positional.rows = {line(1, 520247.45, 538247.45), line(1, -3390, 534857.45), line(2, -2712, 532145.45)};
    positional.lineNumbers = {7, 9, 11};
    const std::optional<StatementParseResult> chosen = chooseStatementReading({text, std::nullopt, positional});
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->rows.size(), 4);
    EXPECT_EQ(chosen->rows[0].amount, 520247.45);
    EXPECT_TRUE(chosen->guessedLines.isEmpty());
    EXPECT_EQ(chosen->guessedSigns, 0);

    // Where the other reading guessed it too, or read another balance, the guess stands.
    positional.guessedLines = {7};
    EXPECT_EQ(chooseStatementReading({text, std::nullopt, positional})->guessedLines, QList<int>({3}));
    positional.guessedLines.clear();
    positional.rows[0].balance = 538247.46;
    EXPECT_EQ(chooseStatementReading({text, std::nullopt, positional})->rows[0].amount, -520247.45);
}

// Lines of one day and one amount going both ways, without a balance: a guessed line takes a direction only from
// its own line in the other reading, paired one to one by its narration and its place, never the first line of
// that day and amount; where nothing tells which is which, each stays a guess and is listed.
TEST(BankStatementChoice, AGuessTakesADirectionOnlyFromItsOwnLine)
{
    const auto line = [](int day, const char *narration, double amount) {
        return BankRow{QDate(2026, 4, day), narration, "", amount, std::nullopt};
    };
    StatementParseResult text; // read line by line: every direction guessed, and one line more
    text.rows = {line(2, "NEFT-KRISHNA POLYMERS", -500), line(2, "ATM WDL MUMBAI", -500),
                 line(3, "CHQ PAID 004512", -1200), line(3, "IMPS/P2A/612400/RAJESH", -1200),
                 line(11, "INTEREST ON DEPOSIT", -412)};
    text.lineNumbers = {4, 5, 6, 7, 8};
    text.guessedLines = text.lineNumbers;
    text.guessedSigns = 5;
    StatementParseResult positional; // by columns: the directions given, the narrations whole
    positional.rows = {line(2, "NEFT-KRISHNA POLYMERS-KKBK0000958", 500), line(2, "ATM WDL MUMBAI FORT 0412", -500),
                       line(3, "CHQ PAID 004512", -1200), line(3, "IMPS/P2A/612400/RAJESH KUMAR/RETURN", 1200)};
    positional.lineNumbers = {10, 11, 12, 13};
    const std::optional<StatementParseResult> chosen = chooseStatementReading({text, std::nullopt, positional});
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->rows.size(), 5);
    EXPECT_EQ(signedAmounts(*chosen), QList<double>({500, -500, -1200, 1200, -412}));
    EXPECT_EQ(chosen->guessedLines, QList<int>({8})); // the stray line: nothing tells its direction
    EXPECT_EQ(chosen->guessedSigns, 1);

    // Narrations that do not tell the two lines apart pair neither: both stay guesses.
    positional.rows[0].narration = positional.rows[1].narration = text.rows[0].narration = text.rows[1].narration =
        QStringLiteral("TRANSFER");
    const std::optional<StatementParseResult> unsure = chooseStatementReading({text, std::nullopt, positional});
    EXPECT_EQ(unsure->rows[0].amount, -500);
    EXPECT_EQ(unsure->rows[1].amount, -500);
    EXPECT_EQ(unsure->guessedLines, QList<int>({4, 5, 8}));
    // A line the other reading read without a narration of its own pairs with nothing.
    positional.rows[3].narration = QStringLiteral("Bank transaction");
    EXPECT_TRUE(chooseStatementReading({text, std::nullopt, positional})->guessedLines.contains(7));
}

TEST(BankStatementChoice, OnATieTheReadingThatSignsAndNamesItsLinesWins)
{
    // Three readings of one statement with equal score and row count, told apart only by what they carry.
    struct Reading
    {
        int narrated;   // of 3 lines, those with a narration of their own
        int referenced; // those with a reference
        int guessed;    // lines whose direction was guessed
    };
    const auto reading = [](const Reading &r) {
        StatementParseResult out;
        double balance = 1000;
        for (int i = 0; i < 3; ++i) {
            balance += 10;
            out.rows.append(BankRow{QDate(2024, 4, 1 + i),
                                    i < r.narrated ? QString("NEFT %1").arg(i) : "Bank transaction",
                                    i < r.referenced ? QString("N0%1").arg(i) : QString(), 10, balance});
        }
        out.guessedSigns = r.guessed;
        return out;
    };
    const struct
    {
        const char *what;
        Reading plain, positioned, positional;
        int chosen; // 0, 1 or 2; tried in the order positional, positioned text, plain text
    } cases[] = {
        {"the richest, last", {0, 0, 0}, {3, 0, 0}, {3, 2, 0}, 2},
        {"the richest, first", {3, 3, 0}, {3, 0, 0}, {0, 0, 0}, 0},
        {"equal in all: the reading by columns", {2, 1, 0}, {2, 1, 0}, {2, 1, 0}, 2},
        {"narrations count like references: a tie, the earlier in the order", {1, 2, 0}, {3, 0, 0}, {0, 0, 0}, 1},
        {"a guessed sign loses to a richer-less signed one", {3, 3, 1}, {0, 0, 0}, {3, 0, 1}, 1},
        {"fewer guesses win before richness", {3, 3, 2}, {0, 0, 1}, {3, 3, 2}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const PdfStatementReadings readings{reading(c.plain), reading(c.positioned), reading(c.positional)};
        const std::optional<StatementParseResult> *expected[] = {&readings.plainText, &readings.positionedText,
                                                                 &readings.positional};
        EXPECT_EQ(chooseStatementReading(readings), **expected[c.chosen]);
    }

    // More rows still decide before anything else.
    StatementParseResult shorter = reading({3, 3, 0});
    shorter.rows.removeLast();
    EXPECT_EQ(chooseStatementReading({shorter, reading({0, 0, 1}), std::nullopt})->rows.size(), 3);

    // The line reading counts the lines it had to sign without any mark or earlier balance.
    EXPECT_EQ(parseStatementText("01/04/2024 NEFT ACME 500.00 1,500.00\n02/04/2024 TEA 20.00 1,480.00")->guessedSigns,
              1);
    EXPECT_EQ(parseStatementText("Opening balance 1,000.00\n01/04/2024 NEFT ACME 500.00 1,500.00")->guessedSigns, 0);
    EXPECT_EQ(parseStatementText("01/04/2024 NEFT ACME 500.00 Cr 1,500.00")->guessedSigns, 0);
    EXPECT_EQ(parseStatementText("01/04/2024 NEFT ACME 500.00 Dr")->guessedSigns, 0);
    EXPECT_EQ(parseStatementText("01/04/2024 NEFT ACME 500.00")->guessedSigns, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Statements as banks hand them out

TEST(BankStatementFiles, OneAmountColumnWithDrCrIndicators)
{
    // A CSV download: the balance goes overdrawn and back, marked by the second indicator.
    const QByteArray csv = "Statement of Account,,,,,,\n"
                           "Account No,000123,,,,,\n"
                           "Txn Date,Value Date,Description,CHQNO,Amount,Dr / Cr,BAL,Dr / Cr\n"
                           "01-04-2024,01-04-2024,OPENING,-,\"1,000.00\",CR,\"1,000.00\",CR\n"
                           "03-04-2024,02-04-2024,ATM WDL,-,\"1,500.00\",DR,500.00,DR\n"
                           "05-04-2024,05-04-2024,\"CHQ DEP\",004512,\"2,000.00\",CR,\"1,500.00\",CR\n"
                           "06-04-2024,06-04-2024,POS SHOP,-,250.50,Dr,\"1,249.50\",Cr\n";
    const QList<TableSheet> sheets = readTableBytes(csv, "statement.csv");
    const std::optional<BankColumnMap> layout = detectColumns(sheets[0].rows);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->headerRow, 2);
    EXPECT_EQ(layout->date, 0);
    EXPECT_EQ(layout->reference, 3);
    EXPECT_EQ(layout->amount, 4);
    EXPECT_EQ(layout->drCr, 5);
    EXPECT_EQ(layout->balance, 6);
    EXPECT_EQ(layout->balanceDrCr, 7);
    const StatementParseResult read = parseRows(sheets[0].rows, *layout);
    const QList<BankRow> expected = {
        {QDate(2024, 4, 1), "OPENING", "", 1000, 1000},
        {QDate(2024, 4, 3), "ATM WDL", "", -1500, -500},
        {QDate(2024, 4, 5), "CHQ DEP", "004512", 2000, 1500},
        {QDate(2024, 4, 6), "POS SHOP", "", -250.5, 1249.5},
    };
    EXPECT_EQ(read.rows, expected);
    EXPECT_TRUE(read.skipped.isEmpty());
    expectChained(read.rows);
}

TEST(BankStatementFiles, TabSeparatedTextNamedXls)
{
    const QByteArray tsv = "Tran Date\tChq No\tParticulars\tDebit\tCredit\tBalance\n"
                           "01/04/2024\t\tNEFT ACME\t\t5,000.00\t15,000.00\n"
                           "02/04/2024\t123456\tCHQ PAID\t2,500.00\t\t12,500.00\n";
    const QList<TableSheet> sheets = readTableBytes(tsv, "OpTransactionHistory.XLS");
    ASSERT_EQ(sheets.size(), 1);
    const std::optional<BankColumnMap> layout = detectColumns(sheets[0].rows);
    ASSERT_TRUE(layout);
    const StatementParseResult read = parseRows(sheets[0].rows, *layout);
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[1].amount, -2500);
    EXPECT_EQ(read.rows[1].reference, QStringLiteral("123456"));
    expectChained(read.rows);

    // Latin-1 text is text too; a real legacy workbook and binary bytes still get the sentence.
    EXPECT_EQ(readTableBytes("Date\tNarration\n01/04/2024\tCaf\xE9\n", "x.xls")[0].rows[1][1],
              QString::fromUtf8("Caf\u00e9"));
    const QString oldFormat = QString::fromUtf8(
        "The old .xls format cannot be read. Open it and use \"Save as\" \u2192 .xlsx or .csv, then try again.");
    for (const QByteArray &bytes :
         {QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00", 10),
          QByteArray("\xD0\xCF\x11\xE0 text after the mark"), QByteArray("\x09\x00\x04\x00\x02\x00\x10\x00", 8)}) {
        try {
            readTableBytes(bytes, "statement.xls");
            ADD_FAILURE() << "read as text";
        } catch (const TableReadException &e) {
            EXPECT_EQ(e.message, oldFormat);
        }
    }
}

TEST(BankStatementFiles, WorkbookWithSerialDates)
{
    const QByteArray shared = sharedStringsXml("<si><t>Bank of Somewhere</t></si><si><t>Date</t></si>"
                                               "<si><t>Narration</t></si><si><t>Withdrawal Amt.</t></si>"
                                               "<si><t>Deposit Amt.</t></si><si><t>Closing Balance</t></si>"
                                               "<si><t>UPI/98765/</t></si>");
    const QByteArray sheet = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\" t=\"s\"><v>2</v></c>"
                                      "<c r=\"C3\" t=\"s\"><v>3</v></c><c r=\"D3\" t=\"s\"><v>4</v></c>"
                                      "<c r=\"E3\" t=\"s\"><v>5</v></c></row>"
                                      "<row r=\"4\"><c r=\"A4\"><v>45383</v></c><c r=\"B4\" t=\"inlineStr\"><is><t>"
                                      "UPI/98765/\nKIRANA STORE</t></is></c><c r=\"C4\"><v>120.5</v></c>"
                                      "<c r=\"E4\"><v>9879.5</v></c></row>"
                                      "<row r=\"5\"><c r=\"A5\"><v>45384</v></c><c r=\"B5\" t=\"s\"><v>6</v></c>"
                                      "<c r=\"D5\"><v>20000</v></c><c r=\"E5\"><v>29879.5</v></c></row>");
    const QByteArray xlsx = makeXlsx({{"xl/workbook.xml", workbookXml({"Statement"})},
                                      {"xl/sharedStrings.xml", shared},
                                      {"xl/worksheets/sheet1.xml", sheet}});
    const QList<TableSheet> sheets = readTableBytes(xlsx, "statement.xlsx");
    const std::optional<BankColumnMap> layout = detectColumns(sheets[0].rows);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->headerRow, 1);
    const StatementParseResult read = parseRows(sheets[0].rows, *layout);
    const QList<BankRow> expected = {
        {QDate(2024, 4, 1), "UPI/98765/KIRANA STORE", "", -120.5, 9879.5},
        {QDate(2024, 4, 2), "UPI/98765/", "", 20000, 29879.5},
    };
    EXPECT_EQ(read.rows, expected);
    expectChained(read.rows);
}

TEST(BankStatementFiles, HandMadePdfStatement)
{
    // A two-page statement, one text object per cell; page 2 repeats no header. The second line's narration
    // wraps inside its cell.
    const QList<Cell> header = {{30, 700, "Date"},        {80, 700, "Narration"}, {260, 700, "Chq/Ref"},
                                {330, 700, "Withdrawal"}, {420, 700, "Deposit"},  {510, 700, "Balance"}};
    const auto txn = [](double y, const char *date, QList<QByteArray> narration, const char *ref, const char *debit,
                        const char *credit, const char *balance) {
        QList<Cell> cells = {{30, y, date}};
        for (qsizetype k = 0; k < narration.size(); ++k)
            cells.append({80, y - 8 * double(k), narration[k]});
        if (*ref)
            cells.append({260, y, ref});
        if (*debit)
            cells.append({372 - 4.2 * double(qstrlen(debit)), y, debit});
        if (*credit)
            cells.append({449 - 4.2 * double(qstrlen(credit)), y, credit});
        cells.append({539 - 4.2 * double(qstrlen(balance)), y, balance});
        return cells;
    };
    QList<Cell> page1 = {
        {30, 740, "ACME TRADERS"}, {80, 720, "Statement of account"}, {30, 712, "Opening Balance 10,000.00"}};
    page1 += header;
    page1 += txn(680, "01/04/2024", {"NEFT-ACME"}, "N0912345", "", "5,000.00", "15,000.00");
    page1 += txn(660, "02/04/2024", {"UPI/4455/", "KIRANA STORE"}, "", "250.00", "", "14,750.00");
    page1 += txn(630, "03/04/2024", {"ATM WDL"}, "", "20,000.00", "", "5,250.00Dr");
    QList<Cell> page2 = txn(760, "04/04/2024", {"SALARY APRIL"}, "", "", "30,000.00", "24,750.00");
    page2 += {{250, 40, "Page 2 of 2"}};
    const QByteArray pdf = statementPdf({page1, page2});

    const auto summary = [](const StatementParseResult &read) {
        QStringList out;
        for (const BankRow &row : read.rows) {
            out.append(QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(row.date.toString(Qt::ISODate), row.narration, row.reference)
                           .arg(row.amount)
                           .arg(row.balance.value_or(0)));
        }
        return out;
    };
    // The positional reading keeps the reference apart and joins the wrapped narration.
    const std::optional<StatementParseResult> positional = parseStatementPositional(extractPdfWordsByPage(pdf));
    ASSERT_TRUE(positional);
    EXPECT_EQ(summary(*positional),
              QStringList({"2024-04-01|NEFT-ACME|N0912345|5000|15000", "2024-04-02|UPI/4455/KIRANA STORE||-250|14750",
                           "2024-04-03|ATM WDL||-20000|-5250", "2024-04-04|SALARY APRIL||30000|24750"}));
    EXPECT_EQ(balanceChainScore(*positional), 3);

    // The line reading of the plain text scores as well but reads the reference as part of the narration: on
    // the tie the positional reading, which carries the reference, is the one kept.
    EXPECT_EQ(summary(*parseStatementText(extractPdfText(pdf))).first(), "2024-04-01|NEFT-ACME N0912345||5000|15000");
    const std::optional<StatementParseResult> chosen = parseStatementPdf(pdf);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(summary(*chosen),
              QStringList({"2024-04-01|NEFT-ACME|N0912345|5000|15000", "2024-04-02|UPI/4455/KIRANA STORE||-250|14750",
                           "2024-04-03|ATM WDL||-20000|-5250", "2024-04-04|SALARY APRIL||30000|24750"}));
    expectChained(chosen->rows);
}

TEST(BankStatementFiles, LineLayoutPdfReadsByLines)
{
    // One text run per printed line, as text-mode report writers make them.
    const QList<Cell> lines = {
        {40, 760, "STATEMENT OF ACCOUNT FOR THE PERIOD 01/04/2024 TO 30/04/2024"},
        {40, 748, "Opening Balance 10,000.00"},
        {40, 736, "1 01/04/2024 01/04/2024 UPI/CR/ACME    5,000.00   15,000.00"},
        {40, 724, "2 02/04/2024 02/04/2024 NEFT/RENT/MAY  12,000.00    3,000.00"},
        {40, 712, "3 03/04/2024 03/04/2024 IMPS/"},
        {40, 700, "SHARMA TRADERS    3,500.00      500.00 Dr"},
        {40, 688, "Closing Balance 500.00 Dr"},
    };
    const QByteArray pdf = statementPdf({lines});
    const std::optional<StatementParseResult> read = parseStatementPdf(pdf);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 3);
    EXPECT_EQ(read->rows[2].narration, QStringLiteral("IMPS/SHARMA TRADERS"));
    EXPECT_EQ(read->rows[2].amount, -3500);
    EXPECT_EQ(read->rows[2].balance, -500);
    EXPECT_EQ(read->rows[0].amount, 5000);
    expectChained(read->rows);
}

TEST(BankStatementFiles, PriceListPdfsFromRealGeneratorsAreNoStatements)
{
    for (const char *name : {"reportlab_uncompressed.pdf", "handwritten_bt_per_cell.pdf"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/import/") + QLatin1StringView(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        ASSERT_FALSE(extractPdfText(pdf).isEmpty());
        EXPECT_FALSE(parseStatementText(extractPdfText(pdf)));
        EXPECT_FALSE(parseStatementText(extractPdfTextByPosition(pdf)));
        EXPECT_FALSE(parseStatementPositional(extractPdfWordsByPage(pdf)));
        EXPECT_FALSE(parseStatementPdf(pdf));
    }
}

// A two-page statement laid out by a common PDF library (make_statement_pdf.py beside the fixture): one text
// object per cell, narrations wrapped inside their cells, the header repeated, no opening balance. Every line
// is read whole: date, narration, reference, signed amount and balance.
TEST(BankStatementFiles, LibraryMadeStatementReadsEveryFieldOfEveryLine)
{
    const auto fixtureText = [](const char *name) {
        QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/import/") + QLatin1StringView(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    const QByteArray pdf = fixtureText("reportlab_statement.pdf");
    const QStringList expected =
        QString::fromUtf8(fixtureText("reportlab_statement.expected")).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 36);

    const std::optional<StatementParseResult> read = parseStatementPdf(pdf);
    ASSERT_TRUE(read);
    QStringList lines;
    for (const BankRow &row : read->rows) {
        lines.append(QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(row.date.toString(Qt::ISODate), row.narration, row.reference)
                         .arg(row.amount, 0, 'f', 2)
                         .arg(row.balance.value_or(0), 0, 'f', 2));
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(read->guessedSigns, 0);
    EXPECT_EQ(balanceChainScore(*read), 35);
    expectChained(read->rows);
}

// ---------------------------------------------------------------------------------------------------------
// Directions, repeated lines and tiny amounts

namespace {

StatementParseResult readCsv(const QByteArray &csv)
{
    const Rows rows = readTableBytes(csv, "statement.csv").first().rows;
    const std::optional<BankColumnMap> layout = detectColumns(rows);
    EXPECT_TRUE(layout);
    return layout ? parseRows(rows, *layout) : StatementParseResult{};
}

QList<double> amountsOf(const StatementParseResult &result)
{
    QList<double> amounts;
    for (const BankRow &row : result.rows)
        amounts.append(row.amount);
    return amounts;
}

} // namespace

// A line's direction: its column or its mark (or its sign in a signed column) decides; without one the move of
// the running balance decides; where nothing tells, the line is guessed and counted: money in where its narration
// begins "BY" (as Indian banks write money in), else money out. A marked line whose balance moves the other way, or
// by another sum than its amount, is read as marked and listed.
TEST(BankRows, DirectionFromMarksColumnsThenTheBalanceMove)
{
    struct Case
    {
        const char *what;
        QByteArray csv;
        QList<double> amounts;
        int guessed;
        QList<int> againstBalance;
    };
    const Case cases[] = {
        {"only credits marked",
         "Date,Description,Amount,Balance\n"
         "01/04/2025,Cash deposit,1000.00 Cr,1000.00 Cr\n"
         "02/04/2025,ATM withdrawal,500.00,500.00 Cr\n"
         "03/04/2025,Salary,700.00 Cr,1200.00 Cr\n"
         "04/04/2025,Rent,300.00,900.00 Cr\n",
         {1000, -500, 700, -300},
         0,
         {}},
        {"only debits marked, the chain started by an opening balance without a date",
         "Date,Description,Amount,Balance\n"
         ",Opening balance,,1000.00\n"
         "02/04/2025,ATM withdrawal,500.00 Dr,500.00\n"
         "03/04/2025,Salary,700.00,1200.00\n"
         "04/04/2025,Rent,300.00 DR,900.00\n",
         {-500, 700, -300},
         0,
         {}},
        {"unmarked with a balance: the first line has nothing before it, a move of another size tells nothing",
         "Date,Narration,Amount,Balance\n"
         "01/04/2025,Deposit,1000.00,1000.00\n"
         "02/04/2025,ATM,500.00,500.00\n"
         "03/04/2025,Salary,700.00,1200.00\n"
         "05/04/2025,Fee,10.00,1100.00\n",
         {-1000, -500, 700, -10},
         2,
         {}},
        {"unmarked with a balance, newest line first",
         "Date,Narration,Amount,Balance\n"
         "04/04/2025,Rent,300.00,900.00\n"
         "03/04/2025,Salary,700.00,1200.00\n"
         "02/04/2025,ATM,500.00,500.00\n"
         "01/04/2025,Opening balance,,1000.00\n",
         {-300, 700, -500},
         0,
         {}},
        {"unmarked without a balance: money out, guessed",
         "Date,Narration,Amount\n"
         "01/04/2025,ATM,500.00\n"
         "02/04/2025,Salary,700.00\n",
         {-500, -700},
         2,
         {}},
        {"a narration that begins BY or TO leads a guess, which stays a guess",
         "Date,Narration,Amount,Balance\n"
         "03/04/2025,TO ATM CASH WDL,300.00,1700.00\n"
         "02/04/2025,BY TRANSFER-NEFT ASHA,800.00,2000.00\n"
         "01/04/2025,BY CASH DEPOSIT,1200.00,1200.00\n",
         {-300, 800, 1200},
         1,
         {}},
        {"without a balance: BY in, TO out, any other out; BYPASS and TOLL are no such word",
         "Date,Narration,Amount\n"
         "01/04/2025,by clearing chq 004512,500.00\n"
         "02/04/2025,To: Rent April,700.00\n"
         "03/04/2025,BYPASS ROAD TOLL,50.00\n"
         "04/04/2025,TOLL PLAZA,20.00\n",
         {500, -700, -50, -20},
         4,
         {}},
        {"a signed column: a figure without a minus is money in",
         "Date,Narration,Amount\n"
         "01/04/2025,ATM,-500.00\n"
         "02/04/2025,Salary,700.00\n",
         {-500, 700},
         0,
         {}},
        {"a minus in a column of Cr marks signs its own line only",
         "Date,Narration,Amount,Balance\n"
         "01/04/2025,ATM,500.00,\n"
         "02/04/2025,Salary,700.00 Cr,\n"
         "03/04/2025,Reversal,-20.00,\n",
         {-500, 700, -20},
         1,
         {}},
        {"marks that go against the balance are kept and listed",
         "Date,Narration,Debit,Credit,Balance\n"
         "01/04/2025,Opening,,1000.00,1000.00\n"
         "02/04/2025,Refund,,200.00,800.00\n"
         "03/04/2025,Fee,50.00,,750.00\n"
         "04/04/2025,Interest,,5.00,755.00\n",
         {1000, 200, -50, 5},
         0,
         {3}},
        {"a line whose balance moves by another sum than its amount (two lines' figures run together) is listed",
         "Date,Narration,Debit,Credit,Balance\n"
         "01/04/2025,Opening,,1000.00,1000.00\n"
         "02/04/2025,Fee,50.00,,950.00\n"
         "03/04/2025,Rent,,500.00,900.00\n"
         "04/04/2025,Interest,,5.00,905.00\n",
         {1000, -50, 500, 5},
         0,
         {4}},
        {"a Cr mark against the balance",
         "Date,Narration,Amount,Balance\n"
         "01/04/2025,Opening,1000.00 Cr,1000.00\n"
         "02/04/2025,Cheque,400.00 Cr,600.00\n"
         "03/04/2025,Cash,100.00 Cr,700.00\n",
         {1000, 400, 100},
         0,
         {3}},
        {"a bare figure in a column whose credits carry Cr is a debit, whatever the balance does",
         "Date,Narration,Amount,Balance\n"
         "01/04/2025,Opening,1000.00 Cr,1000.00\n"
         "02/04/2025,Cash,100.00,1100.00\n",
         {1000, -100},
         0,
         {3}},
        {"a first line before any balance takes its column's convention: debits with a minus, so a credit",
         "Date,Narration,Amount,Balance\n"
         "01/04/2025,Deposit,5000.00,5000.00\n"
         "02/04/2025,ATM,-500.00,4500.00\n"
         "03/04/2025,Fee,(10.00),4490.00\n",
         {5000, -500, -10},
         0,
         {}},
        {"debits in brackets and credits with Cr: a bare figure is told by the balance alone",
         "Date,Narration,Amount,Balance\n"
         "01/04/2025,Deposit,5000.00 Cr,5000.00\n"
         "02/04/2025,ATM,(500.00),4500.00\n"
         "03/04/2025,Interest,10.00,4510.00\n",
         {5000, -500, 10},
         0,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StatementParseResult read = readCsv(c.csv);
        EXPECT_EQ(amountsOf(read), c.amounts);
        EXPECT_EQ(read.guessedSigns, c.guessed);
        EXPECT_EQ(read.againstBalance, c.againstBalance);
    }

    // The line reading of a PDF lists a mark against the balance and reads a line written twice once.
    const std::optional<StatementParseResult> lines = parseStatementText("Opening balance 1,000.00\n"
                                                                         "01/04/2024 REFUND 200.00 Cr 800.00\n"
                                                                         "02/04/2024 FEE 50.00 750.00\n"
                                                                         "02/04/2024 FEE 50.00 750.00\n"
                                                                         "03/04/2024 FEE 50.00 700.00\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(amountsOf(*lines), QList<double>({200, -50, -50}));
    EXPECT_EQ(lines->againstBalance, QList<int>({2}));
    EXPECT_EQ(lines->repeatedLines, 1);
    EXPECT_EQ(lines->guessedSigns, 0);
}

TEST(BankRows, ReadsALineWrittenTwiceOnceAndNoAmountUnderHalfAPaisa)
{
    const StatementParseResult twice = readCsv("Date,Narration,Ref,Debit,Credit,Balance\n"
                                               "01/04/2025,ATM,A1,500.00,,9500.00\n"
                                               "01/04/2025,ATM,A1,500.00,,9500.00\n"   // the same line again
                                               "01/04/2025,ATM,A1,500.00,,9000.00\n"   // a second withdrawal
                                               "01/04/2025,ATM,A2,500.00,,9000.00\n"   // another reference
                                               "01/04/2025,ATM,A1,500.00,,9500.00\n"); // the first, a third time
    EXPECT_EQ(amountsOf(twice), QList<double>({-500, -500, -500}));
    EXPECT_EQ(twice.repeatedLines, 2);
    // A failed payment debited and credited back twice in a day: the balance moves on each line, so no line of it
    // is a repeat, in either order the file lists them.
    const QByteArray failed[] = {"01/04/2025,UPI/612/FAILED,612,2450.00,,7550.00\n",
                                 "01/04/2025,UPI/612/REVERSAL,612,,2450.00,10000.00\n"};
    const QByteArray head = "Date,Narration,Ref,Debit,Credit,Balance\n";
    const StatementParseResult oldestFirst = readCsv(head + failed[0] + failed[1] + failed[0] + failed[1]);
    EXPECT_EQ(amountsOf(oldestFirst), QList<double>({-2450, 2450, -2450, 2450}));
    EXPECT_EQ(oldestFirst.repeatedLines, 0);
    const StatementParseResult newestFirst = readCsv(head + failed[1] + failed[0] + failed[1] + failed[0]);
    EXPECT_EQ(amountsOf(newestFirst), QList<double>({2450, -2450, 2450, -2450}));
    EXPECT_EQ(newestFirst.repeatedLines, 0);
    EXPECT_TRUE(newestFirst.balanceBreaks.isEmpty());
    // Without a balance two equal lines may be two payments: both stay.
    const StatementParseResult noBalance = readCsv("Date,Narration,Amount\n"
                                                   "01/04/2025,ATM,500.00 Dr\n"
                                                   "01/04/2025,ATM,500.00 Dr\n");
    EXPECT_EQ(noBalance.rows.size(), 2);
    EXPECT_EQ(noBalance.repeatedLines, 0);

    const StatementParseResult tiny = readCsv("Date,Narration,Debit,Credit\n"
                                              "01/04/2025,Dust,0.001,\n"        // row 2: no amount
                                              "02/04/2025,Rounding,,0.004999\n" // row 3: no amount
                                              "03/04/2025,Fee,50.00,0.004\n"    // the debit counts
                                              "04/04/2025,Interest,,0.005\n"    // a paisa
                                              "05/04/2025,Charge,1.006,\n");    // kept to the paisa
    EXPECT_EQ(amountsOf(tiny), QList<double>({-50, 0.01, -1.01}));
    EXPECT_EQ(tiny.skipped, QList<int>({2, 3}));
}

// A row of print that goes on with a narration though it starts with a date and holds a figure, as a narrow column
// wraps an interest's or a TDS's narration that names its period and base: no balance where the statement's lines
// have one, no sign or mark, a date that goes back against the lines on either side. Where the lines carry balances
// it joins the narration of the line above; without balances nothing tells it from a line entered late, and it is
// listed as left out; either way it is no payment.
TEST(BankStatementText, ARowOfPrintThatGoesOnWithANarrationIsNoLine)
{
    const std::optional<StatementParseResult> balances =
        parseStatementText("Opening balance 10,000.00\n"
                           "28/06/2026 ATM WDL 500.00 9,500.00\n"
                           "30/06/2026 50100012345678:Int.Pd:01-04-2026 to 3,456.00 12,956.00\n"
                           "29-06-2026 on product 45,67,890.00\n"
                           "01/07/2026 NEFT CR ACME 1,000.00 13,956.00\n");
    ASSERT_TRUE(balances);
    EXPECT_EQ(amountsOf(*balances), QList<double>({-500, 3456, 1000}));
    EXPECT_EQ(balances->rows[1].narration,
              QStringLiteral("50100012345678:Int.Pd:01-04-2026 to 29-06-2026 on product 45,67,890.00"));
    EXPECT_TRUE(balances->skipped.isEmpty());
    EXPECT_TRUE(balances->guessedLines.isEmpty());

    const std::optional<StatementParseResult> none = parseStatementText("28/06/2026 ATM WDL 500.00 Dr\n"
                                                                        "30/06/2026 Int.Pd:01-04-2026 to 3,456.00 Cr\n"
                                                                        "29-06-2026 on product 45,67,890.00\n"
                                                                        "01/07/2026 NEFT ACME 1,000.00 Cr\n");
    ASSERT_TRUE(none);
    EXPECT_EQ(amountsOf(*none), QList<double>({-500, 3456, 1000}));
    EXPECT_EQ(none->skipped, QList<int>({3}));
    ASSERT_EQ(none->rowErrors.size(), 1);
    EXPECT_TRUE(none->rowErrors[0].text.contains(QStringLiteral("45,67,890.00")));

    // A line entered late with its own balance, or in order, stays a line.
    const std::optional<StatementParseResult> late = parseStatementText("30/06/2026 ATM WDL 500.00 9,500.00\n"
                                                                        "29/06/2026 CHQ RETURN 100.00 9,400.00\n"
                                                                        "01/07/2026 FEE 50.00 9,350.00\n");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->rows.size(), 3);
}

// A workbook keeps a large number in its exponent form; it is listed as too large like the same figure as text.
TEST(BankRows, ListsEveryTooLargeAmountWhateverItsCellType)
{
    const QByteArray sheet =
        "<row><c t=\"inlineStr\"><is><t>Date</t></is></c><c t=\"inlineStr\"><is><t>Narration"
        "</t></is></c><c t=\"inlineStr\"><is><t>Amount</t></is></c></row>"
        "<row><c><v>45748</v></c><c t=\"inlineStr\"><is><t>Huge</t></is></c><c><v>1E+20</v></c></row>"
        "<row><c><v>45748</v></c><c t=\"inlineStr\"><is><t>Huge</t></is></c><c t=\"n\"><v>-1e20</v></c></row>"
        "<row><c><v>45749</v></c><c t=\"inlineStr\"><is><t>Small</t></is></c><c><v>1.5E-3</v></c></row>"
        "<row><c><v>45749</v></c><c t=\"inlineStr\"><is><t>Fee</t></is></c><c><v>2.5E+2</v></c></row>"
        "<row><c><v>45750</v></c><c t=\"inlineStr\"><is><t>Text</t></is></c>"
        "<c t=\"inlineStr\"><is><t>1" +
        QByteArray(400, '0') + "</t></is></c></row>";
    const Rows rows = readTableBytes(makeXlsx({{"xl/worksheets/sheet1.xml", sheetXml(sheet)}}), "s.xlsx")[0].rows;
    const StatementParseResult read = parseRows(rows, *detectColumns(rows));
    EXPECT_EQ(amountsOf(read), QList<double>({250})); // a column with a minus signs its figures
    EXPECT_EQ(read.skipped, QList<int>({2, 3, 4, 6}));
    ASSERT_EQ(read.rowErrors.size(), 3);
    EXPECT_EQ(read.rowErrors[0], (StatementRowError{2, amountTooLargeText(QStringLiteral("1E+20"))}));
    EXPECT_EQ(read.rowErrors[1], (StatementRowError{3, amountTooLargeText(QStringLiteral("-1e20"))}));
    EXPECT_EQ(read.rowErrors[2].number, 6);
    EXPECT_TRUE(read.rowErrors[2].text.startsWith(QStringLiteral("Amount too large: 1000")));
}

// A spreadsheet program's "Unicode text" export: tab-separated UTF-16 with its byte-order mark.
TEST(BankStatementFiles, Utf16UnicodeTextStatement)
{
    const QString text = QString::fromUtf16(u"Txn Date\tDescription\tDebit\tCredit\tBalance\r\n"
                                            u"01/04/2025\tUPI/\u0930\u093E\u092E \u0938\u094D\u091F\u094B\u0930\t"
                                            u"\u20B9250.00\t\t9,750.00\r\n"
                                            u"02/04/2025\tNEFT ACME\t\t1,000.00\t10,750.00\r\n");
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    const Rows rows = readTableBytes(bytes, "Statement.txt")[0].rows;
    const std::optional<BankColumnMap> layout = detectColumns(rows);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->headerRow, 0);
    const StatementParseResult read = parseRows(rows, *layout);
    const QList<BankRow> expected = {
        {QDate(2025, 4, 1), QString::fromUtf16(u"UPI/\u0930\u093E\u092E \u0938\u094D\u091F\u094B\u0930"), "", -250,
         9750},
        {QDate(2025, 4, 2), "NEFT ACME", "", 1000, 10750},
    };
    EXPECT_EQ(read.rows, expected);
}

// ---------------------------------------------------------------------------------------------------------
// Limits

namespace {

// One statement of two lines, its first line's withdrawal written as given, read the way each kind of file is.
struct ReadingRoad
{
    const char *name;
    bool readsPlainDigits; // the PDF readings take figures only with a decimal point
    std::function<StatementParseResult(const QByteArray &withdrawal)> read;
};

QList<ReadingRoad> readingRoads()
{
    const auto table = [](const QList<TableSheet> &sheets) {
        const Rows rows = sheets.first().rows;
        const std::optional<BankColumnMap> layout = detectColumns(rows);
        return layout ? parseRows(rows, *layout) : StatementParseResult{};
    };
    const auto pdf = [](const QByteArray &withdrawal) {
        const QList<Cell> header = {{30, 700, "Date"},        {80, 700, "Narration"}, {260, 700, "Chq/Ref"},
                                    {330, 700, "Withdrawal"}, {420, 700, "Deposit"},  {510, 700, "Balance"}};
        QList<Cell> page = header;
        page += {{30, 680, "01/04/2024"}, {80, 680, "RENT"}, {372 - 4.2 * double(withdrawal.size()), 680, withdrawal}};
        page += {{30, 660, "02/04/2024"}, {80, 660, "FEE"}, {372 - 4.2 * 5, 660, "10.00"}};
        return statementPdf({page});
    };
    return {
        {"CSV", true,
         [table](const QByteArray &w) {
             const QByteArray csv =
                 "Date,Narration,Withdrawal,Deposit\n01/04/2024,RENT,\"" + w + "\",\n02/04/2024,FEE,10.00,\n";
             return table(readTableBytes(csv, "statement.csv"));
         }},
        {"XLSX", true,
         [table](const QByteArray &w) {
             const auto cell = [](const QByteArray &text) {
                 return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
             };
             const QByteArray sheet = "<row>" + cell("Date") + cell("Narration") + cell("Withdrawal") +
                                      cell("Deposit") + "</row><row>" + cell("01/04/2024") + cell("RENT") + cell(w) +
                                      "</row><row>" + cell("02/04/2024") + cell("FEE") + cell("10.00") + "</row>";
             const QByteArray workbook = makeXlsx({{"xl/worksheets/sheet1.xml", sheetXml(sheet)}});
             return table(readTableBytes(workbook, "statement.xlsx"));
         }},
        {"PDF by lines", false,
         [pdf](const QByteArray &w) {
             return parseStatementText(extractPdfText(pdf(w))).value_or(StatementParseResult{});
         }},
        {"PDF by positions", false,
         [pdf](const QByteArray &w) {
             return parseStatementPositional(extractPdfWordsByPage(pdf(w))).value_or(StatementParseResult{});
         }},
    };
}

} // namespace

TEST(BankStatementLimits, RefusesAnAmountPastTheLimitInEveryReading)
{
    struct Case
    {
        const char *what;
        QByteArray withdrawal;
        bool read;
        bool plainDigits = false;
    };
    const Case cases[] = {
        {"at the limit", "10,00,00,00,000.00", true},
        {"a paisa past it", "10,00,00,00,000.01", false},
        {"far past it", "99,99,99,99,99,99,99,99,999.00", false},
        {"twenty nines, as a bank line once read", "99999999999999999999", false, true},
    };
    for (const ReadingRoad &road : readingRoads()) {
        for (const Case &c : cases) {
            if (c.plainDigits && !road.readsPlainDigits)
                continue;
            SCOPED_TRACE(std::string(road.name) + ": " + c.what);
            const StatementParseResult result = road.read(c.withdrawal);
            ASSERT_FALSE(result.rows.isEmpty());
            EXPECT_EQ(result.rows.last().amount, -10);
            if (c.read) {
                ASSERT_EQ(result.rows.size(), 2);
                EXPECT_EQ(result.rows.first().amount, -kMaxAmount);
                EXPECT_TRUE(result.rowErrors.isEmpty());
                continue;
            }
            EXPECT_EQ(result.rows.size(), 1);
            ASSERT_EQ(result.rowErrors.size(), 1);
            EXPECT_EQ(result.rowErrors[0].text, amountTooLargeText(c.withdrawal));
            // Every reading names the row or line and lists it among those left out.
            EXPECT_GT(result.rowErrors[0].number, 0);
            EXPECT_TRUE(result.skipped.contains(result.rowErrors[0].number));
        }
    }
}

TEST(BankStatementLimits, CutsNarrationsAndReferencesAndDropsABalancePastTheLimit)
{
    const QString ellipsis(QChar(0x2026));
    struct Case
    {
        const char *what;
        QString narration;
        QString reference;
        QString balance;
        QString expectedNarration;
        QString expectedReference;
        std::optional<double> expectedBalance;
    };
    const QString atCap(kMaxImportedNarration, u'n');
    const Case cases[] = {
        {"at the lengths", atCap, QString(kMaxImportedReference, u'r'), "5,000.00", atCap,
         QString(kMaxImportedReference, u'r'), 5000},
        {"one past", atCap + "x", QString(kMaxImportedReference + 1, u'r'), "10,00,00,00,000.00",
         QString(kMaxImportedNarration - 1, u'n') + ellipsis, QString(kMaxImportedReference - 1, u'r') + ellipsis,
         kMaxAmount},
        {"far past, and a balance past the limit", QString(50000, u'n'), QString(50000, u'r'), "10,00,00,00,000.01",
         QString(kMaxImportedNarration - 1, u'n') + ellipsis, QString(kMaxImportedReference - 1, u'r') + ellipsis,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Rows rows = {{"Date", "Narration", "Chq/Ref No", "Amount", "Balance"},
                           {"01/04/2024", c.narration, c.reference, "-250.00", c.balance}};
        const StatementParseResult result = parseRows(rows, *detectColumns(rows));
        ASSERT_EQ(result.rows.size(), 1);
        EXPECT_EQ(result.rows[0].narration, c.expectedNarration);
        EXPECT_EQ(result.rows[0].reference, c.expectedReference);
        EXPECT_EQ(result.rows[0].balance, c.expectedBalance);
    }

    // The PDF readings cut the same way.
    const QString words = QStringLiteral("word ").repeated(300).trimmed();
    const std::optional<StatementParseResult> lines =
        parseStatementText(QStringLiteral("01/04/2024 ") + words + QStringLiteral(" 250.00 5,000.00"));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->rows.size(), 1);
    EXPECT_EQ(lines->rows[0].narration, words.left(kMaxImportedNarration - 1) + ellipsis);
}

} // namespace bank_statement_parser_test

namespace bank_statement_parser_test {

// ---------------------------------------------------------------------------------------------------------
// The one direction rule in every reading: file order, summary rows, breaks

namespace {

QList<double> amountsIn(const StatementParseResult &result)
{
    QList<double> amounts;
    for (const BankRow &row : result.rows)
        amounts.append(row.amount);
    return amounts;
}

StatementParseResult readCsvText(const QByteArray &csv)
{
    const Rows rows = readTableBytes(csv, "statement.csv").first().rows;
    const std::optional<BankColumnMap> layout = detectColumns(rows);
    return layout ? parseRows(rows, *layout) : StatementParseResult{};
}

} // namespace

TEST(StatementLines, NamesOpeningClosingAndTotalRows)
{
    struct Case
    {
        const char *label;
        stmt::Summary summary;
    };
    const Case cases[] = {
        {"OPENING BALANCE", stmt::Summary::opening},
        {"Opening Balance as on 01/04/2024", stmt::Summary::opening},
        {"Balance B/F", stmt::Summary::opening},
        {"B/F", stmt::Summary::opening},
        {"Brought Forward", stmt::Summary::opening},
        {"CLOSING BALANCE", stmt::Summary::closing},
        {"Balance C/F", stmt::Summary::closing},
        {"Carried forward", stmt::Summary::closing},
        {"TOTAL", stmt::Summary::total},
        {"Grand Total", stmt::Summary::total},
        {"Page total:", stmt::Summary::total},
        {"Total Debits", stmt::Summary::total},
        {"Transaction Total (Dr/Cr)", stmt::Summary::total},
        {"TOTAL ENERGIES FUEL STATION", stmt::Summary::none},
        {"NEFT CR-BALANCE TRADERS", stmt::Summary::none},
        {"UPI/OPENING BALANCE REFUND", stmt::Summary::none},
        {"", stmt::Summary::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stmt::summaryOf(QString::fromUtf8(c.label)), c.summary) << c.label;
}

// Whichever way a file runs, its balance chain decides the order, the direction of each unmarked line, and where
// lines are missing; an opening row starts the chain and no summary row is a line, dated or not.
TEST(StatementLines, TheBalanceChainDecidesOrderDirectionAndBreaks)
{
    struct Case
    {
        const char *what;
        QByteArray csv;
        QList<double> amounts;
        bool newestFirst;
        QList<int> guessed;
        QList<std::pair<int, int>> breaks;
    };
    const Case cases[] = {
        {"one day newest first: equal dates cannot tell the order",
         "Date,Narration,Amount,Balance\n"
         "12/04/2024,ATM WDL,500.00,500.00\n"
         "12/04/2024,ATM WDL,500.00,1000.00\n"
         "12/04/2024,SALARY,1500.00,1500.00\n",
         {-500, -500, -1500},
         true,
         {4},
         {}}, // the oldest line has no balance before it: guessed
        {"newest first with the opening balance at the foot",
         "Date,Narration,Amount,Balance\n"
         "03/04/2024,RENT,300.00,1200.00\n"
         "02/04/2024,SALARY,500.00,1500.00\n"
         ",Opening balance,,1000.00\n",
         {-300, 500},
         true,
         {},
         {}},
        {"dated opening, total and closing rows",
         "Date,Narration,Debit,Credit,Balance\n"
         "01/04/2024,OPENING BALANCE,,,6000.00\n"
         "02/04/2024,RENT,1000.00,,5000.00\n"
         "03/04/2024,SALARY,,2000.00,7000.00\n"
         ",TOTAL,1000.00,2000.00,\n"
         "03/04/2024,CLOSING BALANCE,,,7000.00\n",
         {-1000, 2000},
         false,
         {},
         {}},
        {"a gap in the balance, oldest first",
         "Date,Narration,Debit,Credit,Balance\n"
         "01/04/2024,SALARY,,5000.00,5000.00\n"
         "02/04/2024,RENT,1000.00,,4000.00\n"
         "05/04/2024,TEA,20.00,,3480.00\n",
         {5000, -1000, -20},
         false,
         {},
         {{3, 4}}},
        {"a gap in the balance, newest first",
         "Date,Narration,Debit,Credit,Balance\n"
         "05/04/2024,TEA,20.00,,3480.00\n"
         "02/04/2024,RENT,1000.00,,4000.00\n"
         "01/04/2024,SALARY,,5000.00,5000.00\n",
         {-20, -1000, 5000},
         true,
         {},
         {{2, 3}}},
        {"a closing balance that does not follow",
         "Date,Narration,Debit,Credit,Balance\n"
         "01/04/2024,OPENING BALANCE,,,100.00\n"
         "02/04/2024,RENT,10.00,,90.00\n"
         "30/04/2024,CLOSING BALANCE,,,50.00\n",
         {-10},
         false,
         {},
         {{3, 4}}},
        {"balance printed once a day: the day's lines make the move together",
         "Date,Narration,Debit,Credit,Balance\n"
         "01/04/2024,SALARY,,5000.00,5000.00\n"
         "02/04/2024,RENT,1000.00,,\n"
         "02/04/2024,TEA,20.00,,3980.00\n",
         {5000, -1000, -20},
         false,
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StatementParseResult read = readCsvText(c.csv);
        EXPECT_EQ(amountsIn(read), c.amounts);
        EXPECT_EQ(read.newestFirst, c.newestFirst);
        EXPECT_EQ(read.guessedLines, c.guessed);
        EXPECT_EQ(read.guessedSigns, c.guessed.size());
        EXPECT_TRUE(read.skipped.isEmpty());
        QList<std::pair<int, int>> breaks;
        for (const BalanceBreak &b : read.balanceBreaks)
            breaks.append({b.above.number, b.below.number});
        EXPECT_EQ(breaks, c.breaks);
    }

    // The line reading of a PDF's text settles by the same rule: newest first, unsigned amounts with a balance.
    const std::optional<StatementParseResult> text = parseStatementText("03/04/2024 RENT 300.00 1,200.00\n"
                                                                        "02/04/2024 SALARY 500.00 1,500.00\n"
                                                                        "01/04/2024 ATM 200.00 1,000.00\n");
    ASSERT_TRUE(text);
    EXPECT_EQ(amountsIn(*text), QList<double>({-300, 500, -200}));
    EXPECT_TRUE(text->newestFirst);
    EXPECT_EQ(text->guessedLines, QList<int>({3})); // the oldest line: nothing before it
    EXPECT_EQ(text->lineNumbers, QList<int>({1, 2, 3}));
    EXPECT_EQ(balanceChainScore(*text), 2);

    // Each cell on a line of its own, as a PDF's plain text gives a table: a dated opening balance is no line and
    // no line left out; it starts the chain.
    const std::optional<StatementParseResult> cells = parseStatementText("01/04/2024\nOPENING BALANCE\n6,000.00\n"
                                                                         "02/04/2024\nRENT\n1,000.00\n5,000.00\n");
    ASSERT_TRUE(cells);
    EXPECT_EQ(amountsIn(*cells), QList<double>({-1000}));
    EXPECT_TRUE(cells->skipped.isEmpty());
    EXPECT_EQ(cells->guessedSigns, 0);
}

// Dates with the month in letters, as office programs and banks print them: at the start of a text line, and
// among a page's words as one word or three.
TEST(BankStatementText, DatesWithTheMonthInLetters)
{
    for (const char *date : {"31 May 2024", "31-May-2024", "31 May 24", "31-May-24"}) {
        SCOPED_TRACE(date);
        const auto read = parseStatementText(QString::fromUtf8(date) + " NEFT CR-ACME 1,000.00 Cr 6,000.00");
        ASSERT_TRUE(read);
        ASSERT_EQ(read->rows.size(), 1);
        EXPECT_EQ(read->rows[0].date, QDate(2024, 5, 31));
        EXPECT_EQ(read->rows[0].narration, QStringLiteral("NEFT CR-ACME"));
        EXPECT_EQ(read->rows[0].amount, 1000);
    }

    QList<PositionedWord> page = headerWords();
    page += {word("31", 30, 680),   word("May", 40.8, 680),     word("2024", 55.8, 680),
             word("RENT", 80, 680), figure("500.00", 372, 680), figure("9,500.00", 539, 680)};
    page += {word("01-Jun-2024", 30, 665), word("SALARY", 80, 665), figure("2,000.00", 449, 665),
             figure("11,500.00", 539, 665)};
    const auto positioned = parseStatementPositional({page});
    ASSERT_TRUE(positioned);
    ASSERT_EQ(positioned->rows.size(), 2);
    EXPECT_EQ(positioned->rows[0].date, QDate(2024, 5, 31));
    EXPECT_EQ(positioned->rows[0].narration, QStringLiteral("RENT"));
    EXPECT_EQ(positioned->rows[1].date, QDate(2024, 6, 1));
    EXPECT_EQ(amountsIn(*positioned), QList<double>({-500, 2000}));
}

// A positioned statement with Debit and Credit columns and no balance column reads every line in its column's
// direction; its dated opening row starts no line, nor does its total row take a line's empty slot.
TEST(BankStatementPositional, DebitAndCreditColumnsWithoutABalance)
{
    const QList<PositionedWord> header = {word("Date", 30, 700), word("Description", 80, 700), word("Debit", 350, 700),
                                          word("Credit", 430, 700)};
    QList<PositionedWord> page = header;
    page += {word("01/04/2024", 30, 680), word("RENT", 80, 680), figure("1,000.00", 371, 680)};
    page += {word("02/04/2024", 30, 665), word("SALARY", 80, 665), figure("2,000.00", 455, 665)};
    page += {word("TOTAL", 80, 652), figure("1,000.00", 371, 652), figure("2,000.00", 455, 652)};
    const std::optional<StatementParseResult> read = parseStatementPositional({page});
    ASSERT_TRUE(read);
    EXPECT_EQ(amountsIn(*read), QList<double>({-1000, 2000}));
    EXPECT_EQ(read->guessedSigns, 0);
    EXPECT_FALSE(read->rows[0].balance);

    // With a balance column, a dated opening row lends its balance and is no line.
    QList<PositionedWord> withBalance = headerWords();
    withBalance += txnWords("01/04/2024", {"OPENING", "BALANCE"}, 690, "", "", "6,000.00");
    withBalance += txnWords("01/04/2024", {"ATM"}, 680, "500.00", "", "5,500.00");
    withBalance += txnWords("03/04/2024", {"FEE"}, 670, "10.00", "", "5,000.00");
    const std::optional<StatementParseResult> opened = parseStatementPositional({withBalance});
    ASSERT_TRUE(opened);
    EXPECT_EQ(amountsIn(*opened), QList<double>({-500, -10}));
    ASSERT_EQ(opened->balanceBreaks.size(), 1); // 5,500 less 10 is not 5,000
    EXPECT_EQ(opened->balanceBreaks[0].below.date, QDate(2024, 4, 3));
}

// A heading that also names columns the lines do not need, as an office suite prints a bank's sheet: a transaction
// number before the date ("Txn No.", "S70000138"), "Branch Name", "Cheque No.", "Dr Amount" / "Cr Amount", the
// balance with "Cr." after it and a value date last. The title above and the notice below are no lines.
TEST(BankStatementPositional, HeadingWithATransactionNumberAndABranchColumn)
{
    QList<PositionedWord> page = {word("Example", 30, 760), word("Bank", 66, 760), word("Ltd.", 88, 760),
                                  word("Account", 30, 748), word("Holder:", 66, 748), word("MAHALAXMI", 100, 748)};
    const double y = 720;
    page += {word("Txn", 30, y),    word("No.", 46, y),      word("Txn", 90, y),     word("Date", 106, y),
             word("Description", 150, y), word("Branch", 300, y), word("Name", 330, y), word("Cheque", 370, y),
             word("No.", 399, y),   word("Dr", 430, y),      word("Amount", 441, y), word("Cr", 500, y),
             word("Amount", 511, y), word("Balance", 580, y), word("Value", 640, y), word("Date", 664, y)};
    const auto line = [&](double at, const char *number, const char *date, const QStringList &narration,
                          const char *debit, const char *credit, const char *balance) {
        page += {word(number, 30, at), word(date, 90, at), word("MUMBAI", 300, at), word("-", 331, at),
                 word("FORT", 337, at), word("498348", 370, at), word(date, 640, at)};
        double x = 150;
        for (const QString &w : narration) {
            page.append(word(w, x, at));
            x += 4.2 * double(w.size() + 1);
        }
        if (*debit)
            page.append(figure(debit, 466, at));
        if (*credit)
            page.append(figure(credit, 536, at));
        page += {figure(balance, 609, at), word("Cr.", 612, at)};
    };
    line(705, "S70000138", "01/10/2026", {"CHQ", "DEP", "100200"}, "", "8,799.65", "1,21,949.65");
    line(690, "S70000156", "02/10/2026", {"IMPS/P2A/400083068339/ACME"}, "9,388.63", "", "1,12,561.02");
    page += {word("This", 30, 660), word("is", 50, 660), word("a", 60, 660), word("computer", 68, 660),
             word("generated", 106, 660), word("statement.", 146, 660)};
    const std::optional<StatementParseResult> read = parseStatementPositional({page});
    ASSERT_TRUE(read);
    EXPECT_EQ(amountsIn(*read), QList<double>({8799.65, -9388.63}));
    ASSERT_EQ(read->rows.size(), 2);
    EXPECT_EQ(read->rows[0].narration, QStringLiteral("CHQ DEP 100200"));
    EXPECT_EQ(read->rows[0].balance, 121949.65);
    EXPECT_EQ(read->rows[1].date, QDate(2026, 10, 2));
    EXPECT_TRUE(read->guessedLines.isEmpty());
}

// Figures with a currency mark stuck to them stand in their columns as figures; a Dr/Cr column beside the balance
// signs the balance, so an overdrawn account's balances chain line by line.
TEST(BankStatementPositional, MarkedFiguresAndTheBalancesOwnDrCrColumn)
{
    QList<PositionedWord> page = {word("Date", 30, 700),  word("Particulars", 80, 700), word("Debit", 350, 700),
                                  word("Credit", 430, 700), word("Balance", 500, 700), word("Dr/Cr", 540, 700)};
    page += {word("01/04/2024", 30, 680), word("RENT", 80, 680), figure("\u20B91,000.00", 371, 680),
             figure("\u20B9500.00", 533, 680), word("Cr", 545, 680)};
    page += {word("02/04/2024", 30, 665), word("SUPPLIER", 80, 665), figure("Rs.2,000.00", 371, 665),
             figure("Rs.1,500.00", 533, 665), word("Dr", 545, 665)};
    page += {word("03/04/2024", 30, 650), word("SALES", 80, 650), figure("INR700.00", 455, 650),
             figure("INR800.00", 533, 650), word("Dr", 545, 650)};
    const std::optional<StatementParseResult> read = parseStatementPositional({page});
    ASSERT_TRUE(read);
    EXPECT_EQ(amountsIn(*read), QList<double>({-1000, -2000, 700}));
    ASSERT_EQ(read->rows.size(), 3);
    EXPECT_EQ(read->rows[0].balance, 500);
    EXPECT_EQ(read->rows[1].balance, -1500);
    EXPECT_EQ(read->rows[2].balance, -800);
    EXPECT_EQ(read->rows[1].narration, QStringLiteral("SUPPLIER"));
    EXPECT_TRUE(read->againstBalance.isEmpty());
    EXPECT_TRUE(read->balanceBreaks.isEmpty());
}

// An overdrawn cash-credit account: a Dr/Cr column beside the amount and another beside the balance, the balance's
// heading on two rows of print set a line of large type apart ("Closing" over "Balance"), and a summary under the
// lines (Opening Balance / Dr Count / Cr Count / Debits / Credits / Closing Bal) whose figures stand under the
// table's columns. Each mark signs its own figure, so no line goes against its balance; the summary's figures sum
// up the lines and are no line, nor anything unread; figures under such a heading that sum up nothing are listed.
TEST(BankStatementPositional, TwoDrCrColumnsAndASummaryUnderTheLines)
{
    const auto large = [](PositionedWord w) {
        w.em = 12.3f;
        return w;
    };
    QList<PositionedWord> page = {large(word("Date", 30, 700)),       large(word("Particulars", 80, 700)),
                                  large(word("Amount", 330, 700)),    large(word("Dr/Cr", 362, 700)),
                                  large(word("Closing", 420, 700)),   large(word("Dr/Cr", 458, 700)),
                                  large(word("Balance", 420, 687.25))};
    const auto line = [&](const char *date, const char *what, const char *amount, const char *mark, const char *balance,
                          double y) {
        page += {word(date, 30, y),  word(what, 80, y),       figure(amount, 355, y),
                 word(mark, 364, y), figure(balance, 449, y), word("Dr", 460, y)};
    };
    line("01/04/2024", "CASH", "2,000.00", "Cr", "8,000.00", 670);
    line("02/04/2024", "CHEQUE", "500.00", "Dr", "8,500.00", 655);
    line("03/04/2024", "INTEREST", "100.00", "Dr", "8,600.00", 640);
    const QList<PositionedWord> summaryHeading = {
        word("Opening", 30, 610),  word("Balance", 62, 610), word("Dr", 140, 610),     word("Count", 150, 610),
        word("Cr", 190, 610),      word("Count", 200, 610),  word("Debits", 330, 610), word("Credits", 420, 610),
        word("Closing", 470, 610), word("Bal", 502, 610)};
    for (const bool sums : {true, false}) {
        SCOPED_TRACE(sums);
        QList<PositionedWord> withSummary = page + summaryHeading;
        withSummary += {figure(sums ? "10,000.00" : "12,000.00", 70, 598),
                        word("2", 150, 598),
                        word("0", 200, 598),
                        figure(sums ? "600.00" : "900.00", 355, 598),
                        figure(sums ? "2,000.00" : "3,000.00", 449, 598),
                        figure(sums ? "8,600.00" : "7,600.00", 520, 598)};
        const std::optional<StatementParseResult> read = parseStatementPositional({withSummary});
        ASSERT_TRUE(read);
        EXPECT_EQ(amountsIn(*read), QList<double>({2000, -500, -100}));
        ASSERT_EQ(read->rows.size(), 3);
        EXPECT_EQ(read->rows[2].balance, -8600);
        EXPECT_TRUE(read->againstBalance.isEmpty());
        EXPECT_TRUE(read->balanceBreaks.isEmpty());
        EXPECT_EQ(read->skipped.size(), sums ? 0 : 1);
    }
}

// A sheet printed by a spreadsheet program: each heading cut at its cell's edge where the next begins ("Transaction
// Da" against "Narration", "Withdrawal Amo" against "Deposit Amount"), the lines numbered in an "S No." column
// standing less than a space before the dates, the empty side of the money written 0.00 or "-". Whether the cut
// words come apart (the next heading printed over the cut one's end) or run together into one word, the columns
// are found, and every line is read with its direction from its column.
TEST(BankStatementPositional, SheetPrintedWithItsHeadingsCutAtTheCellsEdges)
{
    const QList<PositionedWord> apart = {
        word("S", 20, 700),        word("No.", 26.4, 700),     word("Transaction", 44, 700),
        word("Da", 92.4, 700),     word("Narration", 98, 700), word("Withdrawal", 250, 700),
        word("Amo", 294.2, 700),   word("Deposit", 305, 700),  word("Amount", 336.6, 700),
        word("Balance", 360, 700), word("(INR)", 391.6, 700)};
    // The same heading with each cut word and the next heading's first word made one word.
    QList<PositionedWord> together;
    for (const PositionedWord &w : apart) {
        if (!together.isEmpty() && w.left < together.last().right) {
            together.last() = word(together.last().text + w.text, together.last().left, w.y);
            together.last().right = w.right;
        } else
            together.append(w);
    }
    ASSERT_EQ(together.size(), apart.size() - 3); // "DaNarration", "AmoDeposit", "AmountBalance"
    const auto line = [](int number, const QString &date, const QStringList &narration, const QString &out,
                         const QString &in, const QString &balance, double y) {
        QList<PositionedWord> words{figure(QString::number(number), 42, y), word(date, 44, y)};
        double x = 98;
        for (const QString &w : narration) {
            words.append(word(w, x, y));
            x += 4.2 * double(w.size() + 1);
        }
        words += {figure(out, 303, y), figure(in, 357, y), figure(balance, 412, y)};
        return words;
    };
    for (const QList<PositionedWord> &heading : {apart, together}) {
        SCOPED_TRACE(heading.size());
        QList<PositionedWord> page = heading;
        page += line(1, "04/08/2026", {"ACH", "EMI"}, "1,831.34", "0.00", "8,168.66", 688);
        page += line(2, "05/08/2026", {"CHQ", "DEP"}, "0.00", "1,514.35", "9,683.01", 676);
        page += line(3, "06/08/2026", {"SMS", "CHARGES"}, "17.70", "-", "9,665.31", 664);
        page += line(4, "07/08/2026", {"NEFT", "IN"}, "-", "335.00", "10,000.31", 652);
        const std::optional<StatementParseResult> read = parseStatementPositional({page});
        ASSERT_TRUE(read);
        const QList<BankRow> expected = {
            {QDate(2026, 8, 4), "ACH EMI", "", -1831.34, 8168.66},
            {QDate(2026, 8, 5), "CHQ DEP", "", 1514.35, 9683.01},
            {QDate(2026, 8, 6), "SMS CHARGES", "", -17.70, 9665.31},
            {QDate(2026, 8, 7), "NEFT IN", "", 335.00, 10000.31},
        };
        EXPECT_EQ(read->rows, expected);
        EXPECT_TRUE(read->skipped.isEmpty());
        EXPECT_TRUE(read->guessedLines.isEmpty());
        EXPECT_TRUE(read->balanceBreaks.isEmpty());
    }
}

// The same sheet read as lines of text: the figure of the side that is 0.00 or "-" is no amount; the other is,
// its direction given by the balance's move of its size, and where there is none to see (no balance before the
// first line) guessed and listed.
TEST(BankStatementText, TwoMoneyColumnsWithTheEmptySideWrittenNoughtOrDash)
{
    const QString lines = QStringLiteral("1 04/08/2026 04/08/2026 - ACH EMI 1,831.34 0.00 8,168.66\n"
                                         "2 05/08/2026 05/08/2026 - CHQ DEP 0.00 1,514.35 9,683.01\n"
                                         "3 06/08/2026 06/08/2026 - SMS CHARGES 17.70 - 9,665.31\n"
                                         "4 07/08/2026 07/08/2026 - NEFT IN - 335.00 10,000.31\n");
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened);
        const std::optional<StatementParseResult> read =
            parseStatementText((opened ? QStringLiteral("Opening Balance 10,000.00\n") : QString()) + lines);
        ASSERT_TRUE(read);
        EXPECT_EQ(amountsIn(*read), QList<double>({-1831.34, 1514.35, -17.70, 335.00}));
        QStringList narrations;
        for (const BankRow &row : read->rows)
            narrations << row.narration;
        EXPECT_EQ(narrations, QStringList({"ACH EMI", "CHQ DEP", "SMS CHARGES", "NEFT IN"}));
        EXPECT_TRUE(read->skipped.isEmpty());
        EXPECT_TRUE(read->balanceBreaks.isEmpty());
        EXPECT_EQ(read->guessedLines, opened ? QList<int>{} : QList<int>{1});
    }
}

// ---------------------------------------------------------------------------------------------------------
// Tables printed from web pages and office documents

namespace {

// A narration wrapped as a table cell wraps it: greedily, at most `width` characters a row of print.
QStringList wrapWords(const QString &text, qsizetype width)
{
    QStringList rows;
    for (const QString &w : text.split(u' ')) {
        if (!rows.isEmpty() && rows.last().size() + 1 + w.size() <= width)
            rows.last() += u' ' + w;
        else
            rows.append(w);
    }
    return rows;
}

enum class CellAlign
{
    top,
    middle,
    bottom,
};

// One statement line as a table row: its date and narration, each over one or more rows of print, the reference,
// withdrawal, deposit and balance on one.
struct PrintedLine
{
    QStringList date;
    QString narration;
    QString reference;
    QString debit;
    QString credit;
    QString balance;
};

// Lays the lines out under headerWords(): rows of print `pitch` apart, each cell's text set at the top, middle or
// foot of its row, `padding` between rows, narrations wrapped at 34 characters. Returns the words of each page,
// `perPage` lines a page, each page with its heading.
QList<QList<PositionedWord>> tablePages(const QList<PrintedLine> &lines, CellAlign align, double pitch, double padding,
                                        qsizetype perPage = 100)
{
    QList<QList<PositionedWord>> pages;
    double top = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % perPage == 0) {
            pages.append(headerWords(700));
            top = 700 - 16;
        }
        const PrintedLine &line = lines[i];
        const QStringList narration = wrapWords(line.narration, 34);
        const qsizetype rows = std::max<qsizetype>(line.date.size(), narration.size());
        const auto yOf = [&](qsizetype n, qsizetype k) { // row of print k of a cell of n rows
            const double offset = align == CellAlign::top      ? 0
                                  : align == CellAlign::bottom ? double(rows - n)
                                                               : double(rows - n) / 2;
            return top - (offset + double(k)) * pitch;
        };
        QList<PositionedWord> &page = pages.last();
        for (qsizetype k = 0; k < line.date.size(); ++k)
            page.append(word(line.date[k], 30, yOf(line.date.size(), k)));
        for (qsizetype k = 0; k < narration.size(); ++k) {
            double x = 80;
            for (const QString &w : narration[k].split(u' ')) {
                page.append(word(w, x, yOf(narration.size(), k)));
                x += 4.2 * double(w.size() + 1);
            }
        }
        const double figures = yOf(1, 0);
        if (!line.reference.isEmpty())
            page.append(word(line.reference, 260, figures));
        if (!line.debit.isEmpty())
            page.append(figure(line.debit, 372, figures));
        if (!line.credit.isEmpty())
            page.append(figure(line.credit, 449, figures));
        if (!line.balance.isEmpty())
            page.append(figure(line.balance, 539, figures));
        top -= double(rows) * pitch + padding;
    }
    return pages;
}

// The narrations read, one a line, as text that prints plainly when a comparison fails.
std::string narrationsIn(const StatementParseResult &result)
{
    QStringList narrations;
    for (const BankRow &row : result.rows)
        narrations.append(row.narration);
    return narrations.join(u'\n').toStdString();
}

const QList<PrintedLine> kWrappedLines = {
    {{"01/04/2024"}, "NEFT CR-SHARMA TRADERS PAYMENT AGAINST INVOICE 4400", "N412", "", "5,000.00", "15,000.00"},
    {{"02/04/2024"}, "ATM WDL MG ROAD", "", "500.00", "", "14,500.00"},
    {{"03/04/2024"},
     "UPI/412345678901/GUPTA AND SONS/BILL PAYMENT FOR MAY RENT OF THE GODOWN AT KOTHRUD",
     "",
     "1,200.00",
     "",
     "13,300.00"},
    {{"03/04/2024"}, "CASH DEPOSIT", "", "", "700.00", "14,000.00"},
    {{"05/04/2024"}, "IMPS/P2A/400056381163/SRI BALAJI AGENCIES SETTLEMENT", "R77", "2,000.00", "", "12,000.00"},
};
const std::string kWrappedNarrations = "NEFT CR-SHARMA TRADERS PAYMENT AGAINST INVOICE 4400\n"
                                       "ATM WDL MG ROAD\n"
                                       "UPI/412345678901/GUPTA AND SONS/BILL PAYMENT FOR MAY RENT OF THE GODOWN AT "
                                       "KOTHRUD\n"
                                       "CASH DEPOSIT\n"
                                       "IMPS/P2A/400056381163/SRI BALAJI AGENCIES SETTLEMENT";

} // namespace

// A sheet printed with its rows one line high: a wrapped narration runs up over the row above, its upper row of print
// standing a little below that row's baseline (the first one's below the heading's). The heading is still found,
// each line's direction comes from its Dr or Cr column (the first line's too, with no balance before it), and each
// narration's rows of print are its own line's.
TEST(BankStatementPositional, NarrationsRunningUpOverTheRowAboveStayWithTheirLine)
{
    const QList<PositionedWord> page = {
        word("Date", 30, 700),
        word("Particulars", 80, 700),
        word("Dr", 300, 700),
        word("Cr", 380, 700),
        word("Balance", 460, 700),
        word("BY", 80, 698.3),
        word("TRANSFER-NEFT", 93, 698.3),
        word("01/04/2024", 30, 688),
        word("ASHA", 80, 688),
        word("TRADERS", 102, 688),
        figure("5,20,247.45", 440, 688),
        figure("5,38,247.45", 520, 688),
        word("UPI/4455/KIRANA", 80, 686.3),
        word("02/04/2024", 30, 676),
        word("STORE", 80, 676),
        word("BILL", 107, 676),
        figure("3,390.00", 360, 676),
        figure("5,34,857.45", 520, 676),
        word("03/04/2024", 30, 664),
        word("ATM", 80, 664),
        figure("1,000.00", 360, 664),
        figure("5,33,857.45", 520, 664),
    };
    const std::optional<StatementParseResult> read = parseStatementPositional({page});
    ASSERT_TRUE(read);
    EXPECT_EQ(amountsIn(*read), QList<double>({520247.45, -3390, -1000}));
    EXPECT_EQ(narrationsIn(*read), "BY TRANSFER-NEFT ASHA TRADERS\nUPI/4455/KIRANA STORE BILL\nATM");
    EXPECT_TRUE(read->guessedLines.isEmpty());
}

// A narration wrapped in its cell over two or three rows of print belongs to its own line however the table sets
// its cells (at their tops, middles or feet) and whether or not space parts its rows: where a row of print ended
// with room for the next one's first word, a new cell begins.
TEST(BankStatementPositional, WrappedCellsBelongToTheirLine)
{
    for (const CellAlign align : {CellAlign::top, CellAlign::middle, CellAlign::bottom}) {
        for (const double padding : {0.0, 8.0}) {
            SCOPED_TRACE(testing::Message() << "alignment " << int(align) << ", padding " << padding);
            const std::optional<StatementParseResult> read =
                parseStatementPositional(tablePages(kWrappedLines, align, 9.3, padding));
            ASSERT_TRUE(read);
            EXPECT_EQ(narrationsIn(*read), kWrappedNarrations);
            EXPECT_EQ(amountsIn(*read), QList<double>({5000, -500, -1200, 700, -2000}));
            EXPECT_EQ(read->rows[0].reference, QStringLiteral("N412"));
            EXPECT_EQ(read->rows[4].reference, QStringLiteral("R77"));
            EXPECT_TRUE(read->skipped.isEmpty());
            EXPECT_TRUE(read->balanceBreaks.isEmpty());
        }
    }

    // Rows that break across the end of a page: the rows of print at the head of the next page, under its heading
    // and before its first line, finish the last line of the page before.
    QList<QList<PositionedWord>> broken = tablePages(kWrappedLines, CellAlign::top, 9.3, 0, 3);
    for (PositionedWord &w : broken[1]) {
        if (w.y < 690)
            w.y -= 9.3;
    }
    for (qsizetype k = broken[0].size() - 1; k >= 0; --k) {
        const PositionedWord w = broken[0][k];
        if (w.y < 684 - 5 * 9.3 + 1) { // the third line's last row of print: the page's sixth
            broken[0].removeAt(k);
            broken[1].append(PositionedWord{w.text, w.left, w.right, 684});
        }
    }
    const std::optional<StatementParseResult> read = parseStatementPositional(broken);
    ASSERT_TRUE(read);
    EXPECT_EQ(narrationsIn(*read), kWrappedNarrations);
}

// A writer that spaces a cell's rows of print unevenly (the second a little more than a pitch under the first, the
// lines further apart than that): the rows below still finish their own line, neither dropped nor given to the next.
// And a row broken at the page's foot with its date alone at the head of the next page: one line, nothing unread.
TEST(BankStatementPositional, UnevenWrapsAndADateOverThePageBreakStayWithTheirLine)
{
    QList<QList<PositionedWord>> uneven = tablePages(kWrappedLines, CellAlign::top, 9.3, 8);
    const double third = 684 - 3 * 9.3 - 2 * 8; // the third line's first row of print
    for (PositionedWord &w : uneven[0]) {
        if (w.y < third - 1)
            w.y -= 1.6;
    }
    const std::optional<StatementParseResult> read = parseStatementPositional(uneven);
    ASSERT_TRUE(read);
    EXPECT_EQ(narrationsIn(*read), kWrappedNarrations);

    // The fourth line's date moved from the foot of the first page to the head of the second, over its first line.
    QList<QList<PositionedWord>> broken = tablePages(kWrappedLines, CellAlign::top, 9.3, 0, 4);
    qsizetype lowest = -1;
    for (qsizetype k = 0; k < broken[0].size(); ++k) {
        if (broken[0][k].text == u"03/04/2024" && (lowest < 0 || broken[0][k].y < broken[0][lowest].y))
            lowest = k;
    }
    ASSERT_GE(lowest, 0);
    broken[1].append(PositionedWord{broken[0][lowest].text, broken[0][lowest].left, broken[0][lowest].right, 693});
    broken[0].removeAt(lowest);
    const std::optional<StatementParseResult> split = parseStatementPositional(broken);
    ASSERT_TRUE(split);
    ASSERT_EQ(split->rows.size(), 5);
    EXPECT_EQ(split->rows[3].date, QDate(2024, 4, 3));
    EXPECT_EQ(split->rows[3].amount, 700);
    EXPECT_EQ(narrationsIn(*split), kWrappedNarrations);
    EXPECT_TRUE(split->skipped.isEmpty());
}

// A date wrapped in its narrow column ("2 May" over "2026", "02-May-" over "2026") is one date, beside the figures
// of its row wherever the row sets them; a date the foot of a page cuts off ends at the head of the next.
TEST(BankStatementPositional, DatesWrappedInTheirColumn)
{
    const QList<PrintedLine> lines = {
        {{"2 May", "2026"}, "NEFT CR-SHARMA TRADERS", "", "", "5,000.00", "15,000.00"},
        {{"02-May-", "2026"}, "ATM WDL MG ROAD", "", "500.00", "", "14,500.00"},
        {{"3 May 2026"}, "POS 4242XXXXXX1234 ZEN MART", "", "1,200.00", "", "13,300.00"},
        {{"31", "May", "2026"}, "CASH DEPOSIT", "", "", "700.00", "14,000.00"},
    };
    for (const CellAlign align : {CellAlign::top, CellAlign::middle, CellAlign::bottom}) {
        SCOPED_TRACE(int(align));
        const std::optional<StatementParseResult> read = parseStatementPositional(tablePages(lines, align, 9.3, 0));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->rows.size(), 4);
        EXPECT_EQ(read->rows[0].date, QDate(2026, 5, 2));
        EXPECT_EQ(read->rows[1].date, QDate(2026, 5, 2));
        EXPECT_EQ(read->rows[2].date, QDate(2026, 5, 3));
        EXPECT_EQ(read->rows[3].date, QDate(2026, 5, 31));
        EXPECT_EQ(amountsIn(*read), QList<double>({5000, -500, -1200, 700}));
        EXPECT_TRUE(read->skipped.isEmpty());
    }

    // The second line's row breaks after "02-May-": its year opens the next page.
    QList<QList<PositionedWord>> pages = tablePages(lines, CellAlign::top, 9.3, 0, 2);
    for (PositionedWord &w : pages[1]) {
        if (w.y < 690)
            w.y -= 9.3;
    }
    for (qsizetype k = pages[0].size() - 1; k >= 0; --k) {
        if (pages[0][k].text == u"2026" && pages[0][k].y < 670) {
            pages[0].removeAt(k);
            pages[1].append(word("2026", 30, 684));
        }
    }
    const std::optional<StatementParseResult> read = parseStatementPositional(pages);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->rows.size(), 4);
    EXPECT_EQ(read->rows[1].date, QDate(2026, 5, 2));
    EXPECT_TRUE(read->skipped.isEmpty());

    // A date whose figures stand on the row of print below it.
    QList<PositionedWord> below = headerWords();
    below += txnWords("05/04/2024", {"CHQ", "DEPOSIT"}, 680, "", "", "");
    below += {figure("700.00", 449, 672), figure("10,100.00", 539, 672)};
    const std::optional<StatementParseResult> lower = parseStatementPositional({below});
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->rows[0].amount, 700);
    EXPECT_EQ(lower->rows[0].balance, 10100);
}

// A heading may name its columns over two or three rows of print ("Txn" over "Date", "Withdrawal" over "Amt."), set
// left over figures set right: each column reaches to the gap its figures leave before the next. A second date
// column (the value date) is passed over, and numbers in the reference column, even written as amounts, are never
// amounts.
TEST(BankStatementPositional, ColumnsFromHeadingsAndTheirFigures)
{
    const double y = 700;
    QList<PositionedWord> page = {
        word("Txn", 30, y + 4.6),      word("Date", 30, y - 4.6),        word("Value", 80, y + 4.6),
        word("Date", 80, y - 4.6),     word("Description", 130, y),      word("Chq", 300, y + 4.6),
        word("No.", 300, y - 4.6),     word("Withdrawal", 360, y + 4.6), word("Amt.", 360, y - 4.6),
        word("Deposit", 430, y + 4.6), word("Amt.", 430, y - 4.6),       word("Balance", 500, y)};
    // Figures set right in columns whose headings are set left: each ends just before the next heading.
    const auto line = [&](double at, const char *date, const char *text, const char *cheque, const char *debit,
                          const char *credit, const char *balance) {
        page += {word(date, 30, at), word("01/04/2024", 80, at), word(text, 130, at)};
        if (*cheque)
            page.append(figure(cheque, 355, at));
        if (*debit)
            page.append(figure(debit, 427, at));
        if (*credit)
            page.append(figure(credit, 497, at));
        page.append(figure(balance, 570, at));
    };
    line(680, "01/04/2024", "CHEQUE", "4,12,345.00", "1,000.00", "", "9,000.00");
    line(670, "02/04/2024", "SALARY", "", "", "20,000.00", "29,000.00");
    line(660, "03/04/2024", "CHEQUE", "100234.00", "9,000.00", "", "20,000.00");
    const std::optional<StatementParseResult> read = parseStatementPositional({page});
    ASSERT_TRUE(read);
    EXPECT_EQ(amountsIn(*read), QList<double>({-1000, 20000, -9000}));
    EXPECT_EQ(read->rows[0].reference, QStringLiteral("4,12,345.00"));
    EXPECT_EQ(read->rows[2].reference, QStringLiteral("100234.00"));
    EXPECT_EQ(read->rows[1].date, QDate(2024, 4, 2)); // the transaction date, not the value date
    EXPECT_EQ(read->rows[0].narration, QStringLiteral("CHEQUE"));
    EXPECT_TRUE(read->balanceBreaks.isEmpty());

    // "Withdrawal Amt. (INR)": qualifiers after a name, a space or up to 12 units after it, belong to it. Without a
    // narration heading, the text between the dates and the figures is the narration.
    for (const double gap : {2.0, 12.0}) {
        SCOPED_TRACE(gap);
        QList<PositionedWord> qualified = {word("Date", 30, 700)};
        const PositionedWord withdrawal = word("Withdrawal", 300, 700); // right 342
        const PositionedWord amt = word("Amt.", withdrawal.right + gap, 700);
        const PositionedWord inr = word("(INR)", amt.right + gap, 700);
        qualified += {withdrawal, amt, inr, word("Deposit", 480, 700), word("Balance", 560, 700)};
        qualified += {word("01/04/2024", 30, 680), word("RENT", 80, 680), word("WAREHOUSE", 220, 680),
                      figure("500.00", inr.right, 680), figure("9,500.00", 589.4, 680)};
        const std::optional<StatementParseResult> rent = parseStatementPositional({qualified});
        ASSERT_TRUE(rent);
        EXPECT_EQ(rent->rows[0].amount, -500);
        EXPECT_EQ(rent->rows[0].narration, QStringLiteral("RENT WAREHOUSE"));
    }
}

// What looks like a statement line but cannot be read (a date with no amount beside it, figures with no date) is
// listed by its row of print and said in words; a summary's figures, a page total and a footer are no lines.
TEST(BankStatementPositional, ListsWhatItCannotRead)
{
    QList<PositionedWord> page = headerWords();
    page += txnWords("01/04/2024", {"NEFT"}, 680, "", "5,000.00", "15,000.00");
    page += txnWords("02/04/2024", {"CHQ", "RETURNED"}, 670, "", "", "");
    page += txnWords("", {"IMPS"}, 660, "300.00", "", "14,700.00");
    page += txnWords("04/04/2024", {"ATM"}, 650, "700.00", "", "14,000.00");
    page += {word("Page", 60, 640), word("Total", 90, 640), figure("1,000.00", 372, 640), figure("5,000.00", 449, 640)};
    page += {word("Opening", 80, 620), word("Balance", 114, 620), word("Total", 200, 620),   word("Debits", 224, 620),
             word("Total", 300, 620),  word("Credits", 324, 620), word("Closing", 480, 620), word("Balance", 514, 620)};
    page += {figure("10,000.00", 160, 610), figure("1,000.00", 372, 610), figure("5,000.00", 449, 610),
             figure("14,000.00", 539, 610)};
    page += {word("Page", 250, 40), word("1", 270, 40), word("of", 280, 40), word("1", 290, 40)};
    const std::optional<StatementParseResult> read = parseStatementPositional({page});
    ASSERT_TRUE(read);
    EXPECT_EQ(amountsIn(*read), QList<double>({5000, -700}));
    ASSERT_EQ(read->skipped.size(), 2);
    ASSERT_EQ(read->rowErrors.size(), 2);
    EXPECT_EQ(read->rowErrors[0].number, read->skipped[0]);
    EXPECT_EQ(read->rowErrors[0].text,
              QStringLiteral("The line dated 2 Apr 2024 shows no amount that could be read; it is left out."));
    EXPECT_EQ(read->rowErrors[1].text, QStringLiteral("The line with the figures 300.00, 14,700.00 shows no date "
                                                      "that could be read; it is left out."));
    // The lines left out leave the balance broken between the lines read around them.
    ASSERT_EQ(read->balanceBreaks.size(), 1);
    EXPECT_EQ(read->balanceBreaks[0].below.date, QDate(2024, 4, 4));
}

} // namespace bank_statement_parser_test
