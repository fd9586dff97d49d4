#pragma once

#include "core/accounting/financial_year.h"
#include "features/reports/statement_tab.h"

#include <QDate>

#include <memory>

class PeriodBar;
struct GstLiability;

// "GST Liability": output tax less input credit over a period (this month at first).
class GstLiabilityTab : public StatementTab
{
    Q_OBJECT
public:
    GstLiabilityTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions = {}, QWidget *parent = nullptr);
    ~GstLiabilityTab() override;

    const DateRange &period() const;
    void setPeriod(const DateRange &period);
    PeriodBar *periodBar() const;
    StatusCard *statusCard() const;

private:
    void load() override;
    void render(const GstLiability &gst);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// The calendar month holding `day`: its first day to the first day of the next month.
DateRange calendarMonthOf(const QDate &day);
