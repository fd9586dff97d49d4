#pragma once

#include "core/settings/settings_map.h"

#include <array>

// What every ledger shows, on screen and in print; each switch is on when its setting is missing or exactly
// "1", so a new company shows everything.
struct LedgerDisplayOptions
{
    bool showReference = true;
    bool showOpeningClosing = true;
    bool showRunningBalance = true;
    bool showGroup = true;

    static LedgerDisplayOptions fromSettings(const SettingsMap &settings);
    bool operator==(const LedgerDisplayOptions &) const = default;
};

// One switch of the "Configure columns" sheet, in the sheet's order.
struct LedgerDisplaySwitch
{
    const char *key;
    const char *title;
    const char *subtitle; // empty when the switch has none
    bool LedgerDisplayOptions::*flag;
};

extern const std::array<LedgerDisplaySwitch, 4> kLedgerDisplaySwitches;
