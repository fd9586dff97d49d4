#pragma once

#include "data/database/reports/kpi_queries.h"
#include "features/common/clickable_card.h"
#include "features/common/icons.h"
#include "features/dashboard/sales_trend_card.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QStackedWidget>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class Clock;
class QLabel;

// A figure card's title, in bold.
QLabel *figureCardTitle(const QString &text, QWidget *parent);

// What a figure card shows under its title, `height` pixels high: a spinner until its first reading, a line when
// there is nothing to show ("Nothing outstanding"), the failure of a reading, or the card's own content (added to
// it and shown with `setCurrentWidget`).
class FigureStates : public QStackedWidget
{
public:
    FigureStates(int height, const QString &emptyName, const QString &emptyText, const QString &failedName,
                 QWidget *parent);
    void showEmpty();
    void showFailure(const QString &text);

private:
    QLabel *m_empty = nullptr;
    QLabel *m_failed = nullptr;
};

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
