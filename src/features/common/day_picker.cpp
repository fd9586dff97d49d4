/*
 * Asks for a day with a calendar in a dialog, in two ways: pickDay waits in a nested event loop
 * and returns the answer, while openDayDialog returns at once and hands the day to a callback. In
 * both, OK and activating a day lead to accept, and the calendar's selection is read only after
 * that.
 */
#include "features/common/day_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

std::optional<QDate> pickDay(QWidget *parent, const QDate &current, const QDate &first, const QDate &last)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dayPickerDialog"));
    dialog.setWindowTitle(QStringLiteral("Select date"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("dayCalendar"));
    calendar->setDateRange(first, last);
    // With a range of 1 to 3 May, a current day of 5 May starts on 3 May. std::clamp requires that
    // `first` is not after `last`.
    calendar->setSelectedDate(std::clamp(current, first, last));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("dayPickerButtons"));
    buttons->button(QDialogButtonBox::Ok)->setProperty("filled", true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click or Enter on a day takes it.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    calendar->setFocus();
    // Cancel, Escape and closing the window all end up here as no day.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendar->selectedDate();
}

void openDayDialog(QWidget *over, const QDate &current, const QDate &first, const DayDialogNames &names,
                   std::function<void(const QDate &)> done)
{
    auto *dialog = new QDialog(over);
    dialog->setObjectName(names.dialog);
    dialog->setWindowTitle(names.title);
    // The dialog outlives this function, so it is made on the heap and freed when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(names.calendar);
    calendar->setDateRange(first, kLastPickableDay);
    calendar->setSelectedDate(current);
    layout->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // The calendar still exists when this runs, as WA_DeleteOnClose deletes the dialog later from
    // the event loop. `done` is called unchecked, so it must not be empty, and it is skipped once
    // `over` is destroyed.
    QObject::connect(dialog, &QDialog::accepted, over, [calendar, done = std::move(done)] { done(calendar->selectedDate()); });
    dialog->open();
}
