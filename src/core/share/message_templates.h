#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The texts offered to send to a party on WhatsApp. Pairs of asterisks are WhatsApp's bold marks and are
// part of the text; lines end with a single line feed.

// One item line of an invoice message, with the colour and size it sold when it names a variant.
struct LineText
{
    QString name{};
    double quantity = 0;
    QString unit{};
    double amount = 0;
    std::optional<QString> colour{};
    std::optional<QString> size{};
};

// The message that goes with an invoice: the number and date, the party (when named), one line per item, the
// total, what was paid and either the balance due with how to pay (UPI id, phone) or "Paid in full".
QString invoiceMessage(const QString &businessName, const std::optional<QString> &businessPhone,
                       const QDateTime &date, const QString &printedNumber, const std::vector<LineText> &lines,
                       const std::optional<QString> &partyName, double balanceDue, double amountPaid, double total,
                       const std::optional<QString> &upiId);

// One row of a statement, or one pending bill of a reminder.
struct StatementRow
{
    QDateTime date{};
    QString title{};
    double amount = 0;
    bool debit = false; // adds to what the party owes ("+" in a statement)
};

// The party's vouchers of a period: at most the first 25 rows listed, then the closing balance read as
// payable by the party, settled, or an advance in the party's favour; signed with the business name.
QString statementMessage(const QString &businessName, const QDateTime &from, const QString &partyName,
                         const std::vector<StatementRow> &rows, const QDateTime &to, double balance);

// A payment reminder: the amount pending, the pending bills, how to pay (UPI id, phone) and the signature.
QString reminderMessage(const QString &businessName, const std::optional<QString> &businessPhone,
                        const QString &partyName, const std::vector<StatementRow> &bills,
                        const std::optional<QString> &upiId, double amountPending);
