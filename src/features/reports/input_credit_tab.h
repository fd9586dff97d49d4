#pragma once

#include "features/reports/monthly_gst_tab.h"

class PaintedTable;
class QListView;
template <class Row> class RowsModel;

// "Input Credit": the month's input credit register: the credit, what cannot be claimed yet, by rate and bill
// by bill. The month's rows and their texts are made on a worker, so thousands of bills show without holding the
// window up.
class InputCreditTab : public MonthlyGstTab
{
    Q_OBJECT
public:
    InputCreditTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);

    // The table by rate and the list of bills of the month shown; none before or without them.
    PaintedTable *rateTable() const;
    QListView *bills() const;
    QFuture<std::shared_ptr<Workbook>> buildWorkbook() override;

    // The month's register as the tab shows it, every text made (on a worker).
    struct Figures;

private:
    void loadMonth() override;
    void render(Figures &figures);
};
