/*
 * Turns the typed text of the journal and transfer forms into postings, or into the one sentence
 * that refuses them. Each amount is read by typedtext::parseAmount: journalTotals takes the values
 * alone for a running display, while journalPostings and transferEntry also refuse a reading that
 * is not ok. Those two return a variant, so a caller gets a complete list or a message, never half
 * an entry.
 */
#include "core/accounting/manual_entry.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/format/typed_number.h"

#include <cmath>

JournalTotals journalTotals(const std::vector<JournalDraftLine> &lines)
{
    JournalTotals t;
    for (const JournalDraftLine &line : lines) {
        t.debit += typedtext::parseAmount(line.debit).value;
        t.credit += typedtext::parseAmount(line.credit).value;
    }
    t.difference = t.debit - t.credit;
    // With no lines both totals are 0 and so is the difference; the debit test keeps an empty form
    // from counting as balanced.
    t.balanced = std::fabs(t.difference) < kBalanceTolerance && t.debit > 0;
    return t;
}

std::variant<std::vector<Posting>, QString> journalPostings(const std::vector<JournalDraftLine> &lines)
{
    std::vector<Posting> postings;
    double debits = 0, credits = 0;
    int lineNo = 0;
    for (const JournalDraftLine &line : lines) {
        // Counted before any line is skipped, so the number in a message matches the line's place
        // in the form.
        ++lineNo;
        const typedtext::Reading debitRead = typedtext::parseAmount(line.debit);
        const typedtext::Reading creditRead = typedtext::parseAmount(line.credit);
        if (!debitRead.ok() || !creditRead.ok())
            return QStringLiteral("Line %1: %2").arg(lineNo).arg(debitRead.ok() ? creditRead.message : debitRead.message);
        const double debit = debitRead.value;
        const double credit = creditRead.value;
        if (!line.accountId)
            continue;
        if (debit == 0 && credit == 0)
            continue;
        if (debit > 0 && credit > 0)
            return QString::fromUtf8(kBothSidesText);
        Posting p;
        p.accountId = line.accountId;
        p.partyId = line.partyId;
        p.debit = debit;
        p.credit = credit;
        p.note = trimmedOrNone(line.note);
        postings.push_back(std::move(p));
        debits += debit;
        credits += credit;
    }
    // Judges the kept lines only, so it can refuse what journalTotals calls balanced: a debit of
    // 100 without an account against a credit of 100 with one leaves a single posting. The negated
    // comparisons also refuse a NaN.
    if (postings.size() < 2 || !(std::fabs(debits - credits) < kBalanceTolerance) || !(debits > 0))
        return QString::fromUtf8(kUnbalancedText);
    return postings;
}

std::variant<TransferEntry, QString> transferEntry(const TransferDraft &draft)
{
    const typedtext::Reading amountRead = typedtext::parseAmount(draft.amount);
    const typedtext::Reading chargeRead = typedtext::parseAmount(draft.charge);
    const double amount = amountRead.value;
    const double charge = chargeRead.value;
    if (!draft.fromId || !draft.toId)
        return QString::fromUtf8(kPickBothText);
    if (*draft.fromId == *draft.toId)
        return QString::fromUtf8(kSameAccountText);
    if (!amountRead.ok() || !chargeRead.ok())
        return amountRead.ok() ? chargeRead.message : amountRead.message;
    if (!(amount > 0))
        return QString::fromUtf8(kEnterAmountText);
    if (amount > kMaxAmount || charge > kMaxAmount)
        return QStringLiteral("Amount: %1 at most").arg(QString::fromUtf8(kMaxAmountText));
    const bool charged = charge > 0;
    if (charged && !draft.chargeAccountId)
        return QString::fromUtf8(kPickChargeText);

    TransferEntry entry;
    Posting to;
    to.accountId = draft.toId;
    to.debit = amount;
    to.note = QStringLiteral("Transfer from ") + draft.fromName;
    entry.postings.push_back(to);
    if (charged) {
        Posting fee;
        fee.accountId = draft.chargeAccountId;
        fee.debit = charge;
        fee.note = QStringLiteral("Transfer fee");
        entry.postings.push_back(fee);
    }
    Posting from;
    from.accountId = draft.fromId;
    // The one credit covers both debits: amount 1000 and charge 10 debit To with 1000 and the
    // charge account with 10, and credit From with 1010.
    from.credit = charged ? amount + charge : amount;
    from.note = QStringLiteral("Transfer to ") + draft.toName;
    entry.postings.push_back(from);

    entry.narration = QStringLiteral("Transfer: ") + draft.fromName + QStringLiteral(" → ") + draft.toName;
    const QString reference = draft.reference.trimmed();
    if (!reference.isEmpty())
        entry.narration += QStringLiteral(" (") + reference + QLatin1Char(')');
    return entry;
}
