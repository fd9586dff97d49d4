/*
 * Turns stored voucher values into the wording and grouping an invoice prints; nothing is drawn
 * here. Small rules choose the titles, the party labels and the cancelled mark. For the size-wise
 * layout, itemIdsNeedingSizeOrder names the items whose size orders are wanted, and
 * buildVariantRows takes those orders with the same lines and gives the size columns and merged
 * rows that an InvoiceBill carries. sizeMatrixLandscape then picks a page direction from the
 * number of size columns.
 */
#include "core/invoice/invoice_document.h"

#include "core/format/format.h"
#include "core/format/money.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

QString InvoiceBill::paidLabel() const
{
    return saleSide ? QStringLiteral("Received") : QStringLiteral("Paid");
}

QString cancelledMarkText(const std::optional<QString> &reason)
{
    // simplified() trims the reason and turns inner line breaks into single spaces, so the mark
    // stays on one line. A reason made only of blanks counts as none.
    const QString why = reason ? reason->simplified() : QString();
    return why.isEmpty() ? QStringLiteral("CANCELLED") : QStringLiteral("CANCELLED \u2014 ") + why;
}

QString InvoiceDocLine::variantLabel() const { return variantText(colour, size); }

QString InvoiceDocLine::printedDescription() const
{
    // Case is ignored, so "cotton shirt" under the item "Cotton Shirt" prints nothing.
    return description.compare(name.trimmed(), Qt::CaseInsensitive) == 0 ? QString() : description;
}

QString InvoiceBill::partyLabel() const
{
    return saleSide ? QStringLiteral("Bill To") : QStringLiteral("Supplier");
}

QString InvoiceBill::dateText() const { return dmy(date); }

QString invoiceTitle(const QString &voucherType, GstRegistrationType registration)
{
    // The registration matters only for a sale. Returns have one title each, and a type not
    // matched here gets the purchase title.
    if (voucherType == QLatin1String("sale")) {
        switch (registration) {
        case GstRegistrationType::composition:
            return QStringLiteral("BILL OF SUPPLY");
        case GstRegistrationType::unregistered:
            return QStringLiteral("BILL");
        case GstRegistrationType::regular:
            break;
        }
        return QStringLiteral("TAX INVOICE");
    }
    if (voucherType == QLatin1String("sales_return"))
        return QStringLiteral("SALES RETURN");
    if (voucherType == QLatin1String("purchase_return"))
        return QStringLiteral("PURCHASE RETURN");
    return QStringLiteral("PURCHASE BILL");
}

QImage invoiceLogo(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->isEmpty())
        return {};
    // QBuffer reads through a pointer to this array, so the array must outlive the read below.
    QByteArray data = *bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format is recognised from the bytes themselves; anything unreadable gives no logo.
    QImageReader reader(&buffer);
    // Applies the orientation stored in the image's metadata, so a photo saved sideways comes out
    // upright.
    reader.setAutoTransform(true);
    return reader.read();
}

std::vector<int64_t> itemIdsNeedingSizeOrder(const std::vector<InvoiceDocLine> &lines)
{
    bool anySize = false;
    for (const InvoiceDocLine &line : lines)
        anySize = anySize || (line.size && !line.size->isEmpty());
    // With no size on any line there are no columns to sort, so the list stays empty and there is
    // nothing to look up.
    std::vector<int64_t> ids;
    if (!anySize)
        return ids;
    for (const InvoiceDocLine &line : lines) {
        if (line.itemId && std::find(ids.begin(), ids.end(), *line.itemId) == ids.end())
            ids.push_back(*line.itemId);
    }
    return ids;
}

std::pair<QStringList, std::vector<SizeMatrixRow>> buildVariantRows(const std::vector<InvoiceDocLine> &lines,
                                                                    const QHash<QString, int> &sizeOrders)
{
    QStringList sizes;
    for (const InvoiceDocLine &line : lines) {
        if (line.size && !line.size->isEmpty() && !sizes.contains(*line.size))
            sizes.append(*line.size);
    }
    // Sizes with a sort order first, by it; equal orders and sizes without one keep the bill's order.
    std::stable_sort(sizes.begin(), sizes.end(), [&](const QString &a, const QString &b) {
        const auto oa = sizeOrders.constFind(a);
        const auto ob = sizeOrders.constFind(b);
        const bool ha = oa != sizeOrders.constEnd();
        const bool hb = ob != sizeOrders.constEnd();
        // With S=1, M=2 and XL=4, a bill listing XL, Free, S, M gives the columns S, M, XL, Free.
        if (ha && hb)
            return *oa < *ob;
        return ha && !hb;
    });

    std::vector<SizeMatrixRow> rows;
    QHash<QString, size_t> groupOf;
    auto fixed4 = [](double v) { return QString::number(v, 'f', 4); };
    for (const InvoiceDocLine &line : lines) {
        // Item 7 in Red at rate 100, GST 5 and no discount gives "7|100.0000|5.0000|0.0000|Red". A
        // line without an item id is grouped by its name, and a missing colour groups with an
        // empty one.
        const QString key = QStringList{line.itemId ? QString::number(*line.itemId) : line.name, fixed4(line.rate),
                                        fixed4(line.gstRate), fixed4(line.discountPct), line.colour.value_or(QString())}
                                .join(QLatin1Char('|'));
        auto found = groupOf.constFind(key);
        if (found == groupOf.constEnd()) {
            SizeMatrixRow row;
            row.label = line.name;
            if (!line.itemCode.isEmpty())
                row.label += QStringLiteral(" [") + line.itemCode + QLatin1Char(']');
            if (line.colour && !line.colour->isEmpty())
                row.label += QStringLiteral(" (") + *line.colour + QLatin1Char(')');
            row.description = line.printedDescription();
            row.hsnCode = line.hsnCode;
            row.mrp = line.mrp;
            row.unit = line.unit;
            row.rate = line.rate;
            // The map holds an index, not a pointer, because push_back may move the rows. For the
            // same reason the reference below is taken only after the push.
            groupOf.insert(key, rows.size());
            rows.push_back(row);
            found = groupOf.constFind(key);
        }
        SizeMatrixRow &row = rows[*found];
        // A line without a size counts in the total only, so the total can exceed the sum of the
        // size columns.
        if (line.size && !line.size->isEmpty())
            row.quantitiesBySize[*line.size] += line.quantity;
        row.totalQuantity += line.quantity;
        row.amount = r2(row.amount + line.amount);
    }
    return {sizes, rows};
}

// An explicit orientation wins whatever the number of sizes. On automatic, 5 sizes make 12 columns
// and stay portrait, while 6 make 13 and turn the page.
bool sizeMatrixLandscape(qsizetype sizeCount, InvoicePageOrientation orientation)
{
    switch (orientation) {
    case InvoicePageOrientation::landscape:
        return true;
    case InvoicePageOrientation::portrait:
        return false;
    case InvoicePageOrientation::automatic:
        break;
    }
    // The table has the sizes plus seven columns; more than twelve do not fit across a portrait page.
    return sizeCount + 7 > 12;
}
