/*
 * Shows a company's profit, cash, sales trend and GST figures for a chosen period, in four
 * sections that load and redraw independently. `setPeriod` stores the range and calls `rebuild`
 * for each section, which drops the old reads, empties the layout and runs the matching build
 * method. That method sets the section's pending count and starts its reads through `ask`; replies
 * go into a shared set of figures, and the section is drawn again from what has arrived. When the
 * count reaches zero, `sectionSettled` is emitted. A change in the settings rebuilds just the
 * trend and GST sections.
 */
#include "features/dashboard/business_health_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/gst/registration_type.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "core/theme/status_colors.h"
#include "data/database/store/settings_queries.h"
#include "data/database/reports/statement_queries.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/period_bar.h"
#include "features/common/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace healthblocks;

namespace {

// Each section reads on channels of its own, one a figure: section × kSlots + the figure's slot.
constexpr int kSlots = 8;

// A reply that keeps its value in `field` of a section's figures, then draws the section again.
template <class Figures, class Field, class Render>
auto keep(const std::shared_ptr<Figures> &state, Field Figures::*field, Render render)
{
    // The closure holds the figures by shared pointer, so they live as long as some reply may
    // still need them. Each build makes its own set, so figures of two periods cannot mix.
    return [state, field, render](const auto &value) {
        (*state).*field = value;
        // Drawing from whatever is there makes the order of the replies irrelevant.
        render();
    };
}

} // namespace

DateRange BusinessHealthScreen::thisMonth(const QDate &today)
{
    // Ranges run from midnight on the first day up to, but not including, midnight after the last:
    // 15 March gives 1 March to 1 April.
    const QDate first(today.year(), today.month(), 1);
    return {first.startOfDay(), first.addMonths(1).startOfDay()};
}

DateRange BusinessHealthScreen::lastMonth(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // `addMonths` carries over the year, so a day in January gives 1 December of the year before
    // to 1 January.
    return {first.addMonths(-1).startOfDay(), first.startOfDay()};
}

DateRange BusinessHealthScreen::lastThreeMonths(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // The current month counts as one of the three: 15 March gives 1 January to 1 April.
    return {first.addMonths(-2).startOfDay(), first.addMonths(1).startOfDay()};
}

QString BusinessHealthScreen::periodLine(const DateRange &range)
{
    // The range's end is exclusive, so the line shows the day before it: 1 March to 1 April 2024
    // reads "1 Mar — 31 Mar 2024". Only the end carries a year, even when the range began in an
    // earlier one.
    const QLocale c = QLocale::c();
    return c.toString(range.from.date(), QStringLiteral("d MMM")) + QStringLiteral(" \u2014 ") +
           c.toString(range.to.date().addDays(-1), QStringLiteral("d MMM yyyy"));
}

QString BusinessHealthScreen::fixed(double value, int decimals)
{
    // `std::round` takes halves away from zero, so 12.5 without decimals gives "13". A value like
    // -0.04 at one decimal rounds to negative zero, which the test below turns into a plain "0.0".
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0"
    return QString::number(rounded, 'f', decimals);
}

struct BusinessHealthScreen::Parts
{
    // The database and the clock are references into the company context, which must outlive the
    // screen.
    AppDatabase &db;
    const Clock &clock;
    Actions actions;
    DateRange range;
    bool settingsRead = false; // the settings watch has answered once
    // Stays at the defaults until the watch first answers; the first builds work with these.
    SettingsMap settings{};
    sql::WatchHandle settingsWatch{};
    // For each section, the reads of its current build that have not answered yet, by either value
    // or error. It is indexed by `Section`, as is `sections`.
    std::array<int, 4> pending{};
    // The layouts live as long as the screen; a rebuild replaces only what is in them.
    std::array<QVBoxLayout *, 4> sections{};
    QLabel *periodLine{};
    QMenu *menu{};
};

// The base class is initialised before `m`, so `actions.close` is read while `actions` is still
// whole; only then is it moved into Parts. The screen opens on the current month.
BusinessHealthScreen::BusinessHealthScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : ColumnPage(QStringLiteral("Business Health"), actions.close, {960, 4, QMargins(16, 8, 16, 24), 100}, parent),
      m(new Parts{.db = context.database(),
                  .clock = context.clock(),
                  .actions = std::move(actions),
                  .range = thisMonth(context.clock().now().date())})
{
    setObjectName(QStringLiteral("businessHealthScreen"));
    scroll()->setObjectName(QStringLiteral("healthScroll"));
    auto *menuButton = new QToolButton(titleBar());
    menuButton->setObjectName(QStringLiteral("periodMenuButton"));
    menuButton->setToolTip(QStringLiteral("Period"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    setGlyphIcon(menuButton, Glyph::calendar, 22, QPalette::ButtonText);
    m->menu = new QMenu(menuButton);
    m->menu->setObjectName(QStringLiteral("periodMenu"));
    // The first of each pair is the key that `choosePeriod` compares with, so the two lists must
    // agree; the second is the menu text.
    const std::pair<const char *, const char *> entries[] = {
        {"month", "This month"}, {"last", "Last month"}, {"quarter", "Last 3 months"}, {"fy", "Financial year"}};
    for (const auto &[value, label] : entries) {
        QAction *action = m->menu->addAction(QString::fromLatin1(label));
        action->setData(QString::fromLatin1(value));
        // The key is copied into the lambda, since the loop's variables are gone by the time the
        // entry is chosen.
        connect(action, &QAction::triggered, this, [this, v = QString::fromLatin1(value)] { choosePeriod(v); });
    }
    menuButton->setMenu(m->menu);
    titleBar()->addTrailing(menuButton);

    m->periodLine = plainLabel(QStringLiteral("periodLine"), columnWidget(), "secondary");
    column()->addWidget(m->periodLine);
    // In the order of the `Section` values, because the other methods index the layouts made here
    // by section.
    const char *names[] = {"profitSection", "cashSection", "trendSection", "gstSection"};
    for (size_t i = 0; i < m->sections.size(); ++i) {
        // A holder for each section keeps its place in the column while its contents are cleared
        // and built again.
        auto *holder = new QWidget(columnWidget());
        holder->setObjectName(QString::fromLatin1(names[i]));
        m->sections[i] = new QVBoxLayout(holder);
        m->sections[i]->setContentsMargins(0, 0, 0, 0);
        m->sections[i]->setSpacing(6);
        column()->addWidget(holder);
    }
    column()->addStretch();

    // Retry reads every section again.
    setLoader([this] {
        // Brings the page's content back after a failed main read, then reads again for the period
        // last chosen, not for the current month.
        showContent();
        setPeriod(m->range);
    });
    // The reads start before the settings are known. If the first answer differs from the
    // defaults, the trend and GST sections are built a second time.
    setPeriod(m->range);
    // Only the trend (dead-stock days) and the GST section (registration) read the settings.
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        // Set before the comparison, because settings equal to the defaults return early and
        // `isSettled` would otherwise stay false.
        m->settingsRead = true;
        if (settings == m->settings)
            return;
        // Stored before the rebuilds, which take the dead-stock days and the registration type
        // from here.
        m->settings = settings;
        rebuild(trend);
        rebuild(gst);
    });
}

BusinessHealthScreen::~BusinessHealthScreen()
{
    // Called in the destructor's body, while Parts still exists for anything the child widgets
    // touch as they go. Left to QWidget, the children would be deleted after this class's members
    // are gone.
    deleteChildrenFirst(this);
}

void BusinessHealthScreen::choosePeriod(const QString &value)
{
    // Read at each choice, so a screen left open past the end of a month still picks the right
    // one. An unknown key changes nothing.
    const QDate today = m->clock.now().date();
    if (value == QLatin1String("month")) {
        setPeriod(thisMonth(today));
    } else if (value == QLatin1String("last")) {
        setPeriod(lastMonth(today));
    } else if (value == QLatin1String("quarter")) {
        setPeriod(lastThreeMonths(today));
    } else if (value == QLatin1String("fy")) {
        // Picking a year can run an event loop of its own, in which this screen may be deleted.
        // The pointer is therefore tested before any member is used again. Without a year the
        // period stays as it was.
        const QPointer<BusinessHealthScreen> self(this);
        const std::optional<int> year =
            m->actions.pickYear ? m->actions.pickYear(today) : pickFinancialYear(this, today);
        if (self && year)
            setPeriod(financialYearStarting(*year));
    }
}

void BusinessHealthScreen::setPeriod(const DateRange &range)
{
    // Must be stored before the rebuilds, since the build methods take their range from here.
    m->range = range;
    m->periodLine->setText(periodLine(range));
    // Sections are all rebuilt, including figures that do not depend on the period, because Retry
    // relies on this to read everything again.
    for (Section s : {profit, cash, trend, gst})
        rebuild(s);
}

bool BusinessHealthScreen::isSettled() const
{
    // The counts alone would not do: until the settings have answered, a finished section may
    // still be rebuilt.
    return m->settingsRead && std::all_of(m->pending.begin(), m->pending.end(), [](int n) { return n == 0; });
}

template <class T, class Apply>
void BusinessHealthScreen::ask(Section section, int slot, QFuture<T> future, Apply apply, bool main)
{
    // Each read has its own channel, section × 8 + slot: slot 2 of the section with value 1 is
    // channel 10. Slots must stay below `kSlots`, or they would run into the next section's
    // channels and `rebuild` would not drop them.
    load(
        std::move(future),
        [this, section, apply](const T &value) mutable {
            // The value is applied before it is counted, so the section is already drawn with it
            // when `sectionSettled` goes out.
            apply(value);
            counted(section);
        },
        section * kSlots + slot,
        [this, section, main](std::exception_ptr error) {
            // Only a main read's failure is reported to the page. Any other leaves its figure
            // empty, and the section is shown without it.
            if (main)
                loadFailed(error);
            // A failure counts as an answer too, or the section would never settle.
            counted(section);
        });
}

void BusinessHealthScreen::counted(Section section)
{
    // Relies on the build method having set the count before its first `ask`; `rebuild` alone
    // leaves it at zero.
    if (--m->pending[size_t(section)] == 0)
        emit sectionSettled(section);
}

void BusinessHealthScreen::rebuild(Section section)
{
    // What the section's earlier build still brings is dropped.
    for (int slot = 0; slot < kSlots; ++slot)
        dropLoad(section * kSlots + slot);
    // Dropped reads no longer count down, so what was left of the old count goes too. They have to
    // be dropped before the new build starts, as their closures would draw the old figures over
    // it.
    m->pending[size_t(section)] = 0;
    clear(m->sections[size_t(section)]);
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
        // Both variants use the GST section's layout, channels and count, so a switch of
        // registration type replaces one with the other through the same steps.
        if (businessRegistrationType(m->settings) == GstRegistrationType::composition)
            buildComposition();
        else
            buildGst();
        break;
    }
}

void BusinessHealthScreen::buildProfit()
{
    QVBoxLayout *section = m->sections[profit];
    QWidget *holder = section->parentWidget();
    section->addWidget(loadingBlock(holder));
    struct Figures
    {
        // An empty optional means that the read has not answered or has failed.
        std::optional<ProfitSnapshot> snapshot;
        std::optional<std::vector<NamedAmount>> byProfit, byMargin;
    };
    auto state = std::make_shared<Figures>();
    const auto render = [this, state, section, holder] {
        if (!state->snapshot)
            return; // the section stays on its progress indicator
        // This runs again for each reply after the snapshot, so the previous drawing, or the
        // spinner, is removed first.
        clear(section);
        const ProfitSnapshot &s = *state->snapshot;
        section->addWidget(sectionTitle(QStringLiteral("PROFIT & MARGIN"), holder));
        const double gross = s.grossMarginPct(), net = s.netProfit();
        // A gross margin of 15% or more is green, anything lower orange. A net result of exactly 0
        // counts as a profit. A loss appears as a positive amount under another label: -2500
        // becomes "Net loss" with the amount 2500, in red.
        section->addWidget(kpiRow(
            {kpi(QStringLiteral("Revenue"), QStringLiteral("Revenue"), inr(s.revenue), Tint::blue),
             kpi(QStringLiteral("GrossMargin"), QStringLiteral("Gross margin"), fixed(gross, 1) + QLatin1Char('%'),
                  gross >= 15 ? Tint::green : Tint::orange, inr(s.revenue - s.cogs)),
             kpi(QStringLiteral("NetProfit"), net >= 0 ? QStringLiteral("Net profit") : QStringLiteral("Net loss"),
                  inr(std::fabs(net)), net >= 0 ? Tint::green : Tint::red,
                  fixed(s.netMarginPct(), 1) + QStringLiteral("% of revenue"))},
            holder));
        section->addWidget(miniRow(QStringLiteral("cogsRow"), QStringLiteral("Cost of goods sold"), inr(s.cogs), {}, holder));
        section->addWidget(miniRow(QStringLiteral("opexRow"), QStringLiteral("Running expenses"), inr(s.opex), {}, holder));
        const auto margin = [](const NamedAmount &e) { return fixed(e.secondary, 0) + QStringLiteral("% margin"); };
        // Until its read answers, this list shows the text for no sales, as does the one below.
        section->addWidget(topList(QStringLiteral("mostProfitable"), QStringLiteral("Most profitable items"),
                                    state->byProfit, margin, QStringLiteral("No sales in this period"), holder));
        section->addWidget(topList(QStringLiteral("highestMargin"), QStringLiteral("Highest margin products"),
                                    state->byMargin, margin, QStringLiteral("No sales in this period"), holder));
    };
    // Must equal the number of `ask` calls below: too low and the section settles early, too high
    // and it never does. Only the snapshot is a main read, since nothing can be drawn without it.
    m->pending[profit] = 3;
    ask(profit, 0, profitSnapshot(m->db, m->range.from, m->range.to), keep(state, &Figures::snapshot, render), true);
    ask(profit, 1, topItemsByProfit(m->db, m->range.from, m->range.to), keep(state, &Figures::byProfit, render), false);
    ask(profit, 2, topItemsByMargin(m->db, m->range.from, m->range.to), keep(state, &Figures::byMargin, render), false);
}

void BusinessHealthScreen::buildCash()
{
    QVBoxLayout *section = m->sections[cash];
    QWidget *holder = section->parentWidget();
    section->addWidget(loadingBlock(holder));
    struct Figures
    {
        std::optional<CashPosition> position;
        // The outer optional tells whether the read has answered, the inner one whether there is a
        // figure to show.
        std::optional<std::optional<double>> dso, collected;
        std::optional<std::vector<AgeingBucket>> ageing;
    };
    auto state = std::make_shared<Figures>();
    const auto render = [this, state, section, holder] {
        // Figures that arrive before the position are kept but not drawn; the spinner stays until
        // then.
        if (!state->position)
            return;
        clear(section);
        const CashPosition &p = *state->position;
        section->addWidget(sectionTitle(QStringLiteral("CASH & COLLECTION"), holder));
        section->addWidget(
            kpiRow({kpi(QStringLiteral("CashBank"), QStringLiteral("Cash + bank"), inr(p.cash + p.bank), Tint::teal),
                     kpi(QStringLiteral("ToCollect"), QStringLiteral("To collect"), inr(p.debtors), Tint::green, {},
                          [this] {
                              // The action is looked up on the click, so the card is clickable
                              // even when none was given and then does nothing.
                              if (m->actions.openReminders)
                                  m->actions.openReminders();
                          }),
                     kpi(QStringLiteral("ToPay"), QStringLiteral("To pay"), inr(p.creditors), Tint::red, {},
                          [this] {
                              if (m->actions.openPayables)
                                  m->actions.openPayables();
                          })},
                    holder));
        section->addWidget(miniRow(QStringLiteral("workingCapitalRow"), QStringLiteral("Working capital"),
                                    inr(p.workingCapital()),
                                    QStringLiteral("Cash plus what is owed to you, less what you owe"), holder));
        // The row is left out both while the read is open and when it brought no figure.
        if (state->dso && *state->dso) {
            const double days = **state->dso;
            // The limit is tested on the unrounded figure: 45 is healthy, while 45.4 is shown as
            // 45 days and counts as slow.
            section->addWidget(miniRow(QStringLiteral("dsoRow"), QStringLiteral("Average days to get paid"),
                                        fixed(days, 0) + QStringLiteral(" days"),
                                        days > 45 ? QStringLiteral("Slow \u2014 money is sitting with customers")
                                                  : QStringLiteral("Healthy"),
                                        holder));
        }
        if (state->collected && *state->collected)
            section->addWidget(miniRow(QStringLiteral("collectionRow"), QStringLiteral("Collected at billing"),
                                        fixed(**state->collected, 0) + QLatin1Char('%'), {}, holder));
        if (state->ageing) {
            const std::vector<AgeingBucket> &buckets = *state->ageing;
            // The largest bucket sets the scale of the bars. `any` is separate because it also
            // notices negative amounts, which leave `largest` at 0; only when each amount is zero
            // is the whole block left out.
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
                column->addWidget(smallTitle(QStringLiteral("Overdue by age"), block));
                const StatusColors &colors = currentStatusColors();
                for (const AgeingBucket &b : buckets) {
                    auto *line = new QWidget(block);
                    line->setObjectName(QStringLiteral("ageingLine"));
                    auto *row = new QHBoxLayout(line);
                    row->setContentsMargins(0, 0, 0, 0);
                    QLabel *label = text(QStringLiteral("ageingLabel"), b.label, line);
                    label->setFont(scaled(label->font(), 11));
                    // Fixed widths here and on the amount make the bars of all lines start and end
                    // at the same place.
                    label->setFixedWidth(84);
                    row->addWidget(label);
                    // The colour hangs on how the label begins, so rewording the labels that
                    // `receivableAgeing` returns would change the colours. Anything not starting
                    // with 90 or 61 gets the good colour.
                    const QColor fill = b.label.startsWith(QLatin1String("90"))   ? colors.barBad
                                        : b.label.startsWith(QLatin1String("61")) ? colors.barCaution
                                                                                  : colors.barGood;
                    // Buckets of 20000 and 5000 give bars of 1 and 0.25. The test for zero avoids
                    // a division by zero when no amount is positive, and FractionBar clamps a
                    // negative share to an empty bar.
                    auto *barWidget = new FractionBar(largest == 0 ? 0 : b.amount / largest, fill, line);
                    barWidget->setObjectName(QStringLiteral("ageingBar"));
                    row->addWidget(barWidget, 1);
                    QLabel *amount = text(QStringLiteral("ageingAmount"), inr(b.amount), line);
                    amount->setFont(scaled(amount->font(), 12, QFont::DemiBold));
                    amount->setFixedWidth(92);
                    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    row->addWidget(amount);
                    column->addWidget(line);
                }
                section->addWidget(block);
            }
        }
    };
    // One for each of the four reads below. The position takes no period and the ageing goes by
    // the current time, so only the other two follow the chosen range.
    m->pending[cash] = 4;
    ask(cash, 0, cashPosition(m->db), keep(state, &Figures::position, render), true);
    ask(cash, 1, daysSalesOutstanding(m->db, m->range.from, m->range.to), keep(state, &Figures::dso, render), false);
    ask(cash, 2, collectionRate(m->db, m->range.from, m->range.to), keep(state, &Figures::collected, render), false);
    ask(cash, 3, receivableAgeing(m->db, m->clock.now()), keep(state, &Figures::ageing, render), false);
}

void BusinessHealthScreen::buildTrend()
{
    QVBoxLayout *section = m->sections[trend];
    QWidget *holder = section->parentWidget();
    // Read once, so that the figures of one build refer to the same moment.
    const QDateTime now = m->clock.now();
    const QDate today = now.date();
    // Used both for the heading and for the query's cut-off, so the two agree; a change in the
    // settings rebuilds the section.
    const int deadDays = deadStockDaysFromSettings(m->settings);
    struct Figures
    {
        std::optional<double> thisMonth, lastMonth;
        std::optional<std::vector<DayPoint>> days;
        std::optional<std::vector<NamedAmount>> customers, dead;
    };
    auto state = std::make_shared<Figures>();
    const auto render = [this, state, section, holder, deadDays] {
        // Unlike the profit and cash sections, this one is drawn before its main reads answer; the
        // spinner takes the place of the cards only.
        clear(section);
        section->addWidget(sectionTitle(QStringLiteral("SALES TREND"), holder));
        if (!state->thisMonth || !state->lastMonth) {
            section->addWidget(loadingBlock(holder));
        } else {
            const double current = *state->thisMonth, last = *state->lastMonth;
            QFrame *change = nullptr;
            // Without sales last month there is nothing to compare with, so a grey dash replaces
            // the percentage and the division is avoided. Otherwise 120000 after 100000 gives
            // "+20%"; the plus is added by hand, while `fixed` writes a minus itself.
            if (last != 0) {
                const double pct = (current - last) / last * 100;
                change = kpi(QStringLiteral("Change"), QStringLiteral("Change"),
                              (pct >= 0 ? QStringLiteral("+") : QString()) + fixed(pct, 0) + QLatin1Char('%'),
                              pct >= 0 ? Tint::green : Tint::red);
            } else {
                change = kpi(QStringLiteral("Change"), QStringLiteral("Change"), QStringLiteral("\u2014"), Tint::grey);
            }
            section->addWidget(kpiRow(
                {kpi(QStringLiteral("ThisMonth"), QStringLiteral("This month"), inr(current), Tint::blue),
                 kpi(QStringLiteral("LastMonth"), QStringLiteral("Last month"), inr(last), Tint::grey), change},
                holder));
        }
        // The chart and its title are left out altogether when there are no days, rather than
        // shown empty.
        if (state->days && !state->days->empty()) {
            section->addWidget(smallTitle(QStringLiteral("Last 30 days"), holder));
            section->addWidget(new SalesSparkline(*state->days, holder));
        }
        section->addWidget(topList(
            QStringLiteral("topCustomers"), QStringLiteral("Top customers"), state->customers,
            [](const NamedAmount &e) { return fixed(e.secondary, 0) + QStringLiteral(" bills"); },
            QStringLiteral("No customer sales in this period"), holder));
        section->addWidget(topList(
            QStringLiteral("deadStock"), QStringLiteral("Dead stock (no sale in %1 days)").arg(deadDays), state->dead,
            [](const NamedAmount &e) { return qty(e.secondary) + QStringLiteral(" left"); },
            QStringLiteral("Everything is moving"), holder));
    };
    // Draws the frame with its spinner at once, before any read has been started.
    render();
    // The cards compare calendar months as of today, whatever period is chosen. Of the reads
    // below, only the top customers follow `m->range`; the daily sales and the dead stock count
    // back from now.
    const DateRange month = thisMonth(today), previous = lastMonth(today);
    m->pending[trend] = 5;
    // Both totals are main reads, since the cards need the two of them.
    ask(trend, 0, salesTotal(m->db, month.from, month.to), keep(state, &Figures::thisMonth, render), true);
    ask(trend, 1, salesTotal(m->db, previous.from, previous.to), keep(state, &Figures::lastMonth, render), true);
    ask(trend, 2, dailySales(m->db, now.addDays(-30), now.addDays(1)), keep(state, &Figures::days, render), false);
    ask(trend, 3, topCustomers(m->db, m->range.from, m->range.to), keep(state, &Figures::customers, render), false);
    ask(trend, 4, deadStock(m->db, now.addDays(-deadDays)), keep(state, &Figures::dead, render), false);
}

void BusinessHealthScreen::buildGst()
{
    QVBoxLayout *section = m->sections[gst];
    QWidget *holder = section->parentWidget();
    section->addWidget(loadingBlock(holder));
    const QDate today = m->clock.now().date();
    // The 20th of the month after today's: on 15 March this is 1 April plus 19 days, so 20 April,
    // 36 days away. It goes by today and not by the chosen period, so the days left are never
    // below 20.
    const QDate due = QDate(today.year(), today.month(), 1).addMonths(1).addDays(19);
    const qint64 daysLeft = today.daysTo(due);
    struct Figures
    {
        std::optional<GstLiability> liability;
        std::optional<int64_t> missing;
    };
    auto state = std::make_shared<Figures>();
    const auto render = [state, section, holder, due, daysLeft] {
        // The number of missing GSTINs may come first; it waits in `state` until the liability is
        // there.
        if (!state->liability)
            return;
        clear(section);
        const GstLiability &g = *state->liability;
        const double net = g.netPayable();
        section->addWidget(sectionTitle(QStringLiteral("GST & COMPLIANCE"), holder));
        // A negative net is shown as a positive amount under "Credit c/f". Exactly 0 keeps the
        // payable label but is green, because there is nothing to pay.
        section->addWidget(kpiRow(
            {kpi(QStringLiteral("GstPayable"), net >= 0 ? QStringLiteral("GST payable") : QStringLiteral("Credit c/f"),
                  inr(std::fabs(net)), net > 0 ? Tint::orange : Tint::green),
             kpi(QStringLiteral("OutputTax"), QStringLiteral("Output tax"),
                  inr(g.outputCgst + g.outputSgst + g.outputIgst), Tint::grey),
             kpi(QStringLiteral("InputCredit"), QStringLiteral("Input credit"),
                  inr(g.inputCgst + g.inputSgst + g.inputIgst), Tint::grey)},
            holder));
        section->addWidget(miniRow(QStringLiteral("gstr3bRow"), QStringLiteral("GSTR-3B due"),
                                    QLocale::c().toString(due, QStringLiteral("d MMM")),
                                    QStringLiteral("in %1 days").arg(daysLeft), holder));
        // The card appears only when its read has answered with at least one invoice, so a failed
        // read shows nothing here. The wording follows the number: "1 invoice", "3 invoices".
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
            QLabel *title = text(QStringLiteral("missingGstinTitle"),
                                  QStringLiteral("%1 invoice%2 without a customer GSTIN")
                                      .arg(n)
                                      .arg(n == 1 ? QString() : QStringLiteral("s")),
                                  card);
            title->setFont(scaled(title->font(), 13, QFont::DemiBold));
            QLabel *sub = text(QStringLiteral("missingGstinSub"),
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
    m->pending[gst] = 2;
    ask(gst, 0, gstLiability(m->db, m->range.from, m->range.to), keep(state, &Figures::liability, render), true);
    ask(gst, 1, invoicesMissingGstin(m->db, m->range.from, m->range.to), keep(state, &Figures::missing, render), false);
}

void BusinessHealthScreen::buildComposition()
{
    QVBoxLayout *section = m->sections[gst];
    QWidget *holder = section->parentWidget();
    section->addWidget(loadingBlock(holder));
    // Category and rate are taken once per build and copied into the reply below; a change in the
    // settings starts a new build.
    const CompositionCategory category = compositionCategoryFromSettings(m->settings);
    const double rate = compositionRateFromSettings(m->settings);
    m->pending[gst] = 1;
    // With a single read there is nothing to gather, so the reply draws the section directly,
    // without a shared set of figures. Only the snapshot's revenue is used, as the turnover.
    ask(gst, 0, profitSnapshot(m->db, m->range.from, m->range.to),
         [section, holder, category, rate](ProfitSnapshot s) {
             clear(section);
             section->addWidget(sectionTitle(QStringLiteral("COMPOSITION SCHEME (CMP-08 ESTIMATE)"), holder));
             // A whole rate is written without decimals and any other with two: 1 becomes "1%",
             // 1.5 becomes "1.50%".
             const QString rateText = (rate == std::trunc(rate) ? fixed(rate, 0) : fixed(rate, 2)) + QLatin1Char('%');
             // The estimate is turnover × rate / 100: 200000 at 1% gives 2000.
             section->addWidget(kpiRow(
                 {kpi(QStringLiteral("Turnover"), QStringLiteral("Turnover"), inr(s.revenue), Tint::blue),
                  kpi(QStringLiteral("CompositionRate"), category.label() + QStringLiteral(" rate"), rateText, Tint::grey),
                  kpi(QStringLiteral("EstLiability"), QStringLiteral("Est. liability"), inr(s.revenue * rate / 100),
                       Tint::orange)},
                 holder));
             QLabel *note = text(
                 QStringLiteral("compositionNote"),
                 QStringLiteral("Reference figure only \u2014 turnover for the period selected above \u00d7 the rate "
                                "set in Business Profile. Your actual CMP-08 is filed quarterly on the turnover for "
                                "that quarter; verify both the rate and the figure before paying."),
                 holder, "secondary");
             note->setWordWrap(true);
             note->setFont(scaled(note->font(), 11));
             section->addWidget(note);
         }, true);
}

// The reference stays valid as long as the screen, but its value changes with the next
// `setPeriod`; copy it to keep a period.
const DateRange &BusinessHealthScreen::period() const { return m->range; }
QMenu *BusinessHealthScreen::periodMenu() const { return m->menu; }
int BusinessHealthScreen::pending(Section section) const { return m->pending[size_t(section)]; }
