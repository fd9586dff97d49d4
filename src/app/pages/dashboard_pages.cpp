#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "core/platform/clock.h"
#include "data/database/item_queries.h"
#include "features/dashboard/business_health_screen.h"
#include "features/dashboard/global_search_screen.h"
#include "services/auth/current_user.h"

using pages::PageCloser;

QWidget *buildPage(const route::BusinessHealth &, Navigator &nav)
{
    // The figures are reports: whoever reaches the page without the right is told so instead.
    if (!nav.scope().currentUser().can(auth::Permission::viewReports))
        return pages::refusalPage(nav, QStringLiteral("Business Health"),
                                  QStringLiteral("Only roles that can view reports can see the business health"));
    PageCloser closer;
    BusinessHealthScreen::Actions actions;
    actions.openReminders = [&nav] { nav.open(route::Reminders{}); };
    actions.openPayables = [&nav] { nav.open(route::Payables{}); };
    actions.close = closer.action(nav);
    return closer.bind(new BusinessHealthScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::Search &r, Navigator &nav)
{
    PageCloser closer;
    GlobalSearchScreen::Actions actions;
    actions.openParty = [&nav](const Party &party) { nav.open(route::PartyDetail{.party = party}); };
    // The item's form opens only while the item still exists.
    actions.openItem = [&nav](int64_t itemId) {
        itemById(nav.scope().database(), itemId).then(&nav, [&nav, itemId](const std::optional<Item> &item) {
            if (item)
                nav.open(route::ItemForm{.itemId = itemId});
        });
    };
    actions.close = closer.action(nav);
    return closer.bind(new GlobalSearchScreen(nav.scope(), r.query, actions));
}
