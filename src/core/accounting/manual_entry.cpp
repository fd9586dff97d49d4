#include "core/accounting/manual_entry.h"

#include "core/format/money.h"

#include <cmath>

double typedAmount(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

JournalTotals journalTotals(const std::vector<JournalDraftLine> &lines)
{
    JournalTotals t;
    for (const JournalDraftLine &line : lines) {
        t.debit += typedAmount(line.debit);
        t.credit += typedAmount(line.credit);
    }
    t.difference = t.debit - t.credit;
    t.balanced = std::fabs(t.difference) < kBalanceTolerance && t.debit > 0;
    return t;
}

std::variant<std::vector<Posting>, QString> journalPostings(const std::vector<JournalDraftLine> &lines)
{
    std::vector<Posting> postings;
    double debits = 0, credits = 0;
    for (const JournalDraftLine &line : lines) {
        const double debit = typedAmount(line.debit);
        const double credit = typedAmount(line.credit);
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
        const QString note = line.note.trimmed();
        p.note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
        postings.push_back(std::move(p));
        debits += debit;
        credits += credit;
    }
    if (postings.size() < 2 || !(std::fabs(debits - credits) < kBalanceTolerance) || !(debits > 0))
        return QString::fromUtf8(kUnbalancedText);
    return postings;
}

std::variant<TransferEntry, QString> transferEntry(const TransferDraft &draft)
{
    const double amount = typedAmount(draft.amount);
    const double charge = typedAmount(draft.charge);
    if (!draft.fromId || !draft.toId)
        return QString::fromUtf8(kPickBothText);
    if (*draft.fromId == *draft.toId)
        return QString::fromUtf8(kSameAccountText);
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
    from.credit = charged ? amount + charge : amount;
    from.note = QStringLiteral("Transfer to ") + draft.toName;
    entry.postings.push_back(from);

    entry.narration = QStringLiteral("Transfer: ") + draft.fromName + QStringLiteral(" → ") + draft.toName;
    const QString reference = draft.reference.trimmed();
    if (!reference.isEmpty())
        entry.narration += QStringLiteral(" (") + reference + QLatin1Char(')');
    return entry;
}
