#include "core/accounting/account_fields.h"

#include <gtest/gtest.h>

namespace account_fields_test {

namespace {

TEST(AccountFields, SuggestedCodeSkipsPastEveryNumberAtOrAboveTheRunningValue)
{
    struct Case
    {
        AccountType type;
        std::vector<QString> codes;
        int64_t expected;
    };
    const std::vector<Case> cases{
        {AccountType::asset, {}, 1000},
        {AccountType::liability, {}, 2000},
        {AccountType::equity, {}, 3000},
        {AccountType::income, {}, 4000},
        {AccountType::expense, {}, 5000},
        {AccountType::asset, {"1000", "1010", "1100"}, 1110},
        // Below the base, or not a whole number: ignored.
        {AccountType::asset, {"0999", "1000-x", "ABC", "1200"}, 1210},
        // Text order: "150" comes after "1400" and is below the running value by then.
        {AccountType::asset, {"1400", "150"}, 1410},
        {AccountType::expense, {"5000", "5900", "9999"}, 10009},
        {AccountType::income, {" 4000"}, 4010},
    };
    for (const Case &c : cases)
        EXPECT_EQ(suggestAccountCode(c.type, c.codes), c.expected) << accountTypeName(c.type).toStdString();
}

} // namespace

} // namespace account_fields_test
