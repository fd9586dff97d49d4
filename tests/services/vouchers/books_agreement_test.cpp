// A small set of books written through the program's own save paths, and the reports read over them: every
// statement, schedule and register must tell the same story (the trial balance and the balance sheet balance,
// the balance sheet's profit is the profit and loss's, the ageing adds up to the parties' balances, Cash & Bank
// to the money accounts and to an account added at once, the GST reports to the tax ledgers to the paisa where a
// tax is held on a voucher alone, an item's stock to its size-and-colour grid, a production run's ledger lines
// to the run).

#include "services/vouchers/voucher_form_model_worker.h"

#include "core/accounting/system_keys.h"
#include "core/format/money.h"
#include "core/gst/gst_engine.h"
#include "core/import/gst/gst_return_parser.h"
#include "core/invoice/numbering.h"
#include "data/database/accounting/account_queries_worker.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/accounting/ledger_queries_worker.h"
#include "data/database/gst/gst_import_queries_worker.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/database/items/item_stock_ledger_queries_worker.h"
#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/manufacturing/manufacturing_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/reports/statement_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/document_queries_worker.h"
#include "data/database/vouchers/invoice_document_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/money_voucher_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "services/documents/document_rows.h"
#include "services/export/report_workbooks.h"
#include "services/share/party_messages_worker.h"
#include "services/vouchers/money_forms.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace books_agreement_test {

namespace {

QDateTime on(int y, int m, int d, int hh = 10)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0));
}

constexpr double kPaisa = 0.005;

class BooksAgreement : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) { ensureAccountingReady(ex, db()); });
    }

    AppDatabase &db() { return t.db(); }
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }

    int64_t item(const char *name, double purchasePrice, double salePrice, double gstRate, double opening,
                 bool variants = false)
    {
        ItemsChanges c = ItemsChanges::insert(QString::fromLatin1(name));
        c.purchasePrice = purchasePrice;
        c.salePrice = salePrice;
        c.gstRate = gstRate;
        c.openingStock = opening;
        c.hasVariants = variants;
        return run([&](sql::Executor &ex) { return db().items().insert(ex, c); });
    }
    int64_t party(const char *name, const char *type, double opening)
    {
        PartiesChanges c = PartiesChanges::insert(QString::fromLatin1(name), {});
        c.type = QString::fromLatin1(type);
        c.stateCode = std::optional<QString>("27");
        c.openingBalance = opening;
        return run([&](sql::Executor &ex) { return saveParty(ex, db(), c).id; });
    }
    int64_t systemAccount(const char *key)
    {
        return run([&](sql::Executor &ex) { return systemAccounts(ex, db()).value(QString::fromLatin1(key)); });
    }

    VoucherForm form(const char *type, const QDateTime &date, std::optional<int64_t> partyId)
    {
        VoucherForm f(QString::fromLatin1(type), date);
        f.setMoneyAccounts(run([&](sql::Executor &ex) { return moneyAccounts(ex, db()); }));
        if (partyId)
            f.party = run([&](sql::Executor &ex) { return invoiceform::partyById(ex, db(), *partyId); });
        return f;
    }
    FormLine line(int64_t itemId, double qty, double rate, double discountPct = 0)
    {
        FormLine l{*run([&](sql::Executor &ex) { return invoiceform::itemById(ex, db(), itemId); })};
        l.qty = qty;
        l.rate = rate;
        l.discountPct = discountPct;
        l.unitCode = l.item.unit;
        return l;
    }
    int64_t save(const VoucherForm &f)
    {
        const SaveOutcome outcome = run([&](sql::Executor &ex) { return saveNewInvoice(ex, db(), f, settings, {}); });
        EXPECT_FALSE(outcome.refusal.has_value()) << outcome.refusal->text.toStdString();
        return outcome.voucherId.value_or(0);
    }
    int64_t money(const char *type, const QDateTime &date, double total, std::optional<int64_t> partyId,
                  std::optional<int64_t> accountId, std::optional<int64_t> paidFrom)
    {
        VouchersChanges row = VouchersChanges::insert(QString::fromLatin1(type), 0, date, total);
        row.partyId = partyId;
        row.accountId = accountId;
        row.paymentAccountId = paidFrom;
        row.subtotal = total;
        return run([&](sql::Executor &ex) { return saveMoneyVoucher(ex, db(), row).id; });
    }
    // A register read two rows a page gives each voucher what the whole register gives.
    void expectPagesAsWhole(const char *type, const QDateTime &from, const QDateTime &to, const QDateTime &now,
                            const std::vector<gst_returns::RegisterEntry> &entries)
    {
        for (int offset = 0; offset < int(entries.size()); offset += 2) {
            const auto page = run([&](sql::Executor &ex) {
                return gst_returns::salesRegister(ex, db(), from, to, type, now, 2, offset);
            });
            for (size_t i = 0; i < page.size(); ++i)
                EXPECT_EQ(page[i], entries[size_t(offset) + i]) << offset + int(i);
        }
    }
    // The journal lines of a voucher's entry: system key (or account id) to debit less credit.
    std::map<QString, double> posted(int64_t voucherId)
    {
        std::map<QString, double> lines;
        run([&](sql::Executor &ex) {
            ex.forEachRow("SELECT COALESCE(a.system_key, a.id), jl.debit - jl.credit FROM journal_lines jl "
                          "JOIN journal_entries je ON je.id = jl.entry_id JOIN accounts a ON a.id = jl.account_id "
                          "WHERE je.voucher_id = ?",
                          {voucherId}, [&](sql::Statement &st) { lines[st.text(0)] += st.real(1); });
        });
        return lines;
    }
    // A quotation or order as its form writes it: every line taxed at its item's rate after its discount.
    NumberedDocument document(const char *type, const QDateTime &date, int64_t partyId,
                              const std::vector<std::tuple<int64_t, double, double, double>> &lines,
                              std::optional<int64_t> source = std::nullopt)
    {
        return run([&](sql::Executor &ex) {
            std::vector<GstLineInput> inputs;
            std::vector<Item> items;
            for (const auto &[itemId, qty, rate, discount] : lines) {
                items.push_back(*invoiceform::itemById(ex, db(), itemId));
                inputs.push_back({qty, rate, items.back().gstRate, discount});
            }
            const GstInvoiceResult result = computeInvoice(inputs, SupplyType::intraState);
            std::vector<DocumentLine> rows;
            for (size_t i = 0; i < inputs.size(); ++i) {
                const GstLineResult &g = result.lines[i];
                DocumentLine d;
                d.itemId = items[i].id;
                d.qty = inputs[i].quantity;
                d.rate = inputs[i].rate;
                d.discountPct = inputs[i].discountPercent;
                d.gstRate = items[i].gstRate;
                d.taxableValue = g.taxableValue;
                d.cgst = g.cgst;
                d.sgst = g.sgst;
                d.igst = g.igst;
                d.lineTotal = std::round((std::round((g.cgst + g.sgst + g.igst) * 100) / 100 + g.taxableValue) * 100) / 100;
                d.unitCode = items[i].unit;
                d.unitFactor = 1.0;
                d.baseQty = d.qty;
                rows.push_back(d);
            }
            DocumentHeader header{date, partyId, result.taxableValue, result.taxAmount(), result.roundOff,
                                  result.grandTotal, QString("Deliver before Diwali")};
            return createNumberedDocument(ex, db(), QString::fromLatin1(type),
                                          numberingFor(QString::fromLatin1(type), {}), header, rows, std::nullopt,
                                          source);
        });
    }

    // The invariants of one period [from, to) of the first financial year.
    void expectAgreement(const QDateTime &from, const QDateTime &to)
    {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString() + " to " + to.toString(Qt::ISODate).toStdString());
        const QDateTime yearStart = on(2026, 4, 1, 0);

        double debits = 0, credits = 0;
        for (const TrialBalanceRow &r : run([&](sql::Executor &ex) { return trialBalance(ex, db(), to); })) {
            debits += r.debit;
            credits += r.credit;
        }
        EXPECT_NEAR(debits, credits, kPaisa);

        const ProfitAndLoss pl = run([&](sql::Executor &ex) { return profitAndLoss(ex, db(), from, to); });
        double direct = 0;
        for (const PlRow &r : pl.income)
            direct += r.groupName.startsWith("Direct") ? r.amount : 0;
        for (const PlRow &r : pl.expenses)
            direct -= r.groupName.startsWith("Direct") ? r.amount : 0;
        EXPECT_NEAR(pl.grossProfit, direct + pl.closingStock - pl.openingStock, kPaisa);
        EXPECT_EQ(pl.openingStock,
                  run([&](sql::Executor &ex) { return stockValueAsOf(ex, db(), from.date()); }));

        // The balance sheet's profit is that of the profit and loss from the books' first day to its date.
        const BalanceSheet sheet = run([&](sql::Executor &ex) { return balanceSheet(ex, db(), to); });
        const ProfitAndLoss toDate = run([&](sql::Executor &ex) { return profitAndLoss(ex, db(), yearStart, to); });
        EXPECT_EQ(sheet.difference(), 0);
        EXPECT_NEAR(sheet.profit, toDate.netProfit(), kPaisa);

        const GstLiability ledgers = run([&](sql::Executor &ex) { return gstLiability(ex, db(), from, to); });
        const double output = ledgers.outputCgst + ledgers.outputSgst + ledgers.outputIgst;
        const double input = ledgers.inputCgst + ledgers.inputSgst + ledgers.inputIgst;
        const gst_returns::Gstr1Report gstr1 = run([&](sql::Executor &ex) { return gst_returns::gstr1(ex, db(), from, to); });
        EXPECT_NEAR(gstr1.totalTax(), output, kPaisa);
        const gst_returns::InputCreditReport credit =
            run([&](sql::Executor &ex) { return gst_returns::inputCreditRegister(ex, db(), from, to); });
        // To the paisa: both sides are sums of paise.
        EXPECT_EQ(credit.cgst(), ledgers.inputCgst);
        EXPECT_EQ(credit.sgst(), ledgers.inputSgst);
        EXPECT_EQ(credit.igst(), ledgers.inputIgst);
        // The purchase register holds the purchases' input tax; the credit register adds the taxed expenses'.
        double expensesTax = 0;
        for (const gst_returns::InputCreditRow &r : credit.rows)
            expensesTax += r.reference.startsWith("EXP-") ? r.cgst + r.sgst + r.igst : 0;
        for (const auto &[type, tax] : {std::pair("sale", output), std::pair("purchase", input - expensesTax)}) {
            const QString kind = QString::fromLatin1(type);
            EXPECT_NEAR(
                run([&](sql::Executor &ex) { return gst_returns::registerSummary(ex, db(), from, to, kind, to); }).tax,
                tax, kPaisa)
                << type;
            double listed = 0;
            for (const auto &e : run([&](sql::Executor &ex) {
                     return gst_returns::salesRegister(ex, db(), from, to, kind, to, std::nullopt, 0);
                 }))
                listed += e.cgst + e.sgst + e.igst;
            EXPECT_NEAR(listed, tax, kPaisa) << type;
        }
    }

    testsupport::TempDatabase t;
    static inline const SettingsMap settings{{"state_code", "27"}, {"gstin", "27AAAPL1234C1Z5"}};
};

TEST_F(BooksAgreement, EveryReportTellsTheSameStory)
{
    run([&](sql::Executor &ex) {
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            saveSetting(ex, db(), it.key(), it.value());
    });
    // Opening stock: 20 backpacks at ₹800 and 45 T-shirts at ₹300 in two sizes and colours.
    const int64_t backpack = item("Backpack", 800, 1200, 18, 20);
    const int64_t tshirt = item("T-shirt", 300, 500, 5, 0, true);
    run([&](sql::Executor &ex) {
        setItemSizes(ex, db(), tshirt, {"M", "L"});
        setItemColors(ex, db(), tshirt, {"Red", "Blue"});
        setItemVariantOpeningStock(ex, db(), tshirt, QString("Red"), QString("M"), 20);
        setItemVariantOpeningStock(ex, db(), tshirt, QString("Blue"), QString("L"), 25);
    });
    const int64_t redM = run([&](sql::Executor &ex) {
        return findOrCreateItemVariant(ex, db(), tshirt, QString("Red"), QString("M"));
    });
    const int64_t asha = party("Asha Stores", "customer", 1000);
    const int64_t mehta = party("Mehta Mills", "supplier", -2000);
    const int64_t cash = systemAccount(SystemKey::cash);
    const int64_t hdfc = run([&](sql::Executor &ex) {
        AccountsChanges c = AccountsChanges::insert("1105", "HDFC Current A/c", "asset");
        c.groupName = std::optional<QString>("Current Assets");
        c.isBankAccount = true;
        c.openingBalance = 39882.30;
        return upsertAccount(ex, db(), c);
    });
    const int64_t rent = run([&](sql::Executor &ex) {
        AccountsChanges c = AccountsChanges::insert("5105", "Shop Rent", "expense");
        c.groupName = std::optional<QString>("Indirect Expenses");
        return upsertAccount(ex, db(), c);
    });

    // A purchase, two sales with line and invoice discounts (one of a size and colour), money on account, rent.
    VoucherForm bought = form("purchase", on(2026, 5, 10), mehta);
    bought.supplierInvoiceNo = "MM/118";
    bought.lines.push_back(line(backpack, 10, 800));
    save(bought);
    VoucherForm sold = form("sale", on(2026, 6, 5), asha);
    sold.lines.push_back(line(backpack, 3, 1200, 10));
    FormLine shirts = line(tshirt, 4, 500);
    shirts.itemVariantId = redM;
    shirts.color = QString("Red");
    shirts.size = QString("M");
    sold.lines.push_back(shirts);
    sold.applyDiscount("100", false);
    save(sold);
    money("payment_in", on(2026, 6, 15), 5000, asha, std::nullopt, hdfc);
    money("payment_out", on(2026, 6, 20), 3000, mehta, std::nullopt, cash);
    money("expense", on(2026, 6, 25), 1250, std::nullopt, rent, cash);

    // A quotation with a 5 % discount, converted to an order, delivered on a challan and billed.
    const NumberedDocument quote = document("quotation", on(2026, 8, 1), asha, {{backpack, 5, 1000, 5}});
    const double quoted = run([&](sql::Executor &ex) { return db().vouchers().byId(ex, quote.id)->total; });
    EXPECT_EQ(quoted, 5605);
    const NumberedDocument order = document("sales_order", on(2026, 8, 2), asha, {{backpack, 5, 1000, 5}}, quote.id);
    const int64_t challan = run([&](sql::Executor &ex) {
        const DocumentForEdit ordered = *documentForEdit(ex, db(), order.id);
        DocumentHeader header{on(2026, 8, 3), asha, 0, 0, 0, 0, ordered.voucher.notes};
        std::vector<DocumentLine> lines;
        for (const auto &[orderLine, orderedItem] : ordered.lines) {
            lines.push_back(dispatchedLine(orderLine, orderedItem, orderLine.qty));
            header.subtotal += lines.back().taxableValue;
            header.total += lines.back().lineTotal;
        }
        return createNumberedDocument(ex, db(), "delivery_challan", numberingFor("delivery_challan", {}), header,
                                      lines, std::nullopt, order.id)
            .id;
    });
    const VoucherPrefill prefill =
        prefillFromDocument(*run([&](sql::Executor &ex) { return documentForEdit(ex, db(), challan); }));
    const PrefillData loaded = run([&](sql::Executor &ex) { return loadPrefillData(ex, db(), prefill); });
    VoucherForm converted = form("sale", on(2026, 8, 4), std::nullopt);
    converted.applyPrefill(prefill, loaded.party, loaded.items);
    const int64_t bill = save(converted);
    const Voucher billed = *run([&](sql::Executor &ex) { return db().vouchers().byId(ex, bill); });
    EXPECT_EQ(billed.total, quoted);
    EXPECT_EQ(billed.notes, std::optional<QString>("Deliver before Diwali"));
    EXPECT_EQ(billed.sourceVoucherId, challan);

    // Returns imported from the GST portal: the taxes on the vouchers alone, without lines.
    const auto imported = [&](gstimport::GstReturnKind kind, QList<gstimport::GstInvoiceRow> rows) {
        const GstImportSummary summary =
            run([&](sql::Executor &ex) { return importGstReturnRows(ex, db(), rows, std::nullopt, kind); });
        EXPECT_EQ(summary.posted, rows.size());
    };
    imported(gstimport::GstReturnKind::purchases,
             {{"Pune Traders", "27AABCP1234D1Z2", "PT/77", QDate(2026, 7, 8), 7100, 6100, 550, 550, 0, 0, "B2B"},
              {"Karnataka Bags", "29AABCK1234E1Z9", "KB/9", QDate(2026, 7, 20), 23600, 20000, 0, 0, 3600, 0, "B2B"}});
    imported(gstimport::GstReturnKind::sales,
             {{"Nashik Retail", "27AABCN1234F1Z3", "INV-900", QDate(2026, 7, 25), 1180, 1000, 90, 90, 0, 0, "B2B"},
              // An odd paisa of tax: its halves are 45.01 each, wherever they are read.
              {"Nashik Retail", "27AABCN1234F1Z3", "INV-901", QDate(2026, 7, 26), 590, 500, 45.01, 45, 0, 0, "B2B"}});
    const int64_t oddSale = run([&](sql::Executor &ex) {
        return std::get<int64_t>(ex.scalar("SELECT id FROM vouchers WHERE doc_no = 'INV-901'"));
    });
    // Rent with GST as the expense form saves it: ₹1,180.33 with 18 % in it is 1,000.28 and 180.05 of tax.
    ExpenseDraft rentDraft{.type = "expense", .date = on(2026, 7, 28), .headId = rent, .headName = "Shop Rent"};
    rentDraft.split = gstSplit(1180.33, 18, true);
    rentDraft.moneyAccountId = cash;
    const int64_t oddExpense =
        run([&](sql::Executor &ex) { return saveMoneyVoucher(ex, db(), expenseRow(rentDraft)).id; });

    // A production run uses up two blue L T-shirts (a size and colour chosen for the line) for a gift hamper,
    // with labour paid in cash.
    const int64_t hamper = item("Gift hamper", 0, 1500, 12, 0);
    const int64_t blueL = run([&](sql::Executor &ex) {
        return findOrCreateItemVariant(ex, db(), tshirt, QString("Blue"), QString("L"));
    });
    NewProductionRun made{on(2026, 9, 1), {{tshirt, 2, blueL}}, {{hamper, 1}}, 150};
    made.paymentAccountId = cash;
    run([&](sql::Executor &ex) { return createProductionVoucher(ex, db(), made); });

    expectAgreement(on(2026, 4, 1, 0), on(2027, 4, 1, 0));
    expectAgreement(on(2026, 6, 1, 0), on(2026, 7, 1, 0));
    expectAgreement(on(2026, 9, 1, 0), on(2026, 10, 1, 0));
    expectAgreement(on(2026, 7, 1, 0), on(2026, 8, 1, 0));

    // A tax held on the voucher alone is split into the same halves by its posting, GSTR-1 (its row and the HSN
    // summary), the registers and the input credit register, to the paisa.
    EXPECT_EQ(rentDraft.split, (GstSplit{180.05, 1000.28, 1180.33}));
    const QDateTime july = on(2026, 7, 1, 0), august = on(2026, 8, 1, 0);
    const auto saleBooks = posted(oddSale);
    EXPECT_EQ(std::make_pair(saleBooks.at("output_cgst"), saleBooks.at("output_sgst")), std::make_pair(-45.01, -45.01));
    const gst_returns::Gstr1Report julyReturn =
        run([&](sql::Executor &ex) { return gst_returns::gstr1(ex, db(), july, august); });
    const auto saleRow = std::find_if(julyReturn.b2b.begin(), julyReturn.b2b.end(),
                                      [&](const gst_returns::GstInvoiceRow &r) { return r.voucherId == oddSale; });
    ASSERT_NE(saleRow, julyReturn.b2b.end());
    EXPECT_EQ(std::make_tuple(saleRow->rate, saleRow->cgst, saleRow->sgst), std::make_tuple(18.0, 45.01, 45.01));
    ASSERT_FALSE(julyReturn.hsn.empty());
    const gst_returns::GstHsnRow &headerHsn = julyReturn.hsn.back(); // both imported sales, without lines
    EXPECT_EQ(std::make_tuple(headerHsn.hsn, headerHsn.rate, headerHsn.cgst, headerHsn.sgst),
              std::make_tuple(QString(), 18.0, 135.01, 135.01));
    const auto julySales =
        run([&](sql::Executor &ex) { return gst_returns::salesRegister(ex, db(), july, august, "sale", august); });
    const auto registered = std::find_if(julySales.begin(), julySales.end(),
                                         [&](const gst_returns::RegisterEntry &e) { return e.id == oddSale; });
    ASSERT_NE(registered, julySales.end());
    EXPECT_EQ(std::make_pair(registered->cgst, registered->sgst), std::make_pair(45.01, 45.01));
    const auto rentBooks = posted(oddExpense);
    EXPECT_EQ(std::make_pair(rentBooks.at("input_cgst"), rentBooks.at("input_sgst")), std::make_pair(90.03, 90.03));
    const gst_returns::InputCreditReport julyCredit =
        run([&](sql::Executor &ex) { return gst_returns::inputCreditRegister(ex, db(), july, august); });
    const auto rentRow = std::find_if(julyCredit.rows.begin(), julyCredit.rows.end(),
                                      [](const gst_returns::InputCreditRow &r) { return r.head == "Shop Rent"; });
    ASSERT_NE(rentRow, julyCredit.rows.end());
    EXPECT_EQ(std::make_tuple(rentRow->rate, rentRow->taxable, rentRow->cgst, rentRow->sgst),
              std::make_tuple(18.0, 1000.28, 90.03, 90.03));
    const GstLiability julyLedgers = run([&](sql::Executor &ex) { return gstLiability(ex, db(), july, august); });
    EXPECT_EQ(std::make_tuple(julyCredit.cgst(), julyCredit.sgst(), julyCredit.igst()),
              std::make_tuple(julyLedgers.inputCgst, julyLedgers.inputSgst, julyLedgers.inputIgst));
    EXPECT_EQ(julyReturn.totalTax(), 270.02);
    EXPECT_EQ(std::make_tuple(julyLedgers.outputCgst, julyLedgers.outputSgst, julyLedgers.outputIgst),
              std::make_tuple(135.01, 135.01, 0.0));

    // The production run's labour reads as the run in the ledgers and their workbooks, not as an opening.
    const int64_t runNumber = run([&](sql::Executor &ex) {
        return std::get<int64_t>(ex.scalar("SELECT number FROM vouchers WHERE type = 'production'"));
    });
    const QString runLabel = "Production #" + QString::number(runNumber);
    for (const char *key : {SystemKey::cash, SystemKey::directLabour}) {
        SCOPED_TRACE(key);
        const AccountLedger ledger = run([&](sql::Executor &ex) {
            return accountLedger(ex, db(), systemAccount(key), on(2026, 9, 1, 0), on(2026, 10, 1, 0));
        });
        ASSERT_EQ(ledger.rows.size(), 1u);
        EXPECT_EQ(std::make_tuple(ledger.rows[0].reference, ledger.rows[0].particulars, ledger.rows[0].voucherType),
                  std::make_tuple(runLabel, runLabel, std::optional<QString>("production")));
        const Workbook book = ledgerWorkbook(ledger, "Books", on(2026, 9, 1, 0), on(2026, 10, 1, 0));
        const Sheet::Row &row = book.sheet(0).rows().at(6); // title block, header, opening row
        EXPECT_EQ(std::make_pair(row.at(1).text(), row.at(2).text()), std::make_pair(runLabel, runLabel));
    }

    // The year's profit and loss counts the opening stock the example names.
    const ProfitAndLoss year =
        run([&](sql::Executor &ex) { return profitAndLoss(ex, db(), on(2026, 4, 1, 0), on(2027, 4, 1, 0)); });
    EXPECT_EQ(year.openingStock, 29500);

    // The ageing of each party adds up to its balance on the schedule's side.
    const QDateTime now = on(2027, 1, 1);
    std::map<int64_t, double> receivable, payable;
    for (const AgeingRow &r : run([&](sql::Executor &ex) { return receivableAgeingRows(ex, db(), now); }))
        receivable[r.partyId] += r.due;
    for (const AgeingRow &r : run([&](sql::Executor &ex) { return payableAgeingRows(ex, db(), now); }))
        payable[r.partyId] += r.due;
    for (const auto &[id, balance] : run([&](sql::Executor &ex) { return partyBalances(ex, db()); })) {
        SCOPED_TRACE(id);
        EXPECT_NEAR(receivable[id], std::max(balance, 0.0), kPaisa);
        EXPECT_NEAR(payable[id], std::max(-balance, 0.0), kPaisa);
    }
    EXPECT_GT(receivable[asha], 0);
    EXPECT_GT(payable[mehta], 0);

    // Cash & Bank is every money account of the trial balance: cash, the bank account and HDFC.
    const CashPosition position = run([&](sql::Executor &ex) { return cashPosition(ex, db()); });
    double moneyInTrialBalance = 0;
    const int64_t bank = systemAccount(SystemKey::bank);
    for (const TrialBalanceRow &r : run([&](sql::Executor &ex) { return trialBalance(ex, db()); })) {
        if (r.accountId == cash || r.accountId == bank || r.accountId == hdfc)
            moneyInTrialBalance += r.debit - r.credit;
    }
    EXPECT_NEAR(position.cash + position.bank, moneyInTrialBalance, kPaisa);
    EXPECT_NEAR(position.bank, 39882.30 + 5000, kPaisa);

    // Cash & Bank, as the home screen watches it, sees a bank account added with its opening balance at once,
    // and a change of that opening balance, without waiting for a voucher; and still every voucher after.
    QObject home;
    std::vector<CashPosition> seen;
    const sql::WatchHandle cashWatch =
        watchCashPosition(db(), &home, [&](const CashPosition &p) { seen.push_back(p); }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back(), position);
    AccountsChanges sbiRow = AccountsChanges::insert("1106", "SBI Savings", "asset");
    sbiRow.groupName = std::optional<QString>("Current Assets");
    sbiRow.isBankAccount = true;
    sbiRow.openingBalance = 50000;
    const int64_t sbi = run([&](sql::Executor &ex) { return upsertAccount(ex, db(), sbiRow); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.back().bank == position.bank + 50000; }));
    AccountsChanges reopened;
    reopened.openingBalance = 60000;
    run([&](sql::Executor &ex) { return upsertAccount(ex, db(), reopened, sbi); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.back().bank == position.bank + 60000; }));
    money("payment_in", on(2027, 1, 2), 1000, asha, std::nullopt, sbi);
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.back().bank == position.bank + 61000; }));
    EXPECT_EQ(seen.back().cash, position.cash);
    expectAgreement(on(2026, 4, 1, 0), on(2027, 4, 1, 0));

    // Stock on hand, the size-and-colour grid and the stock ledger agree: the list, the item alone and the grid
    // all count the sale of four red M and the two blue L the production run used.
    const VariantStockMap grid = run([&](sql::Executor &ex) { return itemVariantStockMap(ex, db(), tshirt); });
    EXPECT_EQ(grid, (VariantStockMap{{redM, 16}, {blueL, 23}}));
    double inGrid = 0;
    for (const auto &[variant, qty] : grid)
        inGrid += qty;
    EXPECT_EQ(run([&](sql::Executor &ex) { return itemStock(ex, db(), tshirt); }), inGrid);
    for (const StockSummaryRow &row : run([&](sql::Executor &ex) { return stockSummary(ex, db()); }))
        if (row.id == tshirt) {
            EXPECT_EQ(row.stock, inGrid);
        }
    EXPECT_EQ(inGrid, 39);
    const ItemStockLedger ledger = run([&](sql::Executor &ex) {
        return itemStockLedger(ex, db(), backpack, on(2026, 4, 1, 0), on(2027, 4, 1, 0));
    });
    EXPECT_EQ(ledger.closing, run([&](sql::Executor &ex) { return itemStock(ex, db(), backpack); }));
    EXPECT_EQ(ledger.closing, 20 + 10 - 3 - 5);
}

// The registers leave to collect and to pay what the ageing leaves, bill by bill, once bills are paid in part on
// themselves and in part by receipts and payments on the party's account. A sale without a party is paid in full,
// also one stored with nothing paid (as earlier versions stored a blank "Received now"), and its bill says so.
TEST_F(BooksAgreement, RegistersLeaveWhatTheAgeingLeaves)
{
    run([&](sql::Executor &ex) {
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            saveSetting(ex, db(), it.key(), it.value());
    });
    const int64_t bag = item("Bag", 500, 1000, 18, 100);
    const int64_t asha = party("Asha Stores", "customer", 0);
    const int64_t ravi = party("Ravi Traders", "customer", 0);
    const int64_t mehta = party("Mehta Mills", "supplier", 0);
    const int64_t cash = systemAccount(SystemKey::cash);
    // A bill of `qty` bags at `rate` (18 % GST), with `paid` typed under "Received now" or "Paid now".
    const auto bill = [&](const char *type, std::optional<int64_t> partyId, const QDateTime &date, double qty,
                          double rate, const char *paid) {
        VoucherForm f = form(type, date, partyId);
        f.lines.push_back(line(bag, qty, rate));
        if (QString::fromLatin1(type) == "purchase")
            f.supplierInvoiceNo = "MM/" + QString::number(date.date().day());
        if (partyId && *paid)
            f.choosePayMode("cash", f.compute(settings).grandTotal);
        f.paid = QString::fromLatin1(paid);
        return save(f);
    };
    bill("sale", asha, on(2026, 4, 5), 1, 1000, "200");                      // 1,180: 980 open
    const int64_t a2 = bill("sale", asha, on(2026, 4, 10), 2, 1000, "");     // 2,360
    const int64_t r1 = bill("sale", ravi, on(2026, 4, 12), 1, 1000, "");     // 1,180
    const int64_t walkIn = bill("sale", std::nullopt, on(2026, 4, 15), 1, 1000, "");
    const int64_t earlier = bill("sale", std::nullopt, on(2026, 4, 16), 1, 1000, "300");
    const int64_t p1 = bill("purchase", mehta, on(2026, 4, 3), 10, 500, "1000"); // 5,900: 4,900 open
    const int64_t p2 = bill("purchase", mehta, on(2026, 5, 5), 2, 500, "");      // 1,180
    money("payment_in", on(2026, 5, 1), 1500, asha, std::nullopt, cash);  // settles the first, then 520 of a2
    money("payment_out", on(2026, 5, 2), 2000, mehta, std::nullopt, cash); // 2,000 of p1
    // The sale stored as earlier versions stored a blank "Received now" on a sale without a party.
    run([&](sql::Executor &ex) { return ex.execute("UPDATE vouchers SET amount_paid = 0 WHERE id = ?", {earlier}); });

    const QDateTime now = on(2026, 6, 1), from = on(2026, 4, 1, 0), to = on(2027, 4, 1, 0);
    EXPECT_EQ(run([&](sql::Executor &ex) { return db().vouchers().byId(ex, walkIn)->amountPaid; }), 1180);
    const std::vector<AgeingRow> receivable =
        run([&](sql::Executor &ex) { return receivableAgeingRows(ex, db(), now); });
    const std::vector<AgeingRow> payable =
        run([&](sql::Executor &ex) { return payableAgeingRows(ex, db(), now); });
    const auto balances = run([&](sql::Executor &ex) { return partyBalances(ex, db()); });
    const struct
    {
        const char *type;
        const std::vector<AgeingRow> &ageing;
        std::map<int64_t, double> due; // by hand
        double balances;
    } cases[] = {
        {"sale", receivable, {{a2, 1840}, {r1, 1180}}, balances.at(asha) + balances.at(ravi)},
        {"purchase", payable, {{p1, 2900}, {p2, 1180}}, -balances.at(mehta)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const auto entries = run([&](sql::Executor &ex) { return gst_returns::salesRegister(ex, db(), from, to, c.type, now); });
        std::map<int64_t, double> registered, aged;
        for (const gst_returns::RegisterEntry &e : entries)
            if (e.total - e.paid > kPaisa)
                registered[e.id] = r2(e.total - e.paid);
        double agedTotal = 0;
        for (const AgeingRow &r : c.ageing) {
            aged[r.voucherId] = r2(r.due);
            agedTotal += r.due;
        }
        EXPECT_EQ(registered, c.due);
        EXPECT_EQ(aged, c.due);
        // A page reads the allocation of its own parties only, and gives each bill what the whole register gives.
        expectPagesAsWhole(c.type, from, to, now, entries);
        const double unpaid =
            run([&](sql::Executor &ex) { return gst_returns::registerSummary(ex, db(), from, to, c.type, now); }).unpaid;
        EXPECT_NEAR(unpaid, agedTotal, kPaisa);
        EXPECT_NEAR(unpaid, c.balances, kPaisa);
    }

    // Both sales without a party read paid in full: in the register, on the bill and in its message.
    const auto sales = run([&](sql::Executor &ex) { return gst_returns::salesRegister(ex, db(), from, to, "sale", now); });
    for (const int64_t id : {walkIn, earlier}) {
        SCOPED_TRACE(id);
        const auto entry = std::find_if(sales.begin(), sales.end(), [&](const auto &e) { return e.id == id; });
        ASSERT_NE(entry, sales.end());
        EXPECT_EQ(std::make_pair(entry->paid, entry->total), std::make_pair(1180.0, 1180.0));
        EXPECT_EQ(run([&](sql::Executor &ex) { return loadInvoiceBill(ex, db(), settings, id); }).balance(), 0);
        const QString text = run([&](sql::Executor &ex) { return invoiceText(ex, db(), settings, id); });
        EXPECT_FALSE(text.contains("Balance due")) << text.toStdString();
        EXPECT_TRUE(text.contains("Paid in full")) << text.toStdString();
    }
}

// The return registers leave what the ageing leaves of each return: nothing of a return set against a bill that
// was still owed (the bill took it, as the receivables or payables show), and the credit of a return that nothing
// owed took, in the other schedule: a sales return the business still owes the customer back (payables), a
// purchase return the supplier still owes the business back (receivables).
TEST_F(BooksAgreement, ReturnRegistersLeaveWhatTheAgeingLeaves)
{
    const int64_t bag = item("Bag", 500, 1000, 18, 100);
    const int64_t asha = party("Asha Stores", "customer", 0);
    const int64_t ravi = party("Ravi Traders", "customer", 0);
    const int64_t mehta = party("Mehta Mills", "supplier", 0);
    const int64_t shree = party("Shree Mills", "supplier", 0);
    // `qty` bags at `rate` (18 % GST), against `source` when given, with `paid` typed under "Received now" or
    // "Paid now".
    const auto voucher = [&](const char *type, std::optional<int64_t> partyId, const QDateTime &date, double qty,
                             double rate, const char *paid, std::optional<int64_t> source = std::nullopt) {
        VoucherForm f = form(type, date, partyId);
        f.lines.push_back(line(bag, qty, rate));
        f.sourceVoucherId = source;
        if (QString::fromLatin1(type).startsWith("purchase"))
            f.supplierInvoiceNo = "MM/" + QString::number(date.date().day());
        if (partyId && *paid)
            f.choosePayMode("cash", f.compute(settings).grandTotal);
        f.paid = QString::fromLatin1(paid);
        return save(f);
    };
    const int64_t a1 = voucher("sale", asha, on(2026, 4, 5), 2, 1000, "");                        // 2,360 owed
    const int64_t sr1 = voucher("sales_return", asha, on(2026, 4, 6), 1, 1000, "", a1);           // 1,180 off a1
    const int64_t r1 = voucher("sale", ravi, on(2026, 4, 7), 1, 1000, "1180");                    // paid in full
    const int64_t sr2 = voucher("sales_return", ravi, on(2026, 4, 8), 1, 500, "", r1);            // 590 owed back
    const int64_t sr3 = voucher("sales_return", ravi, on(2026, 4, 9), 1, 200, "100");             // 236, 100 refunded
    const int64_t p1 = voucher("purchase", mehta, on(2026, 4, 5), 10, 500, "");                   // 5,900 owed
    const int64_t pr1 = voucher("purchase_return", mehta, on(2026, 4, 6), 2, 500, "", p1);        // 1,180 off p1
    const int64_t p2 = voucher("purchase", shree, on(2026, 4, 7), 1, 500, "590");                 // paid in full
    const int64_t pr2 = voucher("purchase_return", shree, on(2026, 4, 8), 1, 400, "", p2);        // 472 owed back

    const QDateTime now = on(2026, 6, 1), from = on(2026, 4, 1, 0), to = on(2027, 4, 1, 0);
    const std::vector<AgeingRow> receivable =
        run([&](sql::Executor &ex) { return receivableAgeingRows(ex, db(), now); });
    const std::vector<AgeingRow> payable = run([&](sql::Executor &ex) { return payableAgeingRows(ex, db(), now); });
    const struct
    {
        const char *type;
        const std::vector<AgeingRow> &ageing; // the schedule the return's credit stands in
        std::vector<int64_t> returns;
        std::map<int64_t, double> due; // by hand
    } cases[] = {
        {"sales_return", payable, {sr1, sr2, sr3}, {{sr2, 590}, {sr3, 136}}},
        {"purchase_return", receivable, {pr1, pr2}, {{pr2, 472}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const auto entries =
            run([&](sql::Executor &ex) { return gst_returns::salesRegister(ex, db(), from, to, c.type, now); });
        std::vector<int64_t> listed;
        std::map<int64_t, double> registered, aged;
        double total = 0;
        for (const gst_returns::RegisterEntry &e : entries) {
            listed.push_back(e.id);
            total += e.total;
            if (e.total - e.paid > kPaisa)
                registered[e.id] = r2(e.total - e.paid);
        }
        for (const AgeingRow &r : c.ageing)
            if (std::count(c.returns.begin(), c.returns.end(), r.voucherId))
                aged[r.voucherId] = r2(r.due);
        EXPECT_EQ(listed, c.returns);
        EXPECT_EQ(registered, c.due);
        EXPECT_EQ(aged, c.due);
        expectPagesAsWhole(c.type, from, to, now, entries);
        double dueTotal = 0;
        for (const auto &[id, due] : c.due)
            dueTotal += due;
        const gst_returns::RegisterSummary summary =
            run([&](sql::Executor &ex) { return gst_returns::registerSummary(ex, db(), from, to, c.type, now); });
        EXPECT_NEAR(summary.unpaid, dueTotal, kPaisa);
        EXPECT_NEAR(summary.total, total, kPaisa);
    }
    // The bills that took a return show what is left of them.
    const auto dueOf = [](const std::vector<AgeingRow> &rows, int64_t id) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const AgeingRow &r) { return r.voucherId == id; });
        return row == rows.end() ? 0.0 : r2(row->due);
    };
    EXPECT_EQ(dueOf(receivable, a1), 1180);
    EXPECT_EQ(dueOf(payable, p1), 4720);
}

} // namespace

} // namespace books_agreement_test
