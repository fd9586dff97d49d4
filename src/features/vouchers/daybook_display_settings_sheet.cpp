/*
 * The Daybook's "Configure" sheet: passes the shared switch sheet its texts and takes both the
 * rows and their states from kDaybookDisplaySwitches, so the two stay in step.
 */
#include "features/vouchers/daybook_display_settings_sheet.h"

#include "core/export/daybook_display_options.h"

DaybookDisplaySettingsSheet::DaybookDisplaySettingsSheet(AppDatabase &db, QWidget *parent)
    : DisplaySwitchesSheet(db, QStringLiteral("daybookDisplaySettings"), QStringLiteral("Configure"),
                           QStringLiteral("Extra details to show on each Daybook row."),
                           switchtable::rows(kDaybookDisplaySwitches), switchtable::states(kDaybookDisplaySwitches),
                           parent)
{
}
