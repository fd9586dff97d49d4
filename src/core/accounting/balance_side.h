#pragma once

#include "core/accounting/account_type.h"

#include <QString>

// Ledger balances are signed by the account's nature: debit less credit for assets and expenses, credit less
// debit for liabilities, equity and income, so a positive balance lies on the account's normal side. A party's
// ledger is signed as an asset's (what the party owes is a debit).

// +1 for assets and expenses, −1 for liabilities, equity and income.
int ledgerSign(AccountType type);

enum class BalanceSide
{
    nil, // exactly 0
    debit,
    credit,
};
BalanceSide balanceSide(AccountType type, double signedBalance);

// How a side is put into words where a balance is shown.
enum class BalanceWording
{
    ledger, // "Debit balance", "Credit balance", "Nil": an account ledger's closing balance
    mark,   // "Dr", "Cr", "": a printed balance column
    party,  // "You will receive", "You will pay", "Nil": a party's closing balance (signed as an asset)
};
QString balanceSideText(AccountType type, double signedBalance, BalanceWording wording);
