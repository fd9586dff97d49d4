// Reading a supplier's bill: labelled fields in sheets and in PDF text, dates with and without labels, the
// totals, the item columns of a header, item lines from rows and from text lines, and reading a file's bytes.
#include "core/import/bills/supplier_bill_parser.h"

#include "core/import/import_limits.h"
#include "core/import/import_readers.h"
#include "core/import/import_cancel.h"
#include "core/import/import_test_support.h"
#include "core/import/pdf_test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <variant>

// How a field or a line reads in a failure.
template <class T> void PrintTo(const CapturedField<T> &field, std::ostream *os)
{
    *os << confidenceText(field.confidence).toStdString();
    // The value is optional and is read only behind this test, so a field that found nothing
    // prints its confidence alone. That lets a failure tell "not found" from a captured 0 or an
    // empty string.
    if (field.value)
        *os << " " << ::testing::PrintToString(*field.value);
}

// googletest finds PrintTo by argument-dependent lookup, so both overloads have to stay in the
// global namespace beside the types they print; moved into the test namespace they would no longer
// be found that way, and failures would fall back to raw bytes. A box line at a discount prints as
// "Corrugated Box" 2000 Nos x 18.5 less 5% @0%. Figures come out at the stream's own precision,
// six digits unless it is set otherwise, so two rates can print alike and still differ.
void PrintTo(const CapturedLine &line, std::ostream *os)
{
    *os << '"' << line.description.toStdString() << "\" " << line.qty << " " << line.unit.toStdString() << " x "
        << line.rate;
    // A zero discount is left out to keep the usual line short, so a message without "less" means
    // a discount of exactly 0.
    if (line.discountPercent != 0)
        *os << " less " << line.discountPercent << "%";
    *os << " @" << line.gstRate << "%" << (line.gstRateFromBill ? " (bill's rate)" : "")
        << (line.gstRateUnknown ? " (GST not read)" : "") << (line.figuresAgree ? "" : " (check this)");
}

namespace supplier_bill_parser_test {

using namespace importtest;

namespace {

// The rows become one sheet as they stand: they may differ in length, and a blank cell stays a
// cell, which cases such as the empty one between "Inv No" and its value depend on. What
// captureFromSheets does over several sheets is not exercised through this helper.
QList<TableSheet> sheet(const QList<QStringList> &rows)
{
    return {TableSheet{QStringLiteral("Sheet1"), rows}};
}

// Expected text fields come in three forms: high() for a value the parser vouches for, guess() for
// one it offers to be checked, and a default {} for one it did not find. Comparing whole fields
// holds the value and the confidence together, so the right text with the wrong certainty still
// fails. Some tests below declare a local lambda named high for amounts, which hides this function
// inside them.
CapturedField<QString> high(const char *text)
{
    return {QString::fromUtf8(text), Confidence::high};
}
CapturedField<QString> guess(const char *text)
{
    return {QString::fromUtf8(text), Confidence::low};
}

// A PDF page as invoicing programs draw it: each text at its own place, its words spread 4.2 points a character;
// y grows up the page.
struct Text
{
    // Left edge of the first word; page() works out where the later words stand.
    double x;
    // Baseline of the text. Texts given the same y share a row, and a difference of a few points
    // is how the cases draw wrapped or centred cells.
    double y;
    // A borrowed pointer. Several cases pass the constData() of a temporary byte array, which
    // lives only to the end of the full expression; that works because page() copies the text
    // inside that same expression. Keeping a Text made that way in a variable would leave the
    // pointer dangling.
    const char *text;
};

// Builds a single page, so a document of two pages is written page(...) + page(...). "Part No." at
// x 40 gives "Part" from 40 to 56.8 and "No." from 61 to 73.6: 4.2 points for each character and
// one more character's width between words.
QList<QList<PositionedWord>> page(std::initializer_list<Text> texts)
{
    // Words keep the order in which the texts are given, not their order on the page. Cases use
    // this to hand over a right-hand cell before a left-hand one, or a lower line before a higher
    // one.
    QList<PositionedWord> words;
    for (const Text &t : texts) {
        double x = t.x;
        // Empty parts are dropped, so two spaces inside a text make no wider gap than one. A gap
        // wide enough to part two cells has to be drawn as two texts with their own x.
        for (const QString &w : QString::fromUtf8(t.text).split(' ', Qt::SkipEmptyParts)) {
            words.push_back({w, x, x + 4.2 * double(w.size()), t.y});
            x += 4.2 * double(w.size() + 1);
        }
    }
    return {words};
}

// A line as the reader gives it: ticked (its figures check) unless said otherwise.
CapturedLine line(const char *description, double qty, const char *unit, double rate, double gst, bool agree = true,
                  bool fromBill = false)
{
    // The helper takes agree before fromBill, while CapturedLine holds them the other way round.
    // Both are bool, so swapping them compiles and quietly turns "ticked" into "rate taken from
    // the bill". The discount and the unknown-rate mark keep their defaults; less() or a full
    // CapturedLine sets them.
    return CapturedLine{QString::fromUtf8(description), qty, QString::fromUtf8(unit), rate, gst, fromBill, agree};
}

// The same line with the discount the bill takes off its rate.
CapturedLine less(CapturedLine line, double discountPercent)
{
    // The line arrives by value, so the caller's copy is untouched. The rate stays the one before
    // the discount: 24 × 84.75 is 2,034.00, and 2.5% off it gives the 1,983.15 a bill prints as
    // the amount.
    line.discountPercent = discountPercent;
    return line;
}

} // namespace

// A label that names the invoice or bill makes the number certain; a bare "#" or "No." gives at
// most a guess, and nothing at all where it heads an item table or opens an address. Other
// documents' numbers, such as a challan's, an order's or a cited invoice's, must leave the field
// empty rather than fill it with the wrong one.
TEST(SupplierBill, InvoiceNumberFromALabelledCellOrTheCellsBesideIt)
{
    struct Case
    {
        // Rows of one sheet. The failure message prints the first row, so a case needs at least
        // one.
        QList<QStringList> rows;
        CapturedField<QString> expected;
    };
    // The value may lie in the label's own cell or further along its row, and a cell of the wrong
    // shape is passed over instead of ending the search: after "Bill No" the date 12/05/2024 is
    // skipped and B-77 taken. A date written in the same cell is cut away, so "SH/2231 dt.
    // 05/04/2026" leaves SH/2231.
    const Case cases[] = {
        {{{"Invoice No: INV-001"}}, high("INV-001")},
        {{{"Invoice No", "INV-001"}}, high("INV-001")},
        {{{"Bill No", "12/05/2024", "B-77"}}, high("B-77")}, // a date is not a number
        {{{"Inv No", "", "  A/123  "}}, high("A/123")},
        {{{"Invoice", "Number"}, {"Bill Number", "NODIGITS"}}, {}}, // no digit anywhere, no pattern match
        {{{"TAX INVOICE"}, {"# INV-000123"}}, guess("INV-000123")}, // an online invoicing service's heading
        {{{"#", "Item", "Amount"}, {"1", "Pen", "50"}}, {}},        // an item table's "#" column is no number
        {{{"# Item & Description", "Qty"}, {"1 Pen", "5"}}, {}},
        {{{"No.", "Item", "Qty", "Amount"}, {"1", "Pen", "2", "10"}}, {}}, // nor its "No." column
        {{{"Bill # 2231"}}, high("2231")},
        {{{"No. 412"}, {"No.", "Item", "Amount"}, {"1", "Pen", "10"}}, guess("412")}, // a bare "No." is a guess
        // A number and its date under one label, beside an e-way bill's: the number before the date.
        {{{"Invoice No. / Date", "VT/0412 / 08-01-2025", "E-Way Bill No. / Dt.", "3312 4455 6678 / 10-01-2025"}},
         high("VT/0412")},
        {{{"Invoice No. / Date", "VT/0412 / 08-01-"}, {"", "2025"}}, high("VT/0412")}, // the year wrapped below
        // Another document's number, and a house number, are never the bill's.
        {{{"Ref. Invoice No: NP/0990"}, {"Invoice No.: NP/1003"}}, high("NP/1003")},
        {{{"Against Invoice No", "NP/0990"}}, {}},
        {{{"Kaveri Office Supplies"}, {"No. 14, 2nd Cross, MG Road"}}, {}},
        {{{"No 7 Gandhi Road, Pune 411001"}}, {}},
        {{{"Challan No.", ": 2291   Dt. 03-04-2026"}, {"Order No.", ": PO/77"}}, {}},
        // The number written with its date under "Invoice No. & Date", a payment-terms row under it.
        {{{"Invoice No. & Date", "SH/2231 dt. 05/04/2026"}, {"Terms of Payment: 30 Days", ""}}, high("SH/2231")},
        // A title's running-account number and the label that opens its cell: the latter, a guess, as they differ.
        {{{"TAX INVOICE (R.A. Bill No. 3)"}, {"Bill No. : KC/25-26/017"}}, guess("KC/25-26/017")},
    };
    // The expectations do not stop at the first failure, so one run shows which of the layouts
    // broke. Each is named by its first row with the cells joined by bars.
    for (const Case &c : cases)
        EXPECT_EQ(captureFromSheets(sheet(c.rows)).invoiceNo, c.expected) << c.rows.front().join('|').toStdString();
    // Without a label cell, the pattern over the joined text.
    EXPECT_EQ(captureFromSheets(sheet({{"Tax invoice number #TI/55 of March"}})).invoiceNo, high("TI/55"));

    // In text: a number of two words, never the label on the line below; labels written with no-break and other
    // Unicode spaces.
    struct TextCase
    {
        // UTF-16 literals let the no-break, thin and narrow spaces be written as exact code
        // points; fromUtf16 reads up to the terminating zero.
        const char16_t *text;
        CapturedField<QString> expected;
    };
    // With no cells to bound the value, its end has to be found in the text. A line break ends it,
    // so an empty "Invoice No:" does not take "Date" from the next line, and so does a date: "INV
    // 17 15/01/2026" gives INV 17. Single spaces inside do not end it, which keeps "NIT 2024 0457"
    // whole.
    const TextCase texts[] = {
        {u"Invoice No: INV 001\nDate: 03/12/2024", high("INV 001")},
        {u"Invoice No:\nDate: 03/12/2024", {}},
        {u"Invoice\u00A0No:\u00A0A-17", high("A-17")},
        {u"Bill\u2009No.\u202F57", high("57")},
        {u"Invoice No. 0452 Dated 10/09/2024", high("0452")},
        // A number written in groups with spaces: the whole of it, up to the next label.
        {u"Invoice No.: NIT 2024 0457          Date: 14-10-2024", high("NIT 2024 0457")},
        {u"Invoice No: INV 17 15/01/2026", high("INV 17")},
        {u"Invoice No. & Date : SH/2231 dt. 05/04/2026", high("SH/2231")},
        {u"Bill:4471             Dt:05/04/26", high("4471")},
        {u"Invoice Serial No. : SSS/2024-25/312", high("SSS/2024-25/312")},
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(captureFromText(QString::fromUtf16(c.text)).invoiceNo, c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

// Dates are read day first. A label of the bill's own makes a date certain, a date without one is
// a guess, and a date belonging to another document is passed over even where it is the nearest.
TEST(SupplierBill, DatesByLabelByDayNumberAndByGuess)
{
    // Spreadsheets store a date as a count of days, where 45000 stands for 15 March 2023. Beside
    // "Invoice Date" the bare number has to be read as that day and not as an amount.
    EXPECT_EQ(captureFromSheets(sheet({{"Invoice Date", "45000"}})).date,
              (CapturedField<QDate>{QDate(2023, 3, 15), Confidence::high}));
    // 05-06-2024 is 5 June, not 6 May: both readings are valid dates, so only the expected value
    // shows that the day comes first.
    EXPECT_EQ(captureFromSheets(sheet({{"Invoice Date: 05-06-2024"}})).date,
              (CapturedField<QDate>{QDate(2024, 6, 5), Confidence::high}));

    // An invoice or bill date label makes the date certain; a bare "Date" only when the bill writes no other.
    struct Case
    {
        // Text of a whole small bill; line breaks matter, as several cases turn on which line a
        // date shares with which label.
        const char *text;
        CapturedField<QDate> expected;
    };
    // Confidence falls when a second date competes without an explanation: "Date : 31/Oct/2026" is
    // only a guess beside an unlabelled 03/10/2026, but stays certain beside a challan's "Dt.",
    // which explains the other date. A vehicle's number is not a document with a date of its own,
    // so the "Date" after it remains the bill's. Two-digit years such as Oct'26 mean 2026.
    const Case cases[] = {
        {"ACME\nDated 05-06-2024\nTotal 100", {QDate(2024, 6, 5), Confidence::high}},
        {"ACME\nPayment by 07/08/2024\nthanks", {QDate(2024, 8, 7), Confidence::low}},
        {"Due Date: 30/06/2024\nInvoice Date: 01/06/2024", {QDate(2024, 6, 1), Confidence::high}}, // no due date
        {"Invoice Date 12 Mar 2024", {QDate(2024, 3, 12), Confidence::high}},
        {"Invoice Date  Feb 17, 2026", {QDate(2026, 2, 17), Confidence::high}},
        {"Bill Date: March 5, 2026", {QDate(2026, 3, 5), Confidence::high}},
        {"Dated 31st October 2026", {QDate(2026, 10, 31), Confidence::high}},
        {"Bill Date  31 October, 2026", {QDate(2026, 10, 31), Confidence::high}},
        {"Bill No. 1187  Dt. 14/01/2025", {QDate(2025, 1, 14), Confidence::high}},
        {"Date: 31 Oct'26", {QDate(2026, 10, 31), Confidence::high}},
        {"Date : 31/Oct/2026\nLR 1041  03/10/2026  Vapi to Pune", {QDate(2026, 10, 31), Confidence::low}},
        // Another document's date beside the bill's own is that document's.
        {"Date : 20/06/2026\nChallan No. 2291 Dt. 19/06/2026", {QDate(2026, 6, 20), Confidence::high}},
        {"PO Ref: VG/PO/2025/118 dt 10.06.2025\nDate 17-06-2025", {QDate(2025, 6, 17), Confidence::high}},
        {"E-Way Bill No: 3312 0045 6789 Dt: 10/11/2024\nInvoice Date: 12/11/2024",
         {QDate(2024, 11, 12), Confidence::high}},
        {"Invoice No.  Dated\nPP/0712  08-Jul-2025\nBuyer's Order No.  Dated\nVPS/44  01-Jul-2025",
         {QDate(2025, 7, 8), Confidence::high}},
        {"Vehicle No: MH12 QW 8812 Date: 20/06/2026", {QDate(2026, 6, 20), Confidence::high}},
        {"Invoice No. / Date  VT/0412 / 08-01-2025  E-Way Bill No. / Dt.  3312 4455 6678 / 10-01-2025",
         {QDate(2025, 1, 8), Confidence::high}},
        // A lease, agreement or letter "dated" in a sentence beside a bare "Date", and the sentence wrapped at it.
        {"Date: 05/04/2026\nRent for April 2026 as per the lease agreement dated 01/04/2024 between the parties.",
         {QDate(2026, 4, 5), Confidence::high}},
        {"Date: 05/04/2026\nas per the Leave and Licence agreement\ndated 01/04/2024 between the parties.",
         {QDate(2026, 4, 5), Confidence::high}},
        {"Invoice No: AE/2026/118  Date: 18/03/2026\nAgainst Proforma Invoice No: AE/PI/0091 dated 02/03/2026",
         {QDate(2026, 3, 18), Confidence::high}},
        {"Invoice No. GS/1187    Dated    14-02-2026\nE-Way Bill No. 3312 8890 1245    Dt.    15-02-2026",
         {QDate(2026, 2, 14), Confidence::high}},
        // The label-and-value columns of accounting programs: the challan's "Dt." under the bill's "Date".
        {"Invoice No.       : BT/0412\nDate              : 05-04-2026\nChallan No.       : 2291   Dt. 03-04-2026",
         {QDate(2026, 4, 5), Confidence::high}},
        // The bill's own labels give two dates: the first, a guess.
        {"Invoice Date: 01/06/2024\nBill Date: 03/06/2024", {QDate(2024, 6, 1), Confidence::low}},
        {"nothing here", {}},
    };
    // The whole field is compared, so a date that is right but too sure of itself fails as well.
    // The bill's text names the case.
    for (const Case &c : cases)
        EXPECT_EQ(captureFromText(QString::fromUtf8(c.text)).date, c.expected) << c.text;

    // "Date :" with its value beside it and a challan's number and date right under it, in its column: the
    // challan's date is never the bill's.
    EXPECT_EQ(captureFromPdfWords(page({{40, 800, "SHREE KRISHNA OIL DEPOT"},
                                        {400, 800, "Invoice No. : SK/118"},
                                        {400, 788, "Date :"},
                                        {400, 776, "Challan No. : 2291 Dt. 19/06/2026"}}))
                  .date,
              CapturedField<QDate>{});

    // A date wrapped at its separator in a narrow cell of a page, the cell beside it written between.
    EXPECT_EQ(captureFromPdfWords(page({{40, 800, "SVM Agencies"},
                                        {400, 800, "Inv Date: 14-Dec-"},
                                        {40, 795, "Relief Road"},
                                        {460, 790, "2026"}}))
                  .date,
              (CapturedField<QDate>{QDate(2026, 12, 14), Confidence::high}));
}

// The taxable value, tax and total are certain together only when they add up, each read from a label of its
// own kind (or, for a bare "Total" row or a figure under a column heading, when it checks against the lines or
// the others). Otherwise none of them is certain, and a total that does not add up is said in words.
TEST(SupplierBill, TheTaxableValueTaxAndTotalAreCertainOnlyTogether)
{
    // These lambdas hide the text helpers of the same idea outside the test, because the fields
    // compared here are amounts.
    const auto high = [](double v) { return CapturedField<double>{v, Confidence::high}; };
    const auto low = [](double v) { return CapturedField<double>{v, Confidence::low}; };
    // Nothing found: no value and the default confidence. It differs from high(0), which the bill
    // of supply case expects for a tax known to be nil.
    const CapturedField<double> none{};
    struct Case
    {
        // Named in each failure message, since the bill itself is only built inside read.
        const char *name;
        // A function rather than a bill, so that one table can hold sheets, text and whole files,
        // and each is read when the loop reaches its case.
        std::function<CapturedBill()> read;
        CapturedField<double> taxable;
        CapturedField<double> tax;
        CapturedField<double> total;
        // How many things the bill must say in words. The default of 0 is a check too: a case
        // without a number demands that the read raises no problem, even where its figures are
        // only guesses.
        int problems = 0;
    };
    // The cases share one sum: taxable value plus tax, plus any round-off or tax collected at
    // source, has to meet the total. A figure can be found and still be low, when the sum fails or
    // when there is too little to check it with. Figures that cannot belong together, like a tax
    // of 5,000 in a total of 3,000, are dropped instead of offered.
    const Case cases[] = {
        {"three labels that add up",
         [] {
             // 1,000 + 180 = 1,180, so the three become certain together. The "Other" row's 99,999
             // is larger than the total and carries no total's label; it must not win by its size.
             return captureFromSheets(sheet({{"Taxable Value", "1,000.00"},
                                             {"Total GST", "180"},
                                             {"Grand Total", "1,180.00"},
                                             {"Other", "99,999"}}));
         },
         high(1000), high(180), high(1180)},
        {"a tax written on its base: the base is never the tax",
         [] {
             // Each tax row holds a rate, a base and the tax. Taking the base would make a tax of
             // 4,533.60; the right parts are 56.67 twice, 113.34. With 2,266.80 that makes
             // 2,380.14 against a written 2,380.00 and no round-off row, so the check has to allow
             // for a small rounding.
             return captureFromText("Taxable Value  2,266.80\nCGST 2.5% on 2266.80  56.67\nSGST 2.5% on 2266.80  56.67\n"
                                    "Grand Total  2,380.00");
         },
         high(2266.8), high(113.34), high(2380)},
        {"IGST @ 12% on its base",
         [] {
             // 12% of 38,400 is 4,608, and the two make 43,008. Here the base carries a comma and
             // follows "@ 12% on", so neither the 12 nor the base may be read as the tax.
             return captureFromText(
                 "Taxable Value  38,400.00\nIGST @ 12% on 38,400.00  4,608.00\nGrand Total  43,008.00");
         },
         high(38400), high(4608), high(43008)},
        {"a total whose label names the tax it includes, written above the tax rows by rate and a summary by HSN: "
         "the tax is each rate's once",
         [] {
             // The tax is written three times: by rate (912.60 + 1,525.85 = 2,438.45), again by
             // HSN, and again in that table's Total row. Adding them all would give 7,315.35. The
             // labels "(incl. IGST)" contain a tax's name but stand beside the total, and
             // 16,081.95 + 2,438.45 = 18,520.40 confirms the reading.
             return captureFromText("Invoice Value (incl. IGST)  18,520.40\n"
                                    "Taxable Value  16,081.95\nIGST @ 12%  912.60\nIGST @ 18%  1,525.85\n"
                                    "Total Amount (incl. IGST)  18,520.40\n\n"
                                    "HSN     Taxable Value   IGST Rate   IGST Amount\n"
                                    "8413         7,605.00         12%        912.60\n"
                                    "8413         8,476.95         18%      1,525.85\n"
                                    "Total       16,081.95                  2,438.45");
         },
         high(16081.95), high(2438.45), high(18520.4)},
        {"a tax past the total: no taxable value below nothing is worked out, and the tax is not offered",
         [] { return captureFromText("Total Tax  5,000.00\nGrand Total  3,000.00\n"); }, none, none, low(3000)},
        {"a taxable value past the total is not offered either",
         [] { return captureFromText("Taxable Value  38,400.00\nGrand Total  3,000.00\n"); }, none, none, low(3000)},
        {"a taxable value and a total with no tax to check them: guesses",
         [] { return captureFromText("Sub Total\n2,000.00\nGrand Total Rs. 2,360.00\n"); }, low(2000), none, low(2360)},
        {"a total alone, with nothing to check it: a guess", [] { return captureFromText("Grand Total: 1500000000"); },
         none, none, low(1500000000)},
        {"no label: the largest amount written as money from a thousand, a guess",
         [] {
             // Of the figures from a thousand up, 4,500.50 is the largest and is written as money.
             // With no label and no sum behind it, it stays a guess, and neither a taxable value
             // nor a tax is made up to go with it.
             return captureFromSheets(sheet({{"a", "250"}, {"b", "4,500.50"}, {"c", "1200"}}));
         },
         none, none, low(4500.5)},
        {"no label and nothing from a thousand: no total",
         [] {
             // 999.99 is written as money but lies one paisa under a thousand, which pins the
             // lower edge of the guess.
             return captureFromSheets(sheet({{"a", "250"}, {"b", "999.99"}}));
         },
         none, none, none},
        {"tax and total only: the taxable value is the total less the tax, a guess",
         [] { return captureFromText("Tax: 180.00\nGrand Total 1,180.00"); }, low(1000), low(180), low(1180)},
        {"a bare GST row between the taxable value and the net amount is the tax",
         [] {
             // 12,461.11 + 1,703.52 is 14,164.63, and the round-off of 0.37 brings it to
             // 14,165.00. The round-off counts in the check but belongs to neither the tax nor the
             // taxable value.
             return captureFromText("Taxable Value  12,461.11\nGST  1,703.52\nRound Off  0.37\nNet Amount  14,165.00");
         },
         high(12461.11), high(1703.52), high(14165)},
        {"CGST Amount and SGST Amount: the tax is their sum",
         [] { return captureFromText("Taxable Value 1,000.00\nCGST Amount 90.00\nSGST Amount 90.00\nTotal 1,180.00"); },
         high(1000), high(180), high(1180)},
        {"tax as Add: CGST / Add: SGST lines with rates, and a round-off",
         [] {
             // The total's figure stands on the line under its label, behind "Rs.". The tax is
             // 270.74 twice, 541.48, and 4,512.40 + 541.48 + 0.12 = 5,054.00. The rate after "@"
             // must not be taken for the amount.
             return captureFromText("Taxable Amount  4,512.40\nAdd: CGST @ 6%  270.74\nAdd: SGST @ 6%  270.74\n"
                                    "Round Off  0.12\nTOTAL AMOUNT\nRs. 5,054.00");
         },
         high(4512.4), high(541.48), high(5054)},
        {"a sub total before a discount does not add up: none is certain",
         [] {
             // 1,100 + 180 = 1,280, not the 1,180 written. The discount of 100 would explain the
             // gap, but the sub total is offered as the bill writes it, so the three stay guesses
             // and the mismatch is reported. There are no item lines here to show where the
             // discount belongs.
             return captureFromText("Sub Total 1,100.00\nLess: Discount 100.00\nCGST @ 9% 90.00\nSGST @ 9% 90.00\n"
                                    "Grand Total 1,180.00");
         },
         low(1100), low(180), low(1180), 1},
        {"charges after the sub total that do not make the total either",
         [] {
             // Even with the freight, 1,000 + 50 + 180 is 1,230 and not 1,300, so the charge does
             // not rescue the sum. The labelled figures are still offered, as guesses, with one
             // problem.
             return captureFromText("Sub Total 1,000.00\nFreight Charges 50.00\nCGST @ 9% 90.00\nSGST @ 9% 90.00\n"
                                    "Grand Total 1,300.00");
         },
         low(1000), low(180), low(1300), 1},
        {"tax collected at source is neither tax nor taxable value, but is in the total",
         [] {
             // 1,000 + 180 + 1.18 = 1,181.18. Counting the tax collected at source as GST would
             // make the tax 181.18, and leaving it out of the sum would make a correct total look
             // wrong.
             return captureFromText("Taxable Value 1,000.00\nIGST @ 18% 180.00\nTax collected at source 1.18\n"
                                    "Net Amount 1,181.18");
         },
         high(1000), high(180), high(1181.18)},
        {"two labelled totals that disagree with each other and with the sum",
         [] {
             // The sum is 1,180, which neither 1,250 nor 12,500 meets. The "Grand Total" is
             // preferred to the bare "Total", and the larger "Total due" is not taken. Two
             // problems are expected, so both disagreements have to be put in words and not only
             // the first.
             return captureFromText("Taxable Value 1,000.00\nIGST 180.00\nTotal 1,250.00\nGrand Total 12,500.00\n"
                                    "Total due 57,500.00");
         },
         low(1000), low(180), low(12500), 2},
        {"taxable values per rate are added up, as tax parts are",
         [] {
             // Labels that repeat once per rate are parts, not rivals: 2,000 + 8,000 = 10,000
             // taxable, and 50 + 50 + 720 + 720 = 1,540 of tax, which together make the 11,540
             // written.
             return captureFromText(
                 "Taxable Value @ 5%  2,000.00\nTaxable Value @ 18%  8,000.00\nCGST @ 2.5%  50.00\n"
                 "SGST @ 2.5%  50.00\nCGST @ 9%  720.00\nSGST @ 9%  720.00\nInvoice Total  11,540.00");
         },
         high(10000), high(1540), high(11540)},
        {"a summary heading written as one text takes its figures from below, not the CGST beside",
         [] {
             // "GST Summary Taxable" has single spaces, so it arrives as one text and stands off
             // its own column. The figures lie on the row below: 1,319.49 + 118.75 + 118.75 =
             // 1,556.99, one paisa from the 1,557.00 total. The item amounts, 900 + 657, make that
             // same total because they already include the tax.
             return captureFromText("Item  Amount\nPVC Ball Valve  900.00\nTeflon Tape  657.00\nTOTAL  1557.00\n"
                                    "GST Summary Taxable    CGST    SGST\n18%         1,319.49  118.75  118.75");
         },
         high(1319.49), high(237.5), high(1557)},
        {"a tax summary sharing its baselines with the totals: its Total Tax heading takes no figure beside it",
         [] {
             // Two blocks share lines: a tax table on the left and the totals on the right. "Total
             // Tax" is a heading there, and the 1,64,920.00 further along its line belongs to
             // "Gross Amount". The tax is 14,842.80 twice, 29,685.60, as the table's own Total row
             // says, and 1,64,920.00 + 29,685.60 = 1,94,605.60.
             return captureFromText("HSN    Taxable     CGST      SGST    Total Tax    Gross Amount   1,64,920.00\n"
                                    "8544  84,084.00  7,567.56  7,567.56  15,135.12    Taxable Amount 1,64,920.00\n"
                                    "8539  80,836.00  7,275.24  7,275.24  14,550.48    CGST          14,842.80\n"
                                    "Total 1,64,920.00 14,842.80 14,842.80 29,685.60   SGST          14,842.80\n"
                                    "                                                  Net Amount    1,94,605.60");
         },
         high(164920), high(29685.6), high(194605.6)},
        {"an item table's Total row with a bare quantity is not the bill's total",
         [] {
             // The Total row holds 6, the quantities 2 + 4, and 6,800, the amounts 2,400 + 4,400.
             // That 6,800 is the value before tax and not the bill's total, since 6,800 + 612 +
             // 612 = 8,024 is what "Grand Total" says.
             return captureFromText("Item           Qty   Rate      Amount\nHex Bolt M12   2     1,200.00  2,400.00\n"
                                    "Bearing 6205   4     1,100.00  4,400.00\nTotal          6               6,800.00\n"
                                    "CGST 9%                        612.00\nSGST 9%                        612.00\n"
                                    "Grand Total                    8,024.00");
         },
         high(6800), high(1224), high(8024)},
        {"'Amount' heading a totals block is the value before tax, checked by the lines",
         [] {
             // The word "Amount" appears twice, as a column's heading and as a label in the
             // totals. The label is read as the value before tax because 6,800 is also what the
             // two lines make, and 6,800 + 1,224 = 8,024.
             return captureFromText(
                 "Item        Qty   Rate      Amount\nHex Bolt    2     1,200.00  2,400.00\n"
                 "Bearing     4     1,100.00  4,400.00\n\nAmount      6,800.00\nCGST 9%       612.00\n"
                 "SGST 9%       612.00\nTotal       8,024.00");
         },
         high(6800), high(1224), high(8024)},
        {"a CSV's unquoted taxable value split at its comma is read whole",
         [] {
             // Read as a whole file, because it is the CSV split that breaks the figure: the
             // unquoted 22,400.00 becomes the cells "22" and "400.00" and has to be joined again.
             // The tax parts break the same way. 80 × 280.00 = 22,400.00 in the quoted item row,
             // and 22,400 + 2,688 = 25,088.
             return readBill(
                        ImportFile{"Item,Qty,Rate,Amount\nPaper,80,\"280.00\",\"22,400.00\"\n\n"
                                   "Taxable Value,22,400.00\nCGST 6%,1,344.00\nSGST 6%,1,344.00\nTotal,25,088.00\n",
                                   "bill.csv"})
                 .bill;
         },
         high(22400), high(2688), high(25088)},
        {"a total cut short is no figure", [] { return captureFromText("Taxable Value 1,000.00\nTotal 1,18"); },
         low(1000), none, none},
        {"a bill of supply charges no tax: the tax is nil and the value is the total, checked by its lines",
         [] {
             // The tax is a certain 0, which is different from a tax that was not found. The lines
             // support the total: 2 × 1,450 + 2 × 420 = 3,740, and with no tax the value before
             // tax is the same figure.
             return captureFromText(
                 "BILL OF SUPPLY\nComposition taxable person, not eligible to collect tax on "
                 "supplies\nItem        Qty   Rate      Amount\nRice 25 kg  2     1,450.00  2,900.00\n"
                 "Jeera       2       420.00    840.00\nTotal                      3,740.00");
         },
         high(3740), high(0), high(3740)},
        {"a grid: the heading row's figures are on the table's Total row; no total is written",
         [] {
             // The Total row's 90 + 90 and its 180 are the same tax, so the answer is 180 and not
             // 360. No column heads a total after tax; the 1,000 offered for it does not meet
             // 1,000 + 180, so the fields stay guesses and one problem is reported.
             return captureFromSheets(sheet({{"HSN/SAC", "Taxable Value", "CGST Rate", "CGST Amount", "SGST Rate",
                                              "SGST Amount", "Total Tax Amount"},
                                             {"7324", "600", "9%", "54", "9%", "54", "108"},
                                             {"7318", "400", "9%", "36", "9%", "36", "72"},
                                             {"Total", "1000", "", "90", "", "90", "180"}}));
         },
         low(1000), low(180), low(1000), 1},
        {"sheet: the Total row's figure is in the amount column, not the quantity; nothing checks it",
         [] {
             // The Total row repeats the quantity, 20, ahead of the money, and the amount column
             // decides between them. No row is labelled as the taxable value: 5,000 is the line's
             // own amount, 20 × 250, and 5,000 + 900 = 5,900.
             return captureFromSheets(sheet({{"Item", "Qty", "Rate", "Amount"},
                                             {"Pipe", "20", "250", "5000"},
                                             {"IGST 18%", "", "", "900"},
                                             {"Total", "20", "", "5900"}}));
         },
         high(5000), high(900), high(5900)},
        {"sheet: per-row tax columns and a Total row",
         [] {
             // With a single item the Total row repeats the item's row figure for figure, so
             // adding both would double the bill. 26,600 + 665 + 665 = 27,930, and the value
             // before tax and the total are told apart by their column headings.
             return captureFromSheets(sheet({{"Item", "Qty", "Rate", "Taxable", "CGST", "SGST", "Total"},
                                             {"Tiles", "35", "760", "26600", "665", "665", "27930"},
                                             {"Total", "35", "", "26600", "665", "665", "27930"}}));
         },
         high(26600), high(1330), high(27930)},
        {"a text file: columns at runs of spaces, amounts whole",
         [] {
             // A .txt file goes through readBill to test how its cells are parted: runs of spaces
             // end a cell, and the commas in 1,000.00 and 1,180.00 must not, as they would in a
             // CSV.
             return readBill(ImportFile{"Invoice No: T-1\nTaxable Value   1,000.00\nCGST   90.00\nSGST   90.00\n"
                                        "Total   1,180.00\n",
                                        "bill.txt"})
                 .bill;
         },
         high(1000), high(180), high(1180)},
        {"an exempt value beside the taxable value: the lines add up to both, the label says otherwise",
         [] {
             // The two taxed lines make 1,066 + 2,700 = 3,766, as the label says, and the exempt
             // one 1,860. The total needs both: 5,626 + 188.30 = 5,814.30. The value that makes
             // the sum is offered, but because the written taxable value is a different figure the
             // three stay guesses, without a problem being raised.
             return captureFromText("Item                        Qty      Rate    GST%       Amount\n\n"
                                    "Paddy Seed (kg)              30     62.00       0     1,860.00\n"
                                    "Urea 45 kg                    4    266.50       5     1,066.00\n"
                                    "DAP 50 kg                     2  1,350.00       5     2,700.00\n\n"
                                    "                 Exempt Value                         1,860.00\n"
                                    "                 Taxable Value                        3,766.00\n"
                                    "                 CGST                                    94.15\n"
                                    "                 SGST                                    94.15\n"
                                    "                 Total                                5,814.30");
         },
         low(5626), low(188.3), low(5814.3)},
        {"a tab-separated text file",
         [] {
             // Tabs part the cells here, so the commas again have to stay inside the figures.
             return readBill(ImportFile{"Taxable Value\t1,000.00\nTotal Tax\t180.00\nTotal\t1,180.00\n", "bill.txt"})
                 .bill;
         },
         high(1000), high(180), high(1180)},
        {"a distributor's Gross Amt, CGST Payable and SGST Payable, Bill Amount: the gross is the value before tax, "
         "a guess with no item lines to check it",
         [] {
             // 3,114.03 + 327.56 + 0.41 = 3,442.00 adds up, and still the three are low: a gross
             // amount may be the figure before a discount, so the sum alone is not enough. The
             // next case has the same totals with lines above them.
             return captureFromText("Gross Amt  3,114.03\nCGST Payable  163.78\nSGST Payable  163.78\n"
                                    "Round Off  0.41\nBill Amount  3,442.00");
         },
         low(3114.03), low(327.56), low(3442)},
        {"Gross Amount, Output CGST and Output SGST under item lines at two rates, less a scheme percent, that check "
         "it: certain",
         [] {
             // The lines now give the proof that was lacking: 24 × 76.19 less 2% is 1,791.99 and
             // 12 × 110.17 is 1,322.04, together 3,114.03. Their tax, 89.60 at 5% and 237.97 at
             // 18%, comes within a paisa or so of the 327.56 written.
             return captureFromText("Item              Qty     Rate   Sch%     Amount   GST%\n"
                                    "Parle-G 800g       24    76.19      2   1,791.99      5\n"
                                    "Surf Excel 1kg     12   110.17      0   1,322.04     18\n\n"
                                    "                             Gross Amount   3,114.03\n"
                                    "                             Output CGST      163.78\n"
                                    "                             Output SGST      163.78\n"
                                    "                             Round Off          0.41\n"
                                    "                             Bill Amount    3,442.00");
         },
         high(3114.03), high(327.56), high(3442)},
        {"a gross amount before a discount, which does not add up, is no taxable value",
         [] {
             // 1,100 is not offered, because 1,100 + 180 misses 1,180. The taxable value becomes
             // the total less the tax, 1,000, as a guess and with no problem. A "Sub Total" in the
             // same position is kept as written and reported instead.
             return captureFromText("Gross Amount 1,100.00\nLess Discount 100.00\nCGST Payable 90.00\n"
                                    "SGST Payable 90.00\nBill Amount 1,180.00");
         },
         low(1000), low(180), low(1180)},
    };
    // Each bill is read once and its three amounts are compared whole, confidence included. The
    // number of problems is checked last, and the message prints their texts, because a wrong
    // count alone would not tell what was said.
    for (const Case &c : cases) {
        const CapturedBill bill = c.read();
        EXPECT_EQ(bill.taxable, c.taxable) << c.name;
        EXPECT_EQ(bill.tax, c.tax) << c.name;
        EXPECT_EQ(bill.total, c.total) << c.name;
        EXPECT_EQ(bill.problems.size(), c.problems) << c.name << "\n" << bill.problems.join('\n').toStdString();
    }
}

// The bill's own total beside what is not one: phone and account numbers and long bare digit runs are never
// amounts, and a total that is not the taxable value and tax added up is said in words.
TEST(SupplierBill, TheBillsOwnTotalAmongPhonesAndAccountNumbers)
{
    // The shared top of these bills fixes the sum at 1,000 + 180 = 1,180, so each case needs to
    // add only its total and whatever might be mistaken for it. The phone number and the GSTIN are
    // there as digits that must never become amounts. The order of the lines matters further down,
    // where the date is replaced by its index.
    const QStringList head = {"ACME Traders",     "GSTIN: 27AAAPL1234C1Z5", "Phone: +91 98765 43210",
                              "Invoice No: A-17", "Date: 05/12/2026",       "Taxable Value: 1,000.00",
                              "Total Tax: 180.00"};
    const auto high = [](double v) { return CapturedField<double>{v, Confidence::high}; };
    const auto low = [](double v) { return CapturedField<double>{v, Confidence::low}; };
    // Builds the exact sentence the parser must give, since the problems are compared as whole
    // strings. The amount is passed in already formatted, with its rupee sign and Indian grouping.
    const auto notSum = [](const char *total) {
        return QString::fromUtf8("Total: %1 is not the taxable value and tax added up (₹1,180.00)").arg(total);
    };
    struct Case
    {
        const char *name;
        // Lines that follow the shared top, one text each.
        QStringList tail;
        // Confidence of the taxable value and the tax only; the total states its own. They can
        // differ, as when no total is found and the other two are left as guesses.
        bool certain;
        CapturedField<double> total;
        QStringList problems;
    };
    // The label decides what a run of digits means. 9876543210 is passed over after "Call" but
    // read after "Total:", and then found not to be 1,180. A round-off is followed too: 1,180 -
    // 0.40 = 1,179.60 makes that total certain. Where a total's label has no readable figure,
    // nothing is put in its place, least of all an item's 1,000.00.
    const Case cases[] = {
        {"a phone number below 'Amount payable'",
         {"Total: 1,180.00", "Amount payable at counter", "Call 9876543210 for support"},
         true,
         high(1180),
         {}},
        {"the labelled total alone", {"Total: 1,180.00"}, true, high(1180), {}},
        {"a total's figure that does not read is never guessed from an item line's amount",
         {"Item  Qty  Rate  Total", "Office Desk 4ft  1  1,000.00  1,000.00", "Grand Total  as on page 2"},
         false,
         {},
         {}},
        {"no labelled total, and no guess from a figure another label took",
         {"Amount payable at counter", "Call 9876543210 for support"},
         false,
         {},
         {}},
        {"an account number beside 'Amount payable'",
         {"Total: 1,180.00", "Amount payable to A/c No. 123456789"},
         true,
         high(1180),
         {}},
        {"a phone beside 'Amount payable'",
         {"Total Rs. 1,180.00/-", "Amount payable: call +91 98765 43210"},
         true,
         high(1180),
         {}},
        {"a phone in a cell of its own, no letter in it, beside 'Amount payable'",
         {"Total Rs. 1,180.00/-", "Amount payable:    +91 98765 43210"},
         true,
         high(1180),
         {}},
        {"a total that is not the sum", {"Total: 1,250.00"}, false, low(1250), {notSum("₹1,250.00")}},
        {"a round-off within a rupee", {"Round off: -0.40", "Grand Total: 1,179.60"}, true, high(1179.6), {}},
        {"a labelled total of ten digits is read, and checked",
         {"Total: 9876543210"},
         false,
         low(9876543210.0),
         {notSum("₹9,87,65,43,210.00")}},
    };
    // The taxable value and the tax are the same in each case, so only how sure they are can
    // change with the total below them.
    for (const Case &c : cases) {
        const CapturedBill bill = captureFromText((head + c.tail).join('\n'));
        const Confidence confidence = c.certain ? Confidence::high : Confidence::low;
        EXPECT_EQ(bill.taxable, (CapturedField<double>{1000, confidence})) << c.name;
        EXPECT_EQ(bill.tax, (CapturedField<double>{180, confidence})) << c.name;
        EXPECT_EQ(bill.total, c.total) << c.name;
        EXPECT_EQ(bill.problems, c.problems) << c.name;
    }
    // The shared top by itself, without a total, still gives a certain date, so the date does not
    // depend on the amounts checking.
    EXPECT_EQ(captureFromText(head.join('\n')).date, (CapturedField<QDate>{QDate(2026, 12, 5), Confidence::high}));
    // The date in figures in a cell of its own, away from its label.
    QStringList apart = head;
    // Index 4 is the "Date:" line of the shared top and must follow it if lines are added before
    // it. The run of spaces puts the date into a cell of its own; the copy is needed because the
    // top is const.
    apart[4] = "Date:     05/12/2026";
    EXPECT_EQ(captureFromText(apart.join('\n')).date, (CapturedField<QDate>{QDate(2026, 12, 5), Confidence::high}));

    // Bank and phone numbers beside the totals on their baselines, in a PDF and in text.
    struct Side
    {
        // Each layout holds the same three figures, which is why the loop can compare them all
        // with the same numbers.
        const char *name;
        std::function<CapturedBill()> read;
    };
    const Side sides[] = {
        {"PDF: an account number and IFSC beside Grand Total and the round-off",
         [] {
             // The bank details on the left share the baselines 300 and 285 with the totals on the
             // right, so a reader going row by row meets the account number before the label.
             // 1,00,000 + 18,000 = 1,18,000 has to come out as if the left side were not there.
             return captureFromPdfWords(page({{40, 300, "A/c No: 50200012345678"},
                                              {350, 300, "Taxable Amount"},
                                              {480, 300, "1,00,000.00"},
                                              {40, 285, "IFSC: HDFC0001234"},
                                              {350, 285, "IGST @ 18%"},
                                              {480, 285, "18,000.00"},
                                              {350, 270, "Grand Total"},
                                              {480, 270, "1,18,000.00"}}));
         }},
        {"text: an account number runs up to the total's label",
         [] {
             // In text the account number ends just two spaces before "Grand Total". It must
             // neither be taken as the figure of that label nor swallow the label into its own
             // cell.
             return captureFromText("Taxable Amount  1,00,000.00\nIGST @ 18%  18,000.00\n"
                                    "A/c No: 50200012345678  Grand Total  1,18,000.00");
         }},
        {"text: a phone number beside Net Amount",
         [] {
             // The phone number stands before "Net Amount" on the total's line, and a line with a
             // page count follows. Neither group of digits may take the place of 1,18,000.00.
             return captureFromText("Taxable Amount  1,00,000.00\nIGST @ 18%  18,000.00\n"
                                    "Mob 98250 12345  Net Amount  1,18,000.00\nE & O.E.  Page 1 of 1");
         }},
    };
    // The figures are expected to be certain, not just found: a stray number beside a label may
    // not even lower the confidence.
    for (const Side &c : sides) {
        const CapturedBill bill = c.read();
        EXPECT_EQ(bill.taxable, high(100000)) << c.name;
        EXPECT_EQ(bill.tax, high(18000)) << c.name;
        EXPECT_EQ(bill.total, high(118000)) << c.name;
    }

    // A tax past the limit is listed and left out.
    const CapturedBill tax = captureFromText("ACME Traders\nTax: 99999999999999999999\nGrand Total 1,180.00");
    // The refused tax counts as not found, so it cannot take part in the sum. That leaves the
    // total with nothing to check it, which is why it is a guess and no mismatch is reported.
    EXPECT_FALSE(tax.tax.found());
    EXPECT_EQ(tax.total, low(1180));
    EXPECT_EQ(tax.problems,
              QStringList{QString::fromUtf8("Left out — Tax: ") + amountTooLargeText(QString("99999999999999999999"))});

    // A workbook's number cell beside "Total", as the spreadsheet programs write 1.18e15.
    for (const QByteArray &written : {QByteArray("1.18E+15"), QByteArray("1180000000000000")}) {
        // The same number in two spellings, as the workbook may store it. A1 is an inline string,
        // so no table of shared strings is needed, and B1 has no type, which makes it a number
        // cell. Both are past the limit, and the message must quote the cell as it was written.
        const QByteArray xlsx = makeXlsx(
            {{"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Total</t></is></c>"
                                                   "<c r=\"B1\"><v>" +
                                                   written + "</v></c></row>")}});
        const CapturedBill bill = readBill(ImportFile{xlsx, "bill.xlsx"}).bill;
        EXPECT_FALSE(bill.total.found()) << written.constData();
        EXPECT_EQ(bill.problems, QStringList{QString::fromUtf8("Left out — Total: ") +
                                             amountTooLargeText(QString::fromLatin1(written))})
            << written.constData();
    }
}

// A figure past the limit is left out and named, while a text past its limit is cut and kept. One
// bad row must not cost the rows after it, and a refused total must not be replaced by a guess
// from elsewhere in the bill.
TEST(SupplierBill, LeavesOutFiguresAndRowsPastTheLimitAndCutsNames)
{
    // The limit as the messages write it, ten thousand million rupees. It has to match kMaxAmount,
    // which the taxable value below is compared with.
    const QString limit = QString::fromUtf8(" (₹10,00,00,00,000 at most)");
    const QString leftOut = QString::fromUtf8("Left out — ");
    // Eighty characters too long, so the cut is certain whatever the limit is set to.
    const QString name(kMaxImportedName + 80, u'S');
    // The ellipsis takes the place of the last character allowed, so a cut name is exactly
    // kMaxImportedName long and never one over.
    const QString cutName = name.left(kMaxImportedName - 1) + QChar(0x2026);
    // An item's description keeps all its words up to a limit of its own, far past a name's.
    QString described = QStringLiteral("Kraft liner board");
    // Each pass adds 18 characters, so the text ends somewhere past the limit by at least 60. It
    // is made of real words because the parser also has to accept it as a description.
    while (described.size() < kMaxImportedDescription + 60)
        described += QStringLiteral(" kraft liner board");
    // Same rule as for a name, against the description's own longer limit: one character fewer,
    // then the ellipsis.
    const QString cutDescription = described.left(kMaxImportedDescription - 1) + QChar(0x2026);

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
        {described, "", "1", "2.00", "2.00"},
    }));
    EXPECT_EQ(sheets.supplierName.value, cutName);
    // Exactly at the limit is still allowed; the total, one paisa more, is refused. Together the
    // two rows pin the edge.
    EXPECT_EQ(sheets.taxable.value, kMaxAmount);
    EXPECT_FALSE(sheets.total.found()); // refused, and no guess takes its place
    // The long name appears twice in its row and is treated by its column: whole as a description,
    // cut as a unit. "Nut" and "Shim" are missing, yet the rows after them are read, so a row left
    // out for its amount does not count as the end of the table.
    EXPECT_EQ(sheets.lines, (std::vector<CapturedLine>{line("Bolt", 1, "NOS", kMaxAmount, 0),
                                                       {name, 3, cutName, 5, 0, false, true},
                                                       {cutDescription, 1, "", 2, 0, false, true}}));
    // The total comes first, then the rows in table order. "Nut" quotes the cell as written;
    // "Shim" has no amount written, so its figure is worked out, 1,000,000 × 20,000, and shown
    // formatted with the rupee sign.
    EXPECT_EQ(
        sheets.problems,
        QStringList({leftOut + "Total: Amount too large: 10,00,00,00,000.01" + limit,
                     leftOut + "Item row \"Nut\": Amount too large: 20,00,00,00,000.00" + limit,
                     leftOut + QString::fromUtf8("Item row \"Shim\": Amount too large: ₹20,00,00,00,000.00") + limit}));

    // A PDF's text the same way.
    const CapturedBill text = captureFromText("Tax Invoice\n" + name +
                                              "\nGrand Total 999999999999999999.00\n"
                                              "Description  Qty  Rate  Amount\n"
                                              "1. Steel bolt 7318 10 12.50 125.00 18%\n"
                                              "2. Gold bar 1 20,00,00,00,000.00 20,00,00,00,000.00\n"
                                              "3. Nut 5 2.00 10.00\n"
                                              "4. " + described.left(287) + " 2 5.00 10.00\n");
    // In text the name has no label. It is taken from the letterhead, past the "Tax Invoice"
    // heading, so it is only a guess, but it is cut by the same rule.
    EXPECT_EQ(text.supplierName, (CapturedField<QString>{cutName, Confidence::low}));
    EXPECT_FALSE(text.total.found());
    // The serial numbers and the HSN 7318 are no part of the lines: 10 × 12.50 = 125.00 shows
    // which figures belong together. "Gold bar" is refused and "Nut" after it is read. 287
    // characters are the opening 17 and fifteen repeats of 18, so the long description ends on a
    // whole word and splitting the line at spaces loses nothing.
    EXPECT_EQ(text.lines, (std::vector<CapturedLine>{line("Steel bolt", 10, "", 12.5, 18), line("Nut", 5, "", 2, 0),
                                                     {described.left(287), 2, "", 5, 0}}));
    EXPECT_EQ(text.problems,
              QStringList({leftOut + "Total: Amount too large: 999999999999999999.00" + limit,
                           leftOut + "Item row \"Gold bar\": Amount too large: 20,00,00,00,000.00" + limit}));

    // A taxable value worked out as the total less the tax is no amount where it goes past the limit; a tax past the
    // total is not offered either.
    const CapturedBill derived =
        captureFromSheets(sheet({{"Grand Total", "-17.00"}, {"Tax", "9,99,99,99,991.00"}, {"Amount payable at counter"}}));
    // The tax of 9,999,999,991 is itself just under the limit, but it is far past a total of -17
    // and so is not offered. Taking it off that total would give -10,000,000,008, which is past
    // the limit in size, so no taxable value may be worked out from it.
    EXPECT_FALSE(derived.tax.found());
    EXPECT_FALSE(derived.taxable.found());
}

TEST(SupplierBill, ReadsFiguresOnlyFromWholeNumbersAndNeverGuessesADateAPhoneOrAGstin)
{
    // Puts together the expected message from the field's name and the figure exactly as the bill
    // writes it, grouping and decimals included.
    const auto tooLarge = [](const char *figure, const char *written) {
        return QString::fromUtf8("Left out — ") + QString::fromUtf8(figure) + QStringLiteral(": ") +
               amountTooLargeText(QString::fromUtf8(written));
    };
    const CapturedField<double> none{};
    const auto low = [](double v) { return CapturedField<double>{v, Confidence::low}; };
    struct Case
    {
        const char *name;
        // The type held chooses the reader in the loop: a QString goes through captureFromText,
        // rows through captureFromSheets.
        std::variant<QString, QList<QStringList>> bill; // a PDF's text, or a sheet's rows
        CapturedField<double> taxable;
        CapturedField<double> total;
        QStringList problems;
        // Empty unless a case says otherwise, so the cases without an item table also check that
        // no line is made up.
        std::vector<CapturedLine> lines{};
    };
    // A figure that is refused is never read in part: twenty digits do not become their first ten.
    // Four hundred nines do not fit a double at all and must still be reported as written. The
    // guess cases surround one real amount with decoys: 46096 is the day number of 15 March 2026,
    // and the others are phones, a financial year and GSTIN digits. An exponent is a number like
    // any other, so 1.18E+05 is 118,000 and within the limit.
    const Case cases[] = {
        {"labelled total of 20 digits",
         QString("Invoice Total: 99999999999999999999.00\nInvoice Date 15/03/2026"),
         none,
         none,
         {tooLarge("Total", "99999999999999999999.00")}},
        {"bare total of 20 digits",
         QString("Total: 99999999999999999999.00\nDated 15/03/2026"),
         none,
         none,
         {tooLarge("Total", "99999999999999999999.00")}},
        {"taxable value of 20 digits",
         QString("Taxable Value: 12345678901234567890.00\nGrand Total Rs.2,360.00"),
         none,
         low(2360),
         {tooLarge("Taxable value", "12345678901234567890.00")}},
        {"Indian grouping past the limit",
         QString("Grand Total 1,23,45,67,89,01,23,45,67,890.00"),
         none,
         none,
         {tooLarge("Total", "1,23,45,67,89,01,23,45,67,890.00")}},
        {"a number too long to hold at all",
         QString("Grand Total ") + QString(400, u'9') + ".00",
         none,
         none,
         {tooLarge("Total", (QString(400, u'9') + ".00").toUtf8().constData())}},
        {"item amount of 20 digits; it is the largest, so no total is guessed either",
         QString("Description  Qty  Rate  Amount\n1. Gold bar 1 99999999999999999999.00 99999999999999999999.00\n"
                 "2. Nut 5 2.00 10.00"),
         none,
         none,
         // An item row's amount is never the bill's total, not even a guess.
         {QString::fromUtf8("Left out — Item row \"Gold bar\": ") +
          amountTooLargeText(QString("99999999999999999999.00"))},
         {line("Nut", 5, "", 2, 0)}},
        {"guess passes over dates, years, phones and GSTIN digits",
         QString("ACME Traders\nInvoice Date: 15 Mar 2026\nPh: +91 98765 43210, 080-2345 6789\nMobile 9876543210\n"
                 "GSTIN 27ABCDE1234F1Z0\nFY 2025-26 due 30/04/2026\nHSN 12.03.2026\nAmount 1,500.00"),
         none,
         low(1500),
         {}},
        {"sheet: labelled total past the limit",
         QList<QStringList>{{"Invoice Date", "15/03/2026"}, {"Grand Total", "10000000000.01"}},
         none,
         none,
         {tooLarge("Total", "10000000000.01")}},
        {"sheet: labelled total as an exponent",
         QList<QStringList>{{"Invoice Date", "15/03/2026"}, {"Grand Total", "1.18e15"}},
         none,
         none,
         {tooLarge("Total", "1.18e15")}},
        {"sheet: exponent within the limit", QList<QStringList>{{"Grand Total", "1.18E+05"}}, none, low(118000), {}},
        {"sheet: guess passes over a day number, a year and a phone",
         QList<QStringList>{{"Invoice Date", "46096"},
                            {"Bill Date", "15 Mar 2026"},
                            {"Phone", "9876543210"},
                            {"GSTIN", "27ABCDE1234F1Z0"},
                            {"Packed by", "1,200"}},
         none,
         low(1200),
         {}},
    };
    for (const Case &c : cases) {
        // std::get matches the type just tested, so it cannot throw here.
        const CapturedBill bill = std::holds_alternative<QString>(c.bill)
                                      ? captureFromText(std::get<QString>(c.bill))
                                      : captureFromSheets(sheet(std::get<QList<QStringList>>(c.bill)));
        // Only the taxable value and the total are compared; the tax is left out because none of
        // these bills writes one.
        EXPECT_EQ(bill.taxable, c.taxable) << c.name;
        EXPECT_EQ(bill.total, c.total) << c.name;
        EXPECT_EQ(bill.problems, c.problems) << c.name;
        EXPECT_EQ(bill.lines, c.lines) << c.name;
    }
}

// The supplier's GSTIN: never the company's own, never one in a buyer's block (from its heading down to the next
// gap, however many address lines it has); certain only when one is left. The supplier's name: under a supplier's
// label, else the letterhead's first line, never a label, greeting, sentence or heading.
TEST(SupplierBill, TheSupplierIsWhoTheBillSaysAndNeverTheBuyer)
{
    // Both numbers begin with the same two digits, so the state they name cannot tell seller from
    // buyer. Only the labels, the blocks and the company's own number can.
    const QString seller = QStringLiteral("24AAMFA1234B1Z5");
    const QString buyer = QStringLiteral("24AAHFP9876C1Z8");
    const CapturedField<QString> sellerHigh{seller, Confidence::high};
    struct Case
    {
        // The wording states the layout under test, as the bill's text alone seldom shows what
        // makes it hard.
        const char *name;
        std::function<CapturedBill()> read;
        // Certain only when a single candidate is left. An empty field is the right answer when
        // the one GSTIN on the bill is the buyer's.
        CapturedField<QString> gstin;
        // A letterhead's name is a guess; one under "Supplier", "Sold By" or "From", or one the
        // bill signs for, is certain.
        CapturedField<QString> supplier;
    };
    // The lambda copies the text and the company's own GSTIN, because the function runs long after
    // the strings built in the table are gone. With own left empty the parser knows of no GSTIN to
    // rule out.
    const auto text = [](QString t, QString own = QString()) {
        return [t, own] { return captureFromText(t, BillReadContext{own}); };
    };
    // A buyer's block runs from its heading to the next gap, however many lines it has. In the
    // first case the blank line closes "Bill To" before the seller's number. A marking such as
    // "ORIGINAL FOR RECIPIENT" opens no block, or the letterhead below it would be lost. Where two
    // numbers stand with no block and no own GSTIN, the first is offered as a guess; naming the
    // company's own in the context turns the same bill into a certain answer.
    const Case cases[] = {
        {"a Bill To block of four rows ends with the buyer's GSTIN; the seller's is below the blocks",
         text("Sunrise Packaging Industries\nPune 411026\n\nBill To\nApex Pharma Ltd.\nSurvey No. 42, Chakan\n"
              "Pune 410501\nGSTIN: " +
              buyer + "\n\nGSTIN: " + seller + "   PAN: AAMFA1234B"),
         sellerHigh, guess("Sunrise Packaging Industries")},
        {"a job worker's \"Invoice To:\" block holds a GSTIN of the buyer's other unit, not the company's own",
         text("Nikhil Industrial Treatments\nPeenya, Bengaluru 560058\nGSTIN : " + seller +
                  "\n\nInvoice To:\nVarsha Engineering (Bengaluru unit)\nKIADB, Bengaluru 562114\nGSTIN : " + buyer,
              QStringLiteral("27AAACV4411M1ZK")),
         sellerHigh, guess("Nikhil Industrial Treatments")},
        {"the company's own GSTIN is never the supplier's, wherever it stands",
         text("Om Traders\nGSTIN: " + buyer + "\nGSTIN: " + seller, buyer), sellerHigh, guess("Om Traders")},
        {"two GSTINs and no block to tell them apart: a guess",
         text("Om Traders\nGSTIN: " + buyer + "\nGSTIN: " + seller), guess(buyer.toUtf8().constData()),
         guess("Om Traders")},
        {"a copy marking above the letterhead is no buyer's word",
         text("                              ORIGINAL FOR RECIPIENT\nOM SAI ELECTRICALS            GSTIN: " + seller +
              "\nDetails of Receiver (Billed to)\nName: Shakti Switchgear\nGSTIN: " + buyer),
         sellerHigh, guess("OM SAI ELECTRICALS")},
        {"the supplier's GSTIN only in the footer",
         text("Kiran Agro Foods\nHyderabad 500012\n\nBilled To:\nHyderabad Sweets\nJubilee Hills\nGSTIN: " + buyer +
              "\n\nItem  Qty  Rate  Amount\nBesan  10  2,250.00  22,500.00\n\n\nGSTIN: " + seller + " | FSSAI 136"),
         sellerHigh, guess("Kiran Agro Foods")},
        {"M/s. opening the letterhead is the supplier's own name",
         text("M/s. BALAJI HARDWARE STORES\nMain Bazar, Kolhapur\nGSTIN: " + seller + "\nTo: Ganesh Constructions"),
         sellerHigh, guess("BALAJI HARDWARE STORES")},
        {"an unregistered supplier: the only GSTIN is in the To block",
         text("RAMESH KUMAR & SONS\nElectrical Contractors\n\nTo,\nThe Manager,\nKaveri Office Supplies\n"
              "14, MG Road, Bengaluru\nGSTIN: " +
              buyer + "\n\nDear Sir,\nWe submit our bill as under:"),
         {},
         guess("RAMESH KUMAR & SONS")},
        {"a To line with the buyer's GSTIN at its end",
         text("ANAND STEEL TRADERS\nGSTIN: " + seller + "\nTo: Patel Fabricators, Rajkot          GSTIN: " + buyer),
         sellerHigh, guess("ANAND STEEL TRADERS")},
        {"a retailer's block beside the letterhead with no label: with the company's GSTIN the other is certain",
         [&] {
             // The buyer's block starts at x 560 with no heading to give it away. Only the
             // context, which names the buyer's number as the company's own, rules it out and
             // leaves the seller's as the single candidate. The strings are captured by reference
             // and outlive the table.
             return captureFromPdfWords(page({{40, 800, "SHRI GANESH DISTRIBUTORS"},
                                              {560, 800, "Patil General Stores"},
                                              {40, 786, "12, Market Yard, Kolhapur"},
                                              {560, 786, "Main Road"},
                                              {560, 764, ("GSTIN: " + buyer).toUtf8().constData()},
                                              {40, 752, ("GSTIN: " + seller).toUtf8().constData()}}),
                                        BillReadContext{buyer});
         },
         sellerHigh, guess("SHRI GANESH DISTRIBUTORS")},
        {"a box headed Supplier: the name under the label, certain",
         text("Supplier                      Recipient\nVardhman Traders              Malwa Engineering\n"
              "GSTIN: " +
              seller + "         GSTIN: " + buyer),
         sellerHigh, high("Vardhman Traders")},
        {"Sold By with its block; the billing address's block holds the buyer's",
         text("Tax Invoice/Bill of Supply/Cash Memo   (Original for Recipient)\n"
              "Sold By :                                     Billing Address :\n"
              "Zenith Retail Ventures                        Kaveri Office Supplies\n"
              "Gurugram, Haryana                             Bengaluru, Karnataka\n"
              "GST Registration No: " +
              seller + "          GST Registration No: " + buyer),
         sellerHigh, high("Zenith Retail Ventures")},
        {"a Purchaser's Name & Address block holds the buyer's GSTIN, whether the company's own is another of its "
         "registrations or none",
         text("NEW PRAGATI PACKAGING\nChakan MIDC, Pune 410501\nPurchaser's Name & Address\nVarsha Provision Stores\n"
              "Karve Road, Pune\nGSTIN: " +
                  buyer + "\n\nOur GSTIN: " + seller,
              QStringLiteral("29AAACV4411M1ZK")),
         sellerHigh, guess("NEW PRAGATI PACKAGING")},
        {"an order's number above Sold By is no name; the seller under Sold By is the supplier",
         [&] {
             // Two columns, at x 40 and 300, with the order's and invoice's numbers on top. The
             // first line of the page is therefore a label with its number, and it must not be
             // taken as a letterhead. The seller's name is the line under "Sold By :", and each
             // GSTIN belongs to the column it stands in.
             return captureFromPdfWords(page({{40, 800, "Order Number: 408-2231907-5562210"},
                                              {300, 800, "Invoice Number : BLR8-221907"},
                                              {40, 788, "Order Date: 02.12.2025"},
                                              {300, 788, "Invoice Date : 03.12.2025"},
                                              {40, 770, "Sold By :"},
                                              {300, 770, "Billing Address :"},
                                              {40, 758, "MEDIKART HEALTH SOLUTIONS PVT LTD"},
                                              {300, 758, "Varsha Provision Stores"},
                                              {40, 746, ("GST Registration No: " + seller).toUtf8().constData()},
                                              {300, 746, ("GST Registration No: " + buyer).toUtf8().constData()}}));
         },
         sellerHigh, high("MEDIKART HEALTH SOLUTIONS PVT LTD")},
        {"a letterhead's name run into the invoice's number beside it: the name before the label",
         text("Mumbai Bearing House Invoice No.: MBH/2425/1290\n27, Nagdevi Street, Mumbai 400003\nGSTIN: " + seller),
         sellerHigh, guess("Mumbai Bearing House")},
        {"labels at the top are no name: the due date box before the company's name",
         text("Due Date           BHARAT TELENET LIMITED\n20 Oct 2024        Postpaid Mobile\nAmount Due\nGSTIN: " +
              seller),
         sellerHigh, guess("BHARAT TELENET LIMITED")},
        {"the composition sentence at the very top is no name",
         text("Composition taxable person, not eligible to collect tax on supplies\nLAXMI KIRANA STORES\nGSTIN: " +
              seller),
         sellerHigh, guess("LAXMI KIRANA STORES")},
        {"a letter-bill's greeting is no name",
         text("To,\nKaveri Office Supplies\nGSTIN: " + buyer + "\n\nDear Sir,\nBill for work done"),
         {},
         {}},
        {"blocks side by side, one set half a line lower (a cell centred beside a taller one): each holds its own",
         [&] {
             // The right-hand block sits 6 points lower, half of the 12 between lines, so its rows
             // fall between those on the left. Read strictly from top to bottom, the buyer's GSTIN
             // at 770 comes between the seller's address and the seller's number at 752, whose
             // label is a line above it. Only keeping the columns apart gives the right one.
             return captureFromPdfWords(page({{40, 800, "Sold By :"},
                                              {300, 794, "Billing Address :"},
                                              {40, 788, "Kiran Electronics Pvt Ltd"},
                                              {300, 782, "Asha Traders"},
                                              {40, 776, "Pune 411026"},
                                              {300, 770, ("GST Registration No: " + buyer).toUtf8().constData()},
                                              {40, 764, "GST Registration No:"},
                                              {40, 752, seller.toUtf8().constData()}}));
         },
         sellerHigh, high("Kiran Electronics Pvt Ltd")},
        {"a Bill To block runs down past the invoice's labels beside it; the supplier's GSTIN is Our GSTIN",
         [&] {
             // The invoice's labels at 783 and 771 lie between the rows of the block, yet they
             // stand at x 250 and do not end it: the GSTIN at 752 is still the buyer's. The drop
             // from 752 to 600 does end it. No supplier is expected, since nothing on the page
             // names one.
             return captureFromPdfWords(page({{40, 800, "Bill To"},
                                              {40, 788, "Patil Constructions"},
                                              {250, 783, "Invoice No. : SGH/0412"},
                                              {40, 776, "Survey No 12, Wagholi"},
                                              {250, 771, "Dated : 14-Nov-2026"},
                                              {40, 764, "Pune 412207"},
                                              {40, 752, ("GSTIN: " + buyer).toUtf8().constData()},
                                              {40, 600, ("Our GSTIN: " + seller).toUtf8().constData()}}));
         },
         sellerHigh,
         {}},
        {"a Ship To line holding the buyer is a block of one line: the footer's GSTIN a paragraph below is not in it",
         [&] {
             // The heading, the place and the buyer's GSTIN share one line at 700, and the
             // seller's number follows only 20 points below. If the block ran on as one with its
             // heading alone on a line does, it would take the seller's number too and none would
             // be left.
             return captureFromPdfWords(page({{40, 800, "Hyderabad Office Mart"},
                                              {40, 700, ("Ship To: Tech Park, GSTIN " + buyer).toUtf8().constData()},
                                              {40, 680, ("GSTIN/UIN: " + seller).toUtf8().constData()}}));
         },
         sellerHigh, guess("Hyderabad Office Mart")},
        {"a From box beside a Bill To box, with no letterhead above them",
         text("                 TAX INVOICE\nFrom                          Bill To\n"
              "Thiru Aqua Systems            Kalyan Homes\nGSTIN/UIN: " +
              seller + "    GSTIN/UIN: " + buyer),
         sellerHigh, high("Thiru Aqua Systems")},
        {"a large heading's words stand a letter apart: one name",
         [&] {
             // The edges are set by hand because page() spaces its words for small type. Here a
             // letter is 12 points wide and the gaps are 9, more than twice the gap page() leaves.
             // Measured against small type these would be three cells; measured against their own
             // letters they are one name.
             return captureFromPdfWords({QList<PositionedWord>{{"SRI", 40, 76, 800},
                                                               {"LAKSHMI", 85, 169, 800},
                                                               {"STEEL", 178, 238, 800},
                                                               {"GSTIN:", 40, 65, 780},
                                                               {seller, 69, 132, 780}}});
         },
         sellerHigh, guess("SRI LAKSHMI STEEL")},
        {"a name in large type wrapped onto a second line",
         [&] {
             // The two lines of the name have letters 16 points wide, the address below about 5.
             // That width is what shows the size of the type, and it is why STATIONERS joins the
             // name while "Aminabad," does not. INVOICE, in small type on the first line's
             // baseline, must stay out of it as well.
             return captureFromPdfWords({QList<PositionedWord>{{"SARASWATI", 40, 184, 800},
                                                               {"INVOICE", 300, 340, 800},
                                                               {"STATIONERS", 40, 200, 780},
                                                               {"Aminabad,", 40, 85, 764},
                                                               {"Lucknow", 89, 126, 764},
                                                               {"GSTIN", 40, 65, 752},
                                                               {seller, 69, 132, 752}}});
         },
         sellerHigh, guess("SARASWATI STATIONERS")},
        {"an address line is no name",
         text("45, Lohar Chawl, Mumbai 400002\nTAX INVOICE\nGSTIN: " + seller),
         sellerHigh,
         {}},
        {"the bill signs for the letterhead's name: certain",
         text("OM TRADERS\nGSTIN: " + seller + "\nTotal  1,180.00\n\n                 For OM TRADERS"), sellerHigh,
         high("OM TRADERS")},
    };
    for (const Case &c : cases) {
        const CapturedBill bill = c.read();
        // The GSTIN and the name are found by different rules, so both are compared in each case.
        // A layout that fixes one can easily break the other.
        EXPECT_EQ(bill.gstin, c.gstin) << c.name;
        EXPECT_EQ(bill.supplierName, c.supplier) << c.name;
    }

    // A letterhead's name in large type (9.5 points a letter) wrapped over the lines of a narrow table cell, the
    // cells beside it written on rows between its lines and, in small type, a little higher than its first.
    const auto large = [](QList<PositionedWord> &words, double x, double y, const char *name) {
        // Advances by 9.5 points a letter and 4 between words, against 4.2 a character in page(),
        // so letter width marks the name as large type. x is a copy, so each line of a name starts
        // at its own left edge, while the words are added to the caller's page.
        for (const QString &w : QString::fromUtf8(name).split(u' ')) {
            words.push_back({w, x, x + 9.5 * double(w.size()), y});
            x += 9.5 * double(w.size()) + 4.0;
        }
    };
    struct Wrapped
    {
        const char *name;
        // The cells beside the name, drawn by page() in small type. The texts are literals, so
        // keeping Text values here leaves no pointer dangling.
        std::vector<Text> small;
        std::vector<std::pair<double, const char *>> lines; // each line of the name, by its baseline
        // The name as it should read once its lines are joined by single spaces.
        const char *supplier;
    };
    // The baselines are chosen to interleave: in the first case the invoice number at 789 falls
    // between the name's lines at 800 and 785. In the second the address begins at 806, above the
    // name, so the topmost text on the page is not the supplier either.
    const Wrapped wrapped[] = {
        {"two lines, the invoice number beside them between",
         {{300, 789, "Inv. No.: MPD/8841"}, {300, 777, "Inv. Date: 09-Dec-2026"}},
         {{800, "MEDILINK PHARMA"}, {785, "DISTRIBUTORS"}},
         "MEDILINK PHARMA DISTRIBUTORS"},
        {"three lines, the address beside them centred higher",
         {{300, 806, "Gultekdi Market Yard, Pune"}, {300, 794, "411037"}},
         {{800, "KAMDHENU DAIRY"}, {785, "PRODUCTS"}, {770, "DISTRIBUTORS"}},
         "KAMDHENU DAIRY PRODUCTS DISTRIBUTORS"},
    };
    // The small texts go in first, ahead of the name they surround, so the result cannot come from
    // the order in which the words are listed.
    for (const Wrapped &w : wrapped) {
        QList<PositionedWord> words;
        for (const Text &t : w.small) {
            // page() makes a page of its own for each text; its words are moved onto the one page
            // being built.
            const QList<QList<PositionedWord>> placed = page({t});
            words.append(placed.front());
        }
        for (const auto &[y, line] : w.lines)
            large(words, 40, y, line);
        // The seller's GSTIN closes each page 30 points or more under the name, giving the
        // letterhead something below it that is plainly not part of the name.
        words.push_back({QStringLiteral("GSTIN:"), 40, 65, 740});
        words.push_back({seller, 70, 133, 740});
        EXPECT_EQ(captureFromPdfWords({words}).supplierName, guess(w.supplier)) << w.name;
    }
    // A value of two letters under "Supplier" is not accepted as a name, and the search goes on to
    // the next label instead of giving up.
    EXPECT_EQ(captureFromSheets(sheet({{"Supplier", "AB"}, {"Vendor: Om Traders"}})).supplierName, high("Om Traders"));
}

// Item lines by the item table's columns, in sheets, text and PDFs alike.
TEST(SupplierBill, ItemLinesByTheirColumns)
{
    // A line is ticked when its figures prove each other, usually quantity × rate, less any
    // discount, against the amount before or after tax. Where they do not, the line is still
    // offered, unticked, so that nothing on the bill is silently dropped.
    struct Case
    {
        const char *name;
        std::function<CapturedBill()> read;
        // Whole lines are compared, including the unit, the tick and whether the GST rate came
        // from the bill instead of the line.
        std::vector<CapturedLine> lines;
    };
    const Case cases[] = {
        {"sheet: unit price is the rate, GST Rate the GST; the serial column is no description; the amounts added up "
         "are no total (the lines' GST makes more), so each line is ticked by its own figures",
         [] {
             // The GST column is read in three spellings: 0.05, as a percent cell stores 5%, then
             // "12%" and "18". 10 × 5 = 50 ticks the pens. "Ink" has an amount alone, so it
             // becomes 1 × 240 and stays unticked, and the stapler's 2 × 60 = 120 is not the 130
             // written.
             return captureFromSheets(
                 sheet({{"Sl", "Item Description", "HSN", "Qty", "Unit", "Unit Price", "GST Rate", "Amount"},
                        {"1", "Blue Pen", "9608", "10", "NOS", "5", "0.05", "50"},
                        {"2", "Ink", "", "", "", "", "12%", "240"},
                        {"3", "Stapler", "", "2", "", "60", "18", "130"}}));
         },
         {line("Blue Pen", 10, "NOS", 5, 5), line("Ink", 1, "", 240, 12, false),
          line("Stapler", 2, "", 60, 18, false)}},
        {"sheet: CGST % and SGST % make the line's whole rate",
         [] {
             return captureFromSheets(sheet(
                 {{"Item Name", "Qty", "Rate", "Taxable Amt", "CGST %", "CGST Amt", "SGST %", "SGST Amt", "Total"},
                  {"Cotton Fabric", "250", "142", "35500", "2.5", "887.5", "2.5", "887.5", "37275"}}));
         },
         {line("Cotton Fabric", 250, "", 142, 5)}},
        {"sheet: the unit a quantity's heading names",
         [] {
             // The heading names a unit and no quantity, so it serves as both: the column is the
             // quantity and "Sq ft" its unit. 1,200 × 85 = 102,000.
             return captureFromSheets(
                 sheet({{"Description", "Sq ft", "Rate", "Amount"}, {"Makrana marble", "1200", "85", "102000"}}));
         },
         {line("Makrana marble", 1200, "Sq ft", 85, 0)}},
        {"text: GST Rate, CGST, SGST and Total columns: 1 × 24,000, its total after tax checks",
         [] {
             // No column holds the value before tax, so the check goes through the total: 24,000 +
             // 2,160 + 2,160 = 28,320, and 5 × 650 = 3,250 with 292.50 twice makes 3,835. The
             // serial number and the HSN stay out of the description.
             return captureFromText(
                 "#  Item              HSN/SAC  Qty  Rate       GST Rate  CGST      SGST      Total\n"
                 "1  Dell Laptop       8471     1    24,000.00  18%       2,160.00  2,160.00  28,320.00\n"
                 "2  Wireless Mouse    8471     5    650.00     18%       292.50    292.50    3,835.00");
         },
         {line("Dell Laptop", 1, "", 24000, 18), line("Wireless Mouse", 5, "", 650, 18)}},
        {"text: a distributor's MRP, Free, Rate, Sch. Disc and GST Amt: the rate is the Rate column; the free goods a "
         "line of their own at no price",
         [] {
             // The scheme discount is an amount, so its percent is worked out: 24 × 84.75 =
             // 2,034.00, and 50.85 of that is 2.5%, leaving the 1,983.15 written. The MRP is
             // larger than the rate and must not be used. The two free pieces become a line at
             // rate 0, while a free quantity of 0 makes none.
             return captureFromText(
                 "Product        MRP     Qty  Free  Rate    Sch. Disc  Taxable   GST %  GST Amt  Net Amt\n"
                 "Parle-G 800g   100.00  24   2     84.75   50.85      1,983.15  18     356.97   2,340.12\n"
                 "Dabur Honey    245.00  10   0     208.00  0.00       2,080.00  5      104.00   2,184.00");
         },
         {less(line("Parle-G 800g", 24, "", 84.75, 18), 2.5), line("Parle-G 800g", 2, "", 0, 18),
          line("Dabur Honey", 10, "", 208, 5)}},
        {"text: Sch% and Disc% taken off one after the other, GST % after the amount",
         [] {
             // The percents are taken one after the other: 0.98 × 0.99 = 0.9702, a discount of
             // 2.98% and not 3%. 24 × 472 = 11,328 then gives 10,990.43 as written, where a flat
             // 3% would give 10,988.16 and fail the check.
             return captureFromText("Item             Qty    Rate   Sch%  Disc%     Amount   GST%\n"
                                    "Tata Tea 1 kg     24  472.00     2      1  10,990.43      5\n"
                                    "Vim Bar 300 g    144   28.40     0      2   4,007.81     18\n"
                                    "Lux Soap 100 g    72   31.00     5      0   2,120.40     18");
         },
         {less(line("Tata Tea 1 kg", 24, "", 472, 5), 2.98), less(line("Vim Bar 300 g", 144, "", 28.4, 18), 2),
          less(line("Lux Soap 100 g", 72, "", 31, 18), 5)}},
        {"text: four plain digits are amounts where the column says so; the bill's one rate goes to the lines",
         [] {
             // 1200 and 4500 have no comma and no decimals and are amounts because of the column
             // they stand in. The lines carry no GST of their own; the bill's single rate, 9 + 9,
             // is given to both and marked as the bill's. 5,700 + 513 + 513 = 6,726.
             return captureFromText("Particulars              Qty      Rate    Amount\n"
                                    "MS angle 40x40             2       600      1200\n"
                                    "MS flat 50x6              10       450      4500\n"
                                    "                        Total              5700\n"
                                    "                        CGST @ 9%           513\n"
                                    "                        SGST @ 9%           513\n"
                                    "                        Grand Total        6726");
         },
         {line("MS angle 40x40", 2, "", 600, 18, true, true), line("MS flat 50x6", 10, "", 450, 18, true, true)}},
        {"text: a discount % column and a taxable value; a line that does not check is offered unticked",
         [] {
             // 2,000 × 18.50 less 5% is 35,150, which ticks the first line. 120 × 42 is 5,040 and
             // not 5,400, so the second keeps the figures written and is left for checking.
             return captureFromText("Description        Qty    Unit  Rate    Disc %  Taxable Value\n"
                                    "Corrugated Box     2000   Nos   18.50   5       35,150.00\n"
                                    "BOPP Tape          120    Roll  42.00   0       5,400.00");
         },
         {less(line("Corrugated Box", 2000, "Nos", 18.5, 0), 5), line("BOPP Tape", 120, "Roll", 42, 0, false)}},
        {"text: a unit in the quantity's heading, two rows of headings",
         [] {
             // The unit is on the second row of the heading, "(MT)" under "Weight", so the two
             // rows have to be read as one heading. The amount's column is headed "Freight", a
             // word that also opens the description, and 9.5 × 1,450 = 13,775 confirms the
             // columns.
             return captureFromText("Sl  Description       Weight   Rate     Freight\n"
                                    "No.                   (MT)     / MT\n"
                                    "1   Freight Vapi to Pune  9.500   1,450.00  13,775.00");
         },
         {line("Freight Vapi to Pune", 9.5, "MT", 1450, 0)}},
        {"text: columns drawn between bars",
         [] {
             // The ruled lines of plus signs and dashes must not count as rows without figures,
             // and the bars must not end up in the texts.
             return captureFromText("+------------+-----+-------+--------+\n"
                                    "| Item       | Qty | Rate  | Amount |\n"
                                    "+------------+-----+-------+--------+\n"
                                    "| Steel bolt | 10  | 12.50 | 125.00 |\n"
                                    "| Nut        | 5   | 2.00  | 10.00  |\n"
                                    "+------------+-----+-------+--------+");
         },
         {line("Steel bolt", 10, "", 12.5, 0), line("Nut", 5, "", 2, 0)}},
        {"text: an item over two lines, its quantity and rate under the description",
         [] {
             // The name stands alone on its line, and the line below holds quantity and rate as "2
             // x 450.00". Each pair of rows is one item: 2 × 450 = 900 and 5 × 25 = 125, together
             // the 1,025 of the TOTAL row.
             return captureFromText("Item                       Amount\n"
                                    "PVC Ball Valve 1 inch\n"
                                    "  2 x 450.00                 900.00\n"
                                    "Teflon Tape\n"
                                    "  5 x 25.00                  125.00\n"
                                    "TOTAL                       1025.00");
         },
         {line("PVC Ball Valve 1 inch", 2, "", 450, 0), line("Teflon Tape", 5, "", 25, 0)}},
        {"sheet: amounts alone are ticked when they add up to the taxable value the bill proves",
         [] {
             // With neither quantity nor rate columns a line cannot check itself, so the bill does
             // it: 18,500 + 6,500 = 25,000, and 25,000 + 4,500 = 29,500 proves that value. Both
             // are then ticked at quantity 1, with the bill's 18%.
             return captureFromSheets(sheet({{"Description of Service", "Amount"},
                                             {"Warehousing", "18500"},
                                             {"Freight", "6500"},
                                             {"Taxable Value", "25000"},
                                             {"IGST @ 18%", "4500"},
                                             {"Invoice Value", "29500"}}));
         },
         {line("Warehousing", 1, "", 18500, 18, true, true), line("Freight", 1, "", 6500, 18, true, true)}},
        {"sheet: a line of a table with quantity and rate columns is ticked only by its own figures, and the others "
         "only with it: a line alone does not make the bill",
         [] {
             // The sums hold: 19,840 + 26,100 = 45,940, and 180 × 145 is 26,100. But this table
             // does have quantity and rate columns and the slab's are blank, so its quantity of 1
             // is only assumed. It stays unticked and keeps the granite unticked with it.
             return captureFromSheets(sheet({{"Item", "Qty", "Rate", "Amount"},
                                             {"Marble slab", "", "", "19840"},
                                             {"Granite", "180", "145", "26100"},
                                             {"Taxable Value", "", "", "45940"},
                                             {"IGST @ 18%", "", "", "8269.20"},
                                             {"Invoice Value", "", "", "54209.20"}}));
         },
         {line("Marble slab", 1, "", 19840, 18, false, true), line("Granite", 180, "", 145, 18, false, true)}},
        {"sheet: the quantities services bill by (Pax, Nights, Persons, Hrs), a rate per plate",
         [] {
             // "Pax" is taken as the quantity, 40 × 450 = 18,000, and "Rate per Plate" as the
             // rate. Unlike "Sq ft" above, this heading is not expected to become the line's unit.
             return captureFromSheets(sheet({{"Particulars", "SAC", "Pax", "Rate per Plate", "Amount"},
                                             {"Conference Lunch", "996334", "40", "450", "18000"}}));
         },
         {line("Conference Lunch", 40, "", 450, 0)}},
        {"sheet: a rate's cell that carries its unit",
         [] {
             // The unit follows the figure in both cells. It has to be taken off the rate for 10 ×
             // 620 = 6,200 to check, and it is kept once, as the line's unit.
             return captureFromSheets(sheet({{"Description of Goods", "Quantity", "Rate", "Amount", "GST %"},
                                             {"Red Oxide Primer 4L", "10 Tin", "620.00 Tin", "6200", "18"}}));
         },
         {line("Red Oxide Primer 4L", 10, "Tin", 620, 18)}},
        {"sheet: lines that write no rate take theirs from a summary's CGST Rate and SGST Rate columns",
         [] {
             // The summary under the bill gives a rate for each HSN: 2.5 + 2.5 for 1006 and 9 + 9
             // for 1905, with taxable values equal to the two lines. The tax then agrees, 496 +
             // 1,728 = 2,224. The summary's own rows must not be read as further items, although
             // it follows the table in the same sheet.
             return captureFromSheets(
                 sheet({{"Description", "HSN", "Qty", "Rate", "Amount", ""},
                        {"Rice 25kg", "1006", "8", "1240", "9920", ""},
                        {"Biscuits 48 pack", "1905", "10", "960", "9600", ""},
                        {"Taxable Value", "", "", "", "19520", ""},
                        {"Total GST", "", "", "", "2224", ""},
                        {"Grand Total", "", "", "", "21744", ""},
                        {},
                        {"HSN", "Taxable Value", "CGST Rate", "CGST Amount", "SGST Rate", "SGST Amount"},
                        {"1006", "9920", "2.5%", "248", "2.5%", "248"},
                        {"1905", "9600", "9%", "864", "9%", "864"}}));
         },
         {line("Rice 25kg", 8, "", 1240, 5, true, true), line("Biscuits 48 pack", 10, "", 960, 18, true, true)}},
        {"PDF: the table runs on to the next page under the same heading",
         [] {
             // The quantities and amounts are set to end under the right edges of their headings,
             // as figures are usually printed, so a column cannot be recognised by its left edge
             // alone. "Continued" on the first page and "Page 2" on the second are not items, and
             // the repeated heading starts the table again without cutting it short.
             return captureFromPdfWords({QList<PositionedWord>{{"Item", 40, 57, 700},
                                                               {"Qty", 300, 313, 700},
                                                               {"Rate", 400, 417, 700},
                                                               {"Amount", 500, 525, 700},
                                                               {"Bolt", 40, 57, 686},
                                                               {"2", 309, 313, 686},
                                                               {"5.00", 400, 417, 686},
                                                               {"10.00", 504, 525, 686},
                                                               {"Continued", 450, 490, 672}},
                                         QList<PositionedWord>{{"Page", 40, 57, 800},
                                                               {"2", 61, 65, 800},
                                                               {"Item", 40, 57, 700},
                                                               {"Qty", 300, 313, 700},
                                                               {"Rate", 400, 417, 700},
                                                               {"Amount", 500, 525, 700},
                                                               {"Nut", 40, 53, 686},
                                                               {"4", 309, 313, 686},
                                                               {"2.50", 400, 417, 686},
                                                               {"10.00", 504, 525, 686}}});
         },
         {line("Bolt", 2, "", 5, 0), line("Nut", 4, "", 2.5, 0)}},
    };
    // Lines are compared as one list, so an extra line, a missing one or a change of order fails
    // along with a wrong figure.
    for (const Case &c : cases)
        EXPECT_EQ(c.read().lines, c.lines) << c.name;
}

// An item on a page may take several lines: a description written over its figures or running on under them (or
// over the page's end), a figure's cell of two lines, the item's own tax rows. Each piece goes to the item it
// stands nearest to.
TEST(SupplierBill, ItemsOfSeveralLinesOnAPage)
{
    // The baselines carry the meaning in these pages. An item's figures stand on one row, and
    // pieces of its name a few points above or below it; a larger step starts the next item.
    struct Case
    {
        // Says what is unusual in the layout, since the coordinates do not show it at a glance.
        const char *name;
        // One entry for each page. The last case joins two calls of page() with + so that a name
        // can run over the page's end.
        QList<QList<PositionedWord>> words;
        // The figures are chosen to prove the pieces were joined rightly: a rate or quantity put
        // together wrongly would not multiply out to the amount, and the line would lose its tick.
        std::vector<CapturedLine> lines;
    };
    // In the narrowest column the rate is five pieces, 7, 1, a point, 4 and 0, on baselines from
    // 700 down to 661.6. Joined they make 71.40, and 20 × 71.40 = 1,428.00 is the amount, itself
    // split as "1,428" over ".00". Tax rows under an item belong to it when each item has its own:
    // 6% + 6% gives the first 12 and 9% + 9% the second 18. Under the last item alone, followed by
    // the grand total, the same rows are the bill's and end the table.
    const Case cases[] = {
        {"a Description heading centred over short descriptions, a Part No. column before it",
         page({{40, 700, "S.No"},
               {80, 700, "Part No."},
               {250, 700, "Description"},
               {380, 700, "Qty"},
               {420, 700, "Rate"},
               {480, 700, "Amount"},
               {40, 688, "1"},
               {80, 688, "AP-3111"},
               {170, 688, "Bolt M10x40"},
               {380, 688, "2"},
               {420, 688, "205.00"},
               {480, 688, "410.00"},
               {40, 676, "2"},
               {80, 676, "AP-3112"},
               {170, 676, "Nut M10"},
               {380, 676, "3"},
               {420, 676, "222.00"},
               {480, 676, "666.00"}}),
         {line("Bolt M10x40", 2, "", 205, 0), line("Nut M10", 3, "", 222, 0)}},
        {"names over two lines centred on their figures, the second a model or a size: kept whole",
         page({{40, 700, "#"},
               {60, 700, "Description"},
               {200, 700, "Qty"},
               {250, 700, "Rate"},
               {320, 700, "Amount"},
               {60, 690, "Surgical Blade"},
               {40, 684, "1"},
               {200, 684, "100"},
               {250, 684, "4.50"},
               {320, 684, "450.00"},
               {60, 678, "No 22"},
               {60, 666, "Bearing"},
               {40, 660, "2"},
               {200, 660, "2"},
               {250, 660, "107.50"},
               {320, 660, "215.00"},
               {60, 654, "6201ZZ"}}),
         {line("Surgical Blade No 22", 100, "", 4.5, 0), line("Bearing 6201ZZ", 2, "", 107.5, 0)}},
        {"descriptions of two lines centred beside their figures; an HSN written in the description is none of it",
         page({{40, 700, "#"},
               {60, 700, "Item"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {60, 680, "LED Batten 20W"},
               {40, 675, "1"},
               {250, 675, "30"},
               {300, 675, "265.00"},
               {360, 675, "7,950.00"},
               {60, 670, "HSN: 9405"},
               {60, 655, "Modular Switch"},
               {40, 650, "2"},
               {250, 650, "120"},
               {300, 650, "38.00"},
               {360, 650, "4,560.00"},
               {60, 645, "HSN: 8536"}}),
         {line("LED Batten 20W", 30, "", 265, 0), line("Modular Switch", 120, "", 38, 0)}},
        {"a description running on under its figures' line; an item code's line is none of it",
         page({{60, 700, "Description"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {60, 684, "Website redesign"},
               {250, 684, "1"},
               {300, 684, "85,000.00"},
               {360, 684, "85,000.00"},
               {60, 674, "Phase 2: product pages"},
               {60, 658, "Office Chair"},
               {250, 658, "2"},
               {300, 658, "5,000.00"},
               {360, 658, "10,000.00"},
               {60, 648, "B0CX1234 ( CH-01 )"}}),
         {line("Website redesign Phase 2: product pages", 1, "", 85000, 0), line("Office Chair", 2, "", 5000, 0)}},
        {"the first item's description right under the heading, half a line over its figures, is no heading",
         page({{60, 700, "Item Description"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {60, 687, "Basmati Rice"},
               {40, 682, "1"},
               {250, 682, "10"},
               {300, 682, "2,450.00"},
               {360, 682, "24,500.00"},
               {60, 677, "25 kg bag"}}),
         {line("Basmati Rice 25 kg bag", 10, "", 2450, 0)}},
        {"descriptions of many lines, each a row of its own, over and under their figures; a word broken at its "
         "hyphen is one word again",
         page({{40, 700, "#"},
               {60, 700, "Item"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {60, 684, "Mixer Grinder 750W"},
               {60, 671, "three jars, copper-"},
               {40, 658, "1"},
               {60, 658, "wound motor, ISI"},
               {250, 658, "3"},
               {300, 658, "3,190.00"},
               {360, 658, "9,570.00"},
               {60, 645, "marked, two-year"},
               {60, 632, "warranty, spare"},
               {60, 619, "gasket set"},
               {60, 600, "Cotton Saree"},
               {60, 587, "pure cotton with zari"},
               {40, 574, "2"},
               {60, 574, "border, 6.3 metres"},
               {250, 574, "4"},
               {300, 574, "1,450.00"},
               {360, 574, "5,800.00"},
               {60, 561, "woven at Ilkal, wash"},
               {60, 548, "in cold water"}}),
         {line("Mixer Grinder 750W three jars, copper-wound motor, ISI marked, two-year warranty, spare gasket set", 3,
               "", 3190, 0),
          line("Cotton Saree pure cotton with zari border, 6.3 metres woven at Ilkal, wash in cold water", 4, "", 1450,
               0)}},
        {"a one-line last item, then the tax summary's heading across the columns: none of it joins the name",
         page({{40, 700, "#"},
               {60, 700, "Item"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {40, 684, "1"},
               {60, 684, "Silk Saree"},
               {250, 684, "2"},
               {300, 684, "4,500.00"},
               {360, 684, "9,000.00"},
               {40, 672, "2"},
               {60, 672, "Jute Bag"},
               {250, 672, "20"},
               {300, 672, "45.00"},
               {360, 672, "900.00"},
               {45, 662, "GST%"},
               {120, 662, "Taxable"},
               {200, 662, "CGST"},
               {260, 662, "SGST"},
               {40, 652, "5"},
               {120, 652, "9,900.00"},
               {200, 652, "247.50"},
               {260, 652, "247.50"}}),
         {CapturedLine{QStringLiteral("Silk Saree"), 2, QString(), 4500, 0, false, false, 0, true},
          CapturedLine{QStringLiteral("Jute Bag"), 20, QString(), 45, 0, false, false, 0, true}}},
        {"a quantity and its unit wrapped in their cell, above and below the row's other figures",
         page({{60, 700, "Description"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {250, 683, "40"},
               {60, 677, "Cotton Saree"},
               {300, 677, "850.00"},
               {360, 677, "34,000.00"},
               {250, 671, "PCS"}}),
         {line("Cotton Saree", 40, "PCS", 850, 0)}},
        {"each item's CGST and SGST on rows of their own under it: the item's rate is theirs added",
         page({{60, 700, "Item"},      {250, 700, "Qty"},       {300, 700, "Rate"},      {360, 700, "Taxable"},
               {420, 700, "Tax"},      {60, 684, "LED Batten"}, {250, 684, "30"},        {300, 684, "265.00"},
               {360, 684, "7,950.00"}, {60, 670, "CGST @ 6%"},  {420, 670, "477.00"},    {60, 656, "SGST @ 6%"},
               {420, 656, "477.00"},   {60, 642, "Switch"},     {250, 642, "120"},       {300, 642, "38.00"},
               {360, 642, "4,560.00"}, {60, 628, "CGST @ 9%"},  {420, 628, "410.40"},    {60, 614, "SGST @ 9%"},
               {420, 614, "410.40"},   {60, 600, "Total"},      {360, 600, "12,510.00"}, {420, 600, "1,774.80"}}),
         {line("LED Batten", 30, "", 265, 12), line("Switch", 120, "", 38, 18)}},
        {"both tax parts with their rates on one row under the item",
         page({{60, 700, "Item"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {60, 684, "Cardamom 8 mm"},
               {250, 684, "5.5 Kg"},
               {300, 684, "2,650.00"},
               {360, 684, "14,575.00"},
               {60, 670, "CGST 2.5%: 364.38 SGST 2.5%: 364.38"},
               {60, 656, "Black Pepper"},
               {250, 656, "20 Kg"},
               {300, 656, "640.00"},
               {360, 656, "12,800.00"},
               {60, 642, "CGST 2.5%: 320.00 SGST 2.5%: 320.00"}}),
         {line("Cardamom 8 mm", 5.5, "Kg", 2650, 5), line("Black Pepper", 20, "Kg", 640, 5)}},
        {"a rate beside the name of its tax part, the other part on the row below",
         page({{60, 700, "Item"},
               {200, 700, "Qty"},
               {240, 700, "Rate"},
               {290, 700, "Amount"},
               {350, 700, "Tax Rate"},
               {400, 700, "Tax Type"},
               {450, 700, "Tax Amount"},
               {60, 684, "Charger 65W"},
               {200, 684, "3"},
               {240, 684, "1,200.00"},
               {290, 684, "3,600.00"},
               {350, 684, "9%"},
               {400, 684, "CGST"},
               {450, 684, "324.00"},
               {350, 674, "9%"},
               {400, 674, "SGST"},
               {450, 674, "324.00"}}),
         {line("Charger 65W", 3, "", 1200, 18)}},
        {"tax rows under the last item with none below them are the bill's: the items end there",
         page({{60, 700, "Item"},
               {250, 700, "Qty"},
               {300, 700, "Rate"},
               {360, 700, "Amount"},
               {60, 684, "Teflon Tape"},
               {250, 684, "50"},
               {300, 684, "12.00"},
               {360, 684, "600.00"},
               {60, 670, "CGST @ 9%"},
               {360, 670, "54.00"},
               {60, 656, "SGST @ 9%"},
               {360, 656, "54.00"},
               {60, 642, "Grand Total"},
               {360, 642, "708.00"}}),
         {line("Teflon Tape", 50, "", 12, 18, true, true)}},
        {"CGST and SGST each over % and Amt: the line's rate is both added, and the Amount after them is before tax",
         page({{300, 712, "CGST"},
               {380, 712, "SGST"},
               {60, 706, "Item"},
               {180, 706, "Qty"},
               {240, 706, "Rate"},
               {440, 706, "Amount"},
               {290, 700, "%"},
               {320, 700, "Amt"},
               {370, 700, "%"},
               {400, 700, "Amt"},
               {60, 684, "LED Panel 18W"},
               {180, 684, "12.00 pcs"},
               {240, 684, "450.00"},
               {290, 684, "9%"},
               {320, 684, "486.00"},
               {370, 684, "9%"},
               {400, 684, "486.00"},
               {440, 684, "5,400.00"}}),
         {line("LED Panel 18W", 12, "pcs", 450, 18)}},
        {"a tax's rate that its amounts do not make: the line is offered for checking",
         page({{60, 700, "Item"},
               {200, 700, "Qty"},
               {240, 700, "Rate"},
               {290, 700, "Taxable"},
               {340, 700, "GST %"},
               {380, 700, "GST Amt"},
               {60, 684, "Copper Wire"},
               {200, 684, "4"},
               {240, 684, "1,150.00"},
               {290, 684, "4,600.00"},
               {340, 684, "9%"},
               {380, 684, "828.00"}}),
         {line("Copper Wire", 4, "", 1150, 9, false)}},
        {"a pharma distributor's Pack nearly touching the product, Free and MRP, Disc% run into Rate's heading",
         page({{60, 700, "Product"},
               {150, 700, "Pack"},
               {200, 700, "Qty"},
               {230, 700, "Free"},
               {260, 700, "MRP"},
               {300, 700, "Rate Disc%"},
               {360, 700, "GST%"},
               {400, 700, "Amount"},
               {60, 684, "Azithromycin 500 Tab"},
               {150, 684, "3's"},
               {200, 684, "10"},
               {230, 684, "0"},
               {260, 684, "118.50"},
               {300, 684, "84.64 5"},
               {360, 684, "12"},
               {400, 684, "804.08"},
               {60, 672, "Gross Amount"},
               {150, 672, "804.08"}}),
         {less(line("Azithromycin 500 Tab", 10, "", 84.64, 12), 5)}},
        {"a maker's short heading run into the product's: a column of its own",
         page({{40, 700, "Mfr Product"},
               {150, 700, "Qty"},
               {200, 700, "Rate"},
               {250, 700, "Amount"},
               {40, 684, "CIP"},
               {60, 684, "Ciplox 500 Tab"},
               {150, 684, "30"},
               {200, 684, "68.93"},
               {250, 684, "2,067.90"}}),
         {line("Ciplox 500 Tab", 30, "", 68.93, 0)}},
        {"the quantities before the item, the free quantity's figure run into it",
         page({{40, 700, "Qty"},
               {70, 700, "Free"},
               {120, 700, "Item"},
               {250, 700, "Rate"},
               {300, 700, "Amount"},
               {40, 684, "24"},
               {80, 684, "0 Amul Butter 500 g"},
               {250, 684, "248.00"},
               {300, 684, "5,952.00"}}),
         {line("Amul Butter 500 g", 24, "", 248, 0)}},
        {"a description run into its serial number and the next columns keeps its numbers",
         page({{40, 700, "#"},
               {60, 700, "Item"},
               {140, 700, "HSN"},
               {175, 700, "Qty"},
               {210, 700, "Rate"},
               {260, 700, "Amount"},
               {40, 684, "1 GI Pipe 1 inch"},
               {150, 684, "7306 20"},
               {210, 684, "450.00"},
               {260, 684, "9,000.00"}}),
         {line("GI Pipe 1 inch", 20, "", 450, 0)}},
        {"GST % after the amount and a scheme percent taken off; a sentence outside the table sharing a baseline "
         "with the totals beside it is no description",
         page({{40, 700, "Item"},          {150, 700, "Qty"},     {190, 700, "Rate"},     {240, 700, "Sch%"},
               {280, 700, "Amount"},       {340, 700, "GST%"},    {40, 688, "Parle-G 800g"},
               {150, 688, "24"},           {190, 688, "76.19"},   {240, 688, "2"},        {280, 688, "1,791.99"},
               {340, 688, "5"},            {40, 676, "Surf Excel 1kg"},                   {150, 676, "12"},
               {190, 676, "110.17"},       {240, 676, "0"},       {280, 676, "1,322.04"}, {340, 676, "18"},
               {40, 666, "Goods are dispatched at the buyer's risk."},                    {250, 666, "Value of goods"},
               {340, 666, "3,114.03"}}),
         {less(line("Parle-G 800g", 24, "", 76.19, 5), 2), line("Surf Excel 1kg", 12, "", 110.17, 18)}},
        {"a scheme percent that does not give the amount: the line is offered for checking",
         page({{40, 700, "Item"},
               {150, 700, "Qty"},
               {190, 700, "Rate"},
               {240, 700, "Sch%"},
               {280, 700, "Amount"},
               {340, 700, "GST%"},
               {40, 688, "Parle-G 800g"},
               {150, 688, "24"},
               {190, 688, "76.19"},
               {240, 688, "5"},
               {280, 688, "1,791.99"},
               {340, 688, "5"}}),
         {less(line("Parle-G 800g", 24, "", 76.19, 5, false), 5)}},
        // Narrow columns as an office suite prints them: a cell's text wraps inside its column, a line apart, and
        // the row's cells of fewer lines stand centred between, half a line off.
        {"headings wrapped a letter or two a line, an HSN and a rate broken over two lines, a Sub Total's label and "
         "figure over two: one heading, one line, and the total is none",
         page({{40, 712.8, "S"},
               {150, 712.8, "HS"},
               {200, 712.8, "Qt"},
               {60, 708, "Description"},
               {250, 708, "Rate"},
               {320, 708, "Amount"},
               {40, 703.2, "r"},
               {150, 703.2, "N"},
               {200, 703.2, "y"},
               {150, 660, "854"},
               {250, 660, "2,150.0"},
               {40, 655.2, "1"},
               {60, 655.2, "Copper Wire 90m"},
               {200, 655.2, "12"},
               {320, 655.2, "25,800.00"},
               {150, 650.4, "4"},
               {275.2, 650.4, "0"},
               {300, 610, "Sub"},
               {340, 610, "25,80"},
               {300, 600.6, "Total"},
               {340, 600.6, "0.00"}}),
         {line("Copper Wire 90m", 12, "", 2150, 0)}},
        {"a rate of five lines, a quantity with its free goods and an amount of two, the name of one: one line, the "
         "free goods a line of their own; the next row is the next item",
         page({{60, 720, "Product"},
               {200, 720, "Qty"},
               {250, 720, "Rate"},
               {320, 720, "Amount"},
               {250, 700, "7"},
               {250, 690.4, "1"},
               {200, 685.6, "20"},
               {320, 685.6, "1,428"},
               {60, 680.8, "Azithral 500 Tab"},
               {250, 680.8, "."},
               {200, 676, "+2"},
               {320, 676, ".00"},
               {250, 671.2, "4"},
               {250, 661.6, "0"},
               {60, 620, "Pan 40 Tab"},
               {200, 620, "30"},
               {250, 620, "98.20"},
               {320, 620, "2,946.00"}}),
         {line("Azithral 500 Tab", 20, "", 71.4, 0), line("Azithral 500 Tab", 2, "", 0, 0),
          line("Pan 40 Tab", 30, "", 98.2, 0)}},
        {"the description's heading itself broken mid-word, no row naming it whole",
         page({{60, 712.8, "Partic"},
               {200, 712.8, "Qt"},
               {250, 708, "Rate"},
               {320, 708, "Amount"},
               {60, 703.2, "ulars"},
               {200, 703.2, "y"},
               {60, 680, "Ball Valve 1 inch"},
               {200, 680, "8"},
               {250, 680, "310.00"},
               {320, 680, "2,480.00"}}),
         {line("Ball Valve 1 inch", 8, "", 310, 0)}},
        {"a name running on over a page's end, alone under the next page's heading, is the last item's before it",
         page({{40, 700, "#"},
               {60, 700, "Description"},
               {200, 700, "Qty"},
               {250, 700, "Rate"},
               {320, 700, "Amount"},
               {60, 690, "Bearing"},
               {40, 684, "1"},
               {200, 684, "4"},
               {250, 684, "261.50"},
               {320, 684, "1,046.00"},
               {60, 678, "6223ZZ"},
               {40, 664, "2"},
               {60, 664, "Bearing"},
               {200, 664, "5"},
               {250, 664, "268.50"},
               {320, 664, "1,342.50"}}) +
             page({{40, 700, "#"},
                   {60, 700, "Description"},
                   {200, 700, "Qty"},
                   {250, 700, "Rate"},
                   {320, 700, "Amount"},
                   {60, 688, "6224ZZ"},
                   {60, 674, "Bearing"},
                   {40, 668, "3"},
                   {200, 668, "1"},
                   {250, 668, "275.50"},
                   {320, 668, "275.50"},
                   {60, 662, "6225ZZ"}}),
         {line("Bearing 6223ZZ", 4, "", 261.5, 0), line("Bearing 6224ZZ", 5, "", 268.5, 0),
          line("Bearing 6225ZZ", 1, "", 275.5, 0)}},
    };
    // Only the lines are compared; the totals and tax rows on these pages matter here just for
    // where they end the items.
    for (const Case &c : cases)
        EXPECT_EQ(captureFromPdfWords(c.words).lines, c.lines) << c.name;
}

// A tax summary under the items whose headings and figures wrap inside narrow cells ("Tax" over "able", "300." over
// "00") gives no line; its figures are not read, so the lines' own rates cannot be checked against it and none is
// ticked.
TEST(SupplierBill, ATaxSummaryWrappedInNarrowCellsIsNoLineAndLeavesTheLinesUnticked)
{
    // Both lines multiply out, 2 × 150 = 300 and 1 × 350 = 350, yet neither may be ticked. Pieced
    // together, the summary's first row says 5% on 300.00 with 7.50 twice, where the line says
    // 12%. Ticking the lines because the summary could not be read would hide such a difference.
    const CapturedBill bill = captureFromPdfWords(
        page({{60, 720, "Item"},    {200, 720, "Qty"},         {250, 720, "Rate"},     {290, 720, "GST%"},
              {330, 720, "Amount"}, {60, 700, "Almonds 250g"}, {200, 700, "2"},        {250, 700, "150.00"},
              {290, 700, "12"},     {330, 700, "300.00"},      {60, 680, "Steel Box"}, {200, 680, "1"},
              {250, 680, "350.00"}, {290, 680, "18"},          {330, 680, "350.00"},   {150, 640, "C"},
              {60, 635.2, "GST"},   {100, 635.2, "Tax"},       {200, 635.2, "SG"},     {148, 630.4, "GS"},
              {60, 625.6, "Rate"},  {100, 625.6, "able"},      {200, 625.6, "ST"},     {150, 620.8, "T"},
              {100, 604.8, "300."}, {150, 604.8, "7."},        {200, 604.8, "7."},     {60, 600, "5%"},
              {100, 595.2, "00"},   {150, 595.2, "50"},        {200, 595.2, "50"},     {100, 580.8, "350."},
              {150, 580.8, "31."},  {200, 580.8, "31."},       {60, 576, "18%"},       {100, 571.2, "00"},
              {150, 571.2, "50"},   {200, 571.2, "50"}}));
    // The lines keep the rates of their own GST% column, and no fragment of the summary, such as
    // "300." or "31.", has become an item.
    EXPECT_EQ(bill.lines, (std::vector<CapturedLine>{line("Almonds 250g", 2, "", 150, 12, false),
                                                     line("Steel Box", 1, "", 350, 18, false)}));
    // The reason must be said in words, or the missing ticks would look unexplained. Only the
    // phrase is searched for, so the rest of the sentence may change.
    EXPECT_TRUE(bill.problems.join(u'\n').contains(QStringLiteral("the tax summary under them could not be read")))
        << bill.problems.join(u'\n').toStdString();
}

// Each line as the purchase takes it: its quantity × rate less its discount gives the bill's value for the line,
// at the bill's GST rate for it; a line that cannot be made so is offered for checking, never ticked.
TEST(SupplierBill, EveryLineAtThePriceItChargesAndItsOwnGst)
{
    // A shorter form of an expected line. It has no unit and no mark for a rate taken from the
    // bill, so this test checks neither.
    struct Bought
    {
        const char *description;
        // The quantity paid for. "200+20" gives 200, as 200 × 17.85 = 3,570 is the amount, and the
        // 20 free ones are expected as a second entry at rate 0 with the same GST.
        double qty;
        // The rate before discount and before tax. Where the bill prints it with the tax in it,
        // the tax is taken out: 2,360 / 1.18 = 2,000, and 4 × 2,000 is the taxable value of 8,000.
        double rate;
        // One percent standing for whatever the bill takes off. Discounts in a row combine, 0.96 ×
        // 0.985 = 0.9456, so 5.44; a discount written for one unit is turned into a percent, 564
        // of 5,640 being 10.
        double discount;
        // The line's own rate, or one worked out from the totals. CGST of 150 at 2.5% means 6,000
        // of goods and 360 at 9% means 4,000; only one way of sharing out the lines gives those
        // values, so the fabric is at 5 and the lining at 18.
        double gst;
        // Asks more than quantity × rate. A discount of 600 spread over both lines would make a
        // tax of 958.80; taken off the 5% fabric alone it makes 270 + 720 = 990, the tax written.
        // Only that second reading is ticked.
        bool ticked;
        // True where the rate stays open, and gst is then 0. Two lines of 5,000 each could change
        // places between 5% and 18% without changing a total, so neither rate is assigned.
        bool gstUnknown = false;
    };
    struct Case
    {
        const char *name;
        const char *text;
        std::vector<Bought> lines;
        // A null pointer means the problems are not looked at, not that there must be none.
        const char *problem = nullptr; // what the bill must say of its lines
    };
    // Totals that agree are not always proof. In the tea and butter case the lines make 2,400 at
    // 5% and 2,700 at 18%, a tax of 120 + 486 = 606, exactly the bill's 90 + 156 + 360. Only the
    // comparison rate by rate shows that 5% carries 120 where the bill says 90, and that nothing
    // stands at 12%, so no line is ticked and the difference is named.
    const Case cases[] = {
        {"a TD % column",
         "Product          Qty   Rate   TD %  GST %    Amount\n"
         "Pan 40 Tab        30  98.20      5     12  2,798.70\n"
         "Taxable Value  2,798.70\nCGST  167.92\nSGST  167.92\nNet Amount  3,134.54",
         {{"Pan 40 Tab", 30, 98.2, 5, 12, true}}},
        {"free goods written after the quantity: the quantity bought, and the free goods a line of their own at no "
         "price, ticked with it",
         "Product          Qty   Rate  GST %    Amount\n"
         "Crocin Tab    200+20  17.85     12  3,570.00\n"
         "Taxable Value  3,570.00\nCGST  214.20\nSGST  214.20\nNet Amount  3,998.40",
         {{"Crocin Tab", 200, 17.85, 0, 12, true}, {"Crocin Tab", 20, 0, 0, 12, true}}},
        {"free goods in a Free column written with their word",
         "Product         Qty   Free    Rate  GST %    Amount\n"
         "Telma 40 Tab     15   Fr 3  118.60     12  1,779.00\n"
         "Taxable Value  1,779.00\nCGST  106.74\nSGST  106.74\nNet Amount  1,992.48",
         {{"Telma 40 Tab", 15, 118.6, 0, 12, true}, {"Telma 40 Tab", 3, 0, 0, 12, true}}},
        {"free goods written with their word after the quantity",
         "Product             Qty   Rate  GST %  Amount\n"
         "ORS Sachet    10 Free 2  17.50     12  175.00\n"
         "Taxable Value  175.00\nCGST  10.50\nSGST  10.50\nNet Amount  196.00",
         {{"ORS Sachet", 10, 17.5, 0, 12, true}, {"ORS Sachet", 2, 0, 0, 12, true}}},
        {"a discount row taken off the lines the bill's tax puts it on: spread over both lines it would not make the "
         "tax, taken off the 5 % fabric alone it does",
         "Item              Qty    Rate  GST %     Amount\n"
         "Rayon Fabric       60  100.00      5   6,000.00\n"
         "Satin Lining       80   50.00     18   4,000.00\n"
         "Total  10,000.00\nLess: Discount (on fabric)  600.00\nTaxable Value  9,400.00\nCGST  495.00\n"
         "SGST  495.00\nGrand Total  10,390.00",
         {{"Rayon Fabric", 60, 100, 10, 5, true}, {"Satin Lining", 80, 50, 0, 18, true}}},
        {"a discount row that no set of lines makes the bill's tax with: no line ticked, and the bill says by how much",
         "Item              Qty    Rate  GST %     Amount\n"
         "Rayon Fabric       60  100.00      5   6,000.00\n"
         "Satin Lining       80   50.00     18   4,000.00\n"
         "Total  10,000.00\nLess: Discount  600.00\nTaxable Value  9,400.00\nCGST  500.00\n"
         "SGST  500.00\nGrand Total  10,400.00",
         {{"Rayon Fabric", 60, 100, 6, 5, false}, {"Satin Lining", 80, 50, 6, 18, false}},
         "tax of \u20B9958.80 where the bill says \u20B91,000.00"},
        {"lines at two rates with no rate of their own: each rate's tax gives the value at that rate, and the one way "
         "the lines make those values gives their rates; an Exempt row elsewhere sets none",
         "Item             Qty    Rate    Amount\n"
         "Cotton Fabric     60  100.00  6,000.00\n"
         "Lining            80   50.00  4,000.00\n"
         "Taxable Value  10,000.00\nCGST 2.5%  150.00\nSGST 2.5%  150.00\nCGST 9%  360.00\nSGST 9%  360.00\n"
         "Exempt / Nil rated  0.00\nGrand Total  11,020.00",
         {{"Cotton Fabric", 60, 100, 0, 5, true}, {"Lining", 80, 50, 0, 18, true}}},
        {"lines of equal value at two rates: either could be either, so no rate is read",
         "Item             Qty    Rate    Amount\n"
         "Cotton Fabric     50  100.00  5,000.00\n"
         "Lining           100   50.00  5,000.00\n"
         "Taxable Value  10,000.00\nCGST 2.5%  125.00\nSGST 2.5%  125.00\nCGST 9%  450.00\nSGST 9%  450.00\n"
         "Exempt / Nil rated  0.00\nGrand Total  11,150.00",
         {{"Cotton Fabric", 50, 100, 0, 0, false, true}, {"Lining", 100, 50, 0, 0, false, true}}},
        {"lines whose own GST column makes the bill's taxable value and tax, but not its tax rate by rate: none "
         "ticked, and the bill says at which rates they differ",
         "Item              Qty    Rate  GST %    Amount\n"
         "Assam Tea 1kg      10  180.00      5  1,800.00\n"
         "Cow Ghee 500ml      2  300.00      5    600.00\n"
         "Table Butter        2  350.00     18    700.00\n"
         "Bath Soap          20  100.00     18  2,000.00\n"
         "Taxable Value  5,100.00\nCGST 2.5%  45.00\nSGST 2.5%  45.00\nCGST 6%  78.00\nSGST 6%  78.00\n"
         "CGST 9%  180.00\nSGST 9%  180.00\nGrand Total  5,706.00",
         {{"Assam Tea 1kg", 10, 180, 0, 5, false}, {"Cow Ghee 500ml", 2, 300, 0, 5, false},
          {"Table Butter", 2, 350, 0, 18, false}, {"Bath Soap", 20, 100, 0, 18, false}},
         "tax at 5% of \u20B9120.00 where the bill says \u20B990.00"},
        {"the same in a summary table by rate under its tax parts' headings",
         "Item              Qty    Rate  GST %    Amount\n"
         "Almonds 250g        2  150.00     12    300.00\n"
         "Fruit Jam 500g      8  162.50     12  1,300.00\n"
         "Lunch Box           1  350.00     12    350.00\n"
         "Detergent 1kg      15  120.00     18  1,800.00\n"
         "Taxable Amount  3,750.00\nTotal GST  558.00\nNet Amount  4,308.00\n\n"
         "GST Rate     Taxable      CGST      SGST\n"
         "5%            300.00      7.50      7.50\n"
         "12%         1,300.00     78.00     78.00\n"
         "18%         2,150.00    193.50    193.50",
         {{"Almonds 250g", 2, 150, 0, 12, false}, {"Fruit Jam 500g", 8, 162.5, 0, 12, false},
          {"Lunch Box", 1, 350, 0, 12, false}, {"Detergent 1kg", 15, 120, 0, 18, false}},
         "tax at 18% of \u20B9324.00 where the bill says \u20B9387.00"},
        {"lines with no rate of their own take the rates a summary table by rate gives them",
         "Item              Qty    Rate    Amount\n"
         "Cotton Saree        4  1,450.00  5,800.00\n"
         "Mixer Grinder       3  3,190.00  9,570.00\n"
         "Taxable Value  15,370.00\nTax  2,012.60\nTotal  17,382.60\n\n"
         "GST%        Taxable      CGST      SGST\n"
         "5          5,800.00    145.00    145.00\n"
         "18         9,570.00    861.30    861.30",
         {{"Cotton Saree", 4, 1450, 0, 5, true}, {"Mixer Grinder", 3, 3190, 0, 18, true}}},
        {"the same with each line's amount after its tax: it checks at the rate the bill gives it",
         "Item              Qty      Rate     Amount\n"
         "Cotton Saree        4  1,450.00   6,090.00\n"
         "Mixer Grinder       3  3,190.00  11,292.60\n"
         "Subtotal  15,370.00\nTax  2,012.60\nTotal  17,382.60\n\n"
         "GST%        Taxable      CGST      SGST\n"
         "5          5,800.00    145.00    145.00\n"
         "18         9,570.00    861.30    861.30",
         {{"Cotton Saree", 4, 1450, 0, 5, true}, {"Mixer Grinder", 3, 3190, 0, 18, true}}},
        {"a Disc % column, and Sch % and CD % taken one after the other",
         "Item            Qty   Rate   Sch %  CD %  GST%     Amount\n"
         "Marie 250g      120  28.50       4   1.5    18   3,233.95\n"
         "Rusk 300g        60  41.00       0   1.5     5   2,423.10\n"
         "Taxable Value  5,657.05\nCGST  351.64\nSGST  351.64\nGrand Total  6,360.33",
         {{"Marie 250g", 120, 28.5, 5.44, 18, true}, {"Rusk 300g", 60, 41, 1.5, 5, true}}},
        {"a trade discount written for one unit",
         "Item               Qty      Rate  Trade Disc     Amount\n"
         "Apex 20L             4  5,640.00      564.00  20,304.00\n"
         "Taxable Value  20,304.00\nCGST 9%  1,827.36\nSGST 9%  1,827.36\nNet Amount  23,958.72",
         {{"Apex 20L", 4, 5640, 10, 18, true}}},
        {"a rate that includes the tax, brought to the price before it",
         "Item           Qty  Rate (Incl. GST)  GST %    Amount\n"
         "Ceiling Fan      4          2,360.00     18  9,440.00\n"
         "Taxable Value  8,000.00\nGST  1,440.00\nGrand Total  9,440.00",
         {{"Ceiling Fan", 4, 2000, 0, 18, true}}},
        {"a discount row under the table, spread over the lines",
         "Item Description     Qty      Rate     Amount\n"
         "Steel Almirah          2  9,800.00  19,600.00\n"
         "Office Chair           6  3,250.00  19,500.00\n"
         "Total  39,100.00\nLess : Discount 5%  1,955.00\nTaxable Value  37,145.00\nCGST @ 9%  3,343.05\n"
         "SGST @ 9%  3,343.05\nGrand Total  43,831.10",
         {{"Steel Almirah", 2, 9800, 5, 18, true}, {"Office Chair", 6, 3250, 5, 18, true}}},
        {"a discount row that does not make the taxable value: no line ticked",
         "Item Description     Qty      Rate     Amount\n"
         "Steel Almirah          2  9,800.00  19,600.00\n"
         "Total  19,600.00\nLess : Discount  500.00\nTaxable Value  18,000.00\nIGST 18%  3,240.00\n"
         "Grand Total  21,240.00",
         {{"Steel Almirah", 2, 9800, 0, 18, false}}},
        {"items whose names begin with a total's word, the table's end at the totals",
         "Sr  Item                     Qty    Rate  GST%    Amount\n"
         "1   Roundup Herbicide 1L      12  640.00    18  7,680.00\n"
         "2   Round stickers 50mm      400    1.50    18    600.00\n"
         "3   Total Station labels      30   45.00    18  1,350.00\n"
         "Taxable Value  9,630.00\nCGST  866.70\nSGST  866.70\nGrand Total  11,363.40",
         {{"Roundup Herbicide 1L", 12, 640, 0, 18, true}, {"Round stickers 50mm", 400, 1.5, 0, 18, true},
          {"Total Station labels", 30, 45, 0, 18, true}}},
        {"a receipt's names above their figures",
         "Item                Qty     Rate     Amount\n"
         "Amul Butter 500g\n"
         "                      2   270.00     540.00\n"
         "Maggi Noodles 12 pack\n"
         "                      3   168.00     504.00\n"
         "Taxable Amount  1,044.00\nCGST 6%  62.64\nSGST 6%  62.64\nNet Amount  1,169.28",
         {{"Amul Butter 500g", 2, 270, 0, 12, true}, {"Maggi Noodles 12 pack", 3, 168, 0, 12, true}}},
        {"rows without a heading: description, quantity, rate, amount that check",
         "Shree Ganesh Kirana\nBill No 1452  Date 15-01-2026\n"
         "Sugar              50 kg     42.00    2,100.00\n"
         "Printer paper ........ 10 x 290.00 = 2,900.00\n"
         "Tomato 40 kg @ 28 = 1,120.00\n"
         "Total  6,120.00\nCGST 2.5%  153.00\nSGST 2.5%  153.00\nNet Amount  6,426.00",
         {{"Sugar", 50, 42, 0, 5, true}, {"Printer paper", 10, 290, 0, 5, true}, {"Tomato", 40, 28, 0, 5, true}}},
        {"no GST rate on the lines and none the bill's: not read, offered for checking",
         "Item        Qty    Rate   Amount\n"
         "Desk          2  500.00  1,000.00\n"
         "Lamp          4  250.00  1,000.00\n"
         "Taxable Value  2,000.00\nCGST  150.00\nSGST  150.00\nGrand Total  2,300.00",
         {{"Desk", 2, 500, 0, 0, false, true}, {"Lamp", 4, 250, 0, 0, false, true}}},
        {"a rate in the totals that does not make their tax: the lines' rates are not read",
         "Item        Qty    Rate   Amount\n"
         "Kurta M      10  420.00  4,200.00\n"
         "Taxable Value  4,200.00\nCGST @ 6%  105.00\nSGST @ 6%  105.00\nGrand Total  4,410.00",
         {{"Kurta M", 10, 420, 0, 0, false, true}}},
    };
    for (const Case &c : cases) {
        // Read from UTF-8 because the expected texts beside these bills carry the rupee sign.
        const CapturedBill bill = captureFromText(QString::fromUtf8(c.text));
        // The loop below indexes bill.lines by the expected count, so a different number of lines
        // must stop here. The ASSERT leaves the whole test, and the cases after the failing one
        // are not run.
        ASSERT_EQ(bill.lines.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const Bought &want = c.lines[i];
            const CapturedLine &got = bill.lines[i];
            EXPECT_EQ(got.description, QString::fromUtf8(want.description)) << c.name;
            // Quantities are read from the bill and should be exact; the tolerance only allows for
            // the way a double holds them.
            EXPECT_NEAR(got.qty, want.qty, 1e-9) << c.name << ": " << want.description;
            // Half a paisa either way. Some rates are worked out, such as one with the tax taken
            // out, and a division need not land on the printed figure exactly.
            EXPECT_NEAR(got.rate, want.rate, 0.005) << c.name << ": " << want.description;
            EXPECT_NEAR(got.discountPercent, want.discount, 0.005) << c.name << ": " << want.description;
            // Compared exactly, unlike the rate and discount: the result must be the GST rate
            // itself, not a quotient close to it.
            EXPECT_EQ(got.gstRate, want.gst) << c.name << ": " << want.description;
            EXPECT_EQ(got.figuresAgree, want.ticked) << c.name << ": " << want.description;
            EXPECT_EQ(got.gstRateUnknown, want.gstUnknown) << c.name << ": " << want.description;
        }
        // Looks for the phrase among the bill's messages joined together, so other messages may
        // stand beside it without failing the case.
        if (c.problem) {
            EXPECT_TRUE(bill.problems.join('\n').contains(QString::fromUtf8(c.problem)))
                << c.name << ": " << bill.problems.join('\n').toStdString();
        }
    }
}

// With single spaces there are no columns to go by, so the last numbers of a line have to be told
// from numbers inside the name by whether they multiply out.
TEST(SupplierBill, ItemLinesOfTextWrittenWithSingleSpaces)
{
    struct Case
    {
        const char *line;
        std::vector<CapturedLine> expected;
    };
    // In "Cable 2.5mm 10 45.00 450.00" the closing figures check, 10 × 45 = 450, and 2.5 stays in
    // the name. Where they do not, the amount and the rate are kept: 50 × 380 is 19,000 and not
    // 19,400, so the quantity expected is 19,400 / 380, about 51.05, and the line is unticked.
    // With only two figures, 25.00 and 100.00, the quantity 4 is worked out and likewise left for
    // checking.
    const Case cases[] = {
        {"1. Steel bolt 7318 10 12.50 125.00 18%", {line("Steel bolt", 10, "", 12.5, 18)}},
        {"Cement bag 50 380.00 19400.00", {line("Cement bag", 19400.0 / 380.0, "", 380, 0, false)}},
        {"Cable 2.5mm 10 45.00 450.00", {line("Cable 2.5mm", 10, "", 45, 0)}},
        {"PVC Pipe 4 inch 6 kg 8 1,150.00 9,200.00", {line("PVC Pipe 4 inch 6 kg", 8, "", 1150, 0)}},
        {"Rope 0 450.00", {line("Rope", 1, "", 0, 0, false)}},
        {"Glue 25.00 100.00", {line("Glue", 4, "", 25, 0, false)}},
    };
    // The heading is put above each line because items are looked for only under one, as the sheet
    // without a heading shows further down.
    for (const Case &c : cases)
        EXPECT_EQ(captureFromText(QStringLiteral("Description  Qty  Rate  Amount\n") + c.line).lines, c.expected)
            << c.line;

    const QString text = "Item Qty Rate Amount\n"
                         "Pen 2 5.00 10.00\n"
                         "only 5\n" // one number: a miss
                         "Ink 1 20.00 20.00\n"
                         "x 1 2 3\n" // too short a description
                         "7 8 9\n"   // and again: the lines end
                         "Tape 1 3.00 3.00\n";
    // A single miss between two items is passed over, so "Ink" is still read. After it two misses
    // stand together and end the table, and "Tape" is left out although its own figures check.
    EXPECT_EQ(captureFromText(text).lines,
              (std::vector<CapturedLine>{line("Pen", 2, "", 5, 0), line("Ink", 1, "", 20, 0)}));
    // Each of these words ends the items wherever it stands, here before the first one, so the pen
    // below it is not read. "CGST 1.00 1.00" has the figures of an item line, and only its first
    // word shows that it is not one.
    for (const char *stop :
         {"Total 30.00", "Grand Total 30", "Sub Total 3", "Taxable 30", "CGST 1.00 1.00", "IGST 9% 3.00 3.00"})
        EXPECT_EQ(captureFromText(QStringLiteral("Item Qty Rate Amount\n%1\nPen 2 5.00 10.00").arg(stop)).lines.size(),
                  0u)
            << stop;
    // Two misses in a row end a sheet's lines; a quantity of 0 stays 0.
    EXPECT_EQ(captureFromSheets(sheet({{"Product", "Amount"}, {"A", "1"}, {"", "2"}, {"B", ""}, {"C", "3"}})).lines,
              (std::vector<CapturedLine>{line("A", 1, "", 1, 0, false)}));
    // A row that looks like an item gives no line without a heading to say what its columns are.
    EXPECT_TRUE(captureFromSheets(sheet({{"Blue Pen", "10", "50"}})).lines.empty());
    // No rate can be worked out from an amount of 75 over a quantity of 0, so the rate is 0 and
    // the line is left for checking. The quantity must not be raised to 1, as it is where the cell
    // is missing.
    EXPECT_EQ(captureFromSheets(sheet({{"Item", "Qty", "Amount"}, {"Free", "0", "75"}})).lines,
              (std::vector<CapturedLine>{line("Free", 0, "", 75, 0, false)}));
    // Text of nothing but white space is a valid input: it gives an empty bill, with no fields and
    // no lines.
    const CapturedBill empty = captureFromText("  \n ");
    EXPECT_EQ(empty.fieldsFound(), 0);
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_TRUE(empty.isEmpty());
}

// A phone or account number followed by a point or comma and a digit, after a bracket or a dash, once made the
// read go on for ever; these bills, as text, as CSV and as a PDF's words, are read to their end.
TEST(SupplierBill, EveryReadEnds)
{
    // Nothing here measures time. If a read went on for ever, the test itself would not finish, so
    // a hang in this test is the failure it looks for.
    for (const char *number : {"Mob 1).5", "A/c No: 1234-.5", "Mob 98250 12345).50", "Ph 9876543210-,5",
                               "Tel (022) 2345 6789).50 Total 1,180.00"}) {
        // The number has a line to itself between the name and the total, so a read that stops
        // early at it would also lose the total below.
        const QString bill = QStringLiteral("ACME Traders\n%1\nGrand Total 1,180.00\n").arg(QString::fromUtf8(number));
        EXPECT_EQ(captureFromText(bill).total.value, 1180.0) << number;
        // Only found() is asked for. As a CSV the unquoted 1,180.00 is split at its comma, and
        // this test is about reaching the end, not about joining the figure again.
        EXPECT_TRUE(readBill(ImportFile{bill.toUtf8(), "bill.csv"}).bill.total.found()) << number;
        EXPECT_EQ(
            captureFromPdfWords(
                page({{40, 800, "ACME Traders"}, {40, 780, number}, {300, 760, "Grand Total"}, {450, 760, "1,180.00"}}))
                .total.value,
            1180.0)
            << number;
    }
}

// A bill of 5,000 pages, each with the item table's heading, one item and "Continued": read to its end, every
// page's item among the lines. Cancelled, the same read ends with ImportCancelled.
TEST(SupplierBill, AFiveThousandPageBillIsReadToItsEndOrCancelled)
{
    // Enough pages for a cost that grows with the square of their number to show up as a very slow
    // test.
    constexpr int kPages = 5000;
    pdftest::PdfFile file;
    QList<QList<QByteArray>> pages;
    for (int p = 1; p <= kPages; ++p) {
        // Each text has its own BT and ET. A new text object starts again from the origin, so each
        // Td gives a place on the page itself; in one shared object the offsets would add up and
        // the columns would drift.
        QByteArray content = "BT /F1 9 Tf 40 800 Td (Invoice No: LONG/1) Tj ET "
                             "BT /F1 9 Tf 40 760 Td (Item) Tj ET BT /F1 9 Tf 300 760 Td (Qty) Tj ET "
                             "BT /F1 9 Tf 400 760 Td (Rate) Tj ET BT /F1 9 Tf 500 760 Td (Amount) Tj ET "
                             "BT /F1 9 Tf 40 745 Td (Bolt " +
                             QByteArray::number(p) +
                             ") Tj ET "
                             "BT /F1 9 Tf 305 745 Td (2) Tj ET BT /F1 9 Tf 400 745 Td (5.00) Tj ET "
                             "BT /F1 9 Tf 500 745 Td (10.00) Tj ET ";
        // The last page alone carries the total: 5,000 items at 10.00 make 50,000.00. The other
        // pages end with words that must be taken neither for an item nor for the end of the
        // table.
        content += p < kPages ? "BT /F1 9 Tf 40 730 Td (Continued on next page) Tj ET "
                              : "BT /F1 9 Tf 400 730 Td (Grand Total) Tj ET BT /F1 9 Tf 500 730 Td (50,000.00) Tj ET";
        // A page may have several content streams; the braces make a list of one.
        pages.append({content});
    }
    // The pages share one set of resources, which is where the font name F1 used in the streams is
    // defined.
    const QByteArray pdf = file.bytes(file.pages(pages, "<< /Font << /F1 " + pdftest::kHelvetica + " >> >>"));

    const BillRead read = readBill(ImportFile{pdf, "long.pdf"});
    // No notice means the file was read normally, not cut short or refused for its length.
    EXPECT_EQ(read.notice, std::nullopt);
    EXPECT_EQ(read.bill.invoiceNo, high("LONG/1"));
    // Must stop the test when it fails, as back() on an empty vector is undefined. The count shows
    // that no page was skipped, and the last line that the order held to the end.
    ASSERT_EQ(read.bill.lines.size(), std::size_t(kPages));
    EXPECT_EQ(read.bill.lines.back(), line("Bolt 5000", 2, "", 5, 0));
    EXPECT_EQ(read.bill.total, (CapturedField<double>{50000.0, Confidence::high})); // the lines add up to it

    // Cancelled from another thread while it reads: it ends with ImportCancelled, whenever the flag is seen.
    std::atomic<bool> cancelled{false};
    // The scope is opened inside the task, on the thread that does the reading. The flag is
    // declared before the future and so outlives it: a future from std::async waits for its task
    // when destroyed, even if the test leaves early.
    auto reading = std::async(std::launch::async, [&] {
        ImportCancelScope scope(&cancelled);
        return readBill(ImportFile{pdf, "long.pdf"});
    });
    // Set without waiting for the read to begin, so it may be seen at the very first check or
    // somewhere in the middle. Both must end the same way.
    cancelled = true;
    // get() waits for the task and throws its exception again on this thread. It can be called
    // only once, so the result is not looked at in any other way.
    EXPECT_THROW(reading.get(), ImportCancelled);
}

TEST(SupplierBill, LabelsAboveTheirValuesAndIdentifiersAreNeverFigures)
{
    // A header grid: "Invoice No." and "Dated" side by side, their values on the row below.
    const CapturedBill grid = captureFromText("Acme Traders        Invoice No.      Dated\n"
                                              "Kalbadevi, Mumbai   GT/2024-25/0187  12-Apr-24\n"
                                              "Buyer (Bill to)\nGSTIN/UIN: 27ABHFS4821Q1ZJ\n");
    // "Acme Traders" shares its line with two labels and is taken without them; the address under
    // it shares its line with their values in the same way.
    EXPECT_EQ(grid.supplierName, guess("Acme Traders"));
    // The value is found below the label by column. Looking only along the label's own line would
    // meet "Dated" next.
    EXPECT_EQ(grid.invoiceNo, high("GT/2024-25/0187"));
    // 12-Apr-24 has a two-digit year and lies in the column under "Dated", so it counts as
    // labelled and is certain.
    EXPECT_EQ(grid.date, (CapturedField<QDate>{QDate(2024, 4, 12), Confidence::high}));
    EXPECT_FALSE(grid.gstin.found()); // the buyer's GSTIN is not the supplier's
    EXPECT_FALSE(grid.total.found()); // nothing written as money

    // A CSV row whose unquoted amounts split into more cells than its header: the one joining whose figures
    // check; a row that no joining makes check is no item, and says so.
    const BillRead csv = readBill(ImportFile{"Item,Qty,Rate,Amount\nLaptop,2,45,000.00,90,000.00\nMouse,1,500,500\n"
                                             "Desk,2,5,000.00,1,000.00\n",
                                             "bill.csv"});
    // The laptop's row has six cells for four headings. Joined as 2, 45,000.00 and 90,000.00 it
    // checks, 2 × 45,000 = 90,000, and that decides where the cells belong. The mouse's row was
    // never split and is read as it stands.
    EXPECT_EQ(csv.bill.lines,
              (std::vector<CapturedLine>{line("Laptop", 2, "", 45000, 0), line("Mouse", 1, "", 500, 0)}));
    // The desk's 2 × 5,000.00 is not 1,000.00, so its row gives a problem in place of a line. The
    // count is asserted first because front() needs an entry.
    ASSERT_EQ(csv.bill.problems.size(), 1);
    EXPECT_TRUE(csv.bill.problems.front().contains("Desk"));

    // A PDF's review text is its rows rebuilt by position.
    const QByteArray pdf = makePdf({textStream("BT /F1 9 Tf 1 0 0 1 350 300 Tm (Grand Total) Tj ET "
                                               "BT /F1 9 Tf 1 0 0 1 480 300 Tm (1,180.00) Tj ET "
                                               "BT /F1 9 Tf 1 0 0 1 40 300 Tm (Mob 98250 12345) Tj ET")});
    const CapturedBill read = readBill(ImportFile{pdf, "bill.pdf"}).bill;
    // The stream draws the label, then its figure, then the phone number at x 40. The text shown
    // for review comes out from left to right instead, with two spaces between cells.
    EXPECT_EQ(read.rawText, QString("Mob 98250 12345  Grand Total  1,180.00"));
    // The total is right but a guess: this page has no taxable value, tax or lines to check it
    // with.
    EXPECT_EQ(read.total, (CapturedField<double>{1180.0, Confidence::low}));
}

// A document that is not a bill is read as what it is, by its title, or by the number it gives where it gives no
// bill's: none of its fields is certain and none of its lines ticked, and the review says what it is.
TEST(SupplierBill, ANoteAProformaAQuotationOrAChallanIsReadAsWhatItIs)
{
    // A body whose figures fully agree: 12 × 186 = 2,232, and with 200.88 twice it makes 2,633.76.
    // Any lost certainty or tick therefore comes from the kind of document and not from the sums.
    const QString table = QStringLiteral("Item  Qty  Rate  Amount\nCoconut Oil 500ml  12  186.00  2,232.00\n"
                                         "Taxable Value  2,232.00\nCGST @ 9%  200.88\nSGST @ 9%  200.88\n"
                                         "Total  2,633.76\n");
    struct Case
    {
        // Only the top of the document differs between cases; the shared table follows it.
        const char *head;
        BillKind kind;
    };
    // A title settles the kind, and without one the document's own number does, as with "Credit
    // Note No". A bill's number outweighs another document's label beside it. The order of the
    // cases matters: the second is read again after the loop by its index.
    const Case cases[] = {
        {"KAVERI AGENCIES\nCREDIT NOTE\nCredit Note No: KA/CN/014\nDate: 12/04/2026\n", BillKind::creditNote},
        {"KAVERI AGENCIES\nCredit Note No: KA/CN/014  Date: 12/04/2026\n"
         "Against Invoice No: KA/0311 dated 28/03/2026\n",
         BillKind::creditNote},
        {"KAVERI AGENCIES\nDEBIT NOTE\nDebit Note No. DN/07  Dt. 15/04/2026\n"
         "Original Invoice No: TT/1190 Dt. 02/04/2026\n",
         BillKind::debitNote},
        {"KAVERI AGENCIES\nProforma Invoice\nPI No: PI/26/044\nPI Date: 22/04/2026\n", BillKind::proforma},
        {"KAVERI AGENCIES\nQUOTATION\nQuotation No: Q/26/18  Date: 03/04/2026\n", BillKind::quotation},
        {"KAVERI AGENCIES\nDELIVERY CHALLAN\nChallan No: DC/112  Date: 09/04/2026\n", BillKind::deliveryChallan},
        {"KAVERI AGENCIES\nPURCHASE ORDER\nPO No: 55  Date: 09/04/2026\n", BillKind::order},
        // Bills: a box's "Delivery Note" label, an invoice that is a challan too, a challan's number beside no bill's.
        {"KAVERI AGENCIES\nInvoice No.  Dated\nKA/0712  08-Jul-2025\nDelivery Note  Delivery Note Date\n"
         "DN-3301  07-Jul-2025\n",
         BillKind::bill},
        {"KAVERI AGENCIES\nTAX INVOICE CUM DELIVERY CHALLAN\nInvoice No: KA/0712  Date: 08/07/2025\n", BillKind::bill},
        {"KAVERI AGENCIES\nChallan No. 2291  Date: 19/06/2026\n", BillKind::bill},
    };
    for (const Case &c : cases) {
        const CapturedBill bill = captureFromText(QString::fromUtf8(c.head) + table);
        EXPECT_EQ(bill.kind, c.kind) << c.head;
        // The checks below do not apply to bills, whose fields may be certain; for them the kind
        // is the whole test.
        if (c.kind == BillKind::bill)
            continue;
        // Compared as "not certain" and not as "a guess", because a field that was not found is
        // acceptable too.
        for (const Confidence confidence : {bill.invoiceNo.confidence, bill.date.confidence, bill.taxable.confidence,
                                            bill.tax.confidence, bill.total.confidence})
            EXPECT_NE(confidence, Confidence::high) << c.head;
        // One line has to be there before front() is used. The item is still offered, so the
        // document can be looked over, but never as one already checked.
        ASSERT_EQ(bill.lines.size(), std::size_t(1)) << c.head;
        EXPECT_FALSE(bill.lines.front().figuresAgree) << c.head;
    }
    // Its own number and date are offered as guesses, never the invoice it cites.
    const CapturedBill note = captureFromText(QString::fromUtf8(cases[1].head) + table);
    // KA/0311 and its date, 28/03/2026, belong to the invoice the note is written against. They
    // stand under a label that would normally make them certain, and still the note's own number
    // and date must be the ones offered.
    EXPECT_EQ(note.invoiceNo, guess("KA/CN/014"));
    EXPECT_EQ(note.date, (CapturedField<QDate>{QDate(2026, 4, 12), Confidence::low}));

    // Filled in by hand, so the sentence is tested apart from the reading.
    CapturedBill named;
    named.kind = BillKind::creditNote;
    named.supplierName = guess("Kaveri Agencies");
    EXPECT_EQ(billKindText(named), QStringLiteral("This is a credit note from Kaveri Agencies, not a bill"));
    // Without a supplier the words "from ..." have to go altogether, leaving no gap in the
    // sentence.
    named.supplierName = {};
    named.kind = BillKind::proforma;
    EXPECT_EQ(billKindText(named), QStringLiteral("This is a proforma invoice, not a bill"));
    // A default bill counts as a bill, and there is nothing to say about it: the empty text means
    // no warning.
    EXPECT_EQ(billKindText(CapturedBill{}), QString());
}

// A bill's figures are those its lines do not contradict: a discount row under a total with no taxable value is
// taken off where the sums put it, the cess beside the GST is part of the tax the lines are checked against, and
// the amounts of a sheet of one row per item are no certain total where the lines' GST makes more.
TEST(SupplierBill, FiguresTheLinesDoNotContradict)
{
    // No taxable value is labelled. 8,400 + 3,800 = 12,200 less 610 is 11,590, and 9% of that is
    // the 1,043.10 written twice; with the round-off of -0.20 the bill comes to 13,676.00. The
    // sums thus prove where the discount goes, and 12,200 must not be read as the grand total.
    const CapturedBill discounted = captureFromText(QStringLiteral(
        "Invoice No: NE/0561  Date: 08/04/2026\nItem  Qty  Rate  Amount\nLED Panel 18W  20  420.00  8,400.00\n"
        "Switch 6A  100  38.00  3,800.00\nTotal  12,200.00\nLess: Discount  610.00\nCGST @ 9%  1,043.10\n"
        "SGST @ 9%  1,043.10\nRound Off  -0.20\nGrand Total  13,676.00"));
    EXPECT_EQ(discounted.taxable, (CapturedField<double>{11590.0, Confidence::high}));
    EXPECT_EQ(discounted.total, (CapturedField<double>{13676.0, Confidence::high}));
    ASSERT_EQ(discounted.lines.size(), std::size_t(2));
    for (const CapturedLine &l : discounted.lines) {
        // 610 is 5% of 12,200, and each line is expected to carry that same share.
        EXPECT_DOUBLE_EQ(l.discountPercent, 5);
        EXPECT_TRUE(l.figuresAgree) << l.description.toStdString();
    }

    // The tax is three parts, 868 + 868 + 744 = 2,480, and 6,200 + 2,480 = 8,680. The line's own
    // rate is 28%, which covers only the first two; without the cess in the comparison a correct
    // line would seem to fall 744 short.
    const CapturedBill cess = captureFromText(QStringLiteral(
        "Invoice No: DB/2210  Date: 09/04/2026\nItem  Qty  Rate  GST %  Amount\nCola Crate  10  620.00  28  "
        "6,200.00\nTaxable Value  6,200.00\nCGST @ 14%  868.00\nSGST @ 14%  868.00\nCess @ 12%  744.00\n"
        "Grand Total  8,680.00"));
    EXPECT_EQ(cess.tax, (CapturedField<double>{2480.0, Confidence::high}));
    ASSERT_EQ(cess.lines.size(), std::size_t(1));
    EXPECT_TRUE(cess.lines.front().figuresAgree);

    // A sheet with one row for each item repeats the invoice's number and date on each. The
    // amounts add up to 6,370, but 5% of 3,520 and 18% of 2,850 add 689 of tax, so a total of
    // 6,370 may be offered at most as a guess.
    const CapturedBill sheetBill =
        captureFromSheets(sheet({{"Invoice No", "Date", "Item", "Qty", "Rate", "GST %", "Amount"},
                                 {"OST/5512", "03/04/2026", "Sugar 1kg", "80", "44", "5", "3520"},
                                 {"OST/5512", "03/04/2026", "Detergent 1kg", "30", "95", "18", "2850"}}));
    // The same number on each row is one invoice, not several that compete.
    EXPECT_EQ(sheetBill.invoiceNo, high("OST/5512"));
    EXPECT_NE(sheetBill.total.confidence, Confidence::high);

    // The Total row of an accounting program's table: the quantity column's bare sum (the units mixed) is a
    // quantity, the money after it the total.
    const CapturedBill mixed =
        captureFromText(QStringLiteral("Invoice No: RPH/311  Date: 07/04/2026\n"
                                       "Description        Qty      Rate     Amount\n"
                                       "Primer 4L          10 Tin   620.00   6,200.00\n"
                                       "Roller 9in         4 Nos    410.00   1,640.00\n"
                                       "Output CGST @ 9%                       705.60\n"
                                       "Output SGST @ 9%                       705.60\n"
                                       "Total              14                          9,251.20\n"));
    // The 14 in the Total row is 10 tins and 4 pieces added together. The money follows from the
    // lines: 6,200 + 1,640 = 7,840, and 705.60 twice makes 9,251.20.
    EXPECT_EQ(mixed.total, (CapturedField<double>{9251.2, Confidence::high}));

    // A courier's monthly sheet names no description: its rows give no line, and they are counted.
    const CapturedBill courier = captureFromText(QStringLiteral(
        "Booking Date  Consignment No.  Destination  Weight (kg)  SAC  Amount\n"
        "02/04/2026  D7781234  Chennai  1.5  996812  180.00\n05/04/2026  D7781290  Delhi  0.5  996812  120.00\n"
        "Taxable Value  300.00\nCGST @ 9%  27.00\nSGST @ 9%  27.00\nTotal Amount  354.00"));
    // No column says what was bought, so the rows must not become lines named after a place or a
    // consignment number. The problem names their count, 2, which tells the reader that the table
    // was seen and how much of it was left out.
    EXPECT_TRUE(courier.lines.empty());
    EXPECT_TRUE(courier.problems.contains(
        QStringLiteral("2 rows of the table were not read as lines: its columns name no description")))
        << courier.problems.join(" / ").toStdString();
}

TEST(SupplierBill, FieldsFoundAndEmptiness)
{
    // A supplier name and a small labelled tax: two fields, but nothing that makes a bill.
    const CapturedBill bill = captureFromSheets(sheet({{"Supplier", "Om Traders"}, {"Tax Amount", "90"}}));
    // The two fields are the supplier's name and the tax, so a count above zero does not by itself
    // mean that a bill was read.
    EXPECT_EQ(bill.fieldsFound(), 2);
    EXPECT_TRUE(bill.isEmpty());
    // A sheet's text for review joins its cells with a bar and its rows with a line break.
    EXPECT_EQ(bill.rawText, QString("Supplier | Om Traders\nTax Amount | 90"));
    // An invoice number is enough on its own to make the bill count as one.
    EXPECT_FALSE(captureFromSheets(sheet({{"Invoice No", "A1"}})).isEmpty());
    // The text has this fixed form, and PrintTo above shows it in each failed comparison of a
    // field.
    EXPECT_EQ(confidenceText(Confidence::low), QString("Confidence.low"));
}

TEST(SupplierBill, ReadsPdfsByExtensionOrContentAndNamesEveryFailure)
{
    const QByteArray pdf = makePdf({textStream("(Invoice No: P-9) Tj")});
    // The extension is matched whatever its case.
    EXPECT_EQ(readBill(ImportFile{pdf, "bill.PDF"}).bill.invoiceNo, high("P-9"));
    // The name says nothing useful here, so the file has to be recognised as a PDF by its content.
    EXPECT_EQ(readBill(ImportFile{pdf, "bill.dat"}).bill.invoiceNo, high("P-9"));
    // The file's one stream is an image, so it opens as a valid PDF that simply holds no words.
    // That calls for a notice to the user and not for a failure, and the empty bill beside it
    // shows that nothing was made up.
    const BillRead scan = readBill(ImportFile{makePdf({PdfStream{"/Subtype /Image", "xx"}}), "scan.pdf"});
    EXPECT_EQ(scan.notice,
              QString::fromUtf8("This PDF has no text in it — it is a scan or a photo. The file will still be "
                                "attached to the bill; the figures need typing in."));
    EXPECT_TRUE(scan.bill.isEmpty());
    const BillRead csv = readBill(ImportFile{"Invoice No,C-4\n", "bill.csv"});
    // A file that reads well must leave the notice unset, which callers can tell apart from an
    // empty text.
    EXPECT_EQ(csv.notice, std::nullopt);
    EXPECT_EQ(csv.bill.invoiceNo, high("C-4"));
    const BillRead broken = readBill(ImportFile{QByteArray("PK\x03\x04garbage", 13), "bill.xlsx"});
    // The notice is dereferenced on the next line, so a missing one has to stop the test here.
    ASSERT_TRUE(broken.notice);
    EXPECT_FALSE(broken.notice->isEmpty());
    // A file that cannot be opened leaves a default bill, with no half-read fields that might be
    // taken for its contents.
    EXPECT_EQ(broken.bill, CapturedBill{});
}

} // namespace supplier_bill_parser_test
