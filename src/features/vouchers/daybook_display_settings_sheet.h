#pragma once

#include "features/common/display_switches_sheet.h"

// "Configure": the four extra details of each day-book row.
class DaybookDisplaySettingsSheet : public DisplaySwitchesSheet
{
    Q_OBJECT
public:
    explicit DaybookDisplaySettingsSheet(AppDatabase &db, QWidget *parent = nullptr);
};

void showDaybookDisplaySettingsSheet(QWidget *parent, AppDatabase &db);
