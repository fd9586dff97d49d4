/*
 * Checks the report workbooks against sheets written out as lines of text. A case pairs a function
 * that builds a workbook with the sheets it must hold, and three parameterised tests go through
 * the same list: one compares the workbook in memory, one saves it and reads it back with
 * openpyxl, one converts it with LibreOffice. In an expected line a bar parts the cells, # starts
 * a number, a trailing ! marks a bold cell, and '' is an empty text as opposed to a cell with
 * nothing in it. Two plain tests at the end cover date texts and stock status.
 */
#include "services/export/report_workbooks.h"

#include "core/export/external_tools.h"
#include "services/export/workbook_grid.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace report_workbooks_test {

using workbookgrid::SheetLines;

namespace {

const QString kBusiness = QStringLiteral("Acme Traders");
const QDateTime kFrom(QDate(2024, 4, 1), QTime(0, 0));
// The end of a range is the first moment after it: with kTo at midnight on 1 April 2025 the
// printed period ends on 31 March, as kYear spells out.
const QDateTime kTo(QDate(2025, 4, 1), QTime(0, 0));
const QString kYear = QStringLiteral("1 Apr 2024 to 31 Mar 2025");

// The title block of a report sheet, the blank row included.
QStringList _block(const QString &title, const QString &period)
{
    // Business name and title are bold, the period is not. The cases for period and dated reports
    // start from this list, so a change to the heading is made here once.
    return {kBusiness + QLatin1Char('!'), title + QLatin1Char('!'), period, QString()};
}

// The ledger cases see only the name, as the sheet name and in the title, so the other fields can
// stay fixed.
Account _account(const QString &name)
{
    Account account;
    account.id = 7;
    account.code = QStringLiteral("1001");
    account.name = name;
    account.type = QStringLiteral("asset");
    return account;
}

// The time of 11:30 makes sure that a ledger line prints the date alone. The balance is passed in,
// not summed here, so a case has to give figures that follow from each other.
LedgerRow _ledgerRow(QDate date, QString particulars, QString reference, double debit, double credit, double balance)
{
    return {QDateTime(date, QTime(11, 30)), std::move(particulars), std::move(reference), debit, credit, balance, {}, {}};
}

// The account id is 0 in all these rows, so the cases tell accounts apart by code and name.
TrialBalanceRow _tb(const char *code, const char *name, AccountType type, const char *group, double debit, double credit)
{
    return {0, code, name, type, group, debit, credit};
}

// One side is fixed at 1000: liabilities of 200 plus equity of 800, which is 700 capital less 50
// drawings plus 150 profit. Only the assets vary, so the difference the workbook has to judge is
// assets minus 1000. The totals are set by hand and must be kept in step with the rows.
BalanceSheet _balancedSheet(double assets)
{
    BalanceSheet bs;
    bs.assets = {{1, "Cash", "Current Assets", assets}};
    bs.liabilities = {{2, "Creditors", "Current Liabilities", 200}};
    // Drawings has no group: its cell is expected as '' and its subtotal under the name Other.
    bs.equity = {{3, "Capital", "Capital", 700}, {4, "Drawings", "", -50}};
    bs.profit = 150;
    bs.totalAssets = assets;
    bs.totalLiabilities = 200;
    bs.totalEquity = 800;
    return bs;
}

// The assets come as text because the same figure must appear in the row and in the total exactly
// as written. Equity gets a subtotal for each group, assets and liabilities do not. A difference
// line is not part of this list; the case that expects one appends it.
QStringList _balanceSheetRows(const QString &assets)
{
    return QStringList{"ASSETS!|Group!|Amount!",
                       "Cash|Current Assets|#" + assets,
                       "Total assets!||#" + assets + "!",
                       "",
                       "LIABILITIES!|Group!|Amount!",
                       "Creditors|Current Liabilities|#200",
                       "Total liabilities!||#200!",
                       "",
                       "EQUITY!|Group!|Amount!",
                       "Capital|Capital|#700",
                       "Total Capital!||#700!",
                       "Drawings|''|#-50",
                       "Total Other!||#-50!",
                       "Profit / (loss) for the period||#150",
                       "Total equity!||#800!",
                       "",
                       "Total liabilities & equity!||#1000!"};
}

// The first row has CGST and SGST of 90 each and is paid in full; the second has IGST of 25, no
// GSTIN, and 200 paid out of 525. Both carry a time of day that must not be printed.
std::vector<RegisterRow> _registerRows()
{
    return {{QDateTime(QDate(2024, 4, 5), QTime(16, 45)), "INV-1", "Mehta & Sons", QStringLiteral("27AAAPM1234C1ZD"),
             1000, 90, 90, 0, 1180, 1180},
            {QDateTime(QDate(2024, 4, 6), QTime(9, 5)), "INV-2", "Cash sale", std::nullopt, 500, 0, 0, 25, 525, 200}};
}

// The balance is not in the input rows: it is the total less the payment, 525 - 200 = 325 for
// INV-2. The last line adds up the columns, 1180 + 525 = 1705 and 1180 + 200 = 1380, which leaves
// 325 again.
QStringList _registerBody()
{
    return {"05-04-2024|INV-1|Mehta & Sons|27AAAPM1234C1ZD|#1000|#90|#90|#0|#1180|#1180|#0",
            "06-04-2024|INV-2|Cash sale|''|#500|#0|#0|#25|#525|#200|#325",
            "||Total!||#1500!|#90!|#90!|#25!|#1705!|#1380!|#325!"};
}

// The kinds of register differ in the title, which is also the sheet name, and in the headings of
// the party and payment columns. The body is the same for all of them, so amounts on a return are
// not negated.
SheetLines _register(const QString &title, const char *party, const char *payment)
{
    return {title, _block(title, kYear) +
                       QStringList{QStringLiteral("Date!|Invoice!|%1!|GSTIN!|Taxable!|CGST!|SGST!|IGST!|Total!|%2!|Balance!")
                                       .arg(QLatin1String(party), QLatin1String(payment))} +
                       _registerBody()};
}

// Soap and Mehta & Sons have their printed fields filled, while Rice and Walk-in leave the
// optional ones out. That shows how gaps are printed: a missing text as '', a missing low stock
// limit as no cell at all.
Workbook _masters()
{
    Party owing;
    owing.id = 1;
    owing.name = "Mehta & Sons";
    owing.phone = "98200 00001";
    owing.gstin = "27AAAPM1234C1ZD";
    owing.address = "Pune";
    owing.stateCode = "27";
    owing.type = "customer";
    Party missing;
    missing.id = 2;
    missing.name = "Walk-in";
    missing.type = "both";
    Item soap;
    soap.id = 1;
    soap.name = "Soap";
    soap.description = "Bath soap";
    soap.unit = "PCS";
    soap.hsnCode = "3401";
    soap.gstRate = 18;
    soap.salePrice = 45.5;
    soap.purchasePrice = 30;
    soap.minStock = 5;
    Item rice;
    rice.id = 2;
    rice.name = "Rice";
    rice.unit = "KGS";
    rice.gstRate = 5;
    rice.salePrice = 60;
    rice.purchasePrice = 52.25;
    // The optional limit stands fourth and the quantity last. Together the rows reach each status:
    // Oil is below zero, Soap sits exactly at its limit of 5, Sugar is above its limit, and Rice
    // is OK at 0 because it has no limit.
    const std::vector<StockSummaryRow> stock{{1, "Oil", "LTR", 5.0, false, -2},   {2, "Rice", "KGS", {}, false, 0},
                                             {3, "Salt", "KGS", {}, false, 12.5}, {4, "Soap", "PCS", 5.0, false, 5},
                                             {5, "Sugar", "KGS", 1.0, false, 3}};
    const std::vector<Unit> units{{1, "PCS", "Pieces", "PCS", true, 0}, {2, "BOX", "Box", "BOX", false, 1}};
    // Walk-in has no entry among the balances and is printed with 0. The entry for id 99 belongs
    // to no party and adds no row.
    return mastersWorkbook({soap, rice}, {owing, missing}, {{1, 2500.75}, {99, 10}}, stock, units);
}

// The workbook is built when a test asks for it, so each test works on a fresh one. The name is a
// bare pointer and must point to something that outlives the run, such as a string literal.
struct Case
{
    const char *name;
    std::function<Workbook()> build;
    std::vector<SheetLines> expected;
};

// GoogleTest finds this function through the namespace of Case, so the two must stay together.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Gives the parameters for the three parameterised tests, so a case added here is run by each of
// them. The position in the list becomes the number at the end of the test name: a case put in the
// middle renames those after it.
std::vector<Case> _cases()
{
    const QStringList ledgerHeader{"Date!|Particulars!|Reference!|Debit!|Credit!|Balance!"};
    const QString tbPeriod = QStringLiteral("As at 31 Mar 2025");
    std::vector<Case> cases;

    // With no rows the opening and closing lines are still written, one right after the other.
    cases.push_back({"ledger without rows", [] {
                         AccountLedger ledger{_account("Cash"), AccountType::asset, 1500, 1500, {}};
                         return ledgerWorkbook(ledger, kBusiness, kFrom, kTo);
                     },
                     {{"Cash", _block("Ledger \u2014 Cash", kYear) + ledgerHeader +
                                   QStringList{"|Opening balance!||||#1500!", "|Closing balance!||||#1500!"}}}});
    // Excel does not allow a slash in a sheet name, so it becomes a space there. The balances run
    // 0 - 250 = -250, then -250 + 400 = 150, the closing figure. Zero is left out only in the
    // debit and credit columns: the opening balance is still written as #0.
    cases.push_back({"party ledger: slash kept in the title, cleaned in the sheet name; zero amounts left empty", [] {
                         AccountLedger ledger{std::nullopt, AccountType::asset, 0, 150, {}};
                         ledger.rows = {_ledgerRow({2024, 4, 5}, "Receipt", "Payment In #3", 0, 250, -250),
                                        _ledgerRow({2024, 12, 31}, "Sale", "", 400, 0, 150)};
                         return ledgerWorkbook(ledger, kBusiness, kFrom, kTo, QStringLiteral("A/B Traders"));
                     },
                     {{"A B Traders", _block("Ledger \u2014 A/B Traders", kYear) + ledgerHeader +
                                          QStringList{"|Opening balance!||||#0!", "05-04-2024|Receipt|Payment In #3||#250|#-250",
                                                      "31-12-2024|Sale||#400||#150", "|Closing balance!||||#150!"}}}});
    // With neither an account nor a name passed in, the sheet falls back to the word Account.
    // Midnight on 9 May to midnight on 10 May is a single day, so both ends print the same date.
    cases.push_back({"ledger without account or override", [] {
                         AccountLedger ledger{std::nullopt, AccountType::asset, -20, -20, {}};
                         return ledgerWorkbook(ledger, kBusiness, QDateTime(QDate(2024, 5, 9), QTime(0, 0)),
                                               QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
                     },
                     {{"Account", _block("Ledger \u2014 Account", "9 May 2024 to 9 May 2024") + ledgerHeader +
                                      QStringList{"|Opening balance!||||#-20!", "|Closing balance!||||#-20!"}}}});
    // Bank is dropped because both its sums are zero. Sales keeps 120 and 520 side by side without
    // netting, and the totals add them as they are: 500 + 120 = 620 and 100 + 520 = 620.
    cases.push_back({"flat trial balance leaves out accounts that did not move", [] {
                         return trialBalanceWorkbook({_tb("1001", "Cash", AccountType::asset, "Current Assets", 500, 0),
                                                      _tb("1002", "Bank", AccountType::asset, "Current Assets", 0, 0),
                                                      _tb("3001", "Capital", AccountType::equity, "Capital", 0, 100),
                                                      _tb("4001", "Sales", AccountType::income, "", 120, 520)},
                                                     QDate(2025, 3, 31), kBusiness, false);
                     },
                     {{"Trial Balance", _block("Trial Balance", tbPeriod) +
                                            QStringList{"Code!|Account!|Type!|Debit!|Credit!", "1001|Cash|Asset|#500",
                                                        "3001|Capital|Equity||#100", "4001|Sales|Income|#120|#520",
                                                        "|Total!||#620!|#620!"}}}});
    // The total line stays and shows its zeros, although a zero in an account row is left empty.
    cases.push_back({"trial balance with nothing moved", [] {
                         return trialBalanceWorkbook({_tb("1001", "Cash", AccountType::asset, "", 0, 0)}, QDate(2025, 3, 31),
                                                     kBusiness, false);
                     },
                     {{"Trial Balance", _block("Trial Balance", tbPeriod) +
                                            QStringList{"Code!|Account!|Type!|Debit!|Credit!", "|Total!||#0!|#0!"}}}});
    // Cash and Bank merge into one row, 500 + 200 = 700 debit and 50 credit. Fixed Assets has only
    // an account that did not move, so the group gets no row. Sales has no group and goes under
    // the label of its type, Income.
    cases.push_back({"grouped trial balance", [] {
                         return trialBalanceWorkbook({_tb("1001", "Cash", AccountType::asset, "Current Assets", 500, 0),
                                                      _tb("1002", "Bank", AccountType::asset, "Current Assets", 200, 50),
                                                      _tb("1003", "Idle", AccountType::asset, "Fixed Assets", 0, 0),
                                                      _tb("4001", "Sales", AccountType::income, "", 0, 650)},
                                                     QDate(2025, 3, 31), kBusiness, true);
                     },
                     {{"Trial Balance (Grouped)", _block("Trial Balance \u2014 Grouped", tbPeriod) +
                                                      QStringList{"Group!|Type!|Debit!|Credit!", "Current Assets|Asset|#700|#50",
                                                                  "Income|Income||#650", "Total!||#700!|#700!"}}}});
    // The closing stock alone makes the profit of 1200. With no income there is nothing to divide
    // by, and the margin is expected as 0.
    cases.push_back({"profit and loss without accounts", [] {
                         ProfitAndLoss pl;
                         pl.closingStock = pl.systemClosingStock = pl.grossProfit = 1200;
                         return profitLossWorkbook(pl, kBusiness, kFrom, kTo);
                     },
                     {{"Profit and Loss", _block("Profit & Loss", kYear) +
                                              QStringList{"INCOME!|Group!|Amount!", "Total income!||#0!", "",
                                                          "EXPENSES!|Group!|Amount!", "Total expenses!||#0!", "",
                                                          "Opening stock||#0", "Closing stock (system figure)||#1200", "", "Gross profit!||#1200!",
                                                          "Net profit!||#1200!", "Net margin %||#0"}}}});
    // The system figure of 80 differs from the 100 entered, so printing the wrong one would fail
    // the case. The profit is 1000 - 600 + 100 - 250 = 250 and the margin 250 / 1000 = 25 percent.
    // The input sets no net profit; the sheet's figure has to follow from the other fields.
    cases.push_back({"profit and loss with a closing stock entered by hand", [] {
                         ProfitAndLoss pl;
                         pl.income = {{1, "Sales", "Direct Income", 1000}};
                         pl.expenses = {{2, "Purchases", "Direct Expenses", 600}};
                         pl.totalIncome = 1000;
                         pl.totalExpenses = 600;
                         pl.closingStock = 100;
                         pl.systemClosingStock = 80;
                         pl.closingStockOverridden = true;
                         pl.openingStock = 250;
                         pl.grossProfit = 250;
                         return profitLossWorkbook(pl, kBusiness, kFrom, kTo);
                     },
                     {{"Profit and Loss", _block("Profit & Loss", kYear) +
                                              QStringList{"INCOME!|Group!|Amount!", "Sales|Direct Income|#1000",
                                                          "Total income!||#1000!", "", "EXPENSES!|Group!|Amount!",
                                                          "Purchases|Direct Expenses|#600", "Total expenses!||#600!", "",
                                                          "Opening stock||#250", "Closing stock (entered manually)||#100", "",
                                                          "Gross profit!||#250!", "Net profit!||#250!",
                                                          "Net margin %||#25"}}}});
    // 501.35 / 1000.37 is 50.1164... percent, which must reach the cell rounded to 50.12.
    cases.push_back({"profit and loss with a margin of many decimals", [] {
                         ProfitAndLoss pl;
                         pl.income = {{1, "Sales", "Direct Income", 1000.37}};
                         pl.expenses = {{2, "Purchases", "Direct Expenses", 499.02}};
                         pl.totalIncome = 1000.37;
                         pl.totalExpenses = 499.02;
                         pl.closingStock = pl.systemClosingStock = 0;
                         pl.grossProfit = 501.35;
                         return profitLossWorkbook(pl, kBusiness, kFrom, kTo);
                     },
                     {{"Profit and Loss", _block("Profit & Loss", kYear) +
                                              QStringList{"INCOME!|Group!|Amount!", "Sales|Direct Income|#1000.37",
                                                          "Total income!||#1000.37!", "", "EXPENSES!|Group!|Amount!",
                                                          "Purchases|Direct Expenses|#499.02", "Total expenses!||#499.02!",
                                                          "", "Opening stock||#0",
                                                          "Closing stock (system figure)||#0", "", "Gross profit!||#501.35!",
                                                          "Net profit!||#501.35!", "Net margin %||#50.12"}}}});
    const QString bsPeriod = QStringLiteral("As at 31 Mar 2025");
    cases.push_back({"balance sheet that balances, with the Other group",
                     [] { return balanceSheetWorkbook(_balancedSheet(1000), QDate(2025, 3, 31), kBusiness); },
                     {{"Balance Sheet", _block("Balance Sheet", bsPeriod) + _balanceSheetRows("1000")}}});
    // A gap of 0.004 is less than half of the smallest amount and adds no line. The assets
    // themselves are still written as given, with their third decimal.
    cases.push_back({"balance sheet off by 0.004 shows no difference",
                     [] { return balanceSheetWorkbook(_balancedSheet(1000.004), QDate(2025, 3, 31), kBusiness); },
                     {{"Balance Sheet", _block("Balance Sheet", bsPeriod) + _balanceSheetRows("1000.004")}}});
    // In doubles 1000.01 - 1000 is not exactly 0.01, so the figure must be rounded before it is
    // written. The line comes after a blank row at the very end.
    cases.push_back({"balance sheet off by 0.01 shows the difference",
                     [] { return balanceSheetWorkbook(_balancedSheet(1000.01), QDate(2025, 3, 31), kBusiness); },
                     {{"Balance Sheet", _block("Balance Sheet", bsPeriod) + _balanceSheetRows("1000.01") +
                                            QStringList{"", "Difference \u2014 books do not balance!||#0.01"}}}});
    // The first text is the kind handed to salesRegisterWorkbook, the others are what that kind
    // must produce: title, party heading and payment heading.
    const std::tuple<const char *, const char *, const char *, const char *> registers[] = {
        {"sale", "Sales Register", "Customer", "Received"},
        {"purchase", "Purchases Register", "Supplier", "Paid"},
        {"sales_return", "Sales Return Register", "Customer", "Received"},
        {"purchase_return", "Purchase Return Register", "Supplier", "Paid"}};
    for (const auto &[type, title, party, payment] : registers) {
        // The lambda runs long after this loop has ended, so it captures its own copy of the kind
        // and nothing by reference.
        const QString kind = QString::fromLatin1(type);
        cases.push_back({type, [kind] { return salesRegisterWorkbook(_registerRows(), kBusiness, kFrom, kTo, kind); },
                         {_register(QString::fromLatin1(title), party, payment)}});
    }
    // A register without rows still has its heading and a total line, with 0 in each amount
    // column.
    cases.push_back({"empty register", [] { return salesRegisterWorkbook({}, kBusiness, kFrom, kTo, "sale"); },
                     {{"Sales Register",
                       _block("Sales Register", kYear) +
                           QStringList{"Date!|Invoice!|Customer!|GSTIN!|Taxable!|CGST!|SGST!|IGST!|Total!|Received!|Balance!",
                                       "||Total!||#0!|#0!|#0!|#0!|#0!|#0!|#0!"}}}});
    // Rows keep the order of the input, Soap before Rice, and are not sorted by name. Unlike the
    // other reports, these sheets have no title block: the column headings are the first row.
    cases.push_back({"masters", _masters,
                     {{"Parties", {"Name!|Phone!|GSTIN!|State!|Address!|Type!|Balance!",
                                   "Mehta & Sons|98200 00001|27AAAPM1234C1ZD|27|Pune|customer|#2500.75",
                                   "Walk-in|''|''|''|''|both|#0"}},
                      {"Items", {"Name!|Description!|Unit!|HSN/SAC!|GST %!|Sale price!|Purchase price!|Low stock at!",
                                 "Soap|Bath soap|PCS|3401|#18|#45.5|#30|#5", "Rice|''|KGS|''|#5|#60|#52.25"}},
                      {"Stock", {"Item!|Unit!|In stock!|Low stock at!|Status!", "Oil|LTR|#-2|#5|Negative",
                                 "Rice|KGS|#0||OK", "Salt|KGS|#12.5||OK", "Soap|PCS|#5|#5|Low", "Sugar|KGS|#3|#1|OK"}},
                      {"Units", {"Code!|Name!|GST UQC!|Active!", "PCS|Pieces|PCS|Yes", "BOX|Box|BOX|No"}}}});
    // Adding up doubles leaves tails such as 2.0000000000000004. The cells must hold the rounded 2
    // and -2093864.54, not just display them that way.
    cases.push_back({"masters with sums that drifted in floating point",
                     [] {
                         Party party;
                         party.id = 1;
                         party.name = "Drift";
                         party.type = "supplier";
                         const std::vector<StockSummaryRow> stock{{1, "Oil", "LTR", {}, false, 2.0000000000000004}};
                         return mastersWorkbook({}, {party}, {{1, -2093864.5400000003}}, stock, {});
                     },
                     {{"Parties", {"Name!|Phone!|GSTIN!|State!|Address!|Type!|Balance!",
                                   "Drift|''|''|''|''|supplier|#-2093864.54"}},
                      {"Items", {"Name!|Description!|Unit!|HSN/SAC!|GST %!|Sale price!|Purchase price!|Low stock at!"}},
                      {"Stock", {"Item!|Unit!|In stock!|Low stock at!|Status!", "Oil|LTR|#2||OK"}},
                      {"Units", {"Code!|Name!|GST UQC!|Active!"}}}});
    // All four sheets are expected even when there is nothing to list, each with its heading row
    // alone.
    cases.push_back({"masters of an empty company", [] { return mastersWorkbook({}, {}, {}, {}, {}); },
                     {{"Parties", {"Name!|Phone!|GSTIN!|State!|Address!|Type!|Balance!"}},
                      {"Items", {"Name!|Description!|Unit!|HSN/SAC!|GST %!|Sale price!|Purchase price!|Low stock at!"}},
                      {"Stock", {"Item!|Unit!|In stock!|Low stock at!|Status!"}},
                      {"Units", {"Code!|Name!|GST UQC!|Active!"}}}});
    return cases;
}

class ReportWorkbooksTest : public ::testing::TestWithParam<Case>
{
};

// Works on the workbook in memory, so a failure here points to how the report is built and not to
// how the file is saved.
TEST_P(ReportWorkbooksTest, WritesTheSheetsRowsAndBoldCells)
{
    const Workbook workbook = GetParam().build();
    EXPECT_EQ(workbookgrid::lines(workbook), GetParam().expected);
    // No figure carries floating-point noise: amounts have two decimals at most, quantities three.
    static const QRegularExpression noise(QStringLiteral("#-?[0-9]+\\.[0-9]{4,}"));
    // The comparison above would let noise through if it had been copied into the expected text as
    // well, so the figures are also checked on their own.
    for (const workbookgrid::SheetLines &sheet : workbookgrid::lines(workbook))
        for (const QString &row : sheet.rows)
            EXPECT_FALSE(row.contains(noise)) << sheet.name.toStdString() << ": " << row.toStdString();
}

// Writes the workbook to a real file and has a Python script report the cells as JSON, so the file
// is judged by a reader that shares no code with the writer.
TEST_P(ReportWorkbooksTest, OpenpyxlReadsTheSameCellsWithTheFirstRowFrozen)
{
    const QString python = pythonWithOpenpyxl();
    // A missing openpyxl fails the test, while a missing LibreOffice only skips its own. FAIL also
    // returns, so nothing below runs without an interpreter.
    if (python.isEmpty())
        FAIL() << "no python3 with openpyxl (scripts/install-deps installs it)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    Workbook workbook = GetParam().build();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(workbook.save());
    // Closing flushes what QFile still buffers. The script runs as another process and could
    // otherwise find a cut-off file.
    file.close();
    const ToolRun run = runTool(python, {QStringLiteral(VARNELO_TESTS_DIR "/core/export/check_xlsx.py"), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QString problem;
    // The false turns exceptions off: malformed output yields a discarded JSON value instead of
    // throwing, and is left to the checks below to report.
    const auto read = workbookgrid::lines(nlohmann::json::parse(run.out.toStdString(), nullptr, false), &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // The expected lines pass through asRead here, unlike in the in-memory test, to match the form
    // in which cells come back from a file.
    EXPECT_EQ(read, workbookgrid::asRead(GetParam().expected));
}

// LibreOffice, where installed, turns the first sheet into CSV: its texts and numbers stand where they were put.
TEST_P(ReportWorkbooksTest, LibreOfficeConvertsTheFirstSheet)
{
    // The result is empty when soffice is not on the search path, which leads to the skip.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed: it is optional, and this comparison runs only where it is";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    Workbook workbook = GetParam().build();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(workbook.save());
    file.close();
    // A profile inside the temporary directory keeps the run apart from the user's settings and
    // from a LibreOffice that is already open. The code below splits on commas and decodes UTF-8,
    // so the filter options and that parsing must change together.
    const ToolRun run = runTool(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath("profile"),
                                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                          QStringLiteral("--outdir"), dir.path(), path});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The converter names its output after the input, so report.xlsx becomes report.csv.
    QFile csv(dir.filePath(QStringLiteral("report.csv")));
    // An exit code of 0 does not prove that a file was written, so a failed open shows what the
    // tool printed.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << run.out.constData();
    const QStringList csvRows = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
    const Sheet &sheet = workbook.sheet(0);
    for (size_t r = 0; r < sheet.rows().size(); ++r) {
        // Stops the test before csvRows is read past its end. The list may be longer than the
        // sheet, since the split yields an empty entry after the last newline.
        ASSERT_LT(int(r), csvRows.size());
        // A plain split is enough for the texts used here: none holds a comma or a quote.
        const QStringList cells = csvRows[int(r)].trimmed().split(QLatin1Char(','));
        for (size_t c = 0; c < sheet.rows()[r].size(); ++c) {
            const Cell &cell = sheet.rows()[r][c];
            // A line may have fewer cells than the sheet's row; a cell beyond its end reads as
            // empty text.
            const QString got = int(c) < cells.size() ? cells[int(c)] : QString();
            // A cell that has neither text nor number is not compared.
            if (cell.hasText()) {
                EXPECT_EQ(got, cell.text()) << "row " << r + 1 << " column " << c + 1;
            } else if (cell.hasNumber()) {
                EXPECT_DOUBLE_EQ(got.toDouble(), cell.number()) << "row " << r + 1 << " column " << c + 1;
            }
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique.
// Other characters become underscores and the index is appended, so the first case is called
// ledger_without_rows_0.
INSTANTIATE_TEST_SUITE_P(Reports, ReportWorkbooksTest, ::testing::ValuesIn(_cases()),
                         [](const ::testing::TestParamInfo<Case> &param) {
                             std::string name;
                             for (const char c : std::string(param.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             // Two names that differ only in punctuation would turn out alike; the
                             // index keeps them apart.
                             return name + "_" + std::to_string(param.index);
                         });

// Month names must not follow the default locale, so the texts are checked with Hindi as the
// default.
TEST(ReportWorkbooks, DatesAreEnglishWhateverTheLanguageOfTheComputer)
{
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Hindi, QLocale::India));
    EXPECT_EQ(_period(QDate(2024, 4, 5)), QStringLiteral("5 Apr 2024"));
    EXPECT_EQ(_date(QDate(2024, 4, 5)), QStringLiteral("05-04-2024"));
    EXPECT_EQ(_range(kFrom, kTo), kYear);
    // The default locale is shared by the whole process. The checks above are EXPECTs, which carry
    // on after a failure, so this line is reached; an ASSERT could return early and leave Hindi
    // set for later tests.
    QLocale::setDefault(previous);
}

// Fixes the order of the rules: below zero comes first whatever the limit, then at or below the
// limit is Low, and the rest is OK. Without a limit nothing is Low, so 0 is OK there but Low with
// a limit of 0.
TEST(ReportWorkbooks, StockStatus)
{
    EXPECT_EQ(stockStatus(-2, 5.0), "Negative");
    EXPECT_EQ(stockStatus(-0.5, std::nullopt), "Negative");
    EXPECT_EQ(stockStatus(5, 5.0), "Low");
    EXPECT_EQ(stockStatus(0, 0.0), "Low");
    EXPECT_EQ(stockStatus(0, std::nullopt), "OK");
    EXPECT_EQ(stockStatus(5.001, 5.0), "OK");
}

} // namespace

} // namespace report_workbooks_test
