// The widget-free rules of the payment, expense and day-book screens.
#include "services/vouchers/daybook.h"
#include "services/vouchers/money_forms.h"

#include "core/format/typed_number.h"

#include <gtest/gtest.h>

namespace money_forms_test {

namespace {

using Json = nlohmann::ordered_json;

// The braces of an expected split hold the GST, the taxable value and the total, in that order.
// Each row is split once and compared whole, so a paisa's difference in any of the three parts
// fails it.
TEST(ExpenseSplit, PartsAsTheFormComputesThem)
{
    struct Case
    {
        double amount, rate;
        bool inclusive;
        GstSplit expected;
    };
    // Inclusive, the GST is taken out of the amount: 118 at 18% is 118 × 100 ÷ 118 = 100 taxable
    // and 18 GST. Exclusive, it goes on top. 78.125, 21.875 and 250.125 have exact binary values,
    // so these rows meet a true half paisa, which has to go up.
    const Case cases[] = {
        {118, 18, true, {18.00, 100.00, 118.00}},
        {100, 18, false, {18.00, 100.00, 118.00}},
        // 78.125 + 21.875: each part rounds up, so the parts add to a paisa more than the total.
        {100, 28, true, {21.88, 78.13, 100.00}},
        {0, 18, true, {0, 0, 0}},
        // No GST: everything is taxable, rounded to paise as the posting rounds it.
        {250.125, 0, true, {0, 250.13, 250.13}},
        {250.125, 0, false, {0, 250.13, 250.13}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gstSplit(c.amount, c.rate, c.inclusive), c.expected) << c.amount << " at " << c.rate;
}

// savedGstRate works a rate back out of a taxable value and its GST, taken in that order, which is
// the reverse of their order in GstSplit.
TEST(ExpenseSplit, ReloadedVoucherGivesBackItsFigures)
{
    // A saved 18% on 100 reopens as 118.00 inclusive at 18%, and re-saving gives the same three figures.
    const double rate = savedGstRate(100, 18);
    EXPECT_EQ(rate, 18);
    // The total passes through text with two decimals and the amount parser before it is split
    // again, so formatting, parsing and splitting must agree to the paisa.
    EXPECT_EQ(gstSplit(typedtext::parseAmount(QString::number(118.0, 'f', 2)).value, rate, true), (GstSplit{18, 100, 118}));
    // A voucher with nothing taxable gives rate 0 instead of dividing by zero.
    EXPECT_EQ(savedGstRate(0, 0), 0);
    // The rounded parts give 21.88 ÷ 78.13 = 28.0046%, so the rate has to be brought back to 28
    // exactly.
    EXPECT_EQ(savedGstRate(78.13, 21.88), 28);
    // A rate written elsewhere keeps its own label.
    EXPECT_EQ(expenseGstRateLabel(3), "3%");
    // Fractional rates keep the decimals they need, with no trailing zeros.
    EXPECT_EQ(expenseGstRateLabel(0.25), "0.25%");
    EXPECT_EQ(expenseGstRateLabel(1.5), "1.5%");
    EXPECT_EQ(expenseGstRateLabel(0), "None");
}

// Both functions return an optional text that is empty when the draft may be saved, hence
// EXPECT_FALSE for the accepted cases.
TEST(MoneyForms, Refusals)
{
    const QString payment = "Select a party or a ledger account, and enter an amount";
    EXPECT_EQ(paymentRefusal(false, false, 100), payment);
    // A party alone is not enough: zero is refused with the same text as a missing party, and so
    // is a negative amount.
    EXPECT_EQ(paymentRefusal(true, false, 0), payment);
    EXPECT_EQ(paymentRefusal(false, true, -5), payment);
    EXPECT_FALSE(paymentRefusal(false, true, 0.01));
    // The limit itself is accepted and one paisa more is refused, so the comparison must not be
    // "at or above".
    EXPECT_FALSE(paymentRefusal(false, true, 10000000000.0));
    EXPECT_EQ(paymentRefusal(false, true, 10000000000.01), QString("Amount: ₹10,00,00,00,000 at most"));

    EXPECT_EQ(expenseRefusal(0, true, false, false), "Enter an amount and pick a head");
    EXPECT_EQ(expenseRefusal(10, false, false, false), "Enter an amount and pick a head");
    // The third argument puts the expense on credit, and the fourth says that a party is chosen. A
    // party is asked for only on credit; the same expense without credit passes with none.
    EXPECT_EQ(expenseRefusal(10, true, true, false), "Select who it is owed to/by");
    EXPECT_FALSE(expenseRefusal(10, true, true, true));
    EXPECT_FALSE(expenseRefusal(10, true, false, false));
    EXPECT_EQ(expenseRefusal(1e15, true, false, false), QString("Amount: ₹10,00,00,00,000 at most"));
}

// The direction is told by the words and toCollect, so the amount is shown without its minus. Zero
// falls on the "to collect" side.
TEST(MoneyForms, BalanceLineWithoutSign)
{
    const BalanceLine zero = balanceLine(0);
    EXPECT_EQ(zero.text, "Balance: ₹0.00 to collect");
    EXPECT_TRUE(zero.toCollect);
    const BalanceLine owed = balanceLine(-1500);
    EXPECT_EQ(owed.text, "Balance: ₹1,500.00 to pay");
    EXPECT_FALSE(owed.toCollect);
}

TEST(MoneyForms, PaymentChangesComparedAsShownText)
{
    Voucher saved;
    saved.type = "payment_in";
    saved.date = QDateTime(QDate(2025, 6, 1), QTime(10, 0));
    saved.total = 1000;
    saved.notes = "UPI";
    // The draft differs from the saved voucher in raw values, midnight against 10:00 and spaces
    // around the notes, but not in the text a user would see.
    PaymentDraft draft{.type = "payment_in", .date = QDateTime(QDate(2025, 6, 1), QTime(0, 0)), .partyId = 4,
                       .partyName = "Asha", .amount = 1000, .notes = " UPI "};
    // Same day at another time, 1000 against 1000.00, notes trimmed: nothing changed.
    EXPECT_EQ(paymentChanges(saved, "Asha", "", draft), Json::object());

    // The payment moves from a party to a ledger account, which must show as two entries: the
    // party emptied and the account filled.
    draft.partyId.reset();
    draft.partyName.clear();
    draft.accountId = 9;
    draft.accountName = "Capital";
    draft.amount = 1200;
    draft.date = QDateTime(QDate(2025, 6, 2), QTime(0, 0));
    const Json changes = paymentChanges(saved, "Asha", "", draft);
    // Json is the ordered kind and the dumps are compared as text, so the order Party, Account,
    // Date, Amount is tested as well. The notes still match after trimming and must not appear.
    EXPECT_EQ(changes.dump(), Json::parse(R"({"Party":{"old":"Asha","new":""},"Account":{"old":"","new":"Capital"},)"
                                          R"("Date":{"old":"01 Jun 2025","new":"02 Jun 2025"},)"
                                          R"("Amount":{"old":"₹1,000.00","new":"₹1,200.00"}})")
                                  .dump());
}

TEST(MoneyForms, ExpenseRowsPaidOrOwed)
{
    // A party and a money account are both filled in, so the row has to choose between them by
    // onCredit alone.
    ExpenseDraft d{.type = "expense", .date = QDateTime(QDate(2025, 6, 1), QTime(9, 0)), .headId = 7,
                   .headName = "Rent", .split = {18, 100, 118}, .onCredit = false, .partyId = 3,
                   .partyName = "Landlord", .moneyAccountId = 2, .notes = "  ", .createdBy = 1};
    // Turned off after a party was chosen: the party stays on screen but the voucher is paid.
    VouchersChanges paid = expenseRow(d);
    // The party is written as null, and the whole 118 counts as paid from account 2. Notes of
    // spaces become null too.
    EXPECT_EQ(paid.partyId.value(), std::nullopt);
    EXPECT_EQ(paid.paymentAccountId.value(), std::optional<int64_t>(2));
    EXPECT_EQ(paid.amountPaid.value(), 118);
    EXPECT_EQ(paid.notes.value(), std::nullopt);
    EXPECT_EQ(paid.subtotal.value(), 100);
    EXPECT_EQ(paid.taxAmount.value(), 18);
    // The same draft on credit swaps the two: the party is kept, the money account becomes null
    // and nothing is paid yet.
    d.onCredit = true;
    VouchersChanges owed = expenseRow(d);
    EXPECT_EQ(owed.partyId.value(), std::optional<int64_t>(3));
    EXPECT_EQ(owed.paymentAccountId.value(), std::nullopt);
    EXPECT_EQ(owed.amountPaid.value(), 0);
    // An edit leaves the voucher's type and creator out of the row, so updating with it cannot
    // overwrite them.
    EXPECT_FALSE(expenseEditRow(d).type.present());
    EXPECT_FALSE(expenseEditRow(d).createdBy.present());

    Voucher saved;
    saved.date = d.date;
    saved.total = 118;
    EXPECT_EQ(expenseChanges(saved, "Rent", "Landlord", d), Json::object());
    // Taking the expense off credit counts as removing the party, though the draft still carries
    // its name.
    d.onCredit = false;
    EXPECT_EQ(expenseChanges(saved, "Rent", "Landlord", d).dump(),
              Json::parse(R"({"Party":{"old":"Landlord","new":""}})").dump());
}

TEST(DaybookRules, PeriodRanges)
{
    // Ranges run from the start of one day to the start of another, with the end left out:
    // February ends at 1 March 00:00, which takes in all of the 28th.
    const auto at = [](int y, int m, int d) { return QDate(y, m, d).startOfDay(); };
    const QDate feb(2026, 2, 14);
    EXPECT_EQ(daybookPeriodRange("all", feb, {}), std::nullopt);
    EXPECT_EQ(daybookPeriodRange("month", feb, {}), (DateRange{at(2026, 2, 1), at(2026, 3, 1)}));
    EXPECT_EQ(daybookPeriodRange("last", QDate(2026, 1, 5), {}), (DateRange{at(2025, 12, 1), at(2026, 1, 1)}));
    // Across a year end: December, January and February.
    EXPECT_EQ(daybookPeriodRange("quarter", feb, {}), (DateRange{at(2025, 12, 1), at(2026, 3, 1)}));
    // The financial year starts in April, so February 2026 belongs to the one begun in April 2025.
    // A year passed in, such as 2024, is used instead of today's.
    EXPECT_EQ(daybookPeriodRange("fy", feb, {}), (DateRange{at(2025, 4, 1), at(2026, 4, 1)}));
    EXPECT_EQ(daybookPeriodRange("fy", feb, 2024), (DateRange{at(2024, 4, 1), at(2025, 4, 1)}));
    EXPECT_EQ(daybookPeriodLabel("fy", 2024), "FY 2024-25");
    EXPECT_EQ(daybookPeriodLabel("fy", std::nullopt), "Financial year");
    EXPECT_EQ(daybookPeriodLabel("quarter", std::nullopt), "Last 3 months");
}

TEST(DaybookRules, SubtitleUnderTheDisplayOptions)
{
    DaybookRow row;
    row.voucher.type = "sale";
    row.voucher.status = "active";
    row.voucher.date = QDateTime(QDate(2025, 6, 1), QTime(10, 0));
    row.voucher.notes = "  Office Rent ";
    row.voucher.docNo = " INV-7 ";
    row.voucher.taxAmount = 18;
    // Without options the line holds the party and the date, and "Cash" stands in for the missing
    // party.
    EXPECT_EQ(daybookSubtitle(row, {}), "Cash · 01 Jun 2025");
    const DaybookDisplayOptions all{true, true, true, true};
    // The last "Cash" stands for the missing money account, separately from the first one. Notes
    // and document number are trimmed.
    EXPECT_EQ(daybookSubtitle(row, all), "Cash · 01 Jun 2025 · Office Rent · INV-7 · GST ₹18.00 · Cash");
    row.partyName = "Asha";
    row.moneyAccountName = "HDFC";
    row.voucher.status = "cancelled";
    row.voucher.taxAmount = 0;
    row.voucher.notes = " ";
    // Parts with nothing to say, blank notes and a zero tax, are dropped together with their
    // separators.
    EXPECT_EQ(daybookSubtitle(row, all), "CANCELLED · Asha · 01 Jun 2025 · INV-7 · HDFC");
}

TEST(DaybookRules, RowMenus)
{
    // The second argument takes away both "edit" and "cancel"; a production voucher has no "edit"
    // even without it.
    EXPECT_EQ(daybookRowActions("sale", false), QStringList({"edit", "cancel", "history", "delete"}));
    EXPECT_EQ(daybookRowActions("expense", true), QStringList({"history", "delete"}));
    EXPECT_EQ(daybookRowActions("production", false), QStringList({"cancel", "history", "delete"}));
}

} // namespace

} // namespace money_forms_test
