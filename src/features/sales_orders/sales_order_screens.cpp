/*
 * Fits the shared order form and the shared document list to sales orders: each gets a filled-in
 * description of its wording, icons and menu, passed to the base screen's constructor. A row's
 * status is worked out, not read from one field: soStatusOf weighs the stored status against the
 * types of the child documents, and its answer picks both the text and the tone of the chip.
 */
#include "features/sales_orders/sales_order_screens.h"

namespace {

OrderFormKind _formKind()
{
    OrderFormKind kind;
    // The same type string as in _listKind; the two must change together for form and list to stay
    // on one document type.
    kind.type = QStringLiteral("sales_order");
    kind.newTitle = QStringLiteral("New Sales Order");
    kind.editTitle = QStringLiteral("Edit Sales Order");
    kind.partyPlaceholder = QStringLiteral("Select customer *");
    kind.partyType = QStringLiteral("customer");
    kind.noPartyMessage = QStringLiteral("Select a customer");
    kind.secondDateEmpty = QStringLiteral("Expected delivery (optional)");
    kind.secondDatePrefix = QStringLiteral("Expected: ");
    kind.actionText = QStringLiteral("Deliver");
    kind.actionGlyph = Glyph::truck;
    kind.actionName = QStringLiteral("deliverButton");
    kind.saveText = QStringLiteral("Save Sales Order");
    return kind;
}

DocumentListKind _listKind()
{
    DocumentListKind kind;
    kind.type = QStringLiteral("sales_order");
    kind.title = QStringLiteral("Sales Orders");
    kind.emptyText = QStringLiteral(
        "No sales orders yet. Raise one directly, or accept a Quotation, then deliver and invoice it once ready.");
    kind.defaultPrefix = QStringLiteral("SO");
    kind.newText = QStringLiteral("New Sales Order");
    kind.menu = {{QStringLiteral("edit"), QStringLiteral("Edit")},
                 {QStringLiteral("deliver"), QStringLiteral("Deliver (Delivery Challan)")},
                 {QStringLiteral("cancel"), QStringLiteral("Cancel order")}};
    kind.cancelTitle = QStringLiteral("Cancel this sales order?");
    kind.cancelButton = QStringLiteral("Cancel order");
    // Worked out from the row on each call, so the text and the tone always come from the same
    // state.
    kind.status = [](const DocumentListRow &row) {
        const SoStatus status = soStatusOf(row.status, row.childTypes);
        return StatusChip{soStatusText(status), soStatusTone(status)};
    };
    return kind;
}

} // namespace

// The order of the tests is the rule. Cancelled wins over any child, and a sale wins over a
// challan: an order with both "delivery_challan" and "sale" children reads invoiced, while one
// with the challan alone reads delivered. Any other stored status has no effect, and with neither
// child the order is open.
SoStatus soStatusOf(const QString &status, const std::set<QString> &childTypes)
{
    if (status == QLatin1String("cancelled"))
        return SoStatus::cancelled;
    if (childTypes.count(QStringLiteral("sale")))
        return SoStatus::invoiced;
    if (childTypes.count(QStringLiteral("delivery_challan")))
        return SoStatus::delivered;
    return SoStatus::open;
}

// Cancelled leaves the switch for the last return, which gives every path a value.
QString soStatusText(SoStatus status)
{
    switch (status) {
    case SoStatus::open:
        return QStringLiteral("Open");
    case SoStatus::delivered:
        return QStringLiteral("Delivered");
    case SoStatus::invoiced:
        return QStringLiteral("Invoiced");
    case SoStatus::cancelled:
        break;
    }
    return QStringLiteral("Cancelled");
}

StatusTone soStatusTone(SoStatus status)
{
    switch (status) {
    case SoStatus::open:
        return StatusTone::waiting;
    case SoStatus::delivered:
        return StatusTone::partway;
    case SoStatus::invoiced:
        return StatusTone::done;
    case SoStatus::cancelled:
        break;
    }
    return StatusTone::cancelled;
}

SalesOrderFormScreen::SalesOrderFormScreen(CompanyContext &context, std::optional<int64_t> orderId,
                                           std::optional<int64_t> fromQuotationId, Actions actions, QWidget *parent)
    : OrderFormScreen(context, _formKind(), orderId, fromQuotationId, std::move(actions), parent)
{
}

SalesOrderListScreen::SalesOrderListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : DocumentListScreen(context, _listKind(), std::move(actions), parent)
{
}
