#pragma once

#include "core/settings/settings_map.h"

#include <QString>

// How the trial balance's ledger rows are shown: the closing balance alone (the default), or the opening,
// the period's debits and credits, and the closing balance.
struct TrialBalanceDisplayOptions
{
    static inline const QString kShowTransactionsKey = QStringLiteral("trial_balance_show_transactions");

    bool showTransactions = false;

    // On exactly when the setting holds "1".
    static TrialBalanceDisplayOptions fromSettings(const SettingsMap &settings);
    bool operator==(const TrialBalanceDisplayOptions &) const = default;
};
