#pragma once

#include "core/accounting/financial_year.h"
#include "features/reports/statement_tab.h"

#include <QDate>

#include <memory>

struct GstLiability;

// "GST Liability": output tax less input credit over a period (this month at first).
class GstLiabilityTab : public PeriodStatementTab
{
    Q_OBJECT
public:
    GstLiabilityTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);
    ~GstLiabilityTab() override;

    StatusCard *statusCard() const;

private:
    void load() override;
    void render(const GstLiability &gst);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// The calendar month holding `day`: its first day to the first day of the next month.
DateRange calendarMonthOf(const QDate &day);
