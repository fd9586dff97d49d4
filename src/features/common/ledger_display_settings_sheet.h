#pragma once

#include "features/common/display_switch_table.h"

// "Configure columns": the four ledger switches, shared by every ledger of the company.
class LedgerDisplaySettingsSheet : public DisplaySwitchesSheet
{
    Q_OBJECT
public:
    explicit LedgerDisplaySettingsSheet(AppDatabase &db, QWidget *parent = nullptr);
};

inline void showLedgerDisplaySettingsSheet(QWidget *parent, AppDatabase &db)
{
    switchtable::exec<LedgerDisplaySettingsSheet>(parent, db);
}
