#pragma once

#include "core/gst/gst_return_rules.h" // savedGstRate: the rate a saved expense is shown at
#include "core/vouchers/records.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>

// The rules of the payment form (Payment In / Payment Out) and the expense form (Expense / Other Income),
// without widgets: the refusals, the GST split, the rows written and the change maps of an edit.

// ---- payment form

// "Select a party or a ledger account, and enter an amount" when neither is chosen or the amount is not above
// 0; none when the payment may be saved.
std::optional<QString> paymentRefusal(bool hasParty, bool hasAccount, double amount);

// The balance line under the chosen party: "Balance: ₹1,500.00 to pay" and whether it is money to collect
// (0 or more: green) or to pay (red). The amount is shown without its sign.
struct BalanceLine
{
    QString text;
    bool toCollect = true;
};
BalanceLine balanceLine(double balance);

// What the payment form holds when saved.
struct PaymentDraft
{
    QString type; // "payment_in" or "payment_out"
    QDateTime date{};
    std::optional<int64_t> partyId{};
    QString partyName{};   // "" when none
    std::optional<int64_t> accountId{};
    QString accountName{}; // "" when none
    double amount = 0;     // rounded to paise
    std::optional<int64_t> moneyAccountId{};
    QString notes{};       // as typed
    std::optional<int64_t> createdBy{};
};

// The row of a new payment (every column but its number): party or ledger account, the money account, the
// amount as total, the notes trimmed (none when blank) and the maker.
VouchersChanges paymentRow(const PaymentDraft &draft);
// The columns an edit rewrites: party, account, date, total, money account and notes.
VouchersChanges paymentEditRow(const PaymentDraft &draft);
// "Party", "Account", "Date", "Amount", "Notes", each compared as the text the form shows (names, dmy, inr,
// trimmed notes); only those that differ, as {"old", "new"}.
nlohmann::ordered_json paymentChanges(const Voucher &saved, const QString &savedPartyName,
                                      const QString &savedAccountName, const PaymentDraft &draft);

// ---- expense form

// The GST rates offered, in order; 0 reads "None".
inline constexpr std::array<double, 5> kExpenseGstRates{0, 5, 12, 18, 28};
// "None" for 0, else the rate without decimals and "%".
QString expenseGstRateLabel(double rate);

// One amount split into taxable value, GST and total. At rate 0 all of it is taxable, rounded to paise as the
// posting rounds it; otherwise the base is the amount less its GST when the amount includes it, else the amount, and each part
// is rounded on its own: taxable = r2(base), gst = r2(base × rate/100), total = r2(base + base × rate/100),
// so the parts may differ from the total by a paisa.
struct GstSplit
{
    double gst = 0;
    double taxable = 0;
    double total = 0;
    bool operator==(const GstSplit &) const = default;
};
GstSplit gstSplit(double amount, double rate, bool inclusive);

// "Enter an amount and pick a head" when the total is not above 0 or no head is chosen, then "Select who it
// is owed to/by" when it is left owed without a party; none when it may be saved.
std::optional<QString> expenseRefusal(double total, bool hasHead, bool onCredit, bool hasParty);

// What the expense form holds when saved.
struct ExpenseDraft
{
    QString type; // "expense" or "income"
    QDateTime date{};
    std::optional<int64_t> headId{};
    QString headName{}; // "" when not found
    GstSplit split{};
    bool onCredit = false;
    std::optional<int64_t> partyId{};
    QString partyName{};
    std::optional<int64_t> moneyAccountId{};
    QString notes{};
    std::optional<int64_t> createdBy{};
};

// The row of a new expense or income: unpaid with the party (amount paid 0, no money account), or paid
// from/into the money account (amount paid the total, no party).
VouchersChanges expenseRow(const ExpenseDraft &draft);
// The columns an edit rewrites: the same values but type, number and maker.
VouchersChanges expenseEditRow(const ExpenseDraft &draft);
// "Head", "Date", "Total", "Party", "Notes" as the form shows them; only those that differ.
nlohmann::ordered_json expenseChanges(const Voucher &saved, const QString &savedHeadName,
                                      const QString &savedPartyName, const ExpenseDraft &draft);
