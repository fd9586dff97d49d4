/*
 * Makes the content widget for each tab of the reports screen. makeReportTab picks a helper by the
 * enum value, and the helper builds the tab with callbacks that open pages through the navigator,
 * which must therefore outlive the tab. Tabs that export or share need a share sheet before they
 * exist, so each helper creates the sheet first and gives it to the tab afterwards. None of the
 * tabs is given a close action, since they live inside the reports page.
 */
#include "app/report_tabs.h"

#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/platform/clock.h"
#include "data/database/parties/party_queries.h"
#include "features/common/desktop_platform.h"
#include "features/common/period_bar.h"
#include "features/reports/ageing_tab.h"
#include "features/reports/balance_sheet_tab.h"
#include "features/reports/bulk_print_tab.h"
#include "features/reports/gst_liability_tab.h"
#include "features/reports/gstr1_tab.h"
#include "features/reports/input_credit_tab.h"
#include "features/reports/ledger_picker_screen.h"
#include "features/reports/profit_loss_tab.h"
#include "features/reports/registers_tab.h"
#include "features/reports/stock_tab.h"
#include "features/reports/tally_export_tab.h"
#include "features/reports/trial_balance_tab.h"
#include "services/company/company_manager.h"
#include "services/export/export_service.h"

#include <QApplication>
#include <QDir>

namespace {

// What the statement tabs reach through the window. `owner` keeps the share sheet alive.
StatementTab::Actions _statementActions(Navigator &nav, QObject *owner)
{
    StatementTab::Actions actions;
    actions.openLedger = [&nav](int64_t accountId) { nav.open(route::Ledger{accountId}); };
    // Unlike openLedger, this passes the result of `open` back to the tab.
    actions.openPdf = [&nav](const QString &title, const QByteArray &bytes, const QString &fileName) {
        return nav.open(route::StatementPdfPreview{.title = title, .bytes = bytes, .fileName = fileName});
    };
    // The owner is set straight away because the export service below refers to the sheet, and the
    // caller's tab does not exist yet to own it.
    auto *share = new DesktopShareSheet;
    share->setParent(owner);
    actions.exports = ExportButton::Setup{
        .service = ExportService(nav.scope().companies().documentsFolder(), nav.scope().clock(), *share)};
    return actions;
}

template <class Tab> QWidget *_statementTab(Navigator &nav)
{
    // The actions must be ready before the tab is constructed, so a temporary holder owns the
    // share sheet meanwhile. Once the holder is made a child of the tab, deleting the tab deletes
    // the holder and, with it, the sheet.
    auto *holder = new QObject;
    auto *tab = new Tab(nav.scope(), PeriodDialogs::standard(), _statementActions(nav, holder));
    holder->setParent(tab);
    return tab;
}

QWidget *_registersTab(Navigator &nav)
{
    auto *holder = new QObject;
    // Built apart from the template because this tab takes one more argument, the callback that
    // opens a voucher. The share sheet is owned through the same holder arrangement.
    auto *tab = new RegistersTab(nav.scope(), PeriodDialogs::standard(), _statementActions(nav, holder),
                                 [&nav](int64_t voucherId) { nav.open(route::InvoicePreview{voucherId}); });
    holder->setParent(tab);
    return tab;
}

QWidget *_ledgerTab(Navigator &nav)
{
    // The picker's `close` is left unset here; the full-page version in the page builders assigns
    // it.
    LedgerPickerScreen::Actions actions;
    actions.openAccountLedger = [&nav](int64_t id) { nav.open(route::Ledger{id}); };
    actions.openPartyLedger = [&nav](int64_t id, const QString &name) {
        nav.open(route::PartyLedger{id, name});
    };
    return new LedgerPickerScreen(nav.scope(), actions);
}

QWidget *_bulkPrintTab(Navigator &nav)
{
    BulkPrintTab::Actions actions;
    actions.openPreview = [&nav](const QByteArray &book) {
        nav.open(route::BulkLedgerPdfPreview{book});
    };
    actions.exportsFolder = QDir(nav.scope().companies().documentsFolder()).filePath(QStringLiteral("exports"));
    // The active window is read when the dialog opens, not when the tab is built, so the dialog
    // gets the window in use at that time.
    actions.pickRange = [](const QDate &first, const QDate &last) {
        return PeriodDialogs::standard().pickDateRange(QApplication::activeWindow(), first, last);
    };
    auto *share = new DesktopShareSheet;
    auto *tab = new BulkPrintTab(nav.scope(), *share, actions);
    // The tab holds a reference to the sheet, so parenting the sheet to it keeps that reference
    // valid for the tab's life and frees the sheet with it.
    share->setParent(tab);
    return tab;
}

QWidget *_stockTab(Navigator &nav)
{
    StockTab::Actions actions;
    actions.openItemLedger = [&nav](int64_t itemId) {
        nav.open(route::ItemStockLedger{itemId});
    };
    return new StockTab(nav.scope(), actions);
}

QWidget *_ageingTab(Navigator &nav)
{
    AgeingTab::Actions actions;
    actions.openParty = [&nav](const Party &party) {
        // The whole party travels in the route, so the detail page can show it without a lookup by
        // id.
        nav.open(route::PartyDetail{.party = party});
    };
    return new AgeingTab(nav.scope(), actions);
}

QWidget *_tallyExportTab(Navigator &nav)
{
    TallyExportTab::Actions actions;
    actions.pickRange = [](const QDate &first, const QDate &last) {
        return PeriodDialogs::standard().pickDateRange(QApplication::activeWindow(), first, last);
    };
    auto *share = new DesktopShareSheet;
    // The export service is handed over by value but refers to the share sheet, which is why the
    // sheet becomes the tab's child below.
    auto *tab = new TallyExportTab(
        nav.scope(), ExportService(nav.scope().companies().documentsFolder(), nav.scope().clock(), *share), actions);
    share->setParent(tab);
    return tab;
}

} // namespace

// A report added to ReportTab without a tab here does not compile.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
QWidget *makeReportTab(ReportTab tab, Navigator &nav)
{
    switch (tab) {
    case ReportTab::gstr1:
        return _statementTab<Gstr1Tab>(nav);
    case ReportTab::inputCredit:
        return _statementTab<InputCreditTab>(nav);
    case ReportTab::registers:
        return _registersTab(nav);
    case ReportTab::gstLiability:
        return _statementTab<GstLiabilityTab>(nav);
    case ReportTab::profitLoss:
        return _statementTab<ProfitLossTab>(nav);
    case ReportTab::balanceSheet:
        return _statementTab<BalanceSheetTab>(nav);
    case ReportTab::trialBalance:
        return _statementTab<TrialBalanceTab>(nav);
    case ReportTab::ledger:
        return _ledgerTab(nav);
    case ReportTab::bulkPrint:
        return _bulkPrintTab(nav);
    case ReportTab::stock:
        return _stockTab(nav);
    case ReportTab::ageing:
        return _ageingTab(nav);
    case ReportTab::tallyExport:
        return _tallyExportTab(nav);
    }
    // Reached only if the argument holds a value outside the enum.
    return nullptr;
}
#pragma GCC diagnostic pop
