/*
 * Builds the lists and forms of quotations, orders, delivery challans and goods received notes,
 * and chains them: a quotation leads to a sales order, a sales order to a delivery challan, and a
 * purchase order to a goods received note. The next step is reachable from a list's menu and from
 * the order form's onward action, and both pass the source document's id in the route. The lists
 * share listActions, which takes the caller's closer, so the same closer must later bind the list.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/orders/delivery_challan_screens.h"
#include "features/orders/grn_screens.h"
#include "features/orders/purchase_order_screens.h"
#include "features/orders/quotation_screens.h"
#include "features/orders/sales_order_screens.h"
#include "services/vouchers/voucher_form_model.h"

#include <QHash>

using pages::PageCloser;

namespace {

// A list's actions: the form of its type for a new document and for "edit", each other menu entry's page by
// key, and the conversion of a document into an invoice.
DocumentListScreen::Actions listActions(Navigator &nav, const PageCloser &closer,
                                        std::function<Route(std::optional<int64_t> voucherId)> form,
                                        QHash<QString, std::function<Route(int64_t)>> onward)
{
    DocumentListScreen::Actions actions;
    actions.close = closer.action(nav);
    // Without a form there is no newDocument action at all, and "edit" is not handled below unless
    // onward has that key.
    if (form)
        actions.newDocument = [&nav, form] { nav.open(form(std::nullopt)); };
    // "edit" goes to the form first, and other keys are looked up in onward. For example,
    // "deliver" with id 12 on the sales order list opens DeliveryChallanForm{12}. A key found in
    // neither place does nothing.
    actions.menuAction = [&nav, form, onward = std::move(onward)](const QString &key, int64_t id) {
        if (key == QLatin1String("edit") && form)
            nav.open(form(id));
        else if (onward.contains(key))
            nav.open(onward.value(key)(id));
    };
    actions.convert = [&nav](const QString &type, const VoucherPrefill &prefill) {
        // The prefill is copied into the route, so the voucher form does not rely on the list's
        // object after this call returns.
        nav.open(route::VoucherForm{.type = type, .prefill = std::make_shared<const VoucherPrefill>(prefill)});
    };
    return actions;
}

} // namespace

QWidget *buildPage(const route::Quotations &, Navigator &nav)
{
    PageCloser closer;
    // The id means different things in the two lambdas. Edit passes it as the quotation's own id,
    // while "accept" names quotationId explicitly, so accepting quotation 7 opens a sales order
    // form with quotationId 7 and no voucherId of its own.
    return closer.bind(new QuotationListScreen(
        nav.scope(), listActions(nav, closer, [](std::optional<int64_t> id) { return route::QuotationForm{id}; },
                                 {{QStringLiteral("accept"),
                                   [](int64_t id) { return route::SalesOrderForm{.quotationId = id}; }}})));
}

QWidget *buildPage(const route::SalesOrders &, Navigator &nav)
{
    PageCloser closer;
    return closer.bind(new SalesOrderListScreen(
        nav.scope(), listActions(nav, closer, [](std::optional<int64_t> id) { return route::SalesOrderForm{id}; },
                                 {{QStringLiteral("deliver"), [](int64_t id) { return route::DeliveryChallanForm{id}; }}})));
}

QWidget *buildPage(const route::PurchaseOrders &, Navigator &nav)
{
    PageCloser closer;
    return closer.bind(new PurchaseOrderListScreen(
        nav.scope(), listActions(nav, closer, [](std::optional<int64_t> id) { return route::PurchaseOrderForm{id}; },
                                 {{QStringLiteral("receive"), [](int64_t id) { return route::GrnForm{id}; }}})));
}

QWidget *buildPage(const route::DeliveryChallans &, Navigator &nav)
{
    PageCloser closer;
    // No form and no onward entries, so only closing and converting have an effect in this list.
    return closer.bind(new DeliveryChallanListScreen(nav.scope(), listActions(nav, closer, {}, {})));
}

QWidget *buildPage(const route::GoodsReceivedNotes &, Navigator &nav)
{
    PageCloser closer;
    return closer.bind(new GrnListScreen(nav.scope(), listActions(nav, closer, {}, {})));
}

// The three order forms; saving one offers the next step (a sales order, a delivery challan, a goods received
// note) against it.
QWidget *buildPage(const route::QuotationForm &r, Navigator &nav)
{
    PageCloser closer;
    OrderFormScreen::Actions actions;
    actions.close = closer.action(nav);
    // Hands on the id of the voucher the form reports, so the sales order starts from that
    // quotation.
    actions.onward = [&nav](const Voucher &v) { nav.open(route::SalesOrderForm{.quotationId = v.id}); };
    return closer.bind(new QuotationFormScreen(nav.scope(), r.voucherId, actions));
}

QWidget *buildPage(const route::SalesOrderForm &r, Navigator &nav)
{
    PageCloser closer;
    OrderFormScreen::Actions actions;
    actions.close = closer.action(nav);
    actions.onward = [&nav](const Voucher &v) { nav.open(route::DeliveryChallanForm{v.id}); };
    // Receives both ids: voucherId for an existing order, quotationId for the quotation it is made
    // from.
    return closer.bind(new SalesOrderFormScreen(nav.scope(), r.voucherId, r.quotationId, actions));
}

QWidget *buildPage(const route::PurchaseOrderForm &r, Navigator &nav)
{
    PageCloser closer;
    OrderFormScreen::Actions actions;
    actions.close = closer.action(nav);
    // The purchase order's id becomes the orderId of the goods received form.
    actions.onward = [&nav](const Voucher &v) { nav.open(route::GrnForm{v.id}); };
    return closer.bind(new PurchaseOrderFormScreen(nav.scope(), r.voucherId, actions));
}

QWidget *buildPage(const route::DeliveryChallanForm &r, Navigator &nav)
{
    return pages::closingPage<DeliveryChallanFormScreen>(nav, nav.scope(), r.orderId);
}

QWidget *buildPage(const route::GrnForm &r, Navigator &nav)
{
    return pages::closingPage<GrnFormScreen>(nav, nav.scope(), r.orderId);
}
