// What a return copied from its source invoice credits: the source's discount carried over, the lines still as
// copied credited what the source charged, and the check that no line credits more.
#include "services/vouchers/return_credit.h"

#include "core/format/format.h"
#include "core/format/money.h"

#include <algorithm>
#include <cmath>

namespace {

// The lines' values before an invoice discount, as the engine takes them (no tax: it plays no part in them).
std::vector<GstLineInput> _values(const std::vector<FormLine> &lines)
{
    std::vector<GstLineInput> values;
    values.reserve(lines.size());
    for (const FormLine &l : lines)
        values.push_back({l.qty, l.rate, 0.0, l.discountPct});
    return values;
}

// The quantity of a return's line in its source line's unit, held to 0 … what the source sold or bought.
double _inSourceUnits(const FormLine &line, const SourceCharge &charge)
{
    // With a source unit of factor 12 and a return line of 6 in a unit of factor 1, this gives 6 ×
    // 1 / 12 = 0.5 source units. A source factor of 0 or less cannot be divided by, so the
    // quantity is then taken as it stands.
    double q = line.qty;
    if (line.unitCode != charge.unitCode && charge.unitFactor > 0)
        q = line.qty * line.unitFactor() / charge.unitFactor;
    // The upper bound keeps the limit from growing with the return: 3 returned against 2 sold is
    // still measured against the charge for 2.
    return std::min(std::max(q, 0.0), std::max(charge.qty, 0.0));
}

// Whether a saved line's figures keep within what its source charged for it.
bool _keepsWithin(const VoucherLine &saved, const SourceCharge &charge, double factor, double qty)
{
    // The saved line has no supply type of its own here, so it is read from the tax: a non-zero
    // IGST means inter-state.
    const SupplyType supply = saved.igst != 0 ? SupplyType::interState : SupplyType::intraState;
    const GstLineResult cap = chargedFor(charge, factor, qty, charge.gstRate, supply);
    // Half a paisa of slack absorbs floating-point noise, while a whole paisa too much (100.01
    // against 100.00) still fails.
    return saved.taxableValue - cap.taxableValue <= 0.005 &&
           r2(saved.cgst + saved.sgst + saved.igst) - cap.taxAmount() <= 0.005;
}

} // namespace

SourceCharge sourceChargeOf(const invoiceform::SavedInvoiceLine &line)
{
    // Unit code and factor come through the same conversion that builds a form line from a saved
    // one, so followsSource can compare unit codes directly.
    const FormLine asCopied = FormLine::fromSaved(line);
    const VoucherLine &l = line.line;
    SourceCharge charge;
    charge.qty = l.qty;
    charge.rate = l.rate;
    charge.discountPct = l.discountPct;
    charge.unitCode = asCopied.unitCode;
    charge.unitFactor = asCopied.unitFactor();
    charge.gstRate = l.gstRate;
    charge.charged = {l.rate, l.taxableValue, l.gstRate, l.cgst, l.sgst, l.igst};
    return charge;
}

SourceDiscount sourceDiscountOf(const Voucher &source, const std::vector<invoiceform::SavedInvoiceLine> &lines)
{
    SourceDiscount discount;
    discount.isPercent = source.discountType == QLatin1String("percent");
    discount.value = source.discountValue;
    discount.applied = source.discount;
    std::vector<GstLineInput> values;
    values.reserve(lines.size());
    for (const invoiceform::SavedInvoiceLine &s : lines)
        values.push_back({s.line.qty, s.line.rate, 0.0, s.line.discountPct});
    // The gross covers all the source's lines, not just the returned ones, because an amount
    // discount is shared out by value against it.
    discount.gross = grossOf(values);
    return discount;
}

// Worked out afresh from the line's present values, so a line changed and then set back follows
// its source again. Against a source of 5 at 100, a return of 3 at 100 follows; 6 at 100 or 3 at
// 99 does not. Another unit also ends it, even for an equal quantity.
bool followsSource(const FormLine &line)
{
    if (!line.charge)
        return false;
    const SourceCharge &c = *line.charge;
    return line.rate == c.rate && line.discountPct == c.discountPct && line.unitCode == c.unitCode && line.qty > 0 &&
           line.qty <= c.qty;
}

InvoiceDiscount VoucherForm::invoiceDiscount() const
{
    if (!followsSourceDiscount || !sourceDiscount)
        return {discountValue, discountIsPercent};
    // Recomputed from the current lines on every call, so an amount discount shrinks when a line
    // is removed; the form's own discountValue is ignored meanwhile.
    return {sourceDiscount->valueFor(grossOf(_values(lines))), sourceDiscount->isPercent};
}

// The form's lines, the inputs and the result are matched by index, so they must be in the same
// order, and inputs must reach as far as the shorter of the other two.
GstInvoiceResult withSourceCharges(const VoucherForm &form, const std::vector<GstLineInput> &inputs, SupplyType supply,
                                   GstInvoiceResult result)
{
    if (!form.followsSourceDiscount || !form.sourceDiscount)
        return result;
    const double factor = form.sourceDiscount->factor();
    bool charged = false;
    for (size_t i = 0; i < form.lines.size() && i < result.lines.size(); ++i) {
        const FormLine &line = form.lines[i];
        if (!followsSource(line))
            continue;
        // The engine spread the return's own discount by the return's value; a line as copied takes the source's
        // figures instead, which that spread can miss by a paisa.
        result.lines[i] = chargedFor(*line.charge, factor, line.qty, inputs[i].gstRate, supply);
        charged = true;
    }
    // The totals were summed from the engine's lines, so they are redone once a line has been
    // replaced.
    if (charged)
        totalInvoice(result);
    return result;
}

bool keepsSourceDiscount(const VoucherForm &form, double value, bool isPercent)
{
    const InvoiceDiscount now = form.invoiceDiscount();
    // Zero percent and a zero amount take off the same nothing, so the unit is not compared here.
    if (now.value == 0)
        return value == 0;
    // With an amount of 25.00 in force, 25.004 still counts as the same and 25.01 does not; a
    // percentage has to match almost exactly.
    return isPercent == now.isPercent && std::fabs(value - now.value) < (isPercent ? 1e-9 : 0.005);
}

void bindToSource(VoucherForm &form, const invoiceform::SavedInvoice &saved)
{
    if (!saved.returnSource)
        return;
    const invoiceform::ReturnSource &source = *saved.returnSource;
    const SourceDiscount discount = sourceDiscountOf(source.voucher, source.lines);
    // Each source line can be claimed by one return line only, so two return lines of the same
    // item cannot both be credited against a single charge.
    std::vector<bool> taken(source.lines.size(), false);
    for (FormLine &line : form.lines) {
        for (size_t i = 0; i < source.lines.size(); ++i) {
            const invoiceform::SavedInvoiceLine &s = source.lines[i];
            if (taken[i] || s.item.id != line.item.id || s.line.itemVariantId != line.itemVariantId)
                continue;
            // The charge is set on trial because followsSource reads it from the line; if the line
            // does not follow, it is cleared below and the next source line is tried.
            line.charge = sourceChargeOf(s);
            if (followsSource(line)) {
                taken[i] = true;
                break;
            }
            line.charge.reset();
        }
    }
    for (size_t i = 0; i < form.lines.size() && i < saved.lines.size(); ++i) {
        const FormLine &line = form.lines[i];
        if (line.charge && !_keepsWithin(saved.lines[i].line, *line.charge, discount.factor(), line.qty)) {
            // One line over its limit unties the whole return, not just that line. Leaving here
            // also skips setting the source's discount, without which overCreditProblem raises no
            // objection.
            for (FormLine &l : form.lines)
                l.charge.reset();
            return;
        }
    }
    // The limit in overCreditProblem is worked out at the charge's GST rate, so a tied line takes
    // that rate in place of whatever its item held.
    for (FormLine &line : form.lines)
        if (line.charge)
            line.item.gstRate = line.charge->gstRate;
    // It takes the source's discount when it was saved with the one the source's gives these lines.
    const double carried = discount.valueFor(grossOf(_values(form.lines)));
    // Set even when the return was saved with a different discount: the lines then keep their own
    // figures, but overCreditProblem still limits them by the source's.
    form.sourceDiscount = discount;
    form.followsSourceDiscount = carried == 0 ? form.discountValue == 0
                                              : form.discountIsPercent == discount.isPercent &&
                                                    form.discountValue == carried;
}

std::optional<QString> overCreditProblem(const VoucherForm &form, const SettingsMap &settings,
                                         const GstInvoiceResult &result)
{
    if (!form.sourceDiscount)
        return std::nullopt;
    const SupplyType supply = form.supplyType(settings);
    const double factor = form.sourceDiscount->factor();
    for (size_t i = 0; i < form.lines.size() && i < result.lines.size(); ++i) {
        const FormLine &line = form.lines[i];
        if (!line.charge)
            continue;
        const SourceCharge &c = *line.charge;
        // A line keeps its charge after its unit or quantity is edited, so the quantity has to be
        // converted and bounded before the limit is worked out.
        const double q = _inSourceUnits(line, c);
        const GstLineResult cap = chargedFor(c, factor, q, c.gstRate, supply);
        const GstLineResult &credit = result.lines[i];
        QString what;
        // Tax is looked at only when the taxable value is within its limit, so the message names a
        // single cause.
        if (credit.taxableValue - cap.taxableValue > 0.005)
            what = QStringLiteral(" comes to ") + inr(credit.taxableValue) + QStringLiteral(" before tax, more than the ") +
                   inr(cap.taxableValue);
        else if (credit.taxAmount() - cap.taxAmount() > 0.005)
            what = QStringLiteral(" carries ") + inr(credit.taxAmount()) + QStringLiteral(" of GST, more than the ") +
                   inr(cap.taxAmount());
        else
            continue;
        // The first offending line ends the check, numbered from 1. The quantity shown is the
        // bounded one in the source's unit, which may differ from what was typed.
        return QStringLiteral("Line %1: ").arg(i + 1) + clipForMessage(line.item.name) + what + QStringLiteral(" that ") +
               clipForMessage(form.sourceLabel.value_or(QStringLiteral("the source invoice"))) +
               QStringLiteral(" charged for ") + qty(q) + QLatin1Char(' ') + c.unitCode +
               QStringLiteral(" — lower its quantity or rate, or raise the invoice discount");
    }
    return std::nullopt;
}
