/*
 * Holds the default chart of accounts and derives its groups from it. The account rows are the
 * single source: the group list is collected from them, and the lookup by system key scans them.
 * Both lists are built on first use and then kept for the rest of the program, so callers may hold
 * on to the returned references.
 */
#include "core/accounting/chart_of_accounts.h"

#include "core/accounting/system_keys.h"

#include <cstring>

namespace {

using T = AccountType;
namespace K = SystemKey;

// Each row gives code, name, type, group and system key. A new row's position matters as well as
// its code, and a group name must be spelt exactly as in its sibling rows, or `_groups` makes a
// second group of it.
std::vector<SeedAccount> _chart()
{
    return {
        {"1000", "Cash in Hand", T::asset, "Current Assets", K::cash},
        {"1010", "Bank Account", T::asset, "Current Assets", K::bank},
        {"1100", "Sundry Debtors", T::asset, "Current Assets", K::debtors},
        {"1200", "Stock in Hand", T::asset, "Current Assets", K::stock},
        {"1300", "Input CGST", T::asset, "GST Credit", K::inputCgst},
        {"1310", "Input SGST", T::asset, "GST Credit", K::inputSgst},
        {"1320", "Input IGST", T::asset, "GST Credit", K::inputIgst},
        {"1400", "Furniture & Fixtures", T::asset, "Fixed Assets", std::nullopt},
        {"1410", "Equipment", T::asset, "Fixed Assets", std::nullopt},
        {"2000", "Sundry Creditors", T::liability, "Current Liabilities", K::creditors},
        {"2100", "Output CGST", T::liability, "GST Payable", K::outputCgst},
        {"2110", "Output SGST", T::liability, "GST Payable", K::outputSgst},
        {"2120", "Output IGST", T::liability, "GST Payable", K::outputIgst},
        {"2200", "Loans Payable", T::liability, "Loans", std::nullopt},
        {"3000", "Capital Account", T::equity, "Capital", K::capital},
        {"3010", "Drawings", T::equity, "Capital", std::nullopt},
        {"3100", "Opening Balance Equity", T::equity, "Capital", K::openingEquity},
        {"4000", "Sales", T::income, "Direct Income", K::sales},
        {"4050", "Sales Return", T::income, "Direct Income", K::salesReturn},
        {"4100", "Other Income", T::income, "Indirect Income", std::nullopt},
        {"4110", "Discount Received", T::income, "Indirect Income", std::nullopt},
        {"4900", "Round Off", T::income, "Indirect Income", K::roundOff},
        {"5000", "Purchases", T::expense, "Direct Expenses", K::purchases},
        {"5050", "Purchase Return", T::expense, "Direct Expenses", K::purchaseReturn},
        {"5010", "Freight & Transport", T::expense, "Direct Expenses", std::nullopt},
        {"5100", "Rent", T::expense, "Indirect Expenses", std::nullopt},
        {"5110", "Salaries & Wages", T::expense, "Indirect Expenses", std::nullopt},
        {"5120", "Electricity", T::expense, "Indirect Expenses", std::nullopt},
        {"5130", "Telephone & Internet", T::expense, "Indirect Expenses", std::nullopt},
        {"5140", "Repairs & Maintenance", T::expense, "Indirect Expenses", std::nullopt},
        {"5150", "Printing & Stationery", T::expense, "Indirect Expenses", std::nullopt},
        {"5160", "Bank Charges", T::expense, "Indirect Expenses", std::nullopt},
        {"5170", "Professional Fees", T::expense, "Indirect Expenses", std::nullopt},
        {"5180", "Travel & Conveyance", T::expense, "Indirect Expenses", std::nullopt},
        {"5900", "Miscellaneous Expenses", T::expense, "Indirect Expenses", std::nullopt},
        {"5200", "Direct Labour (Manufacturing)", T::expense, "Direct Expenses", K::directLabour},
        {"5210", "Factory Overheads", T::expense, "Direct Expenses", K::factoryOverheads},
    };
}

std::vector<SeedGroup> _groups()
{
    std::vector<SeedGroup> groups;
    // Going through defaultChart, not `_chart`, reuses the stored list and makes sure it is built
    // before the groups.
    for (const SeedAccount &a : defaultChart()) {
        // Only the pointer to the name is copied; it stays valid because the names are string
        // literals.
        const SeedGroup g{a.groupName, a.type};
        bool seen = false;
        // Names are compared by their text, since equal literals need not share an address. The
        // first four rows all name "Current Assets" as an asset group and add it once; "Input
        // CGST" then adds "GST Credit". The same name under another type would count as a separate
        // group.
        for (const SeedGroup &known : groups)
            seen = seen || (known.type == g.type && std::strcmp(known.name, g.name) == 0);
        if (!seen)
            groups.push_back(g);
    }
    return groups;
}

} // namespace

const std::vector<SeedAccount> &defaultChart()
{
    // A local static is initialised once, on the first call, even if several threads arrive
    // together.
    static const std::vector<SeedAccount> chart = _chart();
    return chart;
}

const std::vector<SeedGroup> &defaultChartGroups()
{
    static const std::vector<SeedGroup> groups = _groups();
    return groups;
}

std::optional<SeedAccount> defaultAccountFor(const QString &systemKey)
{
    // Rows without a system key are skipped before the key is read, so accounts such as "Rent" can
    // never be returned. The text must match exactly, case included; for example, the value of
    // K::roundOff finds account 4900. The result is a copy of the row, whose text pointers stay
    // valid.
    for (const SeedAccount &a : defaultChart())
        if (a.systemKey && systemKey == QLatin1String(*a.systemKey))
            return a;
    return std::nullopt;
}
