/*
 * Feeds the ledger switches to the shared switches sheet: one function gives the texts, the other
 * reads the on or off states from the settings. Both walk kLedgerDisplaySwitches in order, so a
 * state belongs to the row at the same position.
 */
#include "features/reports/ledger_display_settings_sheet.h"

#include "core/export/ledger_display_options.h"

namespace {

std::vector<DisplaySwitchRow> _rows()
{
    std::vector<DisplaySwitchRow> rows;
    for (const LedgerDisplaySwitch &s : kLedgerDisplaySwitches)
        rows.push_back({s.key, s.title, s.subtitle});
    return rows;
}

std::vector<bool> _states(const SettingsMap &settings)
{
    const LedgerDisplayOptions options = LedgerDisplayOptions::fromSettings(settings);
    std::vector<bool> on;
    // Each switch carries a pointer to its member in LedgerDisplayOptions, so a switch added to
    // the table is read here without further code.
    for (const LedgerDisplaySwitch &s : kLedgerDisplaySwitches)
        on.push_back(options.*(s.flag));
    return on;
}

} // namespace

LedgerDisplaySettingsSheet::LedgerDisplaySettingsSheet(AppDatabase &db, QWidget *parent)
    : DisplaySwitchesSheet(db, QStringLiteral("ledgerDisplaySettings"), QStringLiteral("Configure columns"),
                           QStringLiteral("Applies to this ledger on screen and on the printed / exported copy, everywhere in the app."), _rows(), _states, parent)
{
}

void showLedgerDisplaySettingsSheet(QWidget *parent, AppDatabase &db)
{
    // The sheet lives on the stack, so the call returns once it is closed.
    LedgerDisplaySettingsSheet sheet(db, parent);
    sheet.exec();
}
