/*
 * Gives the shared order form and document list their sales order wording, and maps an order's
 * stored status and child document types to a stage and its chip. The form class passes on a
 * quotation id as well as an order id, so a new order can start from a quotation. Stages come from
 * orderStage as a number that is cast to SoStatus and then used as an index into kSoChips; the
 * three must agree on the order.
 */
#include "features/orders/sales_order_screens.h"

namespace {

// Each status as its list shows it, in the order of SoStatus.
const StatusChip kSoChips[] = {
    {QStringLiteral("Open"), StatusTone::waiting},
    {QStringLiteral("Delivered"), StatusTone::partway},
    {QStringLiteral("Invoiced"), StatusTone::done},
    {QStringLiteral("Cancelled"), StatusTone::cancelled},
};

OrderFormKind _formKind()
{
    return orderFormKind(QStringLiteral("sales_order"), QStringLiteral("Sales Order"), QStringLiteral("customer"),
                         QStringLiteral("Expected delivery"), QStringLiteral("Expected: "), QStringLiteral("Deliver"),
                         Glyph::truck, QStringLiteral("deliverButton"));
}

DocumentListKind _listKind()
{
    // The lambda recomputes the stage for the row it is given: SoStatus::invoiced is 2, so its
    // chip is kSoChips[2], "Invoiced" in the done tone.
    return orderListKind(
        QStringLiteral("sales_order"), QStringLiteral("Sales Orders"),
        QStringLiteral("No sales orders yet. Raise one directly, or accept a Quotation, then deliver and invoice it "
                       "once ready."),
        QStringLiteral("SO"), QStringLiteral("New Sales Order"),
        {QStringLiteral("deliver"), QStringLiteral("Deliver (Delivery Challan)")}, QStringLiteral("sales order"),
        QStringLiteral("Cancel order"),
        [](const DocumentListRow &row) { return kSoChips[static_cast<int>(soStatusOf(row.status, row.childTypes))]; });
}

} // namespace

SoStatus soStatusOf(const QString &status, const std::set<QString> &childTypes)
{
    // A new stage has to be added to orderStage, SoStatus and kSoChips at the same position.
    return static_cast<SoStatus>(
        orderStage(status, childTypes, QStringLiteral("delivery_challan"), QStringLiteral("sale")));
}

QString soStatusText(SoStatus status)
{
    return kSoChips[static_cast<int>(status)].text;
}

StatusTone soStatusTone(SoStatus status)
{
    return kSoChips[static_cast<int>(status)].tone;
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
