#include "core/vouchers/voucher_label.h"

#include <gtest/gtest.h>

TEST(VoucherLabel, NamesTheVoucherByTypeAndNumber)
{
    struct Case { std::optional<QString> type; std::optional<int64_t> number; const char *label; };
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
