/*
 * Checks the statement PDFs by rendering small hand-made inputs and looking for phrases in the
 * text read back from the pages. Cells of a row come back parted by spaces, so a phrase such as
 * "Total 0.00 0.00" checks a label together with its figures. The tests before the last call the
 * render functions, which are handed the seller's details. The last one stores them in a temporary
 * database and calls a build function, which reads them itself and returns a future.
 */
#include "services/export/statement_pdf_worker.h"

#include "data/database/store/settings_queries_worker.h"
#include "services/invoice/pdf_probe.h"
#include "support/await_future.h"
#include "support/temp_database.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace statement_pdf_test {

namespace {

// The group comes last so that it can be left out, which gives an account without one.
TrialBalanceRow _row(const char *code, const char *name, AccountType type, double debit, double credit,
                     const char *group = "")
{
    // Counts on across calls and tests, so each row has its own account id; no check relies on a
    // particular value.
    static int64_t id = 0;
    return {.accountId = ++id, .code = code, .name = name, .type = type, .groupName = group, .debit = debit,
            .credit = credit};
}

// Phrases are decoded as UTF-8 because some of them hold a long dash.
bool _has(const QString &text, const char *phrase)
{
    return text.contains(QString::fromUtf8(phrase));
}

// Accounts exist but none has moved, so neither form lists them: Cash must be absent, while the
// column headings and the zero totals remain.
TEST(StatementPdf, EmptyBooksShowTheHeadingTotalsAndNothingPosted)
{
    const std::vector<TrialBalanceRow> rows{_row("1001", "Cash", AccountType::asset, 0, 0),
                                            _row("3001", "Capital", AccountType::equity, 0, 0)};
    for (const bool grouped : {false, true}) {
        const testsupport::PdfProbe probe(renderTrialBalancePdf(QDate(2025, 3, 31), "Sharma Traders", {}, grouped, rows));
        // The page is A4 in points: 210 mm / 25.4 * 72 = 595.28.
        EXPECT_NEAR(probe.pageSize().width(), 595.28, 0.5);
        EXPECT_NEAR(probe.pageSize().height(), 841.89, 0.5);
        EXPECT_EQ(probe.pages(), 1);
        const QString text = probe.flatText();
        EXPECT_TRUE(_has(text, grouped ? "Group Type Debit Credit" : "Code Account Type Debit Credit")) << text.toStdString();
        EXPECT_TRUE(_has(text, grouped ? "TRIAL BALANCE — GROUPED" : "TRIAL BALANCE")) << text.toStdString();
        EXPECT_TRUE(_has(text, "As at 31 Mar 2025"));
        EXPECT_TRUE(_has(text, "Total 0.00 0.00"));
        EXPECT_TRUE(_has(text, "Nothing posted yet."));
        // No seller details given: the business name alone at the left.
        EXPECT_TRUE(_has(text, "Sharma Traders"));
        EXPECT_FALSE(_has(text, "Ph:"));
        EXPECT_FALSE(_has(text, "GSTIN"));
        EXPECT_FALSE(_has(text, "Cash"));
    }
}

// The same rows are rendered flat and grouped, because the two treat an account with both sums
// differently: Sundry Creditors, 100 debit and 600 credit, is netted to 500.00 in the flat form
// but keeps both sums in its group.
TEST(StatementPdf, TrialBalanceRowsCellsAndTotals)
{
    const std::vector<TrialBalanceRow> rows{
        _row("1001", "Cash in Hand", AccountType::asset, 1234567.5, 0, "Current Assets"),
        _row("1002", "Idle Account", AccountType::asset, 0, 0, "Current Assets"),
        _row("2001", "Sundry Creditors", AccountType::liability, 100, 600, "Current Liabilities"),
        _row("4001", "Sales", AccountType::income, 0, 1234067.5, ""),
    };
    StatementSeller seller;
    seller.address = "12 MG Road, Pune";
    seller.phone = "98200 11111";
    seller.gstin = "27ABCDE1234F1Z0";
    const testsupport::PdfProbe plain(renderTrialBalancePdf(QDate(2025, 3, 31), "Sharma Traders", seller, false, rows));
    const QString text = plain.flatText();
    // Amounts use Indian digit grouping, 12,34,567.50. The newline at the end of a phrase pins the
    // amount as the last thing on its line, so no second figure can follow. Both totals agree
    // because the credits are 500 + 1234067.50.
    for (const char *phrase : {"12 MG Road, Pune", "Ph: 98200 11111", "GSTIN: 27ABCDE1234F1Z0",
                               "1001 Cash in Hand Asset 12,34,567.50\n", "2001 Sundry Creditors Liability 500.00\n",
                               "4001 Sales Income 12,34,067.50", "Total 12,34,567.50 12,34,567.50"})
        EXPECT_TRUE(_has(text, phrase)) << phrase << "\n" << text.toStdString();
    EXPECT_FALSE(_has(text, "Idle Account"));
    EXPECT_FALSE(_has(text, "Nothing posted yet."));
    EXPECT_FALSE(_has(text, "600.00")) << "an account debited and credited shows its balance, not both sums";

    // Grouped: one row per nature and group, the type's label for accounts without one.
    const QString grouped = testsupport::PdfProbe(renderTrialBalancePdf(QDate(2025, 3, 31), "S", seller, true, rows)).flatText();
    // Sales has no group and appears under Income, the label of its type, which is why the word
    // stands twice.
    for (const char *phrase : {"Current Assets Asset 12,34,567.50", "Current Liabilities Liability 100.00 600.00",
                               "Income Income 12,34,067.50"})
        EXPECT_TRUE(_has(grouped, phrase)) << phrase << "\n" << grouped.toStdString();
}

// The rows must fill at least three pages, so that there is a middle page besides the first and
// the last.
TEST(StatementPdf, ALongChartRepeatsTheHeadingRowButNotTheHeader)
{
    std::vector<TrialBalanceRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(_row(qPrintable(QString::number(1000 + i)), qPrintable(QStringLiteral("Account %1").arg(i)),
                            AccountType::expense, 100 + i, 0));
    const testsupport::PdfProbe probe(renderTrialBalancePdf(QDate(2025, 3, 31), "Sharma Traders", {}, false, rows));
    ASSERT_GE(probe.pages(), 3);
    for (int page = 1; page <= probe.pages(); ++page) {
        const QString text = probe.flatText(page);
        EXPECT_TRUE(_has(text, "Code Account Type Debit Credit")) << "page " << page;
        // Comparing with page == 1 checks both directions: the name must be on the first page and
        // must be missing from the others.
        EXPECT_EQ(_has(text, "Sharma Traders"), page == 1) << "page " << page;
        EXPECT_EQ(_has(text, "As at 31 Mar 2025"), page == 1) << "page " << page;
    }
    // The last account has to be on the last page, so no rows are lost at the end.
    EXPECT_TRUE(_has(probe.flatText(probe.pages()), "Account 199"));
}

// A section whose amount is 0 gets no rows, which is how a case asks for an empty one. Equity also
// brings a Drawings row without a group, at 0. The profit counts towards total equity, so the
// sheet balances when assets equal liabilities + equity + profit.
BalanceSheet _sheet(double assets, double liabilities, double equity, double profit)
{
    BalanceSheet s;
    if (assets != 0)
        s.assets.push_back({1, "Cash in Hand", "Current Assets", assets});
    if (liabilities != 0)
        s.liabilities.push_back({2, "Sundry Creditors", "Current Liabilities", liabilities});
    if (equity != 0) {
        s.equity.push_back({3, "Capital", "Capital", equity});
        s.equity.push_back({4, "Drawings", "", 0});
    }
    s.profit = profit;
    s.totalAssets = assets;
    s.totalLiabilities = liabilities;
    s.totalEquity = equity + profit;
    return s;
}

TEST(StatementPdf, BalanceSheetSectionsAndTheDifferenceLine)
{
    // Each case lists phrases that must appear and phrases that must not, so it can also pin down
    // a line that is left out.
    struct Case
    {
        BalanceSheet sheet;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    };
    // The first sheet balances as 1000 = 800 + 200 and has no liabilities, so a note stands in for
    // their rows. The third is short by 987.50 - 1000 = -12.50: the difference is assets minus the
    // other side, with its sign. The last balances with a loss, 300 = 500 - 200.
    const std::vector<Case> cases{
        {_sheet(1000, 0, 800, 200),
         {"BALANCE SHEET", "As at 31 Mar 2025", "ASSETS", "Cash in Hand 1,000.00", "Total assets 1,000.00",
          "No liabilities posted", "Total liabilities 0.00", "Capital 800.00", "Total Capital 800.00", "Drawings 0.00",
          "Total Other 0.00", "Profit / (loss) for the period 200.00", "Total equity 1,000.00",
          "Total liabilities & equity 1,000.00"},
         {"Difference", "Sundry Creditors"}},
        // 0.004 rounds to nothing.
        {_sheet(1000.004, 500, 500, 0), {"Sundry Creditors 500.00"}, {"Difference", "No liabilities posted"}},
        {_sheet(987.5, 500, 500, 0), {"Difference — books do not balance: -12.50"}, {}},
        // A loss shows with its sign.
        {_sheet(300, 0, 500, -200), {"Profit / (loss) for the period -200.00"}, {"Difference"}},
    };
    for (const Case &c : cases) {
        const QString text =
            testsupport::PdfProbe(renderBalanceSheetPdf(QDate(2025, 3, 31), c.sheet, "Sharma Traders", {})).flatText();
        for (const char *phrase : c.present)
            EXPECT_TRUE(_has(text, phrase)) << phrase << "\n" << text.toStdString();
        for (const char *phrase : c.absent)
            EXPECT_FALSE(_has(text, phrase)) << phrase << "\n" << text.toStdString();
    }
}

TEST(StatementPdf, ProfitAndLossShowsBothStockLinesAndTheTabsNet)
{
    ProfitAndLoss pl;
    pl.income = {{1, "Sales", "Direct Income", 6900}};
    pl.expenses = {{2, "Purchases", "Direct Expenses", 8000}, {3, "Shop Rent", "Indirect Expenses", 1250}};
    pl.totalIncome = 6900;
    pl.totalExpenses = 9250;
    pl.openingStock = 29500;
    pl.closingStock = pl.systemClosingStock = 33000;
    // Gross profit takes only the direct expenses: 6900 - 8000 + 33000 - 29500 = 2400. The rent of
    // 1250 then comes off for the net, 1150, which the input does not set.
    pl.grossProfit = 6900 - 8000 + 33000 - 29500;
    const QString text =
        testsupport::PdfProbe(renderProfitLossPdf(QDate(2026, 4, 1), QDate(2027, 3, 31), pl, "Sharma Traders", {}))
            .flatText();
    for (const char *phrase : {"PROFIT & LOSS", "1 Apr 2026 to 31 Mar 2027", "Sales 6,900.00", "Shop Rent 1,250.00",
                               "Total expenses 9,250.00", "Opening stock 29,500.00",
                               "Closing stock (system figure) 33,000.00", "Gross profit 2,400.00",
                               "Net profit 1,150.00"})
        EXPECT_TRUE(_has(text, phrase)) << phrase << "\n" << text.toStdString();

    // The system figure stays at 33000, so the 20,000.00 expected below can come only from the
    // entered one. Gross profit is a stored field and has to be set again after the stock changes.
    pl.closingStock = 20000;
    pl.closingStockOverridden = true;
    pl.grossProfit = 6900 - 8000 + 20000 - 29500;
    const QString loss =
        testsupport::PdfProbe(renderProfitLossPdf(QDate(2026, 4, 1), QDate(2027, 3, 31), pl, "S", {})).flatText();
    EXPECT_TRUE(_has(loss, "Closing stock (entered manually) 20,000.00")) << loss.toStdString();
    // The gross figure is -10600, and less the rent of 1250 that makes -11850. A loss changes the
    // label and is printed without a minus sign.
    EXPECT_TRUE(_has(loss, "Net loss 11,850.00")) << loss.toStdString();
}

// First reads the seller back from the database, then damages the stored logo and checks that the
// PDF still carries the other details.
TEST(StatementPdf, TheSellerIsReadFromTheBooksAndABrokenLogoIsLeftOut)
{
    testsupport::TempDatabase t;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before the image is saved into it; the bytes land in
    // png.
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    t.sync([&](sql::Executor &ex) {
        saveSetting(ex, t.db(), "address", "Shop 4, Market Yard");
        saveSetting(ex, t.db(), "phone", "020 2444 0000");
        saveLogo(ex, t.db(), png);
    });
    StatementSeller seller = t.sync([&](sql::Executor &ex) { return readStatementSeller(ex, t.db()); });
    EXPECT_EQ(seller.address, "Shop 4, Market Yard");
    EXPECT_EQ(seller.phone, "020 2444 0000");
    // No GSTIN was saved, and the missing setting reads as an empty text.
    EXPECT_EQ(seller.gstin, "");
    // The size shows that the stored bytes were decoded into the same image.
    EXPECT_EQ(seller.logo.size(), QSize(40, 20));

    // Puts text that no image format matches in place of the logo; the build below must go on
    // without a picture.
    t.sync([&](sql::Executor &ex) { saveSetting(ex, t.db(), "blob_logo", "not an image"); });
    // Only the business name and the database are passed, so the address and phone found in the
    // text must have been read by the build itself.
    const QByteArray pdf = testsupport::awaitFuture(
        buildBalanceSheetPdf(QDate(2025, 3, 31), _sheet(10, 0, 10, 0), "Sharma Traders", t.db()));
    const QString text = testsupport::PdfProbe(pdf).flatText();
    EXPECT_TRUE(_has(text, "Shop 4, Market Yard"));
    EXPECT_TRUE(_has(text, "Ph: 020 2444 0000"));
}

} // namespace

} // namespace statement_pdf_test
