#pragma once

#include <QString>

#include <optional>

// The one grammar of numbers typed into fields: amounts of money and quantities. Digits may be grouped the
// Indian way (1,50,000) or the Western way (150,000), or not at all; a sign, a rupee sign ("₹" or "Rs.")
// and spaces around them are allowed; an exponent, letters or badly placed commas are refused with the
// message to show under the field. The readers of bank and GST files keep their own, more tolerant rules:
// they read what other programs wrote, not what a person typed.
namespace typedtext {

struct Reading
{
    double value = 0;  // 0 when the field is blank or refused
    bool blank = false; // nothing but spaces was typed
    QString message{}; // empty when the text reads; else what to show under the field
    bool ok() const { return message.isEmpty(); }
    // The number typed; none when the field is blank or refused.
    std::optional<double> number() const { return ok() && !blank ? std::optional<double>(value) : std::nullopt; }
};

// A typed amount of money, rounded to the paisa on its decimal digits, halves away from zero ("0.125" gives
// 0.13, "1.005" gives 1.01). "-0" reads as 0.
Reading parseAmount(const QString &text);
// A typed quantity: the same grammar without the rupee sign, kept to every decimal typed.
Reading parseQuantity(const QString &text);
// A typed unit price or rate: the amount grammar kept to every decimal typed, since a price per unit may
// carry fractions of a paisa that only the line's total rounds away.
Reading parsePrice(const QString &text);

// An amount put back into a field: Indian grouping and two decimals ("1,50,000.50"); empty for 0 when
// `blankForZero`.
QString amountFieldText(double amount, bool blankForZero = false);
// A unit price put back into a field: as amountFieldText, with the further decimals a price may carry
// ("1,250.00", "10.125").
QString priceFieldText(double price);
// A quantity put back into a field: grouped in threes, at most three decimals, trailing zeros dropped
// ("1,250", "2.5"); empty for 0 when `blankForZero`.
QString quantityFieldText(double quantity, bool blankForZero = false);

inline constexpr const char *kAmountMessage = "Type an amount such as 1,500 or 1,50,000.50";
inline constexpr const char *kQuantityMessage = "Type a quantity such as 2, 2.5 or 1,500";

} // namespace typedtext
