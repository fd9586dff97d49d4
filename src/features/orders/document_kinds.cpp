/*
 * Fills in the settings that let shared form and list screens serve several document types. Each
 * builder takes the few words that differ and composes titles, captions and messages from them,
 * leaving fields it does not set at their defaults. orderStage stands apart: it reduces an order's
 * status and its child documents to one number.
 */
#include "features/orders/document_kinds.h"

DispatchFormKind dispatchFormKind(const QString &type, const QString &childOf, const MovementWords &words,
                                  const QString &notesHint, const QString &saveText)
{
    DispatchFormKind kind;
    kind.type = type;
    kind.childOf = childOf;
    // With the words "Deliver", "delivered" and "Delivering" this gives "Deliver against ", " ·
    // already delivered " and "Delivering now". The spaces at the ends matter, since the form
    // appends the order number or a quantity directly.
    kind.titlePrefix = words.verb + QStringLiteral(" against ");
    kind.movedText = QStringLiteral(" · already ") + words.past + QLatin1Char(' ');
    kind.fieldLabel = words.doing + QStringLiteral(" now");
    kind.allDoneText = QStringLiteral("Everything on this order has already been ") + words.past + QLatin1Char('.');
    kind.notesHint = notesHint;
    kind.saveText = saveText;
    kind.noQuantityText = QStringLiteral("Enter a ") + words.past + QStringLiteral(" quantity for at least one item");
    return kind;
}

DocumentListKind movementListKind(const QString &type, const QString &title, const QString &emptyText,
                                  const QString &prefix, const QString &orderShort, const QString &invoiceType,
                                  const QString &doneText)
{
    DocumentListKind kind;
    kind.type = type;
    kind.title = title;
    kind.emptyText = emptyText;
    kind.defaultPrefix = prefix;
    kind.sourceSuffix = QStringLiteral(" · against ") + orderShort;
    kind.doneChildType = invoiceType;
    kind.doneText = doneText;
    // Only the caption's copy is capitalised: "sale" becomes "Convert to Sale" while the stored
    // type stays lower case. invoiceType must not be empty, as its first character is accessed.
    QString invoiceName = invoiceType;
    invoiceName[0] = invoiceName[0].toUpper();
    kind.convertText = QStringLiteral("Convert to ") + invoiceName;
    kind.invoiceType = invoiceType;
    return kind;
}

DocumentListKind orderListKind(const QString &type, const QString &title, const QString &emptyText,
                               const QString &prefix, const QString &newText, const std::pair<QString, QString> &onward,
                               const QString &name, const QString &cancelText,
                               std::function<StatusChip(const DocumentListRow &)> status)
{
    DocumentListKind kind;
    kind.type = type;
    kind.title = title;
    kind.emptyText = emptyText;
    kind.defaultPrefix = prefix;
    kind.newText = newText;
    // Each entry pairs an action key with its caption; the caller's onward step sits between edit
    // and cancel.
    kind.menu = {{QStringLiteral("edit"), QStringLiteral("Edit")}, onward, {QStringLiteral("cancel"), cancelText}};
    kind.cancelTitle = QStringLiteral("Cancel this ") + name + QLatin1Char('?');
    kind.cancelButton = cancelText;
    kind.status = std::move(status);
    return kind;
}

int orderStage(const QString &status, const std::set<QString> &childTypes, const QString &movement,
               const QString &invoice)
{
    // The checks run from strongest to weakest: cancelled gives 3 whatever the children are, and
    // an order with both a movement and an invoice gives 2, not 1. With neither the result is 0.
    if (status == QLatin1String("cancelled"))
        return 3;
    if (childTypes.count(invoice))
        return 2;
    return childTypes.count(movement) ? 1 : 0;
}

OrderFormKind orderFormKind(const QString &type, const QString &name, const QString &partyType,
                            const QString &secondDate, const QString &secondDatePrefix, const QString &actionText,
                            Glyph actionGlyph, const QString &actionName)
{
    OrderFormKind kind;
    kind.type = type;
    kind.newTitle = QStringLiteral("New ") + name;
    kind.editTitle = QStringLiteral("Edit ") + name;
    kind.partyPlaceholder = QStringLiteral("Select ") + partyType + QStringLiteral(" *");
    kind.partyType = partyType;
    kind.noPartyMessage = QStringLiteral("Select a ") + partyType;
    kind.secondDateEmpty = secondDate + QStringLiteral(" (optional)");
    kind.secondDatePrefix = secondDatePrefix;
    // partyType is both visible wording and a key: only the exact text "supplier" turns this on,
    // so rewording it would also change the rate setting.
    kind.purchaseRate = partyType == QLatin1String("supplier");
    kind.actionText = actionText;
    kind.actionGlyph = actionGlyph;
    kind.actionName = actionName;
    kind.saveText = QStringLiteral("Save ") + name;
    return kind;
}
