#include "core/accounting/account_fields.h"

#include <gtest/gtest.h>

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

TEST(AccountFields, OpeningAmountReadsPlainAndGroupedNumbersAndRefusesTheRest)
{
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {"", 0.0},
        {"   ", 0.0},
        {"1500", 1500.0},
        {"-250", -250.0},
        {"+12.5", 12.5},
        {" 1,500 ", 1500.0},
        {"1,50,000", 150000.0},
        {"150,000", 150000.0},
        {"12,34,567.89", 1234567.89},
        {"1,234,567.89", 1234567.89},
        {"-1,500.50", -1500.5},
        {".75", 0.75},
        {"10.", 10.0},
        {"abc", std::nullopt},
        {"15,00", std::nullopt},
        {"1,5", std::nullopt},
        {",500", std::nullopt},
        {"1,500,", std::nullopt},
        {"1 500", std::nullopt},
        {"₹500", std::nullopt},
        {"1e5", std::nullopt},
        {"--5", std::nullopt},
        {"nan", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(readOpeningAmount(text), expected) << text.toStdString();
}

TEST(AccountFields, OpeningAmountTextAsTheFormShowsIt)
{
    EXPECT_EQ(openingAmountText(0), QString());
    EXPECT_EQ(openingAmountText(1500), QString("1500.0"));
    EXPECT_EQ(openingAmountText(-250), QString("-250.0"));
    EXPECT_EQ(openingAmountText(1500.25), QString("1500.25"));
    EXPECT_EQ(openingAmountText(0.1), QString("0.1"));
}

} // namespace
