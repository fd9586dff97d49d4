#pragma once

#include "core/gst/gst_engine.h"

#include <QDate>

// The rules the GST returns, the registers and posting share for what is not read from a voucher's lines.

// The taxes of a voucher whose tax is held on the voucher alone (no lines: an imported return, an expense):
// across states the whole tax is IGST; within a state it is two equal halves, each rounded to paise (halves away
// from zero), as the engine rounds a line's halves. An odd-paise tax so gives halves a paisa above it together,
// which the posting's round-off line takes up; the books, the returns and the registers all show these halves.
struct GstTaxSplit
{
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    bool operator==(const GstTaxSplit &) const = default;
};
GstTaxSplit splitHeaderTax(double tax, SupplyType supply);

// The GST rate a voucher without lines was taxed at, recovered from its tax and subtotal: tax ÷ subtotal × 100 to
// the whole percent (halves away from zero); 0 when the subtotal is 0.
double savedGstRate(double subtotal, double tax);

// The invoice total above which an inter-state sale to an unregistered buyer is reported invoice by invoice
// (B2CL), by the invoice's local date: 2,50,000 before 1 August 2024, 1,00,000 from that day.
double b2clLimit(const QDate &invoiceDate);
// The lowest limit b2clLimit gives on any date: a total at or below it is never B2CL.
inline constexpr double kLowestB2clLimit = 100000.0;
// Whether one rate row of an unregistered buyer's invoice is B2CL: it carries IGST and the invoice's total is
// above the limit of its date. `invoiceDate` is asked only when the total passes the lowest limit.
template <class DateOf> bool isB2cl(double rowIgst, double invoiceTotal, const DateOf &invoiceDate)
{
    return rowIgst > 0 && invoiceTotal > kLowestB2clLimit && invoiceTotal > b2clLimit(invoiceDate());
}
