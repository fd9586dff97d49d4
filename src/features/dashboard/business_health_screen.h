#pragma once

#include "core/accounting/financial_year.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "data/database/reports/kpi_queries.h"
#include "features/common/column_page.h"
#include "features/dashboard/business_health_blocks.h"

#include <QDate>
#include <QFuture>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QMenu;

// "Business Health": how the business is doing over a period (this month at first): profit and margins, cash
// and collection, the sales trend, and the GST position or, under the composition scheme, the estimated
// composition tax. Every figure is read afresh whenever the period or the settings change, each section on
// its own; nothing here writes. A section's main figure that cannot be read shows "Could not load: …" with Retry
// in place of the page; any other line that cannot be read is left out.
class BusinessHealthScreen : public ColumnPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openReminders; // "Money to Collect"
        std::function<void()> openPayables;  // "Money to Pay"
        // The financial-year picker for today: the start year chosen, or none when dismissed.
        std::function<std::optional<int>(const QDate &today)> pickYear;
        std::function<void()> close;
    };

    // The four sections, in page order.
    enum Section
    {
        profit,
        cash,
        trend,
        gst,
    };

    BusinessHealthScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~BusinessHealthScreen() override;

    const DateRange &period() const;
    // The period menu's entries: "month", "last", "quarter" and "fy".
    void choosePeriod(const QString &value);
    QMenu *periodMenu() const;
    // How many of the section's queries have not answered yet.
    int pending(Section section) const;
    // Every section has answered and the settings (dead-stock days, registration) have been read.
    bool isSettled() const;

    // The periods of the menu on `today`.
    static DateRange thisMonth(const QDate &today);
    static DateRange lastMonth(const QDate &today);
    static DateRange lastThreeMonths(const QDate &today);
    // "1 Apr — 30 Apr 2025".
    static QString periodLine(const DateRange &range);
    // The value to `decimals` places, halves away from zero.
    static QString fixed(double value, int decimals);

signals:
    // A section has shown everything it asked for.
    void sectionSettled(int section);

private:
    void setPeriod(const DateRange &range);
    void rebuild(Section section);
    void buildProfit();
    void buildCash();
    void buildTrend();
    void buildGst();
    void buildComposition();
    // Reads one figure of the section's current build on the section's channel `slot`: `apply` takes it while
    // the build is current; answered or failed, it counts towards the section's settling. A failed main figure
    // shows the page's failure.
    template <class T, class Apply> void ask(Section section, int slot, QFuture<T> future, Apply apply, bool main);
    void counted(Section section);

    struct Parts;
    std::unique_ptr<Parts> m;
};
