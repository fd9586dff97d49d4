/*
 * Sets up the shared dispatch form and document list for delivery challans: two functions fill in
 * the document types and wording, and the screens pass them to their base classes, which do the
 * rest.
 */
#include "features/delivery_challans/delivery_challan_screens.h"

namespace {

// A free function, because its result is needed before the base class exists, when no member
// function may be called yet.
DispatchFormKind _formKind()
{
    DispatchFormKind kind;
    kind.type = QStringLiteral("delivery_challan");
    // The form works against a sales order, and orderId in the constructor is the id of that
    // order.
    kind.childOf = QStringLiteral("sales_order");
    kind.titlePrefix = QStringLiteral("Deliver against ");
    kind.movedText = QStringLiteral(" · already delivered ");
    kind.fieldLabel = QStringLiteral("Delivering now");
    kind.allDoneText = QStringLiteral("Everything on this order has already been delivered.");
    kind.notesHint = QStringLiteral("e.g. vehicle number, delivery contact");
    kind.saveText = QStringLiteral("Save Delivery Challan");
    kind.noQuantityText = QStringLiteral("Enter a delivered quantity for at least one item");
    return kind;
}

DocumentListKind _listKind()
{
    DocumentListKind kind;
    // Must stay the same string as in _formKind(), or form and list would name different document
    // types.
    kind.type = QStringLiteral("delivery_challan");
    kind.title = QStringLiteral("Delivery Challans");
    kind.emptyText = QStringLiteral(
        "No deliveries recorded yet. Open a Sales Order and use \"Deliver\" once goods are ready to go out.");
    kind.defaultPrefix = QStringLiteral("DC");
    kind.sourceSuffix = QStringLiteral(" · against SO");
    // The child type, the "Invoiced" text and the convert button all speak of a sale, so change
    // them together.
    kind.doneChildType = QStringLiteral("sale");
    kind.doneText = QStringLiteral("Invoiced");
    kind.convertText = QStringLiteral("Convert to Sale");
    kind.invoiceType = QStringLiteral("sale");
    return kind;
}

} // namespace

DeliveryChallanFormScreen::DeliveryChallanFormScreen(CompanyContext &context, int64_t orderId,
                                                     std::function<void()> close, QWidget *parent)
    : DispatchFormScreen(context, _formKind(), orderId, std::move(close), parent)
{
}

DeliveryChallanListScreen::DeliveryChallanListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : DocumentListScreen(context, _listKind(), std::move(actions), parent)
{
}
