#pragma once

#include "core/accounting/financial_year.h"
#include "core/export/trial_balance_display_options.h"
#include "features/reports/statement_tab.h"

#include <QDateTime>

#include <memory>

class PaintedTable;
class TrialBalanceDisplaySettingsSheet;
class Workbook;
struct TrialBalancePair;

// "Trial Balance": whether the books balance at the end of a period (today's financial year at first), with
// the accounts by their closing balance ("Ledger"), by opening, the period's debits and credits and closing
// balance (the "Transactions" option), or summed by group ("Grouped").
class TrialBalanceTab : public PeriodStatementTab
{
    Q_OBJECT
public:
    TrialBalanceTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent = nullptr);
    ~TrialBalanceTab() override;

    bool isGrouped() const;
    void setGrouped(bool grouped);
    const TrialBalanceDisplayOptions &options() const;
    StatusCard *statusCard() const;
    PaintedTable *table() const;
    PdfPrintButton *pdfButton() const;
    // Opens the "Configure" sheet (non-blocking) and returns it.
    TrialBalanceDisplaySettingsSheet *openConfigure();

    QFuture<QByteArray> buildPdf();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    void load() override;
    void render(const TrialBalancePair &pair);
    void applySettings();
    // The end the statement is drawn up to: the period's end, or the end of today while the period is the one
    // the tab opened with and runs past today (a statement never claims a day that has not come).
    QDateTime statementEnd() const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
