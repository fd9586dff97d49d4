#include "core/format/printed_numbers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace printed_numbers_test {

namespace {

// The money format as the locale writes it: rounded to the paisa half away from zero, Indian grouping, "-"
// before a negative amount and never before zero.
QString _localeAmount(double v)
{
    const double rounded = std::round(v * 100.0) / 100.0;
    const QString digits = QLocale(QLocale::English, QLocale::India).toString(std::fabs(rounded), 'f', 2);
    return rounded < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace

TEST(PrintedNumbers, MoneyInEveryForm)
{
    const struct
    {
        double amount;
        const char *text;
        const char *rupees;
        const char *inr;
    } cases[] = {
        {1234567.5, "12,34,567.50", "Rs. 12,34,567.50", "₹12,34,567.50"},
        {90206, "90,206.00", "Rs. 90,206.00", "₹90,206.00"},
        {1062, "1,062.00", "Rs. 1,062.00", "₹1,062.00"},
        {999.5, "999.50", "Rs. 999.50", "₹999.50"},
        {-0.4, "-0.40", "Rs. -0.40", "-₹0.40"},
        {-0.001, "0.00", "Rs. 0.00", "₹0.00"},
        {-0.0, "0.00", "Rs. 0.00", "₹0.00"},
        {0.005, "0.01", "Rs. 0.01", "₹0.01"},
        {99.999, "100.00", "Rs. 100.00", "₹100.00"},
        {1.0e10, "10,00,00,00,000.00", "Rs. 10,00,00,00,000.00", "₹10,00,00,00,000.00"},
        {-2.0e14, "-20,00,00,00,00,00,000.00", "Rs. -20,00,00,00,00,00,000.00", "-₹20,00,00,00,00,00,000.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(amountText(c.amount), QString::fromUtf8(c.text)) << c.amount;
        EXPECT_EQ(rupeesText(c.amount), QString::fromUtf8(c.rupees)) << c.amount;
        EXPECT_EQ(inr(c.amount), QString::fromUtf8(c.inr)) << c.amount;
    }
}

// Amounts are written from whole paise, off the locale: the same text as the locale's, halves, negative zero
// and the largest amounts included.
TEST(PrintedNumbers, AmountsFromPaiseMatchTheLocale)
{
    const double amounts[] = {0,           -0.0,        0.004,         -0.004,  0.005,  -0.005,    1.005,    2.675,
                              9.995,       99.999,      100,           999.5,   1000,   12345.675, 123456.5, -123456.5,
                              1234567.891, 99999999.99, 1.0e12 + 0.25, 9.99e12, 1.5e13, -2.0e14,   0.1 + 0.2};
    for (const double v : amounts)
        EXPECT_EQ(amountText(v), _localeAmount(v)) << v;
    uint64_t seed = 7;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double v = (double(seed >> 11) / double(1ULL << 53) - 0.3) * std::pow(10.0, double(i % 12));
        ASSERT_EQ(amountText(v), _localeAmount(v)) << v;
    }
}

// A quantity keeps a third decimal wherever it has one, so the printed quantity times the printed rate gives
// the printed amount; two decimals and whole numbers print as before.
TEST(PrintedNumbers, QuantitiesInEveryForm)
{
    const struct
    {
        double quantity;
        const char *table;   // an invoice's item table
        const char *compact; // the size-wise cells and totals
        const char *ticket;
        const char *screen; // screens and messages
    } cases[] = {
        {0.125, "0.125", "0.125", "0.125", "0.125"},
        {1.005, "1.005", "1.005", "1.005", "1.005"},
        {2.5, "2.50", "2.50", "2.50", "2.5"},
        {0.25, "0.25", "0.25", "0.25", "0.25"},
        {3, "3.00", "3", "3", "3"},
        {1500, "1,500.00", "1500", "1500", "1,500"},
        {1234.5, "1,234.50", "1,234.50", "1234.50", "1,234.5"},
        {123456.125, "1,23,456.125", "1,23,456.125", "123456.125", "123,456.125"},
        {2.0049, "2.005", "2.005", "2.005", "2.005"},
        {2.4999, "2.50", "2.50", "2.50", "2.5"},
        {0.0004, "0.00", "0.00", "0.00", "0"},
        {-1.5, "-1.50", "-1.50", "-1.50", "-1.5"},
        {-0.0004, "0.00", "0.00", "0.00", "0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quantityText(c.quantity), c.table) << c.quantity;
        EXPECT_EQ(compactQuantityText(c.quantity), c.compact) << c.quantity;
        EXPECT_EQ(ticketQuantityText(c.quantity), c.ticket) << c.quantity;
        EXPECT_EQ(qty(c.quantity), c.screen) << c.quantity;
    }
}

TEST(PrintedNumbers, GstRates)
{
    const struct
    {
        double rate;
        const char *exact;
        const char *whole;
    } cases[] = {
        {18, "18", "18"}, {0.25, "0.25", "0"}, {1.5, "1.5", "2"}, {2.5, "2.5", "3"}, {0, "0", "0"}, {12.0, "12", "12"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(gstRateText(c.rate), c.exact) << c.rate;
        EXPECT_EQ(wholeGstRateText(c.rate), c.whole) << c.rate;
        EXPECT_EQ(gstPercentText(c.rate), QString::fromLatin1(c.exact) + "%") << c.rate;
    }
}

TEST(PrintedNumbers, PercentsAsEntered)
{
    const struct
    {
        double percent;
        const char *text;
    } cases[] = {{12.25, "12.25%"}, {10, "10%"}, {33.333, "33.333%"}, {0.5, "0.5%"}, {0, "0%"}, {-0.0001, "0%"}};
    for (const auto &c : cases)
        EXPECT_EQ(percentText(c.percent), c.text) << c.percent;
}

} // namespace printed_numbers_test
