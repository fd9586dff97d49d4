#pragma once

#include "features/common/display_switches_sheet.h"

#include <array>
#include <cstddef>

// A display-options sheet drawn from a table of switches, each {key, title, subtitle, flag}, where `flag` points
// at the option the switch sets in an options type read by `Options::fromSettings` (the ledger's and the day
// book's tables in core/export).
namespace switchtable {

template <typename Flag> struct OptionsOf;
template <typename Options> struct OptionsOf<bool Options::*>
{
    using type = Options;
};

template <typename Switch, std::size_t N> std::vector<DisplaySwitchRow> rows(const std::array<Switch, N> &switches)
{
    std::vector<DisplaySwitchRow> out;
    for (const Switch &s : switches)
        out.push_back({s.key, s.title, s.subtitle});
    return out;
}

// The switches' states in the settings, in the table's order; the table is a global that outlives the sheet.
template <typename Switch, std::size_t N>
std::function<std::vector<bool>(const SettingsMap &)> states(const std::array<Switch, N> &switches)
{
    return [&switches](const SettingsMap &settings) {
        using Options = typename OptionsOf<decltype(Switch::flag)>::type;
        const Options options = Options::fromSettings(settings);
        std::vector<bool> on;
        for (const Switch &s : switches)
            on.push_back(options.*(s.flag));
        return on;
    };
}

// Shows a sheet of this kind over `parent` until it is closed.
template <typename Sheet> void exec(QWidget *parent, AppDatabase &db)
{
    Sheet sheet(db, parent);
    sheet.exec();
}

} // namespace switchtable
