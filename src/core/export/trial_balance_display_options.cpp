/*
 * Turns stored settings text into display options by one exact string comparison.
 */
#include "core/export/trial_balance_display_options.h"

TrialBalanceDisplayOptions TrialBalanceDisplayOptions::fromSettings(const SettingsMap &settings)
{
    return {.showTransactions = settings.value(kShowTransactionsKey) == QStringLiteral("1")};
}
