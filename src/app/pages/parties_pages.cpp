/*
 * Builds the party pages: list, form, detail, ledger and the two dues pages. Screens reach other
 * pages through lambdas that hold the navigator by reference, so it must outlive them. A close
 * action is needed before its screen exists, so it goes through a PageCloser that is bound to the
 * finished screen on return; until then the action does nothing. The detail page works
 * differently: it returns a holder widget and puts the real screen inside once the party is known.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "data/database/parties/party_queries.h"
#include "features/accounts/ledger_screen.h"
#include "features/common/desktop_platform.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"
#include "features/parties/party_detail_screen.h"
#include "features/parties/party_dues_screen.h"
#include "features/parties/party_form_screen.h"
#include "features/parties/party_ledger_screen.h"
#include "features/parties/party_list_screen.h"
#include "services/company/company_manager.h"
#include "services/export/export_service.h"

#include <QStackedLayout>

#include <memory>

using pages::PageCloser;

namespace {

// Parties' dues: what they owe (reminders) or are owed (payables); a row opens the party.
template <class Screen> QWidget *duesPage(Navigator &nav)
{
    PageCloser closer;
    PartyDuesScreen::Actions actions;
    actions.openParty = [&nav](const Party &party) { nav.open(route::PartyDetail{.party = party}); };
    actions.close = closer.action(nav);
    // The screen takes both helpers by reference, so they live on the heap and `owning` makes them
    // its children; locals would be gone as soon as this function returned.
    auto *launcher = new DesktopUrlLauncher;
    auto *share = new DesktopShareSheet;
    return closer.bind(pages::owning(new Screen(nav.scope(), *launcher, *share, actions), launcher, share));
}

} // namespace

QWidget *buildPage(const route::Parties &, Navigator &nav)
{
    PageCloser closer;
    PartyListScreen::Actions actions;
    actions.openParty = [&nav](const Party &party) { nav.open(route::PartyDetail{.party = party}); };
    actions.addParty = [&nav] { nav.open(route::PartyForm{}); };
    actions.close = closer.action(nav);
    return closer.bind(new PartyListScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::PartyForm &r, Navigator &nav)
{
    return pages::closingPage<PartyFormScreen>(nav, nav.scope(), r);
}

QWidget *buildPage(const route::PartyDetail &r, Navigator &nav)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("partyDetailPage"));
    auto *stack = new QStackedLayout(holder);
    // The lookup below can finish after the page has been closed and deleted. The guard then reads
    // null; `stack` is a plain pointer owned by the holder, so it may be used only while `page` is
    // set.
    const QPointer<QWidget> page(holder);
    const auto build = [&nav, page, stack](const Party &party) {
        if (!page)
            return;
        PartyDetailScreen::Actions actions;
        actions.openLedger = [&nav](int64_t id, const QString &name) { nav.open(route::PartyLedger{id, name}); };
        actions.editParty = [&nav](const Party &p) { nav.open(route::PartyForm{.partyId = p.id}); };
        actions.openRoute = [&nav](const Route &route) { nav.open(route); };
        // Closes the holder, which is the widget the navigator was given, and not the detail
        // screen nested inside it.
        actions.close = [&nav, page] {
            if (page)
                nav.close(page);
        };
        auto *launcher = new DesktopUrlLauncher;
        auto *share = new DesktopShareSheet;
        auto *screen = new PartyDetailScreen(nav.scope(), party, *launcher, *share, actions, page);
        pages::owning(screen, launcher, share);
        // Adding a widget to a stack that already shows the loading page does not bring it to the
        // front, so the screen is also made current.
        stack->addWidget(screen);
        stack->setCurrentWidget(screen);
        screen->setFocus();
    };
    // A route that carries the party, as those opened from the list do, is built at once with no
    // database read and no loading page.
    if (r.party) {
        build(*r.party);
        return holder;
    }
    stack->addWidget(makeLoadingPage(holder));
    onResult(
        partyById(nav.scope().database(), r.partyId), holder,
        [build, &nav, page](const std::optional<Party> &party) {
            // An id that matches no party closes the page instead of leaving it loading; the guard
            // covers a page that went away during the lookup.
            if (party)
                build(*party);
            else if (page)
                nav.close(page);
        },
        [](std::exception_ptr) {
            // The page stays on its loading state; the party's own screen says what failed when it is opened.
        });
    return holder;
}

QWidget *buildPage(const route::PartyLedger &r, Navigator &nav)
{
    PageCloser closer;
    PartyLedgerScreen::Actions actions;
    actions.openPartyForm = [&nav](int64_t id) { nav.open(route::PartyForm{.partyId = id}); };
    actions.openVoucher = [&nav](const Route &target) { nav.open(target); };
    // The id is copied into the lambda because `r` is only a reference to the caller's route and
    // may be gone when the preview is opened. The ledger is copied into shared storage for the
    // same reason.
    actions.openPreview = [&nav, partyId = r.partyId](const AccountLedger &ledger, const QString &title,
                                                     const DateRange &period) {
        nav.open(route::LedgerPdfPreview{.ledger = std::make_shared<const AccountLedger>(ledger),
                                         .title = title,
                                         .period = period,
                                         .fileFallback = partyFileFallback(partyId)});
    };
    actions.close = closer.action(nav);
    auto *share = new DesktopShareSheet;
    // The business name is a function, not a string, so it is read from the settings each time it
    // is asked for.
    actions.exports = ExportButton::Setup{
        .service = ExportService(nav.scope().companies().documentsFolder(), nav.scope().clock(), *share),
        .businessName = [&scope = nav.scope()] { return exportBusinessName(scope.settings()); }};
    return closer.bind(pages::owning(new PartyLedgerScreen(nav.scope(), r.partyId, r.partyName, actions), share));
}

QWidget *buildPage(const route::Payables &, Navigator &nav) { return duesPage<PayablesScreen>(nav); }

QWidget *buildPage(const route::Reminders &, Navigator &nav) { return duesPage<RemindersScreen>(nav); }
