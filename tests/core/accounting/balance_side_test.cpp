#include "core/accounting/balance_side.h"

#include <gtest/gtest.h>

namespace balance_side_test {

// One rule decides the side of a balance, signed by the account's nature; each place words it its own way.
TEST(BalanceSide, TheSideByNatureAndSignInEachWording)
{
    struct Case
    {
        AccountType type;
        double balance;
        const char *ledger;
        const char *mark;
    };
    const Case cases[] = {
        {AccountType::asset, 123456.5, "Debit balance", "Dr"},
        {AccountType::asset, -200, "Credit balance", "Cr"},
        {AccountType::expense, -250, "Credit balance", "Cr"},
        {AccountType::income, 123456.5, "Credit balance", "Cr"},
        {AccountType::liability, -250, "Debit balance", "Dr"},
        {AccountType::equity, 0.001, "Credit balance", "Cr"},
        {AccountType::liability, 0, "Nil", ""},
        {AccountType::asset, -0.0, "Nil", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(accountTypeName(c.type).toStdString() + " " + std::to_string(c.balance));
        EXPECT_EQ(balanceSideText(c.type, c.balance, BalanceWording::ledger), c.ledger);
        EXPECT_EQ(balanceSideText(c.type, c.balance, BalanceWording::mark), c.mark);
    }
    // A party's ledger is signed as an asset's.
    EXPECT_EQ(balanceSideText(AccountType::asset, 1500, BalanceWording::party), "You will receive");
    EXPECT_EQ(balanceSideText(AccountType::asset, 0.001, BalanceWording::party), "You will receive");
    EXPECT_EQ(balanceSideText(AccountType::asset, -1500, BalanceWording::party), "You will pay");
    EXPECT_EQ(balanceSideText(AccountType::asset, 0, BalanceWording::party), "Nil");
}

} // namespace balance_side_test
