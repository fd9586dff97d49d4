#pragma once

#include "features/common/display_switch_table.h"

// "Configure": the four extra details of each day-book row.
class DaybookDisplaySettingsSheet : public DisplaySwitchesSheet
{
    Q_OBJECT
public:
    explicit DaybookDisplaySettingsSheet(AppDatabase &db, QWidget *parent = nullptr);
};

inline void showDaybookDisplaySettingsSheet(QWidget *parent, AppDatabase &db)
{
    switchtable::exec<DaybookDisplaySettingsSheet>(parent, db);
}
