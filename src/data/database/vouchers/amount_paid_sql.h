#pragma once

// What was paid on a voucher row `v` (a table alias), as an SQL expression: a sale without a party is paid in
// full, every other voucher as stored (the rule of amountPaidOf, core/vouchers/amount_paid.h).
#define VARNELO_AMOUNT_PAID_OF(v)                                                                                    \
    "CASE WHEN " v ".party_id IS NULL AND " v ".type = 'sale' THEN " v ".total ELSE " v ".amount_paid END"
