#pragma once

#include "features/reports/monthly_gst_tab.h"

class PaintedTable;

// "GSTR-1": one calendar month of sales as the return is filed: the summary, B2B, B2CL, B2CS, the HSN summary
// and the document series, with the month's workbook. A busy month's rows are made on a worker and painted, so
// thousands of invoices show without holding the window up.
class Gstr1Tab : public MonthlyGstTab
{
    Q_OBJECT
public:
    Gstr1Tab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);

    // The month's table named `name` ("b2bTable", "b2clTable", "b2csTable", "hsnTable"); none when not shown.
    PaintedTable *table(const QString &name) const;
    QFuture<std::shared_ptr<Workbook>> buildWorkbook() override;

private:
    struct Figures;
    void loadMonth() override;
    void render(Figures &figures);
};
