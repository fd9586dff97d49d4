/*
 * Renders invoices from freshly written books and checks the text, page count, page size and look
 * of the result. A test writes its rows through the books fixture, asks for the PDF in one or more
 * layouts, and reads it back with PdfProbe, either as text or as a picture. Some checks stop
 * earlier, at the loaded InvoiceBill, where names, rate sums and the logo can be compared
 * directly. A second fixture compares rendered first pages with stored pictures.
 */
#include "services/invoice/invoice_pdf.h"

#include "core/gst/amount_in_words.h"
#include "core/invoice/invoice_document.h"
#include "core/printing/flow_layout.h"
#include "services/invoice/invoice_books.h"
#include "services/invoice/pdf_probe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace invoice_pdf_test {

using testsupport::InvoiceBooks;
using testsupport::PdfProbe;

namespace {

// These strings are saved as the invoice_template setting and also name the golden pictures, so
// renaming one means renaming its picture as well.
const QStringList kLayouts{"classic", "modern", "compact", "size_matrix"};

class InvoicePdf : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so settings, rows and voucher numbers never
    // carry over from one test to another.
    InvoiceBooks books;

    // A sale to a Karnataka party of one 18 % line, with the voucher's amounts as the form stores them.
    int64_t taxedSale(VouchersChanges rest = {}, const QString &type = QStringLiteral("sale"))
    {
        // Each call adds a new party and a new item, so a test may call this several times. The
        // line is the same whatever rest holds: 10 at 100 is 1000, plus 90 + 90 tax makes 1180.
        PartiesChanges p;
        p.stateCode = QStringLiteral("29");
        p.gstin = QStringLiteral("29PQRST6789K1ZS");
        p.address = QStringLiteral("4 Residency Road");
        const int64_t customer = books.party("Ravi Stores", p);
        rest.partyId = customer;
        // Amounts are filled in where the test left them unset. An explicit 0.0 counts as set and
        // is kept, which a bill without tax relies on.
        if (!rest.subtotal.present())
            rest.subtotal = 1000.0;
        if (!rest.taxAmount.present())
            rest.taxAmount = 180.0;
        if (!rest.total.present())
            rest.total = 1180.0;
        const int64_t id = books.voucher(type, rest);
        ItemsChanges i;
        i.code = QStringLiteral("SH-01");
        i.hsnCode = QStringLiteral("6205");
        books.line(id, {.itemId = books.item("Cotton shirt", i), .qty = 10, .rate = 100, .taxable = 1000, .cgst = 90,
                        .sgst = 90});
        return id;
    }
};

TEST_F(InvoicePdf, FontsTheDocumentsNeedAreInstalled)
{
    // The text checks and the pictures depend on the fonts, so this names the families to install
    // when other tests here fail for lack of them.
    EXPECT_TRUE(printing::missingFontFamilies().isEmpty()) << printing::missingFontFamilies().join(", ").toStdString();
}

TEST_F(InvoicePdf, EveryLayoutPrintsTheTaxInvoiceOnOneA4Page)
{
    VouchersChanges v;
    v.notes = QStringLiteral("Deliver by Friday");
    const int64_t id = taxedSale(v);
    books.setting("terms", "Goods once sold will not be taken back.");
    for (const QString &layout : kLayouts) {
        SCOPED_TRACE(layout.toStdString());
        const PdfProbe pdf(books.pdf(id, layout));
        EXPECT_EQ(pdf.pages(), 1);
        // A4 is 210 by 297 mm, which is 595.28 by 841.89 points at 72 points to the inch.
        EXPECT_NEAR(pdf.pageSize().width(), 595.28, 0.5);
        EXPECT_NEAR(pdf.pageSize().height(), 841.89, 0.5);
        const QString text = pdf.flatText();
        for (const char *expected : {"TAX INVOICE", "INV-1", "05 Apr 2025", "Asha Traders", "Ravi Stores",
                                     "Karnataka (29)", "1,180.00", "Rupees One Thousand One Hundred Eighty Only",
                                     "Note: Deliver by Friday", "Goods once sold will not be taken back.",
                                     "For Asha Traders", "Authorised Signatory"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
}

TEST_F(InvoicePdf, TitlesAndTaxColumnsFollowTypeAndRegistration)
{
    // taxShown covers both the GST% column and the tax total. It is false just for sales by a
    // composition or unregistered seller; a purchase or a purchase return shows its tax whatever
    // the registration.
    struct Case
    {
        const char *registration;
        const char *type;
        const char *title;
        bool taxShown;
    };
    const Case cases[] = {
        {"regular", "sale", "TAX INVOICE", true},         {"composition", "sale", "BILL OF SUPPLY", false},
        {"composition", "purchase", "PURCHASE BILL", true}, {"unregistered", "sale", "BILL", false},
        {"regular", "sales_return", "SALES RETURN", true}, {"unregistered", "purchase_return", "PURCHASE RETURN", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.registration) + " " + c.type);
        // The registration is read when the PDF is built and not stored with the voucher by this
        // test, so it has to be set before the renders of its own case.
        books.setting("gst_registration_type", QString::fromLatin1(c.registration));
        const int64_t id = taxedSale({}, QString::fromLatin1(c.type));
        for (const QString &layout : kLayouts) {
            SCOPED_TRACE(layout.toStdString());
            const QString text = PdfProbe(books.pdf(id, layout)).flatText();
            const QStringList lines = text.split(QLatin1Char('\n'));
            // The title has to stand as whole words within one line, bounded by spaces or the
            // line's ends, so a longer word containing it does not count.
            EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("(^| )") + c.title + "( |$)")).size() > 0)
                << text.toStdString();
            EXPECT_EQ(text.contains("GST%"), c.taxShown);
            // Every voucher here stores a tax of 180, also where no tax may show. The false cases
            // therefore prove that the layout holds the amount back, not that there was none. The
            // currency mark is optional because not all layouts print it here.
            EXPECT_EQ(text.contains(QRegularExpression("\\bTax (Rs\\. )?180\\.00")), c.taxShown);
            // The declaration belongs to sales alone: a purchase by a composition dealer must not
            // carry it.
            const bool composition = QLatin1String(c.registration) == "composition" && QLatin1String(c.type) == "sale";
            EXPECT_EQ(text.contains("Composition taxable person, not eligible to collect tax on supplies"), composition);
        }
    }
}

TEST_F(InvoicePdf, ACompositionSaleWithDiscountSaysAfterDiscountAndHasNoRateSummary)
{
    books.setting("gst_registration_type", "composition");
    VouchersChanges v;
    v.subtotal = 900.0;
    v.discount = 100.0;
    // Set explicitly, or taxedSale would put 180 here. The line itself still holds 18 % with 90 +
    // 90, so the absence of CGST and GST 18% below shows that the layouts leave out the tax of the
    // lines too. The total is 1000 less the discount of 100.
    v.taxAmount = 0.0;
    v.total = 900.0;
    const int64_t id = taxedSale(v);
    for (const QString &layout : kLayouts) {
        SCOPED_TRACE(layout.toStdString());
        const QString text = PdfProbe(books.pdf(id, layout)).flatText();
        EXPECT_TRUE(text.contains("BILL OF SUPPLY"));
        EXPECT_TRUE(text.contains("After discount"));
        EXPECT_FALSE(text.contains("Taxable value"));
        EXPECT_FALSE(text.contains("CGST"));
        EXPECT_FALSE(text.contains("GST 18%"));
        EXPECT_TRUE(text.contains(QRegularExpression("Discount - (Rs\\. )?100\\.00")));
    }
}

TEST_F(InvoicePdf, SalesReturnIsBilledToTheCustomerAndReceived)
{
    VouchersChanges v;
    // 1000 paid of 1180 leaves the balance of 180.00 that each layout words in its own way.
    v.amountPaid = 1000.0;
    const int64_t id = taxedSale(v, "sales_return");
    const QString classic = PdfProbe(books.pdf(id, "classic")).flatText();
    EXPECT_TRUE(classic.contains("SALES RETURN"));
    EXPECT_TRUE(classic.contains("Bill To"));
    EXPECT_TRUE(classic.contains("Received Rs. 1,000.00"));
    EXPECT_TRUE(classic.contains("Balance Rs. 180.00"));
    EXPECT_TRUE(PdfProbe(books.pdf(id, "modern")).flatText().contains("Balance due Rs. 180.00"));
    const QString compact = PdfProbe(books.pdf(id, "compact")).flatText();
    EXPECT_TRUE(compact.contains("Received 1,000.00"));
    EXPECT_TRUE(compact.contains("Balance Rs. 180.00"));

    // taxedSale takes its changes by value, so v still has no party and can be used again. The
    // same payment now reads Paid instead of Received, and the party is a Supplier.
    const int64_t purchase = taxedSale(v, "purchase");
    const QString bought = PdfProbe(books.pdf(purchase, "classic")).flatText();
    EXPECT_TRUE(bought.contains("Supplier"));
    EXPECT_TRUE(bought.contains("Paid Rs. 1,000.00"));
}

TEST_F(InvoicePdf, PlaceOfSupplyAndCashSale)
{
    EXPECT_EQ(books.bill(taxedSale()).placeOfSupply, "Karnataka (29)");

    PartiesChanges far;
    // No state name is known for 99, so the code stands in for the name and is printed twice,
    // where 29 gives "Karnataka (29)".
    far.stateCode = QStringLiteral("99");
    VouchersChanges v;
    v.partyId = books.party("Far away", far);
    EXPECT_EQ(books.bill(books.voucher("sale", v)).placeOfSupply, "99 (99)");

    // A voucher without a party becomes a Cash Sale. With no state to name, the place of supply is
    // empty and its label must vanish as well, not print with nothing after it.
    const int64_t cash = books.voucher("sale");
    const InvoiceBill bill = books.bill(cash);
    EXPECT_EQ(bill.partyName, "Cash Sale");
    EXPECT_EQ(bill.placeOfSupply, "");
    const QString text = PdfProbe(books.pdf(cash, "classic")).flatText();
    EXPECT_TRUE(text.contains("Cash Sale"));
    EXPECT_FALSE(text.contains("Place of supply"));
}

TEST_F(InvoicePdf, ABlankOrMissingSellerNameNamesMyBusiness)
{
    const int64_t id = books.voucher("sale");
    // The two ways of having no name are tried in turn: first no row at all, then a row holding
    // nothing but spaces. Both must end in the same fallback.
    books.removeSetting("business_name");
    EXPECT_EQ(books.bill(id).sellerName, "My Business");
    books.setting("business_name", "  ");
    EXPECT_EQ(books.bill(id).sellerName, "My Business");
    const QString text = PdfProbe(books.pdf(id, "classic")).text();
    // Any run of white space is accepted after "For", a line break included, since the words may
    // be set apart on the page.
    EXPECT_TRUE(text.contains(QRegularExpression("\\bFor\\s+My Business")));
}

TEST_F(InvoicePdf, RateSummaryOrdersRatesAndSumsEqualOnes)
{
    const int64_t id = books.voucher("sale");
    const int64_t item = books.item("Tea");
    // The rates are entered out of order and 18 comes twice, so the test covers both sorting and
    // adding up. For 18 the taxable is 100 + 300 = 400 and the CGST 9 + 27 = 36.
    books.line(id, {.itemId = item, .gstRate = 18, .taxable = 100, .cgst = 9, .sgst = 9});
    books.line(id, {.itemId = item, .gstRate = 5, .taxable = 200, .cgst = 5, .sgst = 5});
    books.line(id, {.itemId = item, .gstRate = 18, .taxable = 300, .cgst = 27, .sgst = 27});
    books.line(id, {.itemId = item, .gstRate = 0.25, .taxable = 400, .cgst = 0.5, .sgst = 0.5});
    const InvoiceBill bill = books.bill(id);
    ASSERT_EQ(bill.rateMap.size(), 3u);
    // Whole numbers of this size add up exactly in a double, so plain equality is enough here.
    EXPECT_EQ(bill.rateMap.at(18).taxable, 400);
    EXPECT_EQ(bill.rateMap.at(18).cgst, 36);

    const QString classic = PdfProbe(books.pdf(id, "classic")).flatText();
    // Each pattern is tied to the start of a line, so a rate cannot be found inside another
    // figure. indexOf gives -1 when there is no match, and the chain of comparisons below then
    // fails, so it proves both that the three rows exist and that they stand in rising order.
    const qsizetype quarter = classic.indexOf(QRegularExpression("\n ?0.25 400.00 0.50 0.50"));
    const qsizetype five = classic.indexOf(QRegularExpression("\n ?5 200.00 5.00 5.00"));
    const qsizetype eighteen = classic.indexOf(QRegularExpression("\n ?18 400.00 36.00 36.00"));
    EXPECT_TRUE(quarter >= 0 && five > quarter && eighteen > five) << classic.toStdString();

    // The text tool reads the two-space gaps of the rate lines as one space.
    const QString compact = PdfProbe(books.pdf(id, "compact")).flatText();
    EXPECT_TRUE(compact.contains("GST 18% taxable 400.00 CGST 36.00 SGST 36.00")) << compact.toStdString();
    EXPECT_TRUE(compact.contains("GST 0.25% taxable 400.00 CGST 0.50 SGST 0.50"));
}

TEST_F(InvoicePdf, OneInterStateLineMakesTheWholeSummaryIgst)
{
    const int64_t id = books.voucher("sale");
    const int64_t item = books.item("Tea");
    // The first line is taxed locally with 9 + 9, the second with an IGST of 10. The summary has
    // one set of tax columns for the whole bill, and a single line with IGST decides which set
    // that is.
    books.line(id, {.itemId = item, .gstRate = 18, .taxable = 100, .cgst = 9, .sgst = 9});
    books.line(id, {.itemId = item, .gstRate = 5, .taxable = 200, .cgst = 0, .sgst = 0, .igst = 10});
    for (const QString &layout : kLayouts) {
        SCOPED_TRACE(layout.toStdString());
        const QString text = PdfProbe(books.pdf(id, layout)).flatText();
        EXPECT_FALSE(text.contains("CGST"));
        EXPECT_TRUE(text.contains("IGST"));
    }
    EXPECT_TRUE(PdfProbe(books.pdf(id, "classic")).flatText().contains(QRegularExpression("GST% Taxable IGST")));
    EXPECT_TRUE(PdfProbe(books.pdf(id, "modern")).flatText().contains("Inter-state (IGST)"));
    // The counterpart: a sale with CGST and SGST alone is called local.
    EXPECT_TRUE(PdfProbe(books.pdf(taxedSale(), "modern")).flatText().contains("Supply Local"));
}

TEST_F(InvoicePdf, ItemRowsPrintQuantityUnitDiscountAndDescription)
{
    const int64_t id = books.voucher("sale");
    ItemsChanges i;
    i.code = QStringLiteral("BL-9");
    i.hsnCode = QStringLiteral("4819");
    // 1,500 at 2 is 3,000, and 270 + 270 tax makes the printed 3,540.00. The discount is printed
    // as given and does not reduce the taxable value again. The spaces around the description must
    // be trimmed, in the table as well as in the brackets of the compact layout.
    books.line(id, {.itemId = books.item("Box", i), .qty = 1500, .rate = 2, .taxable = 3000, .cgst = 270,
                    .sgst = 270, .discountPct = 12.5, .description = QStringLiteral("  brown, large  ")});
    // The line's own unit wins over the item's PCS. The other amounts are the defaults, hence
    // 118.00.
    books.line(id, {.itemId = books.item("Tape"), .qty = 2, .discountPct = 10, .unitCode = QStringLiteral("BOX")});
    const QString classic = PdfProbe(books.pdf(id, "classic")).flatText();
    EXPECT_TRUE(classic.contains("Box [BL-9]"));
    EXPECT_TRUE(classic.contains("\n brown, large")) << classic.toStdString();
    EXPECT_TRUE(classic.contains("4819 1,500.00 PCS 2.00 12.5% 18 3,540.00"));
    EXPECT_TRUE(classic.contains("2.00 BOX 100.00 10% 18 118.00"));
    EXPECT_TRUE(PdfProbe(books.pdf(id, "compact")).flatText().contains("Box [BL-9] (brown, large)"));
}

// A rate prints as charged and a discount as entered in every layout: 0.25 % is never "0", 1.5 % never "2",
// 12.25 % never "12.3%".
TEST_F(InvoicePdf, RatesAndDiscountsPrintAsChargedInEveryLayout)
{
    const int64_t id = books.voucher("sale");
    // All rows share the taxable value 87.75, which is 100 less 12.25 %. The Amount in each row is
    // that value plus both halves of the tax.
    const struct
    {
        double rate;
        const char *row;     // Disc%, GST% and Amount of the item row
        const char *summary; // GST% and Taxable of the rate summary
        const char *line;    // the compact layout's summary line
    } cases[] = {{0.25, "12.25% 0.25 87.97", "0.25 87.75", "GST 0.25% taxable 87.75"},
                 {1.5, "12.25% 1.5 89.07", "1.5 87.75", "GST 1.5% taxable 87.75"},
                 {3, "12.25% 3 90.39", "3 87.75", "GST 3% taxable 87.75"},
                 {18, "12.25% 18 103.55", "18 87.75", "GST 18% taxable 87.75"}};
    for (const auto &c : cases) {
        // Half the tax, rounded to two decimals. At 18 %, 87.75 * 18 / 2 is 789.75, which rounds
        // to 790 and gives 7.90; twice that on top of 87.75 is 103.55. At 0.25 % it is 10.97, so
        // 0.11, and the row prints 87.97.
        const double half = std::round(87.75 * c.rate / 2) / 100;
        books.line(id, {.itemId = books.item(QString("Slab %1").arg(c.rate)), .rate = 100, .gstRate = c.rate,
                        .taxable = 87.75, .cgst = half, .sgst = half, .discountPct = 12.25});
    }
    for (const QString &layout : kLayouts) {
        SCOPED_TRACE(layout.toStdString());
        const QString text = PdfProbe(books.pdf(id, layout)).flatText();
        for (const auto &c : cases) {
            // The size-wise table has no discount or GST% columns, so for it the rate is looked
            // for in the summary alone.
            if (layout != "size_matrix") {
                EXPECT_TRUE(text.contains(QString::fromLatin1(c.row))) << c.row << "\n" << text.toStdString();
            }
            const char *summary = layout == "compact" ? c.line : c.summary;
            EXPECT_TRUE(text.contains(QString::fromLatin1(summary))) << summary << "\n" << text.toStdString();
        }
    }
}

// Twelve sizes across a portrait page: the figure columns take the width their figures need and the
// particulars give it up, so no amount breaks over two lines.
TEST_F(InvoicePdf, TwelveSizesInPortraitKeepEveryAmountWhole)
{
    const QStringList sizes{"XS", "S", "M", "L", "XL", "XXL", "3XL", "4XL", "5XL", "28", "30", "32"};
    const int64_t id = books.voucher("sale");
    const int64_t kurta = books.item("Kurta with a long name that wraps");
    // The loop index becomes the sort order, so the sizes keep the order of the list, in which
    // numbers follow letters.
    for (int i = 0; i < sizes.size(); ++i)
        books.itemSize(kurta, sizes[i], i);
    for (const char *colour : {"Indigo", "Maroon", "Olive"}) {
        for (int i = 0; i < sizes.size(); ++i) {
            // Without tax the line amount is just 10 * 91.744 = 917.44. Twelve sizes of one colour
            // make 120 pieces and 11,009.28, the widest figure in the row.
            books.line(id, {.itemId = kurta, .qty = 10, .rate = 91.744, .gstRate = 0, .taxable = 917.44, .cgst = 0,
                            .sgst = 0, .variantId = books.variant(kurta, QString::fromLatin1(colour), sizes[i])});
        }
    }
    // Portrait is asked for explicitly, because the automatic choice could turn a table this wide
    // to landscape and the narrow case would go untested.
    const PdfProbe pdf(books.pdf(id, "size_matrix", InvoicePageOrientation::portrait));
    EXPECT_LT(pdf.pageSize().width(), pdf.pageSize().height());
    const QString text = pdf.flatText();
    EXPECT_EQ(text.count(QStringLiteral("11,009.28")), 3) << text.toStdString();
    // One row for each of the three colours, with quantity, rate and amount unbroken on a single
    // line of text. The rate 91.744 prints as 91.74 while the amount keeps the unrounded product.
    EXPECT_EQ(text.count(QStringLiteral("120 PCS 91.74 11,009.28")), 3) << text.toStdString();
}

// A quantity keeps its third decimal in every layout, so the printed quantity times the printed rate gives
// the printed amount (0.125 kg at 1,200.00 is 150.00); two decimals and whole numbers print as before.
TEST_F(InvoicePdf, QuantitiesPrintAsSoldInEveryLayout)
{
    struct Case
    {
        double qty;
        const char *table;   // the Qty column of classic, modern and compact
        const char *sizeWise; // the size-wise Qty column (whole numbers bare)
    };
    // 1.005 is the telling case: cut to two decimals it would no longer lead to its amount, 1.005
    // * 1200 = 1,206.00. 2.5 shows that a third decimal is not added where it is not needed, and
    // 1500 that the size-wise column drops the decimals and the thousands comma.
    const Case cases[] = {{0.125, "0.125 KG", "0.125 KG"},
                          {1.005, "1.005 KG", "1.005 KG"},
                          {2.5, "2.50 KG", "2.50 KG"},
                          {1500, "1,500.00 KG", "1500 KG"}};
    ItemsChanges saffron;
    saffron.unit = QStringLiteral("KG");
    const int64_t item = books.item("Saffron", saffron);
    for (const Case &c : cases) {
        const int64_t id = books.voucher("sale");
        // Rounded to two decimals, so the stored amount carries no binary remainder of the
        // product.
        const double amount = std::round(c.qty * 1200 * 100) / 100;
        books.line(id, {.itemId = item, .qty = c.qty, .rate = 1200, .gstRate = 0, .taxable = amount, .cgst = 0,
                        .sgst = 0});
        for (const QString &layout : kLayouts) {
            SCOPED_TRACE(layout.toStdString() + " " + std::to_string(c.qty));
            const QString text = PdfProbe(books.pdf(id, layout)).flatText();
            // The rate is appended to the expected text so that the match is the item row and not
            // some other quantity on the page.
            const QString expected = QString::fromLatin1(layout == "size_matrix" ? c.sizeWise : c.table);
            EXPECT_TRUE(text.contains(expected + " 1,200.00")) << text.toStdString();
        }
    }
    // In the size columns too: 0.125 of size M and 2 of size L.
    const int64_t id = books.voucher("sale");
    const int64_t kurta = books.item("Kurta");
    // Both lines share item, rate and the lack of a colour, so they fall into one row: 0.125 and 2
    // in their size columns, then the sum 2.125. The unit is the default PCS.
    books.line(id, {.itemId = kurta, .qty = 0.125, .variantId = books.variant(kurta, std::nullopt, QString("M"))});
    books.line(id, {.itemId = kurta, .qty = 2, .variantId = books.variant(kurta, std::nullopt, QString("L"))});
    const QString sizeWise = PdfProbe(books.pdf(id, "size_matrix")).flatText();
    EXPECT_TRUE(sizeWise.contains("0.125 2 2.125 PCS")) << sizeWise.toStdString();
}

TEST_F(InvoicePdf, RoundOffPrintsSignedAndOnlyWhenNotZero)
{
    VouchersChanges v;
    // The negative sign must survive printing. The second sale sets no round-off at all, and then
    // the label must not appear either.
    v.roundOff = -0.4;
    const int64_t id = taxedSale(v);
    for (const QString &layout : kLayouts)
        EXPECT_TRUE(PdfProbe(books.pdf(id, layout)).flatText().contains("Round off -0.40")) << layout.toStdString();
    EXPECT_FALSE(PdfProbe(books.pdf(taxedSale(), "classic")).flatText().contains("Round off"));
}

TEST_F(InvoicePdf, LogoThatIsNotAnImageIsLeftOut)
{
    const int64_t id = taxedSale();
    // Two kinds of bad logo are tried: a setting that is not base64, and valid base64 whose bytes
    // are no picture. In both cases the logo stays null, and for the first the document is also
    // shown to build without it.
    books.setting("blob_logo", "not base64 at all!!");
    EXPECT_TRUE(books.bill(id).logo.isNull());
    EXPECT_EQ(PdfProbe(books.pdf(id, "modern")).pages(), 1);
    books.setting("blob_logo", QString::fromLatin1(QByteArray("plain words").toBase64()));
    EXPECT_TRUE(books.bill(id).logo.isNull());

    QImage square(60, 30, QImage::Format_RGB32);
    square.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes into png, so png has to be declared first and outlive it.
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    books.run([&](sql::Executor &ex) { saveLogo(ex, books.db(), png); });
    // The logo must come back in its own pixel size, which shows that it was stored and decoded
    // rather than dropped like the two above.
    EXPECT_EQ(books.bill(id).logo.size(), QSize(60, 30));
    for (const QString &layout : kLayouts)
        EXPECT_EQ(PdfProbe(books.pdf(id, layout)).pages(), 1);
}

TEST_F(InvoicePdf, AVoucherWithoutLinesPrintsTheHeaderRowOnly)
{
    VouchersChanges v;
    v.total = 0.0;
    const int64_t id = books.voucher("sale", v);
    const QString text = PdfProbe(books.pdf(id, "classic")).flatText();
    EXPECT_TRUE(text.contains("# Item HSN Qty Rate Disc% GST% Amount"));
    // Row numbers start at 1, so a line of text beginning with 1 would mean that an empty row had
    // been printed below the header.
    EXPECT_FALSE(text.contains("\n 1 "));
    EXPECT_TRUE(text.contains("Total Rs. 0.00"));
}

TEST_F(InvoicePdf, SupplierBillReference)
{
    VouchersChanges v;
    // The padding is there on purpose: the reference must print trimmed in every layout that shows
    // it.
    v.supplierInvoiceNo = QStringLiteral("  SB-77 ");
    const int64_t undated = taxedSale(v, "purchase");
    const QString classic = PdfProbe(books.pdf(undated, "classic")).flatText();
    EXPECT_TRUE(classic.contains("Supplier bill: SB-77"));
    // Without a date the word introducing it has to go too.
    EXPECT_FALSE(classic.contains("dated"));

    // v is used again with a date added, so the two purchases differ in nothing else that the
    // reference prints.
    v.supplierInvoiceDate = QDateTime(QDate(2025, 3, 28), QTime(0, 0));
    const int64_t dated = taxedSale(v, "purchase");
    EXPECT_TRUE(PdfProbe(books.pdf(dated, "classic")).flatText().contains("dated 28 Mar 2025"));
    EXPECT_TRUE(PdfProbe(books.pdf(dated, "modern")).flatText().contains("Supplier bill SB-77 \u00B7 28 Mar 2025"));
    EXPECT_TRUE(PdfProbe(books.pdf(dated, "compact")).flatText().contains("Supplier bill SB-77 \u00B7 28 Mar 2025"));
}

TEST_F(InvoicePdf, ContactLinesJoinOnlyWhatIsThere)
{
    // With phone and address blank, the GSTIN is the one contact detail left. The bullet is a
    // separator between parts, so a single part must have none.
    books.setting("phone", "");
    books.setting("address", "");
    const int64_t cash = books.voucher("sale");
    const QString modern = PdfProbe(books.pdf(cash, "modern")).text();
    EXPECT_TRUE(modern.contains("GSTIN 29ABCDE1234F1ZW"));
    EXPECT_FALSE(modern.contains("\u2022"));

    // Now the phone is the one part left, and the compact layout must not start its line with a
    // separator.
    books.setting("gstin", "");
    books.setting("phone", "9845012345");
    const QString compact = PdfProbe(books.pdf(cash, "compact")).text();
    EXPECT_TRUE(compact.contains("Ph 9845012345"));
    EXPECT_FALSE(compact.contains("|  Ph")) << compact.toStdString();
    // Nothing may follow the name on its line, since a cash sale has no address or GSTIN to join
    // to it.
    EXPECT_TRUE(compact.contains(QRegularExpression("Bill To:\\s+Cash Sale\\s*\\n"))) << compact.toStdString();
}

TEST_F(InvoicePdf, TextFromTheBooksIsPrintedAsItIs)
{
    PartiesChanges p;
    // The tags are ordinary characters to the user and have to show up in the page text. If they
    // were read as markup they would disappear and restyle the text instead.
    p.address = QStringLiteral("<b>Shop</b> & <i>Sons</i>");
    VouchersChanges v;
    v.partyId = books.party("<h1>R&D</h1>", p);
    // The second line is checked below to show that a line break in the notes loses nothing after
    // it.
    v.notes = QStringLiteral("Line one\nLine two");
    const int64_t id = books.voucher("sale", v);
    for (const QString &layout : kLayouts) {
        const QString text = PdfProbe(books.pdf(id, layout)).text();
        EXPECT_TRUE(text.contains("<h1>R&D</h1>")) << layout.toStdString();
        EXPECT_TRUE(text.contains("<b>Shop</b> & <i>Sons</i>"));
        EXPECT_TRUE(text.contains("Line two"));
    }
}

TEST_F(InvoicePdf, ALongBillContinuesWithItsHeaderRepeatedAndEndsWithTheTotals)
{
    // The lambda builds the changes in place. The total is given by hand and matches the lines:
    // 200 times the default 118 is 23,600. Raising the rate from line to line leaves that amount
    // alone.
    const int64_t id = books.voucher("sale", [] {
        VouchersChanges v;
        v.total = 23600.0;
        return v;
    }());
    const int64_t item = books.item("Steel bolt");
    // Each at its own price, so the size-wise layout keeps them as separate rows too.
    for (int i = 0; i < 200; ++i)
        books.line(id, {.itemId = item, .rate = 100.0 + i});
    books.setting("terms", "Payable in 30 days.");
    for (const QString &layout : kLayouts) {
        SCOPED_TRACE(layout.toStdString());
        const PdfProbe pdf(books.pdf(id, layout));
        // An assertion that stops the test, because the checks on repeated headers mean nothing
        // for a single page.
        ASSERT_GE(pdf.pages(), 2);
        const QString header = layout == "size_matrix" ? "# Particulars HSN Qty Rate Amount" : "# Item HSN Qty";
        for (int page = 1; page <= pdf.pages(); ++page) {
            const QString text = pdf.flatText(page);
            // The header is required just where rows are printed. The last page may hold nothing
            // but totals and terms, and then no header is expected.
            if (text.contains("Steel bolt")) {
                EXPECT_TRUE(text.contains(header)) << "page " << page;
            }
        }
        // After the last row, in order, whichever pages they fall on.
        const QString all = pdf.flatText();
        // The row number together with the name finds the last of the 200 rows, the point from
        // which the closing blocks are searched.
        qsizetype at = all.indexOf("200 Steel bolt");
        EXPECT_GE(at, 0);
        for (const QString &tail : {QStringLiteral("(Total|TOTAL) Rs. 23,600.00"), QStringLiteral("Payable in 30 days."),
                                    QStringLiteral("Authorised Signatory")}) {
            // Each search starts where the last match was found, which enforces the order. A block
            // that is not found gives -1 and fails, while max keeps the earlier position so that
            // the remaining blocks are still checked from a valid place.
            const qsizetype next = all.indexOf(QRegularExpression(tail), at);
            EXPECT_GT(next, at) << tail.toStdString();
            at = std::max(at, next);
        }
        // Every row printed once.
        EXPECT_EQ(pdf.flatText().count("Steel bolt"), 200);
    }
}

// A bill whose lines just fill the first page: where the signature no longer fits under the totals, it does not
// stand alone at the top of the next page but takes the totals, the amount in words and the terms along, in every
// layout; one line fewer and the whole bill is on one page, as it always was.
TEST_F(InvoicePdf, TheSignatureStaysOnThePageOfTheTotalsItSigns)
{
    books.setting("terms", "Goods once sold will not be taken back.");
    VouchersChanges v;
    v.subtotal = 1000.0;
    v.taxAmount = 180.0;
    v.total = 1180.0;
    const int64_t id = books.voucher("sale", v);
    const int64_t item = books.item("Steel bolt");
    // Each at its own price, so the size-wise layout keeps them as separate rows too.
    for (int i = 0; i < 80; ++i)
        books.line(id, {.itemId = item, .rate = 100.0 + i});
    const InvoiceBill all = books.bill(id);
    // The bill is loaded once with 80 lines and each render cuts a copy down to count. Totals and
    // rate summary stay those of the full bill, so the closing blocks do not change and the row
    // count alone moves the page break. sizeRows can be cut to the same count because each line
    // has its own price and so its own row.
    const auto render = [&](InvoiceTemplate layout, int count) {
        InvoiceBill bill = all;
        bill.lines.resize(size_t(count));
        bill.sizeRows.resize(size_t(count));
        return renderInvoicePdf(bill, layout, InvoicePageOrientation::portrait);
    };
    const QString words = amountInWords(1180.0);
    for (const InvoiceTemplate layout : InvoiceTemplate::all()) {
        SCOPED_TRACE(layout.id().toStdString());
        // The fewest lines whose bill no longer ends on its first page.
        int fits = 1, spills = 80;
        // The search below needs a lower end that fits on one page and an upper end that does not.
        // If a layout change breaks either, this stops the test before the search gives a
        // meaningless answer.
        ASSERT_EQ(PdfProbe(render(layout, fits)).pages(), 1);
        ASSERT_GE(PdfProbe(render(layout, spills)).pages(), 2);
        // Halves the gap while fits stays at one page and spills at more than one. The first try
        // is (1 + 80) / 2 = 40 lines; at the end spills is exactly fits + 1. This takes for
        // granted that more lines never need fewer pages.
        while (spills - fits > 1) {
            const int mid = (fits + spills) / 2;
            (PdfProbe(render(layout, mid)).pages() == 1 ? fits : spills) = mid;
        }
        const QByteArray bytes = render(layout, spills);
        const PdfProbe pdf(bytes);
        ASSERT_EQ(pdf.pages(), 2);
        const QString first = pdf.flatText(1);
        const QString last = pdf.flatText(2);
        // The number of the last row followed by its name. Finding it on the first page shows that
        // no row was pushed over, and that the closing blocks alone moved on.
        EXPECT_TRUE(first.contains(QStringLiteral("%1 Steel bolt").arg(spills))) << "every line on the first page";
        EXPECT_FALSE(first.contains("Authorised Signatory"));
        EXPECT_TRUE(last.contains("Authorised Signatory"));
        EXPECT_TRUE(last.contains(QRegularExpression("(Total|TOTAL) Rs. 1,180.00"))) << last.toStdString();
        EXPECT_TRUE(last.contains(words));
        EXPECT_TRUE(last.contains("Goods once sold will not be taken back."));
        EXPECT_FALSE(last.contains("Steel bolt"));
        // Keeps a copy of each PDF to look at when the variable names a directory; otherwise
        // nothing is written.
        if (const QString dir = qEnvironmentVariable("VARNELO_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QFile out(QDir(dir).filePath(QStringLiteral("signature_%1.pdf").arg(layout.id())));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
    }
}

TEST_F(InvoicePdf, LoadingReadsAsOftenForTwoHundredLinesAsForOne)
{
    auto reads = [&](int64_t id) {
        // Read before the observer is set, so the statements for the settings are not counted.
        const SettingsMap settings = books.settings();
        return books.run([&](sql::Executor &ex) {
            int statements = 0;
            ex.setStatementObserver([&](const std::string &) { ++statements; });
            loadInvoiceBill(ex, books.db(), settings, id);
            // The observer holds a reference to the local counter, so it must be cleared before
            // the counter goes out of scope, or a later statement would write to a dead variable.
            ex.setStatementObserver({});
            return statements;
        });
    };
    const int64_t shirt = books.item("Shirt");
    const int64_t sizeM = books.variant(shirt, std::nullopt, "M");
    const int64_t one = taxedSale();
    const int64_t many = taxedSale();
    // 199 lines on top of the one from taxedSale make 200. They all have a size, which accounts
    // for the one extra statement; a query for each line would push the count far above 5.
    for (int i = 0; i < 199; ++i)
        books.line(many, {.itemId = shirt, .variantId = sizeM});
    // Voucher, party, the joined lines and the logo; the sizes' order once when a line has a size.
    EXPECT_EQ(reads(one), 4);
    EXPECT_EQ(reads(many), 5);
}

TEST_F(InvoicePdf, AMissingVoucherOrPartyFailsTheBuild)
{
    // No voucher has this number in new books. The error is raised while the PDF is being built
    // and has to come out of the wait for the result unchanged.
    EXPECT_THROW(books.pdf(999), InvoiceDocumentMissingError);
    const int64_t id = taxedSale();
    books.run([&](sql::Executor &ex) {
        ex.execute("PRAGMA foreign_keys = OFF");
        ex.execute("DELETE FROM parties");
        ex.execute("PRAGMA foreign_keys = ON");
    });
    EXPECT_THROW(books.bill(id), InvoiceDocumentMissingError);
}

} // namespace

namespace {

// Small grey renders of the first page of each layout, kept under fixtures/invoice and compared with a
// tolerance, so a change that moves blocks, loses a band or a table rule shows. Regenerate them with
// scripts/update-invoice-goldens after a deliberate change, and look at the new pictures.
class InvoiceGoldens : public InvoicePdf
{
protected:
    // One sale that fills as many blocks of the page as possible: logo, two lines of terms, notes,
    // discount, round-off and a part payment. Changing any value here changes the pictures, so the
    // stored ones must then be made again.
    int64_t richSale()
    {
        books.setting("terms", "Goods once sold will not be taken back.\nSubject to Bengaluru jurisdiction.");
        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(QColor(0x30, 0x60, 0xC0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        books.run([&](sql::Executor &ex) { saveLogo(ex, books.db(), png); });
        VouchersChanges v;
        v.subtotal = 1900.0;
        v.discount = 100.0;
        v.taxAmount = 242.0;
        v.roundOff = 0.2;
        v.total = 2142.0;
        v.amountPaid = 1000.0;
        v.notes = QStringLiteral("Deliver to the back gate");
        const int64_t id = taxedSale(v);
        const int64_t kurta = books.item("Kurta");
        // Six sizes of one colour at one price give the size-wise layout several size columns to
        // draw. Their 5 % beside the 18 % of the shirt puts two rates in the summary.
        const QStringList sizes{"S", "M", "L", "XL", "XXL", "3XL"};
        for (int i = 0; i < sizes.size(); ++i)
            books.line(id, {.itemId = kurta, .rate = 150, .gstRate = 5, .taxable = 150, .cgst = 3.75, .sgst = 3.75,
                            .variantId = books.variant(kurta, "indigo", sizes[i])});
        return id;
    }

    // Being a void helper, it can use ASSERT macros, but these leave just this function. The
    // calling test goes on, so one bad layout does not hide the results of the others.
    void expectGolden(const QByteArray &pdf, const QString &name)
    {
        const QImage page = PdfProbe(pdf).render(1, 30).convertToFormat(QImage::Format_Grayscale8);
        const QString path = QStringLiteral(VARNELO_FIXTURES_DIR "/invoice/") + name + QStringLiteral(".png");
        // In update mode the new picture is saved and nothing is compared, so such a run passes
        // whatever the page looks like.
        if (qEnvironmentVariableIsSet("VARNELO_UPDATE_GOLDENS")) {
            ASSERT_TRUE(page.save(path));
            return;
        }
        const QImage golden = QImage(path).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(golden.isNull()) << path.toStdString();
        // The loops below use the width and height of page for both pictures, so unequal sizes
        // would read past the end of the golden one.
        ASSERT_EQ(page.size(), golden.size());
        double sum = 0;
        int far = 0;
        for (int y = 0; y < page.height(); ++y) {
            // Rows are fetched one at a time because QImage pads each to a multiple of four bytes.
            // The pixels are not one unbroken block, even at a byte each.
            const uchar *a = page.constScanLine(y);
            const uchar *b = golden.constScanLine(y);
            for (int x = 0; x < page.width(); ++x) {
                const int d = std::abs(int(a[x]) - int(b[x]));
                sum += d;
                // Counts pixels that differ by more than 96 of 255 grey levels, well beyond slight
                // differences in smoothing.
                far += d > 96 ? 1 : 0;
            }
        }
        const double pixels = double(page.width()) * page.height();
        // The two limits catch different faults. The mean notices a pale change spread over a
        // large area, the share of far pixels a small but strong one. On a page of 100,000 pixels,
        // the differences must add up to less than 300,000 and fewer than 1,000 pixels may be far
        // off.
        EXPECT_LT(sum / pixels, 3.0) << name.toStdString();
        EXPECT_LT(far / pixels, 0.01) << name.toStdString();
    }
};

TEST_F(InvoiceGoldens, EachLayoutKeepsItsShape)
{
    const int64_t id = richSale();
    for (const QString &layout : kLayouts)
        expectGolden(books.pdf(id, layout), layout);
    // The same voucher is rendered again after the switch, so this picture differs from the
    // classic one by the registration alone. The line must stay below the loop, whose pictures
    // belong to a regular seller.
    books.setting("gst_registration_type", "composition");
    expectGolden(books.pdf(id, "classic"), "classic_composition");
}

} // namespace

// A cancelled invoice must never pass for a valid one: every page of every layout carries the mark and reason.
TEST_F(InvoicePdf, ACancelledBillSaysSoOnEveryPageOfEveryLayout)
{
    VouchersChanges v;
    v.status = QStringLiteral("cancelled");
    v.cancelReason = QStringLiteral("Wrong party");
    const int64_t id = books.voucher("sale", v);
    const int64_t item = books.item("Steel bolt");
    // Enough lines to fill more than one page in every layout, which the assertion on the page
    // count below confirms; otherwise later pages would go unchecked.
    for (int i = 0; i < 120; ++i)
        books.line(id, {.itemId = item, .rate = 100.0 + i});
    // A valid sale in the same books, rendered beside the cancelled one to show that the mark
    // follows the voucher's status and does not print on everything.
    const int64_t valid = taxedSale();
    for (const QString &layout : kLayouts) {
        SCOPED_TRACE(layout.toStdString());
        const PdfProbe pdf(books.pdf(id, layout));
        ASSERT_GE(pdf.pages(), 2);
        for (int page = 1; page <= pdf.pages(); ++page)
            EXPECT_TRUE(pdf.flatText(page).contains("CANCELLED — Wrong party")) << "page " << page;
        // The rows stay whole beside the mark.
        EXPECT_EQ(pdf.flatText().count("Steel bolt"), 120);
        EXPECT_FALSE(PdfProbe(books.pdf(valid, layout)).flatText().contains("CANCELLED"));
    }
}

// A line of a colour and size says which, once, in all four layouts (the size-wise one in its size column).
TEST_F(InvoicePdf, VariantLinesNameTheirColourAndSize)
{
    const int64_t id = books.voucher("sale");
    ItemsChanges i;
    // Equal to the item's name on purpose, so that the count of names below notices a description
    // printed as well.
    i.description = QStringLiteral("Kurta");
    const int64_t kurta = books.item("Kurta", i);
    books.line(id, {.itemId = kurta, .rate = 450, .variantId = books.variant(kurta, "Red", "M")});
    books.line(id, {.itemId = kurta, .rate = 450, .variantId = books.variant(kurta, "Blue", "L")});
    for (const QString &layout : {QStringLiteral("classic"), QStringLiteral("modern"), QStringLiteral("compact")}) {
        SCOPED_TRACE(layout.toStdString());
        const QString text = PdfProbe(books.pdf(id, layout)).flatText();
        EXPECT_TRUE(text.contains("Kurta — Red / M")) << text.toStdString();
        EXPECT_TRUE(text.contains("Kurta — Blue / L")) << text.toStdString();
        // The item's description, equal to its name, is not printed a second time.
        EXPECT_EQ(text.count("Kurta"), 2) << text.toStdString();
    }
    // Here the colour stands in brackets after the name and the size is left to its column. Two
    // colours make two rows, so the name appears twice, as in the other layouts.
    const QString sizeWise = PdfProbe(books.pdf(id, "size_matrix")).flatText();
    EXPECT_TRUE(sizeWise.contains("Kurta (Red)")) << sizeWise.toStdString();
    EXPECT_TRUE(sizeWise.contains("Kurta (Blue)")) << sizeWise.toStdString();
    EXPECT_EQ(sizeWise.count("Kurta"), 2) << sizeWise.toStdString();
}

} // namespace invoice_pdf_test
