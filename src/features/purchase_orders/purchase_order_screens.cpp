/*
 * Sets up the shared order form and document list for purchase orders and derives the state of an
 * order. The two screens add no behaviour here: each hands its base class a filled-in description
 * of texts, names and actions. The state is worked out from the stored status and the types of the
 * documents made from the order, and the list turns it into a chip through the text and tone
 * functions.
 */
#include "features/purchase_orders/purchase_order_screens.h"

namespace {

// A free function, because the result is passed to the base constructor, before any member of the
// screen exists.
OrderFormKind _formKind()
{
    OrderFormKind kind;
    kind.type = QStringLiteral("purchase_order");
    kind.newTitle = QStringLiteral("New Purchase Order");
    kind.editTitle = QStringLiteral("Edit Purchase Order");
    kind.partyPlaceholder = QStringLiteral("Select supplier *");
    kind.partyType = QStringLiteral("supplier");
    kind.noPartyMessage = QStringLiteral("Select a supplier");
    kind.secondDateEmpty = QStringLiteral("Expected delivery (optional)");
    kind.secondDatePrefix = QStringLiteral("Expected: ");
    kind.purchaseRate = true;
    kind.actionText = QStringLiteral("Receive");
    kind.actionGlyph = Glyph::inbox;
    kind.actionName = QStringLiteral("receiveButton");
    kind.saveText = QStringLiteral("Save Purchase Order");
    return kind;
}

DocumentListKind _listKind()
{
    DocumentListKind kind;
    kind.type = QStringLiteral("purchase_order");
    kind.title = QStringLiteral("Purchase Orders");
    kind.emptyText = QStringLiteral("No purchase orders yet. Raise one against a supplier, then receive it and convert "
                                    "it to a Purchase once goods arrive.");
    kind.defaultPrefix = QStringLiteral("PO");
    kind.newText = QStringLiteral("New PO");
    kind.menu = {{QStringLiteral("edit"), QStringLiteral("Edit")},
                 {QStringLiteral("receive"), QStringLiteral("Receive (GRN)")},
                 {QStringLiteral("cancel"), QStringLiteral("Cancel order")}};
    kind.cancelTitle = QStringLiteral("Cancel this purchase order?");
    kind.cancelButton = QStringLiteral("Cancel order");
    // Worked out from the row on each call, so the chip follows the row's status and child
    // documents.
    kind.status = [](const DocumentListRow &row) {
        const PoStatus status = poStatusOf(row.status, row.childTypes);
        return StatusChip{poStatusText(status), poStatusTone(status)};
    };
    return kind;
}

} // namespace

// The first match wins, so the order of the tests is the rule. An order with both a "grn" and a
// "purchase" child is billed, not received, and a cancelled one stays cancelled whatever was made
// from it.
PoStatus poStatusOf(const QString &status, const std::set<QString> &childTypes)
{
    if (status == QLatin1String("cancelled"))
        return PoStatus::cancelled;
    if (childTypes.count(QStringLiteral("purchase")))
        return PoStatus::billed;
    if (childTypes.count(QStringLiteral("grn")))
        return PoStatus::received;
    return PoStatus::open;
}

QString poStatusText(PoStatus status)
{
    switch (status) {
    case PoStatus::open:
        return QStringLiteral("Open");
    case PoStatus::received:
        return QStringLiteral("Received");
    case PoStatus::billed:
        return QStringLiteral("Billed");
    case PoStatus::cancelled:
        // Leaves the switch for the final return, which also serves a value outside the enum. With
        // no default case, compilers can warn when a new state is not handled.
        break;
    }
    return QStringLiteral("Cancelled");
}

// Keep the cases in step with poStatusText: the list shows both results in one chip.
StatusTone poStatusTone(PoStatus status)
{
    switch (status) {
    case PoStatus::open:
        return StatusTone::waiting;
    case PoStatus::received:
        return StatusTone::partway;
    case PoStatus::billed:
        return StatusTone::done;
    case PoStatus::cancelled:
        break;
    }
    return StatusTone::cancelled;
}

PurchaseOrderFormScreen::PurchaseOrderFormScreen(CompanyContext &context, std::optional<int64_t> orderId,
                                                 Actions actions, QWidget *parent)
    : OrderFormScreen(context, _formKind(), orderId, std::nullopt, std::move(actions), parent)
{
}

PurchaseOrderListScreen::PurchaseOrderListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : DocumentListScreen(context, _listKind(), std::move(actions), parent)
{
}
