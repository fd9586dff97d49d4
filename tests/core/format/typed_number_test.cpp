// The one grammar of typed amounts and quantities, and numbers put back into fields.
#include "core/format/typed_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace typed_number_test {

namespace {

// One typed text with the reading it must give. The text is UTF-8, since rows hold the rupee sign
// and Devanagari digits, and the loop turns it into a QString.
struct TypedCase
{
    const char *text;
    std::optional<double> amount; // none: refused with the field message
};

} // namespace

TEST(TypedNumber, AmountGrammar)
{
    // Both groupings are read, "1,50,000.50" and "150,000", but the last group before the point
    // must have three digits, so "15,00" and "1,000,00" are refused. Halves round as typed, away
    // from zero: 1.005 is stored a little under its written value, and a bare round(1.005 * 100)
    // would give 100 and so 1.00, where 1.01 is expected.
    const TypedCase cases[] = {
        {"1,500", 1500.0},
        {"1,50,000.50", 150000.5},
        {"150,000", 150000.0},
        {"1,00,00,000", 10000000.0},
        {"1500", 1500.0},
        {"  1500  ", 1500.0},
        {"₹ 1,000", 1000.0},
        {"₹1,000.5", 1000.5},
        {"Rs. 2,000", 2000.0},
        {"-₹500.00", -500.0},
        {"₹ -500", -500.0},
        {"- 1,500", -1500.0},
        {"+12", 12.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1.005", 1.01},
        {"0.125", 0.13},
        {"-1.005", -1.01},
        {"0.994", 0.99},
        {"9.995", 10.0},
        {"12,34,567.891", 1234567.89},
        {"1.5e3", std::nullopt},
        {"1e3", std::nullopt},
        {"15,00", std::nullopt},
        {"1,5", std::nullopt},
        {"1,000,00", std::nullopt},
        {"1 500", std::nullopt},
        {"1,500,", std::nullopt},
        {",500", std::nullopt},
        {"1.2.3", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"₹", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"--5", std::nullopt},
        {"-₹-5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5e3", std::nullopt},
        {"१२", std::nullopt},
        {"12,5.0.1", std::nullopt},
    };
    for (const TypedCase &c : cases) {
        const typedtext::Reading r = typedtext::parseAmount(QString::fromUtf8(c.text));
        SCOPED_TRACE(c.text);
        // Blank is kept for empty or all-space text; a refused text such as "abc" is not blank.
        EXPECT_FALSE(r.blank);
        if (c.amount) {
            EXPECT_TRUE(r.ok()) << r.message.toStdString();
            EXPECT_EQ(r.value, *c.amount);
        } else {
            // A refused text also carries the value 0, so the message, not the value, tells it
            // from a typed zero.
            EXPECT_EQ(r.message, QString::fromUtf8(typedtext::kAmountMessage));
            EXPECT_EQ(r.value, 0.0);
        }
    }
}

TEST(TypedNumber, BlankAndNegativeZeroReadAsPlainZero)
{
    // 400 nines are past the largest double, about 1.8e308, though each character fits the
    // grammar.
    EXPECT_FALSE(typedtext::parseAmount(QString(400, QLatin1Char('9'))).ok()) << "overflows to infinity";
    // number() gives nothing for a blank as well as for a refused text; ok() tells them apart,
    // being true for a blank.
    EXPECT_EQ(typedtext::parseAmount(QStringLiteral(" ")).number(), std::nullopt);
    EXPECT_EQ(typedtext::parseAmount(QStringLiteral("x")).number(), std::nullopt);
    EXPECT_EQ(typedtext::parseAmount(QStringLiteral("0")).number(), 0.0);
    for (const char *text : {"", "   "}) {
        const typedtext::Reading r = typedtext::parseAmount(QString::fromUtf8(text));
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.blank);
        EXPECT_EQ(r.value, 0.0);
    }
    // -0.0 compares equal to 0.0, so only signbit shows a sign left behind. "-0.004" gets here by
    // rounding to paise.
    for (const char *text : {"-0", "-0.00", "-0.004", "₹ -0"}) {
        const typedtext::Reading r = typedtext::parseAmount(QString::fromUtf8(text));
        EXPECT_TRUE(r.ok()) << text;
        EXPECT_FALSE(std::signbit(r.value)) << text;
    }
}

TEST(TypedNumber, QuantitiesShareTheGrammarWithoutRupeesOrRounding)
{
    EXPECT_EQ(typedtext::parseQuantity(QStringLiteral("1,500")).value, 1500.0);
    // Quantities keep their decimals; parseAmount would bring this to 0.33.
    EXPECT_EQ(typedtext::parseQuantity(QStringLiteral("0.3333")).value, 0.3333);
    EXPECT_EQ(typedtext::parseQuantity(QStringLiteral("-2")).value, -2.0);
    // A price takes the rupee sign as an amount does, yet is not rounded to paise.
    EXPECT_EQ(typedtext::parsePrice(QStringLiteral("₹ 10.125")).value, 10.125);
    EXPECT_FALSE(typedtext::parsePrice(QStringLiteral("1e2")).ok());
    for (const char *text : {"₹5", "2e2", "1,5", "two"}) {
        const typedtext::Reading r = typedtext::parseQuantity(QString::fromUtf8(text));
        EXPECT_EQ(r.message, QString::fromUtf8(typedtext::kQuantityMessage)) << text;
    }
}

TEST(TypedNumber, FieldTextsReadBackToTheSameNumber)
{
    EXPECT_EQ(typedtext::amountFieldText(150000.5), "1,50,000.50");
    EXPECT_EQ(typedtext::amountFieldText(-1500), "-1,500.00");
    EXPECT_EQ(typedtext::amountFieldText(0), "0.00");
    // With true as the second argument, zero leaves the field empty instead of writing 0.00.
    EXPECT_EQ(typedtext::amountFieldText(0, true), "");
    EXPECT_EQ(typedtext::priceFieldText(1250), "1,250.00");
    EXPECT_EQ(typedtext::priceFieldText(123456.125), "1,23,456.125");
    EXPECT_EQ(typedtext::parsePrice(typedtext::priceFieldText(123456.125)).value, 123456.125);
    EXPECT_EQ(typedtext::quantityFieldText(1250), "1,250");
    EXPECT_EQ(typedtext::quantityFieldText(2.5), "2.5");
    EXPECT_EQ(typedtext::quantityFieldText(0, true), "");
    // These values have at most two decimals, because an amount is read back in whole paise and
    // 0.125 could not return unchanged.
    for (double x : {0.01, 1250.0, 99999.99, -1234567.89, 12345678901.23})
        EXPECT_EQ(typedtext::parseAmount(typedtext::amountFieldText(x)).value, x) << x;
    for (double x : {0.125, 1250.0, 1234567.5})
        EXPECT_EQ(typedtext::parseQuantity(typedtext::quantityFieldText(x)).value, x) << x;
}

} // namespace typed_number_test
