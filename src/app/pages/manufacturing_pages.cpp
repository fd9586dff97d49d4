/*
 * Builds the manufacturing pages: the home screen, the recipe and production forms, the production
 * detail and the job-work challans. The home screen's actions are grouped by tab, and each one
 * opens a route carrying the id or direction it was given. A challan's detail page also waits for
 * the return form it opens, so that it can refresh afterwards.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/manufacturing/bom_form_screen.h"
#include "features/manufacturing/jobwork_challan_screens.h"
#include "features/manufacturing/manufacturing_home_screen.h"
#include "features/manufacturing/production_detail_screen.h"
#include "features/manufacturing/production_form_screen.h"

using pages::PageCloser;

// The home with its recipe, production and job-work tabs.
QWidget *buildPage(const route::Manufacturing &, Navigator &nav)
{
    PageCloser closer;
    ManufacturingHomeScreen::Actions actions;
    actions.close = closer.action(nav);
    actions.recipes.openRecipe = [&nav](std::optional<int64_t> bomId) { nav.open(route::BomForm{bomId}); };
    actions.production.newRun = [&nav] { nav.open(route::ProductionForm{}); };
    actions.production.openRun = [&nav](int64_t voucherId) { nav.open(route::ProductionDetail{voucherId}); };
    actions.jobWork.newChallan = [&nav](const QString &direction) { nav.open(route::JobWorkChallanForm{direction}); };
    actions.jobWork.openChallan = [&nav](int64_t challanId) { nav.open(route::JobWorkChallan{challanId}); };
    return closer.bind(new ManufacturingHomeScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::JobWorkChallan &r, Navigator &nav)
{
    PageCloser closer;
    JobWorkChallanDetailScreen::Actions actions;
    actions.close = closer.action(nav);
    actions.recordReturn = [&nav](int64_t challanId, std::function<void()> done) {
        // Open gives back the new page, whose destruction is the signal that the return form is
        // finished. A null result is skipped, since there would be no sender to connect to, and
        // done is then not called.
        QWidget *page = nav.open(route::JobWorkReturn{challanId});
        // Left, saved or not: the challan is read again.
        if (page)
            QObject::connect(page, &QObject::destroyed, [done = std::move(done)] { done(); });
    };
    return closer.bind(new JobWorkChallanDetailScreen(nav.scope(), r.challanId, actions));
}

QWidget *buildPage(const route::JobWorkChallanForm &r, Navigator &nav)
{
    return pages::actionsPage<JobWorkChallanFormScreen>(nav, {}, nav.scope(), r.direction);
}

QWidget *buildPage(const route::JobWorkReturn &r, Navigator &nav)
{
    return pages::closingPage<JobWorkReturnFormScreen>(nav, nav.scope(), r.challanId);
}

QWidget *buildPage(const route::ProductionForm &, Navigator &nav)
{
    ProductionFormScreen::Actions actions;
    // This form gets the navigator itself as its page stack, in place of one callback for each
    // page it may open.
    actions.pages = &nav;
    return pages::actionsPage<ProductionFormScreen>(nav, std::move(actions), nav.scope());
}

QWidget *buildPage(const route::ProductionDetail &r, Navigator &nav)
{
    return pages::actionsPage<ProductionDetailScreen>(nav, {}, nav.scope(), r.voucherId);
}

QWidget *buildPage(const route::BomForm &r, Navigator &nav)
{
    BomFormScreen::Actions actions;
    // Passed as a page stack, as for the production form; the navigator must outlive the screen
    // that holds this pointer.
    actions.pages = &nav;
    return pages::actionsPage<BomFormScreen>(nav, std::move(actions), nav.scope(), r.bomId);
}
