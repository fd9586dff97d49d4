#pragma once

#include "core/settings/settings_map.h"

#include <QString>

#include <array>

// The extra details the day book shows on each row; each is on only when its setting is exactly "1".
struct DaybookDisplayOptions
{
    bool narration = false;
    bool reference = false;
    bool gstAmount = false;
    bool paymentMode = false;

    static DaybookDisplayOptions fromSettings(const SettingsMap &settings);
    bool operator==(const DaybookDisplayOptions &) const = default;
};

// One switch of the "Configure" sheet, in the sheet's order.
struct DaybookDisplaySwitch
{
    const char *key;
    const char *title;
    const char *subtitle; // empty when the switch has none
    bool DaybookDisplayOptions::*flag;
};

extern const std::array<DaybookDisplaySwitch, 4> kDaybookDisplaySwitches;
