/*
 * Builds the item list, the item form and the pages reached from them: groups, units, stock ledger
 * and barcode labels. The list passes an optional item id to the form, and the form passes a name
 * and code to the label page, which therefore needs no company scope.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/common/desktop_platform.h"
#include "features/items/barcode_label_screen.h"
#include "features/items/item_form_screen.h"
#include "features/items/item_groups_screen.h"
#include "features/items/item_list_screen.h"
#include "features/items/unit_list_screen.h"

using pages::PageCloser;

QWidget *buildPage(const route::Items &, Navigator &nav)
{
    PageCloser closer;
    ItemListScreen::Actions actions;
    actions.openForm = [&nav](std::optional<int64_t> itemId) { nav.open(route::ItemForm{.itemId = itemId}); };
    actions.openGroups = [&nav] { nav.open(route::ItemGroups{}); };
    actions.openUnits = [&nav] { nav.open(route::Units{}); };
    actions.openLedger = [&nav](int64_t itemId) { nav.open(route::ItemStockLedger{itemId}); };
    actions.close = closer.action(nav);
    return closer.bind(new ItemListScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::ItemForm &r, Navigator &nav)
{
    PageCloser closer;
    ItemFormScreen::Actions actions;
    actions.close = closer.action(nav);
    actions.openBarcodeLabel = [&nav](const QString &name, const QString &code) {
        nav.open(route::BarcodeLabel{name, code});
    };
    CompanyScope &scope = nav.scope();
    auto *form = new ItemFormScreen(scope, r.itemId, r.suggestedName, actions);
    // Tells the opener about a save. The form is the context object, so the connection ends with
    // it.
    if (r.saved)
        QObject::connect(form, &ItemFormScreen::savedItem, form, r.saved);
    // Runs whenever the form is destroyed, saved or not. There is no context object to cut this
    // connection early, so whatever the callback captures must still be alive at that point.
    if (r.left)
        QObject::connect(form, &QObject::destroyed, r.left);
    return closer.bind(form);
}

QWidget *buildPage(const route::ItemGroups &, Navigator &nav)
{
    CompanyScope &scope = nav.scope();
    return pages::closingPage<ItemGroupsScreen>(nav, scope);
}

QWidget *buildPage(const route::Units &, Navigator &nav)
{
    return pages::closingPage<UnitListScreen>(nav, nav.scope());
}

QWidget *buildPage(const route::BarcodeLabel &r, Navigator &nav)
{
    PageCloser closer;
    auto *printer = new DesktopDocumentPrinter;
    auto *share = new DesktopShareSheet;
    return closer.bind(
        pages::owning(new BarcodeLabelScreen(r.name, r.code, *printer, *share, closer.action(nav)), printer, share));
}
