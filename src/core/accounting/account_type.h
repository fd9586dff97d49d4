#pragma once

#include <QString>

#include <optional>

// The five account types. Accounts and account groups store a type by its lower-case name.
enum class AccountType { asset, liability, equity, income, expense };

// "asset", "liability", "equity", "income" or "expense": the stored name of a type.
QString accountTypeName(AccountType type);
// The type whose stored name equals the text exactly (case-sensitive, untrimmed); any other text is an expense.
AccountType accountTypeFrom(const QString &storedName);
// "Asset", "Liability", "Equity", "Income" or "Expense".
QString accountTypeLabel(AccountType type);

// One account to be seeded into a chart of accounts: its code, name, type, the name of the root group it
// belongs to, and its system key (none for an account that posting never looks up).
struct SeedAccount {
    const char *code;
    const char *name;
    AccountType type;
    const char *groupName;
    std::optional<const char *> systemKey;
};
