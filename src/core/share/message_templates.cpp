/*
 * Builds the plain texts of the three party messages: invoice, statement and payment reminder.
 * Each builder works from its arguments alone: it appends line after line to one QString and
 * closes with _signature, while _payTo supplies the payment lines that the invoice and the
 * reminder share. Amounts are printed as handed in and are not checked against each other, so the
 * caller must pass totals, balances and rows that agree.
 */
#include "core/share/message_templates.h"

#include "core/format/format.h"

#include <QStringList>

namespace {

// A longer statement ends its list with a count of the rest: 30 rows print 25 and then "... and 5
// more". Rows are taken from the front, so the caller's order decides which ones show.
constexpr int kStatementRowsListed = 25;
const QString kDot = QStringLiteral(" \u00B7 ");

// "UPI: …" and/or "Call: …" after a line break; empty when neither is set.
QString _payTo(const std::optional<QString> &upiId, const std::optional<QString> &phone)
{
    // The line feed stands in front and none follows, so two unset values add nothing, and a text
    // that has just ended a line gets a blank line before this block. A value of spaces counts as
    // unset.
    QStringList parts;
    if (upiId && !upiId->trimmed().isEmpty())
        parts << QStringLiteral("UPI: ") + upiId->trimmed();
    if (phone && !phone->trimmed().isEmpty())
        parts << QStringLiteral("Call: ") + phone->trimmed();
    return parts.isEmpty() ? QString() : QLatin1Char('\n') + parts.join(QLatin1Char('\n'));
}

QString _signature(const QString &businessName)
{
    // Two line feeds leave one blank line above the name when the text before them does not end in
    // a line feed.
    return QStringLiteral("\n\n- ") + businessName;
}

} // namespace

QString invoiceMessage(const QString &businessName, const std::optional<QString> &businessPhone,
                       const QDateTime &date, const QString &printedNumber, const std::vector<LineText> &lines,
                       const std::optional<QString> &partyName, double balanceDue, double amountPaid, double total,
                       const std::optional<QString> &upiId)
{
    QString text;
    text += QLatin1Char('*') + businessName + QStringLiteral("*\n");
    text += QStringLiteral("Invoice ") + printedNumber + kDot + dmy(date) + QLatin1Char('\n');
    // A missing or blank name drops the whole line, so no bare "To:" is printed.
    if (partyName && !partyName->trimmed().isEmpty())
        text += QStringLiteral("To: ") + partyName->trimmed() + QLatin1Char('\n');
    text += QLatin1Char('\n');
    for (const LineText &line : lines) {
        // "Cotton T-shirt (Red / M)": the invoice names each line's colour and size, and so does its message.
        const QString variant = variantText(line.colour, line.size);
        text += line.name + (variant.isEmpty() ? QString() : QStringLiteral(" (") + variant + QLatin1Char(')')) +
                QStringLiteral(" \u2014 ") + qty(line.quantity) + QLatin1Char(' ') + line.unit + QStringLiteral(" = ") +
                inr(line.amount) + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    text += QStringLiteral("*Total: ") + inr(total) + QStringLiteral("*\n");
    if (amountPaid > 0)
        text += QStringLiteral("Paid: ") + inr(amountPaid) + QLatin1Char('\n');
    // The limit is half of 0.01, so a remainder such as 0.004 left by floating-point sums reads as
    // paid in full.
    if (balanceDue > 0.005)
        text += QStringLiteral("*Balance due: ") + inr(balanceDue) + QStringLiteral("*\n") + _payTo(upiId, businessPhone);
    else
        text += QStringLiteral("\nPaid in full \u2014 thank you!");
    return text + _signature(businessName);
}

QString statementMessage(const QString &businessName, const QDateTime &from, const QString &partyName,
                         const std::vector<StatementRow> &rows, const QDateTime &to, double balance)
{
    QString text;
    text += QLatin1Char('*') + businessName + QStringLiteral("*\n");
    text += QStringLiteral("Statement for ") + partyName.trimmed() + QLatin1Char('\n');
    text += dmy(from) + QStringLiteral(" to ") + dmy(to) + QLatin1Char('\n');
    text += QLatin1Char('\n');
    const int listed = std::min<int>(int(rows.size()), kStatementRowsListed);
    for (int i = 0; i < listed; ++i) {
        const StatementRow &r = rows[size_t(i)];
        // The sign comes from the debit flag alone, so the amount is expected without one.
        text += dmy(r.date) + kDot + r.title + kDot + (r.debit ? QStringLiteral("+") : QStringLiteral("-")) +
                inr(r.amount) + QLatin1Char('\n');
    }
    if (int(rows.size()) > kStatementRowsListed)
        text += QStringLiteral("... and ") + QString::number(int(rows.size()) - kStatementRowsListed) +
                QStringLiteral(" more (ask us for the full PDF)\n");
    if (rows.empty())
        text += QStringLiteral("No transactions in this period.\n");
    text += QLatin1Char('\n');
    // Three bands: above 0.005 the party owes, from -0.005 to 0.005 the account is settled, and
    // below that the balance is an advance. It is negated for printing, so -120 reads as an
    // advance of 120.
    if (balance > 0.005)
        text += QStringLiteral("*Balance payable by you: ") + inr(balance) + QLatin1Char('*');
    else if (balance >= -0.005)
        text += QStringLiteral("*Account settled \u2014 nothing pending.*");
    else
        text += QStringLiteral("*Advance in your favour: ") + inr(-balance) + QLatin1Char('*');
    return text + _signature(businessName);
}

QString reminderMessage(const QString &businessName, const std::optional<QString> &businessPhone,
                        const QString &partyName, const std::vector<StatementRow> &bills,
                        const std::optional<QString> &upiId, double amountPending)
{
    QString text;
    text += QStringLiteral("Dear ") + partyName.trimmed() + QStringLiteral(",\n");
    text += QLatin1Char('\n');
    text += QStringLiteral("This is a gentle reminder from *") + businessName + QStringLiteral("*.\n");
    text += QLatin1Char('\n');
    text += QStringLiteral("*Amount pending: ") + inr(amountPending) + QStringLiteral("*\n");
    if (!bills.empty()) {
        text += QStringLiteral("\nPending bills:\n");
        // The debit flag is not read here: a pending bill prints without a sign.
        for (const StatementRow &b : bills)
            text += dmy(b.date) + kDot + b.title + kDot + inr(b.amount) + QLatin1Char('\n');
    }
    // The payment block ends without a line feed, so the next one closes its last line and the one
    // that opens the closing sentence makes the blank line.
    text += _payTo(upiId, businessPhone);
    text += QLatin1Char('\n');
    text += QStringLiteral("\nPlease ignore this message if you have already paid.");
    return text + _signature(businessName);
}
