/*
 * Builds an earlier schema by replaying the upgrade steps on an empty database. The columns that
 * steps add are collected first; tables are then created without them, and the addColumn actions
 * of steps up to the requested version append them. Index actions call AppDatabase's own
 * functions, while actions that write rows are skipped. Tables, indexes and the version number go
 * in as one transaction.
 */
#include "data/database/store/schema_fixture.h"

#include "data/database/store/app_database.h"
#include "data/database/store/schema_upgrade.h"
#include "data/sql/database.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using ColumnName = std::pair<std::string, std::string>; // table, column

std::set<ColumnName> _columnsAddedBySteps()
{
    std::set<ColumnName> added;
    // Walks all steps, whatever version is asked for: if step 5 adds a column, a version 3 fixture
    // must lack it.
    for (const UpgradeStep &step : upgradeSteps())
        for (const UpgradeAction &action : step.actions)
            if (action.kind == UpgradeActionKind::addColumn)
                added.insert({action.table->name(), action.column});
    return added;
}

std::string _keyList(const std::vector<std::string> &columns)
{
    std::string out;
    for (const std::string &c : columns)
        out += (out.empty() ? "" : ", ") + sql::quoted(c);
    return out;
}

// The CREATE TABLE statement of a table as the version that made it wrote it.
std::string _createAsFirstMade(const sql::TableSchema &table, const std::set<ColumnName> &added)
{
    std::string columns;
    bool hasAutoKey = false;
    for (const sql::ColumnDef &c : table.columns()) {
        if (added.contains({table.name(), c.name}))
            continue;
        columns += (columns.empty() ? "" : ", ") + c.sqlDefinition();
        hasAutoKey = hasAutoKey || c.autoIncrement;
    }
    std::string text = "CREATE TABLE IF NOT EXISTS " + sql::quoted(table.name()) + " (" + columns;
    // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY column, so a table-level key
    // beside it would be a second primary key, which is an error.
    if (!hasAutoKey)
        text += ", PRIMARY KEY (" + _keyList(table.primaryKey()) + ")";
    for (const auto &key : table.uniqueKeys()) {
        // A UNIQUE clause naming a column left out above would make CREATE TABLE fail, so this
        // stops first with a clearer message.
        for (const std::string &c : key)
            if (added.contains({table.name(), c}))
                throw std::logic_error("A unique key of " + table.name() + " names a column added later");
        text += ", UNIQUE (" + _keyList(key) + ")";
    }
    return text + ");";
}

} // namespace

void writeSchemaFixture(sql::Executor &ex, int version)
{
    if (version < 1 || version >= AppDatabase::kSchemaVersion)
        throw std::invalid_argument("A fixture version runs from 1 to " +
                                    std::to_string(AppDatabase::kSchemaVersion - 1));
    // Indexes, views and triggers count here too, not just tables.
    if (std::get<int64_t>(ex.scalar("SELECT count(*) FROM sqlite_master")) != 0)
        throw std::invalid_argument("The file already holds a schema");

    const std::set<ColumnName> added = _columnsAddedBySteps();
    sql::SchemaCreator creator(ex);
    sql::transaction(ex, [&] {
        for (const sql::TableSchema *table : firstVersionTables())
            ex.execute(_createAsFirstMade(*table, added));
        for (const UpgradeStep &step : upgradeSteps()) {
            // Relies on the steps being in ascending version order, since the first later one ends
            // the replay.
            if (step.version > version)
                break;
            for (const UpgradeAction &action : step.actions) {
                switch (action.kind) {
                case UpgradeActionKind::createTable:
                case UpgradeActionKind::createTableIfMissing:
                    ex.execute(_createAsFirstMade(*action.table, added));
                    break;
                case UpgradeActionKind::addColumn:
                    creator.addColumn(sql::TableInfo(*action.table, nullptr), *action.table->column(action.column));
                    break;
                case UpgradeActionKind::performanceIndexes:
                    AppDatabase::createPerformanceIndexes(ex);
                    break;
                case UpgradeActionKind::manufacturingIndexes:
                    AppDatabase::createManufacturingIndexes(ex);
                    break;
                case UpgradeActionKind::backfill:
                case UpgradeActionKind::seedAccounts:
                    // Rows are the tests' to write: an empty file has nothing to fill, and a seeded account
                    // would hide what the upgrade seeds.
                    break;
                }
            }
        }
        ex.execute("PRAGMA user_version = " + std::to_string(version));
    });
}
