// The invoice form's extras: a return copied from its source invoice, a sales return's credit applied to a
// sale, a purchase filled from a supplier's bill (party matching, items made from bill lines, the notes beside
// its total and its date) and the colour × size quantity grid. The bill saved with its purchase is
// purchase_bill_test.cpp's.
#include "services/vouchers/invoice_extras.h"

#include "data/database/items/item_variant_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/vouchers/invoice_extras_queries_worker.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "services/vouchers/voucher_form_model_worker.h"
#include "support/fake_clock.h"
#include "support/seed_rows.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <cmath>

namespace invoice_extras_test {

namespace {

// The day most forms in this file are dated. It falls in the financial year April 2026 to March
// 2027, and its date prints as "01 Jun 2026" in the subtitle checks below.
const QDateTime kDay(QDate(2026, 6, 1), QTime(10, 0));
// The company's state code is the same "27" that both seeded parties carry.
const SettingsMap kSettings{{"state_code", "27"}};

// Fixture for the tests that need a database. The test framework builds a new fixture object for
// each test, so `t` and the ids start afresh and SetUp seeds them again. The tests without stored
// rows use plain TEST suites instead.
class InvoiceExtras : public testing::Test
{
protected:
    // Seeds what the tests share and keeps the new ids in the members. Tea at ₹1,000 with 18 % GST
    // gives the ₹1,180 totals seen below, Soap has a second unit, Shirt is sold by variant, and
    // Asha has a GSTIN to match against.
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
            // Gives Soap a second unit, with 12 as its factor, so that a line can be sold in a
            // unit other than the item's own.
            soap.altUnit = std::optional<QString>("BOX");
            soap.altUnitFactor = std::optional<double>(12.0);
            soapId = db().items().insert(ex, soap);
            ItemsChanges shirt = ItemsChanges::insert("Shirt");
            shirt.salePrice = 450.0;
            shirt.unit = QString("NOS");
            // Marks Shirt as an item sold by colour and size. The colour and size lists are not
            // set here; the tests that need them add their own.
            shirt.hasVariants = true;
            shirtId = db().items().insert(ex, shirt);
            PartiesChanges asha = PartiesChanges::insert("Asha Traders");
            asha.type = QString("customer");
            asha.stateCode = std::optional<QString>("27");
            asha.gstin = std::optional<QString>("27AAAAA0000A1Z2");
            ashaId = db().parties().insert(ex, asha);
            raviId = testsupport::insertParty(ex, db(), "Ravi Stores", "customer", "27");
            userId = db().users().insert(ex, UsersChanges::insert("meera", "Meera", "x"));
        });
    }

    AppDatabase &db() { return t.db(); }
    // Hands `f` an executor through the temporary database and returns whatever `f` returns, so a
    // test can take a query's result straight from the call.
    template <class F> std::invoke_result_t<F, sql::Executor &> run(F f) { return t.sync(std::move(f)); }
    // Dereferences the lookup result without a check, so pass an id that SetUp or the test has
    // inserted. The same holds for party() below.
    Item item(int64_t id) { return *run([&](sql::Executor &ex) { return invoiceform::itemById(ex, db(), id); }); }
    Party party(int64_t id) { return *run([&](sql::Executor &ex) { return invoiceform::partyById(ex, db(), id); }); }
    int64_t count(const char *sqlText, sql::SqlArgs args = {})
    {
        // Reads the scalar as an int64_t and nothing else, so the SQL has to yield an integer, as
        // SELECT COUNT(*) does. A value of another type makes std::get throw and the test fails
        // there.
        return run([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sqlText, args)); });
    }
    int64_t saved(const VoucherForm &f)
    {
        // Saves by the same call for each voucher type used here, sales and sales returns alike;
        // the form's type decides which is written.
        const SaveOutcome outcome = run([&](sql::Executor &ex) { return saveNewInvoice(ex, db(), f, kSettings, {}); });
        // The text after << is evaluated when the check fails, which is when there is a refusal to
        // read. That is why dereferencing the optional here does no harm on a successful save.
        EXPECT_EQ(outcome.refusal, std::nullopt) << outcome.refusal->text.toStdString();
        // A refused save gives 0 after the failed check, so the test goes on instead of stopping;
        // later failures may merely follow from this one.
        return outcome.voucherId.value_or(0);
    }
    // A sale dated `day` days after kDay with one line of Tea at `rate` (+ 18 % GST).
    int64_t sale(std::optional<int64_t> partyId, int day, double rate = 1000)
    {
        // Without a party id the form's party stays unset, which gives the sale without a party
        // that several tests rely on.
        VoucherForm f(QStringLiteral("sale"), kDay.addDays(day));
        if (partyId)
            f.party = party(*partyId);
        f.addPickedItem(item(teaId));
        // The rate is set after the pick because lines[0] exists only once the item has been
        // added. It is the price before GST: 1000 becomes a total of 1180.
        f.lines[0].rate = rate;
        return saved(f);
    }
    invoiceform::SavedInvoice loaded(int64_t id)
    {
        // Reads the voucher back from the database, so a test sees what was stored and not the
        // form it saved. The id must exist, since the result is dereferenced unchecked.
        return *run([&](sql::Executor &ex) { return invoiceform::loadSavedInvoice(ex, db(), id); });
    }

    testsupport::TempDatabase t;
    int64_t teaId = 0, soapId = 0, shirtId = 0, ashaId = 0, raviId = 0, userId = 0;
};

// ----- returns against an invoice -----

TEST_F(InvoiceExtras, SourcePickerListsEverySaleNewestFirstOrOnlyTheParty)
{
    // The sales are written in an order that differs from their dates: a is on day 0, c on day 1,
    // b and d on day 2. Sorting by id alone or by date alone would not give the expected list.
    const int64_t a = sale(ashaId, 0);
    const int64_t b = sale(raviId, 2);
    const int64_t c = sale(std::nullopt, 1);
    const int64_t d = sale(ashaId, 2); // same day as b, written later
    // Changes the status directly in the table, so the rest of the voucher stays as it was saved.
    run([&](sql::Executor &ex) { ex.execute("UPDATE vouchers SET status = 'cancelled' WHERE id = ?", {c}); });
    const auto ids = [](const invoiceform::SourceInvoiceList &list) {
        std::vector<int64_t> out;
        for (const Voucher &v : list.vouchers)
            out.push_back(v.id);
        return out;
    };
    // The empty party argument means no party filter, and 50 is the most rows to return.
    const auto all = run([&](sql::Executor &ex) { return invoiceform::sourceInvoices(ex, db(), "sale", {}, 50); });
    // Later dates come first, and on one date the voucher written later comes first. So d precedes
    // b on day 2, followed by c on day 1 and a on day 0.
    EXPECT_EQ(ids(all), (std::vector<int64_t>{d, b, c, a})); // cancelled ones stay listed
    // Four sales give two names: Asha appears twice but is held once, and the sale without a party
    // adds none.
    EXPECT_EQ(all.partyNames.size(), qsizetype(2));
    EXPECT_EQ(sourceSubtitle(all.vouchers[1], all.partyNames), QString::fromUtf8("Ravi Stores · ₹1,180.00"));
    // Row 2 is the sale without a party, so its subtitle is the amount alone, with no name and no
    // separating dot.
    EXPECT_EQ(sourceSubtitle(all.vouchers[2], all.partyNames), QString::fromUtf8("₹1,180.00"));
    // Row 0 is d, the fourth sale saved in this test's own database, hence number 4.
    EXPECT_EQ(printedNumberOf(all.vouchers[0]), QString("INV-4"));

    const auto mine = run([&](sql::Executor &ex) { return invoiceform::sourceInvoices(ex, db(), "sale", ashaId, 50); });
    EXPECT_EQ(ids(mine), (std::vector<int64_t>{d, a}));
    // The limit applies after sorting, so a page of two holds the newest two and not the first two
    // written.
    const auto page = run([&](sql::Executor &ex) { return invoiceform::sourceInvoices(ex, db(), "sale", {}, 2); });
    EXPECT_EQ(ids(page), (std::vector<int64_t>{d, b}));
    EXPECT_TRUE(run([&](sql::Executor &ex) { return invoiceform::sourceInvoices(ex, db(), "purchase", {}, 50); })
                    .vouchers.empty());
}

TEST_F(InvoiceExtras, ChosenSourceLinesComeBackInSourceOrderWithTheirUnitsAndVariants)
{
    // The variant is made before the form is filled because the shirt line has to carry its id.
    const int64_t red = run([&](sql::Executor &ex) { return findOrCreateItemVariant(ex, db(), shirtId, QString("Red"), QString("M")); });
    VoucherForm f(QStringLiteral("sale"), kDay);
    f.party = party(ashaId);
    f.addPickedItem(item(teaId));
    f.lines[0].discountPct = 10;
    f.lines[0].description = QString("Assam");
    f.addPickedItem(item(soapId));
    f.lines[1].unitCode = "BOX"; // the item's second unit
    f.lines[1].qty = 2;
    f.lines[1].rate = 120;
    // Built by hand rather than through addPickedItem, with the variant's id, colour and size set
    // together. The id links the stored line to the variant, and the titles below show the colour
    // and size.
    FormLine shirt{item(shirtId)};
    shirt.qty = 3;
    shirt.rate = 450;
    shirt.unitCode = "NOS";
    shirt.itemVariantId = red;
    shirt.color = QString("Red");
    shirt.size = QString("M");
    f.lines.push_back(shirt);
    const int64_t src = saved(f);
    // A line stored without a unit code comes back in the item's unit.
    run([&](sql::Executor &ex) {
        ex.execute("UPDATE voucher_lines SET unit_code = NULL WHERE voucher_id = ? AND item_id = ?", {src, shirtId});
    });

    const invoiceform::SavedInvoice source = loaded(src);
    // An ASSERT rather than an EXPECT, because the lines after it index into the vector and must
    // not run on a shorter one.
    ASSERT_EQ(source.lines.size(), 3u);
    EXPECT_EQ(checklistTitle(source.lines[2]), QString::fromUtf8("Shirt · Red / M"));
    // The quantity and rate stay in the unit that was sold: 2 boxes at ₹120 each, not 24 pieces.
    EXPECT_EQ(checklistSubtitle(source.lines[1]), QString::fromUtf8("2 BOX × ₹120.00"));
    // This line's stored unit was set to NULL above, so NOS here is the shirt item's own unit.
    EXPECT_EQ(checklistSubtitle(source.lines[2]), QString::fromUtf8("3 NOS × ₹450.00"));

    // The choice names index 2 before index 0, yet the Tea line (0) comes out ahead of the Shirt
    // line (2). The result follows the source invoice, not the order of ticking.
    const std::vector<FormLine> lines = linesFromSource(source.lines, {2, 0});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].item.id, teaId);
    // The form never set a quantity for Tea, so this is the 1 that a picked item starts with.
    EXPECT_EQ(lines[0].qty, 1.0);
    EXPECT_EQ(lines[0].rate, 1000.0);
    EXPECT_EQ(lines[0].discountPct, 10.0);
    EXPECT_EQ(lines[0].description, std::optional<QString>("Assam"));
    EXPECT_EQ(lines[0].unitCode, QString("PCS"));
    EXPECT_EQ(lines[1].unitCode, QString("NOS"));
    EXPECT_EQ(lines[1].itemVariantId, std::optional<int64_t>(red));
    EXPECT_EQ(lines[1].cardTitle(), QString::fromUtf8("Shirt · Red / M"));
    // Soap is taken on its own to show that a line in the second unit keeps both BOX and the
    // quantity 2.
    const std::vector<FormLine> box = linesFromSource(source.lines, {1});
    EXPECT_EQ(box[0].unitCode, QString("BOX"));
    EXPECT_EQ(box[0].qty, 2.0);

    // The return takes the source's party and stores the source; a second return starts from the full
    // quantities again.
    VoucherForm ret(QStringLiteral("sales_return"), kDay);
    // The return starts with Ravi, a different party from the source's Asha, so the check below
    // proves that applySource replaces the party and does not just fill an empty one.
    ret.party = party(raviId);
    applySource(ret, source, linesFromSource(source.lines, {0, 1, 2}));
    EXPECT_EQ(ret.party->id, ashaId);
    EXPECT_EQ(ret.sourceLabel, std::optional<QString>("INV-1"));
    EXPECT_EQ(sourceButtonText(ret), QString::fromUtf8("Copied from INV-1 — click to change"));
    // Saving the first return comes before the source is loaded again, since the last check is
    // about what that save leaves unchanged.
    const int64_t first = saved(ret);
    EXPECT_EQ(loaded(first).voucher.sourceVoucherId, std::optional<int64_t>(src));
    // Index 1 is the Soap line. All 2 boxes were returned just now, and the reloaded source still
    // offers 2: what was returned earlier is not subtracted.
    EXPECT_EQ(linesFromSource(loaded(src).lines, {0, 1, 2})[1].qty, 2.0);
}

TEST_F(InvoiceExtras, ASourceWithoutAPartyClearsTheReturnsParty)
{
    // A sale without a party as the source, applied to a return that already has one.
    const invoiceform::SavedInvoice source = loaded(sale(std::nullopt, 0));
    VoucherForm ret(QStringLiteral("sales_return"), kDay);
    ret.party = party(raviId);
    applySource(ret, source, {});
    EXPECT_EQ(ret.party, std::nullopt);
    // The lines passed in become the return's lines, so an empty list leaves it with none, while
    // the link to the source is still set.
    EXPECT_TRUE(ret.lines.empty());
    EXPECT_EQ(ret.sourceVoucherId, std::optional<int64_t>(source.voucher.id));
}

TEST(InvoiceExtrasTexts, ChecklistPickerAndOutstandingTexts)
{
    struct Case { int chosen, total; const char *button, *toggle; };
    // The toggle says "Deselect all" only when the chosen count equals the total, and "Select all"
    // otherwise, even with nothing chosen. The button drops the "x of y" form in the same case.
    for (const Case &c : {Case{3, 3, "Add all 3 items", "Deselect all"}, Case{2, 3, "Add 2 of 3 items", "Select all"},
                          Case{1, 1, "Add all 1 items", "Deselect all"}, Case{0, 2, "Add 0 of 2 items", "Select all"}}) {
        EXPECT_EQ(checklistButtonText(c.chosen, c.total), QString(c.button));
        EXPECT_EQ(checklistToggleText(c.chosen, c.total), QString(c.toggle));
    }
    VoucherForm purchaseReturn(QStringLiteral("purchase_return"), kDay);
    // A return looks for its source among vouchers of the matching type, so a purchase return
    // picks from purchases, and the hint and button texts name that type.
    EXPECT_EQ(sourceTypeOf(purchaseReturn), QString("purchase"));
    EXPECT_EQ(sourcePickerHint(purchaseReturn), QString("Select purchase voucher"));
    EXPECT_EQ(sourceButtonText(purchaseReturn), QString("Select source purchase voucher (optional)"));
    EXPECT_EQ(replaceLinesText("PUR-3", purchaseReturn),
              QString("Loading PUR-3 replaces the items already on this purchase return. Continue?"));
    // The amount after the return is outstanding less return, 1000 - 600 = 400. In the next case
    // 500 - 600 would be negative and is shown as zero.
    EXPECT_EQ(outstandingLineText(1000, 600), QString::fromUtf8("Invoice outstanding before this return: ₹1,000.00 → after: ₹400.00"));
    EXPECT_EQ(outstandingLineText(500, 600), QString::fromUtf8("Invoice outstanding before this return: ₹500.00 → after: ₹0.00"));
}

// ----- a sales return applied to a sale -----

TEST(InvoiceExtrasTexts, AppliedAmountIsCappedAtTheSmallerOfTotalAndUsable)
{
    // The first argument is the sale's total and the second is what the return still has left.
    // Each takes its turn as the smaller one.
    EXPECT_EQ(applyReturnCap(1000, 1500), 1000.0);
    EXPECT_EQ(applyReturnCap(1000, 200), 200.0);
    struct Case { const char *typed; double applied; };
    // Typed amounts are read with the spaces around them, the grouping comma and the rupee sign
    // ignored. A value above the cap becomes the cap (1200 gives 1000), and text that is no plain
    // amount gives 0, as do a negative number and the exponent form.
    for (const Case &c : {Case{"1000.00", 1000}, Case{"1200", 1000}, Case{"300", 300}, Case{" 250.5 ", 250.5},
                          Case{"abc", 0}, Case{"", 0}, Case{"-5", 0}, Case{"1,000", 1000}, Case{"₹ 250", 250}, Case{"2.5e2", 0}})
        EXPECT_EQ(appliedAmountFrom(c.typed, 1000), c.applied) << c.typed;
    EXPECT_EQ(appliedAmountText(100.125), QString("100.13"));
    // The text shows 100.13, which is slightly more than the cap of 100.125. Reading it back
    // unchanged gives exactly the cap, so accepting the opening text does not apply more than is
    // available.
    EXPECT_EQ(appliedAmountFrom(appliedAmountText(100.125), 100.125), 100.125) << "the opening text is the cap";

    VoucherForm f(QStringLiteral("sale"), kDay);
    f.party = Party{};
    EXPECT_EQ(applyReturnButtonText(f), QString("Apply a Sales Return"));
    // The return has 1500 left and the sale totals 1000, so the cap is 1000, and the typed 1200 is
    // reduced to it before being applied.
    applyReturn(f, {7, "SR-2", kDay, 1500}, appliedAmountFrom("1200", applyReturnCap(1000, 1500)));
    EXPECT_EQ(f.appliedReturnAmount, 1000.0);
    // Collectible is the total less the applied return: 1000 - 1000 = 0.
    EXPECT_EQ(f.collectible(1000), 0.0);
    EXPECT_EQ(applyReturnButtonText(f), QString("Change applied Sales Return"));
    EXPECT_EQ(outstandingReturnSubtitle({7, "SR-2", kDay, 200}), QString::fromUtf8("01 Jun 2026 · ₹200.00 available"));
    // Clearing resets both the return's id and the amount, and the two checks below cover each.
    clearAppliedReturn(f);
    EXPECT_EQ(f.appliedReturnId, std::nullopt);
    EXPECT_EQ(f.appliedReturnAmount, 0.0);
}

TEST_F(InvoiceExtras, AppliedReturnIsStoredWithTheSaleAndRemovedByAnEditThatDropsIt)
{
    VoucherForm r(QStringLiteral("sales_return"), kDay);
    r.party = party(ashaId);
    r.addPickedItem(item(teaId));
    // The return is saved first because it has to exist before a sale can draw on it. It belongs
    // to Asha, as the sale does, and outstanding returns are looked up by party.
    const int64_t ret = saved(r); // ₹1,180 usable
    VoucherForm s(QStringLiteral("sale"), kDay);
    s.party = party(ashaId);
    s.addPickedItem(item(teaId));
    s.lines[0].rate = 500; // ₹590
    // The last argument is the sale being edited. It is empty here because the sale is not saved
    // yet.
    const auto rows = run([&](sql::Executor &ex) { return outstandingSalesReturns(ex, db(), ashaId, {}); });
    ASSERT_EQ(rows.size(), 1u);
    // The sale comes to 500 + 18 % = 590 and the return has 1180 left, so the sale's total is the
    // limit.
    const double cap = applyReturnCap(s.compute(kSettings).grandTotal, rows[0].usable);
    // Compared with a small tolerance because the total comes out of floating point tax
    // arithmetic.
    EXPECT_DOUBLE_EQ(cap, 590.0);
    // Applies 300, below the cap of 590, so part of the return stays available for the checks that
    // follow.
    applyReturn(s, rows[0], appliedAmountFrom("300", cap));
    const int64_t id = saved(s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_credit_adjustments WHERE sale_voucher_id = ? AND return_voucher_id = ?",
                    {id, ret}),
              1);
    // The edited sale sees its own ₹300 as available again.
    EXPECT_DOUBLE_EQ(run([&](sql::Executor &ex) { return outstandingSalesReturns(ex, db(), ashaId, id); })[0].usable, 1180.0);
    // Seen from any other sale, the 300 is used up: 1180 - 300 = 880. Passing the sale's own id,
    // as above, adds it back.
    EXPECT_DOUBLE_EQ(run([&](sql::Executor &ex) { return outstandingSalesReturns(ex, db(), ashaId, {}); })[0].usable, 880.0);

    // Starts from a blank form filled from the stored sale, so the applied 300 comes out of the
    // database and not from `s`.
    VoucherForm edit;
    edit.applySaved(loaded(id));
    EXPECT_EQ(edit.appliedReturnAmount, 300.0);
    clearAppliedReturn(edit);
    const SaveOutcome outcome = run([&](sql::Executor &ex) {
        return saveInvoiceEdit(ex, db(), edit, kSettings, true, {userId, "Meera"}, "No credit");
    });
    EXPECT_EQ(outcome.refusal, std::nullopt);
    // Dropping the return from the form must also delete its stored row. A row left behind would
    // keep 300 of the return in use.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_credit_adjustments WHERE sale_voucher_id = ?", {id}), 0);
}

// ----- a purchase from the supplier's bill -----

TEST_F(InvoiceExtras, SupplierIsMatchedByExactGstinOfAnyPartyOrByNameInAnyCase)
{
    // Both helpers return the lookup's optional as it is, so a test can compare it with nullopt or
    // read the party's id.
    const auto byGstin = [&](const QString &g) {
        return run([&](sql::Executor &ex) { return invoiceform::partyByGstin(ex, db(), g); });
    };
    const auto byName = [&](const QString &n) {
        return run([&](sql::Executor &ex) { return invoiceform::partyByName(ex, db(), n); });
    };
    EXPECT_EQ(byGstin("27AAAAA0000A1Z2")->id, ashaId); // a customer counts too
    EXPECT_EQ(byGstin("27aaaaa0000a1z5"), std::nullopt);
    EXPECT_EQ(byGstin("29BBBBB0000B1ZP"), std::nullopt);
    // Blank text finds no party, although Ravi was inserted without a GSTIN being given. The blank
    // name below behaves the same way.
    EXPECT_EQ(byGstin("  "), std::nullopt);
    // Spaces around the name are ignored and capitals do not matter, but the whole name has to
    // match: "Ravi" alone, in the next check, finds nothing.
    EXPECT_EQ(byName("  ravi STORES ")->id, raviId);
    EXPECT_EQ(byName("Ravi"), std::nullopt);
    EXPECT_EQ(byName("   "), std::nullopt);
}

TEST_F(InvoiceExtras, BillLinesFindItemsByNameAndCreateEachMissingOneOnce)
{
    run([&](sql::Executor &ex) {
        ItemsChanges pen = ItemsChanges::insert("Blue Pen");
        // Blue Pen is stocked in NOS while the bill line for it says "box", so the check on the
        // form line can tell which unit was used.
        pen.unit = QString("NOS");
        db().items().insert(ex, pen);
    });
    const QString longName = QString(130, QLatin1Char('x'));
    // Each entry is description, quantity, unit, rate and GST rate. The list mixes an existing
    // item in two spellings, a new item named twice, a blank description, and two long texts that
    // differ only after their first 120 characters.
    const std::vector<CapturedLine> lines{
        {"Blue Pen", 10, "box", 5, 18},  {" blue pen ", 2, "", 6, 12}, {"Ink", 3, " kg ", 40, 5},
        {"   ", 1, "", 1, 0},            {"INK", 1, "", 41, 5},         {"Refill", 4, "", 2.5, 12},
        {longName, 1, "", 9, 0},         {longName.left(120) + "yy", 2, "", 9, 0},
    };
    const auto made = run([&](sql::Executor &ex) { return invoiceform::itemsForBillLines(ex, db(), lines); });
    // Eight lines go in and seven come out. Leaving out the blank one moves the later lines up, so
    // "INK" is at index 3 and "Refill" at index 4.
    ASSERT_EQ(made.lines.size(), 7u); // the blank description is left out
    EXPECT_EQ(made.created, 3);       // Ink, Refill and the long name once
    EXPECT_EQ(made.lines[0].item.name, QString("Blue Pen"));
    EXPECT_EQ(made.lines[1].item.id, made.lines[0].item.id);
    EXPECT_EQ(made.lines[2].item.name, QString("Ink"));
    // The bill's " kg " is trimmed and put in capitals for the new item. Refill's empty unit
    // becomes PCS, as checked further down.
    EXPECT_EQ(made.lines[2].item.unit, QString("KG"));
    // A new item takes its purchase price and GST rate from the bill line that made it, here the
    // first Ink line with 40 and 5 %.
    EXPECT_EQ(made.lines[2].item.purchasePrice, 40.0);
    EXPECT_EQ(made.lines[2].item.gstRate, 5.0);
    EXPECT_EQ(made.lines[3].item.id, made.lines[2].item.id);
    EXPECT_EQ(made.lines[4].item.unit, QString("PCS"));
    EXPECT_EQ(made.lines[5].item.name, longName.left(120));
    // Both long descriptions are a single word, cut to the same 120 characters, so the second
    // finds the item that the first has just made.
    EXPECT_EQ(made.lines[6].item.id, made.lines[5].item.id);
    // Counts without regard to capitals, so a second item stored as "INK" would be caught here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE lower(name) = 'ink'"), 1);

    const std::vector<FormLine> formLines = linesFromBill(made);
    EXPECT_EQ(formLines[0].unitCode, QString("NOS")); // the existing item's own unit, not the bill's
    EXPECT_EQ(formLines[0].qty, 10.0);
    EXPECT_EQ(formLines[0].rate, 5.0);
    EXPECT_EQ(formLines[0].description, std::nullopt);
    // The part about new items appears when at least one was created; the next check has none and
    // leaves it out.
    EXPECT_EQ(capturedLinesMessage(3, 1), QString("3 line(s) added, 1 new item(s) created. Check the rates before saving."));
    EXPECT_EQ(capturedLinesMessage(2, 0), QString("2 line(s) added. Check the rates before saving."));
}

// An item's name from a bill description holds what fits of it in whole words; the line carries the whole text
// wherever the name is not all of it.
TEST_F(InvoiceExtras, ALongDescriptionNamesTheItemInWholeWordsAndStaysWholeOnTheLine)
{
    const QString word9 = QStringLiteral("abcdefgh ");         // 9 characters with its space
    // 108 characters including a trailing space, so the trimmed name expected in the cases below
    // has 107.
    const QString twelve = word9.repeated(12);                  // 108
    const QString full120 = twelve + QStringLiteral("abcdefghijk"); // 119, then one more letter
    // A character stored as a surrogate pair, which a cut by UTF-16 units could split in the
    // middle.
    const QString clef = QString::fromUtf8("\U0001D11E");         // two UTF-16 units
    struct Case
    {
        const char *what;
        QString description;
        QString name;
    };
    // The limit is 120 UTF-16 units. In the second case 108 + 14 letters is 122, so the last word
    // goes and 107 characters remain. A single longer word has no space to go back to and is cut
    // at 120. In the last case 119 letters plus a pair make 121, and cutting at 120 would halve
    // the pair, so 119 remain.
    const Case cases[] = {
        {"120 characters fit", full120 + "l", full120 + "l"},
        {"a word past 120 is left out whole", twelve + "abcdefghijklmn opq", twelve.trimmed()},
        {"a space right after the 120th character", full120 + "l rest", full120 + "l"},
        {"spaces around are no part of it", "  " + twelve + "  ", twelve.trimmed()},
        {"one word longer than a name is cut", QString(130, u'x'), QString(120, u'x')},
        {"a short word then a long one", "Kit " + QString(130, u'x'), "Kit"},
        {"never half a character", QString(119, u'y') + clef + "z", QString(119, u'y')},
    };
    for (const Case &c : cases)
        EXPECT_EQ(invoiceform::billItemName(c.description), c.name) << c.what;

    run([&](sql::Executor &ex) { db().items().insert(ex, ItemsChanges::insert("Blue Pen")); });
    const QString whole = twelve + QStringLiteral("navy blue, combed 40s");
    // The name that fits: 108 characters plus the 10 of "navy blue," make 118. Adding " combed"
    // would make 125, past the limit, so the name ends at the comma.
    const QString name = twelve + QStringLiteral("navy blue,");
    // The last line's description is exactly the name the first line's item receives, so it must
    // find that item rather than make another.
    const auto made = run([&](sql::Executor &ex) {
        return invoiceform::itemsForBillLines(
            ex, db(), {{whole, 1, "", 9, 0}, {" blue PEN ", 2, "", 6, 0}, {"Ink", 3, "", 40, 5}, {name, 1, "", 9, 0}});
    });
    ASSERT_EQ(made.lines.size(), 4u);
    EXPECT_EQ(made.lines[0].item.name, name);
    // The name left out "combed 40s", so the line keeps the bill's full text; otherwise those
    // words would be lost.
    EXPECT_EQ(made.lines[0].description, std::optional<QString>(whole));
    EXPECT_EQ(made.lines[1].description, std::nullopt); // the item's name in other capitals
    EXPECT_EQ(made.lines[2].description, std::nullopt);
    EXPECT_EQ(made.lines[3].item.id, made.lines[0].item.id); // the shorter text is the item's whole name
    EXPECT_EQ(made.lines[3].description, std::nullopt);
    const std::vector<FormLine> lines = linesFromBill(made);
    // linesFromBill passes the description on to the form line, and leaves it unset where the name
    // already says everything.
    EXPECT_EQ(lines[0].description, std::optional<QString>(whole));
    EXPECT_EQ(lines[2].description, std::nullopt);
}

TEST(InvoiceExtrasTexts, CapturedFieldsMoveTheDatesAndAttachOnlyChangesNothing)
{
    VoucherForm f(QStringLiteral("purchase"), kDay);
    f.supplierInvoiceNo = "OLD-1";
    // A result made by attachOnly brings a file but no invoice number or date, so the form's own
    // values stay, as the three checks below show.
    applyCapturedFields(f, BillCaptureResult::attachOnly(PickedFile{"/tmp/b.pdf", "b.pdf"}));
    EXPECT_EQ(f.supplierInvoiceNo, QString("OLD-1"));
    EXPECT_EQ(f.date, kDay);
    EXPECT_EQ(f.supplierInvoiceDate, std::nullopt);
    BillCaptureResult r;
    r.invoiceNo = QString("SB-77");
    // One bill date sets two fields: the voucher's own date and the supplier invoice date.
    r.billDate = QDateTime(QDate(2026, 3, 3), QTime(0, 0));
    applyCapturedFields(f, r);
    EXPECT_EQ(f.supplierInvoiceNo, QString("SB-77"));
    EXPECT_EQ(f.date, *r.billDate);
    EXPECT_EQ(f.supplierInvoiceDate, r.billDate);
    EXPECT_EQ(supplierNotFoundText("Metro"), QString::fromUtf8("Supplier on the bill: Metro — not found in your list"));
}

TEST(InvoiceExtrasTexts, BillTotalIsSetBesideThePurchasesWhileTheyDiffer)
{
    struct Case
    {
        std::optional<double> bill;
        double purchase;
        std::optional<QString> note;
    };
    // The bill's total is rounded to the rupee before it is compared: 21282.25 becomes 21282 and
    // matches, and 1180.5 becomes 1181, so it matches 1181 but not 1180. A bill total of zero is a
    // real value and gets a note; a missing one or NaN gets none.
    const Case cases[] = {
        {94152.0, 79790.0, QString::fromUtf8("The bill says ₹94,152.00; this purchase comes to ₹79,790.00")},
        {94152.0, 94152.0, std::nullopt},
        {21282.25, 21282.0, std::nullopt}, // the purchase rounds off to the rupee
        {1180.5, 1181.0, std::nullopt},    // half a rupee rounds up, as the purchase's own total does
        {1180.5, 1180.0, QString::fromUtf8("The bill says ₹1,180.50; this purchase comes to ₹1,180.00")},
        {1181.0, 1180.0, QString::fromUtf8("The bill says ₹1,181.00; this purchase comes to ₹1,180.00")},
        {0.0, 118.0, QString::fromUtf8("The bill says ₹0.00; this purchase comes to ₹118.00")},
        {std::nullopt, 118.0, std::nullopt},
        {std::nan(""), 118.0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(billTotalNote(c.bill, c.purchase), c.note) << c.bill.value_or(-1) << " " << c.purchase;
}

TEST(InvoiceExtrasTexts, ABillDateBeforeTheBooksOrInAnotherYearSaysHowToChangeIt)
{
    // This date lies in FY 2026-27, which runs from 1 April 2026 to 31 March 2027.
    const QDate today(2026, 6, 1);
    const QString change = " Click the date above to change it.";
    struct Case
    {
        QDate bill;
        QDate before;
        std::optional<QDate> booksStart;
        std::optional<QString> note;
    };
    // Each case gives the bill's date, the form's date before the bill, the start of the books if
    // known, and the expected note. 31 March 2026 and 1 April 2027 are the days just outside the
    // year of `today`, and 1 April 2026 is its first day and gets no note.
    const Case cases[] = {
        {{2026, 5, 20}, today, QDate(2026, 4, 1), std::nullopt},
        {{2026, 3, 15},
         today,
         QDate(2026, 4, 1),
         "The date was taken from the bill: 15 Mar 2026 is before your books start (01 Apr 2026)." + change},
        // Before the books' start says that, though it is also another year.
        {{2025, 12, 1},
         today,
         QDate(2026, 4, 1),
         "The date was taken from the bill: 01 Dec 2025 is before your books start (01 Apr 2026)." + change},
        {{2026, 3, 31},
         today,
         std::nullopt,
         "The date was taken from the bill: 31 Mar 2026 is in FY 2025-26, not in FY 2026-27." + change},
        {{2027, 4, 1},
         today,
         std::nullopt,
         "The date was taken from the bill: 01 Apr 2027 is in FY 2027-28, not in FY 2026-27." + change},
        {{2026, 4, 1}, today, std::nullopt, std::nullopt},
        // A form already dated in last year, given a bill of last year.
        {{2026, 2, 10}, QDate(2026, 3, 31), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(billDateNote(c.bill, c.before, c.booksStart), c.note) << c.bill.toString().toStdString();
    // The setting is read as a date with or without a time after it. Text that is no date and a
    // missing setting both mean that no start of the books is known.
    EXPECT_EQ(booksStartOf({{"opening_balance_date", "2026-04-01T00:00:00.000"}}), QDate(2026, 4, 1));
    EXPECT_EQ(booksStartOf({{"opening_balance_date", "2026-04-01"}}), QDate(2026, 4, 1));
    EXPECT_EQ(booksStartOf({{"opening_balance_date", "soon"}}), std::nullopt);
    EXPECT_EQ(booksStartOf({}), std::nullopt);
}

TEST(InvoiceExtrasTexts, TheCompanysOwnGstinIsNeverTheSuppliers)
{
    // Stored in small letters with spaces around it, so the match below works only if both sides
    // are trimmed and put in capitals first.
    const SettingsMap own{{"gstin", " 27aaaaa0000a1z5 "}};
    BillCaptureResult r;
    EXPECT_EQ(supplierGstinOf(r, own), std::nullopt);
    r.gstin = QString("27AAAAA0000A1Z5");
    EXPECT_EQ(supplierGstinOf(r, own), std::nullopt);
    // A GSTIN other than the company's own is returned cleaned up: without the space and in
    // capitals.
    r.gstin = QString(" 29bbbbb0000b1zp");
    EXPECT_EQ(supplierGstinOf(r, own), std::optional<QString>("29BBBBB0000B1ZP"));
    EXPECT_EQ(supplierGstinOf(r, {}), std::optional<QString>("29BBBBB0000B1ZP"));
    // Text of spaces alone counts as no GSTIN, even when the company has none set to compare with.
    r.gstin = QString("  ");
    EXPECT_EQ(supplierGstinOf(r, {}), std::nullopt);
    EXPECT_EQ(ownGstinOf(own), QString("27AAAAA0000A1Z5"));
}

// ----- the colour × size grid -----

// A shirt sold by colour and size, in NOS at ₹450 (₹300 to buy).
Item _gridShirt()
{
    Item shirt;
    // The same id that the variant rows in the next test carry as their item. The shirt exists in
    // memory alone, since these grid tests use no database.
    shirt.id = 5;
    shirt.name = "Shirt";
    shirt.unit = "NOS";
    shirt.salePrice = 450;
    shirt.purchasePrice = 300;
    shirt.description = QString("Cotton");
    shirt.hasVariants = true;
    return shirt;
}

TEST(VariantGridModel, CellsWalkRowByRowAtTheGridPriceSkippingUnreadableQuantities)
{
    const Item shirt = _gridShirt();
    // Each row is variant id, item id, colour and size. Rows 2 and 3 name the same pair, Blue / M,
    // to show which of them the grid uses.
    const std::vector<ItemVariant> variants{{1, 5, QString("Red"), QString("S")}, {2, 5, QString("Blue"), QString("M")},
                                            {3, 5, QString("Blue"), QString("M")}};
    // The flag chooses the price: true starts from the sale price of 450, false from the purchase
    // price of 300, as `sizes` shows below. The last argument is stock by variant id: 4 for
    // variant 1 and -2 for variant 3.
    const VariantGrid grid = VariantGrid::build(shirt, true, {"Red", "Blue"}, {"S", "M"}, variants, {{1, 4}, {3, -2}});
    EXPECT_EQ(grid.subtitle(), QString("Quantity by colour & size"));
    EXPECT_EQ(grid.priceLabel(), QString("Price per NOS (ex-GST)"));
    EXPECT_EQ(grid.priceText(), QString("450.00"));
    EXPECT_EQ(grid.stockAt("Red", "S"), 4.0);
    EXPECT_EQ(grid.stockAt("Blue", "M"), -2.0); // the later of two rows for one pair
    EXPECT_EQ(grid.stockAt("Red", "M"), 0.0);   // never made
    EXPECT_EQ(VariantGrid::stockText(-2), QString("-2"));
    EXPECT_EQ(VariantGrid::stockText(1.5), QString("1.5"));

    // Typed texts are keyed by colour and size. The grid is walked as Red S, Red M, Blue S, Blue
    // M, so Red / S comes out first although it is given second. "1,5" cannot be read as a
    // quantity and "0" adds nothing, so two cells remain.
    const auto cells = grid.cellsToAdd({{{"Blue", "M"}, "3"}, {{"Red", "S"}, "2"}, {{"Red", "M"}, "1,5"},
                                        {{"Blue", "S"}, "0"}, {{"Red", "M"}, "1,5"}});
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].colour, std::optional<QString>("Red"));
    EXPECT_EQ(cells[0].size, std::optional<QString>("S"));
    EXPECT_EQ(cells[1].qty, 3.0);
    EXPECT_TRUE(grid.cellsToAdd({{{"Red", "S"}, ""}, {{"Blue", "M"}, "-1"}}).empty());
    // A typed price replaces the grid's own. Empty text, or text that cannot be read such as
    // "4,50", falls back to the 450 the grid started with.
    EXPECT_EQ(grid.priceFrom("399.5"), 399.5);
    EXPECT_EQ(grid.priceFrom(""), 450.0);
    EXPECT_EQ(grid.priceFrom("4,50"), 450.0);
    Item odd = shirt;
    odd.salePrice = 12345.675;
    const VariantGrid oddGrid = VariantGrid::build(odd, true, {"Red"}, {}, {}, {});
    EXPECT_EQ(oddGrid.priceText(), QString("12345.68")) << "halves away from zero, as the picker's ₹12,345.68";
    EXPECT_EQ(oddGrid.priceFrom("12345.68"), 12345.675) << "the text as written gives the price it was written from";
    // One paisa away from the text shown, so this counts as a price the user typed and is taken as
    // it stands.
    EXPECT_EQ(oddGrid.priceFrom("12345.67"), 12345.67);
    // The third argument is the variant's id, which the caller supplies. The unit and description
    // come from the item here because this grid has no line behind it.
    const FormLine line = grid.lineFor(cells[0], 399.5, 1);
    EXPECT_EQ(line.rate, 399.5);
    EXPECT_EQ(line.unitCode, QString("NOS"));
    EXPECT_EQ(line.description, std::optional<QString>("Cotton"));
    EXPECT_EQ(line.itemVariantId, std::optional<int64_t>(1));

    const VariantGrid sizes = VariantGrid::build(shirt, false, {}, {"S", "M"}, {}, {});
    EXPECT_EQ(sizes.subtitle(), QString("Quantity by size"));
    // With no colours the grid still has one row, under an empty name, so walking the cells works
    // the same way. The typed texts then use "" as the colour.
    EXPECT_EQ(sizes.colours, QStringList{QString()});
    EXPECT_EQ(sizes.priceText(), QString("300.00"));
    const auto sized = sizes.cellsToAdd({{{"", "M"}, "2"}});
    ASSERT_EQ(sized.size(), 1u);
    // The empty row name turns into no colour at all on the cell, which is why the title below
    // reads "Shirt · M" with no gap for one.
    EXPECT_EQ(sized[0].colour, std::nullopt);
    EXPECT_EQ(sizes.lineFor(sized[0], 300, 9).cardTitle(), QString::fromUtf8("Shirt · M"));
    const VariantGrid colours = VariantGrid::build(shirt, true, {"Red"}, {}, {}, {});
    EXPECT_EQ(colours.subtitle(), QString("Quantity by colour"));
    // Without sizes there is one column with an empty name, and its heading is "Qty".
    EXPECT_EQ(VariantGrid::columnHeader(colours.sizes[0]), QString("Qty"));
    // Neither colours nor sizes: there is nothing to enter, and the text checked next is what the
    // user is told.
    EXPECT_TRUE(VariantGrid::build(shirt, true, {}, {}, {}, {}).hasNone());
    EXPECT_EQ(noVariantsText(shirt), QString::fromUtf8("Shirt is set to sell by size/colour but has none set up yet — add "
                                                       "them from the item's Edit screen first."));
}

// A line that came from a delivery challan without its size and colour: the grid starts at the line's price with
// its quantity to enter, and the lines it makes keep the line's discount, description and unit.
TEST(VariantGridModel, AGridForALineKeepsTheLinesTermsAndShowsItsQuantity)
{
    const Item shirt = _gridShirt();
    FormLine fromChallan{shirt};
    fromChallan.qty = 31;
    fromChallan.rate = 410;
    fromChallan.discountPct = 5;
    fromChallan.description = QString("as ordered");
    // Deliberately not the shirt's own NOS, so the later check can tell whether the unit came from
    // the line or from the item.
    fromChallan.unitCode = "PCS";

    VariantGrid grid = VariantGrid::build(shirt, true, {"Red", "Blue"}, {"S", "M"}, {}, {});
    EXPECT_TRUE(grid.toPlaceText().isEmpty()) << "a fresh pick has no line";
    // Set after build(), and the price texts follow it: 410 from the line now takes the place of
    // the item's 450, also as the fallback for empty text.
    grid.forLine = fromChallan;
    EXPECT_EQ(grid.priceText(), QString("410.00"));
    EXPECT_EQ(grid.priceFrom(""), 410.0);
    EXPECT_EQ(grid.toPlaceText(), QString("31 PCS to enter by colour & size"));
    EXPECT_EQ(grid.enteredText(29), QString("Entered: 29 of 31 PCS"));
    EXPECT_TRUE(grid.startingTexts().empty()) << "four cells: the user spreads the quantity";
    // 20 + 11 spreads the line's whole quantity of 31 over two cells.
    const auto cells = grid.cellsToAdd({{{"Red", "S"}, "20"}, {{"Blue", "M"}, "11"}});
    ASSERT_EQ(cells.size(), 2u);
    // The quantity comes from the cell (11) and the variant id from the caller (7), while
    // discount, description and unit come from the challan's line. Having a variant id is what
    // ends awaitsVariant().
    const FormLine made = grid.lineFor(cells[1], grid.priceFrom("410"), 7);
    EXPECT_EQ(made.qty, 11.0);
    EXPECT_EQ(made.rate, 410.0);
    EXPECT_EQ(made.discountPct, 5.0);
    EXPECT_EQ(made.description, std::optional<QString>("as ordered"));
    EXPECT_EQ(made.unitCode, QString("PCS")) << "the line's unit, not the item's NOS";
    EXPECT_EQ(made.itemVariantId, std::optional<int64_t>(7));
    EXPECT_FALSE(made.awaitsVariant());
    EXPECT_TRUE(fromChallan.awaitsVariant());

    // One colour in one size: the whole quantity is in its only cell from the start.
    VariantGrid one = VariantGrid::build(shirt, true, {"White"}, {}, {}, {});
    one.forLine = fromChallan;
    // This grid has colours but no sizes, so the text names colour alone.
    EXPECT_EQ(one.toPlaceText(), QString("31 PCS to enter by colour"));
    using Texts = std::map<std::pair<QString, QString>, QString>;
    // The single cell is keyed with an empty size, because no sizes were given.
    EXPECT_EQ(one.startingTexts(), (Texts{{{"White", ""}, "31"}}));
}

TEST_F(InvoiceExtras, GridVariantsAreFoundOrMadeOnceInWalkOrder)
{
    // The lists come back in the order they are set here, Red before Blue, and not sorted by name.
    run([&](sql::Executor &ex) {
        setItemColors(ex, db(), shirtId, {"Red", "Blue"});
        setItemSizes(ex, db(), shirtId, {"S", "M"});
    });
    // Made beforehand so that one of the two keys below is found and the other has to be created.
    const int64_t red = run([&](sql::Executor &ex) { return findOrCreateItemVariant(ex, db(), shirtId, QString("Red"), QString("S")); });
    const auto data = run([&](sql::Executor &ex) { return invoiceform::variantGridData(ex, db(), shirtId); });
    EXPECT_EQ(data.colours, (QStringList{"Red", "Blue"}));
    EXPECT_EQ(data.sizes, (QStringList{"S", "M"}));
    // The grid data lists the variants that exist, here one, and not the four combinations the
    // colours and sizes allow.
    EXPECT_EQ(data.variants.size(), 1u);
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> keys{{QString("Red"), QString("S")},
                                                                                      {QString("Blue"), QString("M")}};
    // Ids come back in the order of the keys, so ids[0] belongs to Red / S.
    const auto ids = run([&](sql::Executor &ex) { return invoiceform::variantIdsFor(ex, db(), shirtId, keys); });
    EXPECT_EQ(ids[0], red);
    // Asking again gives the same ids, and the count below stays at two: the existing Red / S and
    // the Blue / M made by the first call.
    EXPECT_EQ(run([&](sql::Executor &ex) { return invoiceform::variantIdsFor(ex, db(), shirtId, keys); }), ids);
    EXPECT_EQ(count("SELECT COUNT(*) FROM item_variants WHERE item_id = ?", {shirtId}), 2);
    EXPECT_TRUE(run([&](sql::Executor &ex) { return invoiceform::variantGridData(ex, db(), teaId); }).colours.isEmpty());
}

} // namespace

} // namespace invoice_extras_test
