// The four invoice layouts (classic, modern, compact, size-wise) over the flow layout of core/printing.
#include "core/format/printed_numbers.h"
#include "core/gst/amount_in_words.h"
#include "core/invoice/invoice_document.h"

#include <QColor>

#include <cmath>

using namespace printing;

namespace {

// The palette of all the layouts: the light grey fills the table headers of the classic, compact
// and size-wise pages, and the other colours belong to the modern one.
const QColor _grey(0xE0, 0xE0, 0xE0);
const QColor _green(0x14, 0x53, 0x2D);
const QColor _tint(0xEA, 0xF3, 0xEC);
const QColor _stripe(0xF7, 0xF9, 0xF7);
const QColor _labelGrey(0x61, 0x61, 0x61);
const QColor _white(0xFF, 0xFF, 0xFF);

// Sets size, weight and slant only; colour and letter spacing keep the TextStyle defaults until a
// caller changes them.
TextStyle _style(double size, bool bold = false, bool italic = false)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.italic = italic;
    return s;
}

QString _joinPresent(const QStringList &parts, const QString &separator)
{
    // Empty parts are dropped before joining, so a missing phone or GSTIN leaves no doubled or
    // trailing separator.
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(separator);
}

// An empty value loses its prefix too, which lets _joinPresent drop the whole part instead of
// printing a bare "Ph " or "GSTIN ".
QString _prefixed(const QString &prefix, const QString &value)
{
    return value.isEmpty() ? QString() : prefix + value;
}

// Zero prints as a dash, so lines without a discount are easy to tell from discounted ones.
QString _discountText(double percent)
{
    return percent > 0 ? percentText(percent) : QStringLiteral("-");
}

// The logo block: nothing without a logo, else the picture in a box of the height and at most 3.2 times as
// wide, then a 10-pt gap.
RowItem _logoBox(const InvoiceBill &bill, double height)
{
    // An empty item is returned rather than none, so callers can put it in their row without a
    // test, and the 10-pt gap disappears along with the logo.
    if (bill.logo.isNull())
        return natural(empty());
    // A height of 46 allows a width of up to 147.2 points, and the compact page's 28 allows 89.6.
    return natural(row({natural(image(bill.logo, height, 3.2 * height)), fixed(gap(10), 10)}));
}

// The item table's columns and rows shared by the classic, modern and compact layouts.
Table _itemTable(const InvoiceBill &bill, bool descriptionInline, const std::vector<double> &widths)
{
    // Only columns and cell texts are set here. Each layout must set the fonts, padding and border
    // itself before the table is measured, since the widths depend on them.
    Table t;
    auto add = [&](const char *header, Align align, double parts) {
        TableColumn column;
        column.header = QString::fromLatin1(header);
        column.align = align;
        column.parts = parts;
        t.columns.push_back(column);
    };
    // widths: "#", "Item", "HSN", "Qty", "Rate", "Disc%", "GST%", "Amount"; empty for content widths.
    auto w = [&](size_t i) { return widths.empty() ? 0.0 : widths[i]; };
    add("#", Align::left, w(0));
    add("Item", Align::left, w(1));
    // With content widths the item column takes the space the figures leave. With given shares it
    // gets its own share like the others.
    t.columns.back().fill = widths.empty();
    add("HSN", Align::right, w(2));
    add("Qty", Align::right, w(3));
    add("Rate", Align::right, w(4));
    add("Disc%", Align::right, w(5));
    // The GST column and its cell in each row depend on the same flag. Changing one test without
    // the other would shift the amounts under the wrong header. The width list always has eight
    // entries, so "Amount" keeps index 7 even when index 6 goes unused.
    if (bill.showTax)
        add("GST%", Align::right, w(6));
    add("Amount", Align::right, w(7));

    int position = 0;
    for (const InvoiceDocLine &line : bill.lines) {
        QString item = line.name;
        if (!line.itemCode.isEmpty())
            item += QStringLiteral(" [") + line.itemCode + QLatin1Char(']');
        if (const QString variant = line.variantLabel(); !variant.isEmpty())
            item += QStringLiteral(" — ") + variant;
        if (const QString description = line.printedDescription(); !description.isEmpty()) {
            // The compact layout puts the description in brackets after the name to save height;
            // the classic and modern ones give it a line of its own in the same cell.
            if (descriptionInline)
                item += QStringLiteral("  (") + description + QLatin1Char(')');
            else
                item += QLatin1Char('\n') + description;
        }
        // The cells must follow the order in which the columns were added. Numbering starts at 1
        // and follows the order of the bill's lines.
        std::vector<TableCell> cells{QString::number(++position), item, line.hsnCode,
                                     quantityText(line.quantity) + QLatin1Char(' ') + line.unit, amountText(line.rate),
                                     _discountText(line.discountPct)};
        if (bill.showTax)
            cells.push_back(gstRateText(line.gstRate));
        cells.push_back(amountText(line.amount));
        t.rows.push_back(std::move(cells));
    }
    return t;
}

// The widest text of each column, header included, with the cell's padding and border and a point of room.
std::vector<double> _naturalWidths(const Table &t)
{
    const QPaintDevice *device = measuringDevice();
    // Left and right padding of 5 each with a border of 1 add 12 points to every text: 5 + 5 + 1 +
    // 1. The last point keeps rounding from wrapping a figure that only just fits.
    const double room = t.style.cellPadding.left() + t.style.cellPadding.right() + t.style.borderWidth + 1;
    std::vector<double> widths(t.columns.size(), 0.0);
    // Headers are measured in their own style, usually bold, so a column with short figures is
    // still wide enough for its title.
    for (size_t c = 0; c < t.columns.size(); ++c)
        widths[c] = text(t.columns[c].header, t.style.header)->naturalWidth(device) + room;
    for (const std::vector<TableCell> &cells : t.rows) {
        // The double bound stops a row with more cells than columns from writing past the widths,
        // and a shorter row is simply measured as far as it goes.
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            if (!cells[c].isEmpty())
                widths[c] = std::max(widths[c], text(cells[c], t.style.cell)->naturalWidth(device) + room);
        }
    }
    return widths;
}

// Whether every figure of the item table (every column but the text column, the second) stays on one line
// across `width` points; where a column's share of the width is too narrow for its figures, the widths are set
// so the figure columns take what they need and the text column gives it up (it wraps instead).
bool _figuresFit(Table &t, double width)
{
    // The item or particulars text must stay the second column in every table passed here, because
    // that is the only column allowed to wrap. It has to keep at least 60 points for that.
    constexpr size_t textColumn = 1;
    constexpr double textMinimum = 60;
    const std::vector<double> natural = _naturalWidths(t);
    double partsSum = 0;
    for (const TableColumn &column : t.columns)
        partsSum += column.parts;
    // No column has a share, as in the classic table, so there is nothing to redistribute: this
    // branch only answers whether the table fits and leaves it unchanged.
    if (partsSum <= 0) {
        // Content widths: the figures take their width and the text column the rest, at least its minimum.
        double figures = 0;
        for (size_t c = 0; c < natural.size(); ++c)
            figures += c == textColumn ? 0.0 : natural[c];
        // Figure columns needing 400 points in all fit a width of 500, since 400 + 60 is 460. At
        // 450 they do not.
        return figures + textMinimum <= width;
    }
    std::vector<double> widths(t.columns.size());
    bool narrow = false;
    double figures = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        // The shares are relative. The modern table's eight add up to 11.3, so across 565 points
        // one part is 50 points and the amount column, at 1.6, gets 80.
        widths[c] = width * t.columns[c].parts / partsSum;
        if (c == textColumn)
            continue;
        // A figure column never goes below its share; it only grows when its widest text needs
        // more. The text column is skipped, as its own natural width does not matter.
        narrow = narrow || widths[c] < natural[c];
        widths[c] = std::max(widths[c], natural[c]);
        figures += widths[c];
    }
    // When every share is wide enough the table keeps the proportions its layout asked for.
    if (!narrow)
        return true;
    // Returning before any share is written leaves the table as it was, so the caller can try a
    // wider page from the original shares.
    if (figures + textMinimum > width)
        return false;
    // Take shares 1, 3, 1 across 500 points: 100, 300, 100. If the last column needs 150, the
    // figures take 250 and the text column drops from 300 to 250. The new shares are these widths
    // in points, and they add up to the full width.
    widths[textColumn] = width - figures;
    for (size_t c = 0; c < widths.size(); ++c)
        t.columns[c].parts = widths[c];
    return true;
}

// The page turned so the item table's figures stay whole: `wanted` when they fit across it, else landscape.
// A table too wide even then is left to the flow layout, which narrows every column alike.
QPageLayout::Orientation _orientationHoldingFigures(Table &t, double margin, QPageLayout::Orientation wanted)
{
    // This document has no blocks; it exists only so that pageRect can give the page size for the
    // margin and orientation being tried.
    FlowDocument page;
    page.margin = margin;
    // The wanted orientation comes first, so the page turns only when it has to. If landscape was
    // wanted already, the second pass repeats the same test with the same answer.
    for (const QPageLayout::Orientation orientation : {wanted, QPageLayout::Landscape}) {
        page.orientation = orientation;
        // The table spans the page between both margins, so the margin passed in must be the one
        // the finished document uses. A successful call may also have changed the table's shares
        // to suit this width.
        if (_figuresFit(t, pageRect(page).width() - 2 * margin))
            return orientation;
    }
    return QPageLayout::Landscape;
}

// The rate-wise summary: one row per GST rate, lowest first.
Table _rateTable(const InvoiceBill &bill)
{
    Table t;
    QStringList headers{QStringLiteral("GST%"), QStringLiteral("Taxable")};
    // An inter-state bill has the single IGST column, any other has CGST and SGST. The rows below
    // branch on the same flag, so headers and cells stay in step.
    if (bill.interState)
        headers << QStringLiteral("IGST");
    else
        headers << QStringLiteral("CGST") << QStringLiteral("SGST");
    for (const QString &header : headers) {
        TableColumn column;
        column.header = header;
        column.align = Align::left;
        column.headerAlign = Align::center;
        t.columns.push_back(column);
    }
    // The map is ordered by its key, the rate, so no sorting is needed here.
    for (const auto &[rate, sums] : bill.rateMap) {
        std::vector<TableCell> cells{gstRateText(rate), amountText(sums.taxable)};
        if (bill.interState) {
            cells.push_back(amountText(sums.igst));
        } else {
            cells.push_back(amountText(sums.cgst));
            cells.push_back(amountText(sums.sgst));
        }
        t.rows.push_back(std::move(cells));
    }
    return t;
}

BlockPtr _rateTableOrSpace(const InvoiceBill &bill, Table t)
{
    // Without any rate the empty block still takes the table's place in the row, so the totals
    // keep their position at the right.
    return bill.rateMap.empty() ? empty() : table(std::move(t));
}

// The totals rows up to the rule before the total: (label, figure) pairs.
std::vector<std::pair<QString, QString>> _rowsBeforeTotal(const InvoiceBill &bill, QString (*money)(double))
{
    // The money function lets each layout choose how these figures are written: rupeesText for the
    // classic, size-wise and modern pages, amountText for the compact one.
    std::vector<std::pair<QString, QString>> rows;
    // The stored subtotal is already net of the discount. With a subtotal of 900 and a discount of
    // 100, the rows read 1000, then minus 100, then 900, so the reader can follow the sum.
    if (bill.discount > 0) {
        rows.emplace_back(QStringLiteral("Subtotal"), money(bill.subtotalBeforeDiscount()));
        rows.emplace_back(QStringLiteral("Discount"), QStringLiteral("- ") + money(bill.discount));
        // A bill that shows no tax must not speak of a taxable value, so the same figure gets a
        // neutral label.
        rows.emplace_back(bill.showTax ? QStringLiteral("Taxable value") : QStringLiteral("After discount"),
                          money(bill.subtotal));
    } else {
        rows.emplace_back(QStringLiteral("Subtotal"), money(bill.subtotal));
    }
    if (bill.showTax)
        rows.emplace_back(QStringLiteral("Tax"), money(bill.taxAmount));
    // Rounding can go either way, so the test is for non-zero rather than above zero, and a
    // negative round-off is printed too.
    if (bill.roundOff != 0)
        rows.emplace_back(QStringLiteral("Round off"), amountText(bill.roundOff));
    return rows;
}

// A totals row: the label at the left, the figure at the right edge.
BlockPtr _kv(const QString &label, const QString &value, const TextStyle &style)
{
    // The label takes all the width the figure leaves, which pushes the figures of stacked rows to
    // one right edge.
    return row({parts(text(label, style)), natural(text(value, style, Align::right))});
}

// Totals in the classic shape (classic, compact, size-wise): the rows, a rule, the bold total, the paid and
// balance rows.
BlockPtr _totalsColumn(const InvoiceBill &bill, const TextStyle &regular, const TextStyle &bold,
                       QString (*money)(double), BlockPtr ruleBlock)
{
    std::vector<BlockPtr> rows;
    for (const auto &[label, value] : _rowsBeforeTotal(bill, money))
        rows.push_back(_kv(label, value, regular));
    rows.push_back(std::move(ruleBlock));
    // The total and the balance go through rupeesText whichever money function was passed, so they
    // look the same on every layout that uses this block.
    rows.push_back(_kv(QStringLiteral("Total"), rupeesText(bill.total), bold));
    // With nothing paid, both the paid row and the balance are left out, as the balance would only
    // repeat the total.
    if (bill.amountPaid > 0) {
        rows.push_back(_kv(bill.paidLabel(), money(bill.amountPaid), regular));
        rows.push_back(_kv(QStringLiteral("Balance"), rupeesText(bill.balance()), bold));
    }
    return column(std::move(rows));
}

BlockPtr _notes(const InvoiceBill &bill, const TextStyle &style)
{
    return text({Span{QStringLiteral("Note: "), style}, Span{bill.notes, style}});
}

BlockPtr _signature(const InvoiceBill &bill, const TextStyle &forStyle, double space, const TextStyle &signStyle)
{
    // The gap between the two lines is the room for a signature or stamp, so each layout passes a
    // height in keeping with its type size.
    return column({text(QStringLiteral("For ") + bill.sellerName, forStyle, Align::right), gap(space),
                   text(QStringLiteral("Authorised Signatory"), signStyle, Align::right)});
}

// The classic page in a base type size: shared by the classic layout (9 pt) and the size-wise one (8.5 pt).
std::vector<BlockPtr> _classicBody(const InvoiceBill &bill, double size, Table items)
{
    // Addresses, party lines, notes and terms follow the base size, while the seller's name, the
    // title and the party's name keep 16 and 12 points in both layouts.
    const TextStyle body = _style(size);
    const TextStyle bold = _style(size, true);
    const TextStyle bold12 = _style(12, true);
    std::vector<BlockPtr> blocks;

    // Optional lines are added only when filled in, so a seller without a phone or GSTIN leaves no
    // blank line. The party block below follows the same rule.
    std::vector<BlockPtr> seller{text(bill.sellerName, _style(16, true))};
    if (!bill.sellerAddress.isEmpty())
        seller.push_back(text(bill.sellerAddress, body));
    if (!bill.sellerPhone.isEmpty())
        seller.push_back(text(QStringLiteral("Ph: ") + bill.sellerPhone, body));
    if (!bill.sellerGstin.isEmpty())
        seller.push_back(text(QStringLiteral("GSTIN: ") + bill.sellerGstin, bold));
    std::vector<BlockPtr> heading{text(bill.title, bold12, Align::right), text(bill.number, bold, Align::right),
                                  text(bill.dateText(), body, Align::right)};
    if (bill.hasSupplierRef()) {
        heading.push_back(gap(2));
        heading.push_back(text({Span{QStringLiteral("Supplier bill: "), body}, Span{bill.supplierInvoiceNo, bold}},
                               Align::right));
        // The supplier's date is printed only under a supplier bill number; a date without a
        // number is not shown.
        if (!bill.supplierInvoiceDate.isEmpty())
            heading.push_back(text(QStringLiteral("dated ") + bill.supplierInvoiceDate, body, Align::right));
    }
    // The seller column takes the width left over by the logo and the heading, so a long address
    // wraps there instead of pushing the title and number aside.
    blocks.push_back(row({_logoBox(bill, 46), parts(column(std::move(seller))), fixed(gap(12), 12),
                          natural(column(std::move(heading)))}));
    blocks.push_back(gap(10));
    blocks.push_back(rule(1.5, 1.5));

    blocks.push_back(gap(10));
    std::vector<BlockPtr> party{text(bill.partyLabel(), bold), text(bill.partyName, bold12)};
    if (!bill.partyAddress.isEmpty())
        party.push_back(text(bill.partyAddress, body));
    if (!bill.partyPhone.isEmpty())
        party.push_back(text(QStringLiteral("Ph: ") + bill.partyPhone, body));
    if (!bill.partyGstin.isEmpty())
        party.push_back(text(QStringLiteral("GSTIN: ") + bill.partyGstin, body));
    if (!bill.placeOfSupply.isEmpty())
        party.push_back(text(QStringLiteral("Place of supply: ") + bill.placeOfSupply, body));
    blocks.push_back(column(std::move(party)));

    // Tests whether the line is set, not whether it has text; the space above it is added only
    // together with the line.
    if (bill.compositionLine) {
        blocks.push_back(gap(6));
        blocks.push_back(text(*bill.compositionLine, _style(size, true, true)));
    }

    blocks.push_back(gap(12));
    // The table arrives styled and measured. Changing its fonts or padding here would undo the
    // check that its figures fit the page.
    blocks.push_back(table(std::move(items)));

    blocks.push_back(gap(10));
    // From the totals to the signature the page is one piece: the signature never stands apart from them.
    std::vector<BlockPtr> closing;
    BlockPtr totals = _totalsColumn(bill, body, bold, &rupeesText, rule(1, 16));
    // Without tax there is no rate table, so the totals take the full width. With tax, the rate
    // table and the totals share the row 3 to 2.
    if (bill.showTax) {
        Table rates = _rateTable(bill);
        rates.style.header = bold;
        rates.style.cell = body;
        rates.style.headerFill = _grey;
        rates.style.borderWidth = 1;
        rates.style.cellPadding = QMarginsF(5, 3, 5, 3);
        closing.push_back(row({parts(_rateTableOrSpace(bill, std::move(rates)), 3), fixed(gap(16), 16),
                               parts(totals, 2)}));
    } else {
        closing.push_back(totals);
    }

    closing.push_back(gap(8));
    // The words come from the same total as the bold figure above, so the two cannot disagree.
    closing.push_back(text(amountInWords(bill.total), bold));
    if (!bill.notes.isEmpty()) {
        closing.push_back(gap(8));
        closing.push_back(_notes(bill, body));
    }
    closing.push_back(gap(20));
    if (!bill.terms.isEmpty()) {
        closing.push_back(column({text(QStringLiteral("Terms & Conditions"), bold), text(bill.terms, body)}));
        closing.push_back(gap(16));
    }
    closing.push_back(column({gap(24), _signature(bill, body, 28, body)}));
    // Everything added to the closing list moves to the next page together. A new block that may
    // grow long belongs before it, or the piece may no longer fit on one page.
    blocks.push_back(keepTogether(std::move(closing)));
    return blocks;
}

FlowDocument _classic(const InvoiceBill &bill)
{
    // No widths are given, so the columns follow their content and the item column takes the rest.
    Table items = _itemTable(bill, false, {});
    items.style.header = _style(9, true);
    items.style.cell = _style(9);
    items.style.headerFill = _grey;
    items.style.borderWidth = 1;
    items.style.cellPadding = QMarginsF(5, 5, 5, 5);
    FlowDocument doc;
    doc.margin = 28;
    // Has to come after the styling, because measuring uses the fonts and padding, and before the
    // table is moved into the body below.
    doc.orientation = _orientationHoldingFigures(items, doc.margin, QPageLayout::Portrait);
    doc.blocks = _classicBody(bill, 9, std::move(items));
    return doc;
}

FlowDocument _modern(const InvoiceBill &bill)
{
    TextStyle body = _style(9);
    TextStyle strong = _style(9, true);
    // Small, grey and slightly spaced: the style of the panel titles, the terms heading and the
    // words under the signature.
    TextStyle label = _style(7.5).withColor(_labelGrey);
    label.letterSpacing = 0.6;
    const TextStyle onGreen = _style(8.5).withColor(_white);
    std::vector<BlockPtr> blocks;

    // Adds 1.5 points above and below each label and figure pair, so rows stacked in a panel or
    // the totals box stand 3 points apart.
    auto kv = [&](const QString &key, const QString &value, bool isBold) {
        return column({gap(1.5), _kv(key, value, isBold ? strong : body), gap(1.5)});
    };
    auto panel = [&](const QString &title, std::vector<BlockPtr> children) {
        // The title and its gap are put in front of the caller's blocks, so a panel is built by
        // listing its content alone.
        children.insert(children.begin(), {text(title.toUpper(), label), gap(3)});
        BoxStyle s;
        s.padding = QMarginsF(10, 10, 10, 10);
        s.fill = _tint;
        s.radius = 4;
        return box(column(std::move(children)), s);
    };

    // Header band.
    std::vector<RowItem> band;
    // The logo gets a white plate so that it stays visible on the green band, whatever colours it
    // has. Both the plate and the gap are skipped when there is no logo.
    if (!bill.logo.isNull()) {
        BoxStyle white;
        white.fill = _white;
        white.radius = 3;
        white.padding = QMarginsF(4, 4, 4, 4);
        band.push_back(natural(box(image(bill.logo, 38, 132), white)));
        band.push_back(fixed(gap(12), 12));
    }
    std::vector<BlockPtr> seller{text(bill.sellerName, _style(17, true).withColor(_white))};
    if (!bill.sellerAddress.isEmpty())
        seller.push_back(text(bill.sellerAddress, onGreen));
    seller.push_back(gap(2));
    // Phone and GSTIN share one line, and the bullet appears only when both are present.
    seller.push_back(text(_joinPresent({_prefixed(QStringLiteral("Ph "), bill.sellerPhone),
                                        _prefixed(QStringLiteral("GSTIN "), bill.sellerGstin)},
                                       QStringLiteral("   \u2022   ")),
                          onGreen));
    // As on the classic page, the seller takes the free width between the logo and the heading, so
    // long addresses wrap on the left.
    band.push_back(parts(column(std::move(seller))));
    band.push_back(fixed(gap(12), 12));
    TextStyle titleStyle = _style(13, true).withColor(_white);
    titleStyle.letterSpacing = 1;
    std::vector<BlockPtr> heading{text(bill.title, titleStyle, Align::right), gap(4),
                                  text(bill.number, _style(10, true).withColor(_white), Align::right),
                                  text(bill.dateText(), onGreen, Align::right)};
    if (bill.hasSupplierRef()) {
        QString ref = QStringLiteral("Supplier bill ") + bill.supplierInvoiceNo;
        if (!bill.supplierInvoiceDate.isEmpty())
            ref += QStringLiteral(" \u00B7 ") + bill.supplierInvoiceDate;
        heading.push_back(text(ref, onGreen, Align::right));
    }
    band.push_back(natural(column(std::move(heading))));
    BoxStyle bandStyle;
    bandStyle.fill = _green;
    bandStyle.radius = 4;
    bandStyle.padding = QMarginsF(16, 14, 16, 14);
    blocks.push_back(box(row(std::move(band)), bandStyle));

    // Party and details panels.
    blocks.push_back(gap(14));
    std::vector<BlockPtr> party{text(bill.partyName, _style(11, true))};
    if (!bill.partyAddress.isEmpty())
        party.push_back(text(bill.partyAddress, body));
    if (!bill.partyPhone.isEmpty())
        party.push_back(text(QStringLiteral("Ph: ") + bill.partyPhone, body));
    if (!bill.partyGstin.isEmpty())
        party.push_back(text(QStringLiteral("GSTIN: ") + bill.partyGstin, body));
    std::vector<BlockPtr> details{kv(QStringLiteral("Date"), bill.dateText(), false),
                                  kv(QStringLiteral("Number"), bill.number, false)};
    if (!bill.placeOfSupply.isEmpty())
        details.push_back(kv(QStringLiteral("Place of supply"), bill.placeOfSupply, false));
    // The kind of supply only explains which taxes apply, so it is left out when the bill shows
    // none.
    if (bill.showTax)
        details.push_back(kv(QStringLiteral("Supply"),
                             bill.interState ? QStringLiteral("Inter-state (IGST)") : QStringLiteral("Local"), false));
    // Both panels have an equal share, so they are the same width whatever their content.
    blocks.push_back(row({parts(panel(bill.partyLabel(), std::move(party))), fixed(gap(12), 12),
                          parts(panel(QStringLiteral("Details"), std::move(details)))}));

    if (bill.compositionLine) {
        blocks.push_back(gap(10));
        BoxStyle s;
        s.fill = _tint;
        s.radius = 4;
        s.padding = QMarginsF(10, 6, 10, 6);
        blocks.push_back(box(text(*bill.compositionLine, _style(9, true, true)), s));
    }

    blocks.push_back(gap(14));
    // One share for each column of _itemTable, in its order. All eight must be given even when the
    // GST column is hidden, because the amount is read from the last place.
    Table items = _itemTable(bill, false, {0.6, 3.6, 1.2, 1.3, 1.2, 0.9, 0.9, 1.6});
    items.style.header = strong.withColor(_white);
    items.style.cell = body;
    items.style.headerFill = _green;
    items.style.stripe = _stripe;
    items.style.minHeaderHeight = 22;
    items.style.minRowHeight = 18;
    items.style.cellPadding = QMarginsF(6, 4, 6, 4);
    const double margin = 24;
    // The answer is kept until the document is built at the end, because the table is moved into
    // the blocks on the next line. The margin is a constant of its own so that the measuring and
    // the document use the same value.
    const QPageLayout::Orientation orientation = _orientationHoldingFigures(items, margin, QPageLayout::Portrait);
    blocks.push_back(table(std::move(items)));

    // Rate-wise table and totals box.
    blocks.push_back(gap(14));
    // The rows before the total go in a bordered box and the total in a green band below it, so
    // this layout builds its own column instead of using _totalsColumn.
    std::vector<BlockPtr> boxed;
    for (const auto &[key, value] : _rowsBeforeTotal(bill, &rupeesText))
        boxed.push_back(kv(key, value, false));
    BoxStyle totalsBox;
    totalsBox.border = _green;
    totalsBox.borderWidth = 0.8;
    totalsBox.radius = 4;
    totalsBox.padding = QMarginsF(10, 10, 10, 10);
    const TextStyle totalStyle = _style(10, true).withColor(_white);
    BoxStyle totalBand;
    totalBand.fill = _green;
    totalBand.padding = QMarginsF(8, 5, 8, 5);
    std::vector<BlockPtr> totals{box(column(std::move(boxed)), totalsBox), gap(6),
                                 box(_kv(QStringLiteral("TOTAL"), rupeesText(bill.total), totalStyle), totalBand)};
    // Same rule as in _totalsColumn: the paid and balance rows appear only once something has been
    // paid.
    if (bill.amountPaid > 0) {
        totals.push_back(gap(6));
        totals.push_back(kv(bill.paidLabel(), rupeesText(bill.amountPaid), false));
        totals.push_back(kv(QStringLiteral("Balance due"), rupeesText(bill.balance()), true));
    }
    // From the totals to the signature the page is one piece: the signature never stands apart from them.
    std::vector<BlockPtr> closing;
    if (bill.showTax) {
        Table rates = _rateTable(bill);
        rates.style.header = _style(8.5, true);
        rates.style.cell = _style(8.5);
        rates.style.headerFill = _tint;
        rates.style.cellPadding = QMarginsF(6, 3, 6, 3);
        // The shares of 3 and 2 match the classic page; only the gap between the two sides is
        // smaller.
        closing.push_back(row({parts(_rateTableOrSpace(bill, std::move(rates)), 3), fixed(gap(14), 14),
                               parts(column(std::move(totals)), 2)}));
    } else {
        closing.push_back(column(std::move(totals)));
    }

    closing.push_back(gap(10));
    BoxStyle strip;
    strip.fill = _tint;
    strip.padding = QMarginsF(10, 6, 10, 6);
    // The amount in words has a tinted strip across the full width, so a long amount can wrap
    // without touching the totals.
    closing.push_back(box(text(amountInWords(bill.total), strong), strip));
    if (!bill.notes.isEmpty()) {
        closing.push_back(gap(8));
        closing.push_back(_notes(bill, body));
    }

    closing.push_back(gap(18));
    // Empty terms still take the left side of the row, which keeps the signature at the right
    // edge.
    BlockPtr terms = bill.terms.isEmpty()
                         ? empty()
                         : column({text(QStringLiteral("TERMS & CONDITIONS"), label), gap(3),
                                   text(bill.terms, _style(8.5))});
    closing.push_back(row({parts(terms), fixed(gap(20), 20), natural(_signature(bill, body, 32, label))}));
    blocks.push_back(keepTogether(std::move(closing)));

    // The document is put together last because its blocks, margin and orientation all come from
    // the steps above.
    FlowDocument doc;
    doc.margin = margin;
    doc.orientation = orientation;
    doc.blocks = std::move(blocks);
    return doc;
}

FlowDocument _compact(const InvoiceBill &bill)
{
    // Type of 7 and 7.5 points, with tight gaps and padding, is what lets this layout hold more
    // lines on a page.
    const TextStyle small = _style(7);
    const TextStyle party = _style(7.5);
    const TextStyle bold = _style(7.5, true);
    std::vector<BlockPtr> blocks;

    // Address, phone and GSTIN run together on one line with bars between them, where the other
    // layouts stack them.
    std::vector<BlockPtr> seller{
        text(bill.sellerName, _style(11, true)),
        text(_joinPresent({bill.sellerAddress, _prefixed(QStringLiteral("Ph "), bill.sellerPhone),
                           _prefixed(QStringLiteral("GSTIN "), bill.sellerGstin)},
                          QStringLiteral("  |  ")),
             small)};
    std::vector<BlockPtr> heading{text(bill.title, bold, Align::right),
                                  text(bill.number + QStringLiteral("  \u2022  ") + bill.dateText(), small, Align::right)};
    if (bill.hasSupplierRef()) {
        QString ref = QStringLiteral("Supplier bill ") + bill.supplierInvoiceNo;
        if (!bill.supplierInvoiceDate.isEmpty())
            ref += QStringLiteral(" \u00B7 ") + bill.supplierInvoiceDate;
        heading.push_back(text(ref, small, Align::right));
    }
    blocks.push_back(row({_logoBox(bill, 28), parts(column(std::move(seller))), fixed(gap(10), 10),
                          natural(column(std::move(heading)))}));
    blocks.push_back(rule(0.8, 8));

    // All the party's details become one text that can wrap as a whole; the missing ones vanish
    // together with their prefix and separator.
    const QString partyText = _joinPresent({bill.partyName, bill.partyAddress,
                                            _prefixed(QStringLiteral("Ph "), bill.partyPhone),
                                            _prefixed(QStringLiteral("GSTIN "), bill.partyGstin),
                                            _prefixed(QStringLiteral("POS "), bill.placeOfSupply)},
                                           QStringLiteral("  |  "));
    // The label keeps its own width and the details take the rest, so wrapped lines start beside
    // the label and not under it.
    blocks.push_back(row({natural(text(bill.partyLabel() + QStringLiteral(": "), bold)), parts(text(partyText, party))}));

    if (bill.compositionLine) {
        blocks.push_back(gap(3));
        blocks.push_back(text(*bill.compositionLine, _style(7.5, true, true)));
    }

    blocks.push_back(gap(6));
    // The item column has 4.0 of the 11.0 parts, a larger share than on the modern page, because
    // the description is printed in the same line as the name.
    Table items = _itemTable(bill, true, {0.5, 4.0, 1.1, 1.2, 1.1, 0.8, 0.8, 1.5});
    items.style.header = _style(7, true);
    items.style.cell = small;
    items.style.headerFill = _grey;
    items.style.borderWidth = 1;
    items.style.minHeaderHeight = 14;
    items.style.minRowHeight = 12;
    items.style.cellPadding = QMarginsF(3, 1.5, 3, 1.5);
    const double margin = 18;
    // Measured once the styles are set and before the table is moved, as in _modern.
    const QPageLayout::Orientation orientation = _orientationHoldingFigures(items, margin, QPageLayout::Portrait);
    blocks.push_back(table(std::move(items)));

    blocks.push_back(gap(6));
    std::vector<BlockPtr> left;
    // The rate summary is printed as lines of text instead of a table, one per GST rate, with the
    // same choice between IGST and the CGST and SGST pair.
    if (bill.showTax) {
        for (const auto &[rate, sums] : bill.rateMap) {
            QString line = QStringLiteral("GST ") + gstRateText(rate) + QStringLiteral("%  taxable ") +
                           amountText(sums.taxable);
            if (bill.interState)
                line += QStringLiteral("  IGST ") + amountText(sums.igst);
            else
                line += QStringLiteral("  CGST ") + amountText(sums.cgst) + QStringLiteral("  SGST ") +
                        amountText(sums.sgst);
            left.push_back(text(line, small));
        }
        // This gap only parts the rate lines from the amount in words, so it is left out along
        // with them.
        left.push_back(gap(4));
    }
    left.push_back(text(amountInWords(bill.total), bold));
    if (!bill.notes.isEmpty())
        left.push_back(_notes(bill, small));
    BoxStyle boxStyle;
    boxStyle.border = Qt::black;
    boxStyle.borderWidth = 0.6;
    boxStyle.padding = QMarginsF(6, 6, 6, 6);
    // This layout passes amountText, so only the total and the balance in the box use rupeesText.
    BlockPtr totals = box(_totalsColumn(bill, party, bold, &amountText, rule(0.6, 6)), boxStyle);
    // The totals, the terms and the signature stay on one page: the signature never stands apart from them.
    blocks.push_back(keepTogether(
        {row({parts(column(std::move(left)), 3), fixed(gap(12), 12), parts(totals, 2)}), gap(10),
         row({parts(bill.terms.isEmpty() ? empty() : text(bill.terms, small)), fixed(gap(16), 16),
              natural(_signature(bill, small, 22, small))},
             VAlign::bottom)}));

    FlowDocument doc;
    doc.margin = margin;
    doc.orientation = orientation;
    doc.blocks = std::move(blocks);
    return doc;
}

Table _sizeTable(const InvoiceBill &bill)
{
    // Unlike _itemTable, this one sets its styles too, as only the size-wise layout uses it, so it
    // can be measured as soon as it is returned.
    Table t;
    auto add = [&](const QString &header, Align align, double parts) {
        TableColumn column;
        column.header = header;
        column.align = align;
        column.parts = parts;
        t.columns.push_back(column);
    };
    // A bill without sizes loses the size columns and the MRP column, and its quantity and rate
    // shares change a little. The shares then add up to 6.9; with sizes they add up to 7.7 plus
    // 0.65 for each size, so 10.95 for five.
    const bool sized = !bill.sizes.isEmpty();
    add(QStringLiteral("#"), Align::center, 0.5);
    add(QStringLiteral("Particulars"), Align::left, 2.4);
    add(QStringLiteral("HSN"), Align::center, 1.0);
    if (sized) {
        add(QStringLiteral("MRP"), Align::right, 0.8);
        // The columns follow the order of bill.sizes, and the cells below walk the same list, so
        // each quantity lands under its own size.
        for (const QString &size : bill.sizes)
            add(size, Align::right, 0.65);
    }
    add(QStringLiteral("Qty"), Align::right, sized ? 0.95 : 0.9);
    add(QStringLiteral("Rate"), Align::right, sized ? 0.95 : 1.0);
    add(QStringLiteral("Amount"), Align::right, 1.1);

    int position = 0;
    for (const SizeMatrixRow &r : bill.sizeRows) {
        QString particulars = r.label;
        if (!r.description.isEmpty())
            particulars += QLatin1Char('\n') + r.description;
        std::vector<TableCell> cells{QString::number(++position), particulars, r.hsnCode};
        if (sized) {
            // A dash marks a row without an MRP, so the cell does not look forgotten.
            cells.push_back(r.mrp ? amountText(*r.mrp) : QStringLiteral("-"));
            for (const QString &size : bill.sizes) {
                // A size this row did not sell reads as 0 and is left blank, which keeps a wide
                // grid easy to scan. Quantities that cancel out to 0 are blank as well.
                const double q = r.quantitiesBySize.value(size, 0.0);
                cells.push_back(q == 0 ? QString() : compactQuantityText(q));
            }
        }
        // The row total includes quantities sold without a size, which have no column of their
        // own, so it need not equal the sum of the cells to its left.
        cells.push_back(compactQuantityText(r.totalQuantity) + QLatin1Char(' ') + r.unit);
        cells.push_back(amountText(r.rate));
        cells.push_back(amountText(r.amount));
        t.rows.push_back(std::move(cells));
    }
    t.style.header = _style(7.5, true);
    t.style.cell = _style(7.5);
    t.style.headerFill = _grey;
    t.style.borderWidth = 1;
    t.style.cellPadding = QMarginsF(3, 3, 3, 3);
    return t;
}

FlowDocument _sizeMatrix(const InvoiceBill &bill, InvoicePageOrientation orientation)
{
    FlowDocument doc;
    doc.margin = 24;
    Table items = _sizeTable(bill);
    // The number of sizes and the user's setting only give the orientation to try first. A page
    // set to portrait still turns to landscape when the figures would not fit across it.
    doc.orientation = _orientationHoldingFigures(
        items, doc.margin,
        sizeMatrixLandscape(bill.sizes.size(), orientation) ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Shares the classic page around the table, at 8.5 points instead of 9. The table is moved
    // here, so it must be measured before this line.
    doc.blocks = _classicBody(bill, 8.5, std::move(items));
    return doc;
}

} // namespace

FlowDocument invoiceDocument(const InvoiceBill &bill, InvoiceTemplate layout, InvoicePageOrientation orientation)
{
    FlowDocument doc;
    // Only the size-wise layout takes the orientation setting. The other three start from portrait
    // and turn only when their figures need the width.
    switch (layout) {
    case InvoiceTemplate::modern:
        doc = _modern(bill);
        break;
    case InvoiceTemplate::compact:
        doc = _compact(bill);
        break;
    case InvoiceTemplate::sizeMatrix:
        doc = _sizeMatrix(bill, orientation);
        break;
    case InvoiceTemplate::classic:
        doc = _classic(bill);
        break;
    }
    // Set after the switch so that every layout carries the mark and a new one cannot miss it. For
    // a valid voucher the text is empty.
    doc.pageStamp = bill.cancelledMark;
    return doc;
}

QByteArray renderInvoicePdf(const InvoiceBill &bill, InvoiceTemplate layout, InvoicePageOrientation orientation)
{
    // The PDF is made from the same document invoiceDocument returns, so anything else that shows
    // that document agrees with the file.
    return renderPdf(invoiceDocument(bill, layout, orientation));
}
