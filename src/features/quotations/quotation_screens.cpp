/*
 * Sets up the shared order form and document list for quotations and derives the state of a
 * quotation. The screens only pass descriptions to their base classes. One table holds the text
 * and tone of each state, and the list chip, quoStatusText and quoStatusTone all read it by the
 * enum's number.
 */
#include "features/quotations/quotation_screens.h"

namespace {

// Each status as its list shows it, in the order of QuoStatus.
const StatusChip kQuoChips[] = {
    {QStringLiteral("Open"), StatusTone::waiting},
    {QStringLiteral("Accepted"), StatusTone::done},
    {QStringLiteral("Cancelled"), StatusTone::cancelled},
};

// Runs while the base class is being constructed, so it must not depend on the screen.
OrderFormKind _formKind()
{
    return orderFormKind(QStringLiteral("quotation"), QStringLiteral("Quotation"), QStringLiteral("customer"),
                         QStringLiteral("Valid until"), QStringLiteral("Valid until: "), QStringLiteral("Accept → SO"),
                         Glyph::clipboardCheck, QStringLiteral("acceptButton"));
}

DocumentListKind _listKind()
{
    DocumentListKind kind;
    kind.type = QStringLiteral("quotation");
    kind.title = QStringLiteral("Quotations");
    kind.emptyText =
        QStringLiteral("No quotations yet. Raise one for a customer, then accept it into a Sales Order once they agree.");
    kind.defaultPrefix = QStringLiteral("QUO");
    kind.newText = QStringLiteral("New Quotation");
    kind.menu = {{QStringLiteral("edit"), QStringLiteral("Edit")},
                 {QStringLiteral("accept"), QStringLiteral("Accept → Sales Order")},
                 {QStringLiteral("cancel"), QStringLiteral("Cancel quotation")}};
    kind.cancelTitle = QStringLiteral("Cancel this quotation?");
    kind.cancelButton = QStringLiteral("Cancel quotation");
    kind.status = [](const DocumentListRow &row) {
        // The enum value is the table index, so a new or moved QuoStatus needs the same change in
        // kQuoChips; a value without an entry would read past its end.
        return kQuoChips[static_cast<int>(quoStatusOf(row.status, row.childTypes))];
    };
    return kind;
}

} // namespace

QuoStatus quoStatusOf(const QString &status, const std::set<QString> &childTypes)
{
    // Tested before the children, so a cancelled quotation stays cancelled even when a sales order
    // was made from it.
    if (status == QLatin1String("cancelled"))
        return QuoStatus::cancelled;
    // One "sales_order" child is enough to count as accepted; other child types leave it open.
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
