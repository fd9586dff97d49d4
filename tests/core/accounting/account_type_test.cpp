/*
 * Pins how an account type is stored as text and read back. The listed lower-case names give their
 * own type, the other texts in the table fall back to expense, and a second test builds seed
 * accounts at compile time.
 */
#include "core/accounting/account_type.h"

#include <gtest/gtest.h>

namespace account_type_test {

TEST(AccountType, StoredNamesReadBackAndAnythingElseIsAnExpense)
{
    struct Case
    {
        QString stored;
        AccountType type;
    };
    // The match is exact: a capital, a leading space or a plural reads as expense instead of
    // failing.
    const std::vector<Case> cases = {
        {"asset", AccountType::asset},     {"liability", AccountType::liability},
        {"equity", AccountType::equity},   {"income", AccountType::income},
        {"expense", AccountType::expense}, {"Asset", AccountType::expense},
        {" asset", AccountType::expense},  {"", AccountType::expense},
        {"assets", AccountType::expense},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountTypeFrom(c.stored), c.type) << c.stored.toStdString();

    // The round trip proves little for expense, because unknown text reads as expense too.
    for (AccountType type :
         {AccountType::asset, AccountType::liability, AccountType::equity, AccountType::income, AccountType::expense})
        EXPECT_EQ(accountTypeFrom(accountTypeName(type)), type);
    EXPECT_EQ(accountTypeName(AccountType::liability), "liability");
    EXPECT_EQ(accountTypeLabel(AccountType::liability), "Liability");
}

TEST(AccountType, SeedAccountIsAConstantRecord)
{
    // Being constexpr, a member that needed run-time construction would stop the build.
    static constexpr SeedAccount kLabour{"5200", "Direct Labour (Manufacturing)", AccountType::expense,
                                         "Direct Expenses", "direct_labour"};
    static constexpr SeedAccount kDrawings{"3010", "Drawings", AccountType::equity, "Capital", std::nullopt};
    EXPECT_STREQ(*kLabour.systemKey, "direct_labour");
    EXPECT_FALSE(kDrawings.systemKey.has_value());
}

} // namespace account_type_test
