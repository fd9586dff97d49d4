/*
 * Tests the stock ledger of one item over a period: the opening, one row for each line that moved
 * stock with its running balance, and the closing. LedgerBooks writes small books by hand, and the
 * expected figures follow from adding and subtracting their quantities. The last figures are also
 * compared with the stock on hand, which must count the same things.
 */
#include "data/database/items/item_queries_worker.h"
#include "data/database/items/item_stock_ledger_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace item_stock_ledger_test {

using testsupport::TempDatabase;

namespace {

QDateTime _day(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// The financial year 2025-26: [1 Apr 2025, 1 Apr 2026).
const QDateTime kFrom = _day(2025, 4, 1);
// Serves as the end of one period and the start of the next, so a voucher at exactly this moment
// belongs to the later one.
const QDateTime kTo = _day(2026, 4, 1);

// Holds references to the database and executor, so it must not outlive the callback that creates
// it.
struct LedgerBooks
{
    const AppDatabase &db;
    sql::Executor &ex;
    // One counter serves the vouchers of all types, cancelled ones included. The expected labels
    // depend on it: a sale that is the third voucher is INV-3, so adding a voucher earlier in a
    // test shifts the labels after it.
    int64_t number = 0;

    int64_t item(const QString &name, double opening)
    {
        return db.items().insert(ex, ItemsChanges::insert(name, {.openingStock = opening}));
    }
    int64_t party(const QString &name)
    {
        return db.parties().insert(ex, PartiesChanges::insert(name, {}));
    }
    int64_t voucher(const QString &type, const QDateTime &date, std::optional<int64_t> partyId = std::nullopt,
                    const QString &status = "active")
    {
        return db.vouchers().insert(
            ex, VouchersChanges::insert(type, ++number, date, 0, {.partyId = partyId, .status = status}));
    }
    // With a rate of 1 the amounts equal the quantity. Without baseQty the column stays empty and
    // the line counts by its qty.
    void line(int64_t voucherId, int64_t itemId, double qty, std::optional<double> baseQty = std::nullopt)
    {
        auto row = VoucherLinesChanges::insert(voucherId, itemId, qty, 1, qty, qty);
        row.baseQty = baseQty;
        db.voucherLines().insert(ex, row);
    }
    // Writes a voucher with a single line and returns the voucher's id, which the expected rows
    // refer to.
    int64_t move(const QString &type, int64_t itemId, double qty, const QDateTime &date,
                 std::optional<int64_t> partyId = std::nullopt, const QString &status = "active")
    {
        const int64_t v = voucher(type, date, partyId, status);
        line(v, itemId, qty);
        return v;
    }
};

} // namespace

// The opening is 100 + 40 = 140. The rows then run 140 - 10 = 130, 130 + 2 = 132 and 132 - 3 =
// 129. The cancelled vouchers would have shown as 135 in the opening or as an extra 7 among the
// rows.
TEST(ItemStockLedger, PeriodEdgesCancelledVouchersAndTheRunningBalance)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        LedgerBooks b{t.db(), ex};
        const int64_t rice = b.item("Rice", 100);
        const int64_t asha = b.party("Asha Traders");
        b.move("purchase", rice, 40, _day(2025, 3, 31, 23));               // before: opening
        b.move("sale", rice, 5, _day(2025, 3, 10), std::nullopt, "cancelled"); // cancelled: never counts
        const int64_t first = b.move("sale", rice, 10, kFrom);              // the first moment is inside
        const int64_t ret = b.move("sales_return", rice, 2, _day(2025, 6, 1), asha);
        b.move("purchase", rice, 7, _day(2025, 7, 1), asha, "cancelled");
        const int64_t pr = b.move("purchase_return", rice, 3, _day(2026, 3, 31, 23));
        b.move("sale", rice, 50, kTo); // the excluded end: neither a row nor part of the opening

        // The vouchers number 2 and 5 are cancelled, which is why the labels go from INV-3 and
        // SR-4 to PR-6 with a gap.
        const ItemStockLedger ledger = itemStockLedger(ex, t.db(), rice, kFrom, kTo);
        EXPECT_EQ(ledger.item.name, "Rice");
        EXPECT_EQ(ledger.opening, 140);
        ASSERT_EQ(ledger.rows.size(), 3u);
        EXPECT_EQ(ledger.rows[0], (StockLedgerRow{kFrom, "INV-3", std::nullopt, 0, 10, 130, first}));
        EXPECT_EQ(ledger.rows[1], (StockLedgerRow{_day(2025, 6, 1), "SR-4", "Asha Traders", 2, 0, 132, ret}));
        EXPECT_EQ(ledger.rows[2].label, "PR-6");
        EXPECT_EQ(ledger.rows[2].qtyOut, 3);
        EXPECT_EQ(ledger.rows[2].voucherId, pr);
        EXPECT_EQ(ledger.closing, 129);

        // The next year starts from this one's closing plus the sale on its first moment.
        const ItemStockLedger next = itemStockLedger(ex, t.db(), rice, kTo, _day(2027, 4, 1));
        // The sale of 50 at kTo is a row here and not part of the opening: 129 - 50 = 79. The two
        // periods meet without counting it twice or losing it.
        EXPECT_EQ(next.opening, 129);
        EXPECT_EQ(next.rows.size(), 1u);
        EXPECT_EQ(next.closing, 79);
    });
}

// With no rows there is no last balance to take the closing from, so it has to fall back to the
// opening of 12.5 + 3 = 15.5.
TEST(ItemStockLedger, AQuietPeriodClosesAtItsOpening)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        LedgerBooks b{t.db(), ex};
        const int64_t soap = b.item("Soap", 12.5);
        b.move("purchase", soap, 3, _day(2024, 5, 1));
        const ItemStockLedger ledger = itemStockLedger(ex, t.db(), soap, kFrom, kTo);
        EXPECT_TRUE(ledger.rows.empty());
        EXPECT_EQ(ledger.opening, 15.5);
        EXPECT_EQ(ledger.closing, ledger.opening);
    });
}

TEST(ItemStockLedger, BaseQuantitiesTwoLinesOfOneVoucherAndDocumentsThatMoveNothing)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        LedgerBooks b{t.db(), ex};
        const int64_t tiles = b.item("Tiles", 100);
        // 2 boxes of 12, and a line written before base quantities existed.
        const int64_t sale = b.voucher("sale", _day(2025, 5, 1));
        // The base quantity of 24 is what leaves the stock, not the 2 boxes: 100 - 24 = 76, and
        // the second line then takes 1 and leaves 75. The lines stay separate rows although they
        // share a voucher.
        b.line(sale, tiles, 2, 24.0);
        b.line(sale, tiles, 1);
        for (const char *type : {"quotation", "sales_order", "purchase_order", "delivery_challan", "grn", "expense"})
            b.move(type, tiles, 9, _day(2025, 5, 2));
        const ItemStockLedger ledger = itemStockLedger(ex, t.db(), tiles, kFrom, kTo);
        ASSERT_EQ(ledger.rows.size(), 2u);
        EXPECT_EQ(ledger.rows[0].qtyOut, 24);
        EXPECT_EQ(ledger.rows[0].balance, 76);
        EXPECT_EQ(ledger.rows[1].qtyOut, 1);
        EXPECT_EQ(ledger.rows[1].voucherId, sale);
        EXPECT_EQ(ledger.closing, 75);
    });
}

// The ledger counts what stock on hand counts: the variants' openings in its opening, production runs as rows
// under their printed number; so its closing is the stock on hand. Rows print numbers as the papers do.
TEST(ItemStockLedger, VariantOpeningsAndProductionRunsCountAsStockOnHandDoes)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        LedgerBooks b{t.db(), ex};
        saveSetting(ex, t.db(), QStringLiteral("invoice_prefix"), QStringLiteral("AT"));
        const int64_t shirt = b.item("Shirt", 0);
        // The item itself opens with 0, so the 30 can only come from the variant.
        setItemVariantOpeningStock(ex, t.db(), shirt, QString("Red"), QString("M"), 30);
        const auto run = [&](const QDateTime &date, const char *role, double qty, const QString &status = "active") {
            const int64_t v = b.voucher("production", date, std::nullopt, status);
            t.db().productionLines().insert(ex, ProductionLinesChanges::insert(v, shirt, role, qty));
            return v;
        };
        run(_day(2025, 3, 1), "input", 2);                     // before the period: in the opening
        run(_day(2025, 5, 1), "output", 50, "cancelled");      // never counts
        const int64_t made = run(_day(2025, 6, 1), "output", 10); // number 3
        const int64_t bought = b.move("purchase", shirt, 5, _day(2025, 6, 1));
        const int64_t sold = b.move("sale", shirt, 4, _day(2025, 7, 1));

        const ItemStockLedger ledger = itemStockLedger(ex, t.db(), shirt, kFrom, kTo);
        // The opening is 30 - 2 = 28, and the balances are 28 + 10 = 38, 38 + 5 = 43 and 43 - 4 =
        // 39. The run and the purchase fall on the same moment, and the one written first comes
        // first.
        EXPECT_EQ(ledger.opening, 28);
        ASSERT_EQ(ledger.rows.size(), 3u);
        EXPECT_EQ(ledger.rows[0], (StockLedgerRow{_day(2025, 6, 1), "MFG-3", std::nullopt, 10, 0, 38, made, true}));
        EXPECT_EQ(ledger.rows[1], (StockLedgerRow{_day(2025, 6, 1), "PUR-4", std::nullopt, 5, 0, 43, bought}));
        // The saved prefix "AT" replaces INV on the sale, while the run and the purchase keep MFG
        // and PUR.
        EXPECT_EQ(ledger.rows[2], (StockLedgerRow{_day(2025, 7, 1), "AT-5", std::nullopt, 0, 4, 39, sold}));
        EXPECT_EQ(ledger.closing, 39);
        // The two are equal because the books hold no voucher after kTo; a later one would change
        // the stock on hand but not this closing.
        EXPECT_EQ(ledger.closing, itemStock(ex, t.db(), shirt));
        // The 5 passed in comes on top of the 39 counted up to kTo.
        EXPECT_EQ(_itemStockAsOf(ex, t.db(), shirt, kTo, 5), 44);
    });
}

// An unknown id must raise an error, since an empty ledger closing at 0 would look like an item
// without stock.
TEST(ItemStockLedger, AMissingItemFails)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) { EXPECT_THROW(itemStockLedger(ex, t.db(), 42, kFrom, kTo), NoSuchItemError); });
}

} // namespace item_stock_ledger_test
