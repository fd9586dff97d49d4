/*
 * Builds the settings pages and the backup page, each behind the manageSettings permission. A
 * builder checks the permission first and returns a refusal page when it is lacking, so the real
 * screen is never constructed for that user. Otherwise it wires the screen's actions to the
 * navigator, mostly through actionsPage, which supplies the close action.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/backup/backup_screen.h"
#include "features/common/desktop_platform.h"
#include "features/settings/gst_rate_slabs_screen.h"
#include "features/settings/invoice_series_screen.h"
#include "features/settings/settings_screen.h"
#include "features/settings/split_financial_year_screen.h"
#include "features/settings/thermal_printer_screen.h"
#include "services/auth/current_user.h"

using pages::PageCloser;

namespace {

// The business profile and the pages it leads to write company settings; without the right the page says so.
QWidget *ownerOnly(Navigator &nav, const QString &title)
{
    // Null means the user may go on. Callers must return a non-null result at once, as it is the
    // finished refusal page.
    if (nav.scope().currentUser().can(auth::Permission::manageSettings))
        return nullptr;
    return pages::refusalPage(nav, title, QStringLiteral("Only the owner can change the business settings"));
}

} // namespace

QWidget *buildPage(const route::ReceiptPrinter &, Navigator &nav)
{
    CompanyScope &scope = nav.scope();
    // The screen writes company settings; whoever reaches it without the right is told so instead.
    if (!scope.currentUser().can(auth::Permission::manageSettings))
        return pages::refusalPage(nav, QStringLiteral("Receipt Printer"),
                                  QStringLiteral("Only the owner can set up the receipt printer"));
    auto *screen = new ThermalPrinterScreen(scope);
    // This screen asks to go back through a signal, and it already exists here, so a guarded
    // pointer to it replaces the PageCloser. Naming the navigator as context drops the connection
    // if the navigator is destroyed first.
    QObject::connect(screen, &ThermalPrinterScreen::backRequested, &nav, [&nav, guard = QPointer<QWidget>(screen)] {
        if (guard)
            nav.close(guard);
    });
    return screen;
}

QWidget *buildPage(const route::BusinessProfile &, Navigator &nav)
{
    if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Business Profile")))
        return refusal;
    SettingsScreen::Actions actions;
    actions.openRateSlabs = [&nav] { nav.open(route::GstRateSlabs{}); };
    actions.openSeries = [&nav] { nav.open(route::InvoiceSeries{}); };
    actions.openSplit = [&nav] { nav.open(route::SplitFinancialYear{}); };
    // `close` is left unset above because actionsPage assigns it, overwriting any value given
    // here.
    return pages::actionsPage<SettingsScreen>(nav, std::move(actions), nav.scope());
}

QWidget *buildPage(const route::GstRateSlabs &, Navigator &nav)
{
    if (QWidget *refusal = ownerOnly(nav, QStringLiteral("GST Rates")))
        return refusal;
    // The empty braces are a default Actions object: close, filled in by actionsPage, is the one
    // action this page supplies.
    return pages::actionsPage<GstRateSlabsScreen>(nav, {}, nav.scope());
}

QWidget *buildPage(const route::InvoiceSeries &, Navigator &nav)
{
    if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Numbering Series")))
        return refusal;
    return pages::actionsPage<InvoiceSeriesScreen>(nav, {}, nav.scope());
}

QWidget *buildPage(const route::SplitFinancialYear &, Navigator &nav)
{
    if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Split Financial Year")))
        return refusal;
    return pages::actionsPage<SplitFinancialYearScreen>(nav, {}, nav.scope());
}

QWidget *buildPage(const route::Backup &, Navigator &nav)
{
    if (QWidget *refusal = ownerOnly(nav, QStringLiteral("Backup & Restore")))
        return refusal;
    PageCloser closer;
    BackupScreen::Actions actions;
    actions.close = closer.action(nav);
    // Outlives every screen: a restore that ends after its screen has gone still closes the program.
    static DesktopAppLifecycle lifecycle;
    auto *launcher = new DesktopUrlLauncher;
    auto *share = new DesktopShareSheet;
    // `lifecycle` is left out of the `owning` list on purpose: as a child it would be deleted with
    // the screen, which must not happen to a static object.
    return closer.bind(
        pages::owning(new BackupScreen(nav.scope(), *share, *launcher, lifecycle, actions), launcher, share));
}
