/*
 * Shows the dashboard's money figures: a card with one amount, and a card that splits receivables
 * by age into a ring and a legend. A figure card starts out loading and is then driven from
 * outside by showAmount or showFailure, both ending in the settled signal. The ageing card fetches
 * its own data: reload starts the read, and the answer goes to showBuckets or to the failure page,
 * either way ending in loaded. Ring and legend share one colour table indexed by bucket.
 */
#include "features/dashboard/dashboard_figures.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/latest_read.h"
#include "features/common/labels.h"
#include "features/common/spinner.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Rounds halves away from zero before formatting: 12.25 becomes 122.5, then 123, and prints as
// "12.3".
QString _oneDecimal(double value)
{
    return QString::number(std::round(value * 10) / 10, 'f', 1);
}

} // namespace

QLabel *figureCardTitle(const QString &text, QWidget *parent)
{
    QLabel *title = plainLabel(QStringLiteral("cardTitle"), parent);
    title->setText(text);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    return title;
}

// ---- a card's states

namespace {

QLabel *_stateLine(const QString &name, const char *role, int height, QWidget *parent)
{
    QLabel *line = plainLabel(name, parent, role);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setFixedHeight(height);
    return line;
}

} // namespace

// The loading page is added first, and a QStackedWidget shows its first page until told otherwise,
// so a new stack starts on the spinner. The three pages share one height, which keeps the card
// steady when they switch.
FigureStates::FigureStates(int height, const QString &emptyName, const QString &emptyText, const QString &failedName,
                           QWidget *parent)
    : QStackedWidget(parent)
{
    auto *loading = new QWidget(this);
    loading->setFixedHeight(height);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->addStretch();
    loadingRow->addWidget(new Spinner(24, loading));
    loadingRow->addStretch();
    addWidget(loading);
    m_empty = _stateLine(emptyName, "secondary", height, this);
    m_empty->setText(emptyText);
    addWidget(m_empty);
    m_failed = _stateLine(failedName, "error", height, this);
    addWidget(m_failed);
}

void FigureStates::showEmpty()
{
    setCurrentWidget(m_empty);
}

void FigureStates::showFailure(const QString &text)
{
    m_failed->setText(text);
    setCurrentWidget(m_failed);
}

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
    // The Ignored policy with a zero minimum lets the row set the width, so a long amount does not
    // force the card wider.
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
    // Comes last because it writes to the value label and the spinner, which must exist by then.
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
    // A style sheet that selects on a property is not applied again when the property changes, so
    // the label is unpolished and polished to drop the error look of an earlier failure.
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
    // The label keeps to a short fixed text; the reason is reached through the tooltips and the
    // accessible name.
    m_value->setText(QStringLiteral("Could not load"));
    m_value->setToolTip(reason);
    m_value->setAccessibleName(m_caption + QStringLiteral(": could not load: ") + reason);
    setToolTip(m_caption + QStringLiteral(": could not load: ") + reason);
    emit settled();
}

// Picks the unit from the unrounded amount: 12,345,678 is at least one crore and gives "₹1.2Cr",
// while 250,000 gives "₹2.5L". Smaller amounts, and negative ones of any size, are left to inr.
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
    // Indexed by bucket position and built once, on the first call. Callers take the index modulo
    // 4, so a fifth bucket would reuse the first colour.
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

// Angles are degrees clockwise from twelve o'clock. Amounts 600, 0, 300 and 100 total 1000 and
// give bucket 0 a sweep of 216 from 0, bucket 2 a sweep of 108 from 216 and bucket 3 a sweep of 36
// from 324. Each arc keeps its bucket's original index, so skipping the empty bucket 1 does not
// shift the colours of the rest.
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
    // Arcs run clockwise from the top, so start and sweep are converted for Qt: a start of 216 and
    // a sweep of 108 become (90 - 216) * 16 = -2016 and -108 * 16 = -1728.
    for (const Arc &arc : parts) {
        QPen pen(colours()[size_t(arc.bucket) % 4], stroke);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
        painter.drawArc(ring, int(std::lround((90 - arc.start) * 16)), int(std::lround(-arc.sweep * 16)));
    }
    // One arc means a full circle; the ellipse drawn over it is a closed outline without ends, so
    // no joint shows at the top.
    if (parts.size() == 1) {
        QPen pen(colours()[size_t(parts.front().bucket) % 4], stroke);
        painter.setPen(pen);
        painter.drawEllipse(ring);
    }
}

// ---- ageing card

struct AgeingCard::Parts
{
    // The database and the clock are held by reference and used again by each reload, so both must
    // outlive the card.
    AppDatabase &db;
    const Clock &clock;
    std::array<int, 3> limits;
    LatestRead read{};
    // Set by the first answer, good or bad, and not cleared by a later reload.
    bool loaded = false;
    FigureStates *stack{};
    QWidget *chart{};
};

AgeingCard::AgeingCard(AppDatabase &db, const Clock &clock, const std::array<int, 3> &limits, QWidget *parent)
    : QFrame(parent), m(new Parts{.db = db, .clock = clock, .limits = limits})
{
    setObjectName(QStringLiteral("ageingCard"));
    setProperty("card", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(figureCardTitle(QStringLiteral("Receivables ageing"), this));
    m->stack = new FigureStates(100, QStringLiteral("nothingOutstanding"), QStringLiteral("Nothing outstanding"),
                                QStringLiteral("ageingFailed"), this);
    column->addWidget(m->stack);
}

AgeingCard::~AgeingCard()
{
    // Done in the body because members are destroyed after it, and QWidget's own deletion of
    // children comes later still, when the card's parts would be gone.
    deleteChildrenFirst(this);
}

// Asks the clock for the time on each call, so the ages move on with the day. The page on show
// stays until the answer arrives, so a refresh does not go back to the spinner.
void AgeingCard::reload()
{
    m->read.start(
        receivableAgeing(m->db, m->clock.now(), {m->limits[0], m->limits[1], m->limits[2]}), this,
        [this](const std::vector<AgeingBucket> &buckets) { showBuckets(buckets); },
        [this](std::exception_ptr error) {
            // A failed read is no good news: it says so instead of "Nothing outstanding".
            m->stack->showFailure(QStringLiteral("Could not load the ageing: ") + describeFailure(error));
            // A failure counts as loaded too, so whoever waits for the card gets an answer. A
            // chart from an earlier read stays in the stack, out of view, until the next
            // showBuckets removes it.
            m->loaded = true;
            emit loaded();
        });
}

void AgeingCard::showBuckets(const std::vector<AgeingBucket> &buckets)
{
    double total = 0;
    for (const AgeingBucket &b : buckets)
        total += b.amount;
    // removeWidget takes the page out of the stack without deleting it, so the old chart is
    // deleted separately. The pointer is cleared because the empty case below returns without
    // making a new chart.
    if (m->chart) {
        m->stack->removeWidget(m->chart);
        m->chart->deleteLater();
        m->chart = nullptr;
    }
    m->loaded = true;
    // The same test as in AgeingDonut::arcs, so a chart is built just when the ring has something
    // to draw.
    if (total <= 0) {
        m->stack->showEmpty();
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
    // Steps down half a point at a time and stops at about 6 points even if the text is still too
    // wide, so the loop ends.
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
    // Every bucket gets a line, zero ones included, though those have no arc; the shared index
    // gives swatch and arc the same colour.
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
    // Adding a page to a stack that already has pages does not show it, so the chart is selected
    // explicitly.
    m->stack->setCurrentWidget(m->chart);
    emit loaded();
}

bool AgeingCard::isLoaded() const { return m->loaded; }
