#include "features/quotations/quotation_screens.h"

namespace {

OrderFormKind _formKind()
{
    OrderFormKind kind;
    kind.type = QStringLiteral("quotation");
    kind.newTitle = QStringLiteral("New Quotation");
    kind.editTitle = QStringLiteral("Edit Quotation");
    kind.partyPlaceholder = QStringLiteral("Select customer *");
    kind.partyType = QStringLiteral("customer");
    kind.noPartyMessage = QStringLiteral("Select a customer");
    kind.secondDateEmpty = QStringLiteral("Valid until (optional)");
    kind.secondDatePrefix = QStringLiteral("Valid until: ");
    kind.actionText = QStringLiteral("Accept → SO");
    kind.actionGlyph = Glyph::clipboardCheck;
    kind.actionName = QStringLiteral("acceptButton");
    kind.saveText = QStringLiteral("Save Quotation");
    return kind;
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
        const QuoStatus status = quoStatusOf(row.status, row.childTypes);
        return StatusChip{quoStatusText(status), quoStatusTone(status)};
    };
    return kind;
}

} // namespace

QuoStatus quoStatusOf(const QString &status, const std::set<QString> &childTypes)
{
    if (status == QLatin1String("cancelled"))
        return QuoStatus::cancelled;
    return childTypes.count(QStringLiteral("sales_order")) ? QuoStatus::accepted : QuoStatus::open;
}

QString quoStatusText(QuoStatus status)
{
    switch (status) {
    case QuoStatus::open:
        return QStringLiteral("Open");
    case QuoStatus::accepted:
        return QStringLiteral("Accepted");
    case QuoStatus::cancelled:
        break;
    }
    return QStringLiteral("Cancelled");
}

StatusTone quoStatusTone(QuoStatus status)
{
    switch (status) {
    case QuoStatus::open:
        return StatusTone::waiting;
    case QuoStatus::accepted:
        return StatusTone::done;
    case QuoStatus::cancelled:
        break;
    }
    return StatusTone::cancelled;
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
