/*
 * Builds the reports screen and the pages around it: item stock ledger, ledger picker, bulk
 * printing and the two PDF previews. Each builder makes its close action from a PageCloser,
 * constructs the screen with it and binds the closer last. Printers and share sheets are created
 * first, passed by reference and then handed to the screen as children, so they are deleted with
 * it.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "app/report_tabs.h"
#include "core/platform/clock.h"
#include "core/platform/documents_folder.h"
#include "data/database/reports/masters_queries.h"
#include "features/common/desktop_platform.h"
#include "features/common/period_bar.h"
#include "features/reports/bulk_ledger_pdf_preview_screen.h"
#include "features/reports/bulk_print_tab.h"
#include "features/reports/item_stock_ledger_screen.h"
#include "features/reports/ledger_picker_screen.h"
#include "features/reports/masters_export.h"
#include "features/reports/reports_screen.h"
#include "features/reports/statement_pdf_preview_screen.h"
#include "services/company/company_manager.h"
#include "services/export/export_service.h"

#include <QApplication>
#include <QDir>

using pages::PageCloser;

QWidget *buildPage(const route::ItemStockLedger &r, Navigator &nav)
{
    PageCloser closer;
    ItemStockLedgerScreen::Actions actions;
    // Both actions receive a voucher id and differ only in the page they open: an invoice preview
    // or a production detail.
    actions.openVoucher = [&nav](int64_t voucherId) { nav.open(route::InvoicePreview{voucherId}); };
    actions.openRun = [&nav](int64_t voucherId) { nav.open(route::ProductionDetail{voucherId}); };
    actions.close = closer.action(nav);
    return closer.bind(new ItemStockLedgerScreen(nav.scope(), r.itemId, actions));
}

// The reports screen; each tab's content comes from makeReportTab.
QWidget *buildPage(const route::Reports &, Navigator &nav)
{
    PageCloser closer;
    CompanyScope &scope = nav.scope();
    // Created before the export setup, which refers to it. The masters button keeps that setup, so
    // the sheet is given to the reports screen and not to this function's scope.
    auto *share = new DesktopShareSheet;
    ExportButton::Setup setup{.service = ExportService(scope.companies().documentsFolder(), scope.clock(), *share),
                              .businessName = [&scope] { return exportBusinessName(scope.settings()); }};
    ExportButton *masters = makeMastersExportButton(scope.database(), std::move(setup), bookPartyBalances());
    // The screen receives a function that makes a tab's content, not the finished tabs, so
    // building is left to the moment it asks for one.
    return closer.bind(pages::owning(
        new ReportsScreen([&nav](ReportTab tab) { return makeReportTab(tab, nav); }, masters, closer.action(nav)),
        share));
}

QWidget *buildPage(const route::LedgerPicker &, Navigator &nav)
{
    PageCloser closer;
    LedgerPickerScreen::Actions actions;
    actions.openAccountLedger = [&nav](int64_t id) { nav.open(route::Ledger{id}); };
    actions.openPartyLedger = [&nav](int64_t id, const QString &name) { nav.open(route::PartyLedger{id, name}); };
    actions.close = closer.action(nav);
    return closer.bind(new LedgerPickerScreen(nav.scope(), actions));
}

QWidget *buildPage(const route::BulkPrint &, Navigator &nav)
{
    PageCloser closer;
    BulkPrintTab::Actions actions;
    actions.openPreview = [&nav](const QByteArray &book) { nav.open(route::BulkLedgerPdfPreview{book}); };
    // QDir::filePath only joins the names; it does not create the folder.
    actions.exportsFolder = QDir(documentsFolder()).filePath(QStringLiteral("exports"));
    // The parent window is looked up when the dialog is opened, so it is the one active then, or
    // null if no window of the program is active.
    actions.pickRange = [](const QDate &first, const QDate &last) {
        return pickDateRange(QApplication::activeWindow(), first, last);
    };
    actions.close = closer.action(nav);
    auto *share = new DesktopShareSheet;
    return closer.bind(pages::owning(new BulkPrintTab(nav.scope(), *share, actions), share));
}

QWidget *buildPage(const route::BulkLedgerPdfPreview &r, Navigator &nav)
{
    PageCloser closer;
    auto *printer = new DesktopDocumentPrinter;
    auto *share = new DesktopShareSheet;
    // The close action is built while the screen's arguments are evaluated, before the closer is
    // bound. That works because both share one pointer slot, which `bind` fills afterwards.
    return closer.bind(
        pages::owning(new BulkLedgerPdfPreviewScreen(r.bytes, *printer, *share, closer.action(nav)), printer, share));
}

QWidget *buildPage(const route::StatementPdfPreview &r, Navigator &nav)
{
    PageCloser closer;
    auto *printer = new DesktopDocumentPrinter;
    auto *share = new DesktopShareSheet;
    return closer.bind(pages::owning(
        new StatementPdfPreviewScreen(r.title, r.bytes, r.fileName, *printer, *share, closer.action(nav)), printer,
        share));
}
