#pragma once

#include "core/printing/escpos_encoder.h"
#include "core/settings/settings_map.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The item a ticket line names.
struct TicketItem
{
    QString name;
    std::optional<QString> code;
    QString unit;
};

// One line of an invoice ticket, with its item when the line names one that exists.
struct TicketLine
{
    double qty = 0;
    double rate = 0;
    double lineTotal = 0;
    std::optional<QString> unitCode;
    std::optional<TicketItem> item;
    // The variant the line sold, when it names one.
    std::optional<QString> colour{};
    std::optional<QString> size{};
};

// What a ticket prints of one voucher: the voucher's own figures, its party's name, its lines (invoice
// types) and the name of its account (other types).
struct TicketVoucher
{
    QString type;
    int64_t number = 0;
    // The number an invoice type prints ("INV-7", or its own document number), as its numbering gives it.
    QString printedNumber;
    QDateTime date;
    double subtotal = 0;
    double taxAmount = 0;
    double roundOff = 0;
    double total = 0;
    double amountPaid = 0;
    std::optional<QString> notes;
    std::optional<QString> partyName;
    std::optional<QString> accountName;
    std::vector<TicketLine> lines;
};

// 80 mm paper for a paper width of 80; 58 mm for any other number.
PaperSize paperForWidth(int paperWidth);
// The setting "thermal_paper_width" read as a whole number: 58 when it is missing or not a whole number.
int paperWidthFromSettings(const SettingsMap &settings);

// The ESC/POS bytes of a voucher's ticket: an itemised bill for the invoice types ("sale", "purchase",
// "sales_return", "purchase_return"), a short receipt for every other type. Nothing runs past the paper: long
// texts wrap at the paper's width, and a figure too wide for its row's amount column takes a line of its own
// rather than being cut. Throws TicketEncodingError when any text holds a character the printer cannot write;
// nothing of the ticket is returned then.
QByteArray thermalTicketBytes(const TicketVoucher &voucher, const SettingsMap &settings, int paperWidth);

// The test ticket of the printer settings: the business name and a line asking whether it looks right, on the
// paper of "thermal_paper_width" (80 mm only when it is exactly "80"). Throws TicketEncodingError like above.
QByteArray thermalTestTicketBytes(const SettingsMap &settings);
