#pragma once

#include "data/database/kpi_queries.h"
#include "features/common/clickable_card.h"
#include "features/common/icons.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;
class QLabel;

// One figure of the home screen's row: an icon, a caption and the amount, each card with its own state: a
// spinner until its first reading arrives, the amount once read, and "Could not load" (the reason beside it and in
// the tooltip) when a reading fails, never an amount that was not read. A card with an action opens it on a click.
class FigureCard : public ClickableCard
{
    Q_OBJECT
public:
    enum class State
    {
        loading,
        shown,
        failed,
    };

    FigureCard(const QString &name, const QString &caption, Glyph glyph, const QColor &accent,
               std::function<void()> open, QWidget *parent = nullptr);

    State state() const { return m_state; }
    // The amount's label ("<name>Value"): the amount when shown, "Could not load" when failed, empty while loading.
    QLabel *valueLabel() const { return m_value; }
    void showLoading();
    void showAmount(double amount);
    void showFailure(const QString &reason);

signals:
    // A reading arrived (an amount or a failure).
    void settled();

private:
    State m_state = State::loading;
    QLabel *m_value = nullptr;
    QWidget *m_spinner = nullptr;
    QString m_caption;
};

// "₹1.2Cr" from ten million up, "₹2.5L" from one lakh up (one decimal, halves away from zero), else inr.
QString compactInr(double amount);

// The ring of the receivables ageing: one arc per bucket with an amount, clockwise from the top, in the
// bucket's colour; a full ring when only one bucket has an amount.
class AgeingDonut : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 108;

    AgeingDonut(std::vector<AgeingBucket> buckets, QWidget *parent = nullptr);

    // One arc per bucket above zero: its index, start and sweep in degrees clockwise from the top.
    struct Arc
    {
        int bucket = 0;
        double start = 0;
        double sweep = 0;
        bool operator==(const Arc &) const = default;
    };
    static std::vector<Arc> arcs(const std::vector<AgeingBucket> &buckets);
    // The stroke width and the radius to the middle of the stroke for a square of side `side`.
    static double strokeWidth(double side) { return 0.22 * side; }
    static double radius(double side) { return (side - 0.22 * side) / 2; }
    // The bucket colours, youngest first.
    static const std::array<QColor, 4> &colours();

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<AgeingBucket> m_buckets;
};

// "Receivables ageing": the unpaid sales by age with the limits of the settings, as a ring with the total in
// compact rupees and a legend of the four buckets; "Nothing outstanding" when nothing is owed, and the failure
// when the ageing could not be read.
class AgeingCard : public QFrame
{
    Q_OBJECT
public:
    AgeingCard(AppDatabase &db, const Clock &clock, const std::array<int, 3> &limits, QWidget *parent = nullptr);
    ~AgeingCard() override;

    // Reads the ageing (again); the card shows its spinner until the first reading.
    void reload();
    bool isLoaded() const;

signals:
    void loaded();

private:
    void showBuckets(const std::vector<AgeingBucket> &buckets);

    struct Parts;
    std::unique_ptr<Parts> m;
};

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
