#pragma once

#include "core/settings/settings_map.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;

// One money voucher (payment received or made, expense, other income) as its receipt prints it.
struct ReceiptDocument
{
    QString title;      // "RECEIPT" or "PAYMENT VOUCHER"
    QString number;     // "RCPT-3", "INC-7", "PAY-2", "EXP-7": the voucher's own number, never a document number
    QDateTime date;
    QString partyLabel; // "Received from" or "Paid to"
    QString partyValue; // the party, else the voucher's account, else "Cash"
    double total = 0;
    std::optional<QString> through; // the account the money went through
    std::optional<QString> account; // the voucher's account, when a party already stands in the first row
    std::optional<QString> towards;  // the notes, trimmed; none when blank
    QString businessName;            // sellerName of the settings
    QString address, phone, gstin;
    QImage logo; // null when there is none or it does not decode
    // "CANCELLED — reason" on a cancelled voucher's receipt; empty otherwise.
    QString cancelledMark;
};

// One page of A5 landscape with 24 pt margins: the letterhead with the title, number and date; the rows; the
// footer with the signature line at the bottom margin. Drawing touches no database.
QByteArray renderReceiptPdf(const ReceiptDocument &receipt);
// Reads on the database's worker, then draws on a pool thread.
[[nodiscard]] QFuture<QByteArray> buildReceiptPdf(AppDatabase &db, const SettingsMap &settings, int64_t voucherId);

// "receipt_<id>.pdf".
QString receiptPdfFileName(int64_t voucherId);
