#pragma once

#include "features/orders/dispatch_form_screen.h"
#include "features/orders/document_list_screen.h"
#include "features/orders/order_form_screen.h"

// The order documents' kinds built from the words each is told in, so that every kind says its sentences
// the same way.

// How goods move against an order: "Deliver" / "delivered" / "Delivering".
struct MovementWords
{
    QString verb;
    QString past;
    QString doing;
};

// The form that moves goods against an order of type `childOf` ("Deliver against SO/1", "Delivering now",
// "Enter a delivered quantity for at least one item").
DispatchFormKind dispatchFormKind(const QString &type, const QString &childOf, const MovementWords &words,
                                  const QString &notesHint, const QString &saveText);

// The list of such documents: each is turned into an invoice of `invoiceType` ("Convert to Sale"), after which it
// shows `doneText`. `orderShort` names the order in a row ("SO").
DocumentListKind movementListKind(const QString &type, const QString &title, const QString &emptyText,
                                  const QString &prefix, const QString &orderShort, const QString &invoiceType,
                                  const QString &doneText);

// An order's list: "New …", the row menu Edit, the way on (`onward`: key and label) and `cancelText`, which also
// names the confirmation's button under "Cancel this <name>?"; each row's chip from `status`.
DocumentListKind orderListKind(const QString &type, const QString &title, const QString &emptyText,
                               const QString &prefix, const QString &newText, const std::pair<QString, QString> &onward,
                               const QString &name, const QString &cancelText,
                               std::function<StatusChip(const DocumentListRow &)> status);

// How far an order has gone along its chain, by the types of the active documents made from it: 0 while none of
// them is `movement` or `invoice`, 1 once one is `movement` (a delivery, a receipt), 2 while one is `invoice`, 3 when
// the order itself is cancelled. The sales and purchase orders' statuses follow it in this order.
int orderStage(const QString &status, const std::set<QString> &childTypes, const QString &movement,
               const QString &invoice);

// An order's form: "New <name>", "Edit <name>", "Select <party> *", "Save <name>"; a supplier's order is priced
// at purchase rates. `secondDate` names the optional second date ("Expected delivery"), `secondDatePrefix` how
// it is shown once chosen; the action is the form's way on (its text, glyph and object name).
OrderFormKind orderFormKind(const QString &type, const QString &name, const QString &partyType,
                            const QString &secondDate, const QString &secondDatePrefix, const QString &actionText,
                            Glyph actionGlyph, const QString &actionName);
