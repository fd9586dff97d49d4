/*
 * Gives the shared order form and document list their quotation wording, and decides from the
 * stored status and child document types whether a quotation is open, accepted or cancelled. The
 * form and list classes pass these kinds to their bases and add nothing else. Lists reach
 * quoStatusOf through a lambda whose result indexes kQuoChips, so that table must follow the order
 * of QuoStatus.
 */
#include "features/orders/quotation_screens.h"

namespace {

// Each status as its list shows it, in the order of QuoStatus.
const StatusChip kQuoChips[] = {
    {QStringLiteral("Open"), StatusTone::waiting},
    {QStringLiteral("Accepted"), StatusTone::done},
    {QStringLiteral("Cancelled"), StatusTone::cancelled},
};

OrderFormKind _formKind()
{
    return orderFormKind(QStringLiteral("quotation"), QStringLiteral("Quotation"), QStringLiteral("customer"),
                         QStringLiteral("Valid until"), QStringLiteral("Valid until: "), QStringLiteral("Accept → SO"),
                         Glyph::clipboardCheck, QStringLiteral("acceptButton"));
}

DocumentListKind _listKind()
{
    return orderListKind(
        QStringLiteral("quotation"), QStringLiteral("Quotations"),
        QStringLiteral("No quotations yet. Raise one for a customer, then accept it into a Sales Order once they "
                       "agree."),
        QStringLiteral("QUO"), QStringLiteral("New Quotation"),
        {QStringLiteral("accept"), QStringLiteral("Accept → Sales Order")}, QStringLiteral("quotation"),
        QStringLiteral("Cancel quotation"), [](const DocumentListRow &row) {
            // An open quotation gives index 0 and the waiting chip; one with a sales order gives 1
            // and the done chip.
            return kQuoChips[static_cast<int>(quoStatusOf(row.status, row.childTypes))];
        });
}

} // namespace

QuoStatus quoStatusOf(const QString &status, const std::set<QString> &childTypes)
{
    // Cancellation is tested first, so a cancelled quotation stays cancelled even when childTypes
    // holds "sales_order".
    if (status == QLatin1String("cancelled"))
        return QuoStatus::cancelled;
    // Other child types have no effect here.
    return childTypes.count(QStringLiteral("sales_order")) ? QuoStatus::accepted : QuoStatus::open;
}

QString quoStatusText(QuoStatus status)
{
    return kQuoChips[static_cast<int>(status)].text;
}

StatusTone quoStatusTone(QuoStatus status)
{
    return kQuoChips[static_cast<int>(status)].tone;
}

QuotationFormScreen::QuotationFormScreen(CompanyContext &context, std::optional<int64_t> quotationId, Actions actions,
                                         QWidget *parent)
    : OrderFormScreen(context, _formKind(), quotationId, std::nullopt, std::move(actions), parent)
{
}

QuotationListScreen::QuotationListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : DocumentListScreen(context, _listKind(), std::move(actions), parent)
{
}
