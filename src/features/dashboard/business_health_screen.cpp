#include "features/dashboard/business_health_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/gst/registration_type.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "data/database/settings_queries.h"
#include "data/database/statement_queries.h"
#include "features/common/clickable_card.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/period_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// ---- building blocks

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

QColor _fill(Tint tint)
{
    const StatusColors &c = currentStatusColors();
    switch (tint) {
    case Tint::blue:
        return c.infoFill;
    case Tint::teal:
        return c.cashFill;
    case Tint::green:
        return c.goodFill;
    case Tint::orange:
        return c.cautionFill;
    case Tint::red:
        return c.badFill;
    case Tint::amber:
        return c.noticeFill;
    case Tint::grey:
        break;
    }
    return c.neutralFill;
}

const char *_tintName(Tint tint)
{
    switch (tint) {
    case Tint::blue:
        return "blue";
    case Tint::teal:
        return "teal";
    case Tint::green:
        return "green";
    case Tint::orange:
        return "orange";
    case Tint::red:
        return "red";
    case Tint::amber:
        return "amber";
    case Tint::grey:
        break;
    }
    return "grey";
}

QFont _scaled(QFont font, double points, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(font.pointSizeF() * points / 13.0);
    font.setWeight(weight);
    return font;
}

void _clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        if (QLayout *l = item->layout())
            delete l;
        delete item;
    }
}

QLabel *_text(const QString &objectName, const QString &text, QWidget *parent, const char *role = nullptr)
{
    QLabel *label = plainLabel(objectName, parent, role);
    label->setText(text);
    return label;
}

QWidget *_loading(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("sectionLoading"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(24, 24, 24, 24);
    row->addStretch();
    row->addWidget(new Spinner(24, box));
    row->addStretch();
    return box;
}

QLabel *_sectionTitle(const QString &text, QWidget *parent)
{
    QLabel *title = _text(QStringLiteral("sectionTitle"), text, parent);
    QFont font = _scaled(title->font(), 11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    title->setFont(font);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, currentColorScheme().primary);
    title->setPalette(pal);
    title->setContentsMargins(0, 12, 0, 4);
    return title;
}

// A figure card in a tint: the label, the value and an optional line under it; clickable with an action.
QFrame *_kpi(const QString &key, const QString &label, const QString &value, Tint tint, const QString &sub = {},
             std::function<void()> action = {})
{
    QFrame *card = action ? new ClickableCard(std::move(action)) : new QFrame;
    card->setObjectName(QStringLiteral("kpi") + key);
    card->setProperty("tint", QString::fromLatin1(_tintName(tint)));
    const StatusColors &c = currentStatusColors();
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; } "
                                       "QFrame#%1 QLabel { color: %3; background: transparent; }")
                            .arg(card->objectName(), _fill(tint).name(), c.onFill.name()));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    QLabel *caption = _text(QStringLiteral("kpiLabel"), label, card);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(_scaled(caption->font(), 11));
    caption->setWordWrap(true);
    QLabel *figure = _text(QStringLiteral("kpiValue"), value, card);
    figure->setAlignment(Qt::AlignCenter);
    figure->setFont(_scaled(figure->font(), 15, QFont::Bold));
    figure->setMinimumWidth(0);
    figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    figure->setToolTip(value);
    column->addWidget(caption);
    column->addWidget(figure);
    if (!sub.isEmpty()) {
        QLabel *line = _text(QStringLiteral("kpiSub"), sub, card);
        line->setAlignment(Qt::AlignCenter);
        line->setFont(_scaled(line->font(), 10));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    return card;
}

QWidget *_kpiRow(std::initializer_list<QFrame *> cards, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("kpiRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QFrame *card : cards) {
        card->setParent(row);
        layout->addWidget(card, 1);
    }
    return row;
}

QWidget *_miniRow(const QString &objectName, const QString &label, const QString &value, const QString &sub,
                  QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(objectName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(_text(QStringLiteral("miniLabel"), label, row));
    if (!sub.isEmpty()) {
        QLabel *line = _text(QStringLiteral("miniSub"), sub, row, "secondary");
        line->setFont(_scaled(line->font(), 11));
        line->setWordWrap(true);
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    QLabel *figure = _text(QStringLiteral("miniValue"), value, row);
    figure->setFont(_scaled(figure->font(), 13, QFont::DemiBold));
    layout->addWidget(figure, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// A titled list of named amounts; the empty text while the list is not there, failed or empty.
QWidget *_topList(const QString &objectName, const QString &title, const std::optional<std::vector<NamedAmount>> &list,
                  const std::function<QString(const NamedAmount &)> &secondary, const QString &emptyText,
                  QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 4);
    column->setSpacing(4);
    QLabel *heading = _text(QStringLiteral("topTitle"), title, box);
    heading->setFont(_scaled(heading->font(), 11, QFont::DemiBold));
    column->addWidget(heading);
    if (!list || list->empty()) {
        column->addWidget(_text(QStringLiteral("topEmpty"), emptyText, box, "secondary"));
        return box;
    }
    for (const NamedAmount &entry : *list) {
        auto *line = new QWidget(box);
        line->setObjectName(QStringLiteral("topEntry"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *name = _text(QStringLiteral("topName"), entry.name, line);
        name->setToolTip(entry.name);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(40);
        texts->addWidget(name);
        QLabel *second = _text(QStringLiteral("topSecondary"), secondary(entry), line, "secondary");
        second->setFont(_scaled(second->font(), 11));
        texts->addWidget(second);
        row->addLayout(texts, 1);
        QLabel *amount = _text(QStringLiteral("topAmount"), inr(entry.amount), line);
        amount->setFont(_scaled(amount->font(), 13, QFont::DemiBold));
        row->addWidget(amount, 0, Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(line);
    }
    return box;
}

QWidget *_smallTitle(const QString &text, QWidget *parent)
{
    QLabel *label = _text(QStringLiteral("blockTitle"), text, parent);
    label->setFont(_scaled(label->font(), 11, QFont::DemiBold));
    label->setContentsMargins(0, 8, 0, 2);
    return label;
}

} // namespace

// ---- sparkline

SalesSparkline::SalesSparkline(std::vector<DayPoint> points, QWidget *parent)
    : QWidget(parent), m_points(std::move(points))
{
    setObjectName(QStringLiteral("salesSparkline"));
    setFixedHeight(kHeight);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SalesSparkline::sizeHint() const
{
    return {int(m_points.size()) * 10, kHeight};
}

std::vector<double> SalesSparkline::barHeights(const std::vector<DayPoint> &points)
{
    double largest = 0;
    for (const DayPoint &p : points)
        largest = std::max(largest, p.total);
    std::vector<double> heights;
    heights.reserve(points.size());
    for (const DayPoint &p : points)
        heights.push_back(largest <= 0 ? kMinBar : std::clamp(p.total / largest * kMaxBar, double(kMinBar), double(kMaxBar)));
    return heights;
}

QString SalesSparkline::tooltipFor(const DayPoint &point)
{
    return QLocale::c().toString(point.date.date(), QStringLiteral("d MMM")) + QLatin1Char('\n') + inr(point.total);
}

int SalesSparkline::barAt(int x) const
{
    if (m_points.empty() || width() <= 0 || x < 0 || x >= width())
        return -1;
    return std::clamp(int(double(x) * double(m_points.size()) / double(width())), 0, int(m_points.size()) - 1);
}

void SalesSparkline::paintEvent(QPaintEvent *)
{
    if (m_points.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentColorScheme().primary);
    const std::vector<double> heights = barHeights(m_points);
    const double slot = double(width()) / double(m_points.size());
    for (size_t i = 0; i < heights.size(); ++i) {
        const QRectF bar(slot * double(i) + 1, height() - heights[i], std::max(1.0, slot - 2), heights[i]);
        painter.drawRoundedRect(bar, 2, 2);
    }
}

bool SalesSparkline::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = barAt(help->pos().x());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), tooltipFor(m_points[size_t(index)]), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- fraction bar

FractionBar::FractionBar(double fraction, const QColor &fill, QWidget *parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_fill(fill)
{
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FractionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentStatusColors().barTrack);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    if (m_fraction > 0) {
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
    }
}

// ---- screen

DateRange BusinessHealthScreen::thisMonth(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    return {first.startOfDay(), first.addMonths(1).startOfDay()};
}

DateRange BusinessHealthScreen::lastMonth(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    return {first.addMonths(-1).startOfDay(), first.startOfDay()};
}

DateRange BusinessHealthScreen::lastThreeMonths(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    return {first.addMonths(-2).startOfDay(), first.addMonths(1).startOfDay()};
}

QString BusinessHealthScreen::periodLine(const DateRange &range)
{
    const QLocale c = QLocale::c();
    return c.toString(range.from.date(), QStringLiteral("d MMM")) + QStringLiteral(" \u2014 ") +
           c.toString(range.to.date().addDays(-1), QStringLiteral("d MMM yyyy"));
}

QString BusinessHealthScreen::fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0"
    return QString::number(rounded, 'f', decimals);
}

struct BusinessHealthScreen::Parts
{
    AppDatabase &db;
    const Clock &clock;
    Actions actions;
    KpiQueries kpi;
    DateRange range;
    bool settingsRead = false; // the settings watch has answered once
    SettingsMap settings{};
    sql::WatchHandle settingsWatch{};
    std::array<quint64, 4> generation{};
    std::array<int, 4> pending{};
    std::array<QVBoxLayout *, 4> sections{};
    QLabel *periodLine{};
    QMenu *menu{};
};

BusinessHealthScreen::BusinessHealthScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : QWidget(parent), m(new Parts{.db = context.database(),
                                   .clock = context.clock(),
                                   .actions = std::move(actions),
                                   .kpi{context.database(), context.clock()},
                                   .range = thisMonth(context.clock().now().date())})
{
    setObjectName(QStringLiteral("businessHealthScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Business Health"), this);
    if (m->actions.close)
        bar->addBackButton([this] { m->actions.close(); });
    auto *menuButton = new QToolButton(bar);
    menuButton->setObjectName(QStringLiteral("periodMenuButton"));
    menuButton->setToolTip(QStringLiteral("Period"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    setGlyphIcon(menuButton, Glyph::calendar, 22, QPalette::ButtonText);
    m->menu = new QMenu(menuButton);
    m->menu->setObjectName(QStringLiteral("periodMenu"));
    const std::pair<const char *, const char *> entries[] = {
        {"month", "This month"}, {"last", "Last month"}, {"quarter", "Last 3 months"}, {"fy", "Financial year"}};
    for (const auto &[value, text] : entries) {
        QAction *action = m->menu->addAction(QString::fromLatin1(text));
        action->setData(QString::fromLatin1(value));
        connect(action, &QAction::triggered, this, [this, v = QString::fromLatin1(value)] { choosePeriod(v); });
    }
    menuButton->setMenu(m->menu);
    bar->addTrailing(menuButton);
    layout->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("healthScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // One column of at most 960 pixels, centred on a wide window.
    auto *outerPage = new QWidget(scroll);
    auto *centring = new QHBoxLayout(outerPage);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget(outerPage);
    page->setMaximumWidth(960);
    centring->addStretch(1);
    centring->addWidget(page, 100);
    centring->addStretch(1);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(4);
    m->periodLine = plainLabel(QStringLiteral("periodLine"), page, "secondary");
    column->addWidget(m->periodLine);
    for (QVBoxLayout *&section : m->sections) {
        auto *holder = new QWidget(page);
        section = new QVBoxLayout(holder);
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(6);
        column->addWidget(holder);
    }
    m->sections[profit]->parentWidget()->setObjectName(QStringLiteral("profitSection"));
    m->sections[cash]->parentWidget()->setObjectName(QStringLiteral("cashSection"));
    m->sections[trend]->parentWidget()->setObjectName(QStringLiteral("trendSection"));
    m->sections[gst]->parentWidget()->setObjectName(QStringLiteral("gstSection"));
    column->addStretch();
    scroll->setWidget(outerPage);
    layout->addWidget(scroll, 1);

    setPeriod(m->range);
    // Only the trend (dead-stock days) and the GST section (registration) read the settings.
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        m->settingsRead = true;
        if (settings == m->settings)
            return;
        m->settings = settings;
        rebuild(trend);
        rebuild(gst);
    });
}

BusinessHealthScreen::~BusinessHealthScreen()
{
    deleteChildrenFirst(this);
}

void BusinessHealthScreen::choosePeriod(const QString &value)
{
    const QDate today = m->clock.now().date();
    if (value == QLatin1String("month")) {
        setPeriod(thisMonth(today));
    } else if (value == QLatin1String("last")) {
        setPeriod(lastMonth(today));
    } else if (value == QLatin1String("quarter")) {
        setPeriod(lastThreeMonths(today));
    } else if (value == QLatin1String("fy")) {
        const QPointer<BusinessHealthScreen> self(this);
        const std::optional<int> year =
            m->actions.pickYear ? m->actions.pickYear(today) : pickFinancialYear(this, today);
        if (self && year)
            setPeriod(financialYearStarting(*year));
    }
}

void BusinessHealthScreen::setPeriod(const DateRange &range)
{
    m->range = range;
    m->periodLine->setText(periodLine(range));
    for (Section s : {profit, cash, trend, gst})
        rebuild(s);
}

bool BusinessHealthScreen::isSettled() const
{
    return m->settingsRead && std::all_of(m->pending.begin(), m->pending.end(), [](int n) { return n == 0; });
}

bool BusinessHealthScreen::answered(Section section, quint64 generation)
{
    if (generation != m->generation[size_t(section)])
        return false;
    --m->pending[size_t(section)];
    return true;
}

void BusinessHealthScreen::rebuild(Section section)
{
    ++m->generation[size_t(section)];
    m->pending[size_t(section)] = 0;
    _clear(m->sections[size_t(section)]);
    switch (section) {
    case profit:
        buildProfit();
        break;
    case cash:
        buildCash();
        break;
    case trend:
        buildTrend();
        break;
    case gst:
        if (businessRegistrationType(m->settings) == GstRegistrationType::composition)
            buildComposition();
        else
            buildGst();
        break;
    }
}

namespace {

// Asks one query of a section's build: the answer is applied only while that build is current; success or
// failure, it counts towards the section's settling.
template <class T, class Apply>
void _ask(BusinessHealthScreen *screen, QFuture<T> future, std::function<bool()> current,
          std::function<void()> counted, Apply apply)
{
    onResult(
        std::move(future), screen,
        [current, counted, apply](T value) {
            if (!current())
                return;
            apply(std::move(value));
            counted();
        },
        [current, counted](std::exception_ptr) {
            if (current())
                counted();
        });
}

} // namespace

void BusinessHealthScreen::buildProfit()
{
    QVBoxLayout *section = m->sections[profit];
    QWidget *holder = section->parentWidget();
    section->addWidget(_loading(holder));
    struct State
    {
        std::optional<ProfitSnapshot> snapshot;
        std::optional<std::vector<NamedAmount>> byProfit, byMargin;
    };
    auto state = std::make_shared<State>();
    const quint64 gen = m->generation[profit];
    const auto render = [this, state, section, holder] {
        if (!state->snapshot)
            return; // the section stays on its progress indicator
        _clear(section);
        const ProfitSnapshot &s = *state->snapshot;
        section->addWidget(_sectionTitle(QStringLiteral("PROFIT & MARGIN"), holder));
        const double gross = s.grossMarginPct(), net = s.netProfit();
        section->addWidget(_kpiRow(
            {_kpi(QStringLiteral("Revenue"), QStringLiteral("Revenue"), inr(s.revenue), Tint::blue),
             _kpi(QStringLiteral("GrossMargin"), QStringLiteral("Gross margin"), fixed(gross, 1) + QLatin1Char('%'),
                  gross >= 15 ? Tint::green : Tint::orange, inr(s.revenue - s.cogs)),
             _kpi(QStringLiteral("NetProfit"), net >= 0 ? QStringLiteral("Net profit") : QStringLiteral("Net loss"),
                  inr(std::fabs(net)), net >= 0 ? Tint::green : Tint::red,
                  fixed(s.netMarginPct(), 1) + QStringLiteral("% of revenue"))},
            holder));
        section->addWidget(_miniRow(QStringLiteral("cogsRow"), QStringLiteral("Cost of goods sold"), inr(s.cogs), {}, holder));
        section->addWidget(_miniRow(QStringLiteral("opexRow"), QStringLiteral("Running expenses"), inr(s.opex), {}, holder));
        const auto margin = [](const NamedAmount &e) { return fixed(e.secondary, 0) + QStringLiteral("% margin"); };
        section->addWidget(_topList(QStringLiteral("mostProfitable"), QStringLiteral("Most profitable items"),
                                    state->byProfit, margin, QStringLiteral("No sales in this period"), holder));
        section->addWidget(_topList(QStringLiteral("highestMargin"), QStringLiteral("Highest margin products"),
                                    state->byMargin, margin, QStringLiteral("No sales in this period"), holder));
    };
    const auto current = [this, gen] { return gen == m->generation[profit]; };
    const auto counted = [this] {
        if (--m->pending[profit] == 0)
            emit sectionSettled(profit);
    };
    m->pending[profit] = 3;
    _ask(this, m->kpi.profitSnapshot(m->range.from, m->range.to), current, counted, [state, render](ProfitSnapshot s) {
        state->snapshot = s;
        render();
    });
    _ask(this, m->kpi.topItemsByProfit(m->range.from, m->range.to), current, counted,
         [state, render](std::vector<NamedAmount> list) {
             state->byProfit = std::move(list);
             render();
         });
    _ask(this, m->kpi.topItemsByMargin(m->range.from, m->range.to), current, counted,
         [state, render](std::vector<NamedAmount> list) {
             state->byMargin = std::move(list);
             render();
         });
}

void BusinessHealthScreen::buildCash()
{
    QVBoxLayout *section = m->sections[cash];
    QWidget *holder = section->parentWidget();
    section->addWidget(_loading(holder));
    struct State
    {
        std::optional<CashPosition> position;
        std::optional<std::optional<double>> dso, collected;
        std::optional<std::vector<AgeingBucket>> ageing;
    };
    auto state = std::make_shared<State>();
    const quint64 gen = m->generation[cash];
    const auto render = [this, state, section, holder] {
        if (!state->position)
            return;
        _clear(section);
        const CashPosition &p = *state->position;
        section->addWidget(_sectionTitle(QStringLiteral("CASH & COLLECTION"), holder));
        section->addWidget(
            _kpiRow({_kpi(QStringLiteral("CashBank"), QStringLiteral("Cash + bank"), inr(p.cash + p.bank), Tint::teal),
                     _kpi(QStringLiteral("ToCollect"), QStringLiteral("To collect"), inr(p.debtors), Tint::green, {},
                          [this] {
                              if (m->actions.openReminders)
                                  m->actions.openReminders();
                          }),
                     _kpi(QStringLiteral("ToPay"), QStringLiteral("To pay"), inr(p.creditors), Tint::red, {},
                          [this] {
                              if (m->actions.openPayables)
                                  m->actions.openPayables();
                          })},
                    holder));
        section->addWidget(_miniRow(QStringLiteral("workingCapitalRow"), QStringLiteral("Working capital"),
                                    inr(p.workingCapital()),
                                    QStringLiteral("Cash plus what is owed to you, less what you owe"), holder));
        if (state->dso && *state->dso) {
            const double days = **state->dso;
            section->addWidget(_miniRow(QStringLiteral("dsoRow"), QStringLiteral("Average days to get paid"),
                                        fixed(days, 0) + QStringLiteral(" days"),
                                        days > 45 ? QStringLiteral("Slow \u2014 money is sitting with customers")
                                                  : QStringLiteral("Healthy"),
                                        holder));
        }
        if (state->collected && *state->collected)
            section->addWidget(_miniRow(QStringLiteral("collectionRow"), QStringLiteral("Collected at billing"),
                                        fixed(**state->collected, 0) + QLatin1Char('%'), {}, holder));
        if (state->ageing) {
            const std::vector<AgeingBucket> &buckets = *state->ageing;
            double largest = 0;
            bool any = false;
            for (const AgeingBucket &b : buckets) {
                largest = std::max(largest, b.amount);
                any = any || b.amount != 0;
            }
            if (any) {
                auto *block = new QWidget(holder);
                block->setObjectName(QStringLiteral("ageingBlock"));
                auto *column = new QVBoxLayout(block);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(6);
                column->addWidget(_smallTitle(QStringLiteral("Overdue by age"), block));
                const StatusColors &colors = currentStatusColors();
                for (const AgeingBucket &b : buckets) {
                    auto *line = new QWidget(block);
                    line->setObjectName(QStringLiteral("ageingLine"));
                    auto *row = new QHBoxLayout(line);
                    row->setContentsMargins(0, 0, 0, 0);
                    QLabel *label = _text(QStringLiteral("ageingLabel"), b.label, line);
                    label->setFont(_scaled(label->font(), 11));
                    label->setFixedWidth(84);
                    row->addWidget(label);
                    const QColor fill = b.label.startsWith(QLatin1String("90"))   ? colors.barBad
                                        : b.label.startsWith(QLatin1String("61")) ? colors.barCaution
                                                                                  : colors.barGood;
                    auto *barWidget = new FractionBar(largest == 0 ? 0 : b.amount / largest, fill, line);
                    barWidget->setObjectName(QStringLiteral("ageingBar"));
                    row->addWidget(barWidget, 1);
                    QLabel *amount = _text(QStringLiteral("ageingAmount"), inr(b.amount), line);
                    amount->setFont(_scaled(amount->font(), 12, QFont::DemiBold));
                    amount->setFixedWidth(92);
                    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    row->addWidget(amount);
                    column->addWidget(line);
                }
                section->addWidget(block);
            }
        }
    };
    const auto current = [this, gen] { return gen == m->generation[cash]; };
    const auto counted = [this] {
        if (--m->pending[cash] == 0)
            emit sectionSettled(cash);
    };
    m->pending[cash] = 4;
    _ask(this, m->kpi.cashPosition(), current, counted, [state, render](CashPosition p) {
        state->position = p;
        render();
    });
    _ask(this, m->kpi.daysSalesOutstanding(m->range.from, m->range.to), current, counted,
         [state, render](std::optional<double> d) {
             state->dso = d;
             render();
         });
    _ask(this, m->kpi.collectionRate(m->range.from, m->range.to), current, counted,
         [state, render](std::optional<double> r) {
             state->collected = r;
             render();
         });
    _ask(this, m->kpi.receivableAgeing(), current, counted, [state, render](std::vector<AgeingBucket> b) {
        state->ageing = std::move(b);
        render();
    });
}

void BusinessHealthScreen::buildTrend()
{
    QVBoxLayout *section = m->sections[trend];
    QWidget *holder = section->parentWidget();
    const QDateTime now = m->clock.now();
    const QDate today = now.date();
    const int deadDays = deadStockDaysFromSettings(m->settings);
    struct State
    {
        std::optional<double> thisMonth, lastMonth;
        std::optional<std::vector<DayPoint>> days;
        std::optional<std::vector<NamedAmount>> customers, dead;
    };
    auto state = std::make_shared<State>();
    const quint64 gen = m->generation[trend];
    const auto render = [this, state, section, holder, deadDays] {
        _clear(section);
        section->addWidget(_sectionTitle(QStringLiteral("SALES TREND"), holder));
        if (!state->thisMonth || !state->lastMonth) {
            section->addWidget(_loading(holder));
        } else {
            const double current = *state->thisMonth, last = *state->lastMonth;
            QFrame *change = nullptr;
            if (last != 0) {
                const double pct = (current - last) / last * 100;
                change = _kpi(QStringLiteral("Change"), QStringLiteral("Change"),
                              (pct >= 0 ? QStringLiteral("+") : QString()) + fixed(pct, 0) + QLatin1Char('%'),
                              pct >= 0 ? Tint::green : Tint::red);
            } else {
                change = _kpi(QStringLiteral("Change"), QStringLiteral("Change"), QStringLiteral("\u2014"), Tint::grey);
            }
            section->addWidget(_kpiRow(
                {_kpi(QStringLiteral("ThisMonth"), QStringLiteral("This month"), inr(current), Tint::blue),
                 _kpi(QStringLiteral("LastMonth"), QStringLiteral("Last month"), inr(last), Tint::grey), change},
                holder));
        }
        if (state->days && !state->days->empty()) {
            section->addWidget(_smallTitle(QStringLiteral("Last 30 days"), holder));
            section->addWidget(new SalesSparkline(*state->days, holder));
        }
        section->addWidget(_topList(
            QStringLiteral("topCustomers"), QStringLiteral("Top customers"), state->customers,
            [](const NamedAmount &e) { return fixed(e.secondary, 0) + QStringLiteral(" bills"); },
            QStringLiteral("No customer sales in this period"), holder));
        section->addWidget(_topList(
            QStringLiteral("deadStock"), QStringLiteral("Dead stock (no sale in %1 days)").arg(deadDays), state->dead,
            [](const NamedAmount &e) { return qty(e.secondary) + QStringLiteral(" left"); },
            QStringLiteral("Everything is moving"), holder));
    };
    render();
    const auto current = [this, gen] { return gen == m->generation[trend]; };
    const auto counted = [this] {
        if (--m->pending[trend] == 0)
            emit sectionSettled(trend);
    };
    const DateRange month = thisMonth(today), previous = lastMonth(today);
    m->pending[trend] = 5;
    _ask(this, m->kpi.salesTotal(month.from, month.to), current, counted, [state, render](double t) {
        state->thisMonth = t;
        render();
    });
    _ask(this, m->kpi.salesTotal(previous.from, previous.to), current, counted, [state, render](double t) {
        state->lastMonth = t;
        render();
    });
    _ask(this, m->kpi.dailySales(now.addDays(-30), now.addDays(1)), current, counted,
         [state, render](std::vector<DayPoint> d) {
             state->days = std::move(d);
             render();
         });
    _ask(this, m->kpi.topCustomers(m->range.from, m->range.to), current, counted,
         [state, render](std::vector<NamedAmount> list) {
             state->customers = std::move(list);
             render();
         });
    _ask(this, m->kpi.deadStock(now.addDays(-deadDays)), current, counted,
         [state, render](std::vector<NamedAmount> list) {
             state->dead = std::move(list);
             render();
         });
}

void BusinessHealthScreen::buildGst()
{
    QVBoxLayout *section = m->sections[gst];
    QWidget *holder = section->parentWidget();
    section->addWidget(_loading(holder));
    const QDate today = m->clock.now().date();
    const QDate due = QDate(today.year(), today.month(), 1).addMonths(1).addDays(19);
    const qint64 daysLeft = today.daysTo(due);
    struct State
    {
        std::optional<GstLiability> liability;
        std::optional<int64_t> missing;
    };
    auto state = std::make_shared<State>();
    const quint64 gen = m->generation[gst];
    const auto render = [state, section, holder, due, daysLeft] {
        if (!state->liability)
            return;
        _clear(section);
        const GstLiability &g = *state->liability;
        const double net = g.netPayable();
        section->addWidget(_sectionTitle(QStringLiteral("GST & COMPLIANCE"), holder));
        section->addWidget(_kpiRow(
            {_kpi(QStringLiteral("GstPayable"), net >= 0 ? QStringLiteral("GST payable") : QStringLiteral("Credit c/f"),
                  inr(std::fabs(net)), net > 0 ? Tint::orange : Tint::green),
             _kpi(QStringLiteral("OutputTax"), QStringLiteral("Output tax"),
                  inr(g.outputCgst + g.outputSgst + g.outputIgst), Tint::grey),
             _kpi(QStringLiteral("InputCredit"), QStringLiteral("Input credit"),
                  inr(g.inputCgst + g.inputSgst + g.inputIgst), Tint::grey)},
            holder));
        section->addWidget(_miniRow(QStringLiteral("gstr3bRow"), QStringLiteral("GSTR-3B due"),
                                    QLocale::c().toString(due, QStringLiteral("d MMM")),
                                    QStringLiteral("in %1 days").arg(daysLeft), holder));
        if (state->missing && *state->missing > 0) {
            const int64_t n = *state->missing;
            auto *card = new QFrame(holder);
            card->setObjectName(QStringLiteral("missingGstinCard"));
            const StatusColors &c = currentStatusColors();
            card->setStyleSheet(QStringLiteral("QFrame#missingGstinCard { background: %1; border-radius: 12px; } "
                                               "QFrame#missingGstinCard QLabel { color: %2; background: transparent; }")
                                    .arg(c.noticeFill.name(), c.onFill.name()));
            auto *row = new QHBoxLayout(card);
            row->setContentsMargins(12, 10, 12, 10);
            row->addWidget(makeGlyphLabel(Glyph::info, c.onFill, 22, card), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            QLabel *title = _text(QStringLiteral("missingGstinTitle"),
                                  QStringLiteral("%1 invoice%2 without a customer GSTIN")
                                      .arg(n)
                                      .arg(n == 1 ? QString() : QStringLiteral("s")),
                                  card);
            title->setFont(_scaled(title->font(), 13, QFont::DemiBold));
            QLabel *sub = _text(QStringLiteral("missingGstinSub"),
                                QStringLiteral("Fine for retail customers. If any are businesses, they cannot claim "
                                               "the credit."),
                                card);
            sub->setWordWrap(true);
            texts->addWidget(title);
            texts->addWidget(sub);
            row->addLayout(texts, 1);
            section->addWidget(card);
        }
    };
    const auto current = [this, gen] { return gen == m->generation[gst]; };
    const auto counted = [this] {
        if (--m->pending[gst] == 0)
            emit sectionSettled(gst);
    };
    m->pending[gst] = 2;
    _ask(this, gstLiability(m->db, m->range.from, m->range.to), current, counted, [state, render](GstLiability g) {
        state->liability = g;
        render();
    });
    _ask(this, m->kpi.invoicesMissingGstin(m->range.from, m->range.to), current, counted, [state, render](int64_t n) {
        state->missing = n;
        render();
    });
}

void BusinessHealthScreen::buildComposition()
{
    QVBoxLayout *section = m->sections[gst];
    QWidget *holder = section->parentWidget();
    section->addWidget(_loading(holder));
    const CompositionCategory category = compositionCategoryFromSettings(m->settings);
    const double rate = compositionRateFromSettings(m->settings);
    const quint64 gen = m->generation[gst];
    const auto current = [this, gen] { return gen == m->generation[gst]; };
    const auto counted = [this] {
        if (--m->pending[gst] == 0)
            emit sectionSettled(gst);
    };
    m->pending[gst] = 1;
    _ask(this, m->kpi.profitSnapshot(m->range.from, m->range.to), current, counted,
         [section, holder, category, rate](ProfitSnapshot s) {
             _clear(section);
             section->addWidget(_sectionTitle(QStringLiteral("COMPOSITION SCHEME (CMP-08 ESTIMATE)"), holder));
             const QString rateText = (rate == std::trunc(rate) ? fixed(rate, 0) : fixed(rate, 2)) + QLatin1Char('%');
             section->addWidget(_kpiRow(
                 {_kpi(QStringLiteral("Turnover"), QStringLiteral("Turnover"), inr(s.revenue), Tint::blue),
                  _kpi(QStringLiteral("CompositionRate"), category.label() + QStringLiteral(" rate"), rateText, Tint::grey),
                  _kpi(QStringLiteral("EstLiability"), QStringLiteral("Est. liability"), inr(s.revenue * rate / 100),
                       Tint::orange)},
                 holder));
             QLabel *note = _text(
                 QStringLiteral("compositionNote"),
                 QStringLiteral("Reference figure only \u2014 turnover for the period selected above \u00d7 the rate "
                                "set in Business Profile. Your actual CMP-08 is filed quarterly on the turnover for "
                                "that quarter; verify both the rate and the figure before paying."),
                 holder, "secondary");
             note->setWordWrap(true);
             note->setFont(_scaled(note->font(), 11));
             section->addWidget(note);
         });
}

const DateRange &BusinessHealthScreen::period() const { return m->range; }
QMenu *BusinessHealthScreen::periodMenu() const { return m->menu; }
int BusinessHealthScreen::pending(Section section) const { return m->pending[size_t(section)]; }
