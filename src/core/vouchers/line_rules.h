#pragma once

#include <QString>

#include <optional>

// What a goods line of a voucher must hold before the books take it, in the forms' own sentences. The invoice
// form checks them as the user saves and the voucher store again before it writes, so that a line which did not
// come through the form (or a value no field can type, such as NaN) is refused with the same words.

// The quantity, price and discount of one line: each a finite number; a quantity that is not negative and does
// not round to 0 at three decimals (what a quantity is shown and printed to); a price from 0 to the largest
// amount; a discount from 0 to 100 percent; a quantity times price within the largest amount. The sentence
// names the field ("Quantity must be more than 0"); callers put the line in front ("Line 2: ").
std::optional<QString> lineValueProblem(double qty, double rate, double discountPct);

// The discount of a whole bill as an amount or a percentage: a finite number within the largest amount.
std::optional<QString> invoiceDiscountProblem(double value);

// Every line of an item sold by size and colour names one of that item's own variants, and a line of any other
// item names none, so that the item's stock and its size-and-colour grid always add up to the same figure.
// "Choose a size and colour for T-shirt": a line of such an item without one.
QString chooseVariantText(const QString &itemName);
// "That size and colour is not one of T-shirt's": a variant of another item, one that is gone, or a variant on
// a line of an item not sold by size and colour.
QString foreignVariantText(const QString &itemName);
