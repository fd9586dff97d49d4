#pragma once

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The card of an export that covers a period: a calendar, "Period" over the period itself ("periodLabel"),
// and "Change" ("changePeriodButton") to pick another.
struct PeriodCard
{
    QFrame *card = nullptr;
    QLabel *period = nullptr;
    QPushButton *change = nullptr;
};

PeriodCard periodCard(QWidget *parent);
