#pragma once

#include "core/accounting/financial_year.h"
#include "core/settings/settings_map.h"
#include "data/database/kpi_queries.h"
#include "data/sql/watch_hub.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QMenu;

// The 30-day sales chart: one bar per day on a common base line, its height the day's total against the
// largest of the series (2 to 66 pixels); pointing at a bar shows its day and total.
class SalesSparkline : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 70;
    static constexpr int kMaxBar = 66;
    static constexpr int kMinBar = 2;

    explicit SalesSparkline(std::vector<DayPoint> points, QWidget *parent = nullptr);

    const std::vector<DayPoint> &points() const { return m_points; }
    // Each day's bar height in pixels.
    static std::vector<double> barHeights(const std::vector<DayPoint> &points);
    // The tooltip of a day: "d MMM", a line break and the total in rupees.
    static QString tooltipFor(const DayPoint &point);
    // The day under x, or -1.
    int barAt(int x) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::vector<DayPoint> m_points;
};

// A horizontal bar filled to a fraction, on a grey track.
class FractionBar : public QWidget
{
    Q_OBJECT
public:
    FractionBar(double fraction, const QColor &fill, QWidget *parent = nullptr);
    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return {120, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_fill;
};

// "Business Health": how the business is doing over a period (this month at first): profit and margins, cash
// and collection, the sales trend, and the GST position or, under the composition scheme, the estimated
// composition tax. Every figure is read afresh whenever the period or the settings change, each section on
// its own; nothing here writes.
class BusinessHealthScreen : public QWidget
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
    // Counts an answer of the section's current build; false (and nothing counted) for a stale one.
    bool answered(Section section, quint64 generation);

    struct Parts;
    std::unique_ptr<Parts> m;
};
