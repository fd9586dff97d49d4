#pragma once

#include "core/accounting/financial_year.h"
#include "data/database/gst_returns.h"
#include "features/reports/statements_tabs.h"

#include <QDate>
#include <memory>

class QLabel;

// "MMMM yyyy" in English ("April 2025").
QString monthTitle(const QDate &month);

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
// another month reads it again.
class MonthlyGstTab : public StatementTab
{
    Q_OBJECT
public:
    MonthStepper *stepper() const { return m_stepper; }
    QString messageText() const;
    virtual QFuture<std::shared_ptr<Workbook>> buildWorkbook() = 0;

protected:
    MonthlyGstTab(const QString &objectName, CompanyContext &context, PeriodDialogs &dialogs, Actions actions,
                  QWidget *parent);
    virtual void load() = 0;
    // Closes the statement's list with a gap under its last line.
    void endList();

private:
    MonthStepper *m_stepper = nullptr;
};

// "GSTR-1": one calendar month of sales as the return is filed: the summary, B2B, B2CL, B2CS, the HSN summary
// and the document series, with the month's workbook.
class Gstr1Tab : public MonthlyGstTab
{
    Q_OBJECT
public:
    Gstr1Tab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);

    const std::optional<gst_returns::Gstr1Report> &report() const { return m_report; }
    QFuture<std::shared_ptr<Workbook>> buildWorkbook() override;

private:
    void load() override;
    void render(const gst_returns::Gstr1Report &report);

    std::optional<gst_returns::Gstr1Report> m_report;
};

// "Input Credit": the month's input credit register: the credit, what cannot be claimed yet, by rate and bill
// by bill.
class InputCreditTab : public MonthlyGstTab
{
    Q_OBJECT
public:
    InputCreditTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);

    QFuture<std::shared_ptr<Workbook>> buildWorkbook() override;

private:
    void load() override;
    void render(const gst_returns::InputCreditReport &report);
};

// "Registers": the sales, purchase, sales return or purchase return vouchers of a period, with their totals;
// a voucher opens its document. Rows arrive a page at a time as the list is scrolled.
class RegistersTab : public StatementTab
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    RegistersTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions,
                 std::function<void(int64_t voucherId)> openVoucher, QWidget *parent = nullptr);
    ~RegistersTab() override;

    const QString &type() const;
    void setType(const QString &type);
    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    PeriodBar *periodBar() const;
    QString messageText() const;
    // The summary card's lines ("2 bills", "Taxable | ₹…", …) once it has arrived.
    QStringList summaryLines() const;
    // The entries shown: "party | subtitle | total | due".
    QStringList entryLines() const;
    void fetchMore();
    QFuture<std::shared_ptr<Workbook>> buildWorkbook();

private:
    void load();
    void addEntries(const std::vector<gst_returns::RegisterEntry> &entries);
    QString typeLabel() const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
