#pragma once

#include "core/accounting/account_type.h"

#include <optional>
#include <vector>

// One top-level account group that the default chart creates: identified by its type together with its name.
struct SeedGroup
{
    const char *name = "";
    AccountType type = AccountType::asset;

    bool operator==(const SeedGroup &) const = default;
};

// The 37 ledgers every new company starts with, in the order they are written (account ids follow it; it is
// not the order of the codes).
const std::vector<SeedAccount> &defaultChart();

// The groups of the default chart in order of first appearance: 11 of them.
const std::vector<SeedGroup> &defaultChartGroups();

// The first default-chart row carrying a system key, or none when the chart has no account for it.
std::optional<SeedAccount> defaultAccountFor(const QString &systemKey);
