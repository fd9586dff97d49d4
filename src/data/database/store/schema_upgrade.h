#pragma once

#include "core/accounting/account_type.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

class AppDatabase;

namespace sql {
class Executor;
class TableSchema;
} // namespace sql

// The data changes a step makes besides its tables and columns.
enum class UpgradeBackfill
{
    voucherLineUnits, // lines without a unit take their item's unit, factor 1 and their quantity as base
    bankFlag,         // the account with the system key "bank" is flagged as a bank ledger
    accountGroups,    // a root group per account type and group name, and the accounts pointed to it
    bomOutputs,       // every recipe's output item becomes its first output row
};

enum class UpgradeActionKind
{
    createTable,          // CREATE TABLE IF NOT EXISTS with the table's current definition
    createTableIfMissing, // the same, only when the file has no table of that name
    addColumn,            // ALTER TABLE … ADD COLUMN with the column's current definition, when it is missing
    backfill,
    seedAccounts, // each account inserted unless its code is taken, under its root group (made when missing)
    performanceIndexes,
    manufacturingIndexes,
};

struct UpgradeAction
{
    UpgradeActionKind kind = UpgradeActionKind::createTable;
    const sql::TableSchema *table = nullptr; // createTable, createTableIfMissing, addColumn
    std::string column = {};                 // addColumn
    UpgradeBackfill backfill = UpgradeBackfill::voucherLineUnits;
    std::span<const SeedAccount> seeds = {};
};

// One schema version: the actions, in order, that bring a file of the version before it up to it.
struct UpgradeStep
{
    int version = 0;
    std::vector<UpgradeAction> actions = {};
};

// The history of the company file, written once as data: the upgrade runs it and the generator of
// earlier-version files replays it. Version 1 had the tables below, without any column a step adds;
// every other table and column came with the step that names it.
const std::vector<const sql::TableSchema *> &firstVersionTables();
// Steps 2 to 22, in ascending order.
const std::vector<UpgradeStep> &upgradeSteps();

// Sees every upgrade action before it runs (its step's version and its index within the step).
using UpgradeActionHook = std::function<void(int step, int action)>;

// Runs every step whose version is above `from`, in order, each action committing by itself. Every action
// leaves one correct result when it runs again after a partial run, since a failed opening keeps the
// stored version and the next opening starts over from it.
void upgradeSchema(sql::Executor &ex, const AppDatabase &db, int from, const UpgradeActionHook &beforeAction = {});
