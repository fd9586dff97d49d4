/*
 * Holds the application's SQLite database together: it owns the table descriptions and hands the
 * base class what it needs to open the file and to notify watchers. The constructor installs the
 * opening strategy, whose callbacks create the schema and set up the connection, and the
 * propagation rules. Both schema creation and the rules are derived from the one list in
 * allSchemaEntities().
 */
#include "data/database/app_database.h"

#include "data/tables/app_settings_table.h"
#include "data/tables/parties_table.h"

struct AppDatabase::Tables {
    explicit Tables(const void *db) : parties(db), appSettings(db) {}
    PartiesTable parties;
    AppSettingsTable appSettings;
};

AppDatabase::AppDatabase(std::unique_ptr<sql::Connection> connection)
    : sql::Database(std::move(connection)), m_tables(std::make_unique<Tables>(this))
{
    // The strategy's callbacks capture this, so they are valid only while this object lives at the
    // same address.
    this->connection().setOpeningStrategy(migration());
    watchHub().setPropagationRules(propagationRules());
}

std::unique_ptr<AppDatabase> AppDatabase::open(const QString &path)
{
    return std::make_unique<AppDatabase>(std::make_unique<sql::Connection>(path));
}

// Closing in the destructor's body comes before m_tables is destroyed, so the tables still exist
// while the connection shuts down.
AppDatabase::~AppDatabase() { close(); }

const PartiesTable &AppDatabase::parties() const { return m_tables->parties; }
const AppSettingsTable &AppDatabase::appSettings() const { return m_tables->appSettings; }

std::vector<const sql::TableInfo *> AppDatabase::allSchemaEntities() const
{
    // A table missing from this list is neither created by onCreate() nor given propagation rules.
    return {&m_tables->parties, &m_tables->appSettings};
}

std::vector<sql::PropagationRule> AppDatabase::propagationRules() const
{
    std::vector<sql::PropagationRule> rules;
    for (const sql::TableInfo *table : allSchemaEntities()) {
        for (const auto &column : table->columns()) {
            if (!column.references)
                continue;
            // SQLite changes the referencing rows itself: a delete in the referenced table counts
            // as a remove here under cascade, and as an update under set null. Other actions add
            // no rule.
            if (column.references->onDelete == sql::OnDelete::cascade)
                rules.push_back({column.references->table, table->actualTableName(), sql::UpdateKind::remove});
            else if (column.references->onDelete == sql::OnDelete::setNull)
                rules.push_back({column.references->table, table->actualTableName(), sql::UpdateKind::update});
        }
    }
    return rules;
}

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
    creator.createAll(allSchemaEntities());
}

void AppDatabase::onUpgrade(sql::Executor &, int, int) const {}

void AppDatabase::beforeOpen(sql::Executor &ex, const sql::OpeningDetails &) const
{
    ex.execute("PRAGMA foreign_keys = ON");
}

bool AppDatabase::_tableExists(sql::Executor &ex, const std::string &name)
{
    return ex.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {QString::fromStdString(name)})
        .has_value();
}

bool AppDatabase::_columnExists(sql::Executor &ex, const std::string &table, const std::string &column)
{
    return ex.selectOne("SELECT 1 FROM pragma_table_info(?) WHERE name = ?",
                        {QString::fromStdString(table), QString::fromStdString(column)})
        .has_value();
}
