#pragma once

#include "core/gst/gst_engine.h"
#include "core/items/records.h"
#include "core/parties/records.h"
#include "core/settings/settings_map.h"
#include "core/vouchers/records.h"
#include "data/database/vouchers/document_queries.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The rows the order documents store, worked out in one place: the tax of a quotation or order being entered
// and the lines and figures it saves, and the lines a delivery challan or goods received note saves against
// its order. The forms only gather what the user typed.

// The amount a computed line comes to: its taxable value and its tax rounded to paise, rounded to paise. Every
// bill and document line stores this as its total.
double lineAmount(const GstLineResult &line);

// One line of a quotation or order while its form is open: the item as it is now, the quantity, the rate
// before GST, the discount in percent and the description a loaded line carried.
struct OrderFormLine
{
    Item item;
    double qty = 1.0;
    double rate = 0.0;
    double discountPct = 0.0;
    std::optional<QString> description{};
};

// Whether an order charges GST: only under a regular registration.
bool orderChargesGst(const SettingsMap &settings);

// The order's tax and totals: each line at its item's present GST rate (0 when no tax is charged), intra- or
// inter-state by the party's state and the seller's; no invoice discount.
GstInvoiceResult computeOrder(const std::vector<OrderFormLine> &lines, const std::optional<Party> &party,
                              const SettingsMap &settings);

// What a document saves besides its number: the figures, the party, the date and notes, and its lines.
struct DocumentRows
{
    DocumentHeader header;
    std::vector<DocumentLine> lines;
};

// A quotation or order as saved from `result` (computeOrder of the same lines): only the lines with a quantity
// above 0, each in its item's own unit; the notes trimmed, none when blank.
DocumentRows orderDocumentRows(const std::vector<OrderFormLine> &lines, const GstInvoiceResult &result,
                               const QDateTime &date, std::optional<int64_t> partyId, const QString &notes);

// A delivery challan's or goods received note's line moving `qty` of an order line: the order line's rate, GST
// rate, discount and description, the taxable value after the discount (not rounded) and no tax, in the item's
// present unit. The discount goes with the goods so that the invoice made from the document keeps it.
DocumentLine dispatchedLine(const VoucherLine &orderLine, const Item &item, double qty);

// One order line and the quantity typed to move now.
struct DispatchQuantity
{
    VoucherLine orderLine;
    Item item;
    double qty = 0.0;
};

// A delivery challan or goods received note: a line for each quantity above 0, the subtotal and total the sum
// of their values, no tax, the order's party; the notes trimmed, none when blank.
DocumentRows dispatchDocumentRows(const std::vector<DispatchQuantity> &moved, const QDateTime &date,
                                  std::optional<int64_t> partyId, const QString &notes);
