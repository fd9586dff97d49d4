#pragma once

#include "core/accounting/account_type.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Rules of the account form that need no database: the code offered for a new account.

// The first code of a type's series: Asset 1000, Liability 2000, Equity 3000, Income 4000, Expense 5000.
int64_t accountCodeBase(AccountType type);

// The code offered for a new account of `type`, given the codes of the type's active accounts in code order
// (compared as text): starting at the type's base, every code that reads as a whole number at or above the
// running value moves it to that number plus 10.
int64_t suggestAccountCode(AccountType type, const std::vector<QString> &codesInOrder);
