// What a return copied from its source invoice credits: the source's invoice discount carried over in proportion
// (the same percentage, or the amount's share by value), every line credited what the source charged for the
// quantity returned, a return of every line equal to the source to the paisa, a line that would credit more
// refused, and the books moved back by what the source moved them. Sales and purchases alike, saved through the
// form's own save.
#include "services/vouchers/return_credit.h"

#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "services/vouchers/invoice_extras.h"
#include "services/vouchers/voucher_form_model_worker.h"
#include "support/seed_rows.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace return_credit_test {

namespace {

// Sources are dated this day and the returns copied from them one day later.
const QDateTime kDay(QDate(2026, 6, 1), QTime(10, 0));
// The home state decides the kind of GST: a party with state code 27 is charged CGST and SGST, one
// with another code IGST.
const SettingsMap kSettings{{"state_code", "27"}};

// Six lines (quantity, rate, GST %): ₹5,915.43 before the invoice discount. With ₹200 off, the first three,
// worth ₹1,525.00, were charged ₹1,473.44 + ₹236.26 GST.
struct SoldLine
{
    double qty, rate, gst;
};
// A position in this table, counted from 0, names a line throughout the tests: SetUp makes one
// item for each entry, and source() bills them in the same order. Changing an entry changes nearly
// every figure written out below.
const std::vector<SoldLine> kSix{{2, 400, 18}, {1, 500, 12}, {3, 75, 18}, {1, 2400, 18}, {4, 350, 5}, {3, 196.81, 12}};

// The figures of some lines of a voucher, added up as a bill adds them.
struct Figures
{
    double taxable = 0, cgst = 0, sgst = 0, igst = 0;
    // The three taxes are added before rounding, so the result can be compared with the tax stored
    // on the voucher.
    double tax() const { return std::round((cgst + sgst + igst) * 100) / 100; }
    // The amount before it is rounded to a whole rupee; a voucher's total is this figure put
    // through std::round.
    double exact() const { return std::round((taxable + cgst + sgst + igst) * 100) / 100; }
    // Adds up without rounding. A share below 1 takes that part of every figure of the line, for
    // goods that came back in part.
    Figures &add(const VoucherLine &l, double share = 1.0)
    {
        taxable += l.taxableValue * share;
        cgst += l.cgst * share;
        sgst += l.sgst * share;
        igst += l.igst * share;
        return *this;
    }
    // Rounds a copy to paise, which also removes the binary residue of the sums, so that
    // whole-line figures can be compared exactly.
    Figures rounded() const
    {
        Figures f = *this;
        for (double *x : {&f.taxable, &f.cgst, &f.sgst, &f.igst})
            *x = std::round(*x * 100) / 100;
        return f;
    }
};

// The tests go one way through these helpers: source() saves an invoice, copied() builds an
// unsaved return form from it, and save() or saved() stores that. The expected figures come from
// charged(), which reads the source's stored lines and not the return's own computation. Each test
// has its own database, but the rows of a table inside one test share it.
class ReturnCredit : public testing::Test
{
protected:
    void SetUp() override
    {
        run([&](sql::Executor &ex) {
            // The accounts must be there before the first voucher is saved, since books() finds
            // the tax accounts by their system keys.
            ensureAccountingReady(ex, db());
            for (size_t i = 0; i < kSix.size(); ++i) {
                ItemsChanges item = ItemsChanges::insert(QString("Item %1").arg(i + 1));
                // Sale and purchase price are the same, so one table serves both kinds of source.
                item.salePrice = kSix[i].rate;
                item.purchasePrice = kSix[i].rate;
                item.gstRate = kSix[i].gst;
                items.push_back(db().items().insert(ex, item));
            }
            customerId = testsupport::insertParty(ex, db(), "Asha Traders", "customer", "27");
            // The one party outside the home state, for the IGST rows.
            farCustomerId = testsupport::insertParty(ex, db(), "Kaveri Stores", "customer", "29");
            supplierId = testsupport::insertParty(ex, db(), "Metro Wholesale", "supplier", "27");
            userId = db().users().insert(ex, UsersChanges::insert("meera", "Meera", "x"));
        });
    }

    AppDatabase &db() { return t.db(); }
    // Runs the given function with the database's executor and hands back its result. The other
    // helpers reach the database through it, so their lambdas may capture locals by reference.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }
    // Dereferences the result unchecked, as party() and loaded() do: the id must exist.
    Item item(int64_t id) { return *run([&](sql::Executor &ex) { return invoiceform::itemById(ex, db(), id); }); }
    Party party(int64_t id) { return *run([&](sql::Executor &ex) { return invoiceform::partyById(ex, db(), id); }); }
    invoiceform::SavedInvoice loaded(int64_t id)
    {
        return *run([&](sql::Executor &ex) { return invoiceform::loadSavedInvoice(ex, db(), id); });
    }
    // Hands back the whole outcome, for tests that expect a refusal; saved() is for vouchers that
    // must go through.
    SaveOutcome save(const VoucherForm &f)
    {
        return run([&](sql::Executor &ex) { return saveNewInvoice(ex, db(), f, kSettings, userId); });
    }
    int64_t saved(const VoucherForm &f)
    {
        const SaveOutcome outcome = save(f);
        // The text after << is evaluated only when the check fails, which is just when there is a
        // refusal to read.
        EXPECT_EQ(outcome.refusal, std::nullopt) << outcome.refusal->text.toStdString();
        return outcome.voucherId.value_or(0);
    }
    // Reads the voucher back from the database, so the checks see what was written and not what
    // the form holds.
    Voucher stored(int64_t id) { return loaded(id).voucher; }

    // The six lines sold or bought with an invoice discount.
    int64_t source(const QString &type, int64_t partyId, double discount, bool isPercent)
    {
        VoucherForm f(type, kDay);
        f.party = party(partyId);
        for (size_t i = 0; i < kSix.size(); ++i) {
            f.addPickedItem(item(items[i]));
            // Relies on addPickedItem putting the new line last; quantity and rate are then set
            // from the table.
            f.lines.back().qty = kSix[i].qty;
            f.lines.back().rate = kSix[i].rate;
        }
        f.discountValue = discount;
        f.discountIsPercent = isPercent;
        // A purchase is refused without the supplier's invoice number, and the counter gives each
        // source in a test a different one. Sales get it too.
        f.supplierInvoiceNo = QString("MW-%1").arg(++bills);
        return saved(f);
    }
    // A return of `chosen` copied from `sourceId`, with some quantities lowered (position among the copied lines,
    // quantity).
    VoucherForm copied(int64_t sourceId, const std::vector<int> &chosen, const std::map<int, double> &lowered = {})
    {
        const invoiceform::SavedInvoice src = loaded(sourceId);
        // Any source that is not a sale is taken for a purchase.
        VoucherForm r(src.voucher.type == QLatin1String("sale") ? QStringLiteral("sales_return")
                                                                : QStringLiteral("purchase_return"),
                      kDay.addDays(1));
        // Copies the chosen lines and ties the form to its source, including the source's
        // discount. Quantities are lowered afterwards, so that the form itself has to work out the
        // share for a part of a line.
        applySource(r, src, linesFromSource(src.lines, chosen));
        for (const auto &[at, q] : lowered)
            r.lines[size_t(at)].qty = q;
        return r;
    }
    // What the source charged for its lines at `chosen`, shared by the quantities returned where they were lowered.
    Figures charged(int64_t sourceId, const std::vector<int> &chosen, const std::map<int, double> &lowered = {})
    {
        // Ordering by id gives the lines in the order they were inserted, which is what makes a
        // position in `chosen` fit.
        const std::vector<VoucherLine> lines = run([&](sql::Executor &ex) {
            return db().voucherLines().select(ex, "WHERE voucher_id = ? ORDER BY id", {sourceId});
        });
        Figures f;
        for (size_t k = 0; k < chosen.size(); ++k) {
            const VoucherLine &l = lines[size_t(chosen[k])];
            // The key is the position in `chosen`, not in the source. With chosen {3, 5} and
            // lowered {1: 2}, it is item 6 that comes back 2 of 3.
            const auto low = lowered.find(int(k));
            // For that item the share is 2 ÷ 3, so of the ₹570.47 charged with ₹200 off, ₹380.31
            // would be expected.
            f.add(l, low == lowered.end() ? 1.0 : low->second / l.qty);
        }
        return f.rounded();
    }
    // The same sum over the lines of a saved voucher, to set against charged().
    Figures storedLines(int64_t id)
    {
        Figures f;
        for (const invoiceform::SavedInvoiceLine &l : loaded(id).lines)
            f.add(l.line);
        return f.rounded();
    }
    // The party's balance and the output and input tax the books hold.
    struct Books
    {
        double party = 0, outputTax = 0, inputTax = 0;
    };
    Books books(int64_t partyId)
    {
        return run([&](sql::Executor &ex) {
            Books b;
            const auto balances = partyBalances(ex, db());
            // A party missing from the balances counts as zero.
            b.party = balances.count(partyId) ? balances.at(partyId) : 0.0;
            // The SUM over no rows is NULL; COALESCE turns it into 0.0, a real number, so that
            // std::get<double> also works before anything is posted.
            const auto sum = [&](const char *keys, const char *sign) {
                return std::get<double>(ex.scalar(
                    std::string("SELECT COALESCE(SUM(") + sign + "), 0.0) FROM journal_lines jl JOIN accounts a ON "
                        "a.id = jl.account_id WHERE a.system_key IN " + keys));
            };
            // Output tax is counted as credit less debit and input tax as debit less credit, so a
            // sale or a purchase raises its figure and a return lowers it.
            b.outputTax = sum("('output_cgst', 'output_sgst', 'output_igst')", "jl.credit - jl.debit");
            b.inputTax = sum("('input_cgst', 'input_sgst', 'input_igst')", "jl.debit - jl.credit");
            return b;
        });
    }

    testsupport::TempDatabase t;
    // Item ids in the order of kSix, so that items[i] goes with kSix[i].
    std::vector<int64_t> items;
    int64_t customerId = 0, farCustomerId = 0, supplierId = 0, userId = 0;
    int bills = 0;
};

// ----- what a copied return credits -----

TEST_F(ReturnCredit, ACopiedReturnCreditsWhatTheSourceChargedForTheGoodsReturned)
{
    struct Case
    {
        const char *name;
        const char *type;
        bool farParty;
        double discount;
        bool isPercent;
        std::vector<int> chosen;
        // Left out by most rows, which means that the chosen lines come back whole. The tolerance
        // and the check against the source as a whole both depend on it.
        std::map<int, double> lowered{};
    };
    // Sales and purchases, amounts and percentages, whole and part lines, and both kinds of GST.
    // `chosen` counts from 0, so {4} is item 5.
    const std::vector<Case> cases{
        // Where spreading the return's own share by its value would give a line a paisa more or less than the
        // source charged: items 2 and 4 here, item 5 alone at 7.5 %, items 2 and 3 at ₹150.55.
        {"sale, ₹200 off, one line", "sale", false, 200, false, {3}},
        {"sale, ₹200 off, two lines", "sale", false, 200, false, {1, 3}},
        {"sale, ₹200 off, three lines", "sale", false, 200, false, {0, 1, 2}},
        {"sale, ₹200 off, every line", "sale", false, 200, false, {0, 1, 2, 3, 4, 5}},
        {"sale, 7.5 % off, one line", "sale", false, 7.5, true, {4}},
        {"sale, 7.5 % off, some lines", "sale", false, 7.5, true, {1, 3, 5}},
        {"sale, 7.5 % off, every line", "sale", false, 7.5, true, {0, 1, 2, 3, 4, 5}},
        {"sale between states, 12.5 % off, every line", "sale", true, 12.5, true, {0, 1, 2, 3, 4, 5}},
        {"sale between states, ₹333.33 off, some lines", "sale", true, 333.33, false, {0, 4, 5}},
        {"sale, ₹200 off, part of two lines", "sale", false, 200, false, {0, 1, 2}, {{0, 1}, {2, 2}}},
        {"sale, 7.5 % off, part of one line of all", "sale", false, 7.5, true, {0, 1, 2, 3, 4, 5}, {{4, 1}}},
        {"sale without a discount, part of a line", "sale", false, 0, false, {2, 5}, {{1, 2}}},
        {"purchase, ₹150.55 off, two lines", "purchase", false, 150.55, false, {1, 2}},
        {"purchase, 10 % off, every line", "purchase", false, 10, true, {0, 1, 2, 3, 4, 5}},
        {"purchase, ₹150.55 off, every line", "purchase", false, 150.55, false, {0, 1, 2, 3, 4, 5}},
        {"purchase, ₹150.55 off, part of a line", "purchase", false, 150.55, false, {3, 5}, {{1, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The type is looked at first: farParty has no effect on a purchase.
        const int64_t partyId = QString(c.type) == "purchase" ? supplierId : c.farParty ? farCustomerId : customerId;
        const int64_t src = source(c.type, partyId, c.discount, c.isPercent);
        const VoucherForm ret = copied(src, c.chosen, c.lowered);
        // Computed before saving, so that the stored voucher can be held to what the form showed.
        const GstInvoiceResult shown = ret.compute(kSettings);
        const int64_t id = saved(ret);
        const Voucher v = stored(id);
        const Figures lines = storedLines(id);
        const Figures expected = charged(src, c.chosen, c.lowered);

        // The form shows what it saves.
        EXPECT_EQ(v.subtotal, shown.taxableValue);
        EXPECT_EQ(v.total, shown.grandTotal);
        // Taxable value and every tax: the source's for those goods, to the paisa for whole lines, and within the
        // paisa its rounding of a share of a line can move for a part of one.
        const double within = c.lowered.empty() ? 0.0 : 0.0100001;
        EXPECT_NEAR(lines.taxable, expected.taxable, within);
        EXPECT_NEAR(lines.cgst, expected.cgst, within);
        EXPECT_NEAR(lines.sgst, expected.sgst, within);
        EXPECT_NEAR(lines.igst, expected.igst, within);
        // The voucher's own totals must be the sums of its stored lines, with only the grand total
        // rounded to a whole rupee.
        EXPECT_EQ(v.subtotal, lines.taxable);
        EXPECT_EQ(v.taxAmount, lines.tax());
        EXPECT_EQ(v.total, std::round(lines.exact()));
        // Within the state the two halves are equal; between states both are zero and the tax is
        // in IGST, which must be there exactly when the party is from outside.
        EXPECT_EQ(lines.cgst, lines.sgst);
        EXPECT_EQ(c.farParty, lines.igst > 0);

        // The source's discount is the return's own: the same percentage, or the amount's share by value.
        const Voucher s = stored(src);
        if (c.discount == 0) {
            EXPECT_EQ(v.discountType, std::nullopt);
        } else if (c.isPercent) {
            EXPECT_EQ(v.discountType, std::optional<QString>("percent"));
            EXPECT_EQ(v.discountValue, c.discount);
        } else {
            EXPECT_EQ(v.discountType, std::optional<QString>("amount"));
            // For an amount, the return records its own share and not the source's full figure.
            EXPECT_EQ(v.discountValue, v.discount);
            // The stored subtotal is after the discount, so adding the discount back gives the
            // gross the share is measured by. For item 4 alone at ₹200 off: 200 × 2,400 ÷ 5,915.43
            // = ₹81.14.
            EXPECT_NEAR(v.discount, c.discount * shown.gross / (s.subtotal + s.discount), 0.02);
        }
        // Every line returned whole: the source itself, round-off and all.
        if (c.chosen.size() == kSix.size() && c.lowered.empty()) {
            // Exact equality, since a full return has to cancel its source with no paisa left
            // over. Lowered rows are kept out, as they return less than everything.
            EXPECT_EQ(v.subtotal, s.subtotal);
            EXPECT_EQ(v.taxAmount, s.taxAmount);
            EXPECT_EQ(v.discount, s.discount);
            EXPECT_EQ(v.roundOff, s.roundOff);
            EXPECT_EQ(v.total, s.total);
            EXPECT_EQ(lines.cgst, storedLines(src).cgst);
            EXPECT_EQ(lines.igst, storedLines(src).igst);
        }
    }
}

TEST_F(ReturnCredit, ThreeOfSixLinesOfASaleWithTwoHundredOffComeBackAtWhatTheSaleCharged)
{
    const int64_t src = source("sale", customerId, 200, false);
    VoucherForm ret = copied(src, {0, 1, 2});
    const GstInvoiceResult r = ret.compute(kSettings);
    EXPECT_EQ(r.gross, 1525.00);
    EXPECT_EQ(r.invoiceDiscount, 51.56); // 200 × 1,525.00 ÷ 5,915.43
    // The sum of the three lines as charged: 772.95 + 483.10 + 217.39, which is also 1,525.00 less
    // 51.56.
    EXPECT_EQ(r.taxableValue, 1473.44);
    // CGST and SGST are each rounded on each line: twice 69.57, 28.99 and 19.57 makes 236.26,
    // where the rates applied to whole lines would give 236.23.
    EXPECT_EQ(r.taxAmount(), 236.26);
    // 1,473.44 + 236.26 = 1,709.70, rounded up to the rupee by 0.30.
    EXPECT_EQ(r.grandTotal, 1710.0);
    EXPECT_EQ(r.roundOff, 0.30);
    EXPECT_EQ(ret.discountButtonText(), QString("Edit invoice discount"));
    // Row 1 is the discount and row 2 the taxable value after it. The minus sign is U+2212, not a
    // hyphen.
    const std::vector<TotalsRow> rows = ret.totalsRows(r, false, true);
    EXPECT_EQ(rows[1].label, QString("Discount"));
    EXPECT_EQ(rows[1].amount, QString::fromUtf8("\u2212 ₹51.56"));
    EXPECT_EQ(rows[2].amount, QString::fromUtf8("₹1,473.44"));

    // Half of the first line comes back: the share follows the quantity.
    ret.lines[0].qty = 1;
    const GstInvoiceResult half = ret.compute(kSettings);
    EXPECT_EQ(ret.invoiceDiscount().value, 38.04); // 200 × 1,125.00 ÷ 5,915.43
    EXPECT_EQ(half.lines[0].taxableValue, 386.48); // of 772.95 for two
    // 386.48 + 483.10 + 217.39. Taking the 38.04 from 1,125.00 would give 1,086.96, so the taxable
    // value has to come from the lines and not from the discount shown.
    EXPECT_EQ(half.taxableValue, 1086.97);
    // Every line gone and one copied back in part of a line is no different.
    ret.removeLine(1);
    // Removing the same position twice takes both remaining lines, because the third moves up
    // after the first removal.
    ret.removeLine(1);
    EXPECT_EQ(ret.compute(kSettings).taxableValue, 386.48);
}

// ----- the discount, editable like any other -----

TEST_F(ReturnCredit, TheCarriedDiscountIsEditableAndALineNeverCreditsMoreThanTheSourceCharged)
{
    const int64_t src = source("sale", customerId, 200, false);
    VoucherForm ret = copied(src, {0, 1, 2});
    // The copy fills the discount field with the return's share in rupees, not with the source's
    // 200.
    EXPECT_EQ(ret.discountValue, 51.56);
    EXPECT_FALSE(ret.discountIsPercent);

    // The dialog answered with the discount as shown keeps it the source's.
    ret.applyDiscount(fmtNum(ret.invoiceDiscount().value), false);
    // Entering the figure already shown must not cut the tie to the source. If 51.56 became an
    // amount of the return's own, later changes of quantity would no longer move it.
    EXPECT_TRUE(ret.followsSourceDiscount);
    EXPECT_EQ(ret.compute(kSettings).taxableValue, 1473.44);

    struct Case
    {
        const char *name;
        std::function<void(VoucherForm &)> change;
        const char *refusal; // none when the return is saved
    };
    const std::vector<Case> cases{
        {"the discount taken off", [](VoucherForm &f) { f.applyDiscount("0", false); },
         "Line 1: Item 1 comes to ₹800.00 before tax, more than the ₹772.95 that INV-1 charged for 2 PCS — lower its "
         "quantity or rate, or raise the invoice discount"},
        {"a smaller discount", [](VoucherForm &f) { f.applyDiscount("2", true); },
         "Line 1: Item 1 comes to ₹784.00 before tax, more than the ₹772.95 that INV-1 charged for 2 PCS — lower its "
         "quantity or rate, or raise the invoice discount"},
        {"a higher rate", [](VoucherForm &f) { f.lines[1].rate = 520; },
         "Line 2: Item 2 comes to ₹502.42 before tax, more than the ₹483.10 that INV-1 charged for 1 PCS — lower its "
         "quantity or rate, or raise the invoice discount"},
        {"more than was sold", [](VoucherForm &f) { f.lines[2].qty = 4; },
         "Line 3: Item 3 comes to ₹289.86 before tax, more than the ₹217.39 that INV-1 charged for 3 PCS — lower its "
         "quantity or rate, or raise the invoice discount"},
        {"a larger discount", [](VoucherForm &f) { f.applyDiscount("5", true); }, nullptr},
        {"a lower rate", [](VoucherForm &f) { f.lines[0].rate = 390; }, nullptr},
        {"a line discount", [](VoucherForm &f) { f.lines[2].discountPct = 10; }, nullptr},
        {"fewer sold", [](VoucherForm &f) { f.lines[2].qty = 1; }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so that each change starts from the return as it was copied.
        VoucherForm f = ret;
        c.change(f);
        const SaveOutcome outcome = save(f);
        if (c.refusal) {
            // ASSERT and not EXPECT, because the next line dereferences the refusal.
            ASSERT_TRUE(outcome.refusal);
            EXPECT_EQ(outcome.refusal->text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(outcome.voucherId, std::nullopt);
        } else {
            EXPECT_EQ(outcome.refusal, std::nullopt) << outcome.refusal->text.toStdString();
        }
    }
    // A line opened in its editor and closed with OK as it was is still the source's.
    VoucherForm box = copied(src, {5});
    // Opening and applying the editor rewrites the line from its own values; unchanged values must
    // leave it tied to what the source charged.
    LineEditor::open(box.lines[0]).applyTo(box.lines[0]);
    EXPECT_TRUE(followsSource(box.lines[0]));
    // 3 × 196.81 = 590.43, less its share of the ₹200, 19.96.
    EXPECT_EQ(box.compute(kSettings).lines[0].taxableValue, 570.47);

    // The amount as shown keeps the source's; a percentage in its place is the return's own.
    VoucherForm typed = ret;
    typed.applyDiscount("51.56", false);
    EXPECT_TRUE(typed.followsSourceDiscount);
    typed.applyDiscount("10", true);
    // A percentage typed over the carried amount replaces it, even though the source's discount
    // was a sum of money.
    EXPECT_FALSE(typed.followsSourceDiscount);
    EXPECT_EQ(typed.invoiceDiscount().value, 10.0);
    EXPECT_TRUE(typed.invoiceDiscount().isPercent);
}

TEST_F(ReturnCredit, ALineReturnedInAnotherUnitIsMeasuredInTheSourcesUnit)
{
    // A box holds 12 pieces, so the sale in boxes at 120 and the return in pieces at 10 describe
    // the same price.
    const int64_t soap = run([&](sql::Executor &ex) {
        ItemsChanges s = ItemsChanges::insert("Soap");
        s.salePrice = 10.0;
        s.gstRate = 5.0;
        s.altUnit = std::optional<QString>("BOX");
        s.altUnitFactor = std::optional<double>(12.0);
        return db().items().insert(ex, s);
    });
    VoucherForm sale(QStringLiteral("sale"), kDay);
    sale.party = party(customerId);
    sale.addPickedItem(item(soap));
    sale.lines[0].unitCode = "BOX";
    // Two boxes come to 240.00, and 216.00 after the 10% discount: the most this line may credit.
    sale.lines[0].qty = 2;
    sale.lines[0].rate = 120;
    sale.discountValue = 10;
    sale.discountIsPercent = true;
    const int64_t src = saved(sale);
    VoucherForm ret = copied(src, {0});
    ret.lines[0].unitCode = "PCS";
    ret.lines[0].rate = 10;
    // 12 × 10 less 10% is 108.00, half of what the two boxes were charged.
    ret.lines[0].qty = 12; // one box
    EXPECT_EQ(save(ret).refusal, std::nullopt);
    // 25 pieces come to 250.00, less 10% is 225.00, over the 216.00. The refusal still states the
    // sold quantity in the source's unit, 2 BOX.
    ret.lines[0].qty = 25; // more than the two boxes sold
    const SaveOutcome refused = save(ret);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text,
              QString::fromUtf8("Line 1: Soap comes to ₹225.00 before tax, more than the ₹216.00 that INV-1 charged for "
                                "2 BOX — lower its quantity or rate, or raise the invoice discount"));
}

// ----- the books -----

TEST_F(ReturnCredit, SavedReturnsTakeThePartysBalanceAndTheTaxBackByWhatTheSourceRaised)
{
    struct Case
    {
        const char *name;
        const char *type;
        double discount;
        bool isPercent;
        std::vector<int> chosen;
    };
    // The rows share one database and the same parties, so balances left by earlier rows carry
    // over to later ones.
    for (const Case &c : {Case{"sale, ₹200 off, every line", "sale", 200, false, {0, 1, 2, 3, 4, 5}},
                          Case{"sale, ₹200 off, three lines", "sale", 200, false, {0, 1, 2}},
                          Case{"sale, 7.5 % off, every line", "sale", 7.5, true, {0, 1, 2, 3, 4, 5}},
                          Case{"purchase, 10 % off, every line", "purchase", 10, true, {0, 1, 2, 3, 4, 5}},
                          Case{"purchase, ₹150.55 off, two lines", "purchase", 150.55, false, {2, 4}}}) {
        SCOPED_TRACE(c.name);
        const bool sale = QString(c.type) == "sale";
        const int64_t partyId = sale ? customerId : supplierId;
        // Three readings, before the source, after it and after the return, let each row check
        // differences and ignore whatever the earlier rows left.
        const Books before = books(partyId);
        const int64_t src = source(c.type, partyId, c.discount, c.isPercent);
        const Books raised = books(partyId);
        const Figures goods = charged(src, c.chosen);
        saved(copied(src, c.chosen));
        const Books after = books(partyId);

        // A sale moves output tax and a purchase input tax, so the side is chosen by the type.
        const double taxRaised = sale ? raised.outputTax - before.outputTax : raised.inputTax - before.inputTax;
        const double taxBack = sale ? raised.outputTax - after.outputTax : raised.inputTax - after.inputTax;
        EXPECT_NEAR(taxBack, goods.tax(), 1e-6);
        // A customer's and a supplier's balance move in opposite directions, hence the absolute
        // value. It moves by the rounded total: for the first three lines at ₹200 off, 1,710 and
        // not 1,709.70.
        EXPECT_NEAR(std::fabs(raised.party - after.party), std::round(goods.exact()), 1e-6);
        // Returning everything has to bring both the tax and the balance to where they were before
        // the source.
        if (c.chosen.size() == kSix.size()) {
            EXPECT_NEAR(taxBack, taxRaised, 1e-6);
            EXPECT_NEAR(after.party, before.party, 1e-6);
        }
    }
}

// ----- a saved return reopened -----

TEST_F(ReturnCredit, AnEditedReturnKeepsItsFiguresAndItsSourcesMeasure)
{
    const int64_t src = source("sale", customerId, 7.5, true);
    // Items 2 and 4 come back whole and item 6 as 2 of 3, so the edit has to preserve a part line
    // too.
    VoucherForm ret = copied(src, {1, 3, 5}, {{2, 2}});
    const int64_t id = saved(ret);
    const Voucher first = stored(id);
    const Figures firstLines = storedLines(id);

    VoucherForm edit;
    edit.applySaved(loaded(id));
    EXPECT_TRUE(edit.followsSourceDiscount);
    // Each reloaded line must again carry the source's charge; a whole and a part line are looked
    // at. Without it the edit would have nothing to be measured against.
    ASSERT_TRUE(edit.lines[0].charge && edit.lines[2].charge);
    // Only the notes change, so every figure has to come out the same although the lines are
    // computed and saved anew.
    edit.notes = "Damaged in transit";
    const auto reedit = [&](const VoucherForm &f) {
        return run([&](sql::Executor &ex) {
            return saveInvoiceEdit(ex, db(), f, kSettings, true, {userId, "Meera"}, "Note");
        });
    };
    EXPECT_EQ(reedit(edit).refusal, std::nullopt);
    const Voucher second = stored(id);
    EXPECT_EQ(std::make_tuple(second.subtotal, second.taxAmount, second.total, second.discount),
              std::make_tuple(first.subtotal, first.taxAmount, first.total, first.discount));
    EXPECT_EQ(storedLines(id).taxable, firstLines.taxable);

    // The edit is held to the source as the new return was.
    VoucherForm more;
    more.applySaved(loaded(id));
    // 600 less 7.5% is 555.00, more than the 462.50 that the source charged for item 2.
    more.lines[0].rate = 600;
    const SaveOutcome refused = reedit(more);
    ASSERT_TRUE(refused.refusal);
    EXPECT_TRUE(refused.refusal->text.startsWith("Line 1: Item 2 comes to ")) << refused.refusal->text.toStdString();
}

TEST_F(ReturnCredit, AReturnSavedAtTheUndiscountedRatesIsEditedAsItWasSaved)
{
    // As returns were made before: the lines copied without the source's discount or its measure.
    const int64_t src = source("sale", customerId, 200, false);
    // This local hides the fixture's source() for the rest of the test, so the source has to be
    // saved before it.
    const invoiceform::SavedInvoice source = loaded(src);
    VoucherForm old(QStringLiteral("sales_return"), kDay.addDays(1));
    // Party, source id and label are set by hand instead of through applySource, so the form names
    // its source but carries neither its discount nor its charges.
    old.party = source.party;
    old.sourceVoucherId = src;
    old.sourceLabel = QString("INV-1");
    for (int at : {0, 1, 2})
        old.lines.push_back(FormLine::fromSaved(source.lines[size_t(at)]));
    // Saved although 1,525.00 is more than the 1,473.44 charged: lines without a charge are not
    // held to the source.
    const int64_t id = saved(old);
    EXPECT_EQ(stored(id).subtotal, 1525.00);
    // 1,525.00 plus 144.00, 60.00 and 40.50 GST is 1,769.50, and the half rupee goes up.
    EXPECT_EQ(stored(id).total, 1770.0);

    VoucherForm edit;
    edit.applySaved(loaded(id));
    EXPECT_FALSE(edit.sourceDiscount);
    EXPECT_FALSE(edit.lines[0].charge);
    edit.notes = "Checked";
    const SaveOutcome outcome = run([&](sql::Executor &ex) {
        return saveInvoiceEdit(ex, db(), edit, kSettings, true, {userId, "Meera"}, "Note");
    });
    EXPECT_EQ(outcome.refusal, std::nullopt);
    EXPECT_EQ(stored(id).subtotal, 1525.00);
    EXPECT_EQ(stored(id).total, 1770.0);
}

} // namespace

} // namespace return_credit_test
