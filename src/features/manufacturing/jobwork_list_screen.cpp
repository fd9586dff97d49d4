/*
 * Lists job-work challans for one direction at a time, with a two-part selector above the rows.
 * The direction, the loaded flag and the two buttons live in Parts. A change of direction goes
 * through setDirection() to watchRows(), which drops the old rows, and on to widen(), which starts
 * a watch with the current direction and limit; the watch delivers to showRows() or to
 * readFailed(). Scrolling to the end calls widen() alone, so the rows already shown are not
 * cleared first.
 */
#include "features/manufacturing/jobwork_list_screen.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_chip_colors.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/screen_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Any direction other than "sent" gets the text for received material, the same split
// setDirection() uses for the buttons.
QString _emptyText(const QString &direction)
{
    return direction == QLatin1String("sent")
               ? QStringLiteral("No challans yet. Raise one when material goes out to a job worker for processing.")
               : QStringLiteral("No challans yet. Raise one when a customer's material comes in for you to process.");
}

} // namespace

struct JobWorkListScreen::Parts
{
    Actions actions;
    QString direction = QStringLiteral("sent");
    // False from watchRows() until the first rows arrive, even an empty set. Reading a further
    // page leaves it as it is.
    bool loaded = false;
    QPushButton *sent = nullptr;
    QPushButton *received = nullptr;
};

// The base is built before m, so the button's lambda may touch m only when it runs, not while the
// base is constructed. The base also takes its copy of openChallan before actions is moved into m.
// Without a newChallan action the base gets an empty function.
JobWorkListScreen::JobWorkListScreen(CompanyContext &context, Actions actions, QWidget *parent)
    : TabListOf(context,
                {QStringLiteral("New Challan"), QStringLiteral("newChallanButton"), QStringLiteral("challanList"), {}},
                actions.newChallan ? std::function<void()>([this] { m->actions.newChallan(m->direction); })
                                   : std::function<void()>(),
                actions.openChallan, parent),
      m(new Parts{.actions = std::move(actions)})
{
    setObjectName(QStringLiteral("jobWorkListScreen"));
    // The two-part selector of the direction, above the rows.
    auto *selector = new QHBoxLayout;
    selector->setContentsMargins(16, 12, 16, 4);
    selector->setSpacing(0);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    // Each tuple holds the address of a field in Parts, so the loop both creates the button and
    // stores it in m->sent or m->received.
    for (auto [button, text, name, glyph] :
         {std::tuple{&m->sent, QStringLiteral("Sent out"), QStringLiteral("sentButton"), Glyph::arrowOutward},
          std::tuple{&m->received, QStringLiteral("Received in"), QStringLiteral("receivedButton"),
                     Glyph::arrowInward}}) {
        *button = new QPushButton(text, this);
        (*button)->setObjectName(name);
        (*button)->setCheckable(true);
        (*button)->setAutoDefault(false);
        (*button)->setProperty("segment", true);
        setGlyphIcon(*button, glyph, 18, QPalette::ButtonText);
        group->addButton(*button);
        selector->addWidget(*button, 1);
    }
    // Matches the initial direction in Parts; the two must change together.
    m->sent->setChecked(true);
    {
        const ColorScheme &scheme = currentColorScheme();
        const QString checked = QStringLiteral("QPushButton:checked { background: %1; color: %2; border-color: %1; }")
                                    .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name());
        m->sent->setStyleSheet(checked);
        m->received->setStyleSheet(checked);
    }
    column()->insertLayout(0, selector);
    // clicked is emitted for a press and not for setChecked(), so setDirection() can set the
    // buttons without calling itself again.
    connect(m->sent, &QPushButton::clicked, this, [this] { setDirection(QStringLiteral("sent")); });
    connect(m->received, &QPushButton::clicked, this, [this] { setDirection(QStringLiteral("received")); });

    // The newest page first; scrolling to the end reads the next.
    pageBy([this] { return rows().size(); }, [this] { widen(); });
    watchRows();
}

JobWorkListScreen::~JobWorkListScreen()
{
    // m is destroyed after this body but before the QWidget base would delete its children.
    // Deleting them here means that whatever they call on their way out still finds m.
    deleteChildrenFirst(this);
}

const QString &JobWorkListScreen::direction() const
{
    return m->direction;
}

bool JobWorkListScreen::isLoaded() const
{
    return m->loaded;
}

// Asking for the direction already shown does nothing, so the rows and the limit stay. Otherwise
// the direction and the limit are set before watchRows(), because the new watch reads both.
void JobWorkListScreen::setDirection(const QString &direction)
{
    if (direction == m->direction)
        return;
    m->direction = direction;
    resetLimit();
    // In an exclusive group the checked button cannot be unchecked directly; checking the other
    // one does it. Setting both covers either direction: for "received" the first call has no
    // effect and the second moves the check.
    m->sent->setChecked(direction == QLatin1String("sent"));
    m->received->setChecked(direction != QLatin1String("sent"));
    watchRows();
}

// Replaces the watch with one that reads up to the current limit(). Direction and limit are read
// when the lambda runs, not when it is made.
void JobWorkListScreen::widen()
{
    rewatch([this] {
        return watchJobWorkChallans(
            context().database(), context().clock(), this, m->direction,
            [this](const std::vector<JobWorkChallanRow> &rows) { showRows(rows); },
            [this](std::exception_ptr error) { readFailed(error); }, limit());
    });
}

// Also called from outside to read the rows again after a failure, so it keeps the direction and
// the limit.
void JobWorkListScreen::watchRows()
{
    m->loaded = false;
    // Until the direction's first rows arrive its own empty text shows, not the other direction's rows.
    forgetRows();
    rowList()->setEmptyText(_emptyText(m->direction));
    rowList()->clear();
    widen();
}

// The due part appears only when a return date is set, and the overdue mark comes from the row's
// flag, not from comparing dates here.
QString JobWorkListScreen::subtitleFor(const JobWorkChallanRow &row)
{
    QString text = dmy(row.date);
    if (row.expectedReturnDate)
        text += QStringLiteral(" · due ") + dmy(*row.expectedReturnDate);
    if (row.overdue)
        text += QStringLiteral(" · OVERDUE");
    return text;
}

void JobWorkListScreen::showRows(const std::vector<JobWorkChallanRow> &rows)
{
    m->loaded = true;
    setRows(rows, [](const JobWorkChallanRow &row) {
        const bool cancelled = row.status == QLatin1String("cancelled");
        const bool closed = row.status == QLatin1String("closed");
        // The order matters: a cancelled or closed challan keeps its own tone even when its
        // overdue flag is set, and only the remaining ones turn to alert.
        const StatusTone tone = cancelled     ? StatusTone::cancelled
                                : closed      ? StatusTone::done
                                : row.overdue ? StatusTone::alert
                                              : StatusTone::partway;
        const Glyph glyph = cancelled ? Glyph::block : closed ? Glyph::check : Glyph::truck;
        QLabel *state = plainLabel(QStringLiteral("rowState"), nullptr, "secondary");
        state->setText(cancelled ? QStringLiteral("Cancelled") : row.status);
        QLabel *subtitle = nullptr;
        QWidget *widget =
            makeListRow(makeToneBadge(glyph, tone, nullptr), row.docNo + QStringLiteral(" · ") + row.partyName,
                        subtitleFor(row), state, nullptr, &subtitle);
        // The subtitle's colour follows the overdue flag alone, not the tone chosen above.
        // makeListRow() has filled in the subtitle pointer by now.
        if (row.overdue) {
            subtitle->setProperty("role", "error");
            subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(chipColors(StatusTone::alert).fg.name()));
        }
        return widget;
    });
}
