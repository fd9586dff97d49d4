/*
 * Ties each ledger switch to its setting key, its texts and the option field it controls, and
 * fills the options by walking that table.
 */
#include "core/export/ledger_display_options.h"

const std::array<LedgerDisplaySwitch, 4> kLedgerDisplaySwitches{{
    {"ledger_show_reference", "Voucher / reference number", "e.g. \"Sale INV-104\", \"Receipt #12\"",
     &LedgerDisplayOptions::showReference},
    {"ledger_show_running_balance", "Running balance", "Balance after each entry",
     &LedgerDisplayOptions::showRunningBalance},
    {"ledger_show_opening_closing", "Opening & closing balance", "", &LedgerDisplayOptions::showOpeningClosing},
    {"ledger_show_group", "Group / sub-group", "Shown under the ledger name", &LedgerDisplayOptions::showGroup},
}};

LedgerDisplayOptions LedgerDisplayOptions::fromSettings(const SettingsMap &settings)
{
    LedgerDisplayOptions options;
    for (const LedgerDisplaySwitch &s : kLedgerDisplaySwitches) {
        const auto found = settings.constFind(QString::fromLatin1(s.key));
        // The missing key is tested apart from the value, because here it means on. A stored text
        // other than "1", even an empty one, means off.
        options.*(s.flag) = found == settings.cend() || *found == QLatin1String("1");
    }
    return options;
}
