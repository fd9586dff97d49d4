#pragma once

#include "core/gst/gst_engine.h"

#include <QString>

// What a sale or purchase charged for the goods a return sends back. A return copied from its source credits a
// line what the source charged for it, shared by the quantity returned, and never more; its invoice discount is
// the source's, carried over in proportion.

// One line of the source as a return's line copied from it keeps it: the terms it was sold or bought on and
// its figures after the invoice discount, as the source stored them.
struct SourceCharge
{
    double qty = 0;
    double rate = 0;
    double discountPct = 0;
    QString unitCode{};
    double unitFactor = 1; // from the line's unit to the item's own
    double gstRate = 0;
    GstLineResult charged{}; // taxable value, CGST, SGST and IGST as stored
};

// The source's invoice discount: its kind and value as entered, the amount it took off and the value of the
// source's lines before it.
struct SourceDiscount
{
    bool isPercent = false;
    double value = 0;
    double applied = 0;
    double gross = 0;

    // What the source kept of each rupee of its lines' value: (gross − discount) ÷ gross, as its bill worked it
    // out; 1 without a discount.
    double factor() const;
    // The discount a return whose lines are worth `returnGross` before it takes over: the same percentage, or
    // the amount's share by value (the whole amount when the return is worth what the source was).
    double valueFor(double returnGross) const;
};

// What the source charged for `qty` of the line (in the line's unit) taxed at `gstRate` on a `supply`: the stored
// figures for the whole quantity taxed as the source taxed it; otherwise the line's value and tax for that
// quantity, each taken down by the source's factor as its own bill took them down.
GstLineResult chargedFor(const SourceCharge &charge, double factor, double qty, double gstRate, SupplyType supply);

// The value of lines before an invoice discount, as the engine adds it up: each line after its own discount,
// rounded to paise, summed in order.
double grossOf(const std::vector<GstLineInput> &inputs);
