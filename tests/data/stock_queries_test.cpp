/*
 * Checks item stock, variant stock, the stock summary and the dated stock value against figures
 * worked by hand. Each test opens a temporary database, and nearly all write their rows through
 * StockBooks inside a sync call and then query with the same executor. Movements are often read
 * through more than one query, so a counting rule changed in one of them but not in the others
 * shows up. The watch test instead waits for the summary to be delivered again after a write to
 * each of five tables.
 */
#include "data/database/store/app_database.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace stock_queries_test {

using testsupport::TempDatabase;

namespace {

// The year is fixed, so the cut-off dates in the tests, from January 2025 to January 2026, fall at
// known places before, between or after the vouchers.
QDateTime _at(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, 0));
}

// Writes items, vouchers and their lines straight to the tables, as the forms will.
struct StockBooks
{
    // Both references are borrowed, so a StockBooks must not outlive the sync callback whose
    // executor it holds.
    const AppDatabase &db;
    sql::Executor &ex;
    // Raised before use, so the first voucher gets 1. The count runs over all types together and
    // starts again in each new StockBooks.
    int64_t number = 0;

    int64_t item(const QString &name, double opening = 0, double price = 0)
    {
        return db.items().insert(ex, ItemsChanges::insert(name, {.purchasePrice = price, .openingStock = opening}));
    }
    // The variant has a colour and no size. The opening is stored under the same item and colour
    // that found or created the row, so it lands on the variant whose id is returned.
    int64_t variant(int64_t itemId, const char *colour, double opening)
    {
        const int64_t id = findOrCreateItemVariant(ex, db, itemId, QString(colour), std::nullopt);
        setItemVariantOpeningStock(ex, db, itemId, QString(colour), std::nullopt, opening);
        return id;
    }
    int64_t voucher(const QString &type, const QDateTime &date = _at(5, 1), const QString &status = "active")
    {
        return db.vouchers().insert(ex, VouchersChanges::insert(type, ++number, date, 0, {.status = status}));
    }
    // The rate of 1 only makes the amounts equal the quantity. A baseQty left at nullopt is
    // written as NULL, which is how a line without a base quantity is made.
    void line(int64_t voucherId, int64_t itemId, double qty, std::optional<double> baseQty = std::nullopt,
              std::optional<int64_t> variantId = std::nullopt)
    {
        auto row = VoucherLinesChanges::insert(voucherId, itemId, qty, 1, qty, qty);
        row.baseQty = baseQty;
        row.itemVariantId = variantId;
        db.voucherLines().insert(ex, row);
    }
    // A one-line voucher.
    int64_t move(const QString &type, int64_t itemId, double qty, const QDateTime &date = _at(5, 1),
                 const QString &status = "active")
    {
        const int64_t v = voucher(type, date, status);
        line(v, itemId, qty);
        return v;
    }
    // The role is free text here, so a test can also write one that the stock queries do not
    // count.
    void production(int64_t voucherId, int64_t itemId, const QString &role, double qty,
                    std::optional<int64_t> variantId = std::nullopt)
    {
        db.productionLines().insert(ex, ProductionLinesChanges::insert(voucherId, itemId, role, qty,
                                                                         {.itemVariantId = variantId}));
    }
    // Only the status changes and the lines stay stored, so a stock query has to leave them out by
    // looking at their voucher.
    void cancel(int64_t voucherId)
    {
        db.vouchers().updateById(ex, {.status = QString("cancelled")}, voucherId);
    }
    double stock(int64_t itemId) { return itemStock(ex, db, itemId); }
    double summaryStock(int64_t itemId)
    {
        for (const auto &row : stockSummary(ex, db)) {
            if (row.id == itemId)
                return row.stock;
        }
        // An item missing from the summary throws instead of giving 0, which could pass for a real
        // stock figure.
        throw std::runtime_error("not in the summary");
    }
};

} // namespace

// Each type gets an item of its own, opening with 10 at a price of 2, so a wrong movement is
// reported under its type and cannot be hidden by another one.
TEST(Stock, EachVoucherTypeMovesByTheRule)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        StockBooks b{t.db(), ex};
        struct Case
        {
            const char *type;
            double change;
        };
        // Four types move stock. A production voucher is 0 here because its ordinary voucher lines
        // do not count; its stock moves through production lines. The last entry stands for a type
        // the queries do not know, which moves nothing.
        const Case cases[] = {
            {"purchase", 5},   {"sales_return", 5}, {"sale", -5},          {"purchase_return", -5},
            {"quotation", 0},  {"sales_order", 0},  {"purchase_order", 0}, {"delivery_challan", 0},
            {"grn", 0},        {"payment_in", 0},   {"expense", 0},        {"production", 0},
            {"something", 0},
        };
        double value = 0;
        for (const Case &c : cases) {
            const int64_t item = b.item(QString("Item ") + c.type, 10, 2);
            b.move(c.type, item, 5);
            EXPECT_EQ(b.stock(item), 10 + c.change) << c.type;
            EXPECT_EQ(b.summaryStock(item), 10 + c.change) << c.type;
            value += (10 + c.change) * 2;
        }
        // The four changes cancel out over the 13 items, so the value is 13 x 10 x 2 = 260.
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2026, 1, 1)), value);
    });
}

TEST(Stock, BaseQuantityOrOldQuantityAndCancelledVouchersMoveNothing)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        StockBooks b{t.db(), ex};
        const int64_t kurta = b.item("Kurta", 100, 10);
        // A sale of 2 boxes of 12: base quantity 24.
        const int64_t sale = b.voucher("sale");
        // The base quantity wins over the quantity of 2: 100 - 24 = 76.
        b.line(sale, kurta, 2, 24.0);
        EXPECT_EQ(b.stock(kurta), 76);
        // A line written before base quantities existed counts its qty.
        b.move("purchase", kurta, 6);
        EXPECT_EQ(b.stock(kurta), 82);
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2025, 6, 1)), 820);

        // The 24 sold come back: 82 + 24 = 106, worth 1060 at a price of 10.
        b.cancel(sale);
        EXPECT_EQ(b.stock(kurta), 106);
        EXPECT_EQ(b.summaryStock(kurta), 106);
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2025, 6, 1)), 1060);
        // Stored as cancelled from the start, unlike the sale above, which was active first. Its
        // 1000 must not count either way.
        b.move("purchase", kurta, 1000, _at(5, 2), "cancelled");
        EXPECT_EQ(b.stock(kurta), 106);
    });
}

TEST(Stock, ProductionCountsInStockSummaryValueAndTheVariantItNames)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        StockBooks b{t.db(), ex};
        const int64_t item = b.item("Dyed cloth", 0, 3);
        const int64_t red = b.variant(item, "Red", 0);
        const int64_t blue = b.variant(item, "Blue", 2);
        const int64_t make = b.voucher("production");
        b.production(make, item, "output", 10);            // an older file's line: the item alone
        b.production(make, item, "output", 5, red);
        const int64_t use = b.voucher("production");
        b.production(use, item, "input", 4);
        b.production(use, item, "input", 1, blue);
        // A role other than input or output moves nothing, neither for the item nor for the
        // variant it names.
        b.production(use, item, "byproduct", 50, red);
        // The blue opening of 2, plus 10 and 5 made, less 4 and 1 used, gives 12.
        EXPECT_EQ(b.stock(item), 12);
        EXPECT_EQ(b.summaryStock(item), 12);
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2026, 1, 1)), 36); // 12 at ₹3
        // The 10 made without a variant count for the item alone, so red holds just its own 5.
        EXPECT_EQ(itemVariantStock(ex, t.db(), red), 5);
        EXPECT_EQ(itemVariantStock(ex, t.db(), blue), 1);
        EXPECT_EQ(itemVariantStockMap(ex, t.db(), item), (VariantStockMap{{red, 5}, {blue, 1}}));
        // Cancelling takes away both output lines, 12 - 15 = -3, while the input voucher still
        // counts. Stock and value may go below zero and are not held at 0.
        b.cancel(make);
        EXPECT_EQ(b.stock(item), -3);
        EXPECT_EQ(b.summaryStock(item), -3);
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2026, 1, 1)), -9);
        // Red stays in the map with 0, and blue is unchanged because its line belongs to the other
        // voucher.
        EXPECT_EQ(itemVariantStockMap(ex, t.db(), item), (VariantStockMap{{red, 0}, {blue, 1}}));
    });
}

TEST(Stock, VariantsCountTheirOwnOpeningAndTheLinesThatNameThem)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        StockBooks b{t.db(), ex};
        const int64_t shirt = b.item("Shirt", 5, 100);
        const int64_t red = b.variant(shirt, "Red", 10);
        const int64_t blue = b.variant(shirt, "Blue", 20);
        const int64_t green = b.variant(shirt, "Green", 0);
        const int64_t sale = b.voucher("sale");
        b.line(sale, shirt, 3, std::nullopt, red);
        b.line(sale, shirt, 1, std::nullopt, std::nullopt); // the item without a variant
        b.move("quotation", shirt, 7);
        const int64_t purchase = b.voucher("purchase");
        b.line(purchase, shirt, 4, std::nullopt, blue);
        const int64_t cancelled = b.voucher("sale", _at(5, 3), "cancelled");
        b.line(cancelled, shirt, 9, std::nullopt, blue);

        // The item: its opening, every variant's opening and all its lines.
        EXPECT_EQ(b.stock(shirt), 5 + 10 + 20 + 0 - 3 - 1 + 4);
        EXPECT_EQ(b.summaryStock(shirt), 35);
        EXPECT_EQ(itemVariantStock(ex, t.db(), red), 7);
        EXPECT_EQ(itemVariantStock(ex, t.db(), blue), 24);
        EXPECT_EQ(itemVariantStock(ex, t.db(), green), 0);
        // A variant id that does not exist gives 0, whereas itemStock throws for an unknown item.
        EXPECT_EQ(itemVariantStock(ex, t.db(), 9999), 0);
        EXPECT_EQ(itemVariantStockMap(ex, t.db(), shirt), (VariantStockMap{{red, 7}, {blue, 24}, {green, 0}}));
        EXPECT_TRUE(itemVariantStockMap(ex, t.db(), b.item("Plain")).empty());
        // Variant openings count in the value whatever the date.
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2025, 1, 1)), 35 * 100);
    });
}

TEST(Stock, ValueCountsVouchersBeforeTheDateAndNegativeStockLowersIt)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        StockBooks b{t.db(), ex};
        const int64_t rice = b.item("Rice", 10, 45.5);
        const int64_t salt = b.item("Salt", 0, 0.333);
        b.move("purchase", rice, 4, _at(6, 14, 23));   // the day before: counted
        b.move("purchase", rice, 100, _at(6, 15, 0));  // on the date itself: not counted
        b.move("purchase", rice, 100, _at(6, 15, 18)); // later that day: not counted
        b.move("sale", salt, 3, _at(6, 1));             // sold below zero
        // 14 x 45.50 = 637.00; -3 x 0.333 = -0.999, rounded to -1.00.
        EXPECT_DOUBLE_EQ(stockValueAsOf(ex, t.db(), QDate(2025, 6, 15)), 636.0);
        // One day later both purchases of 15 June count: 10 + 4 + 100 + 100 = 214.
        EXPECT_DOUBLE_EQ(stockValueAsOf(ex, t.db(), QDate(2025, 6, 16)), (214 * 45.5) - 1.0);
        EXPECT_EQ(b.stock(salt), -3);

        // A voucher dated in the future counts in the item's stock and the summary.
        b.move("purchase", salt, 8, QDateTime::currentDateTime().addYears(2));
        EXPECT_EQ(b.stock(salt), 5);
        EXPECT_EQ(b.summaryStock(salt), 5);
        // The value keeps to its date, so the purchase two years ahead leaves it unchanged
        // although the item's stock has risen from -3 to 5.
        EXPECT_DOUBLE_EQ(stockValueAsOf(ex, t.db(), QDate(2025, 6, 16)), (214 * 45.5) - 1.0);
    });
    TempDatabase empty;
    // With no items at all the value is 0, not a failure or a null.
    EXPECT_EQ(empty.sync([&](sql::Executor &ex) { return stockValueAsOf(ex, empty.db(), QDate(2025, 1, 1)); }), 0.0);
}

TEST(Stock, AnUnknownItemFails)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) { EXPECT_THROW(itemStock(ex, t.db(), 4242), NoSuchItemError); });
}

// The items are inserted out of name order. "Apron" and "apron" are equal without case, and the
// one inserted first is expected first. The last two rows are compared whole, one with its fields
// set and one with the defaults.
TEST(Stock, TheSummaryListsEveryItemByNameWithoutCase)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        StockBooks b{t.db(), ex};
        const int64_t zari = b.item("zari", 1);
        const int64_t apron = b.item("Apron", 2);
        const int64_t beads = b.item("beads", 3);
        const int64_t apronSmall = b.item("apron", 4);
        t.db().items().updateById(ex, {.unit = QString("BOX"), .minStock = 5.0, .hasVariants = true}, beads);
        const auto rows = stockSummary(ex, t.db());
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].id, apron);
        EXPECT_EQ(rows[1].id, apronSmall);
        EXPECT_EQ(rows[2], (StockSummaryRow{beads, "beads", "BOX", 5.0, true, 3}));
        EXPECT_EQ(rows[3], (StockSummaryRow{zari, "zari", "PCS", std::nullopt, false, 1}));
    });
}

TEST(Stock, TheSummaryComesAgainAfterAWriteToEachOfItsTables)
{
    TempDatabase t;
    AppDatabase &db = t.db();
    int64_t item = 0, voucher = 0;
    t.sync([&](sql::Executor &ex) {
        StockBooks b{db, ex};
        item = b.item("Kurta", 1);
        voucher = b.voucher("production");
    });
    QObject context;
    std::vector<double> seen;
    auto handle = watchStockSummary(db, &context, [&](const std::vector<StockSummaryRow> &rows) {
        // An empty list is recorded as -1, a figure that none of the expected stocks has.
        seen.push_back(rows.empty() ? -1 : rows.front().stock);
    });
    // The first delivery must arrive before any write; otherwise it could be taken for the answer
    // to the first write.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), 1);

    // The order matters, since each write builds on the rows left by those before it and the
    // expected figures below add up in the same order.
    const std::vector<std::pair<const char *, std::function<void(sql::Executor &)>>> writes{
        {"items", [&](sql::Executor &ex) { db.items().updateById(ex, {.openingStock = 2.0}, item); }},
        {"item_variants", [&](sql::Executor &ex) { StockBooks{db, ex}.variant(item, "Red", 3); }},
        {"voucher_lines", [&](sql::Executor &ex) { StockBooks{db, ex}.line(voucher, item, 100); }},
        {"vouchers", [&](sql::Executor &ex) { db.vouchers().updateById(ex, {.type = QString("purchase")}, voucher); }},
        {"production_lines", [&](sql::Executor &ex) { StockBooks{db, ex}.production(voucher, item, "output", 7); }},
    };
    // The opening becomes 2, then the variant adds 3. The line of 100 changes nothing while its
    // voucher is a production, so 5 comes again; turning the voucher into a purchase makes it
    // count, 105. The output of 7 then gives 112.
    const double expected[] = {2, 5, 5, 105, 112};
    for (size_t i = 0; i < writes.size(); ++i) {
        // Deliveries are counted, not figures compared, because the third write must bring a new
        // delivery although the stock stays at 5.
        const size_t before = seen.size();
        t.sync(writes[i].second);
        ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() > before; })) << writes[i].first;
        EXPECT_EQ(seen.back(), expected[i]) << writes[i].first;
    }
}

} // namespace stock_queries_test
