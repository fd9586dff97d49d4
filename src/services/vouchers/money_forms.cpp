/*
 * Turns what the payment form and the expense or income form hold into refusal messages, rows to
 * store and change maps for an edit. The functions keep no state and work on their arguments
 * alone. A new voucher's row is its edit row plus type and maker, so both paths share one mapping
 * of columns. The row builders do not check the refusals themselves, so a caller has to ask for
 * those first.
 */
#include "services/vouchers/money_forms.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/vouchers/audit_changes.h"

#include <cmath>

namespace {

void _addText(nlohmann::ordered_json &changes, const char *key, const QString &before, const QString &after)
{
    addChange(changes, QString::fromLatin1(key), nlohmann::ordered_json(before.toStdString()),
              nlohmann::ordered_json(after.toStdString()));
}

// A new voucher's row: what an edit writes, and its type and maker.
template <class Draft> VouchersChanges _newRow(const Draft &draft, VouchersChanges row)
{
    row.type = draft.type;
    row.createdBy = draft.createdBy;
    return row;
}

} // namespace

std::optional<QString> paymentRefusal(bool hasParty, bool hasAccount, double amount)
{
    // Written as !(amount > 0) rather than amount <= 0 so that NaN, which fails every ordered
    // comparison, is refused too.
    if ((!hasParty && !hasAccount) || !(amount > 0))
        return QStringLiteral("Select a party or a ledger account, and enter an amount");
    if (amount > kMaxAmount)
        return QStringLiteral("Amount: %1 at most").arg(QString::fromUtf8(kMaxAmountText));
    return std::nullopt;
}

BalanceLine balanceLine(double balance)
{
    if (balance >= 0)
        return {QStringLiteral("Balance: ") + inr(balance) + QStringLiteral(" to collect"), true};
    return {QStringLiteral("Balance: ") + inr(-balance) + QStringLiteral(" to pay"), false};
}

VouchersChanges paymentRow(const PaymentDraft &draft)
{
    return _newRow(draft, paymentEditRow(draft));
}

VouchersChanges paymentEditRow(const PaymentDraft &draft)
{
    VouchersChanges row;
    row.date = draft.date;
    row.partyId = draft.partyId;
    row.accountId = draft.accountId;
    row.paymentAccountId = draft.moneyAccountId;
    row.total = draft.amount;
    row.notes = trimmedOrNone(draft.notes);
    return row;
}

nlohmann::ordered_json paymentChanges(const Voucher &saved, const QString &savedPartyName,
                                      const QString &savedAccountName, const PaymentDraft &draft)
{
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    _addText(changes, "Party", savedPartyName, draft.partyName);
    _addText(changes, "Account", savedAccountName, draft.accountName);
    _addText(changes, "Date", dmy(saved.date), dmy(draft.date));
    _addText(changes, "Amount", inr(saved.total), inr(draft.amount));
    // Absent saved notes and blank typed ones both become an empty string, so typing only spaces
    // where there were no notes is no change.
    _addText(changes, "Notes", saved.notes.value_or(QString()), draft.notes.trimmed());
    return changes;
}

QString expenseGstRateLabel(double rate)
{
    if (rate == 0)
        return QStringLiteral("None");
    return gstPercentText(rate);
}

GstSplit gstSplit(double amount, double rate, bool inclusive)
{
    if (rate == 0)
        return {0, r2(amount), r2(amount)};
    // An inclusive 100 at 18% gives 100 / 1.18 = 84.7457… as the base. It stays unrounded until
    // the return, which yields 84.75 taxable, 15.25 GST and 100.00 total.
    const double base = inclusive ? amount / (rate / 100 + 1) : amount;
    return {r2(base * rate / 100), r2(base), r2(base + base * rate / 100)};
}

std::optional<QString> expenseRefusal(double total, bool hasHead, bool onCredit, bool hasParty)
{
    if (!(total > 0) || !hasHead)
        return QStringLiteral("Enter an amount and pick a head");
    if (total > kMaxAmount)
        return QStringLiteral("Amount: %1 at most").arg(QString::fromUtf8(kMaxAmountText));
    // On credit the row drops the money account, so without a party it would name neither side of
    // the debt.
    if (onCredit && !hasParty)
        return QStringLiteral("Select who it is owed to/by");
    return std::nullopt;
}

VouchersChanges expenseRow(const ExpenseDraft &draft)
{
    return _newRow(draft, expenseEditRow(draft));
}

VouchersChanges expenseEditRow(const ExpenseDraft &draft)
{
    VouchersChanges row;
    row.date = draft.date;
    // The draft may still hold a party or money account that the chosen mode does not use, so
    // onCredit decides which one is kept. A total of 118 on credit stores the party and 0 paid;
    // otherwise the money account and 118 paid.
    row.partyId = draft.onCredit ? draft.partyId : std::nullopt;
    row.accountId = draft.headId;
    row.paymentAccountId = draft.onCredit ? std::nullopt : draft.moneyAccountId;
    row.subtotal = draft.split.taxable;
    row.taxAmount = draft.split.gst;
    row.total = draft.split.total;
    row.amountPaid = draft.onCredit ? 0.0 : draft.split.total;
    row.notes = trimmedOrNone(draft.notes);
    return row;
}

nlohmann::ordered_json expenseChanges(const Voucher &saved, const QString &savedHeadName,
                                      const QString &savedPartyName, const ExpenseDraft &draft)
{
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    _addText(changes, "Head", savedHeadName, draft.headName);
    _addText(changes, "Date", dmy(saved.date), dmy(draft.date));
    _addText(changes, "Total", inr(saved.total), inr(draft.split.total));
    // A paid expense keeps no party, so an edit from credit to paid records the party as changed
    // to blank.
    _addText(changes, "Party", savedPartyName, draft.onCredit ? draft.partyName : QString());
    _addText(changes, "Notes", saved.notes.value_or(QString()), draft.notes.trimmed());
    return changes;
}
