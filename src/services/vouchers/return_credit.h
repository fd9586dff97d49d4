#pragma once

#include "services/vouchers/voucher_form_model.h"

#include <QString>

#include <optional>
#include <vector>

// What a return copied from its source invoice credits. The source's invoice discount comes with the copied lines
// (its percentage, or its amount's share by the lines' value), and a line still as copied is credited exactly what
// the source charged for the quantity returned, so a return of every line equals the source to the paisa. No line
// of a return may credit more than its source charged for it.

// One stored line of the source as a copied line keeps it.
SourceCharge sourceChargeOf(const invoiceform::SavedInvoiceLine &line);
// The source's invoice discount, with the value of all its lines before it.
SourceDiscount sourceDiscountOf(const Voucher &source, const std::vector<invoiceform::SavedInvoiceLine> &lines);

// Whether a line is its source's line as copied: the same rate, discount and unit, and a quantity above 0 and
// no more than the source's.
bool followsSource(const FormLine &line);

// `result` (the engine's for `inputs`) with every line that follows its source credited what the source charged
// for its quantity, and totalled again, while the return takes its source's discount; unchanged otherwise.
GstInvoiceResult withSourceCharges(const VoucherForm &form, const std::vector<GstLineInput> &inputs, SupplyType supply,
                                   GstInvoiceResult result);

// Whether the discount dialog's answer is the source's discount as the return takes it now, so that the return
// goes on taking it.
bool keepsSourceDiscount(const VoucherForm &form, double value, bool isPercent);

// A saved return reopened for an edit: the lines still as copied from its source are tied to the source's lines
// again, and the return takes the source's discount when it was saved with it. A return saved before its credit
// was measured against the source, which credits a line more than the source charged, is left as it was saved.
void bindToSource(VoucherForm &form, const invoiceform::SavedInvoice &saved);

// The sentence that stops the save of a return whose line would credit more than its source charged for it
// ("Line 2: Tea comes to ₹1,000.00 before tax, more than the ₹966.19 that INV-7 charged for 1 PCS — …"); none
// when every line keeps within.
std::optional<QString> overCreditProblem(const VoucherForm &form, const SettingsMap &settings,
                                         const GstInvoiceResult &result);
