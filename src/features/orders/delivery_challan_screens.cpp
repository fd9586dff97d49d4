/*
 * Supplies the sales-order wording and type names for two shared screens: the form that records a
 * delivery and the list of deliveries. Free functions build both kinds because the base
 * constructors need them before the derived object exists.
 */
#include "features/orders/delivery_challan_screens.h"

namespace {

DispatchFormKind _formKind()
{
    return dispatchFormKind(QStringLiteral("delivery_challan"), QStringLiteral("sales_order"),
                            {QStringLiteral("Deliver"), QStringLiteral("delivered"), QStringLiteral("Delivering")},
                            QStringLiteral("e.g. vehicle number, delivery contact"), QStringLiteral("Save Delivery Challan"));
}

DocumentListKind _listKind()
{
    // "sale" is both the child type that marks a challan as done and the source of the "Convert to
    // Sale" caption.
    return movementListKind(
        QStringLiteral("delivery_challan"), QStringLiteral("Delivery Challans"),
        QStringLiteral("No deliveries recorded yet. Open a Sales Order and use \"Deliver\" once goods are ready to go out."),
        QStringLiteral("DC"), QStringLiteral("SO"), QStringLiteral("sale"), QStringLiteral("Invoiced"));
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
