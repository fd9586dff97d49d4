/*
 * Gives the shared order form and document list their purchase order wording, and turns an order's
 * stored status and child document types into a stage with its chip. The two screen classes add no
 * behaviour: each hands its base a kind built here. A list row passes through poStatusOf, and the
 * result indexes kPoChips, so the enum and the table must keep one order.
 */
#include "features/orders/purchase_order_screens.h"

namespace {

// Each status as its list shows it, in the order of PoStatus.
const StatusChip kPoChips[] = {
    {QStringLiteral("Open"), StatusTone::waiting},
    {QStringLiteral("Received"), StatusTone::partway},
    {QStringLiteral("Billed"), StatusTone::done},
    {QStringLiteral("Cancelled"), StatusTone::cancelled},
};

OrderFormKind _formKind()
{
    return orderFormKind(QStringLiteral("purchase_order"), QStringLiteral("Purchase Order"), QStringLiteral("supplier"),
                         QStringLiteral("Expected delivery"), QStringLiteral("Expected: "), QStringLiteral("Receive"),
                         Glyph::inbox, QStringLiteral("receiveButton"));
}

DocumentListKind _listKind()
{
    // The chip is worked out per row by the lambda. A row at PoStatus::received, value 1, takes
    // kPoChips[1], "Received" in the partway tone.
    return orderListKind(
        QStringLiteral("purchase_order"), QStringLiteral("Purchase Orders"),
        QStringLiteral("No purchase orders yet. Raise one against a supplier, then receive it and convert it to a "
                       "Purchase once goods arrive."),
        QStringLiteral("PO"), QStringLiteral("New PO"), {QStringLiteral("receive"), QStringLiteral("Receive (GRN)")},
        QStringLiteral("purchase order"), QStringLiteral("Cancel order"),
        [](const DocumentListRow &row) { return kPoChips[static_cast<int>(poStatusOf(row.status, row.childTypes))]; });
}

} // namespace

PoStatus poStatusOf(const QString &status, const std::set<QString> &childTypes)
{
    // The cast needs orderStage to number its stages as PoStatus does: open 0, received 1, billed
    // 2, cancelled 3.
    return static_cast<PoStatus>(orderStage(status, childTypes, QStringLiteral("grn"), QStringLiteral("purchase")));
}

QString poStatusText(PoStatus status)
{
    return kPoChips[static_cast<int>(status)].text;
}

StatusTone poStatusTone(PoStatus status)
{
    return kPoChips[static_cast<int>(status)].tone;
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
