#pragma once

#include "data/database/reports/kpi_queries.h"

#include <QDateTime>
#include <QFrame>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;

// The last seven days of sales as a line graph or bars, one column per day: pointing at a day selects it and
// shows its strip ("Sales on …"); clicking a day or the strip opens the day book on that day's sales.
class SalesTrendChart : public QWidget
{
    Q_OBJECT
public:
    enum class Mode
    {
        line,
        bar,
    };
    static constexpr int kHeight = 130;

    SalesTrendChart(QWidget *parent = nullptr);

    void setPoints(std::vector<DayPoint> points);
    const std::vector<DayPoint> &points() const { return m_points; }
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    std::optional<int> selected() const { return m_selected; }
    void select(int day);
    // The day column under x, or -1.
    int dayAt(int x) const;
    // The centre of a day's dot in the line graph, for an area w by h.
    static QPointF linePoint(int index, int count, double total, double largest, double w, double h);
    // A bar's height in the bar chart.
    static double barHeight(double total, double largest);
    // The day labels under the columns ("5 Apr").
    QStringList labels() const;
    QSize sizeHint() const override { return {420, kHeight}; }

signals:
    void daySelected(int day);
    void dayActivated(int day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::vector<DayPoint> m_points;
    Mode m_mode = Mode::line;
    std::optional<int> m_selected;
};

// "Sales trend": the chart of the last seven days, today included, with its mode toggle and the strip of the
// selected day; "No sales in the last 7 days" when every day is empty, and the failure when the days could not be
// read.
class SalesTrendCard : public QFrame
{
    Q_OBJECT
public:
    // Opens the day book on the sales of [from, to).
    using OpenDay = std::function<void(const QDateTime &from, const QDateTime &to)>;

    SalesTrendCard(AppDatabase &db, const Clock &clock, OpenDay openDay, QWidget *parent = nullptr);
    ~SalesTrendCard() override;

    // Reads the seven days (again); the chart on screen stays until the new reading arrives, the spinner until
    // the first.
    void reload();
    void openDay(int day);
    SalesTrendChart *chart() const;
    bool isLoaded() const;
    // "Sales on 05 Apr 2025: 2 invoices, ₹1,200.00".
    static QString stripText(const DayPoint &point);

signals:
    void loaded();

private:
    void showPoints(std::vector<DayPoint> points);
    void showStrip();
    void showMode();

    struct Parts;
    std::unique_ptr<Parts> m;
};
