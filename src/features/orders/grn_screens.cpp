/*
 * Supplies the words and type keys that make the shared form and list handle goods received: "grn"
 * documents made against a "purchase_order" and invoiced as a "purchase". Each constructor passes
 * its kind to the base class and adds no behaviour.
 */
#include "features/orders/grn_screens.h"

namespace {

DispatchFormKind _formKind()
{
    return dispatchFormKind(QStringLiteral("grn"), QStringLiteral("purchase_order"),
                            {QStringLiteral("Receive"), QStringLiteral("received"), QStringLiteral("Receiving")},
                            QStringLiteral("e.g. delivery note number, condition of goods"), QStringLiteral("Save GRN"));
}

DocumentListKind _listKind()
{
    // This type must equal the one in _formKind, since the list watches documents of its own type
    // only.
    return movementListKind(
        QStringLiteral("grn"), QStringLiteral("GRN — Goods Received"),
        QStringLiteral("No goods received yet. Open a Purchase Order and use \"Receive (GRN)\" once the supplier delivers."),
        QStringLiteral("GRN"), QStringLiteral("PO"), QStringLiteral("purchase"), QStringLiteral("Billed"));
}

} // namespace

GrnFormScreen::GrnFormScreen(CompanyContext &context, int64_t orderId, std::function<void()> close, QWidget *parent)
    : DispatchFormScreen(context, _formKind(), orderId, std::move(close), parent)
{
}

GrnListScreen::GrnListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : DocumentListScreen(context, _listKind(), std::move(actions), parent)
{
}
