// The invoice form's state without widgets: number parsing, the line editor, the search sheet's filter,
// lines, pay modes, the Split rows, the discount and the texts that follow the state.
#include "services/vouchers/voucher_form_model.h"

#include <gtest/gtest.h>

namespace voucher_form_model_test {

namespace {

// The purchase price is set to half the sale price, so a text or rate shows which side it came
// from: an item sold at 100 gives 50 on a purchase.
Item _item(int64_t id, const char *name, double salePrice, double gstRate = 18)
{
    Item item;
    item.id = id;
    item.name = QString::fromUtf8(name);
    item.unit = QStringLiteral("PCS");
    item.salePrice = salePrice;
    item.purchasePrice = salePrice / 2;
    item.gstRate = gstRate;
    return item;
}

// The code doubles as the name. A null key makes a money account with no system role, which the
// pay mode test needs as its third account.
Account _account(int64_t id, const char *code, const std::optional<QString> &key)
{
    Account a;
    a.id = id;
    a.code = QString::fromLatin1(code);
    a.name = QString::fromLatin1(code);
    a.systemKey = key;
    return a;
}

// State and GSTIN stay null unless given, so a test can tell a party with a state code from one
// that has a GSTIN alone.
Party _party(const char *name, const std::optional<QString> &state = {}, const std::optional<QString> &gstin = {})
{
    Party p;
    p.id = 7;
    p.name = QString::fromUtf8(name);
    p.stateCode = state;
    p.gstin = gstin;
    return p;
}

// No registration type is set here, and the tests below expect tax to be charged with these
// settings. A party in state 27 then gives CGST plus SGST, one in 29 gives IGST.
const SettingsMap kLocalSeller{{"state_code", "27"}};

} // namespace

// The two formats differ on whole numbers: fmtNum drops the fraction, while shortestDecimal keeps
// one decimal. Both meet in the line texts, where a rate reads "GST 5%" and a discount "10.0%".
TEST(InvoiceFormNumbers, WrittenInTheirShortestForm)
{
    EXPECT_EQ(fmtNum(10), "10");
    EXPECT_EQ(fmtNum(12.5), "12.5");
    EXPECT_EQ(shortestDecimal(10), "10.0");
    EXPECT_EQ(shortestDecimal(12.5), "12.5");
    EXPECT_EQ(shortestDecimal(0.1), "0.1");
}

// One editor and one line are carried through the whole test, so each applyTo starts from the
// figures the previous one left behind.
TEST(InvoiceFormLines, EditorReadsBackWhatItShows)
{
    FormLine line{_item(1, "Rice", 10)};
    line.unitCode = "PCS";
    line.qty = 1500;
    line.rate = 10;
    // A discount of 0 opens as a blank field rather than "0.0", and a blank field has to read back
    // as 0 for the pair to agree.
    LineEditor editor = LineEditor::open(line);
    EXPECT_EQ(editor.qtyText, "1,500");
    EXPECT_EQ(editor.priceText, "10.00");
    EXPECT_EQ(editor.discountText, "");
    editor.applyTo(line);
    EXPECT_EQ(line.qty, 1500) << "the grouped quantity shown reads back";

    editor.qtyText = "2,000";
    editor.applyTo(line);
    EXPECT_EQ(line.qty, 2000) << "a changed grouped quantity is taken";

    // Bad input is handled field by field: a quantity that is not a number and a blank price keep
    // the line's 2000 and 10, while a discount of 150 is a number and is capped at 100.
    editor.qtyText = "lots";
    editor.priceText = "";
    editor.discountText = "150";
    editor.description = "  blue lid  ";
    editor.applyTo(line);
    EXPECT_EQ(line.qty, 2000);
    EXPECT_EQ(line.rate, 10);
    EXPECT_EQ(line.discountPct, 100);
    EXPECT_EQ(line.description, QString("blue lid"));

    // Blank means something different here than in the price field: the discount goes back to 0. A
    // description of spaces alone becomes null, not an empty string.
    editor.discountText = "";
    editor.description = "   ";
    editor.applyTo(line);
    EXPECT_EQ(line.discountPct, 0);
    EXPECT_EQ(line.description, std::nullopt);

    line.discountPct = 12.5;
    EXPECT_EQ(LineEditor::open(line).discountText, "12.5");
    line.discountPct = 10;
    EXPECT_EQ(LineEditor::open(line).discountText, "10.0");
}

// The two-decimal price text follows the money rule, and a field left as it opened keeps the line's own figure:
// OK on an untouched editor changes nothing; a text typed, even over a rounded one, is taken as typed.
TEST(InvoiceFormLines, AnUntouchedEditorKeepsTheStoredFigures)
{
    // Both figures have more decimals than the editor shows, so writing the shown text back would
    // turn 99.995 into 100 and 1.2345 into 1.235.
    FormLine line{_item(1, "Tea", 99.995)};
    line.unitCode = "PCS";
    line.qty = 1.2345;
    line.rate = 99.995;
    LineEditor editor = LineEditor::open(line);
    EXPECT_EQ(editor.priceText, "100.00") << "halves away from zero, as inr shows the price";
    EXPECT_EQ(editor.qtyText, "1.235");
    // The edits go to a copy, because the unit change further down needs the line with its
    // original figures.
    FormLine after = line;
    editor.applyTo(after);
    EXPECT_EQ(after.rate, 99.995);
    EXPECT_EQ(after.qty, 1.2345);

    editor.qtyText = "2";
    editor.applyTo(after);
    EXPECT_EQ(after.qty, 2.0);
    EXPECT_EQ(after.rate, 99.995) << "a typed quantity leaves the untouched price alone";
    // "100" equals the shown "100.00" as a number but not as text, so it counts as typed and
    // replaces 99.995. Comparing the parsed values instead would lose this edit.
    editor.priceText = "100";
    editor.applyTo(after);
    EXPECT_EQ(after.rate, 100.0);

    // A change of unit writes the catalogue price anew; left alone, that price is taken whole.
    line.item.altUnit = QString("BOX");
    // The sale price shows as 10.00 at two decimals, so multiplying the shown text by 12 would
    // give 120.00. The expected 120.03 proves that the full 10.0025 is used, and that the line's
    // own rate of 99.995 plays no part.
    line.item.altUnitFactor = 12.0;
    line.item.salePrice = 10.0025;
    LineEditor boxed = LineEditor::open(line);
    boxed.chooseUnit("BOX", line, true);
    EXPECT_EQ(boxed.priceText, "120.03");
    after = line;
    // Applying carries the chosen unit over together with the price. A line that took one without
    // the other would charge a box price for a piece.
    boxed.applyTo(after);
    EXPECT_EQ(after.rate, 10.0025 * 12.0);
    EXPECT_EQ(after.unitCode, "BOX");

    // 0.125 is an exact tie that rounding half to even would turn into 0.12. 2.675 has no exact
    // binary form and is stored slightly below, so rounding the raw double would give 2.67. The
    // rule has to work on the decimal figure as written, and the same way for negative numbers.
    for (const auto &[rate, text] : {std::pair{12345.675, "12345.68"}, std::pair{0.125, "0.13"},
                                     std::pair{-2.675, "-2.68"}, std::pair{450.0, "450.00"}})
        EXPECT_EQ(twoDecimals(rate), QString(text)) << rate;
}

TEST(InvoiceFormLines, UnitSwitchRepricesFromTheCataloguePrice)
{
    FormLine line{_item(1, "Soap", 10)};
    line.item.altUnit = QString("BOX");
    line.item.altUnitFactor = 12.0;
    line.unitCode = "PCS";
    LineEditor editor = LineEditor::open(line);
    // Both fields are edited before the switch to show what it overwrites: the typed 99 gives way
    // to 10 × 12 = 120.00, and the quantity stays as typed.
    editor.qtyText = "3";
    editor.priceText = "99";
    editor.chooseUnit("BOX", line, true);
    EXPECT_EQ(editor.priceText, "120.00");
    EXPECT_EQ(editor.qtyText, "3") << "the quantity is not converted";
    EXPECT_EQ(editor.qtyLabel(), "Quantity (BOX)");
    EXPECT_EQ(editor.priceLabel(), "Price per BOX (ex-GST)");
    // The price typed after the switch must survive a second choice of the same unit. Repricing
    // without checking for a real change would put 120.00 back over the 111.
    editor.priceText = "111";
    editor.chooseUnit("BOX", line, true);
    EXPECT_EQ(editor.priceText, "111") << "choosing the chosen unit does nothing";
    editor.chooseUnit("PCS", line, true);
    EXPECT_EQ(editor.priceText, "10.00");
    // The last argument selects the selling or the buying price. Here the base is 5, half of 10,
    // and 5 × 12 gives 60.00.
    editor.chooseUnit("BOX", line, false);
    EXPECT_EQ(editor.priceText, "60.00") << "the buying side starts from the purchase price";

    // Multiplying by a stored 0 would price the box at 0.00, so 0 is treated like a missing factor
    // and the box costs the same 10.00 as the piece.
    for (const std::optional<double> factor : {std::optional<double>(0.0), std::optional<double>()}) {
        line.item.altUnitFactor = factor;
        // None of the editors above was applied, so the line is still in PCS and choosing BOX is a
        // real change that reprices.
        LineEditor e = LineEditor::open(line);
        e.chooseUnit("BOX", line, true);
        EXPECT_EQ(e.priceText, "10.00") << "a factor of 0 or none counts one for one";
    }
}

// The warning flag starts below zero: exactly 0 in stock is not negative. The count uses the
// grouped number format, so 1234.5 reads 1,234.5.
TEST(InvoiceFormLines, StockBadge)
{
    const StockBadge minus = stockBadge(-3, "PCS");
    EXPECT_EQ(minus.text, "Available: -3 PCS");
    EXPECT_TRUE(minus.negative);
    const StockBadge zero = stockBadge(0, "PCS");
    EXPECT_EQ(zero.text, "Available: 0 PCS");
    EXPECT_FALSE(zero.negative);
    EXPECT_EQ(stockBadge(1234.5, "KG").text, "Available: 1,234.5 KG");
}

TEST(InvoiceFormLines, CardAndSummaryTexts)
{
    // The GST rate of 5 and the discount of 10 are both whole numbers, which brings out their
    // different formats in one subtitle.
    FormLine shirt{_item(1, "Shirt", 450, 5)};
    shirt.unitCode = "PCS";
    shirt.qty = 2;
    shirt.rate = 450;
    shirt.discountPct = 10;
    shirt.color = QString("Red");
    EXPECT_EQ(shirt.variantLabel(), "Red");
    EXPECT_EQ(shirt.cardTitle(), "Shirt · Red");
    EXPECT_EQ(shirt.cardSubtitle(), QString::fromUtf8("2 PCS × ₹450.00 − 10.0% · GST 5%"));
    EXPECT_EQ(shirt.summary(), QString::fromUtf8("Shirt (Red): 2 PCS x ₹450.00 (10.0% off)"));
    shirt.size = QString("M");
    EXPECT_EQ(shirt.summary(), QString::fromUtf8("Shirt (Red / M): 2 PCS x ₹450.00 (10.0% off)"));
    // An empty colour counts as no colour. Otherwise the label would begin with a stray separator,
    // " / M".
    shirt.color = QString("");
    EXPECT_EQ(shirt.variantLabel(), "M");
    // With no discount and no variant, those parts disappear along with their separators and
    // brackets.
    FormLine plain{_item(2, "Tea", 1000)};
    plain.unitCode = "PCS";
    plain.qty = 1;
    plain.rate = 1000;
    EXPECT_EQ(plain.cardTitle(), "Tea");
    EXPECT_EQ(plain.summary(), QString::fromUtf8("Tea: 1 PCS x ₹1,000.00"));
    EXPECT_EQ(plain.cardSubtitle(), QString::fromUtf8("1 PCS × ₹1,000.00 · GST 18%"));
}

// Matching ignores case and finds the query anywhere in the name, and an empty query matches every
// entry. The query is compared with its spaces, whereas the caption for a new entry trims them.
TEST(InvoiceFormSearch, FilterAndTexts)
{
    EXPECT_TRUE(searchMatches("APP", "Apple"));
    EXPECT_TRUE(searchMatches("APP", "Pineapple"));
    EXPECT_FALSE(searchMatches("xyz", "Apple"));
    EXPECT_TRUE(searchMatches("", "Apple"));
    EXPECT_TRUE(searchMatches("a12", "Kettle", "A12")) << "the code is searched too";
    EXPECT_FALSE(searchMatches(" app", "Apple")) << "the query is not trimmed";
    EXPECT_EQ(emptyListText(false, "xyz"), "No match for \"xyz\".");
    EXPECT_EQ(emptyListText(true, "xyz"), QString::fromUtf8("Nothing here yet — use \"Add new\" above."));
    EXPECT_EQ(addNewEntryText("  green tea  ", "item"), "Add \"green tea\" as a new item");
    EXPECT_EQ(addNewEntryText("   ", "party"), "Add new party");

    // The flag picks the price side, 100 for selling and 50 for buying. Without a code the
    // subtitle starts at the price, with no leading dot.
    Item kettle = _item(1, "Kettle", 100);
    kettle.code = QString("A12");
    EXPECT_EQ(itemPickerSubtitle(kettle, true), QString::fromUtf8("A12 · ₹100.00 · GST 18%"));
    kettle.code.reset();
    kettle.gstRate = 12.5;
    EXPECT_EQ(itemPickerSubtitle(kettle, false), QString::fromUtf8("₹50.00 · GST 12.5%"));
}

TEST(InvoiceFormLines, PickingAndScanning)
{
    // A picked item starts as one unit in the item's base unit, at the catalogue price for the
    // form's type, and brings its description along.
    VoucherForm sale("sale");
    Item tea = _item(1, "Tea", 100);
    tea.description = QString("Assam");
    EXPECT_EQ(sale.addPickedItem(tea), LineAddition::added);
    ASSERT_EQ(sale.lines.size(), 1u);
    EXPECT_EQ(sale.lines[0].qty, 1);
    EXPECT_EQ(sale.lines[0].rate, 100);
    EXPECT_EQ(sale.lines[0].description, QString("Assam"));
    EXPECT_EQ(sale.lines[0].unitCode, "PCS");

    VoucherForm purchase("purchase");
    purchase.addPickedItem(tea);
    EXPECT_EQ(purchase.lines[0].rate, 50) << "a purchase starts from the purchase price";

    // The first scan adds the line and the next two find it and raise its quantity, 1 to 2 to 3,
    // instead of adding rows.
    VoucherForm scans("sale");
    for (int i = 0; i < 3; ++i)
        scans.addScannedItem(tea);
    ASSERT_EQ(scans.lines.size(), 1u);
    EXPECT_EQ(scans.lines[0].qty, 3);

    // An item with variants adds no line by either route. The result tells the caller to open the
    // grid, and the line count stays at the one tea line.
    Item kurta = _item(2, "Kurta", 500);
    kurta.hasVariants = true;
    EXPECT_EQ(scans.addScannedItem(kurta), LineAddition::variantGrid);
    EXPECT_EQ(scans.addPickedItem(kurta), LineAddition::variantGrid);
    EXPECT_EQ(scans.lines.size(), 1u);

    Item soap = _item(3, "Soap", 10);
    soap.altUnit = QString("BOX");
    soap.altUnitFactor = 12.0;
    // A scan merges into the line in whatever unit that line has. It adds one box here, so the
    // line goes from 12 to 24 pieces, not to 13.
    VoucherForm boxes("sale");
    boxes.addPickedItem(soap);
    boxes.lines[0].unitCode = "BOX";
    EXPECT_EQ(boxes.addScannedItem(soap), LineAddition::merged);
    EXPECT_EQ(boxes.lines[0].qty, 2) << "1 BOX becomes 2 BOX";
    EXPECT_EQ(boxes.lines[0].unitFactor(), 12);
}

// A single purchase form passes through the modes in turn, so each check also depends on what the
// earlier modes left in the amount and account fields.
TEST(InvoiceFormPayment, ModesFillAndClearTheAmount)
{
    VoucherForm purchase("purchase");
    purchase.party = _party("Supplier Co");
    purchase.setMoneyAccounts({_account(10, "1001", QString("cash")), _account(11, "1002", QString("bank")),
                               _account(12, "1003", std::nullopt)});
    EXPECT_EQ(purchase.moneyAccountId, 10) << "the first money account is chosen when they arrive";
    EXPECT_FALSE(purchase.showsAmountField());
    // Choosing a mode that pays now fills the amount with the total passed in, as plain
    // two-decimal text without grouping. Cash then offers no account choice, while bank offers two
    // of the three.
    purchase.choosePayMode("cash", 1180);
    EXPECT_EQ(purchase.paid, "1180.00");
    EXPECT_TRUE(purchase.visibleMoneyAccounts().empty());
    purchase.paid = "500";
    purchase.choosePayMode("bank", 1180);
    EXPECT_EQ(purchase.paid, "500") << "a typed amount stays";
    EXPECT_EQ(purchase.moneyAccountId, 11);
    EXPECT_EQ(purchase.visibleMoneyAccounts().size(), 2u);
    // Credit empties the amount but leaves the account alone, and payment() still returns that
    // account with 0 paid.
    purchase.choosePayMode("credit", 1180);
    EXPECT_EQ(purchase.paid, "");
    EXPECT_EQ(purchase.moneyAccountId, 11) << "the chosen account stays";
    EXPECT_EQ(purchase.amountLabel(), "Paid now");
    EXPECT_EQ(purchase.amountHelp(), "Partial amounts leave the rest on the supplier's account");
    EXPECT_EQ(purchase.accountLabel(), "Paid from");

    // The first Split row takes the first money account, 10, and not the 11 chosen for bank. It
    // carries the whole total, so the split starts out balanced.
    purchase.choosePayMode("combo", 1180);
    ASSERT_EQ(purchase.comboRows.size(), 1u);
    EXPECT_EQ(purchase.comboRows[0].accountId, 10);
    EXPECT_EQ(purchase.comboRows[0].amount, "1180.00");
    purchase.choosePayMode("combo", 1180);
    EXPECT_EQ(purchase.comboRows.size(), 1u) << "seeded once";
    // A new row takes the first account no row uses yet, giving 11 and then 12. With all three
    // taken it falls back to 10, and its amount stays blank.
    purchase.addComboRow();
    purchase.addComboRow();
    purchase.addComboRow();
    ASSERT_EQ(purchase.comboRows.size(), 4u);
    EXPECT_EQ(purchase.comboRows[1].accountId, 11);
    EXPECT_EQ(purchase.comboRows[2].accountId, 12);
    EXPECT_EQ(purchase.comboRows[3].accountId, 10) << "every account used: the first";
    EXPECT_EQ(purchase.comboRows[3].amount, "");

    // A sale with no party shows the amount field, unlike the purchase above, whose party was set
    // before any mode was chosen.
    VoucherForm walkIn("sale");
    walkIn.setMoneyAccounts(purchase.moneyAccounts);
    EXPECT_TRUE(walkIn.showsAmountField());
    EXPECT_EQ(walkIn.amountLabel(), "Received now");
    // Without a party: a sale is received in full; every other type is saved only once its party is chosen.
    const std::pair<const char *, const char *> helpWithoutParty[] = {
        {"sale", "Received in full — select a customer to leave a balance"},
        {"purchase", "Leave blank for full credit"},
        {"sales_return", "Leave blank for full credit"},
        {"purchase_return", "Leave blank for full credit"},
    };
    for (const auto &[type, help] : helpWithoutParty)
        EXPECT_EQ(VoucherForm(type).amountHelp(), QString::fromUtf8(help)) << type;
    EXPECT_EQ(walkIn.visibleMoneyAccounts().size(), 3u);
    EXPECT_EQ(walkIn.partyButtonText(), "Cash Sale (no party)");
    EXPECT_EQ(VoucherForm("sales_return").partyButtonText(), "Select customer");
    EXPECT_EQ(VoucherForm("purchase_return").partyButtonText(), "Select supplier");
}

TEST(InvoiceFormPayment, SplitRowsResolveInOrder)
{
    VoucherForm sale("sale");
    sale.party = _party("Asha");
    sale.payMode = "combo";
    // Each case holds the rows as typed, the refusal expected, and how many rows remain after
    // resolving. In the negative case 1300 − 120 makes exactly 1180, so a check of the sum alone
    // would accept it.
    const struct
    {
        const char *name;
        std::vector<ComboRow> rows;
        // Null means the split is accepted. A refused split returns no lines at all, so the kept
        // count is 0 even when some rows were valid.
        std::optional<QString> refusal;
        size_t kept;
    } cases[] = {
        {"two accounts", {{10, "600"}, {11, "580"}}, {}, 2},
        {"empty rows skipped", {{10, "1180"}, {{}, ""}, {11, "0"}, {11, "abc"}}, {}, 1},
        {"half a paisa over", {{10, "1180.004"}}, {}, 1},
        {"a paisa over", {{10, "1180.01"}}, QString("The Split lines add up to more than the invoice total"), 0},
        {"amount without account", {{10, "100"}, {{}, "50"}},
         QString("Pick an account for every Split line with an amount"), 0},
        {"negative amount", {{10, "1300"}, {11, "-120"}}, QString("Split amounts cannot be negative"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sale.comboRows = c.rows;
        const ComboResolution r = sale.resolveComboLines(1180);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.lines.size(), c.kept);
    }
    // Two accounts share the payment, so the header has no single account to carry and gets null.
    // With one resolved line, that line's account goes to the header.
    sale.comboRows = {{10, "600"}, {11, "580"}};
    const auto [paid, account] = sale.payment(sale.resolveComboLines(1180), 1180);
    EXPECT_EQ(paid, 1180);
    EXPECT_EQ(account, std::nullopt);
    sale.comboRows = {{10, "1180"}};
    EXPECT_EQ(sale.payment(sale.resolveComboLines(1180), 1180).second, 10) << "one account: the header's";

    // The running total adds up the rows as typed and does not check them against an invoice
    // total; the refusal comes from resolveComboLines.
    sale.comboRows = {{10, "500"}, {11, "800"}};
    EXPECT_EQ(sale.comboTotal(), 1300);
}

TEST(InvoiceFormPayment, AmountClampedAndHiddenAmountIgnored)
{
    // A sale without a party is received in full whatever the field holds: there is no one to owe the rest.
    for (const char *typed : {"", "500", "-5", "2000"}) {
        // A fresh form each time keeps one typed text from affecting the next. Blank, short,
        // negative and excessive amounts all give 1180 on account 11.
        VoucherForm walkIn("sale");
        walkIn.moneyAccountId = 11;
        walkIn.paid = typed;
        EXPECT_EQ(walkIn.payment({}, 1180), (std::pair<double, std::optional<int64_t>>(1180, 11))) << typed;
    }
    VoucherForm sale("sale");
    sale.moneyAccountId = 11;
    // With a party present the typed amount counts, held between 0 and the total: 2000 becomes
    // 1180 and -5 becomes 0.
    sale.party = _party("Asha");
    sale.payMode = "cash";
    sale.paid = "2000";
    EXPECT_EQ(sale.payment({}, 1180).first, 1180);
    sale.paid = "-5";
    EXPECT_EQ(sale.payment({}, 1180).first, 0);
    // The old text is put back on purpose: Credit has to ignore what the field still holds, not
    // rely on its being empty.
    sale.paid = "2000";
    sale.payMode = "credit";
    EXPECT_EQ(sale.payment({}, 1180), (std::pair<double, std::optional<int64_t>>(0, 11)))
        << "a Credit invoice carries the account but nothing paid";
}

TEST(InvoiceFormTotals, DiscountDialogAndRows)
{
    VoucherForm sale("sale");
    sale.party = _party("Asha", QString("27"));
    sale.addPickedItem(_item(1, "Tea", 1000));
    // The flag marks the value as a percentage, which is capped at 100. As a rupee amount the same
    // 150 is stored whole.
    sale.applyDiscount("150", true);
    EXPECT_EQ(sale.discountValue, 100);
    sale.applyDiscount("150", false);
    EXPECT_EQ(sale.discountValue, 150);
    EXPECT_EQ(sale.discountButtonText(), "Edit invoice discount");
    sale.applyDiscount("", true);
    EXPECT_EQ(sale.discountValue, 0);
    EXPECT_EQ(sale.discountButtonText(), "Add invoice discount");

    // The lambda computes afresh on each call and holds the form by reference, so it sees every
    // later change. Joining the rows into one string checks their order, wording and absence
    // together.
    const auto labels = [&](const SettingsMap &settings) {
        QStringList out;
        const GstInvoiceResult r = sale.compute(settings);
        for (const TotalsRow &row : sale.totalsRows(r, sale.supplyType(settings) == SupplyType::interState,
                                                    sale.chargesTax(settings)))
            out << row.label + "=" + row.amount;
        return out.join(" | ");
    };
    EXPECT_EQ(labels(kLocalSeller), QString::fromUtf8("Subtotal (taxable)=₹1,000.00 | CGST=₹90.00 | SGST=₹90.00 | "
                                                      "Total=₹1,180.00"));
    // The discount comes off before tax: 1,000 less 100 leaves 900, and 9% of that is 81 for each
    // half of the GST.
    sale.applyDiscount("10", true);
    EXPECT_EQ(labels(kLocalSeller),
              QString::fromUtf8("Subtotal=₹1,000.00 | Discount (10%)=− ₹100.00 | Taxable value=₹900.00 | "
                                "CGST=₹81.00 | SGST=₹81.00 | Total=₹1,062.00"));
    // Amounts are rounded at each step: 12.5% of 999.99 is 124.99875, shown as 125.00; 9% of
    // 874.99 is 78.7491, shown as 78.75. The sum of 1,032.49 is then rounded to whole rupees,
    // leaving −0.49 as the round off.
    sale.applyDiscount("12.5", true);
    sale.lines[0].rate = 999.99;
    EXPECT_EQ(labels(kLocalSeller),
              QString::fromUtf8("Subtotal=₹999.99 | Discount (12.5%)=− ₹125.00 | Taxable value=₹874.99 | "
                                "CGST=₹78.75 | SGST=₹78.75 | Round off=−₹0.49 | Total=₹1,032.00"));
    // A value of 0 takes the discount rows away again. The subtotal under composition also drops
    // the word "taxable", since no tax rows follow it.
    sale.applyDiscount("0", false);
    const SettingsMap composition{{"state_code", "27"}, {"gst_registration_type", "composition"}};
    EXPECT_EQ(labels(composition), QString::fromUtf8("Subtotal=₹999.99 | Round off=+₹0.01 | Total=₹1,000.00"));
    // An applied return leaves the invoice total at 1,000.00 and adds two rows beneath it, with
    // 1,000 − 300 = 700 left to collect.
    sale.appliedReturnAmount = 300;
    sale.appliedReturnLabel = QString("SR-4");
    EXPECT_EQ(labels(composition), QString::fromUtf8("Subtotal=₹999.99 | Round off=+₹0.01 | Total=₹1,000.00 | "
                                                     "Applied: Sales Return SR-4=− ₹300.00 | "
                                                     "Balance to collect=₹700.00"));
    EXPECT_EQ(sale.saveCaption(1000), QString::fromUtf8("Save Sale — ₹1,000.00"));
}

TEST(InvoiceFormTotals, TaxStandingAndSupplyNotices)
{
    // Neither standing charges GST on a sale, but each has its own document title, so both are
    // needed.
    const SettingsMap composition{{"state_code", "27"}, {"gst_registration_type", "composition"}};
    const SettingsMap unregistered{{"state_code", "27"}, {"gst_registration_type", "unregistered"}};
    VoucherForm sale("sale");
    EXPECT_FALSE(sale.chargesTax(composition));
    EXPECT_EQ(sale.issuedAsCard(composition)->first, "BILL OF SUPPLY");
    EXPECT_EQ(sale.issuedAsCard(composition)->second,
              QString::fromUtf8("No GST is charged — composition scheme. Change this in Business Profile."));
    EXPECT_EQ(sale.issuedAsCard(unregistered)->first, "BILL");
    EXPECT_EQ(sale.issuedAsCard(kLocalSeller), std::nullopt);
    // A sales return follows the sale in charging no tax but has no title card. A purchase still
    // charges tax, so the business's own composition standing does not remove it there.
    VoucherForm salesReturn("sales_return");
    EXPECT_FALSE(salesReturn.chargesTax(composition));
    EXPECT_EQ(salesReturn.issuedAsCard(composition), std::nullopt);
    EXPECT_TRUE(VoucherForm("purchase").chargesTax(composition));

    // The missing seller state is reported before any party is chosen, so this check has to come
    // ahead of the one for the party.
    EXPECT_EQ(sale.supplyNotice({}).kind, SupplyNotice::stateNotSet);
    EXPECT_EQ(sale.supplyNotice({}).text, "Your state is not set");
    EXPECT_EQ(sale.supplyNotice(kLocalSeller).kind, SupplyNotice::none) << "no party, no line";
    // A party without a state code still gets the IGST line, with "other state" in place of a
    // name.
    sale.party = _party("Far Away", std::nullopt, QString("29ABCDE1234F1ZW"));
    EXPECT_EQ(sale.supplyNotice(kLocalSeller).text,
              QString::fromUtf8("Inter-state supply (Maharashtra → other state) — IGST applies"));
    sale.party = _party("Bengaluru Co", QString("29"));
    EXPECT_EQ(sale.supplyNotice(kLocalSeller).text,
              QString::fromUtf8("Inter-state supply (Maharashtra → Karnataka) — IGST applies"));
    // The party stays in state 27 for the checks that follow, so the change of result comes from
    // the settings alone: no notice under composition, and an inter-state one once the seller's
    // GSTIN starts with 29.
    sale.party = _party("Pune Co", QString("27"));
    EXPECT_EQ(sale.supplyNotice(kLocalSeller).kind, SupplyNotice::intraState);
    EXPECT_EQ(sale.supplyNotice(kLocalSeller).text, QString::fromUtf8("Local supply within Maharashtra — CGST + SGST"));
    EXPECT_EQ(sale.supplyNotice(composition).kind, SupplyNotice::none) << "no tax, no line";
    EXPECT_EQ(sale.supplyNotice(SettingsMap{{"gstin", "29ABCDE1234F1ZW"}}).text,
              QString::fromUtf8("Inter-state supply (Karnataka → Maharashtra) — IGST applies"))
        << "the seller's state is taken from its GSTIN";

    // Manual numbering gets an example of a valid number. Under automatic numbering the help
    // depends on the voucher type, sending a sale and a purchase to different settings screens.
    EXPECT_EQ(sale.numberHelp(NumberingMode::manual), QString::fromUtf8("Letters allowed — GJ/26-27/105 works"));
    EXPECT_EQ(sale.numberHelp(NumberingMode::automatic),
              "Numbered automatically. Change this in Business Profile.");
    EXPECT_EQ(VoucherForm("purchase").numberHelp(NumberingMode::automatic),
              "Numbered automatically. Change this in Numbering Series.");
}

} // namespace voucher_form_model_test
