/*
 * Shows a report period and turns button presses into new ones. A press works out today or the
 * current span, asks a picker where one is needed, and sends the answer out by signal; the stored
 * period changes only through setPeriod. Pickers are looked up in a fixed order: a function set on
 * the bar, then the dialogs service, then the modal dialogs built here. Pickers and label count
 * the last day in, while the stored end is the day after, so a day is added or removed at each
 * crossing.
 */
#include "features/common/period_bar.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "features/common/day_picker.h"
#include "features/common/icons.h"
#include "features/common/labels.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<int> pickFinancialYear(QWidget *parent, const QDate &today)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("financialYearDialog"));
    dialog.setWindowTitle(QStringLiteral("Select financial year"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *heading = plainLabel(QStringLiteral("financialYearTitle"), &dialog, "heading");
    heading->setText(QStringLiteral("Select financial year"));
    layout->addWidget(heading);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("financialYearList"));
    for (int year : financialYearChoices(today)) {
        auto *item = new QListWidgetItem(financialYearLabel(year), list);
        item->setData(Qt::UserRole, year);
    }
    list->setCurrentRow(1); // the year of today
    layout->addWidget(list);
    // Only the two handlers below fill this, so closing the dialog in any other way returns an
    // empty optional.
    std::optional<int> chosen;
    // Activation covers Enter on the current row, and the click handler covers a single mouse
    // click. Where the platform activates on a single click both run, and the second stores the
    // same year again.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, [&](QListWidgetItem *item) {
        chosen = item->data(Qt::UserRole).toInt();
        dialog.accept();
    });
    QObject::connect(list, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem *item) {
        chosen = item->data(Qt::UserRole).toInt();
        dialog.accept();
    });
    list->setFocus();
    // exec() blocks in its own event loop, which keeps the locals that the handlers hold by
    // reference alive while they can run.
    dialog.exec();
    return chosen;
}

std::optional<std::pair<QDate, QDate>> pickDateRange(QWidget *parent, const QDate &first, const QDate &last)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dateRangeDialog"));
    dialog.setWindowTitle(QStringLiteral("Change period"));
    auto *form = new QFormLayout(&dialog);
    // Both fields share the same limits. A starting day outside them is moved to the nearest
    // bound, so 31 Dec 2019 opens as 01 Jan 2020.
    const auto edit = [&](const QString &name, const QDate &day) {
        auto *e = new QDateEdit(day, &dialog);
        e->setObjectName(name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
        e->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
        return e;
    };
    auto *from = edit(QStringLiteral("fromDate"), first);
    auto *to = edit(QStringLiteral("toDate"), last);
    form->addRow(QStringLiteral("From"), from);
    form->addRow(QStringLiteral("To"), to);
    auto *error = plainLabel(QStringLiteral("rangeError"), &dialog, "error");
    error->hide();
    form->addRow(error);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("rangeButtons"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Equal days pass and mean a period of one day. With From 05 Apr and To 04 Apr the message
        // appears and the dialog stays open with both entries kept.
        if (to->date() < from->date()) {
            error->setText(QStringLiteral("To: on or after the first day"));
            error->show();
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    from->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The second day is still inclusive here; chooseRange adds the day that makes the end
    // exclusive.
    return std::pair{from->date(), to->date()};
}

std::optional<int> PeriodDialogs::pickFinancialYear(QWidget *parent, const QDate &today)
{
    // The leading :: is needed: without it the name would resolve to this member and the call
    // would recurse without end. The two methods below need it for the same reason.
    return ::pickFinancialYear(parent, today);
}

std::optional<std::pair<QDate, QDate>> PeriodDialogs::pickDateRange(QWidget *parent, const QDate &first,
                                                                    const QDate &last)
{
    return ::pickDateRange(parent, first, last);
}

std::optional<QDate> PeriodDialogs::pickDay(QWidget *parent, const QDate &current)
{
    return ::pickDay(parent, current);
}

PeriodDialogs &PeriodDialogs::standard()
{
    // Created on the first call and shared by all callers, who get a reference and must not delete
    // it.
    static PeriodDialogs dialogs;
    return dialogs;
}

// Leaves m_clock and m_dialogs null, so today() keeps returning the given day and the pickers fall
// back to the free functions unless setPickers supplies others.
PeriodBar::PeriodBar(const DateRange &period, const QDate &today, QWidget *parent)
    : QWidget(parent), m_period(period), m_today(today)
{
    build();
}

// Only the addresses of the clock and the dialogs are kept, so both must outlive the bar. m_today
// stays unset, as today() does not read it while there is a clock.
PeriodBar::PeriodBar(const DateRange &period, const Clock &clock, PeriodDialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_period(period), m_clock(&clock), m_dialogs(&dialogs)
{
    build();
}

QDate PeriodBar::today() const
{
    // The clock is read on each call, so a bar left open past midnight uses the new day.
    return m_clock ? m_clock->now().date() : m_today;
}

void PeriodBar::build()
{
    setObjectName(QStringLiteral("periodBar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 16, 8);
    m_row->setSpacing(8);
    m_text = plainLabel(QStringLiteral("periodText"), this);
    QFont strong = m_text->font();
    strong.setWeight(QFont::DemiBold);
    m_text->setFont(strong);
    // The stretch of 1 gives the label the spare width and pushes the buttons to the far end;
    // addTrailing later appends after them.
    m_row->addWidget(m_text, 1);
    const auto button = [this](const QString &text, const QString &name, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setProperty("flat", true);
        m_row->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("Month"), QStringLiteral("monthButton"), QStringLiteral("This month")),
            &QPushButton::clicked, this, &PeriodBar::chooseMonth);
    connect(button(QStringLiteral("FY"), QStringLiteral("fyButton"), QStringLiteral("Select financial year")),
            &QPushButton::clicked, this, &PeriodBar::chooseYear);
    auto *dates = button(QStringLiteral("Dates"), QStringLiteral("dateRangeButton"), QStringLiteral("Choose dates"));
    setGlyphIcon(dates, Glyph::calendar, 16, QPalette::Highlight);
    connect(dates, &QPushButton::clicked, this, &PeriodBar::chooseRange);
    // Fills the label for the first time, so m_text has to exist by now. The argument is the
    // member itself, which makes the assignment inside a harmless self-copy.
    setPeriod(m_period);
}

void PeriodBar::setPeriod(const DateRange &period)
{
    m_period = period;
    // The end is exclusive and expected at the start of a day, so one day is taken off: an end of
    // 1 Apr 00:00 shows as 31 Mar.
    m_text->setText(dmy(period.from) + QStringLiteral(" \u2014 ") + dmy(period.to.date().addDays(-1)));
}

void PeriodBar::addTrailing(QWidget *widget)
{
    // The bar becomes the parent and therefore deletes the widget along with itself.
    widget->setParent(this);
    m_row->addWidget(widget);
}

void PeriodBar::setPickers(std::function<std::optional<int>(const QDate &)> pickYear,
                           std::function<std::optional<std::pair<QDate, QDate>>(const QDate &, const QDate &)> pickRange)
{
    // An empty function is allowed and hands that choice back to the dialogs.
    m_pickYear = std::move(pickYear);
    m_pickRange = std::move(pickRange);
}

void PeriodBar::chooseMonth()
{
    const QDate day = today();
    const QDate first(day.year(), day.month(), 1);
    // Adding the month to day 1 avoids the clamping that a late day would meet in a shorter month.
    // On 31 Jan 2025 this gives 1 Jan to 1 Feb, the end excluded.
    emit periodChanged({first.startOfDay(), first.addMonths(1).startOfDay()});
}

void PeriodBar::chooseYear()
{
    const QDate day = today();
    // The first available source wins, and an empty answer from it ends the matter: the next
    // source is not tried.
    const auto year = m_pickYear ? m_pickYear(day)
                      : m_dialogs ? m_dialogs->pickFinancialYear(this, day)
                                  : pickFinancialYear(this, day);
    if (year)
        emit periodChanged(financialYearStarting(*year));
}

void PeriodBar::chooseRange()
{
    // Converts the exclusive end to the last day the user sees, so the picker opens on the same
    // days as the label shows.
    const QDate first = m_period.from.date(), last = m_period.to.date().addDays(-1);
    const auto range = m_pickRange ? m_pickRange(first, last)
                       : m_dialogs ? m_dialogs->pickDateRange(this, first, last)
                                   : pickDateRange(this, first, last);
    if (range)
        emit periodChanged({range->first.startOfDay(), range->second.addDays(1).startOfDay()});
}
