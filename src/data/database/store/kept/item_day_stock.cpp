#include "data/database/store/kept/item_day_stock.h"

#include "data/database/store/kept/stock_move_sql.h"
#include "data/database/store/kept/day_spans.h"
#include "data/database/store/kept/day_sql.h"
#include "data/database/store/kept/day_totals.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/sql/executor.h"
#include "data/sql/statement.h"

#include <QDate>

#include <string>

// The vouchers whose lines move stock: the four kinds that do, not cancelled (stock_move_sql.h).
#define VARNELO_MOVES_STOCK(v)                                                                                         \
    v ".type IN ('purchase', 'sales_return', 'sale', 'purchase_return') AND " VARNELO_STOCK_STANDS(v)
// The same test as the triggers make it, row by row: SQLite builds a list of four under IN into a lookup table
// each time a trigger's statement runs, which costs more than the four comparisons.
#define VARNELO_MOVES_STOCK_ROW(v) VARNELO_STOCK_TYPE(v) " AND " VARNELO_STOCK_STANDS(v)
// Which way such a voucher moves its lines, and one line's movement.
#define VARNELO_STOCK_SIGN(v) VARNELO_STOCK_SIGN_OF(v)
#define VARNELO_LINE_QTY(l) VARNELO_STOCK_LINE_QTY(l)
#define VARNELO_LINE_MOVE(v, l) VARNELO_STOCK_LINE_MOVE(v, l)

// One line in or out of `table`, under the key `keyOf` gives its voucher's date, when its voucher moves stock.
#define VARNELO_STOCK_LINE_IN_TO(line, table, key, keyOf)                                                              \
    "INSERT INTO " table " (" key ", item_id, qty, lines) "                                                           \
    "SELECT " keyOf("v.date") ", COALESCE(" line ".item_id, 0), " VARNELO_LINE_MOVE("v", line) ", 1 "                 \
    "FROM vouchers v WHERE v.id = " line ".voucher_id AND " VARNELO_MOVES_STOCK_ROW("v")                              \
    " ON CONFLICT (" key ", item_id) DO UPDATE SET qty = qty + excluded.qty, lines = lines + 1; "
// The key of a line's voucher's date when that voucher moves stock (NULL, which matches no row, when it does not).
#define VARNELO_STOCK_LINE_KEY(line, keyOf)                                                                            \
    "(SELECT " keyOf("v.date") " FROM vouchers v WHERE v.id = " line ".voucher_id AND " VARNELO_MOVES_STOCK_ROW("v") ")"
// A keyed update of the one row: the move is read only when that row is found.
#define VARNELO_STOCK_LINE_OUT_OF(line, table, key, keyOf)                                                             \
    "UPDATE " table " SET qty = qty - (SELECT " VARNELO_LINE_MOVE("v", line) " FROM vouchers v WHERE v.id = "        \
    line ".voucher_id), lines = lines - 1 WHERE item_id = COALESCE(" line ".item_id, 0) "                            \
    "AND " key " = " VARNELO_STOCK_LINE_KEY(line, keyOf) "; "                                                          \
    "DELETE FROM " table " WHERE item_id = COALESCE(" line ".item_id, 0) AND lines = 0 "                              \
    "AND " key " = " VARNELO_STOCK_LINE_KEY(line, keyOf) "; "
// Every line of one voucher in or out of `table`, under the key of the date given, signed by the type given.
#define VARNELO_STOCK_LINES_IN_TO(row, table, key, keyOf)                                                              \
    "INSERT INTO " table " (" key ", item_id, qty, lines) "                                                           \
    "SELECT " keyOf(row ".date") ", COALESCE(l.item_id, 0) AS item, " VARNELO_STOCK_SIGN(row) " * "                   \
    "SUM(" VARNELO_LINE_QTY("l") "), COUNT(*) FROM voucher_lines l WHERE l.voucher_id = " row ".id GROUP BY item "   \
    "ON CONFLICT (" key ", item_id) DO UPDATE SET qty = qty + excluded.qty, lines = lines + excluded.lines; "
#define VARNELO_STOCK_LINES_OUT_OF(row, table, key, keyOf)                                                             \
    "UPDATE " table " SET qty = qty - s.q, lines = lines - s.n "                                                     \
    "FROM (SELECT COALESCE(l.item_id, 0) AS i, " VARNELO_STOCK_SIGN(row) " * SUM(" VARNELO_LINE_QTY("l") ") AS q, "  \
    "COUNT(*) AS n FROM voucher_lines l WHERE l.voucher_id = " row ".id GROUP BY i) AS s "                            \
    "WHERE " table ".item_id = s.i AND " table "." key " = " keyOf(row ".date") "; "                                 \
    "DELETE FROM " table " WHERE " key " = " keyOf(row ".date") " AND lines = 0 AND item_id IN "                     \
    "(SELECT COALESCE(item_id, 0) FROM voucher_lines WHERE voucher_id = " row ".id); "

// Both tables: by day and by month, each written by `of` for the line or voucher row `x`.
#define VARNELO_BOTH_TABLES(of, x)                                                                                     \
    of(x, "aux_item_day_stock", "day", VARNELO_DAY_OF) of(x, "aux_item_month_stock", "month", VARNELO_MONTH_OF)
#define VARNELO_STOCK_LINE_IN(line) VARNELO_BOTH_TABLES(VARNELO_STOCK_LINE_IN_TO, line)
#define VARNELO_STOCK_LINE_OUT(line) VARNELO_BOTH_TABLES(VARNELO_STOCK_LINE_OUT_OF, line)
#define VARNELO_STOCK_LINES_IN(row) VARNELO_BOTH_TABLES(VARNELO_STOCK_LINES_IN_TO, row)
#define VARNELO_STOCK_LINES_OUT(row) VARNELO_BOTH_TABLES(VARNELO_STOCK_LINES_OUT_OF, row)


// A production line in or out of `table`, under the key of its voucher's date when that voucher stands. Its
// movement is its own (role and quantity), whatever the voucher's type.
#define VARNELO_RUN_LINE_IN_TO(line, table, key, keyOf)                                                                \
    "INSERT INTO " table " (" key ", item_id, qty, lines) "                                                           \
    "SELECT " keyOf("v.date") ", COALESCE(" line ".item_id, 0), " VARNELO_STOCK_RUN_MOVE(line) ", 1 "                 \
    "FROM vouchers v WHERE v.id = " line ".voucher_id AND " VARNELO_STOCK_STANDS("v")                                 \
    " ON CONFLICT (" key ", item_id) DO UPDATE SET qty = qty + excluded.qty, lines = lines + 1; "
#define VARNELO_RUN_LINE_KEY(line, keyOf)                                                                              \
    "(SELECT " keyOf("v.date") " FROM vouchers v WHERE v.id = " line ".voucher_id AND " VARNELO_STOCK_STANDS("v") ")"
#define VARNELO_RUN_LINE_OUT_OF(line, table, key, keyOf)                                                               \
    "UPDATE " table " SET qty = qty - " VARNELO_STOCK_RUN_MOVE(line) ", lines = lines - 1 "                           \
    "WHERE item_id = COALESCE(" line ".item_id, 0) AND " key " = " VARNELO_RUN_LINE_KEY(line, keyOf) "; "            \
    "DELETE FROM " table " WHERE item_id = COALESCE(" line ".item_id, 0) AND lines = 0 "                              \
    "AND " key " = " VARNELO_RUN_LINE_KEY(line, keyOf) "; "
// Every production line of one voucher in or out of `table`, under the key of the date given.
#define VARNELO_RUN_LINES_IN_TO(row, table, key, keyOf)                                                                \
    "INSERT INTO " table " (" key ", item_id, qty, lines) "                                                           \
    "SELECT " keyOf(row ".date") ", COALESCE(p.item_id, 0) AS item, SUM(" VARNELO_STOCK_RUN_MOVE("p") "), COUNT(*) " \
    "FROM production_lines p WHERE p.voucher_id = " row ".id GROUP BY item "                                         \
    "ON CONFLICT (" key ", item_id) DO UPDATE SET qty = qty + excluded.qty, lines = lines + excluded.lines; "
#define VARNELO_RUN_LINES_OUT_OF(row, table, key, keyOf)                                                               \
    "UPDATE " table " SET qty = qty - s.q, lines = lines - s.n "                                                     \
    "FROM (SELECT COALESCE(p.item_id, 0) AS i, SUM(" VARNELO_STOCK_RUN_MOVE("p") ") AS q, COUNT(*) AS n "            \
    "FROM production_lines p WHERE p.voucher_id = " row ".id GROUP BY i) AS s "                                       \
    "WHERE " table ".item_id = s.i AND " table "." key " = " keyOf(row ".date") "; "                                 \
    "DELETE FROM " table " WHERE " key " = " keyOf(row ".date") " AND lines = 0 AND item_id IN "                     \
    "(SELECT COALESCE(item_id, 0) FROM production_lines WHERE voucher_id = " row ".id); "
#define VARNELO_RUN_LINE_IN(line) VARNELO_BOTH_TABLES(VARNELO_RUN_LINE_IN_TO, line)
#define VARNELO_RUN_LINE_OUT(line) VARNELO_BOTH_TABLES(VARNELO_RUN_LINE_OUT_OF, line)
#define VARNELO_RUN_LINES_IN(row) VARNELO_BOTH_TABLES(VARNELO_RUN_LINES_IN_TO, row)
#define VARNELO_RUN_LINES_OUT(row) VARNELO_BOTH_TABLES(VARNELO_RUN_LINES_OUT_OF, row)
// A voucher that stands and holds production lines (one probe of the lines' voucher index).
#define VARNELO_STANDING_RUN(row)                                                                                      \
    VARNELO_STOCK_STANDS(row) " AND EXISTS (SELECT 1 FROM production_lines WHERE voucher_id = " row ".id)"

namespace {

const std::vector<const char *> kItemDayStockTables = {
    "CREATE TABLE IF NOT EXISTS aux_item_day_stock (day INTEGER NOT NULL, item_id INTEGER NOT NULL, "
    "qty REAL NOT NULL, lines INTEGER NOT NULL, PRIMARY KEY (day, item_id)) WITHOUT ROWID",
    // The same by calendar month (YYYYMM), so the stock before a late date reads a few rows per item.
    "CREATE TABLE IF NOT EXISTS aux_item_month_stock (month INTEGER NOT NULL, item_id INTEGER NOT NULL, "
    "qty REAL NOT NULL, lines INTEGER NOT NULL, PRIMARY KEY (month, item_id)) WITHOUT ROWID",
};

// The connection's triggers. A deleted voucher takes its lines out before it goes (the lines' own delete, which
// the cascading key runs after the voucher is gone, then finds no voucher and does nothing); a line deleted on
// its own takes itself out. A voucher whose date, type or cancellation changes takes its lines out as it was
// and puts them in as it is.
const std::vector<KeptTrigger> kStockTriggers = {
    {"aux_item_stock_line_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_line_insert AFTER INSERT ON main.voucher_lines BEGIN "
     VARNELO_STOCK_LINE_IN("NEW")
     "UPDATE aux_item_day_stock_stamp SET lines = lines + 1, last_line_id = max(last_line_id, NEW.id); END"},
    {"aux_item_stock_line_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_line_delete BEFORE DELETE ON main.voucher_lines BEGIN "
     VARNELO_STOCK_LINE_OUT("OLD") "UPDATE aux_item_day_stock_stamp SET lines = lines - 1; END"},
    {"aux_item_stock_line_update_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_line_update_out BEFORE UPDATE OF voucher_id, item_id, qty, "
     "base_qty ON main.voucher_lines BEGIN " VARNELO_STOCK_LINE_OUT("OLD") "END"},
    {"aux_item_stock_line_update_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_line_update_in AFTER UPDATE OF voucher_id, item_id, qty, "
     "base_qty ON main.voucher_lines BEGIN " VARNELO_STOCK_LINE_IN("NEW") "END"},
    {"aux_item_stock_voucher_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_voucher_delete BEFORE DELETE ON main.vouchers "
     "WHEN " VARNELO_MOVES_STOCK_ROW("OLD") " BEGIN " VARNELO_STOCK_LINES_OUT("OLD") "END"},
    {"aux_item_stock_voucher_update_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_voucher_update_out BEFORE UPDATE OF type, status, date "
     "ON main.vouchers WHEN " VARNELO_MOVES_STOCK_ROW("OLD") " BEGIN " VARNELO_STOCK_LINES_OUT("OLD") "END"},
    {"aux_item_stock_voucher_update_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_voucher_update_in AFTER UPDATE OF type, status, date "
     "ON main.vouchers WHEN " VARNELO_MOVES_STOCK_ROW("NEW") " BEGIN " VARNELO_STOCK_LINES_IN("NEW") "END"},
    // Production lines, kept the same way: a line on its own, and a run's lines when its voucher is deleted,
    // cancelled, restored or moved to another date (its type does not change their movement).
    {"aux_item_stock_run_line_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_run_line_insert AFTER INSERT ON main.production_lines BEGIN "
     VARNELO_RUN_LINE_IN("NEW")
     "UPDATE aux_item_day_stock_stamp SET run_lines = run_lines + 1, last_run_line_id = max(last_run_line_id, NEW.id); "
     "END"},
    {"aux_item_stock_run_line_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_run_line_delete BEFORE DELETE ON main.production_lines BEGIN "
     VARNELO_RUN_LINE_OUT("OLD") "UPDATE aux_item_day_stock_stamp SET run_lines = run_lines - 1; END"},
    {"aux_item_stock_run_line_update_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_run_line_update_out BEFORE UPDATE OF voucher_id, item_id, role, "
     "qty ON main.production_lines BEGIN " VARNELO_RUN_LINE_OUT("OLD") "END"},
    {"aux_item_stock_run_line_update_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_run_line_update_in AFTER UPDATE OF voucher_id, item_id, role, "
     "qty ON main.production_lines BEGIN " VARNELO_RUN_LINE_IN("NEW") "END"},
    {"aux_item_stock_run_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_run_delete BEFORE DELETE ON main.vouchers "
     "WHEN " VARNELO_STANDING_RUN("OLD") " BEGIN " VARNELO_RUN_LINES_OUT("OLD") "END"},
    {"aux_item_stock_run_update_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_run_update_out BEFORE UPDATE OF status, date "
     "ON main.vouchers WHEN " VARNELO_STANDING_RUN("OLD") " BEGIN " VARNELO_RUN_LINES_OUT("OLD") "END"},
    {"aux_item_stock_run_update_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_run_update_in AFTER UPDATE OF status, date "
     "ON main.vouchers WHEN " VARNELO_STANDING_RUN("NEW") " BEGIN " VARNELO_RUN_LINES_IN("NEW") "END"},
    {"aux_item_stock_entry_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_entry_insert AFTER INSERT ON main.journal_entries BEGIN "
     "UPDATE aux_item_day_stock_stamp SET entries = entries + 1, last_entry_id = max(last_entry_id, NEW.id); END"},
    {"aux_item_stock_entry_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_item_stock_entry_delete AFTER DELETE ON main.journal_entries BEGIN "
     "UPDATE aux_item_day_stock_stamp SET entries = entries - 1; END"},
};

#define VARNELO_LINES_ITEM_DAY                                                                                         \
    "SELECT " VARNELO_DAY_OF("v.date") " AS day, COALESCE(l.item_id, 0) AS item, SUM(" VARNELO_LINE_MOVE("v", "l")   \
    "), COUNT(*) FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id WHERE " VARNELO_MOVES_STOCK("v")        \
    " GROUP BY day, item"
// The production lines by day, added to the voucher lines' rows in the refill.
#define VARNELO_RUNS_ITEM_DAY                                                                                          \
    "SELECT " VARNELO_DAY_OF("v.date") " AS day, COALESCE(p.item_id, 0) AS item, SUM(" VARNELO_STOCK_RUN_MOVE("p")   \
    "), COUNT(*) FROM production_lines p JOIN vouchers v ON v.id = p.voucher_id WHERE " VARNELO_STOCK_STANDS("v")    \
    " GROUP BY day, item"
// What the days table must hold: both kinds of line, each summed once.
constexpr const char *kLinesItemDaySql =
    "SELECT day, item, SUM(q), COUNT(*) FROM ("
    "SELECT " VARNELO_DAY_OF("v.date") " AS day, COALESCE(l.item_id, 0) AS item, " VARNELO_LINE_MOVE("v", "l")
    " AS q FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id WHERE " VARNELO_MOVES_STOCK("v")
    " UNION ALL SELECT " VARNELO_DAY_OF("v.date") ", COALESCE(p.item_id, 0), " VARNELO_STOCK_RUN_MOVE("p")
    " FROM vouchers v JOIN production_lines p ON p.voucher_id = v.id WHERE " VARNELO_STOCK_STANDS("v")
    ") GROUP BY day, item";

// The months of the days table, as the month table must hold them.
#define VARNELO_DAYS_ITEM_MONTH                                                                                        \
    "SELECT CAST(strftime('%Y%m', day * 86400, 'unixepoch') AS INTEGER) AS m, item_id, SUM(qty), SUM(lines) "       \
    "FROM aux_item_day_stock GROUP BY m, item_id"
constexpr const char *kDaysItemMonthSql = VARNELO_DAYS_ITEM_MONTH;

// Each item's id, quantity before a moment and price, the quantity shaped as stocksql::kStockValueRows is (the
// opening, then the variants' openings, then the movement), with the movement from whole months (?1 is the first
// month not read) and the whole days of the month after them (?2 to ?3); `partOfDay` adds the lines of the part
// of a day (?4 to ?5).
#define VARNELO_STOCK_BEFORE_ROWS(partOfDay)                                                                           \
    "SELECT i.id, i.opening_stock + COALESCE(vo.q, 0) + COALESCE(mv.q, 0) AS qty, i.purchase_price AS price"          \
    " FROM items i"                                                                                                    \
    " LEFT JOIN (SELECT item_id, SUM(opening_stock) AS q FROM item_variants GROUP BY item_id) vo"                     \
    "   ON vo.item_id = i.id"                                                                                          \
    " LEFT JOIN (SELECT item_id, SUM(q) AS q FROM ("                                                                   \
    "   SELECT item_id, qty AS q FROM aux_item_month_stock WHERE month < ?1"                                           \
    "   UNION ALL SELECT item_id, qty FROM aux_item_day_stock WHERE day >= ?2 AND day < ?3" partOfDay ")"             \
    "   GROUP BY item_id) mv ON mv.item_id = i.id"
constexpr const char *kStockBeforeDayRowsSql = VARNELO_STOCK_BEFORE_ROWS("");
// The production lines of the part of a day are found from the lines (a run's voucher has no date index of its
// own type to walk); a reading at a day's first moment, which every statement's date is, never needs them.
constexpr const char *kStockBeforeRowsSql = VARNELO_STOCK_BEFORE_ROWS(
    " UNION ALL SELECT l.item_id, " VARNELO_LINE_MOVE("v", "l") " FROM vouchers v CROSS JOIN voucher_lines l"
    " ON l.voucher_id = v.id WHERE v.date >= ?4 AND v.date < ?5 AND " VARNELO_MOVES_STOCK("v")
    " UNION ALL SELECT p.item_id, " VARNELO_STOCK_RUN_MOVE("p") " FROM production_lines p CROSS JOIN vouchers v"
    " ON v.id = p.voucher_id WHERE v.date >= ?4 AND v.date < ?5 AND " VARNELO_STOCK_STANDS("v"));
#undef VARNELO_STOCK_BEFORE_ROWS

// Every item's movement of every date: its months.
constexpr const char *kItemMovementsSql = "SELECT item_id, SUM(qty) FROM aux_item_month_stock GROUP BY item_id";

std::vector<std::string> _mismatchLines(sql::Executor &ex)
{
    std::vector<std::string> lines;
    for (const ItemDayStockMismatch &m : compareItemDayStock(ex))
        lines.push_back("item " + std::to_string(m.itemId) + " stock" + (m.month ? " month " : " day ") +
                        std::to_string(m.day) + ": stored " + QString::number(m.storedQty).toStdString() +
                        " units in " + std::to_string(m.storedLines) + " lines, " +
                        (m.month ? "its days " : "its lines ") + QString::number(m.linesQty).toStdString() +
                        " units in " + std::to_string(m.linesLines) + " lines");
    return lines;
}

} // namespace

const KeptSet &itemDayStockSet()
{
    static const KeptSet set{
        "items' stock by day",
        {"aux_item_day_stock", "aux_item_month_stock", "aux_item_day_stock_stamp"},
        kItemDayStockTables,
        kStockTriggers,
        // What the figures were last made from. Any write that keeps the figures keeps this row too.
        {"aux_item_day_stock_stamp",
         {{"voucher_lines", "lines", "last_line_id"},
          {"journal_entries", "entries", "last_entry_id"},
          {"production_lines", "run_lines", "last_run_line_id"}}},
        {"DELETE FROM aux_item_day_stock", "DELETE FROM aux_item_month_stock",
         "INSERT INTO aux_item_day_stock (day, item_id, qty, lines) " VARNELO_LINES_ITEM_DAY,
         "INSERT INTO aux_item_day_stock (day, item_id, qty, lines) " VARNELO_RUNS_ITEM_DAY
         " ON CONFLICT (day, item_id) DO UPDATE SET qty = qty + excluded.qty, lines = lines + excluded.lines",
         "INSERT INTO aux_item_month_stock (month, item_id, qty, lines) " VARNELO_DAYS_ITEM_MONTH},
        _mismatchLines,
        7};
    return set;
}

void requireItemDayStock(sql::Executor &ex) { requireKeptSet(ex, itemDayStockSet()); }

void forEachItemStockBefore(sql::Executor &ex, int64_t before,
                            const std::function<void(int64_t, double, double)> &row)
{
    // Whole months before the month of the day `before` falls in, the whole days of that month before that day,
    // and the lines from that day's first moment to `before`.
    const int64_t day = dayOfSeconds(before);
    const QDate date = QDate(1970, 1, 1).addDays(day);
    const QDate monthStart(date.year(), date.month(), 1);
    const int64_t firstDayOfMonth = QDate(1970, 1, 1).daysTo(monthStart);
    const int64_t month = monthStart.year() * 100 + monthStart.month();
    const auto onRow = [&](sql::Statement &st) { row(st.int64(0), st.real(1), st.real(2)); };
    if (before == dayStartSeconds(day))
        ex.forEachRow(kStockBeforeDayRowsSql, {month, firstDayOfMonth, day}, onRow);
    else
        ex.forEachRow(kStockBeforeRowsSql, {month, firstDayOfMonth, day, dayStartSeconds(day), before}, onRow);
}

void forEachItemMovement(sql::Executor &ex, const std::function<void(int64_t, double)> &row)
{
    ex.forEachRow(kItemMovementsSql, {}, [&](sql::Statement &st) { row(st.int64(0), st.real(1)); });
}

std::vector<ItemDayStockMismatch> compareItemDayStock(sql::Executor &ex)
{
    std::vector<ItemDayStockMismatch> mismatches;
    // The days against the voucher lines, then the months against the days.
    for (const bool month : {false, true}) {
        const KeptComparison comparison{month ? "aux_item_month_stock" : "aux_item_day_stock",
                                        {"item_id", month ? "month" : "day"}, {{"qty", true}, {"lines"}},
                                        month ? kDaysItemMonthSql : kLinesItemDaySql,
                                        month ? "month, item_id, qty, lines" : "day, item_id, qty, lines"};
        forEachKeptDifference(ex, comparison, [&](sql::Statement &st) {
            mismatches.push_back({st.int64(0), st.int64(1), st.real(2), st.int64(3), st.real(4), st.int64(5), month});
        });
    }
    return mismatches;
}

#undef VARNELO_MOVES_STOCK
#undef VARNELO_MOVES_STOCK_ROW
#undef VARNELO_STOCK_LINE_KEY
#undef VARNELO_STOCK_SIGN
#undef VARNELO_LINE_QTY
#undef VARNELO_LINE_MOVE
#undef VARNELO_STOCK_LINE_IN_TO
#undef VARNELO_STOCK_LINE_OUT_OF
#undef VARNELO_STOCK_LINES_IN_TO
#undef VARNELO_STOCK_LINES_OUT_OF
#undef VARNELO_STOCK_LINE_IN
#undef VARNELO_STOCK_LINE_OUT
#undef VARNELO_STOCK_LINES_IN
#undef VARNELO_STOCK_LINES_OUT
#undef VARNELO_RUN_LINE_IN_TO
#undef VARNELO_RUN_LINE_KEY
#undef VARNELO_RUN_LINE_OUT_OF
#undef VARNELO_RUN_LINES_IN_TO
#undef VARNELO_RUN_LINES_OUT_OF
#undef VARNELO_RUN_LINE_IN
#undef VARNELO_RUN_LINE_OUT
#undef VARNELO_RUN_LINES_IN
#undef VARNELO_RUN_LINES_OUT
#undef VARNELO_STANDING_RUN
#undef VARNELO_BOTH_TABLES
#undef VARNELO_RUNS_ITEM_DAY
#undef VARNELO_LINES_ITEM_DAY
#undef VARNELO_DAYS_ITEM_MONTH
