/*
 * Checks the size_matrix invoice layout, which gathers the lines of one item into one row with a
 * column for each size. The tests store items, variants and lines in InvoiceBooks, print the sale,
 * and match header and row phrases in the flattened page text or compare the page's sides. The
 * order of the size columns is read from the bill itself, without printing.
 */
#include "services/invoice/invoice_books.h"
#include "services/invoice/pdf_probe.h"

#include <gtest/gtest.h>

namespace size_matrix_pdf_test {

using testsupport::InvoiceBooks;
using testsupport::PdfProbe;

namespace {

class SizeMatrixPdf : public testing::Test
{
protected:
    InvoiceBooks books;

    // A sale of one shirt in the given sizes, each line at the given quantity.
    int64_t shirtSale(const QStringList &sizes, double qty = 1, std::optional<double> mrp = {})
    {
        // Each call adds another item called Shirt, so two sales in one test share no variants. An
        // empty size list gives a sale without lines.
        ItemsChanges i;
        i.mrp = mrp;
        const int64_t shirt = books.item("Shirt", i);
        const int64_t id = books.voucher("sale");
        for (const QString &size : sizes)
            books.line(id, {.itemId = shirt, .qty = qty, .taxable = 100 * qty, .cgst = 0, .sgst = 0,
                            .variantId = books.variant(shirt, std::nullopt, size)});
        return id;
    }
};

TEST_F(SizeMatrixPdf, SizesOfOneItemPrintInOneRow)
{
    const int64_t shirt = books.item("Shirt");
    const int64_t id = books.voucher("sale");
    books.line(id, {.itemId = shirt, .qty = 2, .taxable = 200, .cgst = 18, .sgst = 18,
                    .variantId = books.variant(shirt, std::nullopt, "S")});
    books.line(id, {.itemId = shirt, .qty = 3, .taxable = 300, .cgst = 27, .sgst = 27,
                    .variantId = books.variant(shirt, std::nullopt, "M")});
    const QString text = PdfProbe(books.pdf(id, "size_matrix")).flatText();
    EXPECT_TRUE(text.contains("# Particulars HSN MRP S M Qty Rate Amount")) << text.toStdString();
    // The row adds up its two lines: 2 + 3 is 5 pieces, and 236 + 354, tax included, is 590. The
    // dash stands for the missing MRP.
    EXPECT_TRUE(text.contains("1 Shirt - 2 3 5 PCS 100.00 590.00")) << text.toStdString();
}

TEST_F(SizeMatrixPdf, SizeOrderTakesTheSmallestOrderAmongTheBillsItems)
{
    const int64_t romper = books.item("Romper");
    const int64_t vest = books.item("Vest");
    // NB has order 4 on one item and 1 on the other. The smaller counts, which puts it before 0-3
    // at 2; with 4 it would come after. XL has no order and goes last.
    books.itemSize(romper, "NB", 4);
    books.itemSize(vest, "NB", 1);
    books.itemSize(romper, "0-3", 2);
    const int64_t id = books.voucher("sale");
    books.line(id, {.itemId = romper, .variantId = books.variant(romper, std::nullopt, "NB")});
    books.line(id, {.itemId = romper, .variantId = books.variant(romper, std::nullopt, "XL")});
    books.line(id, {.itemId = vest, .variantId = books.variant(vest, std::nullopt, "0-3")});
    EXPECT_EQ(books.bill(id).sizes, QStringList({"NB", "0-3", "XL"}));
}

TEST_F(SizeMatrixPdf, OrientationFollowsTheSizeCountOrTheChoice)
{
    struct Case
    {
        int sizes;
        InvoicePageOrientation::Value orientation;
        bool landscape;
    };
    const QStringList six{"NB", "0-3", "3-6", "6-9", "9-12", "12-18"};
    // Left to itself the page turns at six sizes and stays upright at five. An explicit choice
    // wins over the count, even with no sizes at all.
    for (const Case &c : {Case{6, InvoicePageOrientation::automatic, true}, Case{5, InvoicePageOrientation::automatic, false},
                          Case{6, InvoicePageOrientation::portrait, false}, Case{0, InvoicePageOrientation::landscape, true}}) {
        SCOPED_TRACE(c.sizes);
        const PdfProbe pdf(books.pdf(shirtSale(six.mid(0, c.sizes)), "size_matrix", c.orientation));
        EXPECT_EQ(pdf.pageSize().width() > pdf.pageSize().height(), c.landscape);
    }
}

TEST_F(SizeMatrixPdf, CellsForFractionsZerosAndMissingMrp)
{
    const int64_t id = shirtSale({"M", "L"}, 1.5, 499.0);
    const QString text = PdfProbe(books.pdf(id, "size_matrix")).flatText();
    // Fractions print with two decimals, but their sum 1.5 + 1.5 prints as a plain 3.
    EXPECT_TRUE(text.contains("1 Shirt 499.00 1.50 1.50 3 PCS")) << text.toStdString();

    const int64_t zero = shirtSale({"M", "L"}, 0);
    const QString zeros = PdfProbe(books.pdf(zero, "size_matrix")).flatText();
    // Zero quantities leave their size cells blank, so only the total shows 0.
    EXPECT_TRUE(zeros.contains("1 Shirt - 0 PCS 100.00 0.00")) << zeros.toStdString();
}

TEST_F(SizeMatrixPdf, WithoutSizesTheTableHasSixColumns)
{
    const int64_t id = books.voucher("sale");
    const int64_t tea = books.item("Tea");
    books.line(id, {.itemId = tea, .qty = 2});
    books.line(id, {.itemId = tea, .qty = 3});
    const QString text = PdfProbe(books.pdf(id, "size_matrix")).flatText();
    EXPECT_TRUE(text.contains("# Particulars HSN Qty Rate Amount")) << text.toStdString();
    // The lines merge even without variants, 2 + 3 making 5. Their amounts are the defaults of
    // books.line, so 236.00 is not 5 times the rate.
    EXPECT_TRUE(text.contains("1 Tea 5 PCS 100.00 236.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("MRP"));
}

} // namespace

} // namespace size_matrix_pdf_test
