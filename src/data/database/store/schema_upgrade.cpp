/*
 * Brings a company file from its stored schema version up to the newest one by replaying a fixed
 * list of steps. upgradeSteps() builds that list once, as data, through the small action builders;
 * upgradeSchema() walks it in order and hands each action to _runAction(), which creates a table,
 * adds a column, moves data, seeds accounts or builds indexes. Tables and columns take their
 * current definitions, so a table created early in the walk may already hold columns that later
 * steps name. Progress is not recorded here, so an action has to tolerate running twice.
 */
#include "data/database/store/schema_upgrade.h"

#include "data/database/store/app_database.h"
#include "data/sql/database.h"
#include "data/tables/account_groups_table.h"
#include "data/tables/accounts_table.h"
#include "data/tables/app_settings_table.h"
#include "data/tables/attachments_table.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/bank_imports_table.h"
#include "data/tables/bank_rules_table.h"
#include "data/tables/bank_txns_table.h"
#include "data/tables/bill_of_materials_table.h"
#include "data/tables/bom_lines_table.h"
#include "data/tables/bom_outputs_table.h"
#include "data/tables/item_colors_table.h"
#include "data/tables/item_sizes_table.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/job_work_challan_lines_table.h"
#include "data/tables/job_work_challans_table.h"
#include "data/tables/job_work_return_lines_table.h"
#include "data/tables/job_work_returns_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/units_table.h"
#include "data/tables/users_table.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/voucher_payments_table.h"
#include "data/tables/vouchers_table.h"

#include <stdexcept>

namespace {

// The accounts that manufacturing posting relies on (version 13) and the return accounts (version 14).
const SeedAccount kManufacturingAccounts[] = {
    {"5200", "Direct Labour (Manufacturing)", AccountType::expense, "Direct Expenses", "direct_labour"},
    {"5210", "Factory Overheads", AccountType::expense, "Direct Expenses", "factory_overheads"},
};
// 5050 belongs to the same expense group as the two accounts above, so seeding it reuses that root
// group when it exists; 4050 goes under a root group of type income.
const SeedAccount kReturnAccounts[] = {
    {"4050", "Sales Return", AccountType::income, "Direct Income", "sales_return"},
    {"5050", "Purchase Return", AccountType::expense, "Direct Expenses", "purchase_return"},
};

// A line of quantity 12 whose item is kept in "PCS" gets unit_code "PCS", unit_factor 1 and
// base_qty 12. The WHERE clause keeps a second run off lines that already have a unit. A line
// whose item has no unit stays NULL and is simply given the same values again.
const char *const kVoucherLineUnitsBackfill = "UPDATE voucher_lines\n"
                                              "SET unit_code = (\n"
                                              "    SELECT unit FROM items WHERE items.id = voucher_lines.item_id\n"
                                              "),\n"
                                              "unit_factor = 1,\n"
                                              "base_qty = qty\n"
                                              "WHERE unit_code IS NULL";
// TRIM only filters out blank names; the name comes back exactly as stored, so the backfill can
// match accounts on it with a plain equality. Names that differ in surrounding spaces therefore
// count as different groups.
const char *const kGroupNamesInUse = "SELECT DISTINCT type, group_name FROM accounts\n"
                                     "WHERE group_name IS NOT NULL AND TRIM(group_name) != ''";
// Nothing in this statement skips recipes that already have an output row, so running it twice
// would double them. _runBackfill() checks that the table is empty first.
const char *const kBomOutputsBackfill = "INSERT INTO bom_outputs (bom_id, item_id, qty)\n"
                                        "SELECT id, output_item_id, output_qty FROM bill_of_materials";

// Keeps the address of the schema, not a copy, so the schema must live as long as the static list
// of steps.
UpgradeAction _create(const sql::TableSchema &table)
{
    return {.kind = UpgradeActionKind::createTable, .table = &table};
}

// The name is checked while the list is being built, so a misspelt column fails on the first use
// of upgradeSteps(), whatever version the file has. _runAction() relies on this when it
// dereferences the column it looks up.
UpgradeAction _add(const sql::TableSchema &table, const char *column)
{
    if (!table.column(column))
        throw std::logic_error("The upgrade adds an unknown column " + table.name() + "." + column);
    return {.kind = UpgradeActionKind::addColumn, .table = &table, .column = column};
}

UpgradeAction _backfill(UpgradeBackfill backfill)
{
    return {.kind = UpgradeActionKind::backfill, .backfill = backfill};
}

// The span only points at the accounts, so the array behind it must have static lifetime, as the
// two arrays above do.
UpgradeAction _seed(std::span<const SeedAccount> seeds)
{
    return {.kind = UpgradeActionKind::seedAccounts, .seeds = seeds};
}

// The kind itself says which set of indexes to build; there is nothing else to carry.
UpgradeAction _indexes(UpgradeActionKind set)
{
    return {.kind = set};
}

// The id of the root group of a type and name, made when there is none. Groups made by hand before the
// upgrade may share a type and name: the oldest is taken, so that every opening settles on the same one.
int64_t _rootGroupId(sql::Executor &ex, const QString &type, const QString &name)
{
    // Only groups without a parent count: a subgroup with the same type and name is passed over,
    // and a new root group is made beside it.
    const sql::SqlValue found = ex.scalar("SELECT id FROM account_groups WHERE type = ? AND name = ? "
                                          "AND parent_id IS NULL ORDER BY id LIMIT 1",
                                          {type, name});
    if (!sql::isNull(found))
        return std::get<int64_t>(found);
    // Written without the length rule of group names: an account's group name has none, and refusing a long
    // one here would stop the upgrade at this group at every opening, leaving the company unopenable.
    ex.execute("INSERT INTO account_groups (name, type) VALUES (?, ?)", {name, type});
    return ex.lastInsertRowId();
}

// Needs the account_groups table and the group_id column, which arrive with version 12, so a
// seeding step must come after that one.
void _seedAccount(sql::Executor &ex, const AppDatabase &db, const SeedAccount &seed)
{
    const QString type = accountTypeName(seed.type);
    const QString groupName = QString::fromUtf8(seed.groupName);
    AccountsChanges account =
        AccountsChanges::insert(QString::fromUtf8(seed.code), QString::fromUtf8(seed.name), type);
    account.groupName = std::optional<QString>(groupName);
    // The group is looked up or made before the insert, so it exists afterwards even when the
    // account's code is taken and nothing is inserted. For 5200 this may create "Direct Expenses";
    // 5210 then finds it.
    account.groupId = std::optional<int64_t>(_rootGroupId(ex, type, groupName));
    account.systemKey = seed.systemKey ? std::optional<QString>(QString::fromUtf8(*seed.systemKey)) : std::nullopt;
    // An account that already holds the code stays as it is, whatever its name or system key.
    db.accounts().insertOrNothing(ex, account);
}

// Each case must give the same result when repeated, because a failure later in the upgrade makes
// the next opening run it again.
void _runBackfill(sql::Executor &ex, const AppDatabase &db, UpgradeBackfill backfill)
{
    switch (backfill) {
    case UpgradeBackfill::voucherLineUnits:
        ex.execute(kVoucherLineUnitsBackfill);
        return;
    // The account is found by its system key, so its name and code play no part. Setting the flag
    // again on a second run changes nothing.
    case UpgradeBackfill::bankFlag: {
        AccountsChanges flag;
        flag.isBankAccount = true;
        db.accounts().update(ex, flag, "\"system_key\" = ?", {QString("bank")});
        return;
    }
    // Works per pair of type and name: "Other" used by both income and expense accounts becomes
    // two groups. A repeated run finds the groups it made before and points the accounts to the
    // same ids. Accounts with a blank group name are left alone.
    case UpgradeBackfill::accountGroups:
        for (const sql::Row &pair : ex.select(kGroupNamesInUse)) {
            const QString type = pair.textValue("type");
            const QString name = pair.textValue("group_name");
            const int64_t groupId = _rootGroupId(ex, type, name);
            AccountsChanges group;
            group.groupId = std::optional<int64_t>(groupId);
            db.accounts().update(ex, group, "\"type\" = ? AND \"group_name\" = ?", {type, name});
        }
        return;
    case UpgradeBackfill::bomOutputs:
        // One statement fills the table, so a table that holds rows was filled before (or by the user).
        if (ex.selectOne("SELECT COUNT(*) AS n FROM bom_outputs")->intValue("n") == 0)
            ex.execute(kBomOutputsBackfill);
        return;
    }
}

// The switch has no default, so a new kind without a case here would do nothing and raise no error
// at run time.
void _runAction(sql::Executor &ex, const AppDatabase &db, const UpgradeAction &action)
{
    sql::SchemaCreator creator(ex);
    switch (action.kind) {
    case UpgradeActionKind::createTable:
        creator.createTable(sql::TableInfo(*action.table, &db));
        return;
    case UpgradeActionKind::createTableIfMissing:
        if (!AppDatabase::tableExists(ex, action.table->name()))
            creator.createTable(sql::TableInfo(*action.table, &db));
        return;
    // SQLite has no "if not exists" for adding a column and fails on a duplicate, hence the check.
    // The column can be there after a partial run, or because an earlier step created the whole
    // table: a file from version 12 gets production_lines with item_variant_id in step 13, and
    // step 22 then skips it.
    case UpgradeActionKind::addColumn:
        if (!AppDatabase::columnExists(ex, action.table->name(), action.column))
            creator.addColumn(sql::TableInfo(*action.table, &db), *action.table->column(action.column));
        return;
    case UpgradeActionKind::backfill:
        _runBackfill(ex, db, action.backfill);
        return;
    case UpgradeActionKind::seedAccounts:
        for (const SeedAccount &seed : action.seeds)
            _seedAccount(ex, db, seed);
        return;
    case UpgradeActionKind::performanceIndexes:
        AppDatabase::createPerformanceIndexes(ex);
        return;
    case UpgradeActionKind::manufacturingIndexes:
        AppDatabase::createManufacturingIndexes(ex);
        return;
    }
}

} // namespace

// These are the current descriptions, so they also contain columns that later steps add, such as
// doc_no of vouchers from version 5. The upgrade itself does not read this list.
const std::vector<const sql::TableSchema *> &firstVersionTables()
{
    static const std::vector<const sql::TableSchema *> tables = {
        &PartiesTable::description(), &ItemsTable::description(), &VouchersTable::description(),
        &VoucherLinesTable::description(), &AppSettingsTable::description()};
    return tables;
}

const std::vector<UpgradeStep> &upgradeSteps()
{
    // Built on the first call and shared afterwards. If a builder throws, the list stays unbuilt
    // and the next call tries again.
    static const std::vector<UpgradeStep> steps = [] {
        const auto &items = ItemsTable::description();
        const auto &vouchers = VouchersTable::description();
        const auto &lines = VoucherLinesTable::description();
        const auto &accounts = AccountsTable::description();
        const auto &boms = BillOfMaterialsTable::description();
        // Order matters twice. Steps must ascend, since the upgrade runs them as listed without
        // sorting. Within a step, a backfill, seed or index comes after the tables and columns it
        // uses: version 8 adds unit_code, unit_factor and base_qty before filling them.
        return std::vector<UpgradeStep>{
            {2, {_create(UsersTable::description()), _add(vouchers, "created_by")}},
            {3,
             {_create(accounts), _create(JournalEntriesTable::description()), _create(JournalLinesTable::description()),
              _add(items, "description"), _add(lines, "description"), _add(vouchers, "account_id"),
              _add(vouchers, "payment_account_id")}},
            {4, {_create(UnitsTable::description())}},
            {5, {_add(vouchers, "doc_no")}},
            {6,
             {_add(vouchers, "supplier_invoice_no"), _add(vouchers, "supplier_invoice_date"),
              _create(AttachmentsTable::description()), _create(BankImportsTable::description()),
              _create(BankTxnsTable::description()), _create(BankRulesTable::description())}},
            {7,
             {_add(items, "mrp"), _add(vouchers, "status"), _add(vouchers, "cancelled_at"),
              _add(vouchers, "cancelled_by"), _add(vouchers, "cancel_reason"), _create(AuditLogsTable::description())}},
            {8,
             {_add(items, "alt_unit"), _add(items, "alt_unit_factor"), _add(lines, "unit_code"),
              _add(lines, "unit_factor"), _add(lines, "base_qty"), _backfill(UpgradeBackfill::voucherLineUnits)}},
            {9, {_indexes(UpgradeActionKind::performanceIndexes)}},
            {10,
             {_add(accounts, "is_bank_account"), _add(accounts, "bank_name"), _add(accounts, "bank_account_no"),
              _add(accounts, "ifsc_code"), _backfill(UpgradeBackfill::bankFlag)}},
            {11, {_add(vouchers, "discount_type"), _add(vouchers, "discount_value")}},
            {12,
             {_create(AccountGroupsTable::description()), _add(accounts, "group_id"),
              _backfill(UpgradeBackfill::accountGroups)}},
            {13,
             {_create(boms), _create(BomLinesTable::description()), _create(ProductionLinesTable::description()),
              _add(vouchers, "labour_cost"), _add(vouchers, "overhead_cost"), _add(vouchers, "bom_id"),
              _add(items, "is_service"), _create(JobWorkChallansTable::description()),
              _create(JobWorkChallanLinesTable::description()), _create(JobWorkReturnsTable::description()),
              _create(JobWorkReturnLinesTable::description()), _seed(kManufacturingAccounts),
              _indexes(UpgradeActionKind::manufacturingIndexes)}},
            {14, {_seed(kReturnAccounts)}},
            {15,
             {_create(ItemColorsTable::description()), _create(ItemSizesTable::description()),
              _create(ItemVariantsTable::description()), _add(items, "has_variants"), _add(lines, "item_variant_id")}},
            {16, {_add(vouchers, "source_voucher_id")}},
            {17, {_add(boms, "default_labour_cost"), _add(boms, "default_overhead_cost")}},
            {18, {_create(BomOutputsTable::description()), _backfill(UpgradeBackfill::bomOutputs)}},
            {19, {_create(VoucherPaymentsTable::description())}},
            {20, {_add(items, "code")}},
            {21,
             {{.kind = UpgradeActionKind::createTableIfMissing,
               .table = &VoucherCreditAdjustmentsTable::description()}}},
            {22, {_add(ProductionLinesTable::description(), "item_variant_id")}},
        };
    }();
    return steps;
}

void upgradeSchema(sql::Executor &ex, const AppDatabase &db, int from, const UpgradeActionHook &beforeAction)
{
    for (const UpgradeStep &step : upgradeSteps()) {
        // A file at version 20 runs steps 21 and 22; one at 22 or above runs nothing.
        if (from >= step.version)
            continue;
        for (size_t i = 0; i < step.actions.size(); ++i) {
            // The hook is optional, and calling an empty std::function would throw. Indexes count
            // from 0, so (8, 5) announces the unit backfill of version 8. It is told of actions
            // that then find nothing to do, and an exception from it stops the upgrade before that
            // action.
            if (beforeAction)
                beforeAction(step.version, static_cast<int>(i));
            _runAction(ex, db, step.actions[i]);
        }
    }
}
