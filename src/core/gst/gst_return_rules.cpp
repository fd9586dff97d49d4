/*
 * Works out tax figures from totals alone, and a reporting limit from a date, keeping no state.
 */
#include "core/gst/gst_return_rules.h"

#include "core/format/money.h"

#include <cmath>

GstTaxSplit splitHeaderTax(double tax, SupplyType supply)
{
    if (supply == SupplyType::interState)
        return {0, 0, r2(tax)};
    const double half = r2(tax / 2);
    return {half, half, 0};
}

double savedGstRate(double subtotal, double tax)
{
    if (subtotal == 0)
        return 0;
    // A tax of 89.99 on 500 gives 17.998, so 18.
    return std::round(tax / subtotal * 100);
}

double b2clLimit(const QDate &invoiceDate)
{
    return invoiceDate < QDate(2024, 8, 1) ? 250000.0 : kLowestB2clLimit;
}
