/*
 * Gathers what an invoice prints into one InvoiceBill. The voucher is read first and decides
 * whether a party is needed; its type and the business's registration then settle which tax
 * details show. One pass over the joined lines fills both the printed lines and the tax sums per
 * rate, and the size grid is built from those finished lines afterwards. The totals are copied
 * from the voucher row, not added up from the lines. The future-returning form runs the same steps
 * on the database's worker.
 */
#include "data/database/vouchers/invoice_document_queries_worker.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/gst/gst_states.h"
#include "core/invoice/numbering.h"
#include "core/settings/settings_readers.h"
#include "core/vouchers/amount_paid.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

namespace {

// Lines in stored order with their item and variant, in one read.
constexpr const char *_linesSql =
    "SELECT l.\"description\", l.\"qty\", l.\"rate\", l.\"discount_pct\", l.\"gst_rate\", l.\"taxable_value\", "
    "l.\"cgst\", l.\"sgst\", l.\"igst\", l.\"line_total\", l.\"unit_code\", "
    "i.\"id\", i.\"name\", i.\"code\", i.\"hsn_code\", i.\"unit\", i.\"description\", i.\"mrp\", "
    "v.\"id\", v.\"color\", v.\"size\" "
    "FROM \"voucher_lines\" l "
    "LEFT JOIN \"items\" i ON i.\"id\" = l.\"item_id\" "
    "LEFT JOIN \"item_variants\" v ON v.\"id\" = l.\"item_variant_id\" "
    "WHERE l.\"voucher_id\" = ?";

// Keeps NULL apart from stored empty text: NULL gives no value, "" gives an empty string. The line
// description below depends on the difference.
std::optional<QString> _text(sql::Statement &st, int column)
{
    if (st.isNull(column))
        return std::nullopt;
    return st.text(column);
}

QString _setting(const SettingsMap &settings, const char *key)
{
    return settings.value(QString::fromLatin1(key));
}

} // namespace

QHash<QString, int> sizeOrdersForItems(sql::Executor &ex, const AppDatabase &, const std::vector<int64_t> &itemIds)
{
    QHash<QString, int> orders;
    // Without ids there is nothing to look up, so no statement is built or run.
    if (itemIds.empty())
        return orders;
    // One placeholder per item id: the text depends only on how many there are.
    std::string sqlText = "SELECT \"name\", MIN(\"sort_order\") FROM \"item_sizes\" WHERE \"item_id\" IN (";
    sql::SqlArgs args;
    // The placeholders and the arguments grow together, so the n-th mark binds the n-th id; three
    // ids give "?, ?, ?".
    for (size_t i = 0; i < itemIds.size(); ++i) {
        sqlText += i == 0 ? "?" : ", ?";
        args.push_back(itemIds[i]);
    }
    sqlText += ") GROUP BY \"name\"";
    // Grouping by name leaves one row per size: if two items have "M" at 2 and at 5, the map holds
    // 2 for "M".
    ex.forEachRow(sqlText, args,
                  [&](sql::Statement &st) { orders.insert(st.text(0), static_cast<int>(st.int64(1))); });
    return orders;
}

InvoiceBill loadInvoiceBill(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t voucherId)
{
    const std::optional<Voucher> voucher = db.vouchers().byId(ex, voucherId);
    if (!voucher)
        throw InvoiceDocumentMissingError("This voucher no longer exists.");
    std::optional<Party> party;
    // A voucher without a party id is valid and prints as a cash sale further down; only an id
    // whose row is gone stops the load.
    if (voucher->partyId) {
        party = db.parties().byId(ex, *voucher->partyId);
        if (!party)
            throw InvoiceDocumentMissingError("The party of this voucher no longer exists.");
    }

    InvoiceBill bill;
    const QString &type = voucher->type;
    bill.saleSide = type == QLatin1String("sale") || type == QLatin1String("sales_return");
    const GstRegistrationType registration = businessRegistrationType(settings);
    // Documents outside the sale side show tax whatever the registration; a sale or sales return
    // shows it only for a regular one.
    bill.showTax = !bill.saleSide || registration == GstRegistrationType::regular;
    if (bill.saleSide && registration == GstRegistrationType::composition)
        bill.compositionLine = compositionDisclaimerFromSettings(settings);

    // Columns are read by position, counted from 0 in the select list: 0 to 10 come from the line,
    // 11 to 17 from the item, 18 to 20 from the variant. A column added in the middle shifts every
    // number after it.
    ex.forEachRow(_linesSql, {voucherId}, [&](sql::Statement &st) {
        const double gstRate = st.real(4);
        // Lines of one rate share an entry: two 18% lines with taxable values 100 and 50 leave 150
        // under 18.
        RateTotals &sums = bill.rateMap[gstRate];
        sums.taxable += st.real(5);
        sums.cgst += st.real(6);
        sums.sgst += st.real(7);
        sums.igst += st.real(8);
        // One line with IGST marks the whole bill, and no later line clears it.
        if (st.real(8) > 0)
            bill.interState = true;

        InvoiceDocLine line;
        // The left joins keep a line whose item or variant has no row, with NULL in those columns,
        // so the ids tell whether the rest can be used.
        const bool hasItem = !st.isNull(11);
        if (hasItem)
            line.itemId = st.int64(11);
        line.name = hasItem ? st.text(12) : QStringLiteral("Item");
        line.itemCode = _text(st, 13).value_or(QString());
        line.hsnCode = _text(st, 14).value_or(QString());
        // The line's own unit wins; NULL and empty both give way to the item's unit.
        const QString unitCode = _text(st, 10).value_or(QString());
        line.unit = !unitCode.isEmpty() ? unitCode : _text(st, 15).value_or(QString());
        // Unlike the unit, a description stored as "" stays blank; only NULL takes the item's
        // description.
        line.description = (_text(st, 0) ? *_text(st, 0) : _text(st, 16).value_or(QString())).trimmed();
        line.quantity = st.real(1);
        line.rate = st.real(2);
        line.gstRate = gstRate;
        line.discountPct = st.real(3);
        line.amount = st.real(9);
        if (!st.isNull(17))
            line.mrp = st.real(17);
        if (!st.isNull(18)) {
            line.colour = _text(st, 19);
            line.size = _text(st, 20);
        }
        bill.lines.push_back(std::move(line));
    });
    // Sums of stored paise, kept to paise so equal rates add up as the tax summary shows them.
    for (auto &[rate, sums] : bill.rateMap) {
        sums.taxable = r2(sums.taxable);
        sums.cgst = r2(sums.cgst);
        sums.sgst = r2(sums.sgst);
        sums.igst = r2(sums.igst);
    }

    // Runs after the loop because it needs all the lines. When no line needs a size order the id
    // list is empty and the lookup returns without a read.
    auto [sizes, rows] = buildVariantRows(bill.lines, sizeOrdersForItems(ex, db, itemIdsNeedingSizeOrder(bill.lines)));
    bill.sizes = std::move(sizes);
    bill.sizeRows = std::move(rows);
    bill.logo = invoiceLogo(readLogo(ex, db));

    bill.supplierInvoiceNo = voucher->supplierInvoiceNo.value_or(QString()).trimmed();
    bill.supplierInvoiceDate = voucher->supplierInvoiceDate ? dmy(*voucher->supplierInvoiceDate) : QString();
    bill.title = invoiceTitle(type, registration);
    if (voucher->status == QLatin1String("cancelled"))
        bill.cancelledMark = cancelledMarkText(voucher->cancelReason);

    bill.number = printedNumber(type, voucher->number, voucher->docNo, settings);
    bill.date = voucher->date.date();

    bill.sellerName = sellerName(settings);
    bill.sellerAddress = _setting(settings, "address");
    bill.sellerPhone = _setting(settings, "phone");
    bill.sellerGstin = _setting(settings, "gstin");

    if (party) {
        bill.partyName = party->name;
        bill.partyAddress = party->address.value_or(QString());
        bill.partyPhone = party->phone.value_or(QString());
        bill.partyGstin = party->gstin.value_or(QString());
        // A code with a known name prints as "Maharashtra (27)"; one without prints the code
        // twice, as in "99 (99)".
        if (party->stateCode) {
            const QString &code = *party->stateCode;
            bill.placeOfSupply = gstStateName(code).value_or(code) + QStringLiteral(" (") + code + QLatin1Char(')');
        }
    } else {
        bill.partyName = QStringLiteral("Cash Sale");
    }

    bill.subtotal = voucher->subtotal;
    bill.discount = voucher->discount;
    bill.taxAmount = voucher->taxAmount;
    bill.roundOff = voucher->roundOff;
    bill.total = voucher->total;
    bill.amountPaid = amountPaidOf(*voucher);
    bill.notes = voucher->notes.value_or(QString());
    bill.terms = _setting(settings, "terms");
    return bill;
}

QFuture<InvoiceBill> loadInvoiceBill(AppDatabase &db, const SettingsMap &settings, int64_t voucherId)
{
    // The settings are copied into the task because it may run after the caller's map has changed
    // or gone; `db` is held by reference and must outlive the task.
    return db.run([&db, settings, voucherId](sql::Executor &ex) { return loadInvoiceBill(ex, db, settings, voucherId); });
}
