/*
 * Turns what an order or dispatch form gathered into the header and lines that are stored. An
 * order goes through computeOrder first, and orderDocumentRows then pairs its result with the same
 * form lines by position. Dispatch documents skip the GST computation: dispatchedLine values each
 * moved quantity from its order line, and the header adds those values up. Both paths drop lines
 * without a positive quantity.
 */
#include "services/documents/document_rows.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/settings/settings_readers.h"

namespace {

// A blank setting comes back as none, so it counts the same as one never filled in.
std::optional<QString> _trimmedSetting(const SettingsMap &settings, const char *key)
{
    return trimmedOrNone(settings.value(QString::fromLatin1(key)));
}

} // namespace

double lineAmount(const GstLineResult &line)
{
    // The sum is rounded again because adding two rounded doubles can leave a stray binary
    // fraction. 100.00 taxable with 18.00 tax gives 118.00.
    return r2(line.taxableValue + line.taxAmount());
}

bool orderChargesGst(const SettingsMap &settings)
{
    return businessRegistrationType(settings) == GstRegistrationType::regular;
}

GstInvoiceResult computeOrder(const std::vector<OrderFormLine> &lines, const std::optional<Party> &party,
                              const SettingsMap &settings)
{
    const SupplyType supply =
        supplyTypeFor(party ? party->gstin : std::nullopt, party ? party->stateCode : std::nullopt,
                      _trimmedSetting(settings, "gstin"), _trimmedSetting(settings, "state_code"));
    const bool gst = orderChargesGst(settings);
    std::vector<GstLineInput> inputs;
    inputs.reserve(lines.size());
    // Lines with no quantity are passed on too, so that result line i still belongs to form line
    // i. Without GST the rate goes in as 0, which leaves the item's own rate out of the stored
    // lines as well.
    for (const OrderFormLine &l : lines)
        inputs.push_back(GstLineInput{l.qty, l.rate, gst ? l.item.gstRate : 0.0, l.discountPct});
    return computeInvoice(inputs, supply);
}

DocumentRows orderDocumentRows(const std::vector<OrderFormLine> &lines, const GstInvoiceResult &result,
                               const QDateTime &date, std::optional<int64_t> partyId, const QString &notes)
{
    DocumentRows rows;
    // `result` must come from these same lines in the same order; the second bound only keeps a
    // shorter result from being read past its end.
    for (size_t i = 0; i < lines.size() && i < result.lines.size(); ++i) {
        const OrderFormLine &l = lines[i];
        // Written as a negation so that a quantity that is not a number is dropped too.
        if (!(l.qty > 0))
            continue;
        const GstLineResult &r = result.lines[i];
        DocumentLine d;
        d.itemId = l.item.id;
        d.description = l.description;
        d.qty = l.qty;
        d.rate = r.rate;
        d.discountPct = l.discountPct;
        d.gstRate = r.gstRate;
        d.taxableValue = r.taxableValue;
        d.cgst = r.cgst;
        d.sgst = r.sgst;
        d.igst = r.igst;
        d.lineTotal = lineAmount(r);
        d.unitCode = l.item.unit;
        // The quantity is already in the item's own unit, so the factor is 1 and baseQty equals
        // qty.
        d.unitFactor = 1.0;
        d.baseQty = l.qty;
        rows.lines.push_back(std::move(d));
    }
    rows.header.date = date;
    rows.header.partyId = partyId;
    // Taken from the result and not added up from the rows, so the header keeps the computed
    // round-off and grand total.
    rows.header.subtotal = result.taxableValue;
    rows.header.taxAmount = result.taxAmount();
    rows.header.roundOff = result.roundOff;
    rows.header.total = result.grandTotal;
    rows.header.notes = trimmedOrNone(notes);
    return rows;
}

DocumentLine dispatchedLine(const VoucherLine &orderLine, const Item &item, double qty)
{
    DocumentLine d;
    d.itemId = item.id;
    d.description = orderLine.description;
    d.qty = qty;
    d.rate = orderLine.rate;
    d.discountPct = orderLine.discountPct;
    d.gstRate = orderLine.gstRate;
    // 3 pieces at 99.99 with 10 percent off come to 3 × 99.99 × 0.9 = 269.973, kept unrounded. The
    // GST rate is carried along above, but no tax is worked out from it.
    d.taxableValue = qty * orderLine.rate * (1 - orderLine.discountPct / 100);
    d.lineTotal = d.taxableValue;
    d.unitCode = item.unit;
    d.unitFactor = 1.0;
    d.baseQty = qty;
    return d;
}

DocumentRows dispatchDocumentRows(const std::vector<DispatchQuantity> &moved, const QDateTime &date,
                                  std::optional<int64_t> partyId, const QString &notes)
{
    DocumentRows rows;
    for (const DispatchQuantity &m : moved) {
        if (!(m.qty > 0))
            continue;
        DocumentLine d = dispatchedLine(m.orderLine, m.item, m.qty);
        // The header must take its figures before the line is moved into the list below.
        rows.header.subtotal += d.taxableValue;
        rows.header.total += d.lineTotal;
        rows.lines.push_back(std::move(d));
    }
    rows.header.date = date;
    rows.header.partyId = partyId;
    rows.header.notes = trimmedOrNone(notes);
    return rows;
}
