/*
 * Checks how the sheets of a workbook become invoice rows: which sheet is chosen, where its header
 * row or pair of rows lies, how date and amount cells are read, and how the rows of one invoice
 * are joined. Sheets built in memory go to parseGstReturnWorkbook, which returns the rows, counts
 * of rows left out and the names of the other sheets, or throws GstParseException. The last two
 * tests start from xlsx bytes, so readTableBytes runs before the parser. The tests share no
 * changing state and can run in any order.
 */
#include "core/import/gst/gst_return_parser.h"

#include "core/export/xlsx_writer.h"
#include "core/import/import_limits.h"

#include <QFile>

#include <gtest/gtest.h>

namespace gst_return_parser_test {

using namespace gstimport;

namespace {

TableSheet _sheet(const QString &name, const QList<QStringList> &rows)
{
    return TableSheet{name, rows};
}

// Cells are matched to these names by position, so a data row needs its taxable value at index 7
// and its cess at index 8.
const QStringList kGstr1Header{"GSTIN/UIN of Recipient", "Receiver Name", "Invoice Number", "Invoice date",
                               "Invoice Value", "Place Of Supply", "Rate", "Taxable Value", "Cess Amount"};

// The message of the parser's refusal.
QString _refusal(const QList<TableSheet> &sheets)
{
    try {
        parseGstReturnWorkbook(sheets);
    } catch (const GstParseException &e) {
        return e.message;
    }
    // Matches no expected message, so a workbook that is accepted by mistake fails the comparison
    // instead of passing quietly.
    return "no refusal";
}

} // namespace

TEST(GstReturnParser, SheetChoiceAndRefusals)
{
    const QList<QStringList> rows{{"GSTIN", "Invoice No", "Invoice Date", "Taxable Value"},
                                  {"27AAPFU0939F1ZV", "A1", "15/03/2024", "100"}};
    // Both names qualify, and "B2B Invoices" wins although "b2b" comes first in the file.
    EXPECT_EQ(parseGstReturnWorkbook({_sheet("b2b", rows), _sheet("B2B Invoices", rows)}).sheetName, "B2B Invoices");
    // Case and outer spaces do not matter when a name is matched, but sheetName gives it back as
    // written, spaces included.
    const auto spaced = parseGstReturnWorkbook({_sheet("Read me", {}), _sheet(" B2B ", rows), _sheet("CDNR", {})});
    EXPECT_EQ(spaced.sheetName, " B2B ");
    EXPECT_EQ(spaced.otherSheets, (QStringList{"Read me", "CDNR"}));
    // Both sheets hold good rows, so only the names decide: "b2ba" merely starts with the wanted
    // name and is not taken.
    EXPECT_EQ(_refusal({_sheet("Sheet1", rows), _sheet("b2ba", rows)}),
              "No B2B invoice sheet found in this file (looked for a sheet named \"B2B\" or \"B2B Invoices\"). Sheets "
              "in the file: Sheet1, b2ba");
    EXPECT_EQ(_refusal({_sheet("B2B", {{"a", "b"}, {"c"}})}),
              "Could not find a header row (with GSTIN and Invoice columns) in the \"B2B\" sheet of this file.");
    // Here the header row is found, by its GSTIN and Invoice cells, but has no Taxable Value,
    // which is a different refusal from finding no header at all.
    EXPECT_EQ(_refusal({_sheet("B2B", {{"GSTIN", "Invoice No", "Invoice Date"}, {"x", "y", "z"}})}),
              "The \"B2B\" sheet is missing one of the columns this needs (GSTIN, Invoice No., Invoice Date, Taxable "
              "Value) \u2014 has the GST portal changed its export format?");
}

TEST(GstReturnParser, OneRowGstr1HeaderByContainment)
{
    // Only the first and last rows under the header are read. The total, the "Rate wise summary"
    // line and the blank row lack an invoice number too, yet missingKeyRows stays at 1: it counts
    // the row that has a GSTIN but no number. "15-Mar-2024x" makes the one bad date.
    const auto result = parseGstReturnWorkbook({_sheet(
        "b2b", {{"Summary For B2B(4)"},
                kGstr1Header,
                {"27aapfu0939f1zv", "", "INV-1", "45366", "1,18,000.00", "27", "18", "1,00,000.00", "\u20B9500"},
                {"Total", "", "", "", "", "", "", "100000", ""},
                {"Rate wise summary"},
                {"29ABCDE1234F1ZW", "Beta", "", "15/03/2024", "", "", "", "10", ""},
                {"29ABCDE1234F1ZW", "Beta", "INV-2", "15-Mar-2024x", "", "", "", "10", ""},
                {"", "", "", "", ""},
                {"29ABCDE1234F1ZW", "Beta", "INV-3", "2024-03-15", "", "", "", "(500)", "1e2"}})});
    ASSERT_EQ(result.rows.size(), 2);
    const GstInvoiceRow &a = result.rows[0];
    EXPECT_EQ(a.partyName, "27aapfu0939f1zv") << "the GSTIN as written stands for an empty name";
    EXPECT_EQ(a.gstin, "27AAPFU0939F1ZV");
    // The cell held 45366, a spreadsheet's day count from 30 December 1899.
    EXPECT_EQ(a.invoiceDate, QDate(2024, 3, 15));
    // Commas are dropped wherever they stand, so the Indian grouping 1,18,000.00 reads as 118000.
    EXPECT_DOUBLE_EQ(a.invoiceValue, 118000);
    EXPECT_DOUBLE_EQ(a.taxableValue, 100000);
    EXPECT_DOUBLE_EQ(a.cess, 500);
    EXPECT_DOUBLE_EQ(result.rows[1].taxableValue, 0) << "brackets are no number";
    EXPECT_DOUBLE_EQ(result.rows[1].cess, 100);
    EXPECT_EQ(result.missingKeyRows, 1);
    EXPECT_EQ(result.badDateRows, 1);
}

TEST(GstReturnParser, ExactNameBeatsContainment)
{
    // "E-Commerce GSTIN" comes first and contains "gstin", so a search by containment alone would
    // take the wrong party's number from column 0.
    const auto result = parseGstReturnWorkbook({_sheet(
        "B2B", {{"E-Commerce GSTIN", "GSTIN", "Invoice No.", "Invoice Date", "Taxable Value", "CGST", "SGST/UTGST"},
                {"07AAACE0000A1ZW", "27AAPFU0939F1ZV", "9", "01/04/2024", "100", "9", "9"}})});
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows[0].gstin, "27AAPFU0939F1ZV");
    EXPECT_DOUBLE_EQ(result.rows[0].sgst, 9);
    // The result is a column index: the exact name at 1 beats the containing one at 0. Containment
    // counts only when no name is equal, and no match gives nullopt.
    EXPECT_EQ(findIn({"e-commerce gstin", "gstin"}, {"gstin"}), 1);
    EXPECT_EQ(findIn({"gstin/uin of recipient"}, {"gstin"}), 0);
    EXPECT_EQ(findIn({"a", "b"}, {"gstin"}), std::nullopt);
}

TEST(GstReturnParser, TwoRowHeaders)
{
    // The older two-row layout: the GSTIN's cell below it is empty, the lower row names the invoice columns.
    const auto older = parseGstReturnWorkbook({_sheet(
        "B2B", {{"GSTIN of Supplier", "Supplier Name", "Invoice details"},
                {"", "", "Invoice No", "Invoice Date", "Invoice Value", "Taxable Value", "IGST"},
                {"27AAPFU0939F1ZV", "Acme", "A-7", "15-03-2024", "118", "100", "18"}})});
    ASSERT_EQ(older.rows.size(), 1);
    // Column 2 is "Invoice details" in the upper row and "Invoice No" in the lower; the lower name
    // tells what the column holds.
    EXPECT_EQ(older.rows[0].invoiceNo, "A-7");
    EXPECT_EQ(older.rows[0].partyName, "Acme");
    // The upper row ends after three cells, so IGST at index 6 is named by the lower row alone.
    EXPECT_DOUBLE_EQ(older.rows[0].igst, 18);

    // The portal's own download: group labels above, the real names below, single columns merged down.
    const auto portal = parseGstReturnWorkbook({_sheet(
        "B2B", {{"Goods and Services Tax - GSTR 2A"},
                {"GSTIN of supplier", "Trade/Legal name of the Supplier", "Invoice details", "", "", "", "",
                 "Place of supply", "Taxable Value (\u20B9)", "Amount of tax"},
                {"", "", "Invoice number", "Invoice type", "Invoice Date", "Invoice Value (\u20B9)", "", "", "",
                 "Integrated Tax (\u20B9)", "Central Tax (\u20B9)", "State/UT tax (\u20B9)", "Cess (\u20B9)"},
                {"27AAPFU0939F1ZV", "Acme Traders", "AT/24/101", "R", "15-Mar-2024", "11,800.00", "", "27", "10000",
                 "0", "900", "900", "0"}})});
    ASSERT_EQ(portal.rows.size(), 1);
    const GstInvoiceRow &row = portal.rows[0];
    EXPECT_EQ(row.partyName, "Acme Traders");
    EXPECT_EQ(row.invoiceNo, "AT/24/101");
    EXPECT_EQ(row.invoiceDate, QDate(2024, 3, 15));
    EXPECT_DOUBLE_EQ(row.invoiceValue, 11800);
    // "Taxable Value (₹)" at index 8 stands only in the upper row, with an empty cell below it, so
    // both rows are needed to name all the columns.
    EXPECT_DOUBLE_EQ(row.taxableValue, 10000);
    // Central Tax is at index 10, one past the upper row's last cell, the group label "Amount of
    // tax" at index 9.
    EXPECT_DOUBLE_EQ(row.cgst, 900);
    EXPECT_DOUBLE_EQ(row.sgst, 900);
}

TEST(GstReturnParser, DatesAndAmounts)
{
    struct DateCase
    {
        const char *text;
        QDate date;
    };
    // Slashed dates are day first: 5/3/2024 is 5 March. A day that does not exist, such as
    // 31/02/2024, gives no date rather than rolling over into March.
    const DateCase dates[] = {
        {"45366", QDate(2024, 3, 15)},    {"15/03/2024", QDate(2024, 3, 15)}, {"15-03-2024", QDate(2024, 3, 15)},
        {"2024-03-15", QDate(2024, 3, 15)}, {"2024-03-15T00:00:00", QDate(2024, 3, 15)},
        {"5/3/2024", QDate(2024, 3, 5)},  {"15-Mar-2024", QDate(2024, 3, 15)}, {"15-mar-2024", QDate(2024, 3, 15)},
        {"31/02/2024", QDate()},          {"15-Foo-2024", QDate()},          {"", QDate()},
        {"March 15", QDate()},
    };
    for (const DateCase &c : dates)
        EXPECT_EQ(parseDate(c.text).value_or(QDate()), c.date) << c.text;
    struct AmountCase
    {
        const char *text;
        double value;
    };
    // The whole text has to be a number: "12 Cr" gives 0, not 12. "nan" and "inf" give 0 as well,
    // so neither can spread through later sums.
    const AmountCase amounts[] = {{"1,18,000.00", 118000}, {"\u20B9500", 500}, {"(500)", 0}, {"-12.5", -12.5},
                                  {"1e3", 1000},          {"nan", 0},         {"inf", 0},   {"12 Cr", 0},
                                  {" 7 ", 7},             {".5", 0.5},        {"", 0}};
    for (const AmountCase &c : amounts)
        EXPECT_DOUBLE_EQ(parseAmount(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(GstReturnParser, NamesAnAmountPastTheLimitAndCutsTheTexts)
{
    const QStringList header{"GSTIN of Supplier", "Trade/Legal name", "Invoice number", "Invoice Date",
                             "Invoice Value", "Taxable Value", "Integrated Tax"};
    struct Case
    {
        const char *what;
        QString taxable;
        QString tax;
        double readTaxable;
        QString problem;
    };
    const QString limit = QString::fromUtf8(" (₹10,00,00,00,000 at most)");
    // The limit itself, 1e10, is allowed. Past it the amount is still kept as read and the problem
    // text quotes the cell. 1e400 does not fit a double, so it reads as 0 and only the problem
    // tells it from a real zero. With two amounts too large, the first is named.
    const Case cases[] = {
        {"at the limit", "10,00,00,00,000.00", "0", 1e10, {}},
        {"a paisa past it", "10,00,00,00,000.01", "0", 10000000000.01, "Amount too large: 10,00,00,00,000.01" + limit},
        {"far past it", "1.18e15", "0", 1.18e15, "Amount too large: 1.18e15" + limit},
        {"too large to hold reads as 0", "1e400", "0", 0, "Amount too large: 1e400" + limit},
        {"the first of two", "2e10", "-3e10", 2e10, "Amount too large: 2e10" + limit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GstParseResult result = parseGstReturnWorkbook(
            {_sheet("B2B", {header, {"27AAPFU0939F1ZV", "Acme", "INV-1", "15/03/2024", "", c.taxable, c.tax}})});
        // An amount past the limit does not drop the row; the row carries the problem with it.
        ASSERT_EQ(result.rows.size(), 1);
        EXPECT_DOUBLE_EQ(result.rows[0].taxableValue, c.readTaxable);
        EXPECT_EQ(result.rows[0].amountProblem, c.problem);
    }

    // Names at a name's length and numbers at a reference's, cut with "…" past them.
    const QString name(kMaxImportedName, u'n');
    const QString number(kMaxImportedReference, u'7');
    const GstParseResult texts = parseGstReturnWorkbook(
        {_sheet("B2B", {header,
                        {"27AAPFU0939F1ZV", name, number, "15/03/2024", "", "100", "0"},
                        {"27AAPFU0939F1ZV", name + "x", number + "8", "15/03/2024", "", "100", "0"}})});
    ASSERT_EQ(texts.rows.size(), 2);
    EXPECT_EQ(texts.rows[0].partyName, name);
    EXPECT_EQ(texts.rows[0].invoiceNo, number);
    // The ellipsis counts towards the length: one character is given up for it, so the cut name is
    // exactly kMaxImportedName long.
    EXPECT_EQ(texts.rows[1].partyName, name.left(kMaxImportedName - 1) + QChar(0x2026));
    EXPECT_EQ(texts.rows[1].invoiceNo, number.left(kMaxImportedReference - 1) + QChar(0x2026));
}

TEST(GstReturnParser, RowsOfOneInvoiceMerge)
{
    // Filled by position, so a field added or moved in GstInvoiceRow shifts these values;
    // amountProblem is left empty.
    GstInvoiceRow a{"Acme", "27AAPFU0939F1ZV", "INV-1", QDate(2024, 3, 1), 0, 1000, 25, 25, 0, 0, "B2B"};
    // The same invoice as the first row: the GSTIN differs only in case, the number in case and
    // outer spaces.
    GstInvoiceRow b{"Acme again", "27aapfu0939f1zv", " inv-1 ", QDate(2024, 3, 2), 2240, 1000, 90, 90, 0, 5, "B2B"};
    GstInvoiceRow other{"Zen", "29ABCDE1234F1ZW", "INV-1", QDate(2024, 3, 3), 100, 100, 0, 0, 0, 0, "B2B"};
    // The row between the two has the same number but another GSTIN, so it stays apart. Rows need
    // not be neighbours to merge, and the result keeps the order of first appearance.
    const auto merged = mergeInvoiceRows({a, other, b});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].partyName, "Acme");
    EXPECT_EQ(merged[0].invoiceDate, QDate(2024, 3, 1));
    // The invoice value is not a sum, unlike the amounts below: 0 and 2240 give 2240, while the
    // taxable values add up to 1000 + 1000 = 2000.
    EXPECT_DOUBLE_EQ(merged[0].invoiceValue, 2240);
    EXPECT_DOUBLE_EQ(merged[0].taxableValue, 2000);
    EXPECT_DOUBLE_EQ(merged[0].cgst, 115);
    EXPECT_DOUBLE_EQ(merged[0].cess, 5);
    EXPECT_EQ(merged[1].partyName, "Zen");

    // A problem with any rate's amount is the invoice's.
    GstInvoiceRow tooLarge = b;
    tooLarge.amountProblem = "Amount too large: 2e10";
    // The first row has no problem of its own, so the merge has to take over the later row's.
    EXPECT_EQ(mergeInvoiceRows({a, tooLarge}).first().amountProblem, tooLarge.amountProblem);
}

TEST(GstReturnParser, AWorkbookFromTheWriterReadsBack)
{
    Workbook book;
    book.addSheet("Read me").add({t("About")});
    Sheet &b2b = book.addSheet("b2b");
    b2b.add({t("GSTIN/UIN of Recipient"), t("Receiver Name"), t("Invoice Number"), t("Invoice date"),
             t("Invoice Value"), t("Taxable Value"), t("Cess Amount")});
    b2b.add({t("27AAPFU0939F1ZV"), t("Acme"), t("S-1"), t("15-Mar-2024"), n(1180), n(1000), n(0)});
    // The cells pass through a saved workbook and the reader, so this fails if either changes the
    // names, numbers or sheet order the parser relies on.
    const auto result = parseGstReturnWorkbook(readTableBytes(book.save(), "gstr1.xlsx"));
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows[0].invoiceNo, "S-1");
    EXPECT_EQ(result.otherSheets, QStringList{"Read me"});
}

TEST(GstReturnParser, ThePortalsOwnDownloadWithMergedHeaders)
{
    // The directory macro has to expand to a string literal, as it is joined to the path at
    // compile time.
    QFile file(QStringLiteral(VARNELO_FIXTURES_DIR "/import/gstr2a_portal.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto result = parseGstReturnWorkbook(readTableBytes(file.readAll(), "gstr2a_portal.xlsx"));
    EXPECT_EQ(result.sheetName, "B2B");
    EXPECT_EQ(result.otherSheets, QStringList{"Read me"});
    ASSERT_EQ(result.rows.size(), 3);
    const GstInvoiceRow &first = result.rows[0];
    EXPECT_EQ(first.partyName, "ACME TRADERS");
    EXPECT_EQ(first.invoiceNo, "AT/24-25/101");
    EXPECT_EQ(first.invoiceDate, QDate(2024, 3, 15));
    // The value of the whole invoice, repeated on a row for one rate: the merged figures below
    // give 12000 + 1900 = 13900, which is why merging must not add it up.
    EXPECT_DOUBLE_EQ(first.invoiceValue, 13900);
    EXPECT_DOUBLE_EQ(first.taxableValue, 2000);
    EXPECT_DOUBLE_EQ(first.cgst, 50);
    EXPECT_DOUBLE_EQ(first.sgst, 50);
    EXPECT_EQ(result.rows[2].invoiceDate, QDate(2024, 4, 2));
    EXPECT_DOUBLE_EQ(result.rows[2].igst, 180);
    const auto merged = mergeInvoiceRows(result.rows);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_DOUBLE_EQ(merged[0].taxableValue, 12000);
    EXPECT_DOUBLE_EQ(merged[0].cgst + merged[0].sgst, 1900);
}

} // namespace gst_return_parser_test
