#include "core/vouchers/source_charge.h"

#include "core/format/money.h"

namespace {

// Whether the stored taxes are of the kind `supply` charges: IGST between states, CGST and SGST within one;
// a line that carried no tax fits either.
bool _taxedAs(const GstLineResult &line, SupplyType supply)
{
    if (line.igst != 0)
        return supply == SupplyType::interState;
    if (line.cgst != 0 || line.sgst != 0)
        return supply == SupplyType::intraState;
    return true;
}

} // namespace

double SourceDiscount::factor() const
{
    // The engine's own expression on the same figures, so that the factor is the very number the source's lines
    // were multiplied by.
    return applied != 0 && gross > 0 ? (gross - applied) / gross : 1.0;
}

double SourceDiscount::valueFor(double returnGross) const
{
    if (isPercent)
        return value;
    if (applied == 0 || !(gross > 0))
        return 0;
    if (returnGross == gross)
        return applied;
    return r2(applied * returnGross / gross);
}

GstLineResult chargedFor(const SourceCharge &charge, double factor, double qty, double gstRate, SupplyType supply)
{
    if (qty == charge.qty && gstRate == charge.gstRate && _taxedAs(charge.charged, supply)) {
        GstLineResult stored = charge.charged;
        stored.rate = charge.rate;
        stored.gstRate = charge.gstRate;
        return stored;
    }
    const GstLineResult line = computeLine({qty, charge.rate, gstRate, charge.discountPct}, supply);
    return factor != 1.0 ? scaledLine(line, factor) : line;
}

double grossOf(const std::vector<GstLineInput> &inputs)
{
    double gross = 0;
    for (const GstLineInput &input : inputs)
        gross += computeLine(input, SupplyType::intraState).taxableValue;
    return r2(gross);
}
