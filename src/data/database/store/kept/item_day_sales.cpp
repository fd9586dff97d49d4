/*
 * Keeps running sales totals per item in a day table and a month table, and answers questions
 * about a span of time from them. The macros build SQL text by joining string literals, so the
 * triggers, the refill and the check all value a line in the same way. Writes to lines and
 * vouchers fire temp triggers that adjust both tables in the same statement, while itemDaySalesSet
 * hands the tables, triggers, stamp and refill to the kept-set code. Call requireItemDaySales on
 * the connection before itemSalesBetween, which reads the tables without checking them.
 * compareItemDaySales works the totals out afresh and reports where the stored rows differ.
 */
#include "data/database/store/kept/item_day_sales.h"

#include "data/database/store/kept/day_spans.h"
#include "data/database/store/kept/day_sql.h"
#include "data/database/store/kept/day_totals.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/sql/executor.h"
#include "data/sql/statement.h"

#include <cmath>
#include <string>

// What one sale line adds: its taxable value in paise and its base quantity (the entered quantity when the line
// has no base quantity).
#define VARNELO_LINE_PAISE(l) VARNELO_PAISE("COALESCE(" l ".taxable_value, 0)")
// COALESCE passes over NULL only, so a base quantity of 0 stays 0 and does not fall back to the
// entered one. With base_qty 12 and qty 1 the line counts 12; with base_qty NULL and qty 3 it
// counts 3. The final 0 keeps a line without either quantity from breaking the tables' NOT NULL on
// qty.
#define VARNELO_LINE_QTY(l) "COALESCE(" l ".base_qty, " l ".qty, 0)"
// The vouchers whose lines count: sales that are not cancelled.
#define VARNELO_COUNTED(v) v ".type = 'sale' AND " v ".status != 'cancelled'"

// One line in or out of `table`, under the key `keyOf` gives its voucher's date, when its voucher counts.
#define VARNELO_SALE_LINE_IN_TO(line, table, key, keyOf)                                                               \
    "INSERT INTO " table " (" key ", item_id, taxable_paise, qty, lines) "                                          \
    "SELECT " keyOf("v.date") ", COALESCE(" line ".item_id, 0), " VARNELO_LINE_PAISE(line) ", "                      \
    VARNELO_LINE_QTY(line) ", 1 FROM vouchers v WHERE v.id = " line ".voucher_id AND " VARNELO_COUNTED("v")          \
    " ON CONFLICT (" key ", item_id) DO UPDATE SET "                                                               \
    "taxable_paise = " VARNELO_KEPT_TOTAL("taxable_paise + excluded.taxable_paise") ", "                            \
    "qty = qty + excluded.qty, lines = lines + 1; "
// The day or month a line is filed under, looked up through its voucher. It gives NULL when the
// voucher is gone or does not count, and a comparison with NULL is never true, so the UPDATE and
// DELETE below then touch no row.
#define VARNELO_SALE_LINE_KEY(line, keyOf)                                                                             \
    "(SELECT " keyOf("v.date") " FROM vouchers v WHERE v.id = " line ".voucher_id AND " VARNELO_COUNTED("v") ")"
// The UPDATE must come before the DELETE, which removes the row once its last line has left. The
// line count decides this, not the amounts, since lines worth nothing still need their row. For
// example, a row of 50000 paise, 5 units and 2 lines becomes 30000, 3 and 1 when a line of 20000
// paise and 2 units leaves; taking out the other line brings lines to 0 and the row goes.
#define VARNELO_SALE_LINE_OUT_OF(line, table, key, keyOf)                                                              \
    "UPDATE " table " SET taxable_paise = " VARNELO_KEPT_TOTAL("taxable_paise - " VARNELO_LINE_PAISE(line)) ", "      \
    "qty = qty - " VARNELO_LINE_QTY(line) ", lines = lines - 1 WHERE item_id = COALESCE(" line ".item_id, 0) "      \
    "AND " key " = " VARNELO_SALE_LINE_KEY(line, keyOf) "; "                                                           \
    "DELETE FROM " table " WHERE item_id = COALESCE(" line ".item_id, 0) AND lines = 0 "                              \
    "AND " key " = " VARNELO_SALE_LINE_KEY(line, keyOf) "; "
// Every line of one voucher in or out of `table`, under the key of the date given.
#define VARNELO_SALE_LINES_IN_TO(voucher, date, table, key, keyOf)                                                     \
    "INSERT INTO " table " (" key ", item_id, taxable_paise, qty, lines) "                                          \
    "SELECT " keyOf(date) ", COALESCE(l.item_id, 0) AS item, SUM(" VARNELO_LINE_PAISE("l") "), "                     \
    "SUM(" VARNELO_LINE_QTY("l") "), COUNT(*) FROM voucher_lines l WHERE l.voucher_id = " voucher " GROUP BY item "  \
    "ON CONFLICT (" key ", item_id) DO UPDATE SET "                                                                \
    "taxable_paise = " VARNELO_KEPT_TOTAL("taxable_paise + excluded.taxable_paise") ", "                            \
    "qty = qty + excluded.qty, lines = lines + excluded.lines; "
// The voucher's lines are summed by item first because UPDATE FROM applies just one source row to
// each target row: with two ungrouped lines of the same item, one would stay in the total. Both
// statements read voucher_lines, so the lines must still be there when this runs. The date is
// passed in, so that a trigger can name the old one.
#define VARNELO_SALE_LINES_OUT_OF(voucher, date, table, key, keyOf)                                                    \
    "UPDATE " table " SET taxable_paise = " VARNELO_KEPT_TOTAL("taxable_paise - s.t") ", qty = qty - s.q, "         \
    "lines = lines - s.n "                                                                                          \
    "FROM (SELECT COALESCE(l.item_id, 0) AS i, SUM(" VARNELO_LINE_PAISE("l") ") AS t, SUM(" VARNELO_LINE_QTY("l")   \
    ") AS q, COUNT(*) AS n FROM voucher_lines l WHERE l.voucher_id = " voucher " GROUP BY i) AS s "                  \
    "WHERE " table ".item_id = s.i AND " table "." key " = " keyOf(date) "; "                                        \
    "DELETE FROM " table " WHERE " key " = " keyOf(date) " AND lines = 0 AND item_id IN "                            \
    "(SELECT COALESCE(item_id, 0) FROM voucher_lines WHERE voucher_id = " voucher "); "

// Both tables: by day and by month.
#define VARNELO_SALE_LINE_IN(line)                                                                                     \
    VARNELO_SALE_LINE_IN_TO(line, "aux_item_day_sales", "day", VARNELO_DAY_OF)                                        \
    VARNELO_SALE_LINE_IN_TO(line, "aux_item_month_sales", "month", VARNELO_MONTH_OF)
// Each expansion ends its statements with a semicolon and a space, so a trigger body can go
// straight on with its stamp update or END.
#define VARNELO_SALE_LINE_OUT(line)                                                                                    \
    VARNELO_SALE_LINE_OUT_OF(line, "aux_item_day_sales", "day", VARNELO_DAY_OF)                                       \
    VARNELO_SALE_LINE_OUT_OF(line, "aux_item_month_sales", "month", VARNELO_MONTH_OF)
// Used after a voucher's change, with the new date. It does not test whether the voucher counts;
// the trigger's WHEN does that.
#define VARNELO_SALE_LINES_IN(voucher, date)                                                                           \
    VARNELO_SALE_LINES_IN_TO(voucher, date, "aux_item_day_sales", "day", VARNELO_DAY_OF)                              \
    VARNELO_SALE_LINES_IN_TO(voucher, date, "aux_item_month_sales", "month", VARNELO_MONTH_OF)
// Used before a voucher's change or delete, with the old date. A sale moved from 31 January to 1
// February is thus subtracted from January's day and month rows here, then added to February's by
// VARNELO_SALE_LINES_IN. As above, the trigger's WHEN tests whether the voucher counts.
#define VARNELO_SALE_LINES_OUT(voucher, date)                                                                          \
    VARNELO_SALE_LINES_OUT_OF(voucher, date, "aux_item_day_sales", "day", VARNELO_DAY_OF)                             \
    VARNELO_SALE_LINES_OUT_OF(voucher, date, "aux_item_month_sales", "month", VARNELO_MONTH_OF)

namespace {

// The primary key is what the ON CONFLICT clauses above rely on to add to an existing row. Lines
// without an item are filed under item 0, because NULLs never conflict with each other and the
// column refuses them. With the day or month first in the key, a range of dates is one contiguous
// stretch of the table.
const std::vector<const char *> kItemDaySalesTables = {
    "CREATE TABLE IF NOT EXISTS aux_item_day_sales (day INTEGER NOT NULL, item_id INTEGER NOT NULL, "
    "taxable_paise INTEGER NOT NULL, qty REAL NOT NULL, lines INTEGER NOT NULL, PRIMARY KEY (day, item_id)) "
    "WITHOUT ROWID",
    // The same by calendar month (YYYYMM), so a long window reads a few rows per item.
    "CREATE TABLE IF NOT EXISTS aux_item_month_sales (month INTEGER NOT NULL, item_id INTEGER NOT NULL, "
    "taxable_paise INTEGER NOT NULL, qty REAL NOT NULL, lines INTEGER NOT NULL, PRIMARY KEY (month, item_id)) "
    "WITHOUT ROWID",
};

// The connection's triggers. A deleted voucher takes its lines out before it goes (the lines' own delete, which
// the cascading key runs after the voucher is gone, then finds no voucher and does nothing); a line deleted on
// its own takes itself out. A voucher whose date, type or cancellation changes takes its lines out as it was
// and puts them in as it is.
const std::vector<KeptTrigger> kSalesTriggers = {
    {"aux_item_sales_line_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_line_insert AFTER INSERT ON main.voucher_lines BEGIN "
     VARNELO_SALE_LINE_IN("NEW")
     "UPDATE aux_item_day_sales_stamp SET lines = lines + 1, last_line_id = max(last_line_id, NEW.id); END"},
    {"aux_item_sales_line_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_line_delete BEFORE DELETE ON main.voucher_lines BEGIN "
     VARNELO_SALE_LINE_OUT("OLD") "UPDATE aux_item_day_sales_stamp SET lines = lines - 1; END"},
    {"aux_item_sales_line_update_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_line_update_out BEFORE UPDATE OF voucher_id, item_id, "
     "taxable_value, qty, base_qty ON main.voucher_lines BEGIN " VARNELO_SALE_LINE_OUT("OLD") "END"},
    {"aux_item_sales_line_update_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_line_update_in AFTER UPDATE OF voucher_id, item_id, "
     "taxable_value, qty, base_qty ON main.voucher_lines BEGIN " VARNELO_SALE_LINE_IN("NEW") "END"},
    {"aux_item_sales_voucher_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_voucher_delete BEFORE DELETE ON main.vouchers "
     "WHEN " VARNELO_COUNTED("OLD") " BEGIN " VARNELO_SALE_LINES_OUT("OLD.id", "OLD.date") "END"},
    {"aux_item_sales_voucher_update_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_voucher_update_out BEFORE UPDATE OF type, status, date "
     "ON main.vouchers WHEN " VARNELO_COUNTED("OLD") " BEGIN " VARNELO_SALE_LINES_OUT("OLD.id", "OLD.date") "END"},
    {"aux_item_sales_voucher_update_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_voucher_update_in AFTER UPDATE OF type, status, date "
     "ON main.vouchers WHEN " VARNELO_COUNTED("NEW") " BEGIN " VARNELO_SALE_LINES_IN("NEW.id", "NEW.date") "END"},
    {"aux_item_sales_entry_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_entry_insert AFTER INSERT ON main.journal_entries BEGIN "
     "UPDATE aux_item_day_sales_stamp SET entries = entries + 1, last_entry_id = max(last_entry_id, NEW.id); END"},
    {"aux_item_sales_entry_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_sales_entry_delete AFTER DELETE ON main.journal_entries BEGIN "
     "UPDATE aux_item_day_sales_stamp SET entries = entries - 1; END"},
};

// A macro, so that the refill can join it to its INSERT as a literal. Its columns must stay in the
// order of that INSERT's column list: day, item, paise, quantity, lines.
#define VARNELO_LINES_ITEM_DAY                                                                                         \
    "SELECT " VARNELO_DAY_OF("v.date") " AS day, COALESCE(l.item_id, 0) AS item, SUM(" VARNELO_LINE_PAISE("l") "), " \
    "SUM(" VARNELO_LINE_QTY("l") "), COUNT(*) FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id "          \
    "WHERE " VARNELO_COUNTED("v") " GROUP BY day, item"
// The same SELECT for the check, so a refill and a comparison cannot disagree about what the day
// table should hold.
constexpr const char *kLinesItemDaySql = VARNELO_LINES_ITEM_DAY;

// The months of the days table, as the month table must hold them.
#define VARNELO_DAYS_ITEM_MONTH                                                                                        \
    "SELECT CAST(strftime('%Y%m', day * 86400, 'unixepoch') AS INTEGER) AS m, item_id, SUM(taxable_paise), "        \
    "SUM(qty), SUM(lines) FROM aux_item_day_sales GROUP BY m, item_id"
// A day is a count of days since 1 January 1970, already local, so the conversion applies no time
// zone. Day 19782 times 86400 is midnight on 29 February 2024, which gives 202402.
constexpr const char *kDaysItemMonthSql = VARNELO_DAYS_ITEM_MONTH;

// The sale lines dated in [from, to) by item, through the vouchers' date index: for the parts of a day the table
// does not cover.
constexpr const char *kLinesSpanSql =
    "SELECT COALESCE(l.item_id, 0) AS item, SUM(" VARNELO_LINE_PAISE("l") "), SUM(" VARNELO_LINE_QTY("l") "), "
    "COUNT(*) FROM vouchers v CROSS JOIN voucher_lines l ON l.voucher_id = v.id "
    "WHERE v.date >= ? AND v.date < ? AND " VARNELO_COUNTED("v") " GROUP BY item";

// Turns each difference into one line of text, such as "item 7 day 19782: stored 50000 paise, 5
// units in 2 lines, sales 30000 paise, 3 units in 1 lines". For a month the number is YYYYMM and
// the second half says "its days", since months are checked against the day table.
std::vector<std::string> _mismatchLines(sql::Executor &ex)
{
    std::vector<std::string> lines;
    for (const ItemDaySalesMismatch &m : compareItemDaySales(ex))
        lines.push_back("item " + std::to_string(m.itemId) + (m.month ? " month " : " day ") + std::to_string(m.day) +
                        ": stored " + std::to_string(m.storedTaxablePaise) + " paise, " + QString::number(m.storedQty).toStdString() +
                        " units in " + std::to_string(m.storedLines) + " lines, " +
                        (m.month ? "its days " : "sales ") + std::to_string(m.linesTaxablePaise) + " paise, " +
                        QString::number(m.linesQty).toStdString() + " units in " + std::to_string(m.linesLines) + " lines");
    return lines;
}

} // namespace

const KeptSet &itemDaySalesSet()
{
    // Built on the first call and shared by later ones. The order of the refill statements
    // matters: both tables are emptied first, because the plain INSERTs would otherwise collide
    // with existing keys, and the days are filled before the months, which are summed from them.
    static const KeptSet set{
        "items' sales by day",
        {"aux_item_day_sales", "aux_item_month_sales", "aux_item_day_sales_stamp"},
        kItemDaySalesTables,
        kSalesTriggers,
        // What the figures were last made from. Any write that keeps the figures keeps this row too.
        {"aux_item_day_sales_stamp",
         {{"voucher_lines", "lines", "last_line_id"}, {"journal_entries", "entries", "last_entry_id"}}},
        {"DELETE FROM aux_item_day_sales", "DELETE FROM aux_item_month_sales",
         "INSERT INTO aux_item_day_sales (day, item_id, taxable_paise, qty, lines) " VARNELO_LINES_ITEM_DAY,
         "INSERT INTO aux_item_month_sales (month, item_id, taxable_paise, qty, lines) " VARNELO_DAYS_ITEM_MONTH},
        _mismatchLines,
        8};
    return set;
}

void requireItemDaySales(sql::Executor &ex) { requireKeptSet(ex, itemDaySalesSet()); }

// The span is half open, so neighbouring spans never count a sale twice. From noon on 15 January
// to noon on 10 March, February comes from the month table, 16 to 31 January and 1 to 9 March from
// the day table, and the two half days from the sale lines.
ItemSalesMap itemSalesBetween(sql::Executor &ex, int64_t from, int64_t to)
{
    ItemSalesMap sales;
    // An empty or reversed span gives an empty map without running a query.
    if (from >= to)
        return sales;
    // Shared by the three queries below, which must all return item, paise, quantity and lines in
    // this order.
    const auto add = [&](sql::Statement &st) {
        // An item seen for the first time starts from zeros. Later rows add to it, as one item can
        // appear in many days and in more than one source.
        ItemSales &s = sales[st.int64(0)];
        s.taxablePaise += st.int64(1);
        s.baseQty += st.real(2);
        s.lines += st.int64(3);
    };
    // Whole months from the month table, the days left at either end from the day table, and the parts of a day
    // at either end from the sale lines.
    const DaySpans spans = daySpansOf(from, to);
    // Skipped when the span holds no whole month. YYYYMM numbers sort in calendar order across a
    // year's end (202312 is below 202401), so a plain range works.
    if (spans.firstMonth < spans.endMonth)
        ex.forEachRow("SELECT item_id, taxable_paise, qty, lines FROM aux_item_month_sales WHERE month >= ? AND month < ?",
                      {spans.firstMonth, spans.endMonth}, add);
    for (const auto &[a, b] : spans.days)
        ex.forEachRow("SELECT item_id, taxable_paise, qty, lines FROM aux_item_day_sales WHERE day >= ? AND day < ?",
                      {a, b}, add);
    // These seconds bypass the kept tables, so the query itself leaves out cancelled and other
    // vouchers. Its CROSS JOIN makes SQLite go through the vouchers by date first and then fetch
    // their lines.
    for (const auto &[a, b] : spans.seconds)
        ex.forEachRow(kLinesSpanSql, {a, b}, add);
    // The test is on lines, so an item sold at no value still appears. erase returns the next
    // entry, which keeps the loop valid while it removes.
    for (auto it = sales.begin(); it != sales.end();)
        it = it->lines == 0 ? sales.erase(it) : std::next(it);
    return sales;
}

// Because the months are checked against the stored days and not the sale lines, a wrong day row
// under a correct month row is reported twice, once as a day and once as a month.
std::vector<ItemDaySalesMismatch> compareItemDaySales(sql::Executor &ex)
{
    std::vector<ItemDaySalesMismatch> mismatches;
    // The days against the sale lines, then the months against the days.
    for (const bool month : {false, true}) {
        // The last string names the columns of the query above it in that query's order. Only qty
        // is flagged: it is a REAL, and a total built by adding and subtracting can differ in its
        // last digits from a fresh sum, while paise and lines are integers.
        const KeptComparison comparison{month ? "aux_item_month_sales" : "aux_item_day_sales",
                                        {"item_id", month ? "month" : "day"},
                                        {{"taxable_paise"}, {"lines"}, {"qty", true}},
                                        month ? kDaysItemMonthSql : kLinesItemDaySql,
                                        month ? "month, item_id, taxable_paise, qty, lines"
                                              : "day, item_id, taxable_paise, qty, lines"};
        forEachKeptDifference(ex, comparison, [&](sql::Statement &st) {
            // Filled by position: the stored paise, lines and quantity, then the same three worked
            // out afresh. This follows the value list in the comparison, not the table's column
            // order. Paise and lines are both integers, so swapping them in only one place would
            // still compile.
            mismatches.push_back({st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.real(4), st.int64(5),
                                  st.int64(6), st.real(7), month});
        });
    }
    return mismatches;
}

#undef VARNELO_LINE_PAISE
#undef VARNELO_LINE_QTY
#undef VARNELO_COUNTED
#undef VARNELO_SALE_LINE_IN_TO
#undef VARNELO_SALE_LINE_KEY
#undef VARNELO_SALE_LINE_OUT_OF
#undef VARNELO_SALE_LINES_IN_TO
#undef VARNELO_SALE_LINES_OUT_OF
#undef VARNELO_SALE_LINE_IN
#undef VARNELO_SALE_LINE_OUT
#undef VARNELO_SALE_LINES_IN
#undef VARNELO_SALE_LINES_OUT
#undef VARNELO_LINES_ITEM_DAY
#undef VARNELO_DAYS_ITEM_MONTH
