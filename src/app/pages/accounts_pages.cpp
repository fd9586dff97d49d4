/*
 * Turns the accounting routes into screens and wires each screen's actions to the routes it leads
 * to: the account list opens forms and ledgers, a ledger opens accounts, vouchers and a PDF
 * preview, and the journal list opens its entry form. Where a builder uses PageCloser, the close
 * action is taken before the screen exists, because the screen's constructor needs it, and bind
 * comes last, once there is a widget to hand over.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "core/platform/clock.h"
#include "data/database/accounting/ledger_queries.h"
#include "features/accounts/account_form_screen.h"
#include "features/accounts/account_list_screen.h"
#include "features/accounts/journal_entries_screen.h"
#include "features/accounts/journal_entry_form_screen.h"
#include "features/accounts/ledger_pdf_preview_screen.h"
#include "features/accounts/ledger_screen.h"
#include "features/accounts/transfer_form_screen.h"
#include "features/common/desktop_platform.h"
#include "services/company/company_manager.h"
#include "services/export/export_service.h"

#include <memory>

using pages::PageCloser;

QWidget *buildPage(const route::Accounts &, Navigator &nav)
{
    PageCloser closer;
    AccountListScreen::Actions actions;
    actions.openForm = [&nav](const AccountFormInputs &inputs) { nav.open(inputs); };
    actions.openLedger = [&nav](int64_t accountId) { nav.open(route::Ledger{accountId}); };
    actions.close = closer.action(nav);
    return closer.bind(new AccountListScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::AccountForm &r, Navigator &nav)
{
    PageCloser closer;
    auto *form = new AccountFormScreen(nav.scope(), r, closer.action(nav));
    // The callback is optional. The form is also the context object, so the connection ends with
    // the form.
    if (r.saved)
        QObject::connect(form, &AccountFormScreen::saved, form, r.saved);
    return closer.bind(form);
}

QWidget *buildPage(const route::Ledger &r, Navigator &nav)
{
    PageCloser closer;
    LedgerScreen::Actions actions;
    actions.openAccount = [&nav](const Account &account) { nav.open(route::AccountForm{.account = account}); };
    actions.openVoucher = [&nav](const Route &target) { nav.open(target); };
    actions.openPreview = [&nav](const AccountLedger &ledger, const QString &title,
                                 const std::optional<QString> &group, const DateRange &period) {
        // The ledger is copied into a shared const object, so the preview does not depend on the
        // ledger screen's own data staying alive or unchanged.
        nav.open(route::LedgerPdfPreview{std::make_shared<const AccountLedger>(ledger), title, group, period});
    };
    actions.close = closer.action(nav);
    auto *share = new DesktopShareSheet;
    // The business name is a callback that reads the settings when it is called, not when the page
    // is built. The share sheet is used here by reference, so it has to be created first;
    // pages::owning then receives it with the screen.
    actions.exports = ExportButton::Setup{
        .service = ExportService(nav.scope().companies().documentsFolder(), nav.scope().clock(), *share),
        .businessName = [&scope = nav.scope()] { return exportBusinessName(scope.settings()); }};
    return closer.bind(pages::owning(new LedgerScreen(nav.scope(), r.accountId, actions), share));
}

QWidget *buildPage(const route::LedgerPdfPreview &r, Navigator &nav)
{
    PageCloser closer;
    auto *printer = new DesktopDocumentPrinter;
    auto *share = new DesktopShareSheet;
    // A route that carries no ledger shows an empty one instead of dereferencing a null pointer.
    auto *screen = new LedgerPdfPreviewScreen(nav.scope(), r.ledger ? *r.ledger : AccountLedger{}, r.title, r.group,
                                              r.period, *printer, *share, closer.action(nav));
    if (!r.fileFallback.isEmpty())
        screen->setFileFallback(r.fileFallback);
    return closer.bind(pages::owning(screen, printer, share));
}

QWidget *buildPage(const route::Journals &, Navigator &nav)
{
    PageCloser closer;
    JournalEntriesScreen::Actions actions;
    actions.openForm = [&nav](std::optional<int64_t> entryId) { nav.open(route::JournalForm{entryId}); };
    actions.close = closer.action(nav);
    return closer.bind(new JournalEntriesScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::JournalForm &r, Navigator &nav)
{
    return pages::closingPage<JournalEntryFormScreen>(nav, nav.scope(), r.entryId);
}

QWidget *buildPage(const route::Transfer &, Navigator &nav)
{
    return pages::closingPage<TransferFormScreen>(nav, nav.scope());
}
