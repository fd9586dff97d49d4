#pragma once

// What one voucher adds to its party's balance, as an SQL expression over a voucher row `v` (a table alias, or
// NEW or OLD in a trigger): sales and money paid out raise what the party owes us, purchases and money received
// lower it. Every party balance (now, as of a date, carried into a new year, the kept party totals) sums this
// one expression.
#define VARNELO_PARTY_CONTRIBUTION_OF(v)                                                                              \
    "CASE " v ".type "                                                                                                \
    "WHEN 'sale' THEN " v ".total - " v ".amount_paid "                                                               \
    "WHEN 'purchase' THEN -(" v ".total - " v ".amount_paid) "                                                        \
    "WHEN 'sales_return' THEN -(" v ".total - " v ".amount_paid) "                                                    \
    "WHEN 'purchase_return' THEN " v ".total - " v ".amount_paid "                                                    \
    "WHEN 'payment_in' THEN -" v ".total "                                                                            \
    "WHEN 'payment_out' THEN " v ".total "                                                                            \
    "WHEN 'income' THEN " v ".total - " v ".amount_paid "                                                             \
    "WHEN 'expense' THEN -(" v ".total - " v ".amount_paid) "                                                         \
    "ELSE 0 END"
#define VARNELO_PARTY_CONTRIBUTION VARNELO_PARTY_CONTRIBUTION_OF("v")
// The types whose vouchers can add anything to a party's balance (every other type adds 0).
#define VARNELO_PARTY_CONTRIBUTION_TYPES                                                                              \
    "('sale', 'purchase', 'sales_return', 'purchase_return', 'payment_in', 'payment_out', 'income', 'expense')"
