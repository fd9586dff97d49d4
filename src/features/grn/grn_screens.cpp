/*
 * Configures the shared dispatch form and document list for goods received against purchase
 * orders. The screens add no behaviour of their own; they hand a filled-in kind to the base class
 * constructor.
 */
#include "features/grn/grn_screens.h"

namespace {

// Built afresh for each form and passed on by value, so no state is shared between open screens.
DispatchFormKind _formKind()
{
    DispatchFormKind kind;
    kind.type = QStringLiteral("grn");
    // Names the parent document, a purchase order, whose id the form receives as orderId.
    kind.childOf = QStringLiteral("purchase_order");
    kind.titlePrefix = QStringLiteral("Receive against ");
    kind.movedText = QStringLiteral(" · already received ");
    kind.fieldLabel = QStringLiteral("Receiving now");
    kind.allDoneText = QStringLiteral("Everything on this order has already been received.");
    kind.notesHint = QStringLiteral("e.g. delivery note number, condition of goods");
    kind.saveText = QStringLiteral("Save GRN");
    kind.noQuantityText = QStringLiteral("Enter a received quantity for at least one item");
    return kind;
}

DocumentListKind _listKind()
{
    DocumentListKind kind;
    // The same key as in _formKind(); the two have to change together.
    kind.type = QStringLiteral("grn");
    kind.title = QStringLiteral("GRN — Goods Received");
    kind.emptyText = QStringLiteral(
        "No goods received yet. Open a Purchase Order and use \"Receive (GRN)\" once the supplier delivers.");
    kind.defaultPrefix = QStringLiteral("GRN");
    kind.sourceSuffix = QStringLiteral(" · against PO");
    // Goes with the "Billed" text and the conversion below, which all concern a purchase.
    kind.doneChildType = QStringLiteral("purchase");
    kind.doneText = QStringLiteral("Billed");
    kind.convertText = QStringLiteral("Convert to Purchase");
    kind.invoiceType = QStringLiteral("purchase");
    return kind;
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
