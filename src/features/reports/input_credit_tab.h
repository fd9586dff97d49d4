#pragma once

#include "features/reports/monthly_gst_tab.h"

class PaintedTable;
class QListView;
template <class Row> class RowsModel;
namespace gst_returns {
struct InputCreditReport;
}

// "Input Credit": the month's input credit register: the credit, what cannot be claimed yet, by rate and bill
// by bill.
class InputCreditTab : public MonthlyGstTab
{
    Q_OBJECT
public:
    InputCreditTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);

    // The table by rate and the list of bills of the month shown; none before or without them.
    PaintedTable *rateTable() const;
    QListView *bills() const;
    QFuture<std::shared_ptr<Workbook>> buildWorkbook() override;

private:
    void loadMonth() override;
    void render(const gst_returns::InputCreditReport &report);
};
