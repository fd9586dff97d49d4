/*
 * Builds the sheet's rows and their states from the same `kLedgerDisplaySwitches` table, so the
 * two match; the base class does the rest.
 */
#include "features/common/ledger_display_settings_sheet.h"

#include "core/export/ledger_display_options.h"

LedgerDisplaySettingsSheet::LedgerDisplaySettingsSheet(AppDatabase &db, QWidget *parent)
    : DisplaySwitchesSheet(
          db, QStringLiteral("ledgerDisplaySettings"), QStringLiteral("Configure columns"),
          QStringLiteral("Applies to this ledger on screen and on the printed / exported copy, everywhere in the app."),
          switchtable::rows(kLedgerDisplaySwitches), switchtable::states(kLedgerDisplaySwitches), parent)
{
}
