// Saving the invoice form: the ordered refusals with their texts, the rows a new invoice writes (number,
// series, payments, lines, posting) in one transaction, reopening a saved invoice, saving an edit with its
// change list, and loading a prefill.
#include "services/vouchers/voucher_form_model_worker.h"

#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/invoice_extras_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/series_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"
#include "services/vouchers/invoice_extras.h"
#include "support/fake_clock.h"
#include "support/seed_rows.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace invoice_save_test {

namespace {

const QDateTime kDay(QDate(2026, 6, 1), QTime(10, 0));

class InvoiceSave : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            ensureAccountingReady(ex, db());
            ItemsChanges tea = ItemsChanges::insert("Tea");
            tea.salePrice = 1000.0;
            tea.purchasePrice = 800.0;
            tea.gstRate = 18.0;
            teaId = db().items().insert(ex, tea);
            ItemsChanges soap = ItemsChanges::insert("Soap");
            soap.salePrice = 10.0;
            soap.gstRate = 5.0;
            soap.altUnit = std::optional<QString>("BOX");
            soap.altUnitFactor = std::optional<double>(12.0);
            soapId = db().items().insert(ex, soap);
            customerId = testsupport::insertParty(ex, db(), "Asha Traders", "customer", "27");
            supplierId = testsupport::insertParty(ex, db(), "Supplier Co", "supplier", "27");
            cashId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'cash'"));
            bankId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'bank'"));
            userId = db().users().insert(ex, UsersChanges::insert("meera", "Meera", "x"));
        });
    }

    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }
    int64_t count(const char *sqlText, sql::SqlArgs args = {})
    {
        return run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sqlText, args)); });
    }
    Item item(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return invoiceform::itemById(ex, db(), id); });
    }
    Party party(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return invoiceform::partyById(ex, db(), id); });
    }
    // A form of the type with one line of Tea (₹1,000 + 18% = ₹1,180 on a sale) and the money accounts.
    VoucherForm form(const char *type, std::optional<int64_t> partyId = {})
    {
        VoucherForm f(QString::fromLatin1(type), kDay);
        f.setMoneyAccounts(run([&](sql::Executor &ex) { return moneyAccounts(ex, db()); }));
        if (partyId)
            f.party = party(*partyId);
        f.addPickedItem(item(teaId));
        if (f.isPurchase())
            f.lines[0].rate = 1000;
        return f;
    }
    SaveOutcome save(const VoucherForm &f, const SettingsMap &s = settings)
    {
        return run([&](sql::Executor &ex) { return saveNewInvoice(ex, db(), f, s, userId); });
    }
    int64_t saved(const VoucherForm &f, const SettingsMap &s = settings)
    {
        const SaveOutcome outcome = save(f, s);
        EXPECT_EQ(outcome.refusal, std::nullopt) << outcome.refusal->text.toStdString();
        return outcome.voucherId.value_or(0);
    }
    Voucher stored(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return voucherById(ex, db(), id); });
    }
    std::vector<VoucherLine> storedLines(int64_t id)
    {
        return run([&](sql::Executor &ex) {
            return db().voucherLines().select(ex, "WHERE voucher_id = ? ORDER BY id", {id});
        });
    }
    VoucherForm reopened(int64_t id)
    {
        VoucherForm f;
        f.applySaved(*run([&](sql::Executor &ex) { return invoiceform::loadSavedInvoice(ex, db(), id); }));
        return f;
    }
    SaveOutcome edit(const VoucherForm &f, bool canEdit = true)
    {
        return run([&](sql::Executor &ex) {
            return saveInvoiceEdit(ex, db(), f, settings, canEdit, {userId, "Meera"}, "Typo");
        });
    }
    std::vector<AuditLog> audit(int64_t id)
    {
        return run([&](sql::Executor &ex) { return auditLogsFor(ex, db(), id); });
    }
    double journalSum(int64_t id, const char *column)
    {
        return run([&](sql::Executor &ex) {
            const sql::SqlValue v = ex.scalar(std::string("SELECT COALESCE(SUM(l.") + column +
                                                  "), 0.0) FROM journal_lines l JOIN journal_entries e ON "
                                                  "e.id = l.entry_id WHERE e.voucher_id = ?",
                                              {id});
            return std::holds_alternative<double>(v) ? std::get<double>(v) : double(std::get<int64_t>(v));
        });
    }

    static inline const SettingsMap settings{{"state_code", "27"}};
    testsupport::TempDatabase t;
    std::optional<int64_t> userId;
    int64_t teaId = 0, soapId = 0, customerId = 0, supplierId = 0, cashId = 0, bankId = 0;
};

TEST_F(InvoiceSave, EveryRefusalInItsOrderWritesNothing)
{
    const int64_t earlier = saved([&] {
        VoucherForm f = form("purchase", supplierId);
        f.supplierInvoiceNo = "AB-1";
        return f;
    }());
    ASSERT_GT(earlier, 0);
    const SettingsMap manual{{"state_code", "27"}, {"invoice_numbering_mode", "manual"},
                             {"purchase_numbering_mode", "manual"}};
    const int64_t issued = saved(
        [&] {
            VoucherForm f = form("sale");
            f.docNo = "INV-12";
            return f;
        }(),
        manual);
    ASSERT_GT(issued, 0);

    struct Case
    {
        const char *name;
        std::function<void(VoucherForm &)> change;
        const char *type;
        std::optional<int64_t> party;
        SettingsMap settings;
        SaveRefusal refusal;
    };
    const std::vector<Case> cases = {
        {"purchase without a party", {}, "purchase", {}, settings, {"Select a supplier for this purchase"}},
        {"sales return without a party", {}, "sales_return", {}, settings,
         {"Select a customer for this sales return"}},
        {"purchase return without a party", {}, "purchase_return", {}, settings,
         {"Select a supplier for this purchase return"}},
        {"applied return above the total",
         [](VoucherForm &f) {
             f.appliedReturnId = 99;
             f.appliedReturnAmount = 1180.01;
         },
         "sale", customerId, settings,
         {"The applied Sales Return exceeds this invoice's total -- reduce it before saving"}},
        {"supplier's number missing", [](VoucherForm &f) { f.supplierInvoiceNo = "   "; }, "purchase", supplierId,
         settings, {"Enter the supplier's invoice number"}},
        {"supplier's number again, other case and spaces", [](VoucherForm &f) { f.supplierInvoiceNo = " ab-1 "; },
         "purchase", supplierId, settings,
         {"Bill ab-1 from Supplier Co is already entered. Check the Daybook before entering it again.", 6000}},
        {"typed number missing",
         [](VoucherForm &f) {
             f.supplierInvoiceNo = "AB-2";
             f.docNo = "  ";
         },
         "purchase", supplierId, manual, {"Enter a purchase number"}},
        {"typed number taken", [](VoucherForm &f) { f.docNo = " inv-12 "; }, "sale", {}, manual,
         {"Sale inv-12 has already been issued"}},
        {"Split amount without account",
         [&](VoucherForm &f) {
             f.payMode = "combo";
             f.comboRows = {{cashId, "100"}, {{}, "50"}};
         },
         "sale", customerId, settings, {"Pick an account for every Split line with an amount"}},
        {"Split above the total",
         [&](VoucherForm &f) {
             f.payMode = "combo";
             f.comboRows = {{cashId, "600"}, {bankId, "580.01"}};
         },
         "sale", customerId, settings, {"The Split lines add up to more than the invoice total"}},
        {"Split amount below zero",
         [&](VoucherForm &f) {
             f.payMode = "combo";
             f.comboRows = {{cashId, "1300"}, {bankId, "-120"}};
         },
         "sale", customerId, settings, {"Split amounts cannot be negative"}},
    };
    const int64_t vouchers = count("SELECT COUNT(*) FROM vouchers");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VoucherForm f = form(c.type, c.party);
        if (c.change)
            c.change(f);
        const SaveOutcome outcome = save(f, c.settings);
        EXPECT_EQ(outcome.voucherId, std::nullopt);
        ASSERT_TRUE(outcome.refusal.has_value());
        EXPECT_EQ(outcome.refusal->text.toStdString(), c.refusal.text.toStdString());
        EXPECT_EQ(outcome.refusal->durationMs, c.refusal.durationMs);
        EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), vouchers);
    }

    VoucherForm empty("sale", kDay);
    const SaveOutcome nothing = save(empty);
    EXPECT_FALSE(nothing.voucherId || nothing.refusal) << "no lines, nothing happens";
}

// Quantities, prices and totals a bill may hold, on a new sale and on an edit alike: the sentence names the
// line and the rule, and nothing is written. Up to the limit everything saves exact to the paisa.
TEST_F(InvoiceSave, LimitsOfQuantitiesPricesAndTotals)
{
    const struct
    {
        const char *name;
        double qty;
        double rate;
        double discount;
        std::optional<QString> refusal;
    } cases[] = {
        {"negative quantity", -1, 1000, 0, "Line 2: Quantity cannot be negative"},
        {"quantity 0", 0, 1000, 0, "Line 2: Quantity must be more than 0"},
        {"negative price", 1, -5, 0, "Line 2: Price cannot be negative"},
        {"price above the limit", 1, 10000000000.01, 0, "Line 2: Price: ₹10,00,00,00,000 at most"},
        {"line above the limit", 3, 4000000000, 0, "Line 2: Amount: ₹10,00,00,00,000 at most"},
        {"tax takes the line above", 1, 9000000000, 0, "Line 2: Amount: ₹10,00,00,00,000 at most"},
        {"lines together above", 1, 8000000000, 0, "Total: ₹10,00,00,00,000 at most for one transaction"},
        {"discount above the limit", 1, 1000, 10000000001, "Discount: ₹10,00,00,00,000 at most"},
        {"a price of a quadrillion", 1, 1e15, 0, "Line 2: Price: ₹10,00,00,00,000 at most"},
        {"a billionth of a unit", 1e-9, 1000, 0, "Line 2: Quantity must be more than 0"},
        {"a price that is no number", 1, std::nan(""), 0, "Line 2: Price must be a number"},
        {"a discount that is no number", 1, 1000, std::nan(""), "Discount must be a number"},
        {"a large bill that fits", 1, 7000000000, 0, std::nullopt},
    };
    const auto twoLines = [&](double qty, double rate, double discount) {
        VoucherForm f = form("sale", customerId);
        f.lines[0].rate = 1000000000; // ₹1,18,00,00,000 with its tax
        f.addPickedItem(item(teaId));
        f.lines[1].qty = qty;
        f.lines[1].rate = rate;
        f.discountValue = discount;
        f.discountIsPercent = false;
        return f;
    };
    const int64_t before = count("SELECT COUNT(*) FROM vouchers");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SaveOutcome outcome = save(twoLines(c.qty, c.rate, c.discount));
        EXPECT_EQ(outcome.refusal ? std::optional<QString>(outcome.refusal->text) : std::nullopt, c.refusal);
        if (!c.refusal) {
            EXPECT_EQ(stored(*outcome.voucherId).total, 9440000000.0);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), before + 1);

    // An edit is held to the same rules.
    VoucherForm edited = reopened(count("SELECT MAX(id) FROM vouchers"));
    edited.lines[0].qty = 0;
    EXPECT_EQ(edit(edited).refusal->text, QString("Line 1: Quantity must be more than 0"));
}

TEST_F(InvoiceSave, TypedNumbersWithAndWithoutTrailingDigits)
{
    const SettingsMap manual{{"state_code", "27"}, {"invoice_numbering_mode", "manual"}};
    VoucherForm f = form("sale");
    f.docNo = " GJ/26-27/105 ";
    const Voucher first = stored(saved(f, manual));
    EXPECT_EQ(first.docNo, QString("GJ/26-27/105"));
    EXPECT_EQ(first.number, 105);
    f.docNo = "ABC";
    const Voucher second = stored(saved(f, manual));
    EXPECT_EQ(second.docNo, QString("ABC"));
    EXPECT_EQ(second.number, 106) << "the next number of the type";
}

TEST_F(InvoiceSave, SeriesNamesTheInvoiceAndAdvances)
{
    const QString seriesId = run([&](sql::Executor &ex) {
        testsupport::FakeClock clock;
        return upsertInvoiceSeries(ex, db(), clock, std::nullopt, "Counter A", 15, "A", "sale");
    });
    const SettingsMap fromForty{{"state_code", "27"}, {"invoice_start_number", "40"}};
    VoucherForm f = form("sale");
    f.seriesId = seriesId;
    EXPECT_EQ(run([&](sql::Executor &ex) {
                  return invoiceform::proposedDocNo(ex, db(), "sale", numberingFor("sale", fromForty), seriesId, kDay);
              }),
              "A-15");
    const Voucher v = stored(saved(f, fromForty));
    EXPECT_EQ(v.number, 40);
    EXPECT_EQ(v.docNo, QString("A-15"));
    EXPECT_EQ(run([&](sql::Executor &ex) { return invoiceSeriesById(ex, db(), seriesId); })->nextNumber, 16);
    EXPECT_EQ(v.createdBy, userId);
    EXPECT_EQ(v.status, "active");

    VoucherForm plain = form("sale");
    EXPECT_EQ(stored(saved(plain, fromForty)).docNo, QString("INV-41"));
}

TEST_F(InvoiceSave, AFailedTransactionWritesNothing)
{
    const QString seriesId = run([&](sql::Executor &ex) {
        testsupport::FakeClock clock;
        return upsertInvoiceSeries(ex, db(), clock, std::nullopt, "Counter A", 15, "A", "sale");
    });
    VoucherForm f = form("sale", customerId);
    f.seriesId = seriesId;
    f.payMode = "combo";
    f.comboRows = {{cashId, "100"}};
    f.lines[0].item.id = 9999; // no such item: the line's foreign key fails after the voucher row
    EXPECT_ANY_THROW(save(f));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_payments"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal_entries WHERE voucher_id IS NOT NULL"), 0);
    EXPECT_EQ(run([&](sql::Executor &ex) { return invoiceSeriesById(ex, db(), seriesId); })->nextNumber, 15);
}

TEST_F(InvoiceSave, WalkInSaleClampsItsAmountAndKeepsItsAccount)
{
    VoucherForm f = form("sale");
    f.moneyAccountId = bankId;
    f.paid = "2000";
    const int64_t id = saved(f);
    const Voucher v = stored(id);
    EXPECT_EQ(v.total, 1180);
    EXPECT_EQ(v.amountPaid, 1180);
    EXPECT_EQ(v.paymentAccountId, bankId);
    EXPECT_EQ(v.partyId, std::nullopt);
    EXPECT_EQ(v.subtotal, 1000);
    EXPECT_EQ(v.taxAmount, 180);
    EXPECT_EQ(v.discountType, std::nullopt);
    EXPECT_EQ(v.discountValue, 0);
    EXPECT_EQ(v.notes, std::nullopt);
    EXPECT_EQ(journalSum(id, "debit"), 1180) << "posted with the save";
    EXPECT_EQ(journalSum(id, "credit"), 1180);

    const std::vector<VoucherLine> lines = storedLines(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].gstRate, 18);
    EXPECT_EQ(lines[0].cgst, 90);
    EXPECT_EQ(lines[0].sgst, 90);
    EXPECT_EQ(lines[0].lineTotal, 1180);
    EXPECT_EQ(lines[0].unitCode, QString("PCS"));
    EXPECT_EQ(lines[0].unitFactor, 1.0);
    EXPECT_EQ(lines[0].baseQty, 1.0);
}

TEST_F(InvoiceSave, SplitRowsAreStoredInOrder)
{
    VoucherForm f = form("sale", customerId);
    f.choosePayMode("combo", 1180);
    f.comboRows = {{cashId, "600"}, {{}, ""}, {bankId, "580"}};
    const int64_t id = saved(f);
    EXPECT_EQ(stored(id).amountPaid, 1180);
    EXPECT_EQ(stored(id).paymentAccountId, std::nullopt);
    const auto payments = run([&](sql::Executor &ex) {
        return db().voucherPayments().select(ex, "WHERE voucher_id = ? ORDER BY sort_order", {id});
    });
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].accountId, cashId);
    EXPECT_EQ(payments[0].amount, 600);
    EXPECT_EQ(payments[0].sortOrder, 0);
    EXPECT_EQ(payments[1].accountId, bankId);
    EXPECT_EQ(payments[1].sortOrder, 1);

    f.comboRows = {{cashId, "1180"}};
    EXPECT_EQ(stored(saved(f)).paymentAccountId, cashId);
    f.comboRows = {{cashId, "1180.004"}};
    EXPECT_TRUE(save(f).voucherId.has_value()) << "half a paisa above the total is accepted";
}

TEST_F(InvoiceSave, DiscountUnitsAndTaxStanding)
{
    VoucherForm f = form("sale", customerId);
    f.applyDiscount("10", true);
    f.notes = "  thanks  ";
    const Voucher v = stored(saved(f));
    EXPECT_EQ(v.discountType, QString("percent"));
    EXPECT_EQ(v.discountValue, 10);
    EXPECT_EQ(v.discount, 100);
    EXPECT_EQ(v.subtotal, 900);
    EXPECT_EQ(v.notes, QString("thanks"));

    VoucherForm boxes = form("sale", customerId);
    boxes.lines.clear();
    boxes.addPickedItem(item(soapId));
    boxes.lines[0].unitCode = "BOX";
    boxes.lines[0].qty = 2;
    boxes.lines[0].rate = 120;
    const std::vector<VoucherLine> boxLines = storedLines(saved(boxes));
    EXPECT_EQ(boxLines[0].unitFactor, 12.0);
    EXPECT_EQ(boxLines[0].baseQty, 24.0);

    const SettingsMap composition{{"state_code", "27"}, {"gst_registration_type", "composition"}};
    const int64_t compositionSale = saved(form("sale", customerId), composition);
    EXPECT_EQ(storedLines(compositionSale)[0].gstRate, 0);
    EXPECT_EQ(storedLines(compositionSale)[0].cgst, 0);
    EXPECT_EQ(stored(compositionSale).total, 1000);
    VoucherForm purchase = form("purchase", supplierId);
    purchase.supplierInvoiceNo = " B-7 ";
    const int64_t compositionPurchase = saved(purchase, composition);
    EXPECT_EQ(storedLines(compositionPurchase)[0].gstRate, 18);
    EXPECT_EQ(stored(compositionPurchase).supplierInvoiceNo, QString("B-7"));
    EXPECT_EQ(stored(compositionPurchase).total, 1180);
}

TEST_F(InvoiceSave, SourceVoucherIsStored)
{
    const int64_t sale = saved(form("sale", customerId));
    VoucherForm ret = form("sales_return", customerId);
    ret.sourceVoucherId = sale;
    EXPECT_EQ(stored(saved(ret)).sourceVoucherId, sale);

    const int64_t challan = run([&](sql::Executor &ex) {
        VouchersChanges c = VouchersChanges::insert("delivery_challan", 1, kDay, 0);
        c.partyId = std::optional<int64_t>(customerId);
        return db().vouchers().insert(ex, c);
    });
    const VoucherPrefill prefill{customerId, challan, {{QString("gift wrap"), 5, teaId, 2, 900, std::nullopt}}};
    const PrefillData data = run([&](sql::Executor &ex) { return loadPrefillData(ex, db(), prefill); });
    VoucherForm fromChallan("sale", kDay);
    fromChallan.applyPrefill(prefill, data.party, data.items);
    const int64_t id = saved(fromChallan);
    EXPECT_EQ(stored(id).sourceVoucherId, challan);
    EXPECT_EQ(stored(id).partyId, customerId);
    EXPECT_EQ(storedLines(id)[0].description, QString("gift wrap"));
    EXPECT_EQ(storedLines(id)[0].discountPct, 5);
    EXPECT_EQ(storedLines(id)[0].unitCode, QString("PCS"));
}

TEST_F(InvoiceSave, PrefillDropsWhatNoLongerExists)
{
    run([&](sql::Executor &ex) { ex.execute("DELETE FROM parties WHERE id = ?", {customerId}); });
    const VoucherPrefill prefill{customerId, 1, {{std::nullopt, 0, 4242, 1, 10, QString("BOX")},
                                                 {std::nullopt, 0, soapId, 3, 10, QString("BOX")},
                                                 {std::nullopt, 0, teaId, 1, 5, QString("")}}};
    const PrefillData data = run([&](sql::Executor &ex) { return loadPrefillData(ex, db(), prefill); });
    VoucherForm f("purchase", kDay);
    f.applyPrefill(prefill, data.party, data.items);
    EXPECT_EQ(f.party, std::nullopt);
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0].item.name, "Soap");
    EXPECT_EQ(f.lines[0].unitCode, "BOX");
    EXPECT_EQ(f.lines[1].unitCode, "PCS") << "a blank unit is the item's own";
}

// A line of an item sold by size and colour is stored only with its size and colour, so that the item's stock and
// its size-and-colour grid always agree. A challan's line arrives without one and waits for the grid; the store
// holds to the rule even when the form's copy of the item is out of date.
TEST_F(InvoiceSave, ALineOfAnItemSoldBySizeAndColourIsSavedOnlyWithIt)
{
    int64_t shirtId = 0;
    std::map<std::pair<QString, QString>, int64_t> variants;
    run([&](sql::Executor &ex) {
        ItemsChanges shirt = ItemsChanges::insert("T-shirt");
        shirt.hasVariants = true;
        shirt.salePrice = 400.0;
        shirtId = db().items().insert(ex, shirt);
        setItemColors(ex, db(), shirtId, {"Red"});
        setItemSizes(ex, db(), shirtId, {"S", "M"});
        setItemVariantOpeningStock(ex, db(), shirtId, QString("Red"), QString("S"), 13);
        setItemVariantOpeningStock(ex, db(), shirtId, QString("Red"), QString("M"), 20);
    });
    const auto stockAgrees = [&] {
        return run([&](sql::Executor &ex) {
            double grid = 0;
            for (const auto &[variant, stock] : itemVariantStockMap(ex, db(), shirtId))
                grid += stock;
            return std::pair{itemStock(ex, db(), shirtId), grid};
        });
    };
    const int64_t challan = run([&](sql::Executor &ex) {
        return db().vouchers().insert(ex, VouchersChanges::insert("delivery_challan", 1, kDay, 0));
    });
    const VoucherPrefill prefill{customerId, challan, {{QString("as ordered"), 5, shirtId, 31, 410, QString("PCS")}}};
    const PrefillData data = run([&](sql::Executor &ex) { return loadPrefillData(ex, db(), prefill); });
    VoucherForm f("sale", kDay);
    f.applyPrefill(prefill, data.party, data.items);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_TRUE(f.lines[0].awaitsVariant());
    EXPECT_EQ(f.lineAwaitingVariant(), 0);
    const SaveOutcome refused = save(f);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text, QString("Choose a size and colour for T-shirt"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE type = 'sale'"), 0);

    // The grid splits the line: 13 red S and 18 red M, at the challan's price and discount.
    VariantGrid grid = VariantGrid::build(f.lines[0].item, true, {"Red"}, {"S", "M"}, {}, {});
    grid.forLine = f.lines[0];
    const auto cells = grid.cellsToAdd({{{"Red", "S"}, "13"}, {{"Red", "M"}, "18"}});
    const std::vector<int64_t> ids =
        run([&](sql::Executor &ex) { return invoiceform::variantIdsFor(ex, db(), shirtId, VariantGrid::keysOf(cells)); });
    std::vector<FormLine> made;
    for (size_t i = 0; i < cells.size(); ++i)
        made.push_back(grid.lineFor(cells[i], grid.priceFrom(grid.priceText()), ids[i]));
    f.replaceLine(0, made);
    EXPECT_EQ(f.lineAwaitingVariant(), std::nullopt);
    const int64_t sale = saved(f);
    const std::vector<VoucherLine> lines = storedLines(sale);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].qty, 18);
    EXPECT_EQ(lines[1].rate, 410);
    EXPECT_EQ(lines[1].discountPct, 5);
    EXPECT_EQ(stockAgrees(), std::pair(2.0, 2.0));

    // Tea set to sell by size and colour after the form took its copy: the store refuses the line in the same words.
    VoucherForm stale = form("sale", customerId);
    run([&](sql::Executor &ex) {
        ItemsChanges sized;
        sized.hasVariants = true;
        return db().items().updateById(ex, sized, teaId);
    });
    const SaveOutcome late = save(stale);
    ASSERT_TRUE(late.refusal);
    EXPECT_EQ(late.refusal->text, QString("Choose a size and colour for Tea"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE type = 'sale'"), 1);

    // An edit that drops a line's size and colour is refused too, and the sale stands as it was.
    VoucherForm edited = reopened(sale);
    edited.lines[1].itemVariantId.reset();
    EXPECT_EQ(edit(edited).refusal->text, QString("Choose a size and colour for T-shirt"));
    EXPECT_EQ(storedLines(sale), lines);
}

TEST_F(InvoiceSave, PayModesReopenAsSaved)
{
    const auto savedWith = [&](const char *mode, std::optional<int64_t> partyId, std::optional<int64_t> account) {
        VoucherForm f = form("sale", partyId);
        f.moneyAccountId = account;
        f.choosePayMode(QString::fromLatin1(mode), 1180);
        if (f.payMode == "combo")
            f.comboRows = {{cashId, "180"}, {bankId, "1000"}};
        return saved(f);
    };
    const VoucherForm cash = reopened(savedWith("cash", customerId, bankId));
    EXPECT_EQ(cash.payMode, "cash");
    EXPECT_EQ(cash.paid, "1180.00");
    const VoucherForm bank = reopened(savedWith("bank", customerId, cashId));
    EXPECT_EQ(bank.payMode, "bank");
    EXPECT_EQ(bank.moneyAccountId, bankId);
    const VoucherForm credit = reopened(savedWith("credit", customerId, bankId));
    EXPECT_EQ(credit.payMode, "credit");
    EXPECT_EQ(credit.paid, "");
    const VoucherForm split = reopened(savedWith("combo", customerId, cashId));
    EXPECT_EQ(split.payMode, "combo");
    ASSERT_EQ(split.comboRows.size(), 2u);
    EXPECT_EQ(split.comboRows[1].accountId, bankId);
    EXPECT_EQ(split.comboRows[1].amount, "1000.00");

    // A sale without a party is received in full, whatever was typed.
    VoucherForm walkIn = form("sale");
    walkIn.paid = "500";
    const VoucherForm reopenedWalkIn = reopened(saved(walkIn));
    EXPECT_EQ(reopenedWalkIn.party, std::nullopt);
    EXPECT_EQ(reopenedWalkIn.partyButtonText(), "Cash Sale (no party)");
    EXPECT_EQ(reopenedWalkIn.paid, "1180.00");
    EXPECT_TRUE(reopenedWalkIn.isEdit());
    EXPECT_EQ(reopenedWalkIn.docNo, "INV-5");
    EXPECT_EQ(reopenedWalkIn.saveCaption(1180), QString::fromUtf8("Save changes — ₹1,180.00"));
    EXPECT_EQ(reopenedWalkIn.numberHelp(NumberingMode::manual), "The number never changes once issued.");
}

TEST_F(InvoiceSave, EditsAuditOnlyWhatChanged)
{
    const int64_t id = saved(form("sale", customerId));
    VoucherForm f = reopened(id);
    ASSERT_EQ(f.lines.size(), 1u);

    EXPECT_EQ(edit(f).voucherId, id);
    EXPECT_TRUE(audit(id).empty()) << "no change, no audit row";
    EXPECT_EQ(journalSum(id, "debit"), 1180) << "posted again";

    f.notes = "  call first ";
    edit(f);
    ASSERT_EQ(audit(id).size(), 1u);
    EXPECT_EQ(audit(id)[0].changes.toStdString(), R"({"Notes":{"old":"","new":"call first"}})");
    EXPECT_EQ(audit(id)[0].reason, "Typo");
    EXPECT_EQ(audit(id)[0].userName, "Meera");

    f = reopened(id);
    f.lines[0].qty = 2;
    f.addPickedItem(item(soapId));
    edit(f);
    const nlohmann::json changes = nlohmann::json::parse(audit(id)[0].changes.toStdString());
    EXPECT_EQ(changes["Items"]["old"], "Tea: 1 PCS x ₹1,000.00");
    EXPECT_EQ(changes["Items"]["new"], "Tea: 2 PCS x ₹1,000.00; Soap: 1 PCS x ₹10.00");
    EXPECT_EQ(changes["Total"]["new"], "₹2,371.00");
    EXPECT_FALSE(changes.contains("Notes"));
    EXPECT_EQ(storedLines(id).size(), 2u);
    EXPECT_EQ(journalSum(id, "debit"), 2371);
}

// A walk-in sale stored by an older version with a blank "Received now" (amount paid 0) is read as received in
// full: it reopens so, and an edit records only what the user changed.
TEST_F(InvoiceSave, AnOlderWalkInSaleEditedRecordsOnlyWhatTheUserChanged)
{
    const struct
    {
        const char *name;
        std::function<void(VoucherForm &)> change;
        std::string audit; // the change list; empty for no audit row
    } cases[] = {
        {"nothing changed", [](VoucherForm &) {}, ""},
        {"a note", [](VoucherForm &f) { f.notes = "call first"; }, R"({"Notes":{"old":"","new":"call first"}})"},
        {"a customer chosen", [this](VoucherForm &f) { f.party = party(customerId); },
         R"({"Party":{"old":"Cash","new":"Asha Traders"}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t id = saved(form("sale"));
        run([&](sql::Executor &ex) { return ex.execute("UPDATE vouchers SET amount_paid = 0 WHERE id = ?", {id}); });
        VoucherForm f = reopened(id);
        EXPECT_EQ(f.paid, "1180.00");
        EXPECT_EQ(f.payMode, "cash");
        c.change(f);
        ASSERT_EQ(edit(f).voucherId, id);
        const std::vector<AuditLog> rows = audit(id);
        if (c.audit.empty()) {
            EXPECT_TRUE(rows.empty());
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].changes.toStdString(), c.audit);
        }
        EXPECT_EQ(stored(id).amountPaid, 1180);
    }
}

TEST_F(InvoiceSave, EditRefusalsAndSplitRemoval)
{
    VoucherForm split = form("sale", customerId);
    split.choosePayMode("combo", 1180);
    split.comboRows = {{cashId, "600"}, {bankId, "580"}};
    const int64_t id = saved(split);
    VoucherForm f = reopened(id);
    f.notes = "changed";

    const SaveOutcome refused = edit(f, false);
    EXPECT_EQ(refused.refusal->text.toStdString(), "Only the owner can edit a saved transaction");
    EXPECT_EQ(run([&](sql::Executor &ex) { return checkInvoiceEdit(ex, db(), f, settings, false); })->text,
              "Only the owner can edit a saved transaction");
    EXPECT_EQ(stored(id).notes, std::nullopt);

    f.choosePayMode("cash", 1180);
    EXPECT_EQ(f.paid, "1180.00") << "an empty field fills when leaving Split";
    EXPECT_EQ(edit(f).voucherId, id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_payments WHERE voucher_id = ?", {id}), 0);
    EXPECT_EQ(stored(id).paymentAccountId, cashId);

    VoucherForm first = form("purchase", supplierId);
    first.supplierInvoiceNo = "P-1";
    saved(first);
    VoucherForm second = form("purchase", supplierId);
    second.supplierInvoiceNo = "P-2";
    const int64_t secondId = saved(second);
    VoucherForm editing = reopened(secondId);
    editing.notes = "x";
    EXPECT_EQ(edit(editing).voucherId, secondId) << "its own number is accepted";
    editing.supplierInvoiceNo = "p-1";
    const SaveOutcome clash = edit(editing);
    EXPECT_EQ(clash.refusal->text.toStdString(), "Bill p-1 from Supplier Co is already entered under another transaction.");
    EXPECT_EQ(clash.refusal->durationMs, 6000);
    editing.party.reset();
    EXPECT_EQ(edit(editing, false).refusal->text.toStdString(), "Select a supplier for this purchase")
        << "the party comes before the right";
}

} // namespace

} // namespace invoice_save_test
