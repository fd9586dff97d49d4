/*
 * Picks the whole total for a party-less sale, otherwise the stored amount.
 */
#include "core/vouchers/amount_paid.h"

double amountPaidOf(const QString &type, bool hasParty, double total, double storedPaid)
{
    return !hasParty && type == QLatin1String("sale") ? total : storedPaid;
}
