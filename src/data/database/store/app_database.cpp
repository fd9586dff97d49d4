/*
 * Ties the accounting database together: it owns one description object per table, hands them out
 * by const reference, and tells the connection how to build, upgrade and prepare a database file.
 * The constructor makes the table objects first, because both the schema creation and the change
 * propagation rules are worked out from that one list. Opening then goes through the callbacks set
 * in migration(): onCreate lays down tables and indexes, onUpgrade runs the schema steps, and
 * beforeOpen sets what belongs to the connection and brings kept tables and supplementary indexes
 * up to date. The callbacks and rules refer back to this object, so it must stay at one address
 * while the connection is in use.
 */
#include "data/database/store/app_database.h"

#include "data/database/store/system_account_cache.h"
#include "data/database/store/supplementary_indexes.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/database/store/kept/rebuild_progress.h"
#include "data/sql/database_busy.h"
#include "data/sql/text_functions.h"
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

namespace {

// IF NOT EXISTS makes the list repeatable, but SQLite compares the index name alone. Changing the
// columns under a name already used does nothing on a file that has that index, so a changed
// definition needs a new name or a DROP first. In the two-column indexes the order matters: (type,
// date) suits one type over a range of dates, and (account_id, status) one account's rows in a
// given status.
const char *const kPerformanceIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_vouchers_type_date ON vouchers (type, date)",
    "CREATE INDEX IF NOT EXISTS idx_vouchers_party_id ON vouchers (party_id)",
    "CREATE INDEX IF NOT EXISTS idx_voucher_lines_voucher_id ON voucher_lines (voucher_id)",
    "CREATE INDEX IF NOT EXISTS idx_voucher_lines_item_id ON voucher_lines (item_id)",
    "CREATE INDEX IF NOT EXISTS idx_journal_lines_entry_id ON journal_lines (entry_id)",
    "CREATE INDEX IF NOT EXISTS idx_journal_lines_account_id ON journal_lines (account_id)",
    "CREATE INDEX IF NOT EXISTS idx_journal_lines_party_id ON journal_lines (party_id)",
    "CREATE INDEX IF NOT EXISTS idx_journal_entries_date ON journal_entries (date)",
    "CREATE INDEX IF NOT EXISTS idx_attachments_voucher_id ON attachments (voucher_id)",
    "CREATE INDEX IF NOT EXISTS idx_audit_logs_voucher_id ON audit_logs (voucher_id)",
    "CREATE INDEX IF NOT EXISTS idx_bank_txns_account_status ON bank_txns (account_id, status)",
    "CREATE INDEX IF NOT EXISTS idx_bank_txns_import_id ON bank_txns (import_id)",
};

// Kept apart from the list above so that each can be run by itself through its own create
// function. The same rule on names holds here: an index that exists under the name is left as it
// is.
const char *const kManufacturingIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_bom_lines_bom_id ON bom_lines (bom_id)",
    "CREATE INDEX IF NOT EXISTS idx_bom_lines_item_id ON bom_lines (item_id)",
    "CREATE INDEX IF NOT EXISTS idx_boms_output_item_id ON bill_of_materials (output_item_id)",
    "CREATE INDEX IF NOT EXISTS idx_production_lines_voucher_id ON production_lines (voucher_id)",
    "CREATE INDEX IF NOT EXISTS idx_production_lines_item_id ON production_lines (item_id)",
    "CREATE INDEX IF NOT EXISTS idx_job_work_challans_party_id ON job_work_challans (party_id)",
    "CREATE INDEX IF NOT EXISTS idx_job_work_challans_direction_status ON job_work_challans (direction, status)",
    "CREATE INDEX IF NOT EXISTS idx_job_work_challan_lines_challan_id ON job_work_challan_lines (challan_id)",
    "CREATE INDEX IF NOT EXISTS idx_job_work_returns_challan_id ON job_work_returns (challan_id)",
    "CREATE INDEX IF NOT EXISTS idx_job_work_return_lines_return_id ON job_work_return_lines (return_id)",
    "CREATE INDEX IF NOT EXISTS idx_job_work_return_lines_challan_line_id ON job_work_return_lines (challan_line_id)",
};

} // namespace

// Defined here and not in the header, so code that includes the header does not pull in every
// table header. A new table needs a member, an initializer, an accessor and an entry in
// allSchemaEntities().
struct AppDatabase::Tables {
    // The initializers follow the order of the members, which is the order C++ constructs them in
    // whatever is written here. The database comes in as a plain const void *, and is still under
    // construction at this point, so it can serve as an address but not yet be used as a finished
    // AppDatabase.
    explicit Tables(const void *db)
        : parties(db), items(db), users(db), accountGroups(db), accounts(db), billOfMaterials(db), vouchers(db),
          itemVariants(db), voucherLines(db), appSettings(db), journalEntries(db), journalLines(db), units(db),
          attachments(db), bankImports(db), bankTxns(db), bankRules(db), auditLogs(db), bomLines(db), bomOutputs(db),
          productionLines(db), jobWorkChallans(db), jobWorkChallanLines(db), jobWorkReturns(db), jobWorkReturnLines(db),
          itemColors(db), itemSizes(db), voucherPayments(db), voucherCreditAdjustments(db)
    {
    }
    PartiesTable parties;
    ItemsTable items;
    UsersTable users;
    AccountGroupsTable accountGroups;
    AccountsTable accounts;
    BillOfMaterialsTable billOfMaterials;
    VouchersTable vouchers;
    ItemVariantsTable itemVariants;
    VoucherLinesTable voucherLines;
    AppSettingsTable appSettings;
    JournalEntriesTable journalEntries;
    JournalLinesTable journalLines;
    UnitsTable units;
    AttachmentsTable attachments;
    BankImportsTable bankImports;
    BankTxnsTable bankTxns;
    BankRulesTable bankRules;
    AuditLogsTable auditLogs;
    BomLinesTable bomLines;
    BomOutputsTable bomOutputs;
    ProductionLinesTable productionLines;
    JobWorkChallansTable jobWorkChallans;
    JobWorkChallanLinesTable jobWorkChallanLines;
    JobWorkReturnsTable jobWorkReturns;
    JobWorkReturnLinesTable jobWorkReturnLines;
    ItemColorsTable itemColors;
    ItemSizesTable itemSizes;
    VoucherPaymentsTable voucherPayments;
    VoucherCreditAdjustmentsTable voucherCreditAdjustments;
};

// The base takes the connection first, then the members are made. The body relies on m_tables
// being set, since propagationRules() walks the tables.
AppDatabase::AppDatabase(std::unique_ptr<sql::Connection> connection)
    : sql::Database(std::move(connection)), m_tables(std::make_unique<Tables>(this)),
      m_systemAccountCache(std::make_unique<SystemAccountCache>()), m_rebuildProgress(std::make_unique<RebuildProgress>())
{
    // The this-> is needed: the parameter of the same name hides the member function, and it was
    // emptied by the move into the base.
    this->connection().setOpeningStrategy(migration());
    watchHub().setPropagationRules(propagationRules());
}

std::unique_ptr<AppDatabase> AppDatabase::open(const QString &path)
{
    return std::make_unique<AppDatabase>(std::make_unique<sql::Connection>(path));
}

// Closing here, and not leaving it to the base, means the tables, the account cache and the
// rebuild progress still exist while the connection shuts down; members are destroyed only after
// this body ends. The destructor also has to stand where Tables is a complete type, as unique_ptr
// deletes it.
AppDatabase::~AppDatabase() { close(); }

// The accessors return references into m_tables, valid as long as the database object lives.
const PartiesTable &AppDatabase::parties() const { return m_tables->parties; }
const ItemsTable &AppDatabase::items() const { return m_tables->items; }
const UsersTable &AppDatabase::users() const { return m_tables->users; }
const AccountGroupsTable &AppDatabase::accountGroups() const { return m_tables->accountGroups; }
const AccountsTable &AppDatabase::accounts() const { return m_tables->accounts; }
const BillOfMaterialsTable &AppDatabase::billOfMaterials() const { return m_tables->billOfMaterials; }
const VouchersTable &AppDatabase::vouchers() const { return m_tables->vouchers; }
const ItemVariantsTable &AppDatabase::itemVariants() const { return m_tables->itemVariants; }
const VoucherLinesTable &AppDatabase::voucherLines() const { return m_tables->voucherLines; }
const AppSettingsTable &AppDatabase::appSettings() const { return m_tables->appSettings; }
const JournalEntriesTable &AppDatabase::journalEntries() const { return m_tables->journalEntries; }
const JournalLinesTable &AppDatabase::journalLines() const { return m_tables->journalLines; }
const UnitsTable &AppDatabase::units() const { return m_tables->units; }
const AttachmentsTable &AppDatabase::attachments() const { return m_tables->attachments; }
const BankImportsTable &AppDatabase::bankImports() const { return m_tables->bankImports; }
const BankTxnsTable &AppDatabase::bankTxns() const { return m_tables->bankTxns; }
const BankRulesTable &AppDatabase::bankRules() const { return m_tables->bankRules; }
const AuditLogsTable &AppDatabase::auditLogs() const { return m_tables->auditLogs; }
const BomLinesTable &AppDatabase::bomLines() const { return m_tables->bomLines; }
const BomOutputsTable &AppDatabase::bomOutputs() const { return m_tables->bomOutputs; }
const ProductionLinesTable &AppDatabase::productionLines() const { return m_tables->productionLines; }
const JobWorkChallansTable &AppDatabase::jobWorkChallans() const { return m_tables->jobWorkChallans; }
const JobWorkChallanLinesTable &AppDatabase::jobWorkChallanLines() const { return m_tables->jobWorkChallanLines; }
const JobWorkReturnsTable &AppDatabase::jobWorkReturns() const { return m_tables->jobWorkReturns; }
const JobWorkReturnLinesTable &AppDatabase::jobWorkReturnLines() const { return m_tables->jobWorkReturnLines; }
const ItemColorsTable &AppDatabase::itemColors() const { return m_tables->itemColors; }
const ItemSizesTable &AppDatabase::itemSizes() const { return m_tables->itemSizes; }
const VoucherPaymentsTable &AppDatabase::voucherPayments() const { return m_tables->voucherPayments; }
const VoucherCreditAdjustmentsTable &AppDatabase::voucherCreditAdjustments() const
{
    return m_tables->voucherCreditAdjustments;
}

// The one list that onCreate() and propagationRules() read. A table left out would still have its
// accessor, but a new file would be created without it and its foreign keys would give no rules.
// The pointers are borrowed from m_tables and must not outlive the database.
std::vector<const sql::TableInfo *> AppDatabase::allSchemaEntities() const
{
    return {&m_tables->parties, &m_tables->items, &m_tables->users, &m_tables->accountGroups, &m_tables->accounts,
            &m_tables->billOfMaterials, &m_tables->vouchers, &m_tables->itemVariants, &m_tables->voucherLines,
            &m_tables->appSettings, &m_tables->journalEntries, &m_tables->journalLines, &m_tables->units,
            &m_tables->attachments, &m_tables->bankImports, &m_tables->bankTxns, &m_tables->bankRules,
            &m_tables->auditLogs, &m_tables->bomLines, &m_tables->bomOutputs, &m_tables->productionLines,
            &m_tables->jobWorkChallans, &m_tables->jobWorkChallanLines, &m_tables->jobWorkReturns,
            &m_tables->jobWorkReturnLines, &m_tables->itemColors, &m_tables->itemSizes, &m_tables->voucherPayments,
            &m_tables->voucherCreditAdjustments};
}

// When a parent row is deleted, SQLite itself removes or alters the child rows, and no statement
// names the child table. These rules state that link, derived from the column definitions so that
// they follow the schema.
std::vector<sql::PropagationRule> AppDatabase::propagationRules() const
{
    std::vector<sql::PropagationRule> rules;
    for (const sql::TableInfo *table : allSchemaEntities()) {
        for (const auto &column : table->columns()) {
            if (!column.references)
                continue;
            // A column of table B that references table A gives {A, B, remove} for cascade and {A,
            // B, update} for set null, where the child row stays and only its column changes.
            // Other actions add nothing. Only direct links are listed: with C cascading from B,
            // the list holds A to B and B to C, not A to C.
            if (column.references->onDelete == sql::OnDelete::cascade)
                rules.push_back({column.references->table, table->actualTableName(), sql::UpdateKind::remove});
            else if (column.references->onDelete == sql::OnDelete::setNull)
                rules.push_back({column.references->table, table->actualTableName(), sql::UpdateKind::update});
        }
    }
    return rules;
}

// The lambdas capture this, so the strategy is usable only while this object is alive.
sql::OpeningStrategy AppDatabase::migration() const
{
    sql::OpeningStrategy strategy;
    strategy.schemaVersion = kSchemaVersion;
    strategy.onCreate = [this](sql::Executor &ex) { onCreate(ex); };
    strategy.onUpgrade = [this](sql::Executor &ex, int from, int to) { onUpgrade(ex, from, to); };
    strategy.beforeOpen = [this](sql::Executor &ex, const sql::OpeningDetails &d) { beforeOpen(ex, d); };
    return strategy;
}

void AppDatabase::onCreate(sql::Executor &ex) const
{
    sql::SchemaCreator creator(ex);
    // Tables come before the indexes, as CREATE INDEX fails on a table that does not exist.
    creator.createAll(allSchemaEntities());
    createPerformanceIndexes(ex);
    createManufacturingIndexes(ex);
    createSupplementaryIndexes(ex);
    createKeptTables(ex);
}

// The target version is not consulted: the steps end at the current schema, and a file stamped above it
// runs none of them.
void AppDatabase::onUpgrade(sql::Executor &ex, int from, int) const { upgradeSchema(ex, *this, from, m_upgradeHook); }

void AppDatabase::beforeOpen(sql::Executor &ex, const sql::OpeningDetails &) const
{
    ex.execute("PRAGMA foreign_keys = ON");
    // SQL functions also belong to the connection. They are registered before the kept tables and
    // indexes are touched, so the statements that follow can use them.
    sql::registerTextFunctions(ex);
    // The kept tables first: from here on every write of this connection keeps them (kept_tables.h), the
    // indexes' own included. A rebuild is told to the window on one scale; a stale file that another window
    // holds locked fails the opening with DatabaseBusy, and the window waits and opens again.
    bool rebuilt = false;
    // The callback holds a reference to the local flag, so it may be called only during this call.
    // An opening that needs no rebuild never calls it and reports nothing.
    openKeptTables(ex, [this, &rebuilt](int percent) {
        rebuilt = true;
        m_rebuildProgress->report(percent);
    });
    // Ends the scale at 100 even if the last step reported less, but only when a rebuild has
    // reported at all.
    if (rebuilt)
        m_rebuildProgress->report(100);
    // Only DatabaseBusy is swallowed here; any other exception leaves beforeOpen(). The kept
    // tables are opened outside this block, so a lock met there is not ignored.
    try {
        ensureSupplementaryIndexes(ex);
    } catch (const sql::DatabaseBusy &) {
        // Another window is writing; a later opening builds the index.
    }
}

bool AppDatabase::tableExists(sql::Executor &ex, const std::string &name)
{
    // The name is compared exactly, though SQLite treats table names without regard to case: pass
    // it as it is spelled in the schema. A view of that name does not count.
    return ex.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {QString::fromStdString(name)})
        .has_value();
}

bool AppDatabase::columnExists(sql::Executor &ex, const std::string &table, const std::string &column)
{
    return ex.selectOne("SELECT 1 FROM pragma_table_info(?) WHERE name = ?",
                        {QString::fromStdString(table), QString::fromStdString(column)})
        .has_value();
}

void AppDatabase::createPerformanceIndexes(sql::Executor &ex)
{
    for (const char *statement : kPerformanceIndexes)
        ex.execute(statement);
}

void AppDatabase::createManufacturingIndexes(sql::Executor &ex)
{
    for (const char *statement : kManufacturingIndexes)
        ex.execute(statement);
}
