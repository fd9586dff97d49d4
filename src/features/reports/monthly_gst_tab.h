#pragma once

#include "features/reports/statement_tab.h"

#include <QDate>

#include <memory>

class QLabel;
class Workbook;

// "MMMM yyyy" in English ("April 2025").
QString monthTitle(const QDate &month);
// "MMM-yyyy" in English ("Apr-2025"), as the month's workbooks are named.
QString monthFileTitle(const QDate &month);

// A row that steps a month back or forward, with the month's name between the arrows.
class MonthStepper : public QWidget
{
    Q_OBJECT
public:
    MonthStepper(const QDate &month, QWidget *parent = nullptr);
    const QDate &month() const { return m_month; }
    void setMonth(const QDate &month);
    void addTrailing(QWidget *widget);
    void step(int months);

signals:
    void monthChanged(const QDate &first);

private:
    QDate m_month;
    QLabel *m_title = nullptr;
};

// A tab of one month's GST figures: the month stepper (with the export button) above the statement; stepping to
// another month reads it again, and names the workbook after the month.
class MonthlyGstTab : public StatementTab
{
    Q_OBJECT
public:
    MonthStepper *stepper() const { return m_stepper; }
    virtual QFuture<std::shared_ptr<Workbook>> buildWorkbook() = 0;

protected:
    // The workbook of a month is `fileTitle` and `subject` followed by the month ("GSTR1-Apr-2025",
    // "GSTR-1 April 2025").
    struct ExportNames
    {
        QString fileTitle;
        QString subject;
    };

    MonthlyGstTab(const QString &objectName, ExportNames names, CompanyContext &context, PeriodDialogs &dialogs,
                  Actions actions, QWidget *parent);
    // Names the workbook after the stepper's month and reads its figures (`loadMonth`).
    void load() final;
    // Reads the figures of the stepper's month.
    virtual void loadMonth() = 0;
    QDateTime monthStart() const { return m_stepper->month().startOfDay(); }
    QDateTime monthEnd() const { return m_stepper->month().addMonths(1).startOfDay(); }

private:
    ExportNames m_names;
    MonthStepper *m_stepper = nullptr;
};
