#pragma once

// The one stock movement rule, as SQL text for every statement that counts stock (the stock queries, the items'
// kept stock by day, the item stock ledger, the year split). `v` names a voucher row, `l` a voucher line, `p` a
// production line.
//
// A voucher line moves its quantity in the item's own unit (base_qty, or qty on lines written before base
// quantities existed): purchases and sales returns add, sales and purchase returns take away, every other voucher
// type moves nothing. A production line moves its qty as stored: outputs add, inputs take away. Nothing of a
// cancelled voucher counts. The items' and their variants' opening stock is added to these by each reading.

// The four voucher types whose lines move stock.
#define VARNELO_STOCK_TYPE(v)                                                                                          \
    "(" v ".type = 'purchase' OR " v ".type = 'sales_return' OR " v ".type = 'sale' OR " v ".type = 'purchase_return')"
// The direction of a line of the voucher: 1, -1, or 0 for a type that moves nothing.
#define VARNELO_STOCK_SIGN_OF(v)                                                                                       \
    "(CASE " v ".type WHEN 'purchase' THEN 1 WHEN 'sales_return' THEN 1 WHEN 'sale' THEN -1 "                        \
    "WHEN 'purchase_return' THEN -1 ELSE 0 END)"
// One voucher line's quantity in the item's own unit.
#define VARNELO_STOCK_LINE_QTY(l) "COALESCE(" l ".base_qty, " l ".qty, 0)"
// One voucher line's movement, signed by its voucher's type.
#define VARNELO_STOCK_LINE_MOVE(v, l) VARNELO_STOCK_SIGN_OF(v) " * " VARNELO_STOCK_LINE_QTY(l)
// One production line's movement.
#define VARNELO_STOCK_RUN_MOVE(p)                                                                                      \
    "(CASE " p ".role WHEN 'output' THEN " p ".qty WHEN 'input' THEN -" p ".qty ELSE 0 END)"
// The voucher stands: its lines (of either kind) count.
#define VARNELO_STOCK_STANDS(v) v ".status IS NOT 'cancelled'"
