/*
 * Maps account types to stored names and labels through one table, and scans it to turn names back
 * into types.
 */
#include "core/accounting/account_type.h"

#include <array>

namespace {

struct TypeNames {
    AccountType type;
    const char *name;
    const char *label;
};

// Rows must keep the enum's order, because `_entry` uses the enum value as an index: income is 3
// and reads the fourth row.
constexpr std::array<TypeNames, 5> kTypes = {{
    {AccountType::asset, "asset", "Asset"},
    {AccountType::liability, "liability", "Liability"},
    {AccountType::equity, "equity", "Equity"},
    {AccountType::income, "income", "Income"},
    {AccountType::expense, "expense", "Expense"},
}};

const TypeNames &_entry(AccountType type) { return kTypes[static_cast<size_t>(type)]; }

} // namespace

QString accountTypeName(AccountType type) { return QString::fromLatin1(_entry(type).name); }

AccountType accountTypeFrom(const QString &storedName)
{
    for (const auto &t : kTypes)
        if (storedName == QLatin1String(t.name))
            return t.type;
    return AccountType::expense;
}

QString accountTypeLabel(AccountType type) { return QString::fromLatin1(_entry(type).label); }
