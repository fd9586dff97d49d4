#include "features/dashboard/dashboard_figures.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "features/common/clickable_card.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString _oneDecimal(double value)
{
    return QString::number(std::round(value * 10) / 10, 'f', 1);
}

QString _dayLabel(const QDateTime &day)
{
    return QLocale::c().toString(day.date(), QStringLiteral("d MMM"));
}

double _largest(const std::vector<DayPoint> &points)
{
    double largest = 0;
    for (const DayPoint &p : points)
        largest = std::max(largest, p.total);
    return largest;
}

QLabel *_title(const QString &text, QWidget *parent)
{
    QLabel *title = plainLabel(QStringLiteral("cardTitle"), parent);
    title->setText(text);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    return title;
}

} // namespace

// ---- figure card

FigureCard::FigureCard(const QString &name, const QString &caption, Glyph glyph, const QColor &accent,
                       std::function<void()> open, QWidget *parent)
    : ClickableCard(open, parent), m_caption(caption)
{
    const bool clickable = bool(open);
    if (!clickable)
        unsetCursor();
    setObjectName(name);
    setProperty("card", true);
    setToolTip(caption);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    auto *icon = new QLabel(this);
    icon->setPixmap(glyphBadge(glyph, accent, 32).pixmap(32, 32));
    column->addWidget(icon);
    auto *label = new QLabel(caption, this);
    label->setProperty("role", "secondary");
    QFont semi = label->font();
    semi.setWeight(QFont::DemiBold);
    label->setFont(semi);
    column->addWidget(label);
    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(8);
    m_spinner = new Spinner(18, this);
    m_spinner->setObjectName(name + QStringLiteral("Loading"));
    valueRow->addWidget(m_spinner);
    m_value = new QLabel(this);
    m_value->setObjectName(name + QStringLiteral("Value"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setMinimumWidth(0);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont big = m_value->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_value->setFont(big);
    // The row keeps the amount's height while the spinner turns, so nothing jumps when the figure arrives.
    m_value->setMinimumHeight(QFontMetrics(big).height());
    valueRow->addWidget(m_value, 1);
    column->addLayout(valueRow);
    if (clickable) {
        auto *more = new QLabel(QStringLiteral("View details"), this);
        QPalette pal = more->palette();
        pal.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
        more->setPalette(pal);
        column->addWidget(more);
    } else {
        column->addStretch();
    }
    showLoading();
}

void FigureCard::showLoading()
{
    m_state = State::loading;
    m_value->clear();
    m_value->setProperty("role", QVariant());
    m_value->setAccessibleName(m_caption + QStringLiteral(": loading"));
    m_spinner->show();
}

void FigureCard::showAmount(double amount)
{
    m_state = State::shown;
    m_spinner->hide();
    m_value->setProperty("role", QVariant());
    m_value->style()->unpolish(m_value);
    m_value->style()->polish(m_value);
    m_value->setText(inr(amount));
    m_value->setToolTip(QString());
    m_value->setAccessibleName(m_caption + QStringLiteral(": ") + m_value->text());
    setToolTip(m_caption);
    emit settled();
}

void FigureCard::showFailure(const QString &reason)
{
    m_state = State::failed;
    m_spinner->hide();
    m_value->setProperty("role", "error");
    m_value->style()->unpolish(m_value);
    m_value->style()->polish(m_value);
    m_value->setText(QStringLiteral("Could not load"));
    m_value->setToolTip(reason);
    m_value->setAccessibleName(m_caption + QStringLiteral(": could not load: ") + reason);
    setToolTip(m_caption + QStringLiteral(": could not load: ") + reason);
    emit settled();
}

QString compactInr(double amount)
{
    if (amount >= 10000000)
        return QStringLiteral("\u20b9") + _oneDecimal(amount / 10000000) + QStringLiteral("Cr");
    if (amount >= 100000)
        return QStringLiteral("\u20b9") + _oneDecimal(amount / 100000) + QStringLiteral("L");
    return inr(amount);
}

// ---- ring

const std::array<QColor, 4> &AgeingDonut::colours()
{
    static const std::array<QColor, 4> c{QColor(0x2E, 0x7D, 0x32), QColor(0xEF, 0x6C, 0x00), QColor(0xC6, 0x28, 0x28),
                                         QColor(0x61, 0x61, 0x61)};
    return c;
}

AgeingDonut::AgeingDonut(std::vector<AgeingBucket> buckets, QWidget *parent)
    : QWidget(parent), m_buckets(std::move(buckets))
{
    setObjectName(QStringLiteral("ageingDonut"));
    setFixedSize(kSide, kSide);
}

std::vector<AgeingDonut::Arc> AgeingDonut::arcs(const std::vector<AgeingBucket> &buckets)
{
    double total = 0;
    for (const AgeingBucket &b : buckets)
        total += b.amount;
    std::vector<Arc> out;
    if (total <= 0)
        return out;
    double start = 0;
    for (size_t i = 0; i < buckets.size(); ++i) {
        if (buckets[i].amount <= 0)
            continue;
        const double sweep = buckets[i].amount / total * 360;
        out.push_back({int(i), start, sweep});
        start += sweep;
    }
    return out;
}

void AgeingDonut::paintEvent(QPaintEvent *)
{
    const std::vector<Arc> parts = arcs(m_buckets);
    if (parts.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double stroke = strokeWidth(side), r = radius(side);
    const QRectF ring(width() / 2.0 - r, height() / 2.0 - r, 2 * r, 2 * r);
    for (const Arc &arc : parts) {
        QPen pen(colours()[size_t(arc.bucket) % 4], stroke);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
        painter.drawArc(ring, int(std::lround((90 - arc.start) * 16)), int(std::lround(-arc.sweep * 16)));
    }
    if (parts.size() == 1) {
        QPen pen(colours()[size_t(parts.front().bucket) % 4], stroke);
        painter.setPen(pen);
        painter.drawEllipse(ring);
    }
}

// ---- ageing card

struct AgeingCard::Parts
{
    AppDatabase &db;
    const Clock &clock;
    std::array<int, 3> limits;
    quint64 generation = 0;
    bool loaded = false;
    QStackedWidget *stack{};
    QLabel *failed{};
    QWidget *chart{};
};

AgeingCard::AgeingCard(AppDatabase &db, const Clock &clock, const std::array<int, 3> &limits, QWidget *parent)
    : QFrame(parent), m(new Parts{.db = db, .clock = clock, .limits = limits})
{
    setObjectName(QStringLiteral("ageingCard"));
    setProperty("card", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(_title(QStringLiteral("Receivables ageing"), this));
    m->stack = new QStackedWidget(this);
    auto *loading = new QWidget(m->stack);
    loading->setFixedHeight(100);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->addStretch();
    loadingRow->addWidget(new Spinner(24, loading));
    loadingRow->addStretch();
    m->stack->addWidget(loading);
    QLabel *nothing = plainLabel(QStringLiteral("nothingOutstanding"), m->stack, "secondary");
    nothing->setText(QStringLiteral("Nothing outstanding"));
    nothing->setAlignment(Qt::AlignCenter);
    nothing->setFixedHeight(100);
    m->stack->addWidget(nothing);
    m->failed = plainLabel(QStringLiteral("ageingFailed"), m->stack, "secondary");
    m->failed->setProperty("role", "error");
    m->failed->setAlignment(Qt::AlignCenter);
    m->failed->setWordWrap(true);
    m->failed->setFixedHeight(100);
    m->stack->addWidget(m->failed);
    column->addWidget(m->stack);
}

AgeingCard::~AgeingCard()
{
    deleteChildrenFirst(this);
}

void AgeingCard::reload()
{
    const quint64 generation = ++m->generation;
    onResult(
        KpiQueries(m->db, m->clock).receivableAgeing({m->limits[0], m->limits[1], m->limits[2]}), this,
        [this, generation](const std::vector<AgeingBucket> &buckets) {
            if (generation == m->generation)
                showBuckets(buckets);
        },
        [this, generation](std::exception_ptr error) {
            // A failed read is no good news: it says so instead of "Nothing outstanding".
            if (generation != m->generation)
                return;
            m->failed->setText(QStringLiteral("Could not load the ageing: ") + describeFailure(error));
            m->loaded = true;
            m->stack->setCurrentWidget(m->failed);
            emit loaded();
        });
}

void AgeingCard::showBuckets(const std::vector<AgeingBucket> &buckets)
{
    double total = 0;
    for (const AgeingBucket &b : buckets)
        total += b.amount;
    if (m->chart) {
        m->stack->removeWidget(m->chart);
        m->chart->deleteLater();
        m->chart = nullptr;
    }
    m->loaded = true;
    if (total <= 0) {
        m->stack->setCurrentIndex(1);
        emit loaded();
        return;
    }
    m->chart = new QWidget(m->stack);
    m->chart->setObjectName(QStringLiteral("ageingChart"));
    auto *row = new QHBoxLayout(m->chart);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(16);
    auto *ring = new AgeingDonut(buckets, m->chart);
    auto *centre = new QVBoxLayout(ring);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    centre->addStretch();
    QLabel *amount = plainLabel(QStringLiteral("ageingTotal"), ring);
    amount->setText(compactInr(total));
    amount->setAlignment(Qt::AlignCenter);
    QFont bold = amount->font();
    bold.setBold(true);
    // The figure stays inside the ring's hole: a long amount ("₹99,999.00") is set smaller.
    const double hole = AgeingDonut::kSide - 2 * AgeingDonut::strokeWidth(AgeingDonut::kSide) - 6;
    while (bold.pointSizeF() > 6 && QFontMetricsF(bold).horizontalAdvance(amount->text()) > hole)
        bold.setPointSizeF(bold.pointSizeF() - 0.5);
    amount->setFont(bold);
    QLabel *caption = plainLabel(QStringLiteral("ageingTotalCaption"), ring, "secondary");
    caption->setText(QStringLiteral("TOTAL"));
    caption->setAlignment(Qt::AlignCenter);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    caption->setFont(small);
    centre->addWidget(amount);
    centre->addWidget(caption);
    centre->addStretch();
    row->addWidget(ring);
    auto *legend = new QVBoxLayout;
    legend->setSpacing(6);
    for (size_t i = 0; i < buckets.size(); ++i) {
        auto *line = new QHBoxLayout;
        auto *swatch = new QLabel(m->chart);
        swatch->setFixedSize(10, 10);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                  .arg(AgeingDonut::colours()[i % 4].name()));
        QLabel *label = plainLabel(QStringLiteral("legendLabel%1").arg(i), m->chart);
        label->setText(buckets[i].label);
        QLabel *value = plainLabel(QStringLiteral("legendAmount%1").arg(i), m->chart);
        value->setText(inr(buckets[i].amount));
        line->addWidget(swatch);
        line->addWidget(label, 1);
        line->addWidget(value);
        legend->addLayout(line);
    }
    row->addLayout(legend, 1);
    m->stack->addWidget(m->chart);
    m->stack->setCurrentWidget(m->chart);
    emit loaded();
}

// ---- trend chart

SalesTrendChart::SalesTrendChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("salesTrendChart"));
    setFixedHeight(kHeight);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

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
    if (day < 0 || day >= int(m_points.size()) || m_selected == day)
        return;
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
    if (m_points.empty() || x < 0 || x >= width())
        return -1;
    return std::clamp(int(double(x) * double(m_points.size()) / double(width())), 0, int(m_points.size()) - 1);
}

QPointF SalesTrendChart::linePoint(int index, int count, double total, double largest, double w, double h)
{
    const double r = largest > 0 ? total / largest : 0;
    return {(index + 0.5) * w / count, h - 6 - r * (h - 12)};
}

double SalesTrendChart::barHeight(double total, double largest)
{
    return largest > 0 ? total / largest * 84 + 6 : 4;
}

void SalesTrendChart::paintEvent(QPaintEvent *)
{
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
        painter.setPen(Qt::NoPen);
        painter.setBrush(line);
        for (int i = 0; i < n; ++i) {
            const bool chosen = m_selected == i;
            painter.drawEllipse(dots[size_t(i)], chosen ? 5 : 3, chosen ? 5 : 3);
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
        const double barH = std::min(barHeight(m_points[size_t(i)].total, largest), base);
        QColor colour = line;
        if (m_selected != i)
            colour.setAlpha(140);
        painter.setBrush(colour);
        const QRectF bar(column * i + 3, base - barH, column - 6, barH);
        QPainterPath shape;
        const double radius = std::min(4.0, bar.width() / 2);
        shape.addRoundedRect(bar.adjusted(0, 0, 0, radius), radius, radius); // only the top corners show round
        painter.save();
        painter.setClipRect(bar);
        painter.drawPath(shape);
        painter.restore();
    }
}

void SalesTrendChart::mouseMoveEvent(QMouseEvent *event)
{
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
        select(day);
        emit dayActivated(day);
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- trend card

QString SalesTrendCard::stripText(const DayPoint &point)
{
    return QStringLiteral("Sales on ") + dmy(point.date) + QStringLiteral(": ") + QString::number(point.bills) +
           (point.bills == 1 ? QStringLiteral(" invoice, ") : QStringLiteral(" invoices, ")) + inr(point.total);
}

struct SalesTrendCard::Parts
{
    AppDatabase &db;
    const Clock &clock;
    OpenDay openDay;
    quint64 generation = 0;
    bool loaded = false;
    QStackedWidget *stack{};
    QLabel *empty{};
    QLabel *failed{};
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
    header->addWidget(_title(QStringLiteral("Sales trend"), this));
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

    m->stack = new QStackedWidget(this);
    auto *loading = new QWidget(m->stack);
    loading->setFixedHeight(120);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->addStretch();
    loadingRow->addWidget(new Spinner(24, loading));
    loadingRow->addStretch();
    m->stack->addWidget(loading);
    m->empty = plainLabel(QStringLiteral("noSalesText"), m->stack, "secondary");
    m->empty->setText(QStringLiteral("No sales in the last 7 days"));
    m->empty->setAlignment(Qt::AlignCenter);
    m->empty->setFixedHeight(120);
    m->stack->addWidget(m->empty);
    m->failed = plainLabel(QStringLiteral("trendFailed"), m->stack, "error");
    m->failed->setAlignment(Qt::AlignCenter);
    m->failed->setWordWrap(true);
    m->failed->setFixedHeight(120);
    m->stack->addWidget(m->failed);
    m->chart = new SalesTrendChart(m->stack);
    m->stack->addWidget(m->chart);
    m->stack->setFixedHeight(SalesTrendChart::kHeight);
    column->addWidget(m->stack);

    const ColorScheme &scheme = currentColorScheme();
    m->strip = new ClickableCard([this] {
        if (m->chart->selected())
            this->openDay(*m->chart->selected());
    });
    m->strip->setParent(this);
    m->strip->setObjectName(QStringLiteral("dayStrip"));
    QColor tint = scheme.primaryContainer;
    tint.setAlphaF(0.4);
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

    connect(m->chart, &SalesTrendChart::daySelected, this, [this] { showStrip(); });
    connect(m->chart, &SalesTrendChart::dayActivated, this, &SalesTrendCard::openDay);
    showMode();
}

SalesTrendCard::~SalesTrendCard()
{
    deleteChildrenFirst(this);
}

void SalesTrendCard::reload()
{
    const quint64 generation = ++m->generation;
    const QDateTime midnight = m->clock.now().date().startOfDay();
    onResult(
        KpiQueries(m->db, m->clock).dailySales(midnight.addDays(-6), midnight.addDays(1)), this,
        [this, generation](std::vector<DayPoint> points) {
            if (generation == m->generation)
                showPoints(std::move(points));
        },
        [this, generation](std::exception_ptr error) {
            // A failed read is no empty week: it says so.
            if (generation != m->generation)
                return;
            m->failed->setText(QStringLiteral("Could not load the sales trend: ") + describeFailure(error));
            m->loaded = true;
            m->strip->hide();
            m->stack->setCurrentWidget(m->failed);
            emit loaded();
        });
}

void SalesTrendCard::showPoints(std::vector<DayPoint> points)
{
    m->loaded = true;
    const bool any = std::any_of(points.begin(), points.end(), [](const DayPoint &p) { return p.total != 0; });
    m->chart->setPoints(std::move(points));
    m->stack->setCurrentWidget(any ? static_cast<QWidget *>(m->chart) : m->empty);
    showStrip();
    emit loaded();
}

void SalesTrendCard::showStrip()
{
    const std::optional<int> day = m->chart->selected();
    if (!day || *day >= int(m->chart->points().size())) {
        m->strip->hide();
        return;
    }
    const DayPoint &p = m->chart->points()[size_t(*day)];
    m->stripText->setText(stripText(p));
    m->stripText->setAccessibleName(m->stripText->text());
    m->strip->show();
}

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
    m->chart->select(day);
    const QDateTime from = m->chart->points()[size_t(day)].date;
    if (m->openDay)
        m->openDay(from, from.addSecs(24 * 3600));
}

SalesTrendChart *SalesTrendCard::chart() const { return m->chart; }
bool SalesTrendCard::isLoaded() const { return m->loaded; }
bool AgeingCard::isLoaded() const { return m->loaded; }
