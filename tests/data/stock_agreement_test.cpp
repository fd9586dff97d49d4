// Every stock figure counts the same movements: the statements' stock, the stock summary, one item's stock, the
// size-and-colour stock, the item stock ledger and the year split's carried stock, over books with opening stock
// on sizes, a purchase, sales, a return, a cancelled sale and a production run, against figures worked by hand.

#include "core/accounting/system_keys.h"
#include "core/format/money.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/company/year_split_queries_worker.h"
#include "data/database/items/item_stock_ledger_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/manufacturing/manufacturing_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/reports/statement_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <map>

namespace stock_agreement_test {

using testsupport::TempDatabase;

namespace {

QDateTime on(int y, int m, int d, int hh = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0));
}

struct Shop
{
    int64_t tshirt = 0, belt = 0, combo = 0, sizeS = 0, sizeM = 0;
};

// A clothes shop: T-shirts at ₹250 with 10 in S and 10 in M, belts at ₹150 with 20; bought 10 M, sold 5 M
// (and 2 S on a sale later cancelled), 1 M returned; 5 belts bought, 3 sold. On 1 Sep a run uses 3 M T-shirts
// and 3 belts with ₹150 of labour to make 3 combos, whose purchase price becomes ₹450.
Shop openShop(sql::Executor &ex, AppDatabase &db)
{
    ensureAccountingReady(ex, db);
    Shop s;
    const auto item = [&](const char *name, double price, double opening, bool variants) {
        ItemsChanges c = ItemsChanges::insert(QString::fromLatin1(name), {.openingStock = opening});
        c.purchasePrice = price;
        c.hasVariants = variants;
        return db.items().insert(ex, c);
    };
    s.tshirt = item("T-shirt", 250, 0, true);
    s.belt = item("Belt", 150, 20, false);
    s.combo = item("Combo", 0, 0, false);
    setItemSizes(ex, db, s.tshirt, {"S", "M"});
    setItemVariantOpeningStock(ex, db, s.tshirt, std::nullopt, QString("S"), 10);
    setItemVariantOpeningStock(ex, db, s.tshirt, std::nullopt, QString("M"), 10);
    s.sizeS = findOrCreateItemVariant(ex, db, s.tshirt, std::nullopt, QString("S"));
    s.sizeM = findOrCreateItemVariant(ex, db, s.tshirt, std::nullopt, QString("M"));

    int64_t number = 0;
    const auto voucher = [&](const char *type, const QDateTime &date,
                             std::vector<std::tuple<int64_t, double, std::optional<int64_t>>> lines,
                             const char *status = "active") {
        const int64_t v = db.vouchers().insert(
            ex, VouchersChanges::insert(QString::fromLatin1(type), ++number, date, 0,
                                        {.status = QString::fromLatin1(status)}));
        for (const auto &[itemId, qty, variant] : lines) {
            VoucherLinesChanges l = VoucherLinesChanges::insert(v, itemId, qty, 1, qty, qty);
            l.itemVariantId = variant;
            db.voucherLines().insert(ex, l);
        }
    };
    voucher("purchase", on(2026, 5, 10, 11), {{s.tshirt, 10, s.sizeM}, {s.belt, 5, std::nullopt}});
    voucher("sale", on(2026, 6, 5, 12), {{s.tshirt, 5, s.sizeM}, {s.belt, 3, std::nullopt}});
    voucher("sale", on(2026, 6, 6, 12), {{s.tshirt, 2, s.sizeS}}, "cancelled");
    voucher("sales_return", on(2026, 6, 20, 15), {{s.tshirt, 1, s.sizeM}});
    NewProductionRun run{on(2026, 9, 1, 10), {{s.tshirt, 3, s.sizeM}, {s.belt, 3}}, {{s.combo, 3}}, 150};
    run.paymentAccountId = systemAccounts(ex, db).value(QString::fromLatin1(SystemKey::cash));
    createProductionVoucher(ex, db, run);
    return s;
}

} // namespace

TEST(StockAgreement, EveryStockFigureCountsTheSameMovements)
{
    TempDatabase t;
    t.sync([&](sql::Executor &ex) {
        const Shop s = openShop(ex, t.db());
        ASSERT_EQ(t.db().items().byId(ex, s.combo)->purchasePrice, 450);

        // The items list and one item's stock: 23, 19 and 3.
        const std::map<int64_t, double> expected{{s.tshirt, 23}, {s.belt, 19}, {s.combo, 3}};
        const std::vector<StockSummaryRow> summary = stockSummary(ex, t.db());
        ASSERT_EQ(summary.size(), 3u);
        for (const StockSummaryRow &row : summary) {
            EXPECT_EQ(row.stock, expected.at(row.id)) << row.name.toStdString();
            EXPECT_EQ(itemStock(ex, t.db(), row.id), row.stock) << row.name.toStdString();
        }
        // Sizes: S keeps its 10 (the cancelled sale moves nothing), M 10 + 10 − 5 + 1 − 3.
        EXPECT_EQ(itemVariantStockMap(ex, t.db(), s.tshirt), (VariantStockMap{{s.sizeS, 10}, {s.sizeM, 13}}));
        EXPECT_EQ(itemVariantStock(ex, t.db(), s.sizeM), 13);

        // The statements value that stock: 23 × 250 + 19 × 150 + 3 × 450; before the run, 26 T-shirts and 22
        // belts.
        const QDateTime yearStart = on(2026, 4, 1), yearEnd = on(2027, 4, 1);
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2026, 9, 2)), 9950);
        EXPECT_EQ(stockValueAsOf(ex, t.db(), QDate(2026, 9, 1)), 9800);
        const ProfitAndLoss pl = profitAndLoss(ex, t.db(), yearStart, yearEnd);
        EXPECT_EQ(pl.openingStock, 8000); // 20 T-shirts in sizes and 20 belts
        EXPECT_EQ(pl.closingStock, 9950);
        const BalanceSheet sheet = balanceSheet(ex, t.db(), yearEnd);
        const int64_t stockAccount = systemAccounts(ex, t.db()).value(QString::fromLatin1(SystemKey::stock));
        double inSheet = 0;
        for (const PlRow &row : sheet.assets)
            inSheet += row.accountId == stockAccount ? row.amount : 0;
        EXPECT_EQ(inSheet, 9950);

        // The stock ledger starts from the openings on the sizes and ends at the stock on hand, the run a row.
        const ItemStockLedger ledger = itemStockLedger(ex, t.db(), s.tshirt, yearStart, yearEnd);
        EXPECT_EQ(ledger.opening, 20);
        std::vector<std::pair<double, double>> moves;
        for (const StockLedgerRow &row : ledger.rows)
            moves.emplace_back(row.qtyIn, row.qtyOut);
        EXPECT_EQ(moves, (std::vector<std::pair<double, double>>{{10, 0}, {0, 5}, {1, 0}, {0, 3}}));
        EXPECT_TRUE(ledger.rows.back().production);
        EXPECT_EQ(ledger.closing, 23);
        for (const int64_t id : {s.belt, s.combo})
            EXPECT_EQ(itemStockLedger(ex, t.db(), id, yearStart, yearEnd).closing, expected.at(id));

        // The year split carries what the old book closes with, after the run and before it.
        for (const auto &[split, value] : {std::pair(yearEnd, 9950.0), std::pair(on(2026, 9, 1), 9800.0)}) {
            SCOPED_TRACE(split.toString(Qt::ISODate).toStdString());
            const FinancialYearCarry carry = readFinancialYearCarry(ex, t.db(), split);
            double carried = 0;
            for (const auto &[item, stock] : carry.items)
                carried = r2(carried + itemStockValue(stock, item.purchasePrice));
            EXPECT_EQ(carried, value);
            EXPECT_EQ(carried, stockValueAsOf(ex, t.db(), split.date()));
        }
        const FinancialYearCarry carry = readFinancialYearCarry(ex, t.db(), yearEnd);
        for (const auto &[item, stock] : carry.items)
            EXPECT_EQ(stock, expected.at(item.id)) << item.name.toStdString();
    });
}

} // namespace stock_agreement_test
