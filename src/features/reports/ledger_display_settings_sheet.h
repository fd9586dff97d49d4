#pragma once

#include "features/common/display_switches_sheet.h"

// "Configure columns": the four ledger switches, shared by every ledger of the company.
class LedgerDisplaySettingsSheet : public DisplaySwitchesSheet
{
    Q_OBJECT
public:
    explicit LedgerDisplaySettingsSheet(AppDatabase &db, QWidget *parent = nullptr);
};

void showLedgerDisplaySettingsSheet(QWidget *parent, AppDatabase &db);
