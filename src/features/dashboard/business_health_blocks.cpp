/*
 * Builds the small widgets that a dashboard section is put together from, plus two painted ones,
 * the sparkline and the fraction bar. Each helper returns a new widget owned by the parent it is
 * given, except `kpi`, whose card has no parent until `kpiRow` adopts it. Label fonts are derived
 * with `scaled` from the label's own font. Colours set in palettes and style sheets are fixed when
 * the widget is built, so they follow a theme change only when it is built again; the painted
 * widgets look up the scheme or track colour at each paint.
 */
#include "features/dashboard/business_health_blocks.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "features/common/clickable_card.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"
#include "features/common/spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace healthblocks {

namespace {

// Each tint's name (the card's "tint" property) and its fill among the status colours, in the order of `Tint`.
struct TintLook
{
    const char *name;
    // A pointer to member, so the table stays constant while the colour itself is read from
    // whichever status colours are current at the call.
    QColor StatusColors::*fill;
};
constexpr TintLook kTints[] = {
    {"blue", &StatusColors::infoFill},  {"teal", &StatusColors::cashFill},    {"green", &StatusColors::goodFill},
    {"orange", &StatusColors::cautionFill}, {"red", &StatusColors::badFill}, {"grey", &StatusColors::neutralFill},
    {"amber", &StatusColors::noticeFill},
};
// Catches a tint added without a look, or the reverse, but not two rows in the wrong order. It
// counts up to `amber`, so that must stay the last enumerator: its value 6 asks for 7 rows.
static_assert(std::size(kTints) == size_t(Tint::amber) + 1);

const TintLook &_look(Tint tint)
{
    return kTints[size_t(tint)];
}

} // namespace

QFont scaled(QFont font, double points, QFont::Weight weight)
{
    // The size is relative to the font passed in: a 13-point font at 11 becomes 11 points, a
    // 26-point one 22. Scaling an already scaled font shrinks it twice, so pass the label's
    // untouched font. The font must be sized in points, as `pointSizeF` is -1 for one sized in
    // pixels.
    font.setPointSizeF(font.pointSizeF() * points / 13.0);
    font.setWeight(weight);
    return font;
}

void clear(QVBoxLayout *layout)
{
    // The layout itself stays and can be filled again at once. Late deletion matters when the
    // clearing is set off by one of the widgets in it, which is then still running its own code.
    clearLayoutItems(layout, WidgetDeletion::later);
}

QLabel *text(const QString &objectName, const QString &text, QWidget *parent, const char *role)
{
    QLabel *label = plainLabel(objectName, parent, role);
    label->setText(text);
    return label;
}

QWidget *loadingBlock(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("sectionLoading"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(24, 24, 24, 24);
    // Equal stretches on both sides keep the spinner centred at any width.
    row->addStretch();
    row->addWidget(new Spinner(24, box));
    row->addStretch();
    return box;
}

QLabel *sectionTitle(const QString &caption, QWidget *parent)
{
    QLabel *title = text(QStringLiteral("sectionTitle"), caption, parent);
    QFont font = scaled(title->font(), 11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    title->setFont(font);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, currentColorScheme().primary);
    title->setPalette(pal);
    title->setContentsMargins(0, 12, 0, 4);
    return title;
}

QFrame *kpi(const QString &key, const QString &label, const QString &value, Tint tint, const QString &sub,
            std::function<void()> action)
{
    // Without an action the card is a plain frame that does not react to clicks. The condition is
    // evaluated before the move, so `action` is still whole when it is tested.
    QFrame *card = action ? new ClickableCard(std::move(action)) : new QFrame;
    // The name doubles as the style sheet's id selector below, so `key` must be usable in one:
    // "Revenue" gives `QFrame#kpiRevenue`.
    card->setObjectName(QStringLiteral("kpi") + key);
    card->setProperty("tint", QString::fromLatin1(_look(tint).name));
    const StatusColors &c = currentStatusColors();
    // `%1` stands twice and both are filled with the object name. The id keeps the background on
    // the card itself, off any frames inside it. `name()` writes #rrggbb, so an alpha value in a
    // tint would be lost.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; } "
                                       "QFrame#%1 QLabel { color: %3; background: transparent; }")
                            .arg(card->objectName(), (c.*_look(tint).fill).name(), c.onFill.name()));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    QLabel *caption = text(QStringLiteral("kpiLabel"), label, card);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(scaled(caption->font(), 11));
    caption->setWordWrap(true);
    QLabel *figure = text(QStringLiteral("kpiValue"), value, card);
    figure->setAlignment(Qt::AlignCenter);
    figure->setFont(scaled(figure->font(), 15, QFont::Bold));
    // With no minimum and an ignored size hint, a long amount cannot widen its card and upset the
    // equal shares of the row. It may be cut off instead, hence the tooltip with the full value.
    figure->setMinimumWidth(0);
    figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    figure->setToolTip(value);
    column->addWidget(caption);
    column->addWidget(figure);
    if (!sub.isEmpty()) {
        QLabel *line = text(QStringLiteral("kpiSub"), sub, card);
        line->setAlignment(Qt::AlignCenter);
        line->setFont(scaled(line->font(), 10));
        line->setWordWrap(true);
        column->addWidget(line);
    }
    return card;
}

QWidget *kpiRow(std::initializer_list<QFrame *> cards, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("kpiRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QFrame *card : cards) {
        // From here on the row owns the card. The equal stretch of 1 shares out the width for any
        // number of cards.
        card->setParent(row);
        layout->addWidget(card, 1);
    }
    return row;
}

QWidget *miniRow(const QString &objectName, const QString &label, const QString &value, const QString &sub,
                  QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(objectName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(text(QStringLiteral("miniLabel"), label, row));
    if (!sub.isEmpty()) {
        QLabel *line = text(QStringLiteral("miniSub"), sub, row, "secondary");
        line->setFont(scaled(line->font(), 11));
        line->setWordWrap(true);
        texts->addWidget(line);
    }
    // The texts take all the spare width, which leaves the value at its natural width on the right
    // edge.
    layout->addLayout(texts, 1);
    QLabel *figure = text(QStringLiteral("miniValue"), value, row);
    figure->setFont(scaled(figure->font(), 13, QFont::DemiBold));
    layout->addWidget(figure, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget *topList(const QString &objectName, const QString &title, const std::optional<std::vector<NamedAmount>> &list,
                  const std::function<QString(const NamedAmount &)> &secondary, const QString &emptyText,
                  QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 4);
    column->setSpacing(4);
    QLabel *heading = text(QStringLiteral("topTitle"), title, box);
    heading->setFont(scaled(heading->font(), 11, QFont::DemiBold));
    column->addWidget(heading);
    // A list not read yet, one whose read failed and one without entries look the same here.
    if (!list || list->empty()) {
        column->addWidget(text(QStringLiteral("topEmpty"), emptyText, box, "secondary"));
        return box;
    }
    for (const NamedAmount &entry : *list) {
        auto *line = new QWidget(box);
        line->setObjectName(QStringLiteral("topEntry"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *name = text(QStringLiteral("topName"), entry.name, line);
        name->setToolTip(entry.name);
        // A long name is cut rather than pushing the amount out of the row; the tooltip shows it
        // whole.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(40);
        texts->addWidget(name);
        // `secondary` is called during the build only and not kept, so it may refer to the
        // caller's locals.
        QLabel *second = text(QStringLiteral("topSecondary"), secondary(entry), line, "secondary");
        second->setFont(scaled(second->font(), 11));
        texts->addWidget(second);
        row->addLayout(texts, 1);
        QLabel *amount = text(QStringLiteral("topAmount"), inr(entry.amount), line);
        amount->setFont(scaled(amount->font(), 13, QFont::DemiBold));
        row->addWidget(amount, 0, Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(line);
    }
    return box;
}

QWidget *smallTitle(const QString &caption, QWidget *parent)
{
    QLabel *label = text(QStringLiteral("blockTitle"), caption, parent);
    label->setFont(scaled(label->font(), 11, QFont::DemiBold));
    label->setContentsMargins(0, 8, 0, 2);
    return label;
}

} // namespace healthblocks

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
    // Ten pixels a day, so 30 days ask for 300. It is only a hint: painting and hit testing divide
    // the real width.
    return {int(m_points.size()) * 10, kHeight};
}

std::vector<double> SalesSparkline::barHeights(const std::vector<DayPoint> &points)
{
    // Starting from 0 means that a series with no positive total leaves `largest` at 0. Each bar
    // then gets the minimum height and nothing is divided by zero. Otherwise totals of 500, 1000
    // and 0 give 33, 66 and 2 pixels, and a negative day is also raised to 2.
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
    // The C locale keeps the month names in English whatever the system's language.
    return QLocale::c().toString(point.date.date(), QStringLiteral("d MMM")) + QLatin1Char('\n') + inr(point.total);
}

int SalesSparkline::barAt(int x) const
{
    // The tests for an empty series and a zero width come before the division. At 300 pixels and
    // 30 days, x = 45 gives 4.5 and so day 4, while x = 299 gives day 29.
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
    // Must divide the width as `barAt` does, or the tooltips would name the wrong day.
    const double slot = double(width()) / double(m_points.size());
    for (size_t i = 0; i < heights.size(); ++i) {
        // Each bar leaves a pixel free on either side of its slot: with slots of 10, bar 3 runs
        // from 31 to 39. The lower limit of 1 keeps bars visible when the slots get narrower than
        // 3 pixels.
        const QRectF bar(slot * double(i) + 1, height() - heights[i], std::max(1.0, slot - 2), heights[i]);
        painter.drawRoundedRect(bar, 2, 2);
    }
}

bool SalesSparkline::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Only x counts, so pointing above a short bar or into the gap beside it finds the day
        // too.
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
    // The fraction was clamped above, so 1.3 is kept and reported by `fraction()` as 1, and -0.2
    // as 0.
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
    // At zero the bare track is left. Half on a bar 120 pixels wide fills 60.
    if (m_fraction > 0) {
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
    }
}
