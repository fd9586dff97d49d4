/*
 * Computes GST for invoice lines and their totals, and decides from state codes whether a supply
 * is intra-state or inter-state. computeInvoice taxes each line, takes a whole-invoice discount
 * off by scaling the lines, then sums them with totalInvoice. Figures are rounded to the paisa at
 * each stage, so the order of the steps is part of the result.
 */
#include "core/gst/gst_engine.h"

#include "core/format/money.h"

#include <cmath>

namespace {

bool _isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

double GstLineResult::taxAmount() const
{
    return r2(cgst + sgst + igst);
}

double GstInvoiceResult::taxAmount() const
{
    return r2(cgst + sgst + igst);
}

GstLineResult computeLine(const GstLineInput &input, SupplyType supplyType)
{
    GstLineResult line;
    line.rate = input.rate;
    line.gstRate = input.gstRate;
    // The line discount comes off before the one rounding: 3 at 33.335 less 10% is 90.0045, kept
    // as 90.00.
    line.taxableValue = r2((input.quantity * input.rate) * (1 - input.discountPercent / 100));
    if (supplyType == SupplyType::interState) {
        line.igst = r2(line.taxableValue * input.gstRate / 100);
    } else {
        // The half is rounded on its own, so CGST + SGST may differ by a paisa from the full-rate tax.
        line.cgst = r2(line.taxableValue * input.gstRate / 100 / 2);
        line.sgst = line.cgst;
    }
    return line;
}

GstInvoiceResult computeInvoice(const std::vector<GstLineInput> &inputs, SupplyType supplyType,
                                double totalDiscountValue, bool totalDiscountIsPercent)
{
    GstInvoiceResult bill;
    bill.lines.reserve(inputs.size());
    double gross = 0;
    for (const GstLineInput &input : inputs) {
        bill.lines.push_back(computeLine(input, supplyType));
        gross += bill.lines.back().taxableValue;
    }
    bill.gross = r2(gross);

    double discount = 0;
    // Without a positive gross the discount stays 0, so the division by gross below is not
    // reached.
    if (bill.gross > 0) {
        double base = totalDiscountIsPercent ? totalDiscountValue * bill.gross / 100 : totalDiscountValue;
        // Written so that a NaN falls to no discount instead of spreading through every figure.
        if (!(base > 0))
            base = 0;
        else if (base > bill.gross)
            base = bill.gross;
        discount = r2(base);
    }
    bill.invoiceDiscount = discount;

    // A gross of 300 with a 10% discount gives 30 and a factor of 0.9: lines of 100 and 200 become
    // 90 and 180, and a CGST of 9.00 becomes 8.10.
    const double factor = discount != 0 ? (bill.gross - discount) / bill.gross : 1.0;
    if (factor != 1.0) {
        for (GstLineResult &line : bill.lines)
            line = scaledLine(line, factor);
    }
    totalInvoice(bill);
    return bill;
}

GstLineResult scaledLine(const GstLineResult &line, double factor)
{
    // Tax is scaled with the taxable value, not recomputed, so CGST and SGST stay equal.
    GstLineResult scaled = line;
    scaled.taxableValue = r2(line.taxableValue * factor);
    scaled.cgst = r2(line.cgst * factor);
    scaled.sgst = r2(line.sgst * factor);
    scaled.igst = r2(line.igst * factor);
    return scaled;
}

// Rebuilds the totals from the lines as they stand and leaves gross and invoiceDiscount alone, so
// it must run after any scaling.
void totalInvoice(GstInvoiceResult &bill)
{
    double taxable = 0, cgst = 0, sgst = 0, igst = 0;
    for (const GstLineResult &line : bill.lines) {
        taxable += line.taxableValue;
        cgst += line.cgst;
        sgst += line.sgst;
        igst += line.igst;
    }
    bill.taxableValue = r2(taxable);
    bill.cgst = r2(cgst);
    bill.sgst = r2(sgst);
    bill.igst = r2(igst);

    const double exactTotal = r2(bill.taxableValue + bill.cgst + bill.sgst + bill.igst);
    // Whole rupees, halves away from zero; roundOff is the signed difference: 318.60 gives 319 and
    // 0.40, 318.40 gives 318 and -0.40.
    bill.grandTotal = std::round(exactTotal);
    bill.roundOff = r2(bill.grandTotal - exactTotal);
}

SupplyType supplyTypeFor(const std::optional<QString> &partyGstin, const std::optional<QString> &partyStateCode,
                         const std::optional<QString> &sellerGstin, const std::optional<QString> &sellerStateCode)
{
    const std::optional<QString> seller = resolveStateCode(sellerGstin, sellerStateCode);
    const std::optional<QString> party = resolveStateCode(partyGstin, partyStateCode);
    // An unknown state on either side counts as intra-state, which splits the tax into CGST and
    // SGST.
    if (!seller || !party)
        return SupplyType::intraState;
    return *seller == *party ? SupplyType::intraState : SupplyType::interState;
}

std::optional<QString> resolveStateCode(const std::optional<QString> &gstin, const std::optional<QString> &stateCode)
{
    // A state code that is not blank wins over the GSTIN; a blank one falls through to it.
    if (stateCode) {
        const QString code = stateCode->trimmed();
        if (!code.isEmpty())
            return code;
    }
    return stateCodeFromGstin(gstin);
}

std::optional<QString> stateCodeFromGstin(const std::optional<QString> &gstin)
{
    if (!gstin)
        return std::nullopt;
    const QString text = gstin->trimmed();
    // The size is tested first so that both index reads stay in range.
    if (text.size() < 2 || !_isAsciiDigit(text[0]) || !_isAsciiDigit(text[1]))
        return std::nullopt;
    return text.left(2);
}
