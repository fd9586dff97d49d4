#pragma once

// What one voucher adds to its party's balance, as an SQL expression over the voucher table aliased `v`:
// sales and money paid out raise what the party owes us, purchases and money received lower it. Every
// party balance (now, as of a date, carried into a new year) sums this one expression.
#define VARNELO_PARTY_CONTRIBUTION                                                                                    \
    "CASE v.type "                                                                                                    \
    "WHEN 'sale' THEN v.total - v.amount_paid "                                                                       \
    "WHEN 'purchase' THEN -(v.total - v.amount_paid) "                                                                \
    "WHEN 'sales_return' THEN -(v.total - v.amount_paid) "                                                            \
    "WHEN 'purchase_return' THEN v.total - v.amount_paid "                                                            \
    "WHEN 'payment_in' THEN -v.total "                                                                                \
    "WHEN 'payment_out' THEN v.total "                                                                                \
    "WHEN 'income' THEN v.total - v.amount_paid "                                                                     \
    "WHEN 'expense' THEN -(v.total - v.amount_paid) "                                                                 \
    "ELSE 0 END"
