#pragma once

#include "features/reports/statement_tab.h"

#include <QDateTime>

#include <memory>

class Workbook;
struct BalanceSheet;

// "Balance Sheet": assets, liabilities and equity at the end of a chosen day (today at first).
class BalanceSheetTab : public StatementTab
{
    Q_OBJECT
public:
    BalanceSheetTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent = nullptr);
    ~BalanceSheetTab() override;

    const QDateTime &asOf() const;
    void setAsOf(const QDateTime &asOf);
    void pickDate();
    // The red card of sides that differ; none while they agree.
    StatusCard *statusCard() const;
    PdfPrintButton *pdfButton() const;

    QFuture<QByteArray> buildPdf();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    // The first moment after the chosen day.
    QDateTime queryMoment() const;
    void load() override;
    void render(const BalanceSheet &sheet);

    struct Parts;
    std::unique_ptr<Parts> m;
};
