/*
 * Draws the last seven days of sales as a line graph or as bars, and wraps that chart in a card
 * with a mode toggle and a strip about the selected day. A reload asks the database for the days
 * and hands them to the chart, which keeps the points, the mode and the selected index; the card
 * reads these back instead of holding copies. Hovering selects a day and refreshes the strip,
 * while a click also passes the day's time range to the callback given at construction. The
 * painting scales everything to the largest day, so a new set of points can change the height of
 * each one.
 */
#include "features/dashboard/sales_trend_card.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "features/common/clickable_card.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/latest_read.h"
#include "features/dashboard/dashboard_figures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The C locale keeps the month names in English whatever the system language is, as in "5 Apr".
QString _dayLabel(const QDateTime &day)
{
    return QLocale::c().toString(day.date(), QStringLiteral("d MMM"));
}

double _largest(const std::vector<DayPoint> &points)
{
    // Starting from 0 means that an empty or all-zero week gives 0, which linePoint() and
    // barHeight() take as "no scale" instead of dividing by it.
    double largest = 0;
    for (const DayPoint &p : points)
        largest = std::max(largest, p.total);
    return largest;
}

} // namespace

// ---- trend chart

SalesTrendChart::SalesTrendChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("salesTrendChart"));
    setFixedHeight(kHeight);
    // Without tracking, Qt sends move events only while a button is held, and hovering could not
    // select a day.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps the selected index over a reload while it still fits: index 6 survives seven new points
// but is dropped for five. No signal is sent for this, so the caller has to refresh whatever shows
// the selection.
void SalesTrendChart::setPoints(std::vector<DayPoint> points)
{
    m_points = std::move(points);
    if (m_selected && *m_selected >= int(m_points.size()))
        m_selected.reset();
    update();
}

void SalesTrendChart::setMode(Mode mode)
{
    m_mode = mode;
    update();
}

void SalesTrendChart::select(int day)
{
    // An empty selection never equals a number, so the first choice always passes. A repeated one
    // stops here, which keeps mouse moves within one column from emitting daySelected again and
    // again.
    if (day < 0 || day >= int(m_points.size()) || m_selected == day)
        return;
    // Stored before the signal, because the card's slot reads the day back through selected().
    m_selected = day;
    update();
    emit daySelected(day);
}

QStringList SalesTrendChart::labels() const
{
    QStringList out;
    for (const DayPoint &p : m_points)
        out << _dayLabel(p.date);
    return out;
}

int SalesTrendChart::dayAt(int x) const
{
    // The empty check also matters for the clamp below, whose upper bound would otherwise be -1,
    // under its lower bound.
    if (m_points.empty() || x < 0 || x >= width())
        return -1;
    // Scales x to a column number and cuts off the fraction: with 7 points on a width of 420, x =
    // 130 gives 2.17, so day 2.
    return std::clamp(int(double(x) * double(m_points.size()) / double(width())), 0, int(m_points.size()) - 1);
}

QPointF SalesTrendChart::linePoint(int index, int count, double total, double largest, double w, double h)
{
    // The ratio runs from 0 to 1 for totals between zero and the largest, and 6 pixels stay free
    // at top and bottom for the dots. With h = 100 the largest day lies at y = 6 and a zero day at
    // y = 94; with w = 420 and 7 days the first dot is at x = 30.
    const double r = largest > 0 ? total / largest : 0;
    return {(index + 0.5) * w / count, h - 6 - r * (h - 12)};
}

double SalesTrendChart::barHeight(double total, double largest)
{
    // The largest day gets 90 pixels and a zero day 6, so that it still shows as a stub. When no
    // day is above zero each bar is 4 high.
    return largest > 0 ? total / largest * 84 + 6 : 4;
}

void SalesTrendChart::paintEvent(QPaintEvent *)
{
    // Must come before the column width is worked out, which divides by the number of points.
    if (m_points.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor line = currentColorScheme().primary;
    const QColor grey = palette().color(QPalette::PlaceholderText);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics fm(small);
    const int n = int(m_points.size());
    const double w = width(), column = w / n;
    // The labels take one text line at the bottom edge; both modes draw above this y.
    const double labelTop = height() - fm.height();
    const double largest = _largest(m_points);

    painter.setFont(small);
    painter.setPen(grey);
    for (int i = 0; i < n; ++i)
        painter.drawText(QRectF(column * i, labelTop, column, fm.height()), Qt::AlignCenter, _dayLabel(m_points[size_t(i)].date));

    if (m_mode == Mode::line) {
        const double h = labelTop - 6;
        QPainterPath path;
        std::vector<QPointF> dots;
        for (int i = 0; i < n; ++i) {
            const QPointF p = linePoint(i, n, m_points[size_t(i)].total, largest, w, h);
            dots.push_back(p);
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        // The area is a copy that gets closed along the bottom. The open path is kept for the
        // stroke, which would otherwise also draw the sides and the base line.
        QPainterPath area = path;
        area.lineTo(dots.back().x(), h);
        area.lineTo(dots.front().x(), h);
        area.closeSubpath();
        QLinearGradient fill(0, 0, 0, h);
        QColor top = line;
        top.setAlphaF(0.22);
        QColor bottom = line;
        bottom.setAlphaF(0);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        painter.fillPath(area, fill);
        QPen pen(line, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(path);
        // The dots are filled without an outline, so the wide pen of the line must be put away
        // first.
        painter.setPen(Qt::NoPen);
        painter.setBrush(line);
        for (int i = 0; i < n; ++i) {
            const bool chosen = m_selected == i;
            painter.drawEllipse(dots[size_t(i)], chosen ? 5 : 3, chosen ? 5 : 3);
            // The chosen dot gets a translucent ring: a pen 4 wide on a radius of 5 covers radii 3
            // to 7. Pen and brush are then set back, as the dots after it use them too.
            if (chosen) {
                QColor halo = line;
                halo.setAlpha(89);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(halo, 4));
                painter.drawEllipse(dots[size_t(i)], 5, 5);
                painter.setPen(Qt::NoPen);
                painter.setBrush(line);
            }
        }
        return;
    }
    const double base = labelTop - 6;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        // Capped at the room above the labels, since barHeight() knows nothing of the widget. With
        // a label height of 40 the base is 130 - 40 - 6 = 84, and the largest bar is cut from 90
        // to 84.
        const double barH = std::min(barHeight(m_points[size_t(i)].total, largest), base);
        QColor colour = line;
        if (m_selected != i)
            colour.setAlpha(140);
        painter.setBrush(colour);
        // Three pixels are left free on each side, so neighbouring bars stand 6 apart: a column of
        // 60 holds a bar of 54.
        const QRectF bar(column * i + 3, base - barH, column - 6, barH);
        QPainterPath shape;
        const double radius = std::min(4.0, bar.width() / 2);
        shape.addRoundedRect(bar.adjusted(0, 0, 0, radius), radius, radius); // only the top corners show round
        painter.save();
        // The rounded shape reaches one radius below the bar, and the clip cuts off that part
        // together with its lower corners. The restore lifts the clip again before the next bar.
        painter.setClipRect(bar);
        painter.drawPath(shape);
        painter.restore();
    }
}

void SalesTrendChart::mouseMoveEvent(QMouseEvent *event)
{
    // Outside the columns the result is -1 and the last selection stays, so the strip does not
    // vanish when the pointer leaves the chart.
    const int day = dayAt(int(event->position().x()));
    if (day >= 0)
        select(day);
    QWidget::mouseMoveEvent(event);
}

void SalesTrendChart::mouseReleaseEvent(QMouseEvent *event)
{
    const int day = dayAt(int(event->position().x()));
    if (event->button() == Qt::LeftButton && day >= 0) {
        // In the bar chart only the bars take a click, not the labels under them.
        if (m_mode == Mode::bar && event->position().y() > height() - QFontMetrics(font()).height())
            return;
        // Selecting comes first, so that the strip is right before the day opens. The day is
        // mostly selected by hovering already and select() then does nothing, which is why
        // dayActivated is emitted separately.
        select(day);
        emit dayActivated(day);
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- trend card

QString SalesTrendCard::stripText(const DayPoint &point)
{
    // Only exactly one bill takes the singular; a day without sales reads "0 invoices".
    return QStringLiteral("Sales on ") + dmy(point.date) + QStringLiteral(": ") + QString::number(point.bills) +
           (point.bills == 1 ? QStringLiteral(" invoice, ") : QStringLiteral(" invoices, ")) + inr(point.total);
}

// The database and the clock are held by reference, so both must outlive the card.
struct SalesTrendCard::Parts
{
    AppDatabase &db;
    const Clock &clock;
    OpenDay openDay;
    LatestRead read{};
    bool loaded = false;
    FigureStates *stack{};
    SalesTrendChart *chart{};
    QFrame *strip{};
    QLabel *stripText{};
    QToolButton *lineButton{};
    QToolButton *barButton{};
};

SalesTrendCard::SalesTrendCard(AppDatabase &db, const Clock &clock, OpenDay openDay, QWidget *parent)
    : QFrame(parent), m(new Parts{.db = db, .clock = clock, .openDay = std::move(openDay)})
{
    setObjectName(QStringLiteral("salesTrendCard"));
    setProperty("card", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(figureCardTitle(QStringLiteral("Sales trend"), this));
    // The lambda is run before m->chart exists, but the chart is only touched on a click, by which
    // time the constructor has set it. The mode is changed before showMode(), which reads it from
    // the chart.
    const auto toggle = [this](const QString &name, Glyph glyph, const QString &tip, SalesTrendChart::Mode mode) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setIcon(glyphIcon(glyph, currentColorScheme().primary, 18));
        connect(b, &QToolButton::clicked, this, [this, mode] {
            m->chart->setMode(mode);
            showMode();
        });
        return b;
    };
    m->lineButton = toggle(QStringLiteral("lineModeButton"), Glyph::trendingUp, QStringLiteral("Line graph"),
                           SalesTrendChart::Mode::line);
    m->barButton = toggle(QStringLiteral("barModeButton"), Glyph::barChart, QStringLiteral("Bar chart"),
                          SalesTrendChart::Mode::bar);
    header->addWidget(m->lineButton);
    header->addWidget(m->barButton);
    header->addStretch();
    QLabel *range = plainLabel(QStringLiteral("trendRange"), this, "secondary");
    range->setText(QStringLiteral("Last 7 days"));
    header->addWidget(range);
    column->addLayout(header);

    m->stack = new FigureStates(120, QStringLiteral("noSalesText"), QStringLiteral("No sales in the last 7 days"),
                                QStringLiteral("trendFailed"), this);
    m->chart = new SalesTrendChart(m->stack);
    m->stack->addWidget(m->chart);
    m->stack->setFixedHeight(SalesTrendChart::kHeight);
    column->addWidget(m->stack);

    const ColorScheme &scheme = currentColorScheme();
    // The explicit this-> reaches the method; plain openDay would name the constructor's parameter
    // here, which has already been moved from. A click with no day selected does nothing.
    m->strip = new ClickableCard([this] {
        if (m->chart->selected())
            this->openDay(*m->chart->selected());
    });
    m->strip->setParent(this);
    m->strip->setObjectName(QStringLiteral("dayStrip"));
    QColor tint = scheme.primaryContainer;
    tint.setAlphaF(0.4);
    // The selector names the strip, so the tint does not spread to child frames, and the labels
    // are made transparent to let it show through. The alpha goes in as a fraction, "0.40".
    m->strip->setStyleSheet(QStringLiteral("QFrame#dayStrip { background: rgba(%1, %2, %3, %4); border-radius: 8px; } "
                                           "QFrame#dayStrip QLabel { background: transparent; }")
                                .arg(tint.red())
                                .arg(tint.green())
                                .arg(tint.blue())
                                .arg(QString::number(tint.alphaF(), 'f', 2)));
    auto *stripRow = new QHBoxLayout(m->strip);
    stripRow->setContentsMargins(12, 8, 12, 8);
    m->stripText = new QLabel(m->strip);
    m->stripText->setObjectName(QStringLiteral("dayStripText"));
    // Plain text keeps Qt from guessing that the string might be markup.
    m->stripText->setTextFormat(Qt::PlainText);
    stripRow->addWidget(m->stripText, 1);
    auto *openLabel = new QLabel(QStringLiteral("Open Daybook \u2192"), m->strip);
    openLabel->setObjectName(QStringLiteral("openDaybook"));
    QFont bold = openLabel->font();
    bold.setBold(true);
    openLabel->setFont(bold);
    QPalette pal = openLabel->palette();
    pal.setColor(QPalette::WindowText, scheme.primary);
    openLabel->setPalette(pal);
    stripRow->addWidget(openLabel);
    m->strip->hide();
    column->addWidget(m->strip);

    // The slot ignores the day in the signal, as showStrip() asks the chart for it.
    connect(m->chart, &SalesTrendChart::daySelected, this, [this] { showStrip(); });
    connect(m->chart, &SalesTrendChart::dayActivated, this, &SalesTrendCard::openDay);
    // Has to come after the chart and both buttons are made, since it uses all three.
    showMode();
}

SalesTrendCard::~SalesTrendCard()
{
    // Members are destroyed before the QWidget base deletes its children, so without this call the
    // child widgets would outlive m, through which their handlers work.
    deleteChildrenFirst(this);
}

void SalesTrendCard::reload()
{
    // The range starts at midnight six days back and ends at the coming midnight. On 5 April it
    // runs from 30 March 00:00 to 6 April 00:00, seven days with today in full.
    const QDateTime midnight = m->clock.now().date().startOfDay();
    m->read.start(
        dailySales(m->db, midnight.addDays(-6), midnight.addDays(1)), this,
        [this](std::vector<DayPoint> points) { showPoints(std::move(points)); },
        [this](std::exception_ptr error) {
            // A failed read is no empty week: it says so.
            m->stack->showFailure(QStringLiteral("Could not load the sales trend: ") + describeFailure(error));
            // A failed read counts as loaded too: the flag and the signal say that an answer came,
            // not that there are figures.
            m->loaded = true;
            // The chart keeps its older points behind the failure text, and the strip would go on
            // quoting them.
            m->strip->hide();
            emit loaded();
        });
}

void SalesTrendCard::showPoints(std::vector<DayPoint> points)
{
    m->loaded = true;
    // Looked up before the points are moved into the chart. Totals decide, not bill counts, so a
    // week whose days all total 0 shows the empty text.
    const bool any = std::any_of(points.begin(), points.end(), [](const DayPoint &p) { return p.total != 0; });
    m->chart->setPoints(std::move(points));
    if (any)
        m->stack->setCurrentWidget(m->chart);
    else
        m->stack->showEmpty();
    // setPoints() sends no signal, so a day that stayed selected gets its new figures here.
    showStrip();
    emit loaded();
}

void SalesTrendCard::showStrip()
{
    const std::optional<int> day = m->chart->selected();
    // Hides the strip rather than leaving the text of an earlier day on it.
    if (!day || *day >= int(m->chart->points().size())) {
        m->strip->hide();
        return;
    }
    const DayPoint &p = m->chart->points()[size_t(*day)];
    m->stripText->setText(stripText(p));
    // Set each time along with the text, so that a screen reader gets the same day as the eye.
    m->stripText->setAccessibleName(m->stripText->text());
    m->strip->show();
}

// Takes the mode from the chart, so the chart must be changed first. Both buttons are restyled
// every time, and an empty style sheet takes the highlight off the one not in use.
void SalesTrendCard::showMode()
{
    const ColorScheme &scheme = currentColorScheme();
    const QColor grey = palette().color(QPalette::PlaceholderText);
    QColor wash = scheme.primary;
    wash.setAlphaF(0.12);
    const QString on = QStringLiteral("QToolButton { background: rgba(%1, %2, %3, 0.12); border-radius: 6px; }")
                           .arg(wash.red())
                           .arg(wash.green())
                           .arg(wash.blue());
    const bool line = m->chart->mode() == SalesTrendChart::Mode::line;
    m->lineButton->setStyleSheet(line ? on : QString());
    m->barButton->setStyleSheet(line ? QString() : on);
    m->lineButton->setIcon(glyphIcon(Glyph::trendingUp, line ? scheme.primary : grey, 18));
    m->barButton->setIcon(glyphIcon(Glyph::barChart, line ? grey : scheme.primary, 18));
}

void SalesTrendCard::openDay(int day)
{
    if (day < 0 || day >= int(m->chart->points().size()))
        return;
    // Does nothing for a click on the chart, which has selected the day already; for a direct call
    // it brings the strip in line with the day being opened.
    m->chart->select(day);
    // A copy and not a reference, so the date stays valid even if the callback leads to new
    // points.
    const QDateTime from = m->chart->points()[size_t(day)].date;
    // Calling an empty std::function throws, so a card built without a callback only selects the
    // day.
    if (m->openDay)
        m->openDay(from, from.addSecs(24 * 3600));
}

// The chart belongs to the card's widget tree, so the pointer is good only as long as the card
// lives.
SalesTrendChart *SalesTrendCard::chart() const { return m->chart; }
// Stays true through later reloads, so it tells whether a first answer has come, not whether a
// read is running.
bool SalesTrendCard::isLoaded() const { return m->loaded; }
