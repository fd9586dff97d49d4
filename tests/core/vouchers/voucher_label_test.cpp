/*
 * Tests two ways of naming a voucher: voucherLabel works from a type and a number alone, while
 * voucherTitle takes a whole voucher with the settings and prefers the voucher's own document
 * number. The two can word one type differently: payment_in is a Receipt in the first and a
 * Payment In in the second.
 */
#include "core/vouchers/voucher_label.h"

#include "core/vouchers/records.h"

#include <gtest/gtest.h>

TEST(VoucherLabel, NamesTheVoucherByTypeAndNumber)
{
    struct Case { std::optional<QString> type; std::optional<int64_t> number; const char *label; };
    // A missing type and a type without a label, such as quotation, both give Opening, and any
    // number is left out.
    const Case cases[] = {
        {"sale", 45, "Sale #45"},         {"purchase", 3, "Purchase #3"},
        {"sales_return", 2, "Sales Return #2"}, {"purchase_return", 2, "Purchase Return #2"},
        {"payment_in", 12, "Receipt #12"}, {"payment_out", 4, "Payment #4"},
        {"expense", 5, "Expense #5"},     {"income", 6, "Income #6"},
        {"production", 7, "Production #7"}, {std::nullopt, std::nullopt, "Opening"},
        {"quotation", 1, "Opening"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(voucherLabel(c.type, c.number), QString::fromLatin1(c.label));
}

TEST(VoucherTitle, TitlesEachTypeByItsPrintedNumber)
{
    const auto title = [](const char *type, int64_t number, std::optional<QString> docNo, SettingsMap settings = {}) {
        Voucher v;
        v.type = QString::fromLatin1(type);
        v.number = number;
        v.docNo = std::move(docNo);
        return voucherTitle(v, settings);
    };
    // A prefix of blanks counts as unset and gives INV-7, while " GST " is trimmed. A document
    // number is trimmed too and replaces both prefix and number.
    EXPECT_EQ(title("sale", 7, std::nullopt, {{"invoice_prefix", "   "}}), "INV-7");
    EXPECT_EQ(title("sale", 7, std::nullopt, {{"invoice_prefix", " GST "}}), "GST-7");
    EXPECT_EQ(title("sale", 7, QStringLiteral(" A/104 ")), "A/104");
    EXPECT_EQ(title("payment_in", 7, QStringLiteral("R/5")), "Payment In R/5");
    const std::pair<const char *, const char *> cases[] = {
        {"purchase", "Purchase PUR-3"},
        {"sales_return", "Sales Return SR-3"},
        {"purchase_return", "Purchase Return PR-3"},
        {"payment_in", "Payment In #3"},
        {"payment_out", "Payment Out #3"},
        {"expense", "Expense #3"},
        {"income", "Other Income #3"},
        {"production", "Production #3"},
        {"purchase_order", "Purchase Order PO-3"},
        {"grn", "GRN GRN-3"},
        {"quotation", "Quotation QUO-3"},
        {"sales_order", "Sales Order SO-3"},
        {"delivery_challan", "Delivery Challan DC-3"},
        {"barter", "barter #3"},
    };
    // The last case is an unknown type, whose raw text serves as its name.
    for (const auto &[type, expected] : cases)
        EXPECT_EQ(title(type, 3, std::nullopt), QString::fromLatin1(expected)) << type;
    EXPECT_EQ(title("purchase", 3, QStringLiteral("B-9")), "Purchase B-9");
}
