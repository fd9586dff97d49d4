#pragma once

#include <QString>

#include <optional>
#include <vector>

enum class SupplyType
{
    intraState,
    interState,
};

// One line of a bill as the engine takes it: quantity and price in the line's own unit, before GST.
struct GstLineInput
{
    double quantity = 0;
    double rate = 0;
    double gstRate = 0; // percent; 0 when no tax is charged
    double discountPercent = 0;
};

// One computed line. Every amount is already rounded to paise; CGST and SGST are always equal.
struct GstLineResult
{
    double rate = 0;
    double taxableValue = 0;
    double gstRate = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;

    double taxAmount() const;
};

// A computed bill: its lines after the invoice discount, the tax totals, and the grand total in whole rupees
// with the round-off that reaches it from the exact total.
struct GstInvoiceResult
{
    std::vector<GstLineResult> lines;
    double taxableValue = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double roundOff = 0;
    double grandTotal = 0;
    double gross = 0;
    double invoiceDiscount = 0;

    double taxAmount() const;
};

GstLineResult computeLine(const GstLineInput &input, SupplyType supplyType);

GstInvoiceResult computeInvoice(const std::vector<GstLineInput> &inputs, SupplyType supplyType,
                                double totalDiscountValue = 0, bool totalDiscountIsPercent = false);

// A line's taxable value and each of its taxes times `factor`, each rounded to paise: how an invoice discount
// takes its share from a line.
GstLineResult scaledLine(const GstLineResult &line, double factor);

// The bill's taxable value and taxes as the sums of its lines, its exact total, the grand total in whole rupees
// and the round-off; its lines, gross and invoice discount stay as they are.
void totalInvoice(GstInvoiceResult &bill);

SupplyType supplyTypeFor(const std::optional<QString> &partyGstin, const std::optional<QString> &partyStateCode,
                         const std::optional<QString> &sellerGstin, const std::optional<QString> &sellerStateCode);

std::optional<QString> resolveStateCode(const std::optional<QString> &gstin, const std::optional<QString> &stateCode);

std::optional<QString> stateCodeFromGstin(const std::optional<QString> &gstin);
