#pragma once

#include "core/vouchers/records.h"

// What was paid on a voucher when it was saved. A sale without a party has no one to owe it: its posting takes
// the whole total into the money account, so it is paid in full, whatever amount it was stored with (files
// written before this rule hold such sales with the amount typed under "Received now", 0 when it was left blank).
// Every other voucher's amount paid is the stored one. Readers of the books' SQL use VARNELO_AMOUNT_PAID_OF
// (data/database/vouchers/amount_paid_sql.h), the same rule.
double amountPaidOf(const QString &type, bool hasParty, double total, double storedPaid);
inline double amountPaidOf(const Voucher &v)
{
    return amountPaidOf(v.type, v.partyId.has_value(), v.total, v.amountPaid);
}
