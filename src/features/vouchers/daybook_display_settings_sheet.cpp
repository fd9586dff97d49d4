#include "features/vouchers/daybook_display_settings_sheet.h"

#include "core/export/daybook_display_options.h"

namespace {

std::vector<DisplaySwitchRow> _rows()
{
    std::vector<DisplaySwitchRow> rows;
    for (const DaybookDisplaySwitch &s : kDaybookDisplaySwitches)
        rows.push_back({s.key, s.title, s.subtitle});
    return rows;
}

std::vector<bool> _states(const SettingsMap &settings)
{
    const DaybookDisplayOptions options = DaybookDisplayOptions::fromSettings(settings);
    std::vector<bool> on;
    for (const DaybookDisplaySwitch &s : kDaybookDisplaySwitches)
        on.push_back(options.*(s.flag));
    return on;
}

} // namespace

DaybookDisplaySettingsSheet::DaybookDisplaySettingsSheet(AppDatabase &db, QWidget *parent)
    : DisplaySwitchesSheet(db, QStringLiteral("daybookDisplaySettings"), QStringLiteral("Configure"),
                           QStringLiteral("Extra details to show on each Daybook row."), _rows(), _states, parent)
{
}

void showDaybookDisplaySettingsSheet(QWidget *parent, AppDatabase &db)
{
    DaybookDisplaySettingsSheet sheet(db, parent);
    sheet.exec();
}
