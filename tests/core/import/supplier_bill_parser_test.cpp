// Reading a supplier's bill: labelled fields in sheets and in PDF text, dates with and without labels, the
// totals, the item columns of a header, item lines from rows and from text lines, and reading a file's bytes.
#include "core/import/supplier_bill_parser.h"

#include "core/import/import_limits.h"
#include "core/import/import_readers.h"
#include "core/import/import_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace supplier_bill_parser_test {

using namespace importtest;

namespace {

QList<TableSheet> sheet(const QList<QStringList> &rows)
{
    return {TableSheet{QStringLiteral("Sheet1"), rows}};
}

CapturedField<QString> high(const char *text) { return {QString::fromUtf8(text), Confidence::high}; }

} // namespace

TEST(SupplierBill, InvoiceNumberFromALabelledCellOrTheCellsBesideIt)
{
    struct Case { QList<QStringList> rows; CapturedField<QString> expected; };
    const Case cases[] = {
        {{{"Invoice No: INV-001"}}, high("INV-001")},
        {{{"Invoice No", "INV-001"}}, high("INV-001")},
        {{{"Bill No", "12/05/2024", "B-77"}}, high("B-77")},     // a date is not a number
        {{{"Inv No", "", "  A/123  "}}, high("A/123")},
        {{{"Invoice", "Number"}, {"Bill Number", "NODIGITS"}}, {}}, // no digit anywhere, no pattern match
        {{{"TAX INVOICE"}, {"# INV-000123"}}, high("INV-000123")},   // an online invoicing service's heading
        {{{"#", "Item", "Amount"}, {"1", "Pen", "50"}}, {}},       // an item table's "#" column is no number
        {{{"# Item & Description", "Qty"}, {"1 Pen", "5"}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captureFromSheets(sheet(c.rows)).invoiceNo, c.expected) << c.rows.front().join('|').toStdString();
    // Without a label cell, the pattern over the joined text.
    EXPECT_EQ(captureFromSheets(sheet({{"Tax invoice number #TI/55 of March"}})).invoiceNo, high("TI/55"));
}

TEST(SupplierBill, DatesByLabelByDayNumberAndByGuess)
{
    EXPECT_EQ(captureFromSheets(sheet({{"Invoice Date", "45000"}})).date,
              (CapturedField<QDate>{QDate(2023, 3, 15), Confidence::high}));
    EXPECT_EQ(captureFromSheets(sheet({{"Invoice Date: 05-06-2024"}})).date,
              (CapturedField<QDate>{QDate(2024, 6, 5), Confidence::high}));

    struct Case { const char *text; CapturedField<QDate> expected; };
    const Case cases[] = {
        {"ACME\nDated 05-06-2024\nTotal 100", {QDate(2024, 6, 5), Confidence::high}},
        {"ACME\nPayment by 07/08/2024\nthanks", {QDate(2024, 8, 7), Confidence::low}},
        {"Due Date: 30/06/2024\nInvoice Date: 01/06/2024", {QDate(2024, 6, 1), Confidence::high}}, // no due date
        {"Invoice Date 12 Mar 2024", {QDate(2024, 3, 12), Confidence::high}},
        {"nothing here", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captureFromText(QString::fromUtf8(c.text)).date, c.expected) << c.text;
}

TEST(SupplierBill, TotalsByLabelElseTheLargestAmountFromAThousand)
{
    const CapturedBill labelled = captureFromSheets(sheet({{"Taxable Value", "1,000.00"}, {"Total GST", "180"},
                                                           {"Grand Total", "1,180.00"}, {"Other", "99,999"}}));
    EXPECT_EQ(labelled.taxable, (CapturedField<double>{1000.0, Confidence::high}));
    EXPECT_EQ(labelled.tax, (CapturedField<double>{180.0, Confidence::high}));
    EXPECT_EQ(labelled.total, (CapturedField<double>{1180.0, Confidence::high}));
    EXPECT_EQ(captureFromSheets(sheet({{"a", "250"}, {"b", "4,500.50"}, {"c", "1200"}})).total,
              (CapturedField<double>{4500.5, Confidence::low}));
    EXPECT_EQ(captureFromSheets(sheet({{"a", "250"}, {"b", "999.99"}})).total, CapturedField<double>{});
    // In text: the amount on the label's line, else on the next line.
    const CapturedBill text = captureFromText("Sub Total\n2,000.00\nGrand Total Rs. 2,360.00\n");
    EXPECT_EQ(text.taxable, (CapturedField<double>{2000.0, Confidence::high}));
    EXPECT_EQ(text.total, (CapturedField<double>{2360.0, Confidence::high}));
}

TEST(SupplierBill, SupplierAndGstinFromTheTopOfTheText)
{
    const CapturedBill bill = captureFromText("TAX INVOICE\n12\n1,234.00\nSharma Hardware Mart\nGSTIN: 27ABCDE1234F1Z0\n");
    EXPECT_EQ(bill.supplierName, (CapturedField<QString>{QString("Sharma Hardware Mart"), Confidence::low}));
    EXPECT_EQ(bill.gstin, high("27ABCDE1234F1Z0"));
    EXPECT_EQ(captureFromSheets(sheet({{"Supplier", "AB"}, {"Vendor: Om Traders"}})).supplierName, high("Om Traders"));
}

TEST(SupplierBill, HeaderColumnsAndLinesFromRows)
{
    // "Unit Price" is the unit column; "GST Rate" comes after a rate column and gives nothing; "GST %" the GST.
    const CapturedBill bill = captureFromSheets(sheet({
        {"Bill No", "S-1"},
        {"Sl", "Item Description", "HSN", "Qty", "Unit Price", "Rate", "GST Rate", "GST %", "Amount"},
        {"1", "Blue Pen", "9608", "10", "NOS", "5", "", "0.05", "50"},
        {"2", "Ink", "", "", "", "", "", "12%", "240"},
        {"", "", "", "", "", "", "", "", ""},
        {"3", "Note", "", "", "", "", "", "", ""},  // a miss, passed over
        {"4", "Stapler", "", "2", "", "60", "", "18", ""},
        {"", "Total", "", "", "", "", "", "", "410"},
        {"5", "After total", "", "1", "", "1", "", "", "1"},
    }));
    const std::vector<CapturedLine> expected{{"Blue Pen", 10, "NOS", 5, 5}, {"Ink", 1, "", 240, 12},
                                             {"Stapler", 2, "", 60, 18}};
    EXPECT_EQ(bill.lines, expected);
    // Two misses in a row end the lines.
    const CapturedBill ended = captureFromSheets(sheet({{"Product", "Amount"}, {"A", "1"}, {"", "2"}, {"B", ""}, {"C", "3"}}));
    EXPECT_EQ(ended.lines, (std::vector<CapturedLine>{{"A", 1, "", 1, 0}}));
    // No header, no lines; a quantity of 0 keeps 0 and the rate is the amount.
    EXPECT_TRUE(captureFromSheets(sheet({{"Blue Pen", "10", "50"}})).lines.empty());
    EXPECT_EQ(captureFromSheets(sheet({{"Item", "Qty", "Amount"}, {"Free", "0", "75"}})).lines,
              (std::vector<CapturedLine>{{"Free", 0, "", 75, 0}}));
}

TEST(SupplierBill, ItemLinesFromText)
{
    struct Case { const char *line; std::vector<CapturedLine> expected; };
    const Case cases[] = {
        {"1. Steel bolt 7318 10 12.50 125.00 18%", {{"Steel bolt", 10, "", 12.5, 18}}},
        {"Cement bag 50 380.00 19400.00", {{"Cement bag", 19400.0 / 380.0, "", 380, 0}}},
        {"Cable 2.5mm 10 45.00 450.00", {{"Cable", 10, "", 45, 0}}},
        {"Rope 0 450.00", {{"Rope", 1, "", 0, 0}}},
        {"Glue 25.00 100.00", {{"Glue", 4, "", 25, 0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captureFromText(QStringLiteral("Description  Qty  Rate  Amount\n") + c.line).lines, c.expected) << c.line;

    const QString text = "Item Qty Rate Amount\n"
                         "Pen 2 5.00 10.00\n"
                         "only 5\n"             // one number: a miss
                         "Ink 1 20.00 20.00\n"
                         "x 1 2 3\n"            // too short a description
                         "7 8 9\n"              // and again: the lines end
                         "Tape 1 3.00 3.00\n";
    EXPECT_EQ(captureFromText(text).lines, (std::vector<CapturedLine>{{"Pen", 2, "", 5, 0}, {"Ink", 1, "", 20, 0}}));
    for (const char *stop : {"Total 30.00", "Grand Total 30", "Sub Total 3", "Taxable 30", "CGST 1.00 1.00", "IGST 9% 3.00 3.00"})
        EXPECT_EQ(captureFromText(QStringLiteral("Item Qty Rate Amount\n%1\nPen 2 5.00 10.00").arg(stop)).lines.size(), 0u) << stop;
    const CapturedBill empty = captureFromText("  \n ");
    EXPECT_EQ(empty.fieldsFound(), 0);
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_TRUE(empty.isEmpty());
}

TEST(SupplierBill, LeavesOutFiguresAndRowsPastTheLimitAndCutsNames)
{
    const QString limit = QString::fromUtf8(" (₹10,00,00,00,000 at most)");
    const QString leftOut = QString::fromUtf8("Left out — ");
    const QString name(kMaxImportedName + 80, u'S');
    const QString cutName = name.left(kMaxImportedName - 1) + QChar(0x2026);

    // A spreadsheet bill: a figure at the limit is kept, one past it is left out and named; item rows likewise,
    // and a row left out does not end the rows.
    const CapturedBill sheets = captureFromSheets(sheet({
        {"Supplier", name},
        {"Taxable Value", "10,00,00,00,000.00"},
        {"Grand Total", "10,00,00,00,000.01"},
        {"Description", "Unit", "Qty", "Rate", "Amount"},
        {"Bolt", "NOS", "1", "10,00,00,00,000.00", "10,00,00,00,000.00"},
        {"Nut", "NOS", "2", "10,00,00,00,000.00", "20,00,00,00,000.00"},
        {"Shim", "NOS", "1000000", "20000", ""},
        {name, name, "3", "5.00", "15.00"},
    }));
    EXPECT_EQ(sheets.supplierName.value, cutName);
    EXPECT_EQ(sheets.taxable.value, kMaxAmount);
    EXPECT_FALSE(sheets.total.found()); // refused, and no guess takes its place
    EXPECT_EQ(sheets.lines, (std::vector<CapturedLine>{{"Bolt", 1, "NOS", kMaxAmount, 0}, {cutName, 3, cutName, 5, 0}}));
    EXPECT_EQ(sheets.problems,
              QStringList({leftOut + "Total: Amount too large: 10,00,00,00,000.01" + limit,
                           leftOut + "Item row \"Nut\": Amount too large: 20,00,00,00,000.00" + limit,
                           leftOut + QString::fromUtf8("Item row \"Shim\": Amount too large: ₹20,00,00,00,000.00") +
                               limit}));

    // A PDF's text the same way.
    const CapturedBill text = captureFromText("Tax Invoice\n" + name + "\nGrand Total 999999999999999999.00\n"
                                              "Description  Qty  Rate  Amount\n"
                                              "1. Steel bolt 7318 10 12.50 125.00 18%\n"
                                              "2. Gold bar 1 20,00,00,00,000.00 20,00,00,00,000.00\n"
                                              "3. Nut 5 2.00 10.00\n");
    EXPECT_EQ(text.supplierName, (CapturedField<QString>{cutName, Confidence::low}));
    EXPECT_FALSE(text.total.found());
    EXPECT_EQ(text.lines, (std::vector<CapturedLine>{{"Steel bolt", 10, "", 12.5, 18}, {"Nut", 5, "", 2, 0}}));
    EXPECT_EQ(text.problems, QStringList({leftOut + "Total: Amount too large: 999999999999999999.00" + limit,
                                          leftOut + "Item row \"Gold bar\": Amount too large: 20,00,00,00,000.00" +
                                              limit}));
}

TEST(SupplierBill, ReadsFiguresOnlyFromWholeNumbersAndNeverGuessesADateAPhoneOrAGstin)
{
    const auto tooLarge = [](const char *figure, const char *written) {
        return QString::fromUtf8("Left out — ") + QString::fromUtf8(figure) + QStringLiteral(": ") +
               amountTooLargeText(QString::fromUtf8(written));
    };
    const CapturedField<double> none{};
    const auto low = [](double v) { return CapturedField<double>{v, Confidence::low}; };
    const auto highAmount = [](double v) { return CapturedField<double>{v, Confidence::high}; };
    struct Case
    {
        const char *name;
        std::variant<QString, QList<QStringList>> bill; // a PDF's text, or a sheet's rows
        CapturedField<double> taxable;
        CapturedField<double> total;
        QStringList problems;
        std::vector<CapturedLine> lines{};
    };
    const Case cases[] = {
        {"labelled total of 20 digits", QString("Invoice Total: 99999999999999999999.00\nInvoice Date 15/03/2026"), none,
         none, {tooLarge("Total", "99999999999999999999.00")}},
        {"bare total of 20 digits", QString("Total: 99999999999999999999.00\nDated 15/03/2026"),
         none, none, {tooLarge("Total", "99999999999999999999.00")}},
        {"taxable value of 20 digits", QString("Taxable Value: 12345678901234567890.00\nGrand Total Rs.2,360.00"), none,
         highAmount(2360), {tooLarge("Taxable value", "12345678901234567890.00")}},
        {"Indian grouping past the limit", QString("Grand Total 1,23,45,67,89,01,23,45,67,890.00"), none, none,
         {tooLarge("Total", "1,23,45,67,89,01,23,45,67,890.00")}},
        {"a number too long to hold at all", QString("Grand Total ") + QString(400, u'9') + ".00", none, none,
         {tooLarge("Total", (QString(400, u'9') + ".00").toUtf8().constData())}},
        {"item amount of 20 digits; it is the largest, so no total is guessed either",
         QString("Description  Qty  Rate  Amount\n1. Gold bar 1 99999999999999999999.00 99999999999999999999.00\n"
                 "2. Nut 5 2.00 10.00"),
         none, none,
         {tooLarge("Total", "99999999999999999999.00"),
          QString::fromUtf8("Left out — Item row \"Gold bar\": ") +
              amountTooLargeText(QString("99999999999999999999.00"))},
         {{"Nut", 5, "", 2, 0}}},
        {"guess passes over dates, years, phones and GSTIN digits",
         QString("ACME Traders\nInvoice Date: 15 Mar 2026\nPh: +91 98765 43210, 080-2345 6789\nMobile 9876543210\n"
                 "GSTIN 27ABCDE1234F1Z0\nFY 2025-26 due 30/04/2026\nHSN 12.03.2026\nAmount 1,500.00"),
         none, low(1500), {}},
        {"sheet: labelled total past the limit", QList<QStringList>{{"Invoice Date", "15/03/2026"}, {"Grand Total", "10000000000.01"}},
         none, none, {tooLarge("Total", "10000000000.01")}},
        {"sheet: labelled total as an exponent", QList<QStringList>{{"Invoice Date", "15/03/2026"}, {"Grand Total", "1.18e15"}},
         none, none, {tooLarge("Total", "1.18e15")}},
        {"sheet: exponent within the limit", QList<QStringList>{{"Grand Total", "1.18E+05"}}, none, highAmount(118000), {}},
        {"sheet: guess passes over a day number, a year and a phone",
         QList<QStringList>{{"Invoice Date", "46096"}, {"Bill Date", "15 Mar 2026"}, {"Phone", "9876543210"},
                            {"GSTIN", "27ABCDE1234F1Z0"}, {"Freight", "1,200"}},
         none, low(1200), {}},
    };
    for (const Case &c : cases) {
        const CapturedBill bill = std::holds_alternative<QString>(c.bill)
                                      ? captureFromText(std::get<QString>(c.bill))
                                      : captureFromSheets(sheet(std::get<QList<QStringList>>(c.bill)));
        EXPECT_EQ(bill.taxable, c.taxable) << c.name;
        EXPECT_EQ(bill.total, c.total) << c.name;
        EXPECT_EQ(bill.problems, c.problems) << c.name;
        EXPECT_EQ(bill.lines, c.lines) << c.name;
    }
}

// The bill's own total: a total labelled on its own line wins over a figure taken from the line below a label;
// phone and account numbers and long bare digit runs are never amounts; the total is checked against the taxable
// value and tax; and every figure refused as too large is listed, whatever wrote it.
TEST(SupplierBill, TheBillsOwnTotalWinsAndIsCheckedAgainstTaxableAndTax)
{
    const QStringList head = {"ACME Traders", "GSTIN: 27AAAPL1234C1Z5", "Phone: +91 98765 43210", "Invoice No: A-17",
                              "Date: 05/12/2026", "Taxable Value: 1,000.00", "Total Tax: 180.00"};
    const auto high = [](double v) { return CapturedField<double>{v, Confidence::high}; };
    const auto low = [](double v) { return CapturedField<double>{v, Confidence::low}; };
    const auto notSum = [](const char *total) {
        return QString::fromUtf8("Total: %1 is not the taxable value and tax added up (₹1,180.00)").arg(total);
    };
    const QString tooLarge = QString::fromUtf8("Left out — Tax: ") + amountTooLargeText(QString("99999999999999999999"));
    struct Case
    {
        const char *name;
        QStringList tail;
        CapturedField<double> tax;
        CapturedField<double> total;
        QStringList problems;
    };
    const Case cases[] = {
        {"a phone number below 'Amount payable'",
         {"Total: 1,180.00", "Amount payable at counter", "Call 9876543210 for support"}, high(180), high(1180), {}},
        {"the labelled total alone", {"Total: 1,180.00"}, high(180), high(1180), {}},
        {"no labelled total: the guess is checked",
         {"Amount payable at counter", "Call 9876543210 for support"}, high(180), low(1000),
         {notSum("₹1,000.00")}},
        {"an account number beside 'Amount payable'",
         {"Total: 1,180.00", "Amount payable to A/c No. 123456789"}, high(180), high(1180), {}},
        {"a phone beside 'Amount payable'",
         {"Total Rs. 1,180.00/-", "Amount payable: call +91 98765 43210"}, high(180), high(1180), {}},
        {"a total that is not the sum", {"Total: 1,250.00"}, high(180), low(1250), {notSum("₹1,250.00")}},
        {"a round-off within a rupee", {"Round off: -0.40", "Grand Total: 1,179.60"}, high(180), high(1179.6), {}},
        {"a labelled total of ten digits is read, and checked", {"Total: 9876543210"}, high(180), low(9876543210.0),
         {notSum("₹9,87,65,43,210.00")}},
    };
    for (const Case &c : cases) {
        const CapturedBill bill = captureFromText((head + c.tail).join('\n'));
        EXPECT_EQ(bill.taxable, high(1000)) << c.name;
        EXPECT_EQ(bill.tax, c.tax) << c.name;
        EXPECT_EQ(bill.total, c.total) << c.name;
        EXPECT_EQ(bill.problems, c.problems) << c.name;
    }
    EXPECT_EQ(captureFromText(head.join('\n')).date, (CapturedField<QDate>{QDate(2026, 12, 5), Confidence::high}));

    // A tax under its bare word, in text and in a sheet; past the limit it is listed.
    EXPECT_EQ(captureFromText("Tax: 180.00\nTotal 1,180.00").tax, high(180));
    EXPECT_EQ(captureFromSheets(sheet({{"Taxable Value", "1000"}, {"Tax", "180"}, {"Total", "1180"}})).total, high(1180));
    const CapturedBill tax = captureFromText("ACME Traders\nTax: 99999999999999999999\nGrand Total 1,180.00");
    EXPECT_FALSE(tax.tax.found());
    EXPECT_EQ(tax.total, high(1180));
    EXPECT_EQ(tax.problems, QStringList{tooLarge});

    // A workbook's number cell beside "Total", as the spreadsheet programs write 1.18e15.
    for (const QByteArray &written : {QByteArray("1.18E+15"), QByteArray("1180000000000000")}) {
        const QByteArray xlsx = makeXlsx({{"xl/worksheets/sheet1.xml",
                                           sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Total</t></is></c>"
                                                    "<c r=\"B1\"><v>" + written + "</v></c></row>")}});
        const CapturedBill bill = readBill(ImportFile{xlsx, "bill.xlsx"}).bill;
        EXPECT_FALSE(bill.total.found()) << written.constData();
        EXPECT_EQ(bill.problems, QStringList{QString::fromUtf8("Left out — Total: ") +
                                             amountTooLargeText(QString::fromLatin1(written))})
            << written.constData();
    }
}

// The bills invoicing and accounting programs print: each case a bill as a reader meets it (a PDF's words on the
// page, a text file, a sheet's rows), and the figures it must give, or leave to the user with a word.
TEST(SupplierBill, ReadsWhatInvoicingProgramsPrintAndNeverAWrongFigureAsCertain)
{
    const auto high = [](double v) { return CapturedField<double>{v, Confidence::high}; };
    const auto low = [](double v) { return CapturedField<double>{v, Confidence::low}; };
    const CapturedField<double> none{};
    // A PDF page: each text at its own place, as invoicing programs draw it; y grows up the page.
    struct Text { double x; double y; const char *text; };
    const auto page = [](std::initializer_list<Text> texts) {
        QList<PositionedWord> words;
        for (const Text &t : texts) {
            double x = t.x;
            for (const QString &w : QString::fromUtf8(t.text).split(' ', Qt::SkipEmptyParts)) {
                words.push_back({w, x, x + 4.2 * w.size(), t.y});
                x += 4.2 * (w.size() + 1);
            }
        }
        return QList<QList<PositionedWord>>{words};
    };
    struct Case
    {
        const char *name;
        std::function<CapturedBill()> read;
        CapturedField<double> taxable;
        CapturedField<double> tax;
        CapturedField<double> total;
        int problems = 0;
    };
    const Case cases[] = {
        {"PDF: each label and figure placed on its own; PIN and SAC codes are no total",
         [&] {
             return captureFromPdfWords(page({{40, 800, "Mehta Services, Mumbai 400002"}, {40, 780, "SAC 996719"},
                                              {350, 300, "Taxable Value"}, {480, 300, "1,000.00"},
                                              {350, 285, "IGST @ 18%"}, {480, 285, "180.00"},
                                              {350, 270, "Invoice Value"}, {480, 270, "1,180.00"}}));
         },
         high(1000), high(180), high(1180)},
        {"PDF: bank details beside the totals on one baseline",
         [&] {
             return captureFromPdfWords(page({{40, 300, "A/c No: 50200012345678"}, {350, 300, "Grand Total"},
                                              {480, 300, "1,18,000.00"}, {40, 285, "IFSC: HDFC0001234"},
                                              {350, 285, "Round off"}, {480, 285, "0.20"}}));
         },
         none, none, high(118000)},
        {"text: an account number runs up to the total's label",
         [] { return captureFromText("A/c No: 50200012345678  Grand Total  1,18,000.00\nRound off 0.20"); }, none,
         none, high(118000)},
        {"text: a phone number beside Net Amount",
         [] { return captureFromText("Mob 98250 12345  Net Amount  2,360.00\nE & O.E.  Page 1 of 1"); }, none, none,
         high(2360)},
        {"CGST Amount and SGST Amount: the tax is their sum",
         [] {
             return captureFromText("Taxable Value 1,000.00\nCGST Amount 90.00\nSGST Amount 90.00\nTotal 1,180.00");
         },
         high(1000), high(180), high(1180)},
        {"tax as Add: CGST / Add: SGST lines with rates, and a round-off",
         [] {
             return captureFromText("Taxable Amount  4,512.40\nAdd: CGST @ 6%  270.74\nAdd: SGST @ 6%  270.74\n"
                                    "Round Off  0.12\nTOTAL AMOUNT\nRs. 5,054.00");
         },
         high(4512.4), high(541.48), high(5054)},
        {"a sub total before a discount does not add up: every figure not named for itself is a guess",
         [] {
             return captureFromText("Sub Total 1,100.00\nLess: Discount 100.00\nCGST @ 9% 90.00\nSGST @ 9% 90.00\n"
                                    "Grand Total 1,180.00");
         },
         low(1100), low(180), low(1180), 1},
        {"charges after the sub total that do not make the total either: guesses, said in words",
         [] {
             return captureFromText("Sub Total 1,000.00\nFreight Charges 50.00\nCGST @ 9% 90.00\nSGST @ 9% 90.00\n"
                                    "Grand Total 1,300.00");
         },
         low(1000), low(180), low(1300), 1},
        {"tax collected at source is neither tax nor taxable value, but is in the total",
         [] {
             return captureFromText("Taxable Value 1,000.00\nIGST @ 18% 180.00\nTax collected at source 1.18\n"
                                    "Net Amount 1,181.18");
         },
         high(1000), high(180), high(1181.18)},
        {"a labelled ten-digit total within the limit", [] { return captureFromText("Grand Total: 1500000000"); },
         none, none, high(1500000000)},
        {"two labelled totals that disagree: a guess, said in words",
         [] {
             return captureFromText("Taxable Value 1,000.00\nIGST 180.00\nTotal 1,250.00\nGrand Total 12,500.00\n"
                                    "Total due 57,500.00");
         },
         high(1000), low(180), low(12500), 2},
        {"a grid: the heading row's figures are on the table's Total row",
         [] {
             return captureFromSheets(sheet({{"HSN/SAC", "Taxable Value", "CGST Rate", "CGST Amount", "SGST Rate",
                                              "SGST Amount", "Total Tax Amount"},
                                             {"7324", "600", "9%", "54", "9%", "54", "108"},
                                             {"7318", "400", "9%", "36", "9%", "36", "72"},
                                             {"Total", "1000", "", "90", "", "90", "180"}}));
         },
         high(1000), high(180), low(1000), 1},
        {"sheet: the Total row's figure is in the amount column, not the quantity",
         [] {
             return captureFromSheets(sheet({{"Item", "Qty", "Rate", "Amount"}, {"Pipe", "20", "250", "5000"},
                                             {"Total", "20", "", "5900"}}));
         },
         none, none, high(5900)},
        {"sheet: per-row tax columns and a Total row",
         [] {
             return captureFromSheets(sheet({{"Item", "Qty", "Rate", "Taxable", "CGST", "SGST", "Total"},
                                             {"Tiles", "35", "760", "26600", "665", "665", "27930"},
                                             {"Total", "35", "", "26600", "665", "665", "27930"}}));
         },
         high(26600), high(1330), high(27930)},
        {"a text file: columns at runs of spaces, amounts whole",
         [] {
             return readBill(ImportFile{"Invoice No: T-1\nTaxable Value   1,000.00\nCGST   90.00\nSGST   90.00\n"
                                        "Total   1,180.00\n",
                                        "bill.txt"})
                 .bill;
         },
         high(1000), high(180), high(1180)},
        {"a tab-separated text file",
         [] {
             return readBill(ImportFile{"Taxable Value\t1,000.00\nTotal Tax\t180.00\nTotal\t1,180.00\n", "bill.txt"})
                 .bill;
         },
         high(1000), high(180), high(1180)},
    };
    for (const Case &c : cases) {
        const CapturedBill bill = c.read();
        EXPECT_EQ(bill.taxable, c.taxable) << c.name;
        EXPECT_EQ(bill.tax, c.tax) << c.name;
        EXPECT_EQ(bill.total, c.total) << c.name;
        EXPECT_EQ(bill.problems.size(), c.problems) << c.name << "\n" << bill.problems.join('\n').toStdString();
    }
}

TEST(SupplierBill, LabelsAboveTheirValuesAndIdentifiersAreNeverFigures)
{
    // A header grid: "Invoice No." and "Dated" side by side, their values on the row below.
    const CapturedBill grid = captureFromText("Acme Traders        Invoice No.      Dated\n"
                                              "Kalbadevi, Mumbai   GT/2024-25/0187  12-Apr-24\n"
                                              "Buyer (Bill to)\nGSTIN/UIN: 27ABHFS4821Q1ZJ\n");
    EXPECT_EQ(grid.supplierName, (CapturedField<QString>{QString("Acme Traders"), Confidence::low}));
    EXPECT_EQ(grid.invoiceNo, high("GT/2024-25/0187"));
    EXPECT_EQ(grid.date, (CapturedField<QDate>{QDate(2024, 4, 12), Confidence::high}));
    EXPECT_FALSE(grid.gstin.found()); // the buyer's GSTIN is not the supplier's
    EXPECT_FALSE(grid.total.found());  // nothing written as money

    // A CSV row whose unquoted amounts split into more cells than its header is no item, and says so.
    const BillRead csv = readBill(ImportFile{"Item,Qty,Rate,Amount\nLaptop,2,45,000.00,90,000.00\nMouse,1,500,500\n",
                                             "bill.csv"});
    EXPECT_EQ(csv.bill.lines, (std::vector<CapturedLine>{{"Mouse", 1, "", 500, 0}}));
    ASSERT_EQ(csv.bill.problems.size(), 1);
    EXPECT_TRUE(csv.bill.problems.front().contains("Laptop"));

    // A PDF's review text is its rows rebuilt by position.
    const QByteArray pdf = makePdf({textStream("BT /F1 9 Tf 1 0 0 1 350 300 Tm (Grand Total) Tj ET "
                                               "BT /F1 9 Tf 1 0 0 1 480 300 Tm (1,180.00) Tj ET "
                                               "BT /F1 9 Tf 1 0 0 1 40 300 Tm (Mob 98250 12345) Tj ET")});
    const CapturedBill read = readBill(ImportFile{pdf, "bill.pdf"}).bill;
    EXPECT_EQ(read.rawText, QString("Mob 98250 12345  Grand Total  1,180.00"));
    EXPECT_EQ(read.total, (CapturedField<double>{1180.0, Confidence::high}));
}

TEST(SupplierBill, FieldsFoundAndEmptiness)
{
    // A supplier name and a small labelled tax: two fields, but nothing that makes a bill.
    const CapturedBill bill = captureFromSheets(sheet({{"Supplier", "Om Traders"}, {"Tax Amount", "90"}}));
    EXPECT_EQ(bill.fieldsFound(), 2);
    EXPECT_TRUE(bill.isEmpty());
    EXPECT_EQ(bill.rawText, QString("Supplier | Om Traders\nTax Amount | 90"));
    EXPECT_FALSE(captureFromSheets(sheet({{"Invoice No", "A1"}})).isEmpty());
    EXPECT_EQ(confidenceText(Confidence::low), QString("Confidence.low"));
}

TEST(SupplierBill, ReadsPdfsByExtensionOrContentAndNamesEveryFailure)
{
    const QByteArray pdf = makePdf({textStream("(Invoice No: P-9) Tj")});
    EXPECT_EQ(readBill(ImportFile{pdf, "bill.PDF"}).bill.invoiceNo, high("P-9"));
    EXPECT_EQ(readBill(ImportFile{pdf, "bill.dat"}).bill.invoiceNo, high("P-9"));
    const BillRead scan = readBill(ImportFile{makePdf({PdfStream{"/Subtype /Image", "xx"}}), "scan.pdf"});
    EXPECT_EQ(scan.notice, QString::fromUtf8("This PDF has no text in it — it is a scan or a photo. The file will still be "
                                             "attached to the bill; the figures need typing in."));
    EXPECT_TRUE(scan.bill.isEmpty());
    const BillRead csv = readBill(ImportFile{"Invoice No,C-4\n", "bill.csv"});
    EXPECT_EQ(csv.notice, std::nullopt);
    EXPECT_EQ(csv.bill.invoiceNo, high("C-4"));
    const BillRead broken = readBill(ImportFile{QByteArray("PK\x03\x04garbage", 13), "bill.xlsx"});
    ASSERT_TRUE(broken.notice);
    EXPECT_FALSE(broken.notice->isEmpty());
    EXPECT_EQ(broken.bill, CapturedBill{});
}

} // namespace supplier_bill_parser_test
