#pragma once

#include <QDate>

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The first and last day a date picker offers.
inline const QDate kFirstPickableDay(2020, 1, 1);
inline const QDate kLastPickableDay(2100, 1, 1);

// Asks for one day on a calendar that opens on `current` and offers the days from `first` to `last`; none when
// the dialog is cancelled or closed.
std::optional<QDate> pickDay(QWidget *parent, const QDate &current, const QDate &first = kFirstPickableDay,
                             const QDate &last = kLastPickableDay);

// The names a day dialog is found by and the title it shows.
struct DayDialogNames
{
    QString dialog;
    QString title;
    QString calendar;
};

// Opens a calendar over `over` on `current`, offering the days from `first`; `done` gets the day taken (by OK,
// a double click or Enter on a day). Nothing is called when the dialog is cancelled.
void openDayDialog(QWidget *over, const QDate &current, const QDate &first, const DayDialogNames &names,
                   std::function<void(const QDate &)> done);
