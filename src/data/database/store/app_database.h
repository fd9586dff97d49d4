#pragma once

#include "data/database/store/schema_upgrade.h"
#include "data/sql/database.h"

#include <memory>
#include <string>
#include <vector>

class PartiesTable;
class ItemsTable;
class UsersTable;
class AccountGroupsTable;
class AccountsTable;
class BillOfMaterialsTable;
class VouchersTable;
class ItemVariantsTable;
class VoucherLinesTable;
class AppSettingsTable;
class JournalEntriesTable;
class JournalLinesTable;
class UnitsTable;
class AttachmentsTable;
class BankImportsTable;
class BankTxnsTable;
class BankRulesTable;
class AuditLogsTable;
class BomLinesTable;
class BomOutputsTable;
class ProductionLinesTable;
class JobWorkChallansTable;
class JobWorkChallanLinesTable;
class JobWorkReturnsTable;
class JobWorkReturnLinesTable;
class ItemColorsTable;
class ItemSizesTable;
class VoucherPaymentsTable;
class VoucherCreditAdjustmentsTable;
struct SystemAccountCache;
class RebuildProgress;

// The company database object: one per open company file. It owns the table descriptions, knows the
// schema version and gives the connection its opening steps (create, upgrade, before open). Each area's
// queries and writes live in their own <area>_queries files as functions over the worker-side executor.
class AppDatabase : public sql::Database
{
public:
    static constexpr int kSchemaVersion = 22;

    explicit AppDatabase(std::unique_ptr<sql::Connection> connection);
    // Builds an object over a new connection to a file; the file is not touched until the first statement.
    static std::unique_ptr<AppDatabase> open(const QString &path);
    ~AppDatabase() override;

    int schemaVersion() const { return kSchemaVersion; }

    const PartiesTable &parties() const;
    const ItemsTable &items() const;
    const UsersTable &users() const;
    const AccountGroupsTable &accountGroups() const;
    const AccountsTable &accounts() const;
    const BillOfMaterialsTable &billOfMaterials() const;
    const VouchersTable &vouchers() const;
    const ItemVariantsTable &itemVariants() const;
    const VoucherLinesTable &voucherLines() const;
    const AppSettingsTable &appSettings() const;
    const JournalEntriesTable &journalEntries() const;
    const JournalLinesTable &journalLines() const;
    const UnitsTable &units() const;
    const AttachmentsTable &attachments() const;
    const BankImportsTable &bankImports() const;
    const BankTxnsTable &bankTxns() const;
    const BankRulesTable &bankRules() const;
    const AuditLogsTable &auditLogs() const;
    const BomLinesTable &bomLines() const;
    const BomOutputsTable &bomOutputs() const;
    const ProductionLinesTable &productionLines() const;
    const JobWorkChallansTable &jobWorkChallans() const;
    const JobWorkChallanLinesTable &jobWorkChallanLines() const;
    const JobWorkReturnsTable &jobWorkReturns() const;
    const JobWorkReturnLinesTable &jobWorkReturnLines() const;
    const ItemColorsTable &itemColors() const;
    const ItemSizesTable &itemSizes() const;
    const VoucherPaymentsTable &voucherPayments() const;
    const VoucherCreditAdjustmentsTable &voucherCreditAdjustments() const;

    // The system-key map of this company, kept between postings (see accounting_queries).
    SystemAccountCache &systemAccountCache() const { return *m_systemAccountCache; }

    // Every table description, in table order (the order in which a new file's tables are created).
    std::vector<const sql::TableInfo *> allSchemaEntities() const;
    // The delete rules of the keys with ON DELETE CASCADE or SET NULL, as the watchers follow them.
    std::vector<sql::PropagationRule> propagationRules() const;

    sql::OpeningStrategy migration() const;
    // Test seam: sees every upgrade action before it runs; throwing from it fails the opening there.
    void setUpgradeHook(UpgradeActionHook hook) { m_upgradeHook = std::move(hook); }
    // How far the opening has got with rebuilding the derived tables (rebuild_progress.h).
    RebuildProgress &rebuildProgress() const { return *m_rebuildProgress; }

    static bool tableExists(sql::Executor &ex, const std::string &name);
    static bool columnExists(sql::Executor &ex, const std::string &table, const std::string &column);
    // The secondary indexes: 12 on the voucher, journal, attachment, audit and bank tables, 11 on the recipe,
    // production and job-work tables. Each statement does nothing for an index that exists.
    static void createPerformanceIndexes(sql::Executor &ex);
    static void createManufacturingIndexes(sql::Executor &ex);

private:
    void onCreate(sql::Executor &ex) const;
    void onUpgrade(sql::Executor &ex, int from, int to) const;
    void beforeOpen(sql::Executor &ex, const sql::OpeningDetails &details) const;

    struct Tables;
    std::unique_ptr<Tables> m_tables;
    std::unique_ptr<SystemAccountCache> m_systemAccountCache;
    UpgradeActionHook m_upgradeHook;
    std::unique_ptr<RebuildProgress> m_rebuildProgress;
};
