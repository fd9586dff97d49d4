#pragma once

#include "data/database/reports/kpi_queries.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QVBoxLayout;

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

// The pieces the sections of "Business Health" are made of.
namespace healthblocks {

// The light colours of the figure cards, named by what they say (a good figure green, a bad one red).
enum class Tint
{
    blue,
    teal,
    green,
    orange,
    red,
    grey,
    amber,
};

// `font` at `points` of the page's 13-point scale, in `weight`.
QFont scaled(QFont font, double points, QFont::Weight weight = QFont::Normal);
// Removes everything from `layout`, its widgets deleted later.
void clear(QVBoxLayout *layout);
QLabel *text(const QString &objectName, const QString &text, QWidget *parent, const char *role = nullptr);
// A spinner with room round it, while a section's figures are on their way.
QWidget *loadingBlock(QWidget *parent);
// A section's title, in capitals, small and bold in the theme's colour.
QLabel *sectionTitle(const QString &caption, QWidget *parent);
// A figure card in a tint: the label, the value and an optional line under it; clickable with an action.
QFrame *kpi(const QString &key, const QString &label, const QString &value, Tint tint, const QString &sub = {},
            std::function<void()> action = {});
// Three cards side by side, each an equal share of the row.
QWidget *kpiRow(std::initializer_list<QFrame *> cards, QWidget *parent);
// A named value on one line, with an optional line under the name.
QWidget *miniRow(const QString &objectName, const QString &label, const QString &value, const QString &sub,
                 QWidget *parent);
// A titled list of named amounts; the empty text while the list is not there, failed or empty.
QWidget *topList(const QString &objectName, const QString &title, const std::optional<std::vector<NamedAmount>> &list,
                 const std::function<QString(const NamedAmount &)> &secondary, const QString &emptyText,
                 QWidget *parent);
QWidget *smallTitle(const QString &caption, QWidget *parent);

} // namespace healthblocks
