/*
 * Checks the decisions behind a printed invoice: which template and title apply, how bill lines
 * are gathered into rows with one quantity per size, and when the page turns to landscape. The row
 * tests feed buildVariantRows with lines from one helper and compare the size columns and rows it
 * returns.
 */
#include "core/invoice/invoice_document.h"

#include <gtest/gtest.h>

namespace invoice_document_test {

namespace {

// The GST rate and unit are fixed and the rate defaults to 100, so lines differ only in what a
// test passes. The amount is not worked out from quantity and rate; a test must give figures that
// suit it.
InvoiceDocLine _line(std::optional<int64_t> itemId, const char *name, double qty, double amount,
                     std::optional<QString> size = {}, std::optional<QString> colour = {}, double rate = 100)
{
    InvoiceDocLine l;
    l.itemId = itemId;
    l.name = QString::fromUtf8(name);
    l.quantity = qty;
    l.amount = amount;
    l.rate = rate;
    l.gstRate = 5;
    l.unit = QStringLiteral("PCS");
    l.size = std::move(size);
    l.colour = std::move(colour);
    return l;
}

TEST(InvoiceTemplateTest, IdsTrimmedExactOrClassic)
{
    // Ids are trimmed but case-sensitive, so "  modern " matches and "Modern" does not.
    // "sizeMatrix" is the enumerator's spelling, not the id, and like any unknown or missing id it
    // falls back to classic.
    const std::pair<std::optional<QString>, InvoiceTemplate::Value> cases[] = {
        {QStringLiteral("  modern "), InvoiceTemplate::modern},   {QStringLiteral("Modern"), InvoiceTemplate::classic},
        {QStringLiteral("sizeMatrix"), InvoiceTemplate::classic}, {QStringLiteral("size_matrix"), InvoiceTemplate::sizeMatrix},
        {QStringLiteral("compact"), InvoiceTemplate::compact},    {std::nullopt, InvoiceTemplate::classic},
        {QStringLiteral(""), InvoiceTemplate::classic},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(InvoiceTemplate::fromId(id), expected) << id.value_or("<none>").toStdString();
    EXPECT_EQ(InvoiceTemplate(InvoiceTemplate::sizeMatrix).label(), "Size-wise (Apparel)");
    EXPECT_EQ(InvoicePageOrientation(InvoicePageOrientation::automatic).id(), "auto");
}

TEST(InvoiceTitleTest, ByTypeAndRegistration)
{
    // For a sale the registration type picks the title, whereas a return or purchase keeps its own
    // name even under composition.
    EXPECT_EQ(invoiceTitle("sale", GstRegistrationType::regular), "TAX INVOICE");
    EXPECT_EQ(invoiceTitle("sale", GstRegistrationType::composition), "BILL OF SUPPLY");
    EXPECT_EQ(invoiceTitle("sale", GstRegistrationType::unregistered), "BILL");
    EXPECT_EQ(invoiceTitle("sales_return", GstRegistrationType::composition), "SALES RETURN");
    EXPECT_EQ(invoiceTitle("purchase_return", GstRegistrationType::regular), "PURCHASE RETURN");
    EXPECT_EQ(invoiceTitle("purchase", GstRegistrationType::composition), "PURCHASE BILL");
}

TEST(VariantRowsTest, SizesOfOneItemShareARow)
{
    const auto [sizes, rows] =
        buildVariantRows({_line(7, "Shirt", 2, 200, "S"), _line(7, "Shirt", 3, 300, "M")}, {});
    EXPECT_EQ(sizes, QStringList({"S", "M"}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].quantitiesBySize.value("S"), 2);
    EXPECT_EQ(rows[0].quantitiesBySize.value("M"), 3);
    EXPECT_EQ(rows[0].totalQuantity, 5);
    EXPECT_EQ(rows[0].amount, 500);
}

TEST(VariantRowsTest, ColoursRatesAndNamesSplitRows)
{
    // Five lines give four rows. Red and blue part, the rate of 120 parts from 100, and the two
    // "Loose" lines without an item id join by name, 1 + 2 = 3. Having no size, they count only in
    // the row's total.
    const auto [sizes, rows] = buildVariantRows(
        {_line(7, "Shirt", 1, 100, "S", "red"), _line(7, "Shirt", 1, 100, "S", "blue"),
         _line(7, "Shirt", 1, 120, "S", "red", 120), _line(std::nullopt, "Loose", 1, 10), _line(std::nullopt, "Loose", 2, 20)},
        {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "Shirt (red)");
    EXPECT_EQ(rows[1].label, "Shirt (blue)");
    EXPECT_EQ(rows[2].rate, 120);
    EXPECT_EQ(rows[3].totalQuantity, 3);
    EXPECT_TRUE(rows[3].quantitiesBySize.isEmpty());
}

TEST(VariantRowsTest, SizeOrder)
{
    const std::vector<InvoiceDocLine> lines{_line(1, "Romper", 1, 1, "NB"), _line(1, "Romper", 1, 1, "XL"),
                                            _line(1, "Romper", 1, 1, "0-3"), _line(1, "Romper", 1, 1, "Free")};
    // NB sold first but ordered after 0-3; sizes without an order follow in the bill's order.
    const auto [sizes, rows] = buildVariantRows(lines, {{"0-3", 1}, {"NB", 2}});
    EXPECT_EQ(sizes, QStringList({"0-3", "NB", "XL", "Free"}));
    // Item 1 has four sized lines but is listed once, and an item sold without sizes is not listed
    // at all.
    EXPECT_EQ(itemIdsNeedingSizeOrder(lines), std::vector<int64_t>{1});
    EXPECT_TRUE(itemIdsNeedingSizeOrder({_line(1, "Plain", 1, 1)}).empty());
}

TEST(VariantRowsTest, Orientation)
{
    // Automatic turns the page at six sizes and keeps it upright at five. An explicit choice
    // overrides the count, even with no sizes.
    EXPECT_TRUE(sizeMatrixLandscape(6, InvoicePageOrientation::automatic));
    EXPECT_FALSE(sizeMatrixLandscape(5, InvoicePageOrientation::automatic));
    EXPECT_FALSE(sizeMatrixLandscape(6, InvoicePageOrientation::portrait));
    EXPECT_TRUE(sizeMatrixLandscape(0, InvoicePageOrientation::landscape));
}

} // namespace

} // namespace invoice_document_test
