#pragma once

#include "core/accounting/financial_year.h"
#include "data/database/reports/statement_queries.h"
#include "features/reports/statement_tab.h"

#include <memory>
#include <optional>

class ClosingStockDialog;
class Workbook;

// "Profit & Loss": income and expenses of a period (today's financial year at first) with the opening and
// closing stock; the closing stock may be entered by hand for the period's end.
class ProfitLossTab : public PeriodStatementTab
{
    Q_OBJECT
public:
    ProfitLossTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent = nullptr);
    ~ProfitLossTab() override;

    StatusCard *statusCard() const;
    const std::optional<ProfitAndLoss> &figures() const;
    // Opens the "Closing stock value" dialog (non-blocking) on the figures shown and returns it.
    ClosingStockDialog *editStockValue();
    PdfPrintButton *pdfButton() const;

    QFuture<QByteArray> buildPdf();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    void load() override;
    void render(const ProfitAndLoss &pl);
    void applyStockAnswer(int answer, const QString &text);

    struct Parts;
    std::unique_ptr<Parts> m;
};
