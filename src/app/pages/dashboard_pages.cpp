/*
 * Builds the business health, search and company picker pages. Health and search lead on by route,
 * but search first looks an item up in the database and opens its form only from the result. The
 * picker is wrapped in a page with a back button, and choosing a company there ends in a call to
 * the scope, not in another route.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "core/platform/clock.h"
#include "data/database/items/item_queries.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/company/company_select_screen.h"
#include "features/dashboard/business_health_screen.h"
#include "features/dashboard/global_search_screen.h"
#include "services/auth/current_user.h"

#include <QPushButton>
#include <QVBoxLayout>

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
    // The item's form opens only while the item still exists, and only from the search page still open.
    actions.openItem = [&nav, page = closer.page](int64_t itemId) {
        // The lambda captures the closer's shared page holder instead of a widget, because the
        // screen does not exist yet when the lambda is made. Null means there is no search page to
        // work from.
        QWidget *from = *page;
        if (!from)
            return;
        onResult(
            itemById(nav.scope().database(), itemId), from,
            [&nav, itemId](const std::optional<Item> &item) {
                // An item deleted since the search comes back empty, and then nothing opens and no
                // message is shown.
                if (item)
                    nav.open(route::ItemForm{.itemId = itemId});
            },
            [from](std::exception_ptr error) { showMessage(from, errorText(FailedAction::load, error)); });
    };
    actions.close = closer.action(nav);
    return closer.bind(new GlobalSearchScreen(nav.scope(), r.query, actions));
}

QWidget *buildPage(const route::Companies &r, Navigator &nav)
{
    CompanyScope &scope = nav.scope();
    PageCloser closer;
    const std::function<void()> close = closer.action(nav);
    auto *picker = new CompanySelectScreen(scope.companies(), scope.launcher(), r.companies,
                                           [close, &scope](const CompanyInfo &company) {
                                               // The picker page leaves the stack before the switch
                                               // is asked for, so it does not stay open whatever
                                               // the switch does.
                                               close();
                                               scope.switchCompany(company);
                                           });
    // The picker has its own title row; the page only adds the way back above it.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *back = new QPushButton(page);
    back->setObjectName(QStringLiteral("pageBackButton"));
    // Elides first and escapes afterwards, so the width is measured on the text as the user sees
    // it and no doubled ampersand is cut in half. Without the escaping, a button would take the
    // ampersand in "A & B" as a shortcut marker. The tooltip keeps the full name.
    const auto showBackText = [back, &scope] {
        const QString full = QStringLiteral("Back to ") + scope.company().name;
        back->setToolTip(full);
        back->setText(escapeAmpersands(back->fontMetrics().elidedText(full, Qt::ElideRight, 360)));
    };
    showBackText();
    // Run once above for the first text, and registered here so that the label follows a later
    // rename.
    scope.onCompanyRenamed(back, showBackText);
    // The picker can rename companies other than the open one, so only a matching id may change
    // the name held by the scope.
    QObject::connect(picker, &CompanySelectScreen::renamed, page, [&scope](const QString &id, const QString &name) {
        if (id == scope.company().id)
            scope.setCompanyName(name);
    });
    back->setProperty("flat", true);
    setGlyphIcon(back, Glyph::back, 18);
    layout->addWidget(back, 0, Qt::AlignLeft);
    picker->setParent(page);
    layout->addWidget(picker, 1);
    QObject::connect(back, &QPushButton::clicked, page, close);
    return closer.bind(page);
}
