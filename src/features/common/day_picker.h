#pragma once

#include <QDate>

#include <optional>

class QWidget;

// The first and last day a date picker offers.
inline const QDate kFirstPickableDay(2020, 1, 1);
inline const QDate kLastPickableDay(2100, 1, 1);

// Asks for one day on a calendar that opens on `current` and offers the days from `first` to `last`; none when
// the dialog is cancelled or closed.
std::optional<QDate> pickDay(QWidget *parent, const QDate &current, const QDate &first = kFirstPickableDay,
                             const QDate &last = kLastPickableDay);
